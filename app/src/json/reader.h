#pragma once
// A streaming JSON reader: the caller pulls one value, key or element at a
// time, so records can be read while the text is scanned and the first
// problem in file order is the one reported.  Strict JSON only; arrays and
// objects nested deeper than 127 levels are refused.  Every error carries
// the line and column where it was found.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.h"

namespace quillmere::json {

template <class T>
using JsonResult = Expected<T, SyntaxError>;
using JsonStatus = Expected<void, SyntaxError>;

inline constexpr std::size_t kMaxDepth = 127;

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// A number as written, with the class the reader sorted it into: integers
// without sign, fraction or exponent that fit in 64 bits are `Unsigned`,
// negative ones that fit are `Negative`, everything else is `Float`.
struct NumberToken {
  enum class Class : std::uint8_t { Unsigned, Negative, Float };
  std::string_view text;
  Class cls = Class::Float;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  double float_value = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Skips whitespace and tells which kind of value starts here.  Fails at
  // the end of the text and on a byte that starts no value.
  JsonResult<Kind> peek();
  // Offset of the next unread byte (after peek: the value's first byte).
  std::size_t offset() const { return pos_; }

  JsonStatus read_null();
  JsonResult<bool> read_bool();
  JsonResult<NumberToken> read_number();
  JsonResult<std::string> read_string();

  // Arrays: begin_array consumes "[", then next_element returns true when
  // another element follows (the reader stands at it) and false once "]"
  // has been consumed.
  JsonStatus begin_array();
  JsonResult<bool> next_element();
  // Objects: begin_object consumes "{", then next_key returns the next
  // member's decoded key with its ":" consumed (the reader stands at the
  // value), or nothing once "}" has been consumed.
  JsonStatus begin_object();
  JsonResult<std::optional<std::string>> next_key();

  // Skips whitespace and returns the next byte without consuming it, or
  // nothing at the end of the text.
  std::optional<char> peek_byte();

  // Reads and discards one whole value, checking that it is well formed.
  JsonStatus skip_value();
  // Only whitespace may follow the root value.
  JsonStatus finish();

  // An error at the given offset: the message followed by
  // " at line {line} column {column}".
  SyntaxError error_at(std::size_t offset, std::string_view message) const;
  SyntaxError error_here(std::string_view message) const { return error_at(pos_, message); }

 private:
  struct Frame {
    bool object = false;
    bool first = true;
  };

  void skip_whitespace();
  JsonStatus enter(bool object);
  JsonStatus expect_literal(std::string_view word);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Frame> frames_;
};


}  // namespace quillmere::json
