#include "ir/normalize/schema.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "ir/dynamic/envelopes.h"
#include "ir/normalize/object.h"
#include "ir/normalize/refs.h"
#include "quillmere/core/case.h"

// Schemas nest as deep as the document does, and each level of nesting costs
// a few frames of the recursion below (type ref -> named schema -> kind ->
// object or array -> type ref).  The recursive functions therefore keep
// their own frames small: each case that needs temporaries lives in its own
// function that is not inlined into the recursion.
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

Result<TypeKind> lower_kind_impl(const DocumentValue& value, const DocumentValue* type_override,
                                 NamingPath& path, const std::string& location,
                                 const LowerContext& context);
Result<TypeRef> lower_type_ref_impl(const DocumentValue& value, NamingPath& path,
                                    const std::string& location, const LowerContext& context);

// Pushes a segment for the duration of one step down.
class PathSegment {
 public:
  PathSegment(NamingPath& path, std::string segment) : path_(path) {
    path_.push_back(std::move(segment));
  }
  ~PathSegment() { path_.pop_back(); }
  PathSegment(const PathSegment&) = delete;
  PathSegment& operator=(const PathSegment&) = delete;

 private:
  NamingPath& path_;
};

Schema make_schema(std::string id, TypeKind kind) {
  Schema s;
  s.id = std::move(id);
  s.kind = std::move(kind);
  return s;
}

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
            return unexpected(spec_error(location, "`const` must be a scalar"));
          },
      },
      constant.v);
}

QM_NOINLINE Result<TypeKind> lower_const(const DocumentValue& mapping,
                                         const DocumentValue* type_override,
                                         const DocumentValue& constant,
                                         const std::string& location) {
  if (constant.is_null()) return TypeKind{kind::Null{}};
  kind::Enum e;
  e.base = Box<TypeKind>(QM_TRY(const_base_impl(mapping, type_override, constant, location)));
  e.variants.push_back(EnumVariant{literal_value(constant), std::nullopt, std::nullopt});
  return TypeKind{std::move(e)};
}

QM_NOINLINE Result<TypeKind> lower_enum(const DocumentValue& mapping,
                                        const DocumentValue* type_override,
                                        const DocumentValue::Sequence& values,
                                        const std::string& location) {
  kind::Enum e;
  e.base = Box<TypeKind>(QM_TRY(enum_base_impl(mapping, type_override, location)));
  e.variants = enum_variants_from_values(values);
  return TypeKind{std::move(e)};
}

// The members of `oneOf`, `anyOf` or `allOf`, each under "variant{i}".
QM_NOINLINE Result<std::vector<TypeRef>> lower_members(const DocumentValue::Sequence& members,
                                                       NamingPath& path,
                                                       const std::string& location,
                                                       const LowerContext& context) {
  std::vector<TypeRef> out;
  out.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    PathSegment segment(path, fmt::format("variant{}", i));
    out.push_back(QM_TRY(lower_type_ref_impl(members[i], path, location, context)));
  }
  return out;
}

QM_NOINLINE Result<TypeKind> lower_one_of(const DocumentValue& mapping,
                                          const DocumentValue::Sequence& members, NamingPath& path,
                                          const std::string& location,
                                          const LowerContext& context) {
  kind::OneOf one_of;
  one_of.variants = QM_TRY(lower_members(members, path, location, context));
  one_of.discriminator = QM_TRY(lower_discriminator(mapping, location));
  return TypeKind{std::move(one_of)};
}

QM_NOINLINE Result<TypeKind> lower_any_of(const DocumentValue::Sequence& members, NamingPath& path,
                                          const std::string& location,
                                          const LowerContext& context) {
  return TypeKind{kind::AnyOf{QM_TRY(lower_members(members, path, location, context))}};
}

QM_NOINLINE Result<TypeKind> lower_all_of(const DocumentValue::Sequence& members, NamingPath& path,
                                          const std::string& location,
                                          const LowerContext& context) {
  return TypeKind{kind::AllOf{QM_TRY(lower_members(members, path, location, context))}};
}

