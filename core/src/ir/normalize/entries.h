#pragma once
// Typed lookups of a mapping's entries, by the reading conventions: the key
// is a plain string, tags are looked through, a wrong kind counts as absent.
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/core/document.h"

namespace quillmere {

inline std::optional<std::string> string_entry(const DocumentValue& map, std::string_view name) {
  const DocumentValue* v = map.get(name);
  if (v == nullptr) return std::nullopt;
  if (const auto* s = v->as_string()) return *s;
  return std::nullopt;
}

inline std::optional<bool> bool_entry(const DocumentValue& map, std::string_view name) {
  const DocumentValue* v = map.get(name);
  if (v == nullptr) return std::nullopt;
  if (const bool* b = v->as_bool()) return *b;
  return std::nullopt;
}

inline const DocumentValue::Sequence* sequence_entry(const DocumentValue& map,
                                                     std::string_view name) {
  const DocumentValue* v = map.get(name);
  return v == nullptr ? nullptr : v->as_sequence();
}

}  // namespace quillmere
