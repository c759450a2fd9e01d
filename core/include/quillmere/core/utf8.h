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

// A character that generated source never holds raw, since it makes the
// text read or act differently from what it holds: the C0 controls and DEL,
// which a terminal acts on (ESC starts a sequence that can erase the line
// shown) or hides, and which many tools take for binary; the C1 controls
// (U+0080-U+009F, among them U+0085, a line break to some readers); the
// invisible format characters U+00AD, U+200B-U+200D, U+2060 and U+FEFF; the
// bidirectional marks, embeddings, overrides and isolates (U+061C, U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069), which reorder what an editor or a
// terminal shows around them; and the line separators U+2028 and U+2029,
// which no language here reads as a line break in a literal.  The writers
// of generated source escape them wherever text from a document lands (the
// line feed aside where a writer keeps it as the line break it is).
bool needs_escape_in_source(char32_t c);
// The length of the character past ASCII that needs_escape_in_source whose
// UTF-8 encoding starts at s[i], or 0; `c` receives it.  Cheap on every
// other byte.  The ASCII ones each writer escapes in its own way.
std::size_t escape_in_source_at(std::string_view s, std::size_t i, char32_t& c);
// "\u" and the four lower-case hex digits of a character below U+10000: the
// escape that JSON, Python and JavaScript literals all read as it.
void append_u_escape(std::string& out, char32_t c);
// An ASCII control character or DEL, which every writer of generated
// source escapes.
bool is_ascii_control(char32_t c);
// "\x" and the two lower-case hex digits of a byte: the escape that Python
// and JavaScript literals and JavaScript regular expressions all read as
// it (where "\0" would read as an octal escape before a digit and "\b" is
// a word boundary in a pattern).
void append_x_escape(std::string& out, unsigned char c);

}  // namespace quillmere::utf8
