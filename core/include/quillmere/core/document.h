#pragma once
// DocumentValue: the parsed spec document as a YAML value tree.  Mappings
// keep their entries in document order and keys of any kind; tagged values
// carry a tag the reader does not resolve itself.  Readers look through tags
// and treat a value of the wrong kind as absent unless a message says
// otherwise.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere/core/box.h"

namespace quillmere {

struct DocumentValue {
  struct Tagged;
  using Sequence = std::vector<DocumentValue>;
  using Entry = std::pair<DocumentValue, DocumentValue>;
  using Mapping = std::vector<Entry>;

  // Null, boolean, unsigned integer (>= 0), signed integer (< 0), float,
  // string, sequence, mapping, tagged value.
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Sequence,
               Mapping, Box<Tagged>>
      v;

  DocumentValue() = default;
  DocumentValue(std::nullptr_t) {}
  DocumentValue(bool b) : v(b) {}
  DocumentValue(std::uint64_t u) : v(u) {}
  DocumentValue(std::int64_t i);  // non-negative values are held unsigned
  DocumentValue(double d) : v(d) {}
  DocumentValue(std::string s) : v(std::move(s)) {}
  DocumentValue(const char* s) : v(std::string(s)) {}
  DocumentValue(Sequence s) : v(std::move(s)) {}
  DocumentValue(Mapping m) : v(std::move(m)) {}
  static DocumentValue tagged(std::string tag, DocumentValue value);

  // The node after looking through tags, repeatedly.
  const DocumentValue& untagged() const;
  DocumentValue& untagged();

  bool is_tagged() const { return v.index() == 8; }
  // Kind queries look through tags.
  bool is_null() const { return untagged().v.index() == 0; }
  const bool* as_bool() const { return std::get_if<bool>(&untagged().v); }
  const std::string* as_string() const { return std::get_if<std::string>(&untagged().v); }
  const Sequence* as_sequence() const { return std::get_if<Sequence>(&untagged().v); }
  const Mapping* as_mapping() const { return std::get_if<Mapping>(&untagged().v); }
  Sequence* as_sequence() { return std::get_if<Sequence>(&untagged().v); }
  Mapping* as_mapping() { return std::get_if<Mapping>(&untagged().v); }
  bool is_number() const {
    auto i = untagged().v.index();
    return i == 2 || i == 3 || i == 4;
  }
  // The number as a double (integers converted), when this is a number.
  bool number_as_double(double& out) const;

  // A plain (untagged) string key, taken as written.
  const std::string* plain_string() const { return std::get_if<std::string>(&v); }

  // Lookup by name in a mapping (after looking through this node's tags):
  // the value of the entry whose key is an untagged string equal to name.
  const DocumentValue* get(std::string_view name) const;
  DocumentValue* get(std::string_view name);

  // Mapping edits used by the upconversion.  Removing an entry keeps the
  // others in order; setting a present key replaces its value in place;
  // setting an absent key appends.
  bool remove(std::string_view name);
  void set(std::string_view name, DocumentValue value);

  friend bool operator==(const DocumentValue&, const DocumentValue&) = default;
};

struct DocumentValue::Tagged {
  std::string tag;
  DocumentValue value;
  friend bool operator==(const Tagged&, const Tagged&) = default;
};

}  // namespace quillmere