QM_NOINLINE Result<TypeKind> lower_array(const DocumentValue& mapping, NamingPath& path,
                                         const std::string& location,
                                         const LowerContext& context) {
  if (const DocumentValue* prefix = mapping.get("prefixItems")) {
    if (const auto* members = prefix->as_sequence()) {
      kind::Tuple tuple;
      tuple.items.reserve(members->size());
      for (std::size_t i = 0; i < members->size(); ++i) {
        PathSegment segment(path, std::to_string(i));
        tuple.items.push_back(QM_TRY(lower_type_ref_impl((*members)[i], path, location, context)));
      }
      return TypeKind{std::move(tuple)};
    }
  }
  if (const DocumentValue* items = mapping.get("items")) {
    PathSegment segment(path, "item");
    TypeRef item = QM_TRY(lower_type_ref_impl(*items, path, location, context));
    return TypeKind{kind::Array{std::move(item), array_constraints(mapping)}};
  }
  return TypeKind{kind::Array{TypeRef::inline_schema(make_schema("Any", TypeKind{kind::Any{}})),
                              array_constraints(mapping)}};
}

QM_NOINLINE Result<TypeKind> lower_scalar_type(const DocumentValue& mapping,
                                               const std::string& name,
                                               const std::string& location) {
  if (name == "null") return TypeKind{kind::Null{}};
  if (name == "string")
    return TypeKind{kind::String{string_format(mapping), string_constraints(mapping)}};
  if (name == "number")
    return TypeKind{kind::Number{number_format(mapping), numeric_constraints(mapping)}};
  if (name == "integer")
    return TypeKind{kind::Integer{integer_format(mapping), numeric_constraints(mapping)}};
  if (name == "boolean") return TypeKind{kind::Bool{}};
  return unexpected(spec_error(location, fmt::format("unsupported `type`: {}", name)));
}

QM_NOINLINE Result<TypeKind> lower_type_union_impl(const DocumentValue& mapping,
                                                   const DocumentValue::Sequence& members,
                                                   NamingPath& path, const std::string& location,
                                                   const LowerContext& context) {
  std::vector<std::string_view> names;
  for (const auto& member : members)
    if (const std::string* s = member.as_string()) names.push_back(*s);
  std::size_t non_null = 0;
  bool has_null = false;
  std::string_view other;
  for (std::string_view n : names) {
    if (n == "null") {
      has_null = true;
    } else {
      ++non_null;
      other = n;
    }
  }
  if (non_null == 0) return TypeKind{kind::Null{}};
  if (!has_null || non_null != 1) {
    return unexpected(spec_error(
        location, fmt::format("unsupported `type` union {}; v1 supports [scalar, null]",
                              debug_string_list(names))));
  }
  // The schema is lowered as if its `type` were the one other name; the
  // replacement is passed down instead of copying the mapping.
  const DocumentValue replaced{std::string(other)};
  TypeKind inner = QM_TRY(lower_kind_impl(mapping, &replaced, path, location, context));
  return TypeKind{kind::Nullable{Box<TypeKind>(std::move(inner))}};
}

