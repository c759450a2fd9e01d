#pragma once
// One operation object of a path item lowered into an Operation.
#include <string>
#include <string_view>

#include "ir/normalize/context.h"
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

// The identity of a parameter object for merging path-level parameters with
// an operation's own: `name` and `in`, each empty when absent or not a string.
struct ParameterKey {
  std::string name;
  std::string in;
  friend bool operator==(const ParameterKey&, const ParameterKey&) = default;
};

ParameterKey parameter_key(const DocumentValue& parameter);

// The operation location: "#/paths/" + raw path + "/" + "Get".."Trace".
std::string operation_location(std::string_view path, HttpMethod method);

// Lowers `operation` (a mapping).  `path_parameters` and `default_security`
// are the path item's `parameters` and the document's `security` sequences,
// or null when those are absent or not sequences.
[[nodiscard]] Result<Operation> lower_operation(const DocumentValue& operation, HttpMethod method,
                                                std::string_view path,
                                                const DocumentValue::Sequence* path_parameters,
                                                const DocumentValue::Sequence* default_security,
                                                const LowerContext& context);

}  // namespace quillmere
