/*
 * Lowers schema values from the document into the model's Schema, TypeRef and TypeKind. A
 * SchemaLowerer holds the shared LowerContext, a lookup copy of its type parameters and a running
 * schema name `id_` grown by pushing and popping path segments; its recursive methods return false
 * and leave the error in `error_`, which the free entry points such as lower_type_ref turn into a
 * Result through take_error. kind picks one case per value in a fixed order: boolean,
 * `$dynamicRef`, `$ref`, oneOf, anyOf, allOf, `type` union, const, enum, then object, array or
 * scalar by `type`. Counters in the context bound the bytes of names and the type references
 * copied from instantiations across the whole document. Free helpers at the end read formats,
 * constraints and literal values.
 */
#include "ir/normalize/schema.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "ir/dynamic/envelopes.h"
#include "ir/normalize/annotations.h"
#include "ir/normalize/object.h"
#include "ir/normalize/refs.h"
#include "quillmere/core/case.h"

// Helpers marked with this stay as separate calls, so their locals do not enlarge the frames of
// the recursive methods on each level of a deep schema.
#define QM_NOINLINE __attribute__((noinline))

namespace quillmere {

namespace {

CoreError spec_error(const std::string& location, std::string message) {
  return CoreError::invalid_spec(location, std::move(message));
}

// Looks up `type`, or the string that replaced it in the copy a `type`
// union lowers.
const DocumentValue* type_of(const DocumentValue& mapping, const DocumentValue* type_override) {
  return type_override ? type_override : mapping.get("type");
}

// A `properties` mapping: the members an object declares.
bool has_properties(const DocumentValue& mapping) {
  const DocumentValue* properties = mapping.get("properties");
  return properties != nullptr && properties->as_mapping() != nullptr;
}

// True only for a mapping whose every key is a plain string naming an annotation keyword, so an
// empty mapping counts as one; a boolean schema or any other key makes the part a constraint.
bool is_annotation_part(const DocumentValue& part) {
  const DocumentValue::Mapping* m = part.as_mapping();
  if (m == nullptr) return false;
  for (const auto& [key, value] : *m) {
    const std::string* name = key.plain_string();
    if (name == nullptr || !is_annotation_keyword(*name)) return false;
  }
  return true;
}

// An `allOf` part that only annotates (a description beside a `$ref`, as
// documents write one) constrains nothing: it is left out while another
// part remains.  `listed` are the written parts, lowered as the first
// entries of `parts`; a part after them was declared beside `allOf`.
QM_NOINLINE void drop_annotation_parts(const DocumentValue::Sequence& listed,
                                       std::vector<TypeRef>& parts) {
  // Example: listed parts [{$ref: A}, {description: x}] plus a sibling part give flags [false,
  // true, false] and leave [A, sibling]; a part at an index past `listed` is never an annotation.
  std::vector<bool> annotation(parts.size(), false);
  bool constrained = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    annotation[i] = i < listed.size() && is_annotation_part(listed[i]);
    constrained = constrained || !annotation[i];
  }
  // When every part only annotates, all are kept, so allOf never ends up empty by this step.
  if (!constrained) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (annotation[i]) continue;
    if (kept != i) parts[kept] = std::move(parts[i]);
    ++kept;
  }
  parts.resize(kept);
}

Schema make_schema(std::string id, TypeKind kind) {
  Schema s;
  s.id = std::move(id);
  s.kind = std::move(kind);
  return s;
}

// `type` must be a string naming boolean, integer, number or string; "null", "object", "array", a
// list or a missing `type` fail. The override is the name a `type` union put in place.
QM_NOINLINE Result<TypeKind> enum_base_impl(const DocumentValue& mapping,
                                            const DocumentValue* type_override,
                                            const std::string& location) {
  const DocumentValue* type = type_of(mapping, type_override);
  const std::string* name = type ? type->as_string() : nullptr;
  if (name == nullptr) return unexpected(spec_error(location, "enum schema needs a scalar `type`"));
  if (*name == "boolean") return TypeKind{kind::Bool{}};
  if (*name == "integer") return TypeKind{kind::Integer{integer_format(mapping), {}}};
  if (*name == "number") return TypeKind{kind::Number{number_format(mapping), {}}};
  if (*name == "string") return TypeKind{kind::String{string_format(mapping), {}}};
  return unexpected(spec_error(location, fmt::format("enum base `type` must be scalar, got {}", *name)));
}