Result<TypeKind> lower_kind_impl(const DocumentValue& value, const DocumentValue* type_override,
                                 NamingPath& path, const std::string& location,
                                 const LowerContext& context) {
  if (const bool* b = std::get_if<bool>(&value.v)) {
    return *b ? TypeKind{kind::Any{}} : TypeKind{kind::Never{}};
  }
  if (value.as_mapping() == nullptr)
    return unexpected(spec_error(location, "expected a schema object or boolean"));

  if (auto dynamic = QM_TRY(lower_dynamic_ref(value, context.type_params, location)))
    return std::move(*dynamic);

  if (value.get("$ref") != nullptr) {
    TypeRef target = QM_TRY(lower_type_ref_impl(value, path, location, context));
    return TypeKind{kind::Alias{std::move(target)}};
  }
  if (const DocumentValue* one_of = value.get("oneOf"); one_of && one_of->as_sequence())
    return lower_one_of(value, *one_of->as_sequence(), path, location, context);
  if (const DocumentValue* any_of = value.get("anyOf"); any_of && any_of->as_sequence())
    return lower_any_of(*any_of->as_sequence(), path, location, context);
  if (const DocumentValue* all_of = value.get("allOf"); all_of && all_of->as_sequence())
    return lower_all_of(*all_of->as_sequence(), path, location, context);

  const DocumentValue* type = type_of(value, type_override);
  if (type != nullptr && type->as_sequence())
    return lower_type_union_impl(value, *type->as_sequence(), path, location, context);
  if (const DocumentValue* constant = value.get("const"))
    return lower_const(value, type_override, *constant, location);
  if (const DocumentValue* values = value.get("enum"); values && values->as_sequence())
    return lower_enum(value, type_override, *values->as_sequence(), location);

  const std::string* name = type ? type->as_string() : nullptr;
  if (name == nullptr) return TypeKind{kind::Any{}};
  if (*name == "array") return lower_array(value, path, location, context);
  if (*name == "object") return lower_object_in_place(value, path, location, context);
  return lower_scalar_type(value, *name, location);
}

QM_NOINLINE Result<Schema> lower_named_schema_impl(const DocumentValue& value, NamingPath& path,
                                                   const std::string& location,
                                                   const LowerContext& context) {
  Schema schema;
  if (value.as_mapping()) {
    if (const DocumentValue* d = value.get("description"); d && d->as_string())
      schema.description = *d->as_string();
    if (const DocumentValue* d = value.get("deprecated"); d && d->as_bool())
      schema.deprecated = *d->as_bool();
  }
  schema.id = pascal_join(path);
  schema.kind = QM_TRY(lower_kind_impl(value, nullptr, path, location, context));
  return schema;
}

QM_NOINLINE Result<TypeRef> lower_ref(const DocumentValue& ref, const std::string& location,
                                      const LowerContext& context) {
  const std::string* text = ref.as_string();
  if (text == nullptr) return unexpected(spec_error(location, "`$ref` must be a string"));
  std::string_view base =
      context.enclosing ? std::string_view(context.enclosing->resolved) : kInternalBaseUri;
  std::string uri = resolve_uri_reference(base, *text);
  const TypeRef* found = ref_index_get(context.index, uri);
  if (found == nullptr)
    return unexpected(spec_error(location, ref_not_found_error(*text, context.enclosing)));
  if (const auto* named = std::get_if<NamedRef>(&found->v);
      named && is_envelope_name(context.envelope_names, named->name)) {
    return unexpected(spec_error(
        location, fmt::format("$ref {} names generic envelope {} without binding its "
                              "$dynamicAnchors; reference an instantiation of it instead",
                              debug_string(*text), debug_string(named->name))));
  }
  return clone_type_ref(*found);
}

Result<TypeRef> lower_type_ref_impl(const DocumentValue& value, NamingPath& path,
                                    const std::string& location, const LowerContext& context) {
  if (auto dynamic = QM_TRY(lower_dynamic_ref(value, context.type_params, location)))
    return TypeRef::inline_schema(make_schema(pascal_join(path), std::move(*dynamic)));
  if (value.as_mapping()) {
    if (const DocumentValue* ref = value.get("$ref")) return lower_ref(*ref, location, context);
  }
  Schema schema = QM_TRY(lower_named_schema_impl(value, path, location, context));
  return TypeRef::inline_schema(std::move(schema));
}

