#pragma once
// JSON text pieces shared by every JSON the program writes: the float text
// rule, string escaping and the compact form of a JsonValue.
#include <cstddef>
#include <string>
#include <string_view>

#include "quillmere/core/model.h"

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

// Compact JSON of a value: no blanks, object members in key order.
void append_json_compact(std::string& out, const JsonValue& value);
std::string json_compact(const JsonValue& value);

// Two-space-indented JSON built in memory, one member at a time.
// `has_member` belongs to the object being written: false when it is opened,
// set by the first member, and read when the object is closed.
//
// Writes "," (unless first), a line feed, two blanks per `depth` level, the
// key as a JSON string and ": "; the caller appends the value.
void write_pretty_key(std::string& out, std::size_t depth, bool& has_member, std::string_view key);
// write_pretty_key followed by `value` as a JSON string.
void write_pretty_str_field(std::string& out, std::size_t depth, bool& has_member,
                            std::string_view key, std::string_view value);
// Closes an object ('}') or array (']') whose members were written at
// `depth` + 1: on a new line at `depth` when it holds a member, else right
// after the opening bracket.
void write_pretty_close(std::string& out, std::size_t depth, bool has_member, char bracket);

}  // namespace quillmere
