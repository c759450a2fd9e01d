#include "quillmere/core/case.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>
#include <cstddef>

#include "text/unicode.h"
#include "text/words.h"
#include "quillmere/core/utf8.h"

namespace quillmere {

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(u)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

bool is_upper(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_lower(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

// The full case mapping of one code point in the root locale (which may be
// several code points, as "ß" -> "SS"), appended as UTF-8.
enum class Mapping { Upper, Lower };
void append_mapped(std::string& out, char32_t c, Mapping mapping) {
  if (c < 0x80) {
    char b = static_cast<char>(c);
    if (mapping == Mapping::Upper && b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (mapping == Mapping::Lower && b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    out += b;
    return;
  }
  std::array<UChar, 2> src{};
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src.data(), src_len, static_cast<UChar32>(c));
  std::array<UChar, 16> dst{};  // full mappings of one code point stay far below this
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len =
      mapping == Mapping::Upper
          ? u_strToUpper(dst.data(), static_cast<int32_t>(dst.size()), src.data(), src_len, "", &status)
          : u_strToLower(dst.data(), static_cast<int32_t>(dst.size()), src.data(), src_len, "", &status);
  if (U_FAILURE(status) || len > static_cast<int32_t>(dst.size())) {
    utf8::append(out, c);
    return;
  }
  for (int32_t i = 0; i < len;) {
    UChar32 m = 0;
    U16_NEXT_UNSAFE(dst.data(), i, m);
    utf8::append(out, static_cast<char32_t>(m));
  }
}

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) out.push_back(utf8::next(text, i));
  return out;
}

bool is_cased(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED); }
bool is_case_ignorable(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE);
}

// Unicode's Final_Sigma condition within one word: a cased letter (then any
// case-ignorables) before position i, and no cased letter after it (past any
// case-ignorables).  The per-character mapping cannot see this context.
bool is_final_sigma(const std::vector<char32_t>& cps, std::size_t i) {
  bool preceded = false;
  for (std::size_t j = i; j-- > 0;) {
    if (is_case_ignorable(cps[j])) continue;
    preceded = is_cased(cps[j]);
    break;
  }
  if (!preceded) return false;
  for (std::size_t j = i + 1; j < cps.size(); ++j) {
    if (is_case_ignorable(cps[j])) continue;
    return !is_cased(cps[j]);
  }
  return true;
}

// Appends the word with its first `upper_count` code points upper-cased and
// the rest lower-cased.
void append_word(std::string& out, std::string_view word, std::size_t upper_count) {
  const std::vector<char32_t> cps = decode(word);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (i < upper_count) {
      append_mapped(out, cps[i], Mapping::Upper);
    } else if (cps[i] == kCapitalSigma && is_final_sigma(cps, i)) {
      utf8::append(out, kFinalSigma);
    } else {
      append_mapped(out, cps[i], Mapping::Lower);
    }
  }
}

