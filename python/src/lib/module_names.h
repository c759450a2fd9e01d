#pragma once
// Top-level module names a generated package cannot take: the package's
// directory, found first on the path, would hide the module from every
// import of it (or, installed, be hidden by it).
#include <span>
#include <string_view>

namespace quillmere::python {

// Python 3.11's standard library, by its top-level module names (exact:
// imports on Linux match names case-sensitively).
bool is_python_standard_module(std::string_view name);
// The runtime dependencies' top-level modules, and those they try to
// import while a client runs.
bool is_runtime_dependency_module(std::string_view name);

// The two tables, in byte order.
std::span<const std::string_view> python_standard_modules();
std::span<const std::string_view> runtime_dependency_modules();

}  // namespace quillmere::python
