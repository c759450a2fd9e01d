#pragma once
// The texts of record-reading failures, shared by the TOML and the JSON
// readers of the configuration records.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillmere::config {

// How each record field behaves when it is missing.
enum class Presence : std::uint8_t {
  Required,   // table form: "missing field"; array form: "invalid length"
  Defaulted,  // takes its default in both forms
  Optional,   // table form: absent; array form: "invalid length"
};

struct FieldSpec {
  std::string_view name;
  Presence presence;
};

struct RecordSpec {
  std::string_view name;  // e.g. "PythonConfig"
  std::span<const FieldSpec> fields;

  // Index of the field named exactly `key`, or fields.size().
  std::size_t find(std::string_view key) const;
  const FieldSpec& field(std::size_t i) const { return fields[i]; }
};

// Descriptions of a found value inside "invalid type" messages.
std::string found_bool(bool value);
std::string found_integer(std::string_view digits);
std::string found_float(double value);
std::string found_string(std::string_view text);
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";
inline constexpr std::string_view kFoundNull = "null";

// "invalid type: {found}, expected {expected}"
std::string invalid_type(std::string_view found, std::string_view expected);
// "struct {Record}"
std::string expected_struct(std::string_view record);
// "missing field `{name}`"
std::string missing_field(std::string_view name);
// "duplicate field `{name}`"
std::string duplicate_field(std::string_view name);
// "invalid length {n}, expected struct {Record} with {N} elements"
std::string invalid_length(std::size_t n, const RecordSpec& spec);
// "unknown variant `{v}`, expected ..." over the names in declaration order.
std::string unknown_variant(std::string_view value, std::span<const std::string_view> names);

inline constexpr std::string_view kInputMismatch =
    "data did not match any variant of untagged enum Input";

}  // namespace quillmere::config