void append_upper(std::string& out, std::string_view word) {
  std::size_t i = 0;
  while (i < word.size()) append_mapped(out, utf8::next(word, i), Mapping::Upper);
}

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// split_words for ASCII text, handing each word to `f` as a view of `text`:
// the same cuts as split_words makes (where every code point is one byte and
// the character classes are the ASCII ranges), without its allocations.
template <class F>
void for_each_ascii_word(std::string_view text, F&& f) {
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto alphanumeric = [&](char c) { return upper(c) || lower(c) || (c >= '0' && c <= '9'); };
  enum class State { Empty, Lower, Upper };
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !alphanumeric(text[i])) ++i;
    std::size_t end = i;
    while (end < n && alphanumeric(text[end])) ++end;
    if (i == end) break;
    State state = State::Empty;
    std::size_t word_start = i;
    for (std::size_t k = i; k + 1 < end; ++k) {
      const char c = text[k];
      const char next = text[k + 1];
      const State own = lower(c) ? State::Lower : upper(c) ? State::Upper : state;
      if (own == State::Lower && upper(next)) {
        f(text.substr(word_start, k + 1 - word_start));
        word_start = k + 1;
        state = State::Empty;
      } else if (state == State::Upper && upper(c) && lower(next)) {
        f(text.substr(word_start, k - word_start));
        word_start = k;
        state = State::Empty;
      } else {
        state = own;
      }
    }
    f(text.substr(word_start, end - word_start));
    i = end;
  }
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The words of `text` joined by `separator`, the first `first_upper` code
// points of each word upper-cased (all of them for kAll) and the rest
// lower-cased; the first word of a lower camel case name all lower-cased.
constexpr std::size_t kAll = static_cast<std::size_t>(-1);
std::string convert(std::string_view text, std::string_view separator, std::size_t first_upper,
                    bool lower_first_word) {
  std::string out;
  bool first = true;
  if (is_ascii(text)) {
    out.reserve(text.size() + text.size() / 2);
    for_each_ascii_word(text, [&](std::string_view word) {
      if (!first) out += separator;
      const std::size_t upper_count = first && lower_first_word ? 0 : first_upper;
      first = false;
      for (std::size_t i = 0; i < word.size(); ++i)
        out += i < upper_count ? ascii_upper(word[i]) : ascii_lower(word[i]);
    });
    return out;
  }
  for (const std::string& word : split_words(text)) {
    if (!first) out += separator;
    const std::size_t upper_count = first && lower_first_word ? 0 : first_upper;
    first = false;
    if (upper_count == kAll) {
      append_upper(out, word);
    } else {
      append_word(out, word, upper_count);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> split_words(std::string_view text) {
  enum class State { Empty, Lower, Upper };
  std::vector<std::string> words;

  // Decode once, remembering each code point's byte offset; a word is then a
  // byte range of the original text.
  struct Cp {
    char32_t c;
    std::size_t at;
  };
  std::vector<Cp> cps;
  cps.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    cps.push_back({utf8::next(text, i), at});
  }

  std::size_t i = 0;
  while (i < cps.size()) {
    // One piece: a maximal run of alphanumeric characters.
    while (i < cps.size() && !is_alphanumeric(cps[i].c)) ++i;
    std::size_t end = i;
    while (end < cps.size() && is_alphanumeric(cps[end].c)) ++end;
    if (i == end) break;
    const std::size_t piece_end_byte = end < cps.size() ? cps[end].at : text.size();

    State state = State::Empty;
    std::size_t word_start = cps[i].at;
    for (std::size_t k = i; k + 1 < end; ++k) {
      const char32_t c = cps[k].c;
      const char32_t next = cps[k + 1].c;
      const State own = is_lower(c) ? State::Lower : is_upper(c) ? State::Upper : state;
      if (own == State::Lower && is_upper(next)) {
        // fooBar, get2FA: the word ends after this character.
        words.emplace_back(text.substr(word_start, cps[k + 1].at - word_start));
        word_start = cps[k + 1].at;
        state = State::Empty;
      } else if (state == State::Upper && is_upper(c) && is_lower(next)) {
        // XMLParser: an acronym keeps all but its last capital.
        words.emplace_back(text.substr(word_start, cps[k].at - word_start));
        word_start = cps[k].at;
        state = State::Empty;
      } else {
        state = own;
      }
    }
    words.emplace_back(text.substr(word_start, piece_end_byte - word_start));
    i = end;
  }
  return words;
}

std::string to_snake_case(std::string_view text) { return convert(text, "_", 0, false); }
std::string to_kebab_case(std::string_view text) { return convert(text, "-", 0, false); }
std::string to_shouty_snake_case(std::string_view text) { return convert(text, "_", kAll, false); }
std::string to_upper_camel_case(std::string_view text) { return convert(text, "", 1, false); }
std::string to_lower_camel_case(std::string_view text) { return convert(text, "", 1, true); }

std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  std::size_t i = 0;
  const char32_t c = utf8::next(text, i);
  // A first byte that is not valid UTF-8 has no case; keep the bytes as they are.
  if (c == utf8::kReplacement && i != 3) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  append_mapped(out, c, Mapping::Upper);
  out.append(text.substr(i));
  return out;
}

std::string pascal_join(const std::vector<std::string>& segments) {
  std::string out;
  for (const std::string& s : segments) out += upper_first(s);
  return out;
}

}  // namespace quillmere
