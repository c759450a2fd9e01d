#pragma once
// The `input` entry: a path text, or a table tagged by `type`.  Both host
// formats first copy the whole value into an InputValue and then try the
// two forms on that copy, so the value is read once.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/records.h"

namespace quillmere::config {

// A format-neutral copy of one configuration value.
struct InputValue {
  enum class Kind : std::uint8_t {
    String,
    Unsigned,  // a JSON number without sign, fraction or exponent
    Integer,   // any TOML integer, a negative JSON integer
    Float,
    Bool,
    Null,      // JSON only
    DateTime,  // TOML only
    Array,
    Table,
  };
  Kind kind = Kind::Null;
  std::string text;                  // String
  std::uint64_t unsigned_value = 0;  // Unsigned
  std::vector<InputValue> items;     // Array
  // A key and its value.  A struct of its own rather than std::pair, which
  // some standard libraries instantiate while InputValue is incomplete.
  struct Entry;
  std::vector<Entry> entries;        // Table, in file order
};

struct InputValue::Entry {
  std::string first;  // the key
  InputValue second;
};

// The InputTable held by `value`, or nothing when the value fits neither
// variant.  Why it failed is deliberately not kept: every malformed `input`
// gets the one message kInputMismatch.
std::optional<InputTable> read_input_table(const InputValue& value);

// Path for a text, else the table form; nothing when neither fits.
std::optional<Input> input_from_value(const InputValue& value);

}  // namespace quillmere::config
