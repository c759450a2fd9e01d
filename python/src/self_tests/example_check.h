#pragma once
// Whether an example value would pass the generated model's validation, as
// far as this side can tell: kinds, null where the type refuses it, and
// string patterns (checked with the engine the default validator uses).
#include <optional>
#include <string>

#include "models/patterns.h"
#include "quillmere/core/model.h"

namespace quillmere::python {

// The reason the example cannot be expected to validate, or nullopt.
std::optional<std::string> py_example_problem(const TypeRef& ref, const JsonValue& example, const ApiModel& model,
                                              PatternCache& patterns);

}  // namespace quillmere::python
