/*
 * Builds the failure texts of the record readers, each a fixed phrase filled with the key, the
 * value or the record spec at hand. RecordSpec::find gives a reader either a field's index or the
 * field count as its not-found mark.
 */
#include "config/messages.h"

#include <charconv>
#include <cmath>

#include "quillmere/core/error.h"

namespace quillmere::config {

// A linear scan by exact byte equality. If two fields share a name, the first one wins.
std::size_t RecordSpec::find(std::string_view key) const {
  std::size_t i = 0;
  for (const FieldSpec& f : fields) {
    if (f.name == key) return i;
    ++i;
  }
  return fields.size();
}

std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string found_integer(std::string_view digits) {
  return "integer `" + std::string(digits) + "`";
}

std::string found_float(double value) {
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else {
    char buf[64];
    // to_chars without a format gives the shortest text that reads back as the same double.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    text.assign(buf, end);
    // This keeps whole numbers visibly floating point. For example, 3.0 prints as "3" and becomes
    // "3.0", while 2.5 and 1e+20 stay as printed.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
  }
  return "floating point `" + text + "`";
}

std::string found_string(std::string_view text) { return "string " + debug_string(text); }

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string expected_struct(std::string_view record) { return "struct " + std::string(record); }

std::string missing_field(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

std::string duplicate_field(std::string_view name) {
  return "duplicate field `" + std::string(name) + "`";
}

std::string invalid_length(std::size_t n, const RecordSpec& spec) {
  std::size_t count = spec.fields.size();
  // For example, n = 0 with a spec named R that has one field gives "invalid length 0, expected
  // struct R with 1 element".
  return "invalid length " + std::to_string(n) + ", expected struct " + std::string(spec.name) +
         " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

std::string unknown_variant(std::string_view value, std::span<const std::string_view> names) {
  std::string out = "unknown variant `" + std::string(value) + "`, expected ";
  auto quoted = [](std::string_view n) {
    std::string q = "`";
    q += n;
    q += '`';
    return q;
  };
  // One name gives "`a`", and two give "`a` or `b`". Three or more give "one of `a`, `b`, `c`".
  // With no names, the text ends after "one of ".
  if (names.size() == 1) {
    out += quoted(*names.begin());
  } else if (names.size() == 2) {
    out += quoted(names.begin()[0]) + " or " + quoted(names.begin()[1]);
  } else {
    out += "one of ";
    bool first = true;
    for (std::string_view n : names) {
      if (!first) out += ", ";
      first = false;
      out += quoted(n);
    }
  }
  return out;
}

}  // namespace quillmere::config
