#pragma once
// The generated pytest suite: a round trip of every model's example through
// validation and dumping, the parameter lists of the API methods, and a
// client built over a mock transport.
#include <string>
#include <string_view>

#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere::python {

// tests/test_serde_roundtrip.py.
std::string render_py_roundtrip_tests(const ApiModel& model, const PythonOptions& options);
// One test function; `skip_reason` marks it skipped with that reason.
std::string render_py_roundtrip_test(std::string_view name, std::string_view type, const JsonValue& example,
                                     std::string_view skip_reason = {});
// tests/test_operation_signatures.py, or the error of operation_name.
[[nodiscard]] Result<std::string> render_py_signature_tests(const ApiModel& model, const PythonOptions& options);
// tests/test_client.py.
std::string render_py_client_tests(const ApiModel& model, const PythonOptions& options);

}  // namespace quillmere::python
