// Version detection and the rewrite of a 3.0 document into 3.1 form.
//
// The passes recurse once per nesting level.  The reader refuses documents
// nested deeper than 1000 levels, and each frame here is small, so the
// recursion stays far inside the stack.
#include <cstddef>
#include <string>
#include <utility>
#include <variant>

#include "upconvert/upconvert.h"

#include "ir/normalize/annotations.h"

namespace quillmere {
namespace {

using Mapping = DocumentValue::Mapping;
using Sequence = DocumentValue::Sequence;

constexpr std::string_view kMissingVersion = "missing or non-string `openapi` field";

// The entry whose key is the plain (untagged) string `name`.
Mapping::iterator find(Mapping& m, std::string_view name) {
  for (auto it = m.begin(); it != m.end(); ++it) {
    const auto* s = it->first.plain_string();
    if (s && *s == name) return it;
  }
  return m.end();
}

bool has(Mapping& m, std::string_view name) { return find(m, name) != m.end(); }

// A value that is the boolean true as written (a tagged true does not count).
bool is_true(const DocumentValue& v) {
  const bool* b = std::get_if<bool>(&v.v);
  return b && *b;
}

// Removes the entry and hands back its value, if present.
std::optional<DocumentValue> take(Mapping& m, std::string_view name) {
  auto it = find(m, name);
  if (it == m.end()) return std::nullopt;
  DocumentValue value = std::move(it->second);
  m.erase(it);
  return value;
}

// Replaces the value in place when the key is present, else appends.
void set(Mapping& m, std::string_view name, DocumentValue value) {
  auto it = find(m, name);
  if (it != m.end()) {
    it->second = std::move(value);
    return;
  }
  m.emplace_back(DocumentValue(std::string(name)), std::move(value));
}

// Applies `rewrite` to every mapping at or below `node`, the mapping before
// its values (so values the rewrite created are visited too).  Keys and
// tagged nodes are not entered.
template <class Rewrite>
void walk(DocumentValue& node, Rewrite& rewrite) {
  if (auto* m = std::get_if<Mapping>(&node.v)) {
    rewrite(*m);
    for (auto& entry : *m) walk(entry.second, rewrite);
  } else if (auto* s = std::get_if<Sequence>(&node.v)) {
    for (auto& element : *s) walk(element, rewrite);
  }
}

bool is_sequence_entry(Mapping& m, std::string_view name) {
  auto it = find(m, name);
  return it != m.end() && it->second.as_sequence() != nullptr;
}

// Members under `properties`, and neither a constant nor an enum, which the
// lowering reads first (references and unions are dealt with before).
bool declares_untyped_object(Mapping& m) {
  auto properties = find(m, "properties");
  if (properties == m.end() || properties->second.as_mapping() == nullptr) return false;
  return !has(m, "const") && !is_sequence_entry(m, "enum");
}

DocumentValue null_schema() {
  return DocumentValue(Mapping{{DocumentValue("type"), DocumentValue("null")}});
}

// What describes the schema, or gives a member its default: read from the
// member's own mapping, so it stays there.
bool stays_beside(const DocumentValue& key) {
  const std::string* name = key.plain_string();
  return name && (is_annotation_keyword(*name) || *name == "default");
}

// The schema becomes `anyOf` of the rest of it and null: everything but the
// annotations and the default moves into the first alternative, in order,
// and `anyOf` takes the place of the first entry that moved.
void wrap_with_null(Mapping& m) {
  Mapping rest, kept;
  std::size_t at = 0;
  for (auto& entry : m) {
    if (stays_beside(entry.first)) {
      kept.push_back(std::move(entry));
    } else {
      if (rest.empty()) at = kept.size();
      rest.push_back(std::move(entry));
    }
  }
  Sequence alternatives;
  alternatives.emplace_back(std::move(rest));
  alternatives.push_back(null_schema());
  kept.emplace(kept.begin() + static_cast<std::ptrdiff_t>(at), DocumentValue("anyOf"),
               DocumentValue(std::move(alternatives)));
  m = std::move(kept);
}

// How a schema that the lowering reads as a reference or a union (in its
// order, and before any `type`: `$dynamicRef`, `$ref`, `oneOf`, `anyOf`,
// `allOf`) takes null.
enum class Composition { none, left, rewritten };

// Such a schema admits null as well.  Only values as written are rewritten:
// a tagged one, a `$ref` that is not a string and a `$dynamicRef` leave the
// schema as it is (`left`).
Composition admit_null_beside_composition(Mapping& m) {
  if (has(m, "$dynamicRef")) return Composition::left;
  if (auto ref = find(m, "$ref"); ref != m.end()) {
    if (!ref->second.plain_string()) return Composition::left;
    wrap_with_null(m);
    return Composition::rewritten;
  }
  for (std::string_view keyword : {"oneOf", "anyOf", "allOf"}) {
    auto it = find(m, keyword);
    if (it == m.end() || it->second.as_sequence() == nullptr) continue;
    auto* alternatives = std::get_if<Sequence>(&it->second.v);
    if (alternatives == nullptr) return Composition::left;
    // A discriminator keeps to the alternatives it was written for.
    auto discriminator = find(m, "discriminator");
    const bool discriminated = keyword == "oneOf" && discriminator != m.end() &&
                               discriminator->second.as_mapping() != nullptr;
    if (keyword == "allOf" || discriminated) wrap_with_null(m);
    else alternatives->push_back(null_schema());
    return Composition::rewritten;
  }
  return Composition::none;
}

// Whether the lowering reads the schema as its `allOf`: no reference and no
// union comes first.
bool reads_all_of(Mapping& m) {
  if (has(m, "$dynamicRef") || has(m, "$ref")) return false;
  for (std::string_view keyword : {"oneOf", "anyOf"}) {
    auto it = find(m, keyword);
    if (it != m.end() && it->second.as_sequence() != nullptr) return false;
  }
  return true;
}

// Documents also write `nullable` as an `allOf` part of its own, beside
// parts that constrain: `allOf: [{$ref: User}, {description: d},
// {nullable: false}]`.  Such a part (a boolean `nullable` and otherwise
// only annotations) constrains nothing: it loses `nullable`, so the
// lowering leaves it out as it does every part that only annotates, and the
// indexes of the parts stay.  Returns whether one said `nullable: true`,
// which makes the `allOf` admit null as `nullable: true` beside it does.
bool take_nullable_parts(Mapping& m) {
  auto all_of = find(m, "allOf");
  if (all_of == m.end()) return false;
  auto* parts = std::get_if<Sequence>(&all_of->second.v);
  if (parts == nullptr) return false;
  bool admits_null = false;
  for (auto& part : *parts) {
    auto* entries = std::get_if<Mapping>(&part.v);
    if (entries == nullptr) continue;
    auto nullable = entries->end();
    bool annotates = true;
    for (auto it = entries->begin(); it != entries->end() && annotates; ++it) {
      const std::string* name = it->first.plain_string();
      if (name && *name == "nullable" && std::holds_alternative<bool>(it->second.v)) nullable = it;
      else annotates = name && is_annotation_keyword(*name);
    }
    if (!annotates || nullable == entries->end()) continue;
    admits_null = admits_null || is_true(nullable->second);
    entries->erase(nullable);
  }
  return admits_null;
}

void rewrite_nullable(Mapping& m) {
  const bool part_admits_null = take_nullable_parts(m);
  auto it = find(m, "nullable");
  if (it != m.end() && is_true(it->second)) {
    m.erase(it);
  } else if (!part_admits_null || !reads_all_of(m)) {
    return;
  }
  // A reference or a union, read before any `type`: the same schema, or
  // null.
  const Composition composition = admit_null_beside_composition(m);
  if (composition == Composition::rewritten) return;
  auto type = find(m, "type");
  if (type == m.end()) {
    if (composition == Composition::left) return;
    // A schema that declares members without a `type` is lowered as an
    // object, so it is a nullable object here; one that the lowering reads
    // as something else first (a constant, an enum) keeps its entries as
    // they are.
    if (declares_untyped_object(m)) {
      m.emplace_back(DocumentValue("type"),
                     DocumentValue(Sequence{DocumentValue("object"), DocumentValue("null")}));
    }
    return;
  }
  DocumentValue& t = type->second;
  if (auto* s = std::get_if<std::string>(&t.v)) {
    t = DocumentValue(Sequence{DocumentValue(std::move(*s)), DocumentValue("null")});
  } else if (auto* list = std::get_if<Sequence>(&t.v)) {
    if (!type_list_has_null(*list)) list->emplace_back("null");
  }
}

void rewrite_exclusive_bounds(Mapping& m) {
  upconvert_exclusive_bound(m, "exclusiveMinimum", "minimum");
  upconvert_exclusive_bound(m, "exclusiveMaximum", "maximum");
}

void rewrite_example(Mapping& m) {
  if (!has(m, "type") && !has(m, "properties") && !has(m, "items") && !has(m, "allOf") &&
      !has(m, "oneOf") && !has(m, "anyOf"))
    return;
  if (auto example = take(m, "example")) set(m, "examples", DocumentValue(Sequence{std::move(*example)}));
}

}  // namespace

Result<OpenApiVersion> detect_openapi_version(const DocumentValue& document) {
  const DocumentValue* openapi = document.get("openapi");
  const std::string* text = openapi ? openapi->as_string() : nullptr;
  if (text == nullptr) return CoreError::unsupported_version(std::string(kMissingVersion));
  if (text->starts_with("3.0.")) return OpenApiVersion::V3_0;
  if (text->starts_with("3.1.")) return OpenApiVersion::V3_1;
  return CoreError::unsupported_version(*text);
}

bool type_list_has_null(const Sequence& elements) {
  for (const auto& e : elements) {
    const std::string* s = e.as_string();
    if (s && *s == "null") return true;
  }
  return false;
}

void upconvert_exclusive_bound(Mapping& mapping, std::string_view flag_key,
                               std::string_view base_key) {
  auto flag = find(mapping, flag_key);
  if (flag == mapping.end() || !is_true(flag->second)) return;
  std::optional<DocumentValue> base = take(mapping, base_key);
  take(mapping, flag_key);
  if (base) mapping.emplace_back(DocumentValue(std::string(flag_key)), std::move(*base));
}

void upconvert_nullable(DocumentValue& node) { walk(node, rewrite_nullable); }
void upconvert_exclusive_bounds(DocumentValue& node) { walk(node, rewrite_exclusive_bounds); }
void upconvert_example(DocumentValue& node) { walk(node, rewrite_example); }

DocumentValue upconvert(DocumentValue document, OpenApiVersion version) {
  if (version == OpenApiVersion::V3_1) return document;
  upconvert_nullable(document);
  upconvert_exclusive_bounds(document);
  upconvert_example(document);
  if (auto* root = std::get_if<Mapping>(&document.v)) set(*root, "openapi", DocumentValue("3.1.0"));
  return document;
}

}  // namespace quillmere
