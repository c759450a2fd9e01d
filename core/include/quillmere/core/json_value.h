#pragma once
// JsonValue: a JSON value held in memory (enum values, defaults, examples,
// and every JSON text the program builds before writing it).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillmere {

// Integers: unsigned for 0 and above, signed only when negative.  Floats are
// always finite.  Object keys are sorted by bytes.
struct JsonValue {
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue, std::less<>>;
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> v;

  JsonValue() : v(nullptr) {}
  JsonValue(std::nullptr_t) : v(nullptr) {}
  JsonValue(bool b) : v(b) {}
  JsonValue(std::uint64_t u) : v(u) {}
  // Keeps the invariant: only negative values are held signed.
  JsonValue(std::int64_t i) {
    if (i < 0) v = i; else v = static_cast<std::uint64_t>(i);
  }
  JsonValue(int i) : JsonValue(static_cast<std::int64_t>(i)) {}
  JsonValue(double d) : v(d) {}
  JsonValue(std::string s) : v(std::move(s)) {}
  JsonValue(const char* s) : v(std::string(s)) {}
  JsonValue(Array a) : v(std::move(a)) {}
  JsonValue(Object o) : v(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v); }
  friend bool operator==(const JsonValue&, const JsonValue&) = default;
};

}  // namespace quillmere
