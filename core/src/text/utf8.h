#pragma once
// Minimal UTF-8 walking.  Texts inside the program are valid UTF-8; a byte
// that does not start a valid sequence decodes as U+FFFD and advances by one.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at s[i] and advances i past it.
char32_t next(std::string_view s, std::size_t& i);
// Appends the UTF-8 encoding of c.
void append(std::string& out, char32_t c);
// Whether s is valid UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool valid(std::string_view s);

}  // namespace quillmere::utf8
