#pragma once
// JSON text output: the two-space-indented form of a generic value.
#include <string>

#include "json/json_value.h"

namespace quillmere::json {

// Two-space-indented text of a value, without a final line break: one
// member or element per line, ": " after keys, "{}" and "[]" when empty,
// object members in key order, numbers exactly as they were read.
std::string to_pretty(const Value& value);

}  // namespace quillmere::json
