#pragma once
// The generated pytest suite: a round trip of every model's example through
// validation and dumping, the parameter lists of the API methods, and a
// client built over a mock transport.
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/model.h"

namespace quillmere::python {

class PyModelNames;
struct PyTagGroup;

// tests/test_serde_roundtrip.py.
// Each takes the model's PyModelNames when the caller has them already.
std::string render_py_roundtrip_tests(const ApiModel& model, const PythonOptions& options);
std::string render_py_roundtrip_tests(const ApiModel& model, const PythonOptions& options,
                                      const PyModelNames& names);
// One test function; `skip_reason` marks it skipped with that reason.
std::string render_py_roundtrip_test(std::string_view name, std::string_view type, const JsonValue& example,
                                     std::string_view skip_reason = {});
// The same test appended to `out`; `scratch` is working space.
void append_py_roundtrip_test(std::string& out, std::string& scratch, std::string_view name, std::string_view type,
                              const JsonValue& example, std::string_view skip_reason = {});
// tests/test_operation_signatures.py, or the error of operation_name.
[[nodiscard]] Result<std::string> render_py_signature_tests(const ApiModel& model, const PythonOptions& options);
[[nodiscard]] Result<std::string> render_py_signature_tests(const ApiModel& model, const PythonOptions& options,
                                                            const PyModelNames& names,
                                                            const std::vector<PyTagGroup>& groups);
// tests/test_client.py.
std::string render_py_client_tests(const ApiModel& model, const PythonOptions& options);
std::string render_py_client_tests(const ApiModel& model, const PythonOptions& options,
                                   const std::vector<PyTagGroup>& groups);

// Whether pytest, run on the output, would collect more than the self-tests
// by its default patterns: a package module named like a test module
// (test_*.py, *_test.py; `package_files` are the package's own paths) or a
// model or API class named like a test class (Test...), which the
// self-tests import.
bool py_self_tests_need_conftest(const std::vector<GeneratedFile>& package_files,
                                 const PyModelNames& names, const std::vector<PyTagGroup>& groups);
// conftest.py, for the root of the output: keeps pytest's collection to
// the self-tests.
std::string render_py_conftest(const PythonOptions& options);

}  // namespace quillmere::python
