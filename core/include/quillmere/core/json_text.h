#pragma once
// JSON text pieces shared by every JSON the program writes: the float text
// rule, string escaping and the compact form of a JsonValue.
#include <string>
#include <string_view>

#include "quillmere/core/json_value.h"

namespace quillmere {

// Shortest text that reads back as the same finite double: "0.0", "1.5",
// "1e+16", "1.5e-7" (plain notation for exponents -5..15, integral values
// keep ".0").  A value that is not finite has no JSON number and is written
// "null".
void append_float_text(std::string& out, double value);
std::string float_text(double value);

// A number for generated source text (constraint bounds, literals): no
// decimal point when the value has no fractional part ("3", "-20",
// "10000000000000000"), else the shortest positional decimal that reads back
// as the same double ("0.1", "0.0000001"); never an exponent.  Zero is "0".
// A value that is not finite is written as append_float_text writes it.
void append_decimal_text(std::string& out, double value);
std::string decimal_text(double value);

// A JSON string with quotes: \" \\ \b \t \n \f \r escaped, other controls as
// \u00XX, everything else (including "/" and non-ASCII) unchanged.
void append_json_string(std::string& out, std::string_view text);
// The same string with DEL and the characters past ASCII that generated
// source never holds raw (utf8::needs_escape_in_source) also written as \u
// and four lower-case hex digits: for JSON that stands in generated source,
// or in a file read as such, where the raw characters would make the text
// read differently from what it holds.  The value read back is the same.
void append_json_source_string(std::string& out, std::string_view text);

// Compact JSON of a value: no blanks, object members in key order.
void append_json_compact(std::string& out, const JsonValue& value);
// The same text with every string (member keys and string values) written
// by `write_string(out, text, context)` in place of append_json_string: for
// a caller that embeds the JSON text in text of its own, escaping each
// string for both at once.
using JsonStringWriter = void (*)(std::string& out, std::string_view text, void* context);
void append_json_compact(std::string& out, const JsonValue& value, JsonStringWriter write_string,
                         void* context);
std::string json_compact(const JsonValue& value);

}  // namespace quillmere
