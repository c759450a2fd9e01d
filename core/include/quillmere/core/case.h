#pragma once
// Identifier case conversions.  Every generated name and every derived
// schema prefix goes through these, so the word splitting lives in one place.
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

std::string to_snake_case(std::string_view text);
std::string to_kebab_case(std::string_view text);
std::string to_shouty_snake_case(std::string_view text);
std::string to_upper_camel_case(std::string_view text);
std::string to_lower_camel_case(std::string_view text);

// First character replaced by its full upper-case mapping ("ß" -> "SS").
std::string upper_first(std::string_view text);

// upper_first of each segment, concatenated without separator.
std::string pascal_join(const std::vector<std::string>& segments);

}  // namespace quillmere
