#include "quillmere/core/typescript_syntax.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "quillmere/core/json_text.h"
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

// An ASCII control or DEL, as its \xNN escape.
bool ascii_control(char c) { return utf8::is_ascii_control(static_cast<unsigned char>(c)); }
void append_hex_escape(std::string& out, char c) { utf8::append_x_escape(out, static_cast<unsigned char>(c)); }

// Appends the escape of the character past ASCII that source never holds
// raw (utf8::needs_escape_in_source) whose encoding starts at text[i] and
// returns its length, or returns 0.  The escape reads as the character
// itself in a string literal, a template literal and a regular expression
// alike.
std::size_t append_wide_escape(std::string& out, std::string_view text, std::size_t i) {
  char32_t c = 0;
  const std::size_t length = utf8::escape_in_source_at(text, i, c);
  if (length != 0) utf8::append_u_escape(out, c);
  return length;
}

// Appends the escape of the character starting at text[i] if source must
// not hold it raw (LF, CR and tab as \n, \r and \t, the line terminators
// among the rest) and returns its length, or returns 0.
std::size_t append_regex_escape(std::string& out, std::string_view text, std::size_t i) {
  switch (text[i]) {
    case '\n': out += "\\n"; return 1;
    case '\r': out += "\\r"; return 1;
    case '\t': out += "\\t"; return 1;
    default:
      if (ascii_control(text[i])) {
        append_hex_escape(out, text[i]);
        return 1;
      }
      return append_wide_escape(out, text, i);
  }
}

}  // namespace

bool is_identifier_name(std::string_view name) {
  if (is_ascii_identifier_name(name)) return true;
  if (name.empty() || !utf8::valid(name)) return false;
  std::size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    const auto c = static_cast<UChar32>(utf8::next(name, i));
    bool ok = c == '$' || c == '_';
    if (!ok && c < 0x80) {
      // The ASCII members of ID_Start and ID_Continue, without a lookup.
      ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (!first && c >= '0' && c <= '9');
    } else if (!ok) {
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
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (ascii_control(c)) {
          append_hex_escape(out, c);
        } else if (const std::size_t length = append_wide_escape(out, text, i); length != 0) {
          i += length - 1;
        } else {
          out += c;
        }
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
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '$':
        out += (i + 1 < text.size() && text[i + 1] == '{') ? "\\$" : "$";
        break;
      default:
        if (ascii_control(c)) {
          append_hex_escape(out, c);
        } else if (const std::size_t length = append_wide_escape(out, text, i); length != 0) {
          i += length - 1;
        } else {
          out += c;
        }
    }
  }
  return out;
}

void append_json_literal(std::string& out, const JsonValue& value) {
  append_json_compact(
      out, value, [](std::string& o, std::string_view text, void*) { append_json_source_string(o, text); },
      nullptr);
}

