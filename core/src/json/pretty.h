#pragma once
// Two-space-indented JSON built in memory, one member at a time (the
// print-ir form).
#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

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