QM_NOINLINE Result<TypeKind> const_base_impl(const DocumentValue& mapping,
                                             const DocumentValue* type_override,
                                             const DocumentValue& constant,
                                             const std::string& location) {
  // With any `type` the enum rules decide, so `type: string` with a numeric const still lowers as
  // String.
  if (type_override != nullptr || mapping.get("type") != nullptr)
    return enum_base_impl(mapping, type_override, location);
  // By the constant as written: a tagged constant is not a scalar here.
  return std::visit(
      Overloaded{
          [](bool) -> Result<TypeKind> { return TypeKind{kind::Bool{}}; },
          [](std::uint64_t) -> Result<TypeKind> { return TypeKind{kind::Integer{}}; },
          [](std::int64_t) -> Result<TypeKind> { return TypeKind{kind::Integer{}}; },
          [](double) -> Result<TypeKind> { return TypeKind{kind::Number{}}; },
          [](const std::string&) -> Result<TypeKind> { return TypeKind{kind::String{}}; },
          [&](const auto&) -> Result<TypeKind> {
            // Sequences, mappings, tags and null land here; const_kind handles null before
            // calling.
            return unexpected(spec_error(location, "`const` must be a scalar"));
          },
      },
      constant.v);
}

QM_NOINLINE kind::Array& start_array(const DocumentValue& mapping, TypeKind& out) {
  kind::Array& a = out.v.emplace<kind::Array>();
  // Constraints are read only for arrays with `items` or none; tuples skip them.
  a.constraints = array_constraints(mapping);
  return a;
}

// The items of an array schema without `items`.
QM_NOINLINE TypeRef any_items() {
  // The fixed name "Any" is not charged against the name budget.
  return TypeRef::inline_schema(make_schema("Any", TypeKind{kind::Any{}}));
}

struct CopySize {
  std::size_t type_refs = 0;
  std::size_t name_bytes = 0;  // schema names, instance targets and parameter names
};

// The type references in `ref`, counted up to `limit` + 1, and the bytes of
// the names they hold.
CopySize copy_size(const TypeRef& ref, std::size_t limit) {
  CopySize size;
  std::vector<const TypeRef*> stack{&ref};
  while (!stack.empty() && size.type_refs <= limit) {
    const TypeRef* r = stack.back();
    stack.pop_back();
    ++size.type_refs;
    if (const auto* named = std::get_if<NamedRef>(&r->v)) {
      size.name_bytes += named->name.size();
    } else if (const auto* inl = std::get_if<InlineRef>(&r->v)) {
      size.name_bytes += inl->schema->id.size();
    } else if (const auto* instance = std::get_if<TypeInstance>(&r->v)) {
      size.name_bytes += instance->target.size();
      for (const auto& [name, arg] : instance->args) {
        size.name_bytes += name.size();
        stack.push_back(&arg);
      }
    }
  }
  return size;
}

}  // namespace

bool is_annotation_keyword(std::string_view key) {
  static constexpr std::string_view kAnnotations[] = {
      "description", "title",     "example",      "examples", "deprecated",
      "readOnly",    "writeOnly", "externalDocs", "xml"};
  // Any "x-" extension key is an annotation.
  if (key.starts_with("x-")) return true;
  return std::find(std::begin(kAnnotations), std::end(kAnnotations), key) != std::end(kAnnotations);
}

// ---------------------------------------------------------------- SchemaLowerer
// The recursive steps are type_ref -> named_schema -> kind -> (array |
// object -> property | members | type_union -> kind) -> type_ref.  Only
// these hold frames while the walk goes deeper; everything else is a
// helper that is not inlined into them.

CoreError SchemaLowerer::take_error() {
  // Called only after a method returned false; the error is cleared so the lowerer holds none
  // afterwards.
  assert(error_.has_value());
  CoreError e = std::move(*error_);
  error_.reset();
  return e;
}

