#pragma once
// Top-level module names a generated package cannot take: the package's
// directory, found first on the path, would hide the module from every
// import of it (or, installed, be hidden by it).
#include <span>
#include <string_view>

namespace quillmere::python {

// Whether `name` is in one of the tables below (exact: imports on Linux
// match names case-sensitively).
bool is_taken_module_name(std::string_view name);

// The tables, each in byte order.
// Python 3.11's standard library, by its top-level module names.
std::span<const std::string_view> python_standard_modules();
// The runtime dependencies' top-level modules, and those they try to
// import while a client runs.
std::span<const std::string_view> runtime_dependency_modules();
// The rest of what the interpreter resolves or imports by itself: built-in
// and frozen modules, its own test modules, __main__ and the modules it
// imports at startup.
std::span<const std::string_view> interpreter_modules();
// pytest's modules and its dependencies', and conftest.
std::span<const std::string_view> test_runner_modules();

}  // namespace quillmere::python
