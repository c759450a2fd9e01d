#include "quillmere/core/python_syntax.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "quillmere/core/utf8.h"

namespace quillmere::python {

namespace {

using utf8::append_x_escape;
using utf8::is_ascii_control;

// Calls f(code point, its bytes) for each character; an ill-formed sequence
// arrives as U+FFFD with its UTF-8 bytes.
template <class F>
void for_each_char(std::string_view text, F&& f) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      f(static_cast<char32_t>(byte), text.substr(i, 1));
      ++i;
      continue;
    }
    const std::size_t len = utf8::sequence_length(text, i);
    if (len == 0) {
      f(utf8::kReplacement, std::string_view("\xEF\xBF\xBD"));
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t c = utf8::next(text, i);
    f(c, text.substr(start, len));
  }
}

// Letters, digits and "_", not starting with a digit: an identifier
// whatever Unicode says, decided without decoding.
bool is_plain_identifier_text(std::string_view name) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name.front())) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace

bool is_identifier(std::string_view name) {
  if (name.empty()) return false;
  if (is_plain_identifier_text(name)) return true;
  if (!utf8::valid(name)) return false;
  std::size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    const auto c = static_cast<UChar32>(utf8::next(name, i));
    bool ok = false;
    if (c < 0x80) {
      // The ASCII members of XID_Start and XID_Continue, without a lookup.
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      ok = letter || c == '_' || (!first && c >= '0' && c <= '9');
    } else {
      ok = first ? u_hasBinaryProperty(c, UCHAR_XID_START) : u_hasBinaryProperty(c, UCHAR_XID_CONTINUE);
    }
    if (!ok) return false;
    first = false;
  }
  return true;
}

bool is_keyword(std::string_view name) {
  static constexpr std::array<std::string_view, 35> kKeywords = {
      "False", "None",   "True",    "and",      "as",       "assert", "async",
      "await", "break",  "class",   "continue", "def",      "del",    "elif",
      "else",  "except", "finally", "for",      "from",     "global", "if",
      "import", "in",    "is",      "lambda",   "nonlocal", "not",    "or",
      "pass",  "raise",  "return",  "try",      "while",    "with",   "yield"};
  return std::find(kKeywords.begin(), kKeywords.end(), name) != kKeywords.end();
}

std::string identifier_normal_form(std::string_view name) {
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii || !utf8::valid(name)) return std::string(name);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(name);
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  const icu::UnicodeString normal = nfkc->normalize(text, status);
  if (U_FAILURE(status)) return std::string(name);
  std::string out;
  normal.toUTF8String(out);
  return out;
}

bool is_plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (!letter(name.front())) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return !is_keyword(name);
}

namespace {

// Printable ASCII that a string literal holds as it is.
bool plain_literal_byte(unsigned char c, bool f_string) {
  return c >= 0x20 && c < 0x7F && c != '\\' && c != '"' && !(f_string && (c == '{' || c == '}'));
}

void append_literal_chars(std::string& out, std::string_view text, bool f_string) {
  for_each_char(text, [&](char32_t c, std::string_view bytes) {
    switch (c) {
      case '\\': out += "\\\\"; return;
      case '"': out += "\\\""; return;
      case '\t': out += "\\t"; return;
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '{':
      case '}':
        out += bytes;
        if (f_string) out += bytes;
        return;
      default:
        if (is_ascii_control(c)) {
          append_x_escape(out, static_cast<unsigned char>(c));
        } else if (utf8::needs_escape_in_source(c)) {
          utf8::append_u_escape(out, c);
        } else {
          out += bytes;
        }
    }
  });
}

void append_literal_body(std::string& out, std::string_view text, bool f_string) {
  // Runs of plain bytes are copied whole, other ASCII bytes escaped one by
  // one, and runs of non-ASCII bytes (whole UTF-8 sequences, or ill-formed
  // ones) decoded.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && plain_literal_byte(static_cast<unsigned char>(text[end]), f_string)) ++end;
    out.append(text.substr(i, end - i));
    i = end;
    if (i == text.size()) break;
    if (const auto c = static_cast<unsigned char>(text[i]); c < 0x80) {
      // As append_literal_chars writes one ASCII character, without its
      // decoding.
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '{':
        case '}':
          out += static_cast<char>(c);
          if (f_string) out += static_cast<char>(c);
          break;
        default: append_x_escape(out, c);  // the other controls and DEL
      }
      ++i;
      continue;
    }
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
    append_literal_chars(out, text.substr(i, end - i), f_string);
    i = end;
  }
}

}  // namespace

std::string string_literal_body(std::string_view text, bool f_string) {
  std::string out;
  out.reserve(text.size());
  append_literal_body(out, text, f_string);
  return out;
}

void append_string_literal_body(std::string& out, std::string_view text) { append_literal_body(out, text, false); }

std::string string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  append_literal_body(out, text, false);
  out += '"';
  return out;
}

std::string regex_literal(std::string_view pattern) {
  if (pattern.find('\\') == std::string_view::npos) return string_literal(pattern);
  // A raw string cannot escape a character, and must not hold one raw.
  bool raw_ok = utf8::valid(pattern) && pattern.find('"') == std::string_view::npos;
  if (raw_ok)
    for_each_char(pattern, [&](char32_t c, std::string_view) { raw_ok = raw_ok && !utf8::needs_escape_in_source(c); });
  // r"...\" would escape the closing quote: an odd run of trailing
  // backslashes cannot end a raw string.
  std::size_t trailing = 0;
  while (trailing < pattern.size() && pattern[pattern.size() - 1 - trailing] == '\\') ++trailing;
  if (trailing % 2 == 1) raw_ok = false;
  if (!raw_ok) return string_literal(pattern);
  return "r\"" + std::string(pattern) + "\"";
}

std::string docstring_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c, std::string_view bytes) {
    switch (c) {
      case '\\': out += "\\\\"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      case '\n': out += bytes; return;
      default:
        if (is_ascii_control(c)) {
          append_x_escape(out, static_cast<unsigned char>(c));
        } else if (utf8::needs_escape_in_source(c)) {
          utf8::append_u_escape(out, c);
        } else {
          out += bytes;
        }
    }
  });
  // Quotes: escape each one that another follows, and a final one.  A second
  // pass over the escaped text, where no quote is escaped yet.
  std::string quoted;
  quoted.reserve(out.size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (out[k] == '"' && (k + 1 == out.size() || out[k + 1] == '"')) quoted += '\\';
    quoted += out[k];
  }
  return quoted;
}

std::string comment_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c, std::string_view bytes) {
    if (c == '\n' || c == '\r') {
      out += ' ';
    } else if (c == '\t') {
      out += "\\t";
    } else if (is_ascii_control(c)) {
      // As its escape: a comment cannot hold it, and dropping it would
      // misstate the text shown.
      append_x_escape(out, static_cast<unsigned char>(c));
    } else if (utf8::needs_escape_in_source(c)) {
      utf8::append_u_escape(out, c);
    } else {
      out += bytes;
    }
  });
  return out;
}

}  // namespace quillmere::python
