#pragma once
// A generic JSON document as read from a file (package.json, the manifest):
// objects are key-sorted maps where a repeated key keeps its later value;
// numbers keep their source text so they can be written back unchanged.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere/core/result.h"

namespace quillmere::json {

struct Value {
  struct Number {
    std::string text;  // as written in the source
    friend bool operator==(const Number&, const Number&) = default;
  };
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value, std::less<>>;
  std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> v;

  const std::string* as_string() const { return std::get_if<std::string>(&v); }
  const Object* as_object() const { return std::get_if<Object>(&v); }
  const Array* as_array() const { return std::get_if<Array>(&v); }
  friend bool operator==(const Value&, const Value&) = default;
};

struct SyntaxError {
  std::string message;  // ends with " at line {line} column {column}"
  std::size_t line = 0;
  std::size_t column = 0;
};

// Strict JSON: only whitespace after the root value; nesting deeper than
// 127 levels is refused.
[[nodiscard]] Expected<Value, SyntaxError> parse_value(std::string_view text);

}  // namespace quillmere::json