QM_NOINLINE bool SchemaLowerer::fail(const std::string& location, std::string message) {
  // Returns false so failing paths can `return fail(...)` directly.
  error_ = spec_error(location, std::move(message));
  return false;
}

SchemaLowerer::SchemaLowerer(const LowerContext& context, const NamingPath& path)
    : context_(context),
      type_params_(context.type_params.begin(), context.type_params.end()),
      id_(pascal_join(path)) {}

QM_NOINLINE void SchemaLowerer::push_segment(std::string_view segment) {
  // The length before the append is saved so pop_segment restores the name exactly; every push
  // must be matched by a pop, failure paths included. "GetPetResponse" with "item" becomes
  // "GetPetResponseItem".
  id_lengths_.push_back(id_.size());
  id_ += upper_first(segment);
}

QM_NOINLINE void SchemaLowerer::push_index_segment(std::string_view prefix, std::size_t index) {
  // ("variant", 2) appends "Variant2"; ("", 0) appends "0".
  push_segment(fmt::format("{}{}", prefix, index));
}

QM_NOINLINE bool SchemaLowerer::charge_name(const std::string& location) {
  // Each named schema charges its whole current name, not just the new segment, so a deep nesting
  // pays for every level's full name; the total is kept across the whole context.
  context_.name_bytes += id_.size();
  if (context_.name_bytes > kNameByteBudget) {
    return fail(location, fmt::format("naming this schema after its path would take the bytes "
                                      "of names the model holds past {}, which is past what "
                                      "quillmere will expand",
                                      kNameByteBudget));
  }
  return true;
}

void SchemaLowerer::pop_segment() {
  id_.resize(id_lengths_.back());
  id_lengths_.pop_back();
}

bool SchemaLowerer::type_ref(const DocumentValue& value, const std::string& location,
                             TypeRef& out) {
  // `$dynamicRef` is checked before `$ref`; anything else, booleans included, becomes an inline
  // schema named after the current path.
  if (auto name = dynamic_ref_name(value)) return dynamic_ref_inline(*name, location, out);
  if (value.as_mapping()) {
    if (const DocumentValue* ref = value.get("$ref")) return reference(*ref, location, out);
  }
  Schema& schema = *out.v.emplace<InlineRef>().schema;
  return named_schema(value, location, schema);
}

bool SchemaLowerer::named_schema(const DocumentValue& value, const std::string& location,
                                 Schema& out) {
  if (value.as_mapping()) {
    // Description and deprecated are taken only from a mapping and only when they are a string and
    // a boolean.
    if (const DocumentValue* d = value.get("description"); d && d->as_string())
      out.description = *d->as_string();
    if (const DocumentValue* d = value.get("deprecated"); d && d->as_bool())
      out.deprecated = *d->as_bool();
  }
  // The name is charged before it is stored, so a schema past the budget never gets an id.
  if (!charge_name(location)) return false;
  out.id = id_;
  return kind(value, nullptr, location, out.kind);
}

