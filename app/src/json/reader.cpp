/*
 * Scans strict JSON on demand over text the reader does not own, so the caller's buffer must
 * outlive the reader and every NumberToken::text view into it. pos_ is the single cursor that
 * every method advances. frames_ is a stack of open arrays and objects; each frame records whether
 * its first member has been read, so commas are required between members and refused after the
 * last one. Each value reader starts with peek, which skips whitespace and fails at the end of the
 * text. Errors carry a byte offset that is turned into a line and column only when they are
 * raised.
 */
#include "quillmere/core/utf8.h"
#include "json/reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quillmere::json {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

SyntaxError Reader::error_at(std::size_t offset, std::string_view message) const {
  if (offset > text_.size()) offset = text_.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  // Inside the text the column is that of the offending byte; at the end of
  // the text it is the length of the last line.
  std::size_t column = offset < text_.size() ? offset - line_start + 1 : offset - line_start;
  SyntaxError e;
  e.message = std::string(message) + " at line " + std::to_string(line) + " column " +
              std::to_string(column);
  e.line = line;
  e.column = column;
  return e;
}

void Reader::skip_whitespace() {
  while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

// Only the first byte is examined, so "nul" or "tx" are classed as Null or Bool here and rejected
// later by expect_literal; a leading '+' or '.' fails as "expected value".
JsonResult<Kind> Reader::peek() {
  skip_whitespace();
  if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
  switch (text_[pos_]) {
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Bool;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    default:
      if (text_[pos_] == '-' || is_digit(text_[pos_])) return Kind::Number;
      return error_here("expected value");
  }
}

// Whitespace is consumed even though the returned byte is not.
std::optional<char> Reader::peek_byte() {
  skip_whitespace();
  if (pos_ >= text_.size()) return std::nullopt;
  return text_[pos_];
}

// Running out of text reports EOF at the current position, while a mismatch points back at the
// literal's first byte: "nulx" fails at the 'n'.
JsonStatus Reader::expect_literal(std::string_view word) {
  std::size_t start = pos_;
  for (char c : word) {
    if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
    if (text_[pos_] != c) return error_at(start, "expected value");
    ++pos_;
  }
  return {};
}

JsonStatus Reader::read_null() {
  QM_TRY_VOID(peek());
  return expect_literal("null");
}

// peek guarantees that pos_ is in range before text_[pos_] is read. Any byte other than 't' is
// tried as "false", so a non-bool value fails as "expected value".
JsonResult<bool> Reader::read_bool() {
  QM_TRY(peek());
  if (text_[pos_] == 't') {
    QM_TRY_VOID(expect_literal("true"));
    return true;
  }
  QM_TRY_VOID(expect_literal("false"));
  return false;
}

// Accepts an optional minus, then either a single 0 or a digit run, then an optional fraction,
// then an optional exponent. "01" and a bare "-" are refused. "18446744073709551615" fits
// Unsigned, while "18446744073709551616" overflows from_chars and becomes Float. "-0" is Negative
// with value 0.
JsonResult<NumberToken> Reader::read_number() {
  QM_TRY(peek());
  std::size_t start = pos_;
  bool negative = false;
  bool integral = true;
  if (text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && is_digit(text_[pos_])) return error_here("invalid number");
  } else if (is_digit(text_[pos_])) {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  } else {
    return error_here("invalid number");
  }
  // A fraction needs at least one digit, so "1." fails.
  if (pos_ < text_.size() && text_[pos_] == '.') {
    integral = false;
    ++pos_;
    if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
    if (!is_digit(text_[pos_])) return error_here("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  // The exponent sign is optional but a digit is required, so "1e" and "1e+" fail.
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integral = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
    if (!is_digit(text_[pos_])) return error_here("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  NumberToken n;
  // The token text is a view into text_, not a copy.
  n.text = text_.substr(start, pos_ - start);
  const char* first = n.text.data();
  const char* last = first + n.text.size();
  if (integral && !negative) {
    auto [p, ec] = std::from_chars(first, last, n.unsigned_value);
    if (ec == std::errc() && p == last) {
      n.cls = NumberToken::Class::Unsigned;
      return n;
    }
  } else if (integral) {
    auto [p, ec] = std::from_chars(first, last, n.negative_value);
    if (ec == std::errc() && p == last) {
      n.cls = NumberToken::Class::Negative;
      return n;
    }
  }
  // Out-of-range integers and every number with a fraction or an exponent.
  std::string copy(n.text);
  errno = 0;
  n.float_value = std::strtod(copy.c_str(), nullptr);
  // Only overflow to infinity, such as "1e400", is refused; a number like "1e-400" that underflows
  // is kept.
  if (std::isinf(n.float_value)) return error_at(start, "number out of range");
  n.cls = NumberToken::Class::Float;
  return n;
}

// Plain ASCII bytes are copied as they are and escapes are decoded into out. Raw bytes below 0x20
// are refused. A byte of 0x80 or more starts a sequence that is copied unchanged, unless
// utf8::sequence_length returns 0 for it.
JsonResult<std::string> Reader::read_string() {
  QM_TRY(peek());
  // peek accepts the start of any value, so this rejects, for example, a number where a string is
  // expected.
  if (text_[pos_] != '"') return error_here("expected value");
  ++pos_;
  std::string out;
  for (;;) {
    if (pos_ >= text_.size()) return error_here("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c < 0x20) return error_here("control character (\\u0000-\\u001F) found while parsing a string");
    if (c >= 0x80) {
      std::size_t len = utf8::sequence_length(text_, pos_);
      if (len == 0) return error_here("invalid unicode code point");
      out.append(text_.substr(pos_, len));
      pos_ += len;
      continue;
    }
    if (c != '\\') {
      out += static_cast<char>(c);
      ++pos_;
      continue;
    }
    ++pos_;
    if (pos_ >= text_.size()) return error_here("EOF while parsing a string");
    char e = text_[pos_];
    ++pos_;
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto read_hex4 = [&]() -> JsonResult<char32_t> {
          char32_t v = 0;
          for (int k = 0; k < 4; ++k) {
            if (pos_ >= text_.size()) return error_here("EOF while parsing a string");
            int d = hex_digit(text_[pos_]);
            if (d < 0) return error_here("invalid escape");
            v = (v << 4) | static_cast<char32_t>(d);
            ++pos_;
          }
          return v;
        };
        // pos_ stands just past the 'u', so subtracting 2 points at the backslash, where surrogate
        // errors are reported.
        std::size_t escape_start = pos_ - 2;
        char32_t cp = QM_TRY(read_hex4());
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return error_at(escape_start, "lone trailing surrogate in hex escape");
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            return error_at(escape_start, "lone leading surrogate in hex escape");
          }
          pos_ += 2;
          char32_t low = QM_TRY(read_hex4());
          if (low < 0xDC00 || low > 0xDFFF) {
            return error_at(escape_start, "lone leading surrogate in hex escape");
          }
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        utf8::append(out, cp);
        break;
      }
      default:
        // pos_ - 1 is the offending escape letter, just after the backslash.
        return error_at(pos_ - 1, "invalid escape");
    }
  }
}

// The depth check runs before the push, so at most kMaxDepth frames are ever open and the 128th
// nested opener fails. Callers have peeked, so pos_ stands at the bracket that ++pos_ consumes.
JsonStatus Reader::enter(bool object) {
  if (frames_.size() >= kMaxDepth) return error_here("recursion limit exceeded");
  frames_.push_back(Frame{object, true});
  ++pos_;
  return {};
}

JsonStatus Reader::begin_array() {
  Kind k = QM_TRY(peek());
  if (k != Kind::Array) return error_here("expected value");
  return enter(false);
}

JsonStatus Reader::begin_object() {
  Kind k = QM_TRY(peek());
  if (k != Kind::Object) return error_here("expected value");
  return enter(true);
}

// Precondition: the array's frame is on top of frames_, as left by begin_array or by an earlier
// true result. "]" pops that frame. After the first element a comma is required, and "[1,]" fails
// as a trailing comma.
JsonResult<bool> Reader::next_element() {
  Frame& frame = frames_.back();
  skip_whitespace();
  if (pos_ >= text_.size()) return error_here("EOF while parsing a list");
  if (text_[pos_] == ']') {
    ++pos_;
    frames_.pop_back();
    return false;
  }
  if (!frame.first) {
    if (text_[pos_] != ',') return error_here("expected `,` or `]`");
    ++pos_;
    skip_whitespace();
    if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
    if (text_[pos_] == ']') return error_here("trailing comma");
  }
  frame.first = false;
  return true;
}

// Follows the same frame and comma rules as next_element, with "}" as the closer. The key must be
// a string, and ':' is consumed before returning, so "{"a" 1}" fails as "expected `:`".
JsonResult<std::optional<std::string>> Reader::next_key() {
  Frame& frame = frames_.back();
  skip_whitespace();
  if (pos_ >= text_.size()) return error_here("EOF while parsing an object");
  if (text_[pos_] == '}') {
    ++pos_;
    frames_.pop_back();
    return std::optional<std::string>();
  }
  if (!frame.first) {
    if (text_[pos_] != ',') return error_here("expected `,` or `}`");
    ++pos_;
    skip_whitespace();
    if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
    if (text_[pos_] == '}') return error_here("trailing comma");
  }
  if (text_[pos_] != '"') return error_here("key must be a string");
  frame.first = false;
  std::string key = QM_TRY(read_string());
  skip_whitespace();
  if (pos_ >= text_.size()) return error_here("EOF while parsing an object");
  if (text_[pos_] != ':') return error_here("expected `:`");
  ++pos_;
  return std::optional<std::string>(std::move(key));
}

// base counts the frames that were already open, so the walk ends once the value's own containers
// are closed. A scalar returns at once. A container pushes a frame through enter; a key or a
// further element then breaks out to read the next value, and otherwise the frame has been popped
// and its parent is tried.
JsonStatus Reader::skip_value() {
  // Iterative, so the walk's own stack depth stays flat; the frame stack is
  // bounded by the nesting limit.
  const std::size_t base = frames_.size();
  for (;;) {
    Kind k = QM_TRY(peek());
    switch (k) {
      case Kind::Null: QM_TRY_VOID(read_null()); break;
      case Kind::Bool: QM_TRY(read_bool()); break;
      case Kind::Number: QM_TRY(read_number()); break;
      case Kind::String: QM_TRY(read_string()); break;
      case Kind::Array: QM_TRY_VOID(enter(false)); break;
      case Kind::Object: QM_TRY_VOID(enter(true)); break;
    }
    // Close finished containers until one has another member to read.
    for (;;) {
      if (frames_.size() == base) return {};
      if (frames_.back().object) {
        auto key = QM_TRY(next_key());
        if (key) break;
      } else {
        bool more = QM_TRY(next_element());
        if (more) break;
      }
    }
  }
}

// Whitespace after the root is allowed; any other byte fails at its own position.
JsonStatus Reader::finish() {
  skip_whitespace();
  if (pos_ < text_.size()) return error_here("trailing characters");
  return {};
}

}  // namespace quillmere::json
