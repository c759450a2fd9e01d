#pragma once
// JSON text output: string escaping and the two-space-indented form.
#include <string>
#include <string_view>

#include "json/json_value.h"

namespace quillmere::json {

// A JSON string with quotes: \" \\ \b \t \n \f \r escaped, other control
// characters as \u00XX, everything else (including "/" and non-ASCII)
// unchanged.
void append_string(std::string& out, std::string_view text);

// Two-space-indented text of a value, without a final line break: one
// member or element per line, ": " after keys, "{}" and "[]" when empty,
// object members in key order, numbers exactly as they were read.
std::string to_pretty(const Value& value);

}  // namespace quillmere::json