bool SchemaLowerer::kind(const DocumentValue& value, const DocumentValue* type_override,
                         const std::string& location, TypeKind& out) {
  if (const bool* b = std::get_if<bool>(&value.v)) {
    if (*b) out.v.emplace<kind::Any>();
    else out.v.emplace<kind::Never>();
    return true;
  }
  // Numbers, strings, sequences and null are refused as schemas.
  if (value.as_mapping() == nullptr) return fail(location, "expected a schema object or boolean");

  if (auto name = dynamic_ref_name(value)) return dynamic_ref(*name, location, out);

  // `$ref` wins over every keyword after it, so `properties` beside a `$ref` are not read; the
  // target is lowered from this same mapping, which type_ref sends to reference.
  if (value.get("$ref") != nullptr) {
    TypeRef& target = out.v.emplace<kind::Alias>().target;
    return type_ref(value, location, target);
  }
  if (const DocumentValue* one_of = value.get("oneOf"); one_of && one_of->as_sequence()) {
    kind::OneOf& k = out.v.emplace<kind::OneOf>();
    // Variants are lowered first because the discriminator is read against them.
    return members(*one_of->as_sequence(), location, k.variants) &&
           discriminator(value, location, k);
  }
  if (const DocumentValue* any_of = value.get("anyOf"); any_of && any_of->as_sequence())
    return members(*any_of->as_sequence(), location, out.v.emplace<kind::AnyOf>().variants);
  if (const DocumentValue* all_of = value.get("allOf"); all_of && all_of->as_sequence()) {
    std::vector<TypeRef>& parts = out.v.emplace<kind::AllOf>().parts;
    if (!members(*all_of->as_sequence(), location, parts)) return false;
    // Members declared beside `allOf` belong to the type as much as the
    // listed parts' do: they are one more object part after those.
    if (has_properties(value) && !sibling_object_part(value, location, parts)) {
      // When the sibling members cannot be lowered and the error is waived, the half-built part
      // that sibling_object_part appended is removed.
      if (!waive_member_error()) return false;
      parts.pop_back();
    }
    // Runs after the sibling part was added, which sits past the listed parts and is therefore
    // always kept.
    drop_annotation_parts(*all_of->as_sequence(), parts);
    return true;
  }

  const DocumentValue* type = type_of(value, type_override);
  // Only a list `type` is a union; a string override never is, so lowering the union's chosen name
  // cannot come back here.
  if (type != nullptr && type->as_sequence())
    return type_union(value, *type->as_sequence(), location, out);
  // A NaN or infinite const is ignored and lowering falls through to enum and `type`.
  if (const DocumentValue* constant = value.get("const"); constant && !is_non_finite_number(*constant))
    return const_kind(value, type_override, *constant, location, out);
  if (const DocumentValue* values = value.get("enum"); values && values->as_sequence())
    return enum_kind(value, type_override, *values->as_sequence(), location, out);

  const std::string* name = type ? type->as_string() : nullptr;
  // With no string `type`: members make an object when they lower or are waived, otherwise the
  // schema is Any.
  if (name == nullptr) {
    // Declared members make an object whether or not `type` says so.
    if (has_properties(value)) {
      if (object(value, location, out)) return true;
      if (!waive_member_error()) return false;
    }
    out.v.emplace<kind::Any>();
    return true;
  }
  if (*name == "array") return array(value, location, out);
  if (*name == "object") return object(value, location, out);
  return scalar_kind(value, *name, location, out);
}

bool SchemaLowerer::members(const DocumentValue::Sequence& members, const std::string& location,
                            std::vector<TypeRef>& out) {
  // Entries are sized first and written in place; on failure the later ones stay default.
  out.resize(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    push_index_segment("variant", i);
    const bool ok = type_ref(members[i], location, out[i]);
    pop_segment();
    if (!ok) return false;
  }
  return true;
}

// Members written without `type: object` (in an untyped schema, or beside
// `allOf`) were once not read at all.  Where they cannot be lowered, the
// schema stays what it was without them, so that no document that loaded
// stops loading; only the bound on the names the model holds is never
// waived.
QM_NOINLINE bool SchemaLowerer::waive_member_error() {
  // Bytes the failed attempt charged stay charged, and once the budget is passed the error stands.
  if (context_.name_bytes > kNameByteBudget) return false;
  error_.reset();
  return true;
}

QM_NOINLINE bool SchemaLowerer::sibling_object_part(const DocumentValue& mapping,
                                                    const std::string& location,
                                                    std::vector<TypeRef>& parts) {
  // The sibling part is named after its position: with two listed parts it gets "Variant2".
  push_index_segment("variant", parts.size());
  // The part is appended before charging, so on failure the caller finds it last and pops it.
  Schema& schema = *parts.emplace_back().v.emplace<InlineRef>().schema;
  bool ok = charge_name(location);
  if (ok) {
    schema.id = id_;
    ok = object(mapping, location, schema.kind);
  }
  pop_segment();
  return ok;
}

bool SchemaLowerer::array(const DocumentValue& mapping, const std::string& location,
                          TypeKind& out) {
  // `prefixItems` wins over `items`, which is then not read; elements are named by bare index,
  // "0", "1".
  if (const DocumentValue* prefix = mapping.get("prefixItems"); prefix && prefix->as_sequence()) {
    const DocumentValue::Sequence& members = *prefix->as_sequence();
    std::vector<TypeRef>& items = out.v.emplace<kind::Tuple>().items;
    items.resize(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      push_index_segment("", i);
      const bool ok = type_ref(members[i], location, items[i]);
      pop_segment();
      if (!ok) return false;
    }
    return true;
  }
  kind::Array& a = start_array(mapping, out);
  if (const DocumentValue* items = mapping.get("items")) {
    push_segment("item");
    const bool ok = type_ref(*items, location, a.items);
    pop_segment();
    return ok;
  }
  // An array without `items` holds Any.
  a.items = any_items();
  return true;
}

