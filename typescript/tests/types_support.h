/*
 * Builds small IR values for the type-expression and zod tests. K wraps any kind alternative in a
 * TypeKind, and inl turns a TypeKind into an inline TypeRef by way of a fresh Schema. The other
 * helpers build strings, integers, arrays, generic instances, properties, objects, enums, nullable
 * kinds and full schemas out of these two. Each helper takes its arguments by value and moves them
 * into the result, so the test literals can be passed straight in.
 */
#pragma once
// Builders of small IR types for the type-expression and zod tests.
#include <string>
#include <utility>
#include <vector>

#include "quillmere/core/model.h"

namespace quillmere::ts::testing {

// The abbreviated template parameter accepts any kind alternative, such as kind::String{}, and
// moves it into the TypeKind variant.
inline TypeKind K(auto k) { return TypeKind{std::move(k)}; }
// The Schema gets only a kind and no id, so the reference is inline rather than a name lookup.
inline TypeRef inl(TypeKind k) {
  Schema s;
  s.kind = std::move(k);
  return TypeRef::inline_schema(std::move(s));
}
inline TypeRef named(std::string n) { return TypeRef::named(std::move(n)); }
inline TypeRef str() { return inl(K(kind::String{})); }
inline TypeRef integer() { return inl(K(kind::Integer{})); }
inline TypeRef array_of(TypeRef items) { return inl(K(kind::Array{std::move(items), {}})); }
// The arguments are given as pairs so tests can write brace lists, and they are inserted into m in
// the order given.
inline TypeRef instance(std::string target, std::vector<std::pair<std::string, TypeRef>> args) {
  OrderedMap<TypeRef> m;
  for (auto& [k, v] : args) m.insert_or_assign(k, std::move(v));
  return TypeRef::instance(std::move(target), std::move(m));
}
// default_value stays empty unless def is given, as in the zod test that adds a default of 1.
inline Property prop(TypeRef schema, bool required, std::optional<JsonValue> def = std::nullopt) {
  Property p;
  p.schema = std::move(schema);
  p.required = required;
  p.default_value = std::move(def);
  return p;
}
// With no second argument the object keeps a value-initialised AdditionalProperties.
inline kind::Object object(std::vector<std::pair<std::string, Property>> props,
                           AdditionalProperties additional = {}) {
  kind::Object o;
  for (auto& [k, v] : props) o.properties.insert_or_assign(k, std::move(v));
  o.additional = std::move(additional);
  return o;
}
inline AdditionalProperties additional_schema(TypeRef r) {
  return AdditionalProperties{AdditionalProperties::Schema{std::move(r)}};
}
inline AdditionalProperties forbidden() { return AdditionalProperties{AdditionalProperties::Forbidden{}}; }
// Each variant carries only its value, and its other two fields are left value-initialised.
inline kind::Enum enumeration(std::vector<JsonValue> values, TypeKind base) {
  kind::Enum e;
  for (auto& v : values) e.variants.push_back(EnumVariant{std::move(v), {}, {}});
  e.base = Box<TypeKind>(std::move(base));
  return e;
}
inline kind::Nullable nullable(TypeKind inner) { return kind::Nullable{Box<TypeKind>(std::move(inner))}; }
inline Schema schema(std::string id, TypeKind k, std::vector<std::string> params = {}) {
  Schema s;
  s.id = std::move(id);
  s.kind = std::move(k);
  s.type_params = std::move(params);
  return s;
}

}  // namespace quillmere::ts::testing
