#pragma once
// The pyproject.toml of a generated package, and the package-name check
// that runs before anything is emitted.
#include <string>
#include <string_view>

#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere::python {

// Whether pip accepts `version` as a version (PEP 440, with the spellings
// pip normalises: a leading "v", "-" or "_" separators, upper case).
bool is_pep440_version(std::string_view version);

// The package directory becomes an import name and, with pyproject.toml, a
// project name: InvalidConfig when it cannot be either, when Python reads it
// as another name (NFKC), when it is a module Python finds in its place
// (module_names.h) or, with self-tests, their directory.
[[nodiscard]] Status check_py_package_name(const PythonOptions& options);

std::string render_pyproject_toml(const ApiModel& model, const PythonOptions& options);

}  // namespace quillmere::python