bool SchemaLowerer::type_union(const DocumentValue& mapping,
                               const DocumentValue::Sequence& members,
                               const std::string& location, TypeKind& out) {
  const DocumentValue* other = nullptr;
  std::size_t non_null = 0;
  bool has_null = false;
  // Non-string members are ignored. [] and ["null"] give Null; ["string", "null"] gives Nullable
  // of string; ["string"], ["string", "integer"] and ["string", "string", "null"] are refused.
  for (const auto& member : members) {
    const std::string* s = member.as_string();
    if (s == nullptr) continue;
    if (*s == "null") {
      has_null = true;
    } else {
      ++non_null;
      other = &member;
    }
  }
  if (non_null == 0) {
    out.v.emplace<kind::Null>();
    return true;
  }
  if (!has_null || non_null != 1) return fail_union(members, location);
  // The schema is lowered as if its `type` were the one other name; the
  // member itself stands for the replaced entry instead of a copy of the
  // mapping.
  TypeKind& inner = *out.v.emplace<kind::Nullable>().inner;
  // The same mapping is lowered again with `other` standing in for `type`, so its constraints,
  // enum or const still apply to the inner kind.
  return kind(mapping, other, location, inner);
}

QM_NOINLINE bool SchemaLowerer::fail_union(const DocumentValue::Sequence& members,
                                           const std::string& location) {
  std::vector<std::string_view> names;
  // Only string members are listed in the message.
  for (const auto& member : members)
    if (const std::string* s = member.as_string()) names.push_back(*s);
  return fail(location, fmt::format("unsupported `type` union {}; v1 supports [scalar, null]",
                                    debug_string_list(names)));
}

QM_NOINLINE bool SchemaLowerer::dynamic_ref(std::string_view name, const std::string& location,
                                            TypeKind& out) {
  const auto& params = context_.type_params;
  // The name must be one of the enclosing component's type parameters; the message lists them in
  // the context's order.
  if (!type_params_.contains(name)) {
    return fail(location, fmt::format("$dynamicRef {} names no $dynamicAnchor declared by the "
                                      "enclosing component, whose type parameters are {}",
                                      debug_string(fmt::format("#{}", name)),
                                      debug_string_list(params)));
  }
  out.v.emplace<kind::TypeParam>().name = std::string(name);
  return true;
}

QM_NOINLINE bool SchemaLowerer::dynamic_ref_inline(std::string_view name,
                                                   const std::string& location, TypeRef& out) {
  // A `$dynamicRef` in reference position still gets an inline schema with a charged name around
  // the TypeParam.
  Schema& schema = *out.v.emplace<InlineRef>().schema;
  if (!charge_name(location)) return false;
  schema.id = id_;
  return dynamic_ref(name, location, schema.kind);
}

