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

// A character that makes source text read differently from what it holds:
// the bidirectional marks, embeddings, overrides and isolates (U+061C,
// U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), which reorder what an
// editor or a terminal shows around them, and the line breaks that no
// language here reads as one in a literal (U+0085, U+2028, U+2029), which
// show a line where the code has none.  The writers of generated source
// escape them wherever text from a document lands.
bool is_layout_control(char32_t c);
// The length of the layout control whose UTF-8 encoding starts at s[i], or
// 0; `c` receives it.  Cheap on every other byte.
std::size_t layout_control_at(std::string_view s, std::size_t i, char32_t& c);
// "\u" and the four lower-case hex digits of a character below U+10000: the
// escape that JSON, Python and JavaScript literals all read as it.
void append_u_escape(std::string& out, char32_t c);

}  // namespace quillmere::utf8
