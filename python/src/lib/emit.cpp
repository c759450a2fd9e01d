/*
 * Turns the API model and the Python options into the generated package's file list, writing
 * nothing. After the package name check, one model-name table and the tag groups, whose operations
 * are named in place, feed every renderer. Model and runtime files are moved under the package
 * directory; pyproject.toml and the self-test files are appended later and so stay at the output
 * root.
 */
#include "quillmere/python/emit.h"

#include <utility>

#include "lib/pyproject.h"
#include "lib/runtime.h"
#include "models/package.h"
#include "operations/api_module.h"
#include "self_tests/self_tests.h"
#include "types/py_type.h"

namespace quillmere {

// Exposes the same name check that emit_python makes first, so callers can validate options on
// their own.
Status check_python_package_name(const PythonOptions& options) {
  return python::check_py_package_name(options);
}

Result<std::vector<GeneratedFile>> emit_python(const ApiModel& model,
                                               const PythonOptions& options) {
  // The package name becomes a directory and an import: check it before
  // anything is emitted.
  QM_TRY_VOID(python::check_py_package_name(options));
  // Every part names the models alike: build the table once.
  const python::PyModelNames names(model);
  std::vector<GeneratedFile> files = python::emit_py_models_package(model, names);
  std::vector<python::PyTagGroup> groups = python::group_operations_by_tag(model, names);
  // The API modules and the signature tests name each operation alike.
  python::name_py_operations(groups, options, names);
  std::vector<GeneratedFile> runtime =
      QM_TRY(python::emit_py_runtime_files(model, options, names, groups));
  // Six is the most files appended below: pyproject.toml, conftest.py and four test files.
  files.reserve(files.size() + runtime.size() + 6);
  for (GeneratedFile& f : runtime) files.push_back(std::move(f));
  // Decided before the package prefix is added, so the check sees paths relative to the package
  // directory.
  const bool conftest = options.emit_self_tests &&
                        python::py_self_tests_need_conftest(files, names, groups);
  const std::string prefix = options.package_name + "/";
  for (GeneratedFile& f : files) {
    std::string path;
    path.reserve(prefix.size() + f.path.size());
    path += prefix;
    path += f.path;
    f.path = std::move(path);
  }
  if (options.emit_pyproject)
    files.push_back({"pyproject.toml", python::render_pyproject_toml(model, options)});
  if (options.emit_self_tests) {
    if (conftest) files.push_back({"conftest.py", python::render_py_conftest(options)});
    files.push_back({"tests/__init__.py", ""});
    files.push_back({"tests/test_serde_roundtrip.py",
                     python::render_py_roundtrip_tests(model, options, names)});
    files.push_back({"tests/test_operation_signatures.py",
                     QM_TRY(python::render_py_signature_tests(model, options, names, groups))});
    files.push_back(
        {"tests/test_client.py", python::render_py_client_tests(model, options, groups)});
  }
  return files;
}

}  // namespace quillmere