QM_NOINLINE bool SchemaLowerer::reference(const DocumentValue& ref, const std::string& location,
                                          TypeRef& out) {
  const std::string* text = ref.as_string();
  if (text == nullptr) return fail(location, "`$ref` must be a string");
  // References resolve against the enclosing component's resolved `$id`, else against the internal
  // base URI.
  std::string_view base =
      context_.enclosing ? std::string_view(context_.enclosing->resolved) : kInternalBaseUri;
  const TypeRef* found = ref_index_get(context_.index, resolve_uri_reference(base, *text));
  if (found == nullptr) return fail(location, ref_not_found_error(*text, context_.enclosing));
  if (const auto* named = std::get_if<NamedRef>(&found->v);
      named && is_envelope_name(context_.envelope_names, named->name)) {
    return fail(location, fmt::format("$ref {} names generic envelope {} without binding its "
                                      "$dynamicAnchors; reference an instantiation of it instead",
                                      debug_string(*text), debug_string(named->name)));
  }
  if (std::holds_alternative<TypeInstance>(found->v)) {
    // The copied count only grows by an amount checked to fit what remains, so it never passes the
    // budget and this subtraction never wraps.
    const std::size_t remaining = kInstanceCopyBudget - context_.instance_nodes_copied;
    const CopySize size = copy_size(*found, remaining);
    // copy_size stops at remaining + 1, so with 10 left an instantiation of 12 references reads as
    // 11 and fails.
    if (size.type_refs > remaining) {
      return fail(location, fmt::format("$ref {} names an instantiation, and copying it here "
                                        "would take the type references copied from "
                                        "instantiations past {}, which is past what quillmere "
                                        "will expand",
                                        debug_string(*text), kInstanceCopyBudget));
    }
    // A named or inline reference costs nothing here; only instantiations are counted, since their
    // arguments are copied whole.
    context_.instance_nodes_copied += size.type_refs;
    // The names in each copy are the document's own, but a short `$ref`
    // copies them all again.
    context_.name_bytes += size.name_bytes;
    if (context_.name_bytes > kNameByteBudget) {
      return fail(location, fmt::format("$ref {} names an instantiation, and copying it here "
                                        "would take the bytes of names the model holds past {}, "
                                        "which is past what quillmere will expand",
                                        debug_string(*text), kNameByteBudget));
    }
  }
  // The indexed reference is copied, never lowered again.
  out = *found;
  return true;
}

QM_NOINLINE bool SchemaLowerer::const_kind(const DocumentValue& mapping,
                                           const DocumentValue* type_override,
                                           const DocumentValue& constant,
                                           const std::string& location, TypeKind& out) {
  // A null const is the Null kind, with no enum base.
  if (constant.is_null()) {
    out.v.emplace<kind::Null>();
    return true;
  }
  Result<TypeKind> base = const_base_impl(mapping, type_override, constant, location);
  if (!base) {
    error_ = std::move(base).error();
    return false;
  }
  kind::Enum& e = out.v.emplace<kind::Enum>();
  e.base = Box<TypeKind>(std::move(base).value());
  // A const is a one-variant enum over its base kind.
  e.variants.push_back(EnumVariant{literal_value(constant), std::nullopt, std::nullopt});
  return true;
}

QM_NOINLINE bool SchemaLowerer::enum_kind(const DocumentValue& mapping,
                                          const DocumentValue* type_override,
                                          const DocumentValue::Sequence& values,
                                          const std::string& location, TypeKind& out) {
  // The base comes from `type` only; an enum with no scalar `type` fails even when its values are
  // all strings.
  Result<TypeKind> base = enum_base_impl(mapping, type_override, location);
  if (!base) {
    error_ = std::move(base).error();
    return false;
  }
  kind::Enum& e = out.v.emplace<kind::Enum>();
  e.base = Box<TypeKind>(std::move(base).value());
  e.variants = enum_variants_from_values(values);
  return true;
}

QM_NOINLINE bool SchemaLowerer::scalar_kind(const DocumentValue& mapping, const std::string& name,
                                            const std::string& location, TypeKind& out) {
  if (name == "null") {
    out.v.emplace<kind::Null>();
  } else if (name == "string") {
    out.v = kind::String{string_format(mapping), string_constraints(mapping)};
  } else if (name == "number" || name == "integer") {
    // Bounds are read as written; no check compares minimum against maximum.
    NumericConstraints constraints = numeric_constraints(mapping);
    // Only a positive divisor has multiples to check against; 0, a negative
    // one and a number too small to read as anything but 0 admit nothing.
    if (constraints.multiple_of && !(constraints.multiple_of->as_double() > 0))
      return fail(location, "`multipleOf` must be a number greater than 0");
    if (name == "number")
      out.v = kind::Number{number_format(mapping), std::move(constraints)};
    else
      out.v = kind::Integer{integer_format(mapping), std::move(constraints)};
  } else if (name == "boolean") {
    out.v.emplace<kind::Bool>();
  } else {
    return fail(location, fmt::format("unsupported `type`: {}", name));
  }
  return true;
}

