#include "quillmere/core/typescript_syntax.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "quillmere/core/utf8.h"

namespace quillmere::typescript {

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Sorted, for binary search.
constexpr std::array<std::string_view, 48> kReservedWords = {
    "arguments", "await",    "break",     "case",       "catch",  "class",   "const",
    "continue",  "debugger", "default",   "delete",     "do",     "else",    "enum",
    "eval",      "export",   "extends",   "false",      "finally", "for",    "function",
    "if",        "implements", "import",  "in",         "instanceof", "interface", "let",
    "new",       "null",     "package",   "private",    "protected", "public", "return",
    "static",    "super",    "switch",    "this",       "throw",  "true",    "try",
    "typeof",    "var",      "void",      "while",      "with",   "yield"};

// The UTF-8 encodings of U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

// The escape of the line terminator starting at text[i], with its length, or
// an empty escape.
std::pair<std::string_view, std::size_t> line_terminator_escape(std::string_view text,
                                                               std::size_t i) {
  if (text[i] == '\n') return {"\\n", 1};
  if (text[i] == '\r') return {"\\r", 1};
  const std::string_view rest = text.substr(i);
  if (rest.starts_with(kLineSeparator)) return {"\\u2028", kLineSeparator.size()};
  if (rest.starts_with(kParagraphSeparator)) return {"\\u2029", kParagraphSeparator.size()};
  return {{}, 0};
}

}  // namespace

bool is_identifier_name(std::string_view name) {
  if (name.empty() || !utf8::valid(name)) return false;
  std::size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    const auto c = static_cast<UChar32>(utf8::next(name, i));
    bool ok = c == '$' || c == '_';
    if (!ok) {
      ok = first ? u_hasBinaryProperty(c, UCHAR_ID_START)
                 : (u_hasBinaryProperty(c, UCHAR_ID_CONTINUE) || c == 0x200C || c == 0x200D);
    }
    if (!ok) return false;
    first = false;
  }
  return true;
}

bool is_ascii_identifier_name(std::string_view name) {
  if (name.empty()) return false;
  if (!ascii_letter(name[0]) && name[0] != '_' && name[0] != '$') return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) {
    return ascii_letter(c) || ascii_digit(c) || c == '_' || c == '$';
  });
}

bool is_reserved_word(std::string_view name) {
  return std::binary_search(kReservedWords.begin(), kReservedWords.end(), name);
}

bool is_binding_identifier(std::string_view name) {
  return is_identifier_name(name) && !is_reserved_word(name);
}

void append_string_literal(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  out += '"';
}

std::string string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_string_literal(out, text);
  return out;
}

std::string template_literal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '`': out += "\\`"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '$':
        out += (i + 1 < text.size() && text[i + 1] == '{') ? "\\$" : "$";
        break;
      default: out += c;
    }
  }
  return out;
}

std::string regex_literal_body(std::string_view pattern) {
  if (pattern.empty()) return "(?:)";
  std::string out;
  out.reserve(pattern.size() + 2);
  std::size_t i = 0;
  if (pattern[0] == '*') {
    // "/*" would open a comment instead of a regular expression.
    out += "\\*";
    i = 1;
  }
  while (i < pattern.size()) {
    if (auto [escape, length] = line_terminator_escape(pattern, i); length != 0) {
      out += escape;
      i += length;
      continue;
    }
    const char c = pattern[i];
    if (c == '/') {
      out += "\\/";
      ++i;
    } else if (c == '\\') {
      if (i + 1 == pattern.size()) {
        // A lone trailing backslash would escape the closing "/".
        out += "\\\\";
        ++i;
      } else if (auto [escape, length] = line_terminator_escape(pattern, i + 1); length != 0) {
        // An escaped line terminator matches the terminator itself, as its
        // escape does.
        out += escape;
        i += 1 + length;
      } else {
        // The escaped character passes through unexamined; a multi-byte
        // character is completed by the plain copy that follows.
        out += c;
        out += pattern[i + 1];
        i += 2;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string block_comment_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') {
      out += "* /";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace quillmere::typescript