std::string json_literal(const JsonValue& value) {
  std::string out;
  append_json_literal(out, value);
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
    if (const std::size_t length = append_regex_escape(out, pattern, i); length != 0) {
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
      } else if (const std::size_t length = append_regex_escape(out, pattern, i + 1); length != 0) {
        // An escaped character that source must not hold raw is an
        // identity escape: it matches the character itself, as the
        // character's own escape does.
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

namespace {

// A recursive-descent reader of the ECMAScript pattern grammar (without the
// Unicode flag), answering only whether the whole pattern reads.  Nesting is
// bounded so a hostile pattern cannot exhaust the stack.
class RegexReader {
 public:
  explicit RegexReader(std::string_view p) : p_(p) {}

  bool read() {
    count_groups();
    return ok_ && disjunction(0) && i_ == p_.size();
  }

 private:
  static constexpr int kMaxDepth = 200;

  bool at_end() const { return i_ >= p_.size(); }
  char peek(std::size_t ahead = 0) const { return i_ + ahead < p_.size() ? p_[i_ + ahead] : '\0'; }
  static bool hex(char c) {
    return ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  // Capturing groups and their names, for backreferences.
  void count_groups() {
    bool in_class = false;
    for (std::size_t i = 0; i < p_.size(); ++i) {
      const char c = p_[i];
      if (c == '\\') {
        ++i;
      } else if (in_class) {
        if (c == ']') in_class = false;
      } else if (c == '[') {
        in_class = true;
      } else if (c == '(') {
        if (i + 1 < p_.size() && p_[i + 1] == '?') {
          if (i + 2 < p_.size() && p_[i + 2] == '<' && i + 3 < p_.size() && p_[i + 3] != '=' &&
              p_[i + 3] != '!') {
            const std::size_t end = p_.find('>', i + 3);
            if (end == std::string_view::npos) {
              ok_ = false;
              return;
            }
            const std::string_view name = p_.substr(i + 3, end - i - 3);
            if (!is_ascii_identifier_name(name)) {
              ok_ = false;
              return;
            }
            for (std::string_view seen : names_)
              if (seen == name) ok_ = false;  // repeated names need disjoint alternatives
            names_.push_back(name);
            ++groups_;
          }
        } else {
          ++groups_;
        }
      }
    }
  }

  bool disjunction(int depth) {
    if (depth > kMaxDepth) return false;
    if (!alternative(depth)) return false;
    while (peek() == '|') {
      ++i_;
      if (!alternative(depth)) return false;
    }
    return true;
  }

  bool alternative(int depth) {
    while (!at_end() && peek() != '|' && peek() != ')') {
      bool quantifiable = true;
      if (!term(depth, quantifiable)) return false;
      if (quantifier_follows()) {
        if (!quantifiable) return false;
        if (!quantifier()) return false;
      }
    }
    return true;
  }

  // Whether a quantifier starts here ("{" only as a complete {n}, {n,},
  // {n,m}; otherwise it is a literal brace).
  bool quantifier_follows() const {
    const char c = peek();
    if (c == '*' || c == '+' || c == '?') return true;
    if (c != '{') return false;
    std::size_t j = i_ + 1;
    auto digits = [&] {
      const std::size_t start = j;
      while (j < p_.size() && ascii_digit(p_[j])) ++j;
      return j > start;
    };
    if (!digits()) return false;
    if (j < p_.size() && p_[j] == ',') {
      ++j;
      digits();
    }
    return j < p_.size() && p_[j] == '}';
  }

  bool quantifier() {
    const char c = peek();
    if (c == '{') {
      ++i_;
      auto number = [&] {
        // Long digit runs are compared as text lengths first.
        const std::size_t start = i_;
        while (!at_end() && ascii_digit(peek())) ++i_;
        std::string_view digits = p_.substr(start, i_ - start);
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        return digits;
      };
      const std::string_view low = number();
      std::string_view high = low;
      bool open = false;
      if (peek() == ',') {
        ++i_;
        high = number();
        open = high.empty();
      }
      ++i_;  // '}'
      if (!open && (high.size() < low.size() || (high.size() == low.size() && high < low)))
        return false;
    } else {
      ++i_;
    }
    if (peek() == '?') ++i_;
    // A second quantifier has nothing to repeat.
    return !quantifier_follows();
  }

  bool term(int depth, bool& quantifiable) {
    const char c = peek();
    switch (c) {
      case '^':
      case '$':
        ++i_;
        quantifiable = false;
        return true;
      case '*':
      case '+':
      case '?':
        return false;  // nothing to repeat
      case '{':
        if (quantifier_follows()) return false;
        ++i_;
        return true;
      case '.':
      case ']':
      case '}':
        ++i_;
        return true;
      case '(':
        return group(depth, quantifiable);
      case '[':
        return character_class();
      case '\\':
        return atom_escape(quantifiable);
      default:
        i_ += std::max<std::size_t>(1, utf8::sequence_length(p_, i_));
        return true;
    }
  }

  bool group(int depth, bool& quantifiable) {
    ++i_;  // '('
    if (peek() == '?') {
      const char kind = peek(1);
      if (kind == ':') {
        i_ += 2;
      } else if (kind == '=' || kind == '!') {
        i_ += 2;
        quantifiable = false;
      } else if (kind == '<' && (peek(2) == '=' || peek(2) == '!')) {
        i_ += 3;
        quantifiable = false;
      } else if (kind == '<') {
        const std::size_t end = p_.find('>', i_);
        if (end == std::string_view::npos) return false;
        i_ = end + 1;
      } else {
        return false;  // "(?i)", "(?P<n>", ...
      }
    }
    if (!disjunction(depth + 1)) return false;
    if (peek() != ')') return false;
    ++i_;
    return true;
  }

  // The escape at i_ ("\" included); `quantifiable` false for \b and \B.
  bool atom_escape(bool& quantifiable) {
    ++i_;
    if (at_end()) return false;
    const char c = peek();
    if (c == 'b' || c == 'B') {
      ++i_;
      quantifiable = false;
      return true;
    }
    if (ascii_digit(c) && c != '0') {
      std::size_t n = 0;
      while (!at_end() && ascii_digit(peek())) {
        n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(peek() - '0'), 1000000);
        ++i_;
      }
      return n <= groups_;
    }
    if (c == 'k') {
      if (names_.empty()) {
        ++i_;
        return true;
      }
      if (peek(1) != '<') return false;
      const std::size_t end = p_.find('>', i_);
      if (end == std::string_view::npos) return false;
      const std::string_view name = p_.substr(i_ + 2, end - i_ - 2);
      i_ = end + 1;
      for (std::string_view seen : names_)
        if (seen == name) return true;
      return false;
    }
    return character_escape();
  }

  // An escape that stands for characters, after the backslash.
  bool character_escape() {
    const char c = peek();
    switch (c) {
      case 'p':
      case 'P':
        return false;  // property escapes need the Unicode flag
      case 'x':
        if (!hex(peek(1)) || !hex(peek(2))) return false;
        i_ += 3;
        return true;
      case 'u':
        if (!hex(peek(1)) || !hex(peek(2)) || !hex(peek(3)) || !hex(peek(4))) return false;
        i_ += 5;
        return true;
      case 'c':
        if (!ascii_letter(peek(1))) return false;
        i_ += 2;
        return true;
      case '0':
        ++i_;
        return !ascii_digit(peek());
      default:
        i_ += std::max<std::size_t>(1, utf8::sequence_length(p_, i_));
        return true;
    }
  }

  // One class atom: its code point, or -1 for a class escape (\d, \w, ...).
  bool class_atom(long& value) {
    if (peek() == '\\') {
      ++i_;
      if (at_end()) return false;
      const char c = peek();
      if (c == 'd' || c == 'D' || c == 'w' || c == 'W' || c == 's' || c == 'S') {
        ++i_;
        value = -1;
        return true;
      }
      const std::size_t start = i_;
      if (c == 'b') {
        ++i_;
        value = 8;
        return true;
      }
      if (c == 'k' || ascii_digit(c)) return false;  // rare in classes; not worth the rules
      if (!character_escape()) return false;
      const std::string_view escape = p_.substr(start, i_ - start);
      value = escape.size() == 1 ? static_cast<unsigned char>(escape[0]) : -2;
      if (escape == "n") value = '\n';
      if (escape == "r") value = '\r';
      if (escape == "t") value = '\t';
      if (escape == "f") value = '\f';
      if (escape == "v") value = '\v';
      if (escape[0] == 'x' || escape[0] == 'u') value = std::stol(std::string(escape.substr(1)), nullptr, 16);
      if (escape[0] == 'c' && escape.size() == 2) value = static_cast<unsigned char>(escape[1]) % 32;
      if (escape == "0") value = 0;
      // What is left is a multi-byte identity escape: rare, and refused.
      return value >= 0;
    }
    std::size_t at = i_;
    const char32_t cp = utf8::next(p_, at);
    if (cp > 0xFFFF) return false;  // two code units without the Unicode flag
    value = static_cast<long>(cp);
    i_ = at;
    return true;
  }

  bool character_class() {
    ++i_;  // '['
    if (peek() == '^') ++i_;
    while (!at_end() && peek() != ']') {
      long low = 0;
      if (!class_atom(low)) return false;
      if (peek() == '-' && peek(1) != ']' && i_ + 1 < p_.size()) {
        ++i_;
        long high = 0;
        if (!class_atom(high)) return false;
        if (low < 0 || high < 0 || high < low) return false;
      }
    }
    if (at_end()) return false;
    ++i_;  // ']'
    return true;
  }

  std::string_view p_;
  std::size_t i_ = 0;
  std::size_t groups_ = 0;
  std::vector<std::string_view> names_;
  bool ok_ = true;
};

}  // namespace

bool is_portable_regex(std::string_view pattern) {
  if (!utf8::valid(pattern)) return false;
  return RegexReader(pattern).read();
}

std::string block_comment_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
      out += "* /";
      ++i;
    } else if (c == '\n') {
      out += c;
    } else if (ascii_control(c)) {
      // Written as the text of its escape: a comment cannot hold it raw.
      utf8::append_u_escape(out, static_cast<unsigned char>(c));
    } else if (const std::size_t length = append_wide_escape(out, text, i); length != 0) {
      i += length - 1;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quillmere::typescript