QM_NOINLINE bool SchemaLowerer::discriminator(const DocumentValue& mapping,
                                              const std::string& location, kind::OneOf& out) {
  Result<std::optional<Discriminator>> d =
      lower_discriminator(mapping, location, &context_.component_names, &out.variants);
  if (!d) {
    error_ = std::move(d).error();
    return false;
  }
  out.discriminator = std::move(d).value();
  return true;
}

namespace {

std::optional<std::uint32_t> length_value(const DocumentValue& schema, std::string_view key) {
  const DocumentValue* v = schema.get(key);
  if (v == nullptr) return std::nullopt;
  // Only unsigned integers, after looking through a tag, count; negative, fractional and string
  // values give no bound.
  const auto* u = std::get_if<std::uint64_t>(&v->untagged().v);
  if (u == nullptr) return std::nullopt;
  // The model holds 32 bits; larger bounds are clamped to the largest one.
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(*u, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<NumericBound> bound_value(const DocumentValue& schema, std::string_view key) {
  const DocumentValue* v = schema.get(key);
  if (v == nullptr) return std::nullopt;
  const auto& n = v->untagged().v;
  // Any number counts as a bound; other values give none.
  if (const auto* u = std::get_if<std::uint64_t>(&n)) return NumericBound(*u);
  if (const auto* i = std::get_if<std::int64_t>(&n)) return NumericBound(*i);
  if (const auto* d = std::get_if<double>(&n)) return NumericBound(*d);
  return std::nullopt;
}

const std::string* format_of(const DocumentValue& schema) {
  const DocumentValue* f = schema.get("format");
  return f ? f->as_string() : nullptr;
}

}  // namespace

// Each entry point uses a fresh lowerer whose name starts from `path`, while budgets and counters
// carry over through the shared context.
Result<Schema> lower_named_schema(const DocumentValue& value, const NamingPath& path,
                                  const std::string& location, const LowerContext& context) {
  SchemaLowerer lowerer(context, path);
  Schema out;
  if (!lowerer.named_schema(value, location, out)) return unexpected(lowerer.take_error());
  return out;
}

Result<TypeRef> lower_type_ref(const DocumentValue& value, const NamingPath& path,
                               const std::string& location, const LowerContext& context) {
  SchemaLowerer lowerer(context, path);
  TypeRef out;
  if (!lowerer.type_ref(value, location, out)) return unexpected(lowerer.take_error());
  return out;
}

Result<TypeKind> lower_kind(const DocumentValue& value, const NamingPath& path,
                            const std::string& location, const LowerContext& context) {
  SchemaLowerer lowerer(context, path);
  TypeKind out;
  if (!lowerer.kind(value, nullptr, location, out)) return unexpected(lowerer.take_error());
  return out;
}

Result<TypeKind> lower_type_union(const DocumentValue& mapping,
                                  const DocumentValue::Sequence& members, const NamingPath& path,
                                  const std::string& location, const LowerContext& context) {
  SchemaLowerer lowerer(context, path);
  TypeKind out;
  if (!lowerer.type_union(mapping, members, location, out)) return unexpected(lowerer.take_error());
  return out;
}

Result<TypeKind> const_base(const DocumentValue& mapping, const DocumentValue& constant,
                            const std::string& location) {
  // Public forms pass no override, so the mapping's own `type` decides.
  return const_base_impl(mapping, nullptr, constant, location);
}

Result<TypeKind> enum_base(const DocumentValue& mapping, const std::string& location) {
  return enum_base_impl(mapping, nullptr, location);
}

std::vector<EnumVariant> enum_variants_from_values(const DocumentValue::Sequence& values) {
  std::vector<EnumVariant> out;
  out.reserve(values.size());
  for (const auto& v : values) {
    // NaN and infinite doubles are dropped: [1, NaN, 2] gives two variants.
    if (is_non_finite_number(v)) continue;
    out.push_back(EnumVariant{literal_value(v), std::nullopt, std::nullopt});
  }
  return out;
}

bool is_non_finite_number(const DocumentValue& value) {
  // Looks at the value's own alternative only, so a tagged number is never reported non-finite
  // here.
  const double* d = std::get_if<double>(&value.v);
  return d != nullptr && !std::isfinite(*d);
}

JsonValue literal_value(const DocumentValue& value) {
  // Null, a non-finite double and a tagged value all become JSON null; mapping entries with
  // non-string keys are skipped.
  return std::visit(
      Overloaded{
          [](std::monostate) { return JsonValue(); },
          [](bool b) { return JsonValue(b); },
          [](std::uint64_t u) { return JsonValue(u); },
          [](std::int64_t i) { return JsonValue(i); },
          [](double d) { return std::isfinite(d) ? JsonValue(d) : JsonValue(); },
          [](const std::string& s) { return JsonValue(s); },
          [](const DocumentValue::Sequence& seq) {
            JsonValue::Array out;
            out.reserve(seq.size());
            for (const auto& member : seq) out.push_back(literal_value(member));
            return JsonValue(std::move(out));
          },
          [](const DocumentValue::Mapping& map) {
            JsonValue::Object out;
            for (const auto& [k, v] : map) {
              const std::string* key = k.as_string();
              if (key == nullptr) continue;
              // A later equal key (one of the two tagged) wins.
              out.insert_or_assign(*key, literal_value(v));
            }
            return JsonValue(std::move(out));
          },
          [](const Box<DocumentValue::Tagged>&) { return JsonValue(); },
      },
      value.v);
}

std::optional<IntegerFormat> integer_format(const DocumentValue& schema) {
  const std::string* f = format_of(schema);
  // Only int32 and int64 are kept; any other format gives none rather than an error.
  if (f == nullptr) return std::nullopt;
  if (*f == "int32") return IntegerFormat::Int32;
  if (*f == "int64") return IntegerFormat::Int64;
  return std::nullopt;
}

std::optional<NumberFormat> number_format(const DocumentValue& schema) {
  const std::string* f = format_of(schema);
  if (f == nullptr) return std::nullopt;
  if (*f == "float") return NumberFormat::Float;
  if (*f == "double") return NumberFormat::Double;
  return std::nullopt;
}

std::optional<StringFormat> string_format(const DocumentValue& schema) {
  static constexpr std::pair<std::string_view, StringFormat> kFormats[] = {
      {"date-time", StringFormat::DateTime}, {"date", StringFormat::Date},
      {"time", StringFormat::Time},          {"duration", StringFormat::Duration},
      {"email", StringFormat::Email},        {"hostname", StringFormat::Hostname},
      {"ipv4", StringFormat::Ipv4},          {"ipv6", StringFormat::Ipv6},
      {"uri", StringFormat::Uri},            {"uri-reference", StringFormat::UriReference},
      {"uuid", StringFormat::Uuid},          {"byte", StringFormat::Byte},
      {"binary", StringFormat::Binary},      {"password", StringFormat::Password},
  };
  const std::string* f = format_of(schema);
  // Unknown formats give none; the table is scanned in order.
  if (f == nullptr) return std::nullopt;
  for (const auto& [text, format] : kFormats)
    if (*f == text) return format;
  return std::nullopt;
}

NumericConstraints numeric_constraints(const DocumentValue& schema) {
  NumericConstraints c;
  c.minimum = bound_value(schema, "minimum");
  c.maximum = bound_value(schema, "maximum");
  c.exclusive_minimum = bound_value(schema, "exclusiveMinimum");
  c.exclusive_maximum = bound_value(schema, "exclusiveMaximum");
  c.multiple_of = bound_value(schema, "multipleOf");
  return c;
}

StringConstraints string_constraints(const DocumentValue& schema) {
  StringConstraints c;
  c.min_length = length_value(schema, "minLength");
  c.max_length = length_value(schema, "maxLength");
  // The pattern is stored as text and not checked as a regular expression.
  if (const DocumentValue* p = schema.get("pattern"); p && p->as_string()) c.pattern = *p->as_string();
  return c;
}

ArrayConstraints array_constraints(const DocumentValue& schema) {
  ArrayConstraints c;
  c.min_items = length_value(schema, "minItems");
  c.max_items = length_value(schema, "maxItems");
  // uniqueItems is kept only when it is a boolean.
  if (const DocumentValue* u = schema.get("uniqueItems"); u && u->as_bool()) c.unique_items = *u->as_bool();
  return c;
}

}  // namespace quillmere
