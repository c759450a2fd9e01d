#include "quillmere/core/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <variant>
#include <vector>

#include "json/pretty.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/utf8.h"

namespace quillmere {

namespace {

// Digits and decimal exponent of a finite, non-zero double: the value's
// magnitude is d1.d2...dn * 10^exponent.
struct ShortestDigits {
  char digits[20];
  int count = 0;
  int exponent = 0;
};

ShortestDigits shortest_digits(double magnitude) {
  // to_chars without a precision yields the shortest text that reads back as
  // the same double (nearest to the exact value among ties); only its digits
  // and exponent are used, the layout is ours.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  (void)ec;  // 64 bytes always hold a scientific double
  ShortestDigits d;
  const char* p = buf;
  for (; p != end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
  // Trailing zeros are never part of the shortest form, but stay safe.
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  if (p != end) ++p;  // 'e'
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int e = 0;
  for (; p != end; ++p) e = e * 10 + (*p - '0');
  d.exponent = negative ? -e : e;
  return d;
}

void append_int_text(std::string& out, int value) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  out.append(buf, end);
}

}  // namespace

void append_float_text(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  if (value < 0) out += '-';
  const ShortestDigits d = shortest_digits(std::fabs(value));
  const int n = d.count;
  const int e = d.exponent;
  if (e >= -5 && e <= 15) {
    if (e >= n - 1) {
      out.append(d.digits, static_cast<std::size_t>(n));
      out.append(static_cast<std::size_t>(e - n + 1), '0');
      out += ".0";
    } else if (e >= 0) {
      out.append(d.digits, static_cast<std::size_t>(e + 1));
      out += '.';
      out.append(d.digits + e + 1, static_cast<std::size_t>(n - e - 1));
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out.append(d.digits, static_cast<std::size_t>(n));
    }
    return;
  }
  out += d.digits[0];
  if (n > 1) {
    out += '.';
    out.append(d.digits + 1, static_cast<std::size_t>(n - 1));
  }
  out += 'e';
  out += e < 0 ? '-' : '+';
  append_int_text(out, e < 0 ? -e : e);
}

std::string float_text(double value) {
  std::string out;
  append_float_text(out, value);
  return out;
}

void append_decimal_text(std::string& out, double value) {
  if (!std::isfinite(value)) {
    append_float_text(out, value);
    return;
  }
  if (value == 0.0) {
    out += '0';
    return;
  }
  if (value < 0) out += '-';
  const ShortestDigits d = shortest_digits(std::fabs(value));
  const int n = d.count;
  const int e = d.exponent;
  if (e >= n - 1) {
    out.append(d.digits, static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(e - n + 1), '0');
  } else if (e >= 0) {
    out.append(d.digits, static_cast<std::size_t>(e + 1));
    out += '.';
    out.append(d.digits + e + 1, static_cast<std::size_t>(n - e - 1));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(d.digits, static_cast<std::size_t>(n));
  }
}

std::string decimal_text(double value) {
  std::string out;
  append_decimal_text(out, value);
  return out;
}

namespace {

// Whether any of the eight bytes of `word` is a control character, '"' or
// '\\': the bytes a JSON string cannot hold as they are.
bool needs_escape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  const auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHigh;
  return (below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) != 0;
}

constexpr char kHex[] = "0123456789abcdef";

// append_json_string without the quotes.
void append_json_string_body(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the pending run of bytes copied unchanged
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Eight bytes at a time past the bytes that need no escape.
    while (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if (needs_escape(word)) break;
      i += 8;
    }
    if (i >= text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  append_json_string_body(out, text);
  out += '"';
}

void append_json_source_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;  // start of the text not written yet
  for (std::size_t i = 0; i < text.size(); ++i) {
    // JSON escapes the C0 controls itself; DEL and the characters past
    // ASCII are left to this writer.
    char32_t c = 0x7F;
    const std::size_t length = text[i] == '\x7f' ? 1 : utf8::escape_in_source_at(text, i, c);
    if (length == 0) continue;
    append_json_string_body(out, text.substr(run, i - run));
    utf8::append_u_escape(out, c);
    i += length - 1;
    run = i + 1;
  }
  append_json_string_body(out, text.substr(run));
  out += '"';
}

void append_json_compact(std::string& out, const JsonValue& value) {
  append_json_compact(
      out, value, [](std::string& o, std::string_view text, void*) { append_json_string(o, text); },
      nullptr);
}

void append_json_compact(std::string& out, const JsonValue& value, JsonStringWriter write_string,
                         void* context) {
  // Iterative over an explicit stack: a deeply nested value must not be able
  // to exhaust the call stack.
  struct Frame {
    const JsonValue* value;
    std::size_t next = 0;  // next element or member to write
    JsonValue::Object::const_iterator member{};
  };
  auto write_scalar = [&](const JsonValue& v) -> bool {
    return std::visit(
        Overloaded{
            [&](std::nullptr_t) { out += "null"; return true; },
            [&](bool b) { out += b ? "true" : "false"; return true; },
            [&](std::uint64_t u) {
              char buf[24];
              auto [end, ec] = std::to_chars(buf, buf + sizeof buf, u);
              (void)ec;
              out.append(buf, end);
              return true;
            },
            [&](std::int64_t i) {
              char buf[24];
              auto [end, ec] = std::to_chars(buf, buf + sizeof buf, i);
              (void)ec;
              out.append(buf, end);
              return true;
            },
            [&](double d) { append_float_text(out, d); return true; },
            [&](const std::string& s) { write_string(out, s, context); return true; },
            [&](const JsonValue::Array&) { return false; },
            [&](const JsonValue::Object&) { return false; },
        },
        v.v);
  };

  std::vector<Frame> stack;
  auto open = [&](const JsonValue& v) {
    if (write_scalar(v)) return;
    if (auto* obj = std::get_if<JsonValue::Object>(&v.v)) {
      out += '{';
      stack.push_back(Frame{&v, 0, obj->begin()});
    } else {
      out += '[';
      stack.push_back(Frame{&v, 0, {}});
    }
  };
  open(value);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (auto* arr = std::get_if<JsonValue::Array>(&top.value->v)) {
      if (top.next == arr->size()) {
        out += ']';
        stack.pop_back();
        continue;
      }
      if (top.next > 0) out += ',';
      const JsonValue& element = (*arr)[top.next++];
      open(element);  // may invalidate `top`
    } else {
      const auto& obj = std::get<JsonValue::Object>(top.value->v);
      if (top.member == obj.end()) {
        out += '}';
        stack.pop_back();
        continue;
      }
      if (top.next++ > 0) out += ',';
      const auto& [key, member] = *top.member++;
      write_string(out, key, context);
      out += ':';
      open(member);  // may invalidate `top`
    }
  }
}

std::string json_compact(const JsonValue& value) {
  std::string out;
  append_json_compact(out, value);
  return out;
}

void write_pretty_str_field(std::string& out, std::size_t depth, bool& has_member,
                            std::string_view key, std::string_view value) {
  write_pretty_key(out, depth, has_member, key);
  append_json_string(out, value);
}

void write_pretty_key(std::string& out, std::size_t depth, bool& has_member, std::string_view key) {
  if (has_member) out += ',';
  has_member = true;
  out += '\n';
  out.append(2 * depth, ' ');
  append_json_string(out, key);
  out += ": ";
}

void write_pretty_close(std::string& out, std::size_t depth, bool has_member, char bracket) {
  if (has_member) {
    out += '\n';
    out.append(2 * depth, ' ');
  }
  out += bracket;
}

}  // namespace quillmere
