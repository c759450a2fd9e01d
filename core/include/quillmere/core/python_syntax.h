#pragma once
// Python's lexical rules, in one place: what the naming service checks for
// `preserve` method names and what the Python emitter writes names and
// literals by.
#include <string_view>

namespace quillmere::python {

// Python's str.isidentifier(): "_" or XID_Start, then XID_Continue; the
// text must be valid UTF-8.
bool is_identifier(std::string_view name);

// A hard keyword ("class", "None", "async", ...); soft keywords such as
// "match" and "type" are usable names.
bool is_keyword(std::string_view name);

}  // namespace quillmere::python
