#pragma once
// UTF-8 walking, checking and lossy decoding, shared by every reader and
// message writer.  Well-formed means no overlong forms, no surrogates and
// nothing above U+10FFFF.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence starting at s[i], or 0.
std::size_t sequence_length(std::string_view s, std::size_t i);
// Decodes the code point at s[i] and advances i past it; a byte that does
// not start a well-formed sequence decodes as U+FFFD and advances by one.
char32_t next(std::string_view s, std::size_t& i);
// Appends the UTF-8 encoding of c.
void append(std::string& out, char32_t c);
// Offset of the first byte that is not part of a well-formed sequence, or
// std::string_view::npos.
std::size_t first_invalid(std::string_view s);
bool valid(std::string_view s);
// The text with every maximal ill-formed subpart replaced by one U+FFFD.
std::string lossy(std::string_view s);

}  // namespace quillmere::utf8
