#pragma once
// JSON text pieces shared by every JSON the program writes: the float text
// rule, string escaping and the compact form of a JsonValue.
#include <string>
#include <string_view>

#include "quillmere/core/model.h"

namespace quillmere {

// Shortest text that reads back as the same finite double: "0.0", "1.5",
// "1e+16", "1.5e-7" (plain notation for exponents -5..15, integral values
// keep ".0").
void append_float_text(std::string& out, double value);
std::string float_text(double value);

// A JSON string with quotes: \" \\ \b \t \n \f \r escaped, other controls as
// \u00XX, everything else (including "/" and non-ASCII) unchanged.
void append_json_string(std::string& out, std::string_view text);

// Compact JSON of a value: no blanks, object members in key order.
void append_json_compact(std::string& out, const JsonValue& value);
std::string json_compact(const JsonValue& value);

}  // namespace quillmere