std::optional<std::uint32_t> length_value(const DocumentValue& schema, std::string_view key) {
  const DocumentValue* v = schema.get(key);
  if (v == nullptr) return std::nullopt;
  const auto* u = std::get_if<std::uint64_t>(&v->untagged().v);
  if (u == nullptr) return std::nullopt;
  // The model holds 32 bits; larger bounds are clamped to the largest one.
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(*u, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<double> number_value(const DocumentValue& schema, std::string_view key) {
  const DocumentValue* v = schema.get(key);
  double d = 0;
  if (v == nullptr || !v->number_as_double(d)) return std::nullopt;
  return d;
}

const std::string* format_of(const DocumentValue& schema) {
  const DocumentValue* f = schema.get("format");
  return f ? f->as_string() : nullptr;
}

}  // namespace

Result<Schema> lower_named_schema(const DocumentValue& value, const NamingPath& path,
                                  const std::string& location, const LowerContext& context) {
  NamingPath working = path;
  return lower_named_schema_impl(value, working, location, context);
}

Result<TypeRef> lower_type_ref(const DocumentValue& value, const NamingPath& path,
                               const std::string& location, const LowerContext& context) {
  NamingPath working = path;
  return lower_type_ref_impl(value, working, location, context);
}

Result<TypeKind> lower_kind(const DocumentValue& value, const NamingPath& path,
                            const std::string& location, const LowerContext& context) {
  NamingPath working = path;
  return lower_kind_impl(value, nullptr, working, location, context);
}

Result<TypeRef> lower_type_ref_in_place(const DocumentValue& value, NamingPath& path,
                                        const std::string& location, const LowerContext& context) {
  return lower_type_ref_impl(value, path, location, context);
}

Result<TypeKind> lower_kind_in_place(const DocumentValue& value, NamingPath& path,
                                     const std::string& location, const LowerContext& context) {
  return lower_kind_impl(value, nullptr, path, location, context);
}

Result<TypeKind> lower_type_union(const DocumentValue& mapping,
                                  const DocumentValue::Sequence& members, const NamingPath& path,
                                  const std::string& location, const LowerContext& context) {
  NamingPath working = path;
  return lower_type_union_impl(mapping, members, working, location, context);
}

Result<TypeKind> const_base(const DocumentValue& mapping, const DocumentValue& constant,
                            const std::string& location) {
  return const_base_impl(mapping, nullptr, constant, location);
}

Result<TypeKind> enum_base(const DocumentValue& mapping, const std::string& location) {
  return enum_base_impl(mapping, nullptr, location);
}

std::vector<EnumVariant> enum_variants_from_values(const DocumentValue::Sequence& values) {
  std::vector<EnumVariant> out;
  out.reserve(values.size());
  for (const auto& v : values) out.push_back(EnumVariant{literal_value(v), std::nullopt, std::nullopt});
  return out;
}

JsonValue literal_value(const DocumentValue& value) {
  return std::visit(
      Overloaded{
          [](std::monostate) { return JsonValue(); },
          [](bool b) { return JsonValue(b); },
          [](std::uint64_t u) {
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
              return JsonValue(static_cast<double>(u));
            return JsonValue(u);
          },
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
  if (f == nullptr) return std::nullopt;
  for (const auto& [text, format] : kFormats)
    if (*f == text) return format;
  return std::nullopt;
}

NumericConstraints numeric_constraints(const DocumentValue& schema) {
  NumericConstraints c;
  c.minimum = number_value(schema, "minimum");
  c.maximum = number_value(schema, "maximum");
  c.exclusive_minimum = number_value(schema, "exclusiveMinimum");
  c.exclusive_maximum = number_value(schema, "exclusiveMaximum");
  c.multiple_of = number_value(schema, "multipleOf");
  return c;
}

StringConstraints string_constraints(const DocumentValue& schema) {
  StringConstraints c;
  c.min_length = length_value(schema, "minLength");
  c.max_length = length_value(schema, "maxLength");
  if (const DocumentValue* p = schema.get("pattern"); p && p->as_string()) c.pattern = *p->as_string();
  return c;
}

ArrayConstraints array_constraints(const DocumentValue& schema) {
  ArrayConstraints c;
  c.min_items = length_value(schema, "minItems");
  c.max_items = length_value(schema, "maxItems");
  if (const DocumentValue* u = schema.get("uniqueItems"); u && u->as_bool()) c.unique_items = *u->as_bool();
  return c;
}

}  // namespace quillmere
