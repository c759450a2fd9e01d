/*
 * DocumentValue helpers that look through tag wrappers and treat a mapping as an ordered list of
 * key/value pairs searched one by one. Lookup, removal and replacement match only keys that are
 * plain strings, and each acts on the first matching pair, so with duplicate keys the later pairs
 * are never reached.
 */
#include "quillmere/core/document.h"

namespace quillmere {

DocumentValue::DocumentValue(std::int64_t i) {
  // Non-negative values are stored as uint64_t, so only negative numbers stay in the int64_t
  // alternative; 5 becomes uint64_t 5 and -5 stays int64_t.
  if (i < 0) v = i; else v = static_cast<std::uint64_t>(i);
}

DocumentValue DocumentValue::tagged(std::string tag, DocumentValue value) {
  DocumentValue d;
  d.v = Box<Tagged>(Tagged{std::move(tag), std::move(value)});
  return d;
}

// Follows nested tags down to the innermost value; a tag wrapped around a tag wrapped around 3
// yields the 3.
const DocumentValue& DocumentValue::untagged() const {
  const DocumentValue* n = this;
  while (auto* t = std::get_if<Box<Tagged>>(&n->v)) n = &(*t)->value;
  return *n;
}

DocumentValue& DocumentValue::untagged() {
  DocumentValue* n = this;
  while (auto* t = std::get_if<Box<Tagged>>(&n->v)) n = &(*t)->value;
  return *n;
}

bool DocumentValue::number_as_double(double& out) const {
  const auto& n = untagged().v;
  if (auto* u = std::get_if<std::uint64_t>(&n)) { out = static_cast<double>(*u); return true; }
  if (auto* i = std::get_if<std::int64_t>(&n)) { out = static_cast<double>(*i); return true; }
  if (auto* d = std::get_if<double>(&n)) { out = *d; return true; }
  return false;
}

const DocumentValue* DocumentValue::get(std::string_view name) const {
  const auto* m = as_mapping();
  if (!m) return nullptr;
  for (const auto& [k, val] : *m) {
    const auto* s = k.plain_string();
    if (s && *s == name) return &val;
  }
  return nullptr;
}

DocumentValue* DocumentValue::get(std::string_view name) {
  return const_cast<DocumentValue*>(static_cast<const DocumentValue*>(this)->get(name));
}

bool DocumentValue::remove(std::string_view name) {
  auto* m = as_mapping();
  if (!m) return false;
  for (auto it = m->begin(); it != m->end(); ++it) {
    const auto* s = it->first.plain_string();
    if (s && *s == name) {
      m->erase(it);
      return true;
    }
  }
  return false;
}

// On a value that is not a mapping this does nothing. Otherwise it overwrites the first pair whose
// key is the plain string `name`, or appends a new pair at the end, so the existing order is kept.
void DocumentValue::set(std::string_view name, DocumentValue value) {
  auto* m = as_mapping();
  if (!m) return;
  if (auto* existing = get(name)) {
    *existing = std::move(value);
    return;
  }
  m->emplace_back(DocumentValue(std::string(name)), std::move(value));
}

}  // namespace quillmere
