#include "zod/zod_expr.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "quillmere/core/json_text.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/typescript_syntax.h"
#include "types/ts_type.h"
#include "types/value_fit.h"
#include "zod/unions.h"

namespace quillmere::ts {

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// A key of an object literal: "__proto__" written plainly (bare or quoted)
// would set the literal's prototype instead of making a member.
std::string zod_object_key(std::string_view name) {
  if (name == "__proto__") return "[\"__proto__\"]";
  return ts_property_key(name);
}


// z.union needs two options at least: none is z.never(), one stands alone.
std::string union_of(const std::vector<std::string>& options) {
  if (options.empty()) return "z.never()";
  if (options.size() == 1) return options.front();
  return "z.union([" + join(options, ", ") + "])";
}

std::string zod_of_value(const JsonValue& value) {
  return std::visit(Overloaded{
                        [&](const JsonValue::Array& items) {
                          std::vector<std::string> parts;
                          for (const auto& item : items) parts.push_back(zod_of_value(item));
                          return "z.tuple([" + join(parts, ", ") + "])";
                        },
                        [&](const JsonValue::Object& members) {
                          std::vector<std::string> parts;
                          for (const auto& [key, member] : members)
                            parts.push_back(zod_object_key(key) + ": " + zod_of_value(member));
                          return (parts.empty() ? std::string("z.object({")
                                                : "z.object({ " + join(parts, ", ") + " ") +
                                 "}).strict()";
                        },
                        [&](const auto&) { return "z.literal(" + render_zod_value(value) + ")"; },
                    },
                    value.v);
}

std::string enum_schema(const kind::Enum& e) {
  if (e.variants.empty()) return "z.never()";
  std::vector<std::string> strings;
  bool has_null = false, has_other = false;
  for (const auto& variant : e.variants) {
    if (const auto* s = std::get_if<std::string>(&variant.value.v))
      strings.push_back(ts_string_literal(*s));
    else if (variant.value.is_null())
      has_null = true;
    else
      has_other = true;
  }
  // z.enum takes strings only; null makes it nullable, and any other value
  // needs literals.
  if (std::holds_alternative<kind::String>(e.base->v) && !has_other) {
    if (strings.empty()) return "z.null()";
    std::string out = "z.enum([" + join(strings, ", ") + "])";
    if (has_null) out += ".nullable()";
    return out;
  }
  return union_of(zod_literal(e.variants));
}

using ZodImports = std::map<std::string, std::string>;

void append_zod_ref(std::string& out, ZodImports& imports, const TypeRef& ref, const TsNames& names);
void append_zod_schema(std::string& out, ZodImports& imports, const TypeKind& kind,
                       const TsNames& names);
void append_zod_schema_ref(std::string& out, ZodImports& imports, const TypeRef& ref,
                           const TsNames& names);

// Expressions are appended to one text, and the constants they refer to are
// added to one map in the order they are met; a constant already there keeps
// its stem.

// zod_object_key, appended.
void append_zod_object_key(std::string& out, std::string_view name) {
  if (name == "__proto__") {
    out += "[\"__proto__\"]";
  } else if (typescript::is_ascii_identifier_name(name)) {
    out += name;
  } else {
    typescript::append_string_literal(out, name);
  }
}

// Whether a pattern written as a regular-expression literal is read by
// JavaScript as the document means it (is_portable_regex) and accepted by
// TypeScript's checker of regex literals, which is stricter in one place:
// without named groups, JavaScript reads "\k" as the letter k, while the
// checker reads "\k<name>" as a reference to a group that does not exist.
bool regex_literal_compiles(std::string_view pattern) {
  if (!typescript::is_portable_regex(pattern)) return false;
  bool named_group = false, group_reference = false, in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (!in_class && i + 2 < pattern.size() && pattern[i + 1] == 'k' && pattern[i + 2] == '<')
        group_reference = true;
      ++i;
    } else if (in_class) {
      in_class = c != ']';
    } else if (c == '[') {
      in_class = true;
    } else if (c == '(' && pattern.substr(i + 1).starts_with("?<") && i + 3 < pattern.size() &&
               pattern[i + 3] != '=' && pattern[i + 3] != '!') {
      named_group = true;
    }
  }
  return named_group || !group_reference;
}

// Hands an object schema a copy of the data's own keys without a
// prototype, where nothing is inherited (other data as it is).
constexpr std::string_view kOwnKeysOnly =
    "z.preprocess((data) => (typeof data === \"object\" && data !== null && !Array.isArray(data) "
    "? Object.assign(Object.create(null), data) : data), ";

// zod leaves a "__proto__" member out of every object it builds.  An object
// schema declaring that property is wrapped so that its result gets the
// member back, as the result's own property, parsed by the property's
// schema (which the object's parse has already accepted).
constexpr std::string_view kKeepProtoHead =
    "((schema) => z.custom<z.input<typeof schema>>().transform((data, ctx) => { const result = "
    "schema.safeParse(data); if (!result.success) { for (const issue of result.error.issues) "
    "ctx.addIssue(issue); return z.NEVER; } const value = "
    "schema.innerType().shape[\"__proto__\"].parse(Object.hasOwn(data as object, \"__proto__\") ? "
    "(data as Record<string, unknown>)[\"__proto__\"] : undefined); if (value !== undefined) "
    "Object.defineProperty(result.data, \"__proto__\", { value, enumerable: true, writable: true, "
    "configurable: true }); return result.data; }))(";

void append_object_schema(std::string& out, ZodImports& imports, const kind::Object& object,
                          const TsNames& names) {
  const auto* additional = std::get_if<AdditionalProperties::Schema>(&object.additional.v);
  // A property named like an inherited member would read that member from
  // data that lacks the property: such objects see only the data's own keys.
  const bool own_keys = zod_reads_own_keys(object);
  const bool keeps_proto = object.properties.find("__proto__") != nullptr;
  if (keeps_proto) out += kKeepProtoHead;
  if (own_keys) out += kOwnKeysOnly;
  if (object.properties.empty()) {
    if (additional != nullptr) {
      out += "z.record(z.string(), ";
      append_zod_ref(out, imports, additional->schema, names);
      out += ')';
    } else if (std::holds_alternative<AdditionalProperties::Any>(object.additional.v)) {
      // A free-form object: z.object({}) would strip every key it holds.
      out += "z.record(z.string(), z.unknown())";
    } else {
      out += "z.object({})";
    }
    return;
  }
  out += "z.object({ ";
  bool first = true;
  for (const auto& [name, property] : object.properties) {
    if (!first) out += ", ";
    first = false;
    append_zod_object_key(out, name);
    out += ": ";
    append_zod_ref(out, imports, property.schema, names);
    if (!property.required) {
      // A default that is no value of the property's type would not compile
      // (or would fail every parse that needs it), so it is left out.
      if (zod_writes_default(property, names.model())) {
        out += ".default(";
        out += render_zod_value(*property.default_value);
        out += ')';
      } else {
        out += ".optional()";
      }
    }
  }
  out += " })";
  if (additional != nullptr) {
    out += ".catchall(";
    append_zod_ref(out, imports, additional->schema, names);
    out += ')';
  }
  if (own_keys) out += ')';
  if (keeps_proto) out += ')';
}

// z.union needs two options at least: none is z.never(), one stands alone.
void append_members_schema(std::string& out, ZodImports& imports,
                           const std::vector<TypeRef>& members, const TsNames& names) {
  if (members.empty()) {
    out += "z.never()";
    return;
  }
  if (members.size() == 1) {
    append_zod_ref(out, imports, members.front(), names);
    return;
  }
  out += "z.union([";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i) out += ", ";
    append_zod_ref(out, imports, members[i], names);
  }
  out += "])";
}

// A oneOf: with a discriminator, z.discriminatedUnion where it serves (and
// `discriminated` allows it), else validated by the tag where every variant
// has one; a plain union otherwise.
void append_one_of(std::string& out, ZodImports& imports, const kind::OneOf& one_of,
                   const TsNames& names, bool discriminated) {
  if (one_of.discriminator) {
    if (discriminated) {
      if (std::optional<ZodExpr> e = render_zod_discriminated_union(one_of, names)) {
        out += e->text;
        for (auto& [constant, stem] : e->imports) imports.try_emplace(constant, std::move(stem));
        return;
      }
    }
    if (zod_tagged_form_applies(one_of, names.model())) {
      append_zod_tagged_union(out, imports, one_of, names);
      return;
    }
  }
  append_members_schema(out, imports, one_of.variants, names);
}

void append_lazy(std::string& out, const std::string& constant) {
  out += "z.lazy(() => ";
  out += constant;
  out += ')';
}

void append_zod_ref(std::string& out, ZodImports& imports, const TypeRef& ref, const TsNames& names) {
  if (const auto* named = std::get_if<NamedRef>(&ref.v)) {
    const TsSchemaNames& n = names.of(named->name);
    append_lazy(out, n.schema_const);
    imports.try_emplace(n.schema_const, n.file_stem);
  } else if (const auto* inl = std::get_if<InlineRef>(&ref.v)) {
    append_zod_schema(out, imports, inl->schema->kind, names);
  } else {
    const auto& instance = std::get<TypeInstance>(ref.v);
    const TsSchemaNames& n = names.of(instance.target);
    imports.try_emplace(n.schema_const, n.file_stem);
    if (instance.args.empty()) {
      // Without arguments: a plain schema is referred to as a named one; a
      // generic factory gets z.unknown() for each parameter.
      const Schema* target = names.model().schemas.find(instance.target);
      if (target == nullptr || target->type_params.empty()) {
        append_lazy(out, n.schema_const);
        return;
      }
      out += n.schema_const;
      out += '(';
      for (std::size_t i = 0; i < target->type_params.size(); ++i)
        out += i == 0 ? "z.unknown()" : ", z.unknown()";
      out += ')';
      return;
    }
    out += n.schema_const;
    out += '(';
    bool first = true;
    for (const auto& [param, arg] : instance.args) {
      if (!first) out += ", ";
      first = false;
      append_zod_schema_ref(out, imports, arg, names);
    }
    out += ')';
  }
}

void append_zod_schema_ref(std::string& out, ZodImports& imports, const TypeRef& ref,
                           const TsNames& names) {
  if (const auto* named = std::get_if<NamedRef>(&ref.v)) {
    const TsSchemaNames& n = names.of(named->name);
    imports.try_emplace(n.schema_const, n.file_stem);
    // A schema on a reference cycle may be the one being initialised (or
    // one whose module is not evaluated yet): read it only when parsing.
    if (names.is_recursive(named->name))
      append_lazy(out, n.schema_const);
    else
      out += n.schema_const;
    return;
  }
  append_zod_ref(out, imports, ref, names);
}

void append_count(std::string& out, std::string_view method, std::size_t count) {
  out += method;
  out += std::to_string(count);
  out += ')';
}

void append_zod_schema(std::string& out, ZodImports& imports, const TypeKind& kind,
                       const TsNames& names) {
  std::visit(
      Overloaded{
          [&](const kind::Bool&) { out += "z.boolean()"; },
          [&](const kind::Integer& i) {
            out += "z.number().int()";
            render_zod_number_bounds(out, i.constraints);
          },
          [&](const kind::Number& n) {
            out += "z.number()";
            render_zod_number_bounds(out, n.constraints);
          },
          [&](const kind::String& s) {
            out += "z.string()";
            // RFC 3339 date-times carry an offset ("Z" or "+02:00"); zod's bare
            // .datetime() would take only "Z".
            if (s.format == StringFormat::DateTime) out += ".datetime({ offset: true })";
            else if (s.format == StringFormat::Email) out += ".email()";
            else if (s.format == StringFormat::Uuid) out += ".uuid()";
            if (s.constraints.min_length) append_count(out, ".min(", *s.constraints.min_length);
            if (s.constraints.max_length) append_count(out, ".max(", *s.constraints.max_length);
            // A pattern of another dialect ("(?i)", \p{L} without the Unicode
            // flag) would not compile, or would throw when the module loads:
            // only patterns JavaScript reads as the spec means them are
            // checked here.
            if (s.constraints.pattern && regex_literal_compiles(*s.constraints.pattern)) {
              out += ".regex(/";
              out += typescript::regex_literal_body(*s.constraints.pattern);
              out += "/)";
            }
          },
          [&](const kind::Array& a) {
            out += "z.array(";
            append_zod_ref(out, imports, a.items, names);
            out += ')';
            if (a.constraints.min_items) append_count(out, ".min(", *a.constraints.min_items);
            if (a.constraints.max_items) append_count(out, ".max(", *a.constraints.max_items);
          },
          [&](const kind::Object& o) { append_object_schema(out, imports, o, names); },
          [&](const kind::Enum& e) { out += enum_schema(e); },
          [&](const kind::OneOf& o) { append_one_of(out, imports, o, names, true); },
          [&](const kind::AnyOf& o) { append_members_schema(out, imports, o.variants, names); },
          [&](const kind::AllOf& o) {
            for (std::size_t i = 0; i < o.parts.size(); ++i) {
              if (i) out += ".and(";
              append_zod_ref(out, imports, o.parts[i], names);
              if (i) out += ')';
            }
            if (o.parts.empty()) out += "z.unknown()";
          },
          [&](const kind::Alias& a) { append_zod_ref(out, imports, a.target, names); },
          [&](const kind::Nullable& n) {
            const std::size_t start = out.size();
            append_zod_schema(out, imports, *n.inner, names);
            // An enum holding null is nullable already (and so is a
            // nullable kind inside): null is admitted once.
            if (!std::string_view(out).substr(start).ends_with(".nullable()")) out += ".nullable()";
          },
          [&](const kind::Any&) { out += "z.unknown()"; },
          [&](const kind::Never&) { out += "z.never()"; },
          [&](const kind::Null&) { out += "z.null()"; },
          [&](const kind::Tuple& t) {
            out += "z.tuple([";
            for (std::size_t i = 0; i < t.items.size(); ++i) {
              if (i) out += ", ";
              append_zod_ref(out, imports, t.items[i], names);
            }
            out += "])";
          },
          [&](const kind::TypeParam& p) { out += zod_param_name(p.name); },
      },
      kind.v);
}

}  // namespace

ZodExpr render_zod_ref(const TypeRef& ref, const TsNames& names) {
  ZodExpr out;
  append_zod_ref(out.text, out.imports, ref, names);
  return out;
}

std::string zod_schema_ref(const TypeRef& ref, std::map<std::string, std::string>& imports,
                           const TsNames& names) {
  std::string out;
  append_zod_schema_ref(out, imports, ref, names);
  return out;
}

ZodExpr render_zod_schema(const TypeKind& kind, const TsNames& names) {
  ZodExpr out;
  append_zod_schema(out.text, out.imports, kind, names);
  return out;
}

ZodExpr render_zod_one_of(const kind::OneOf& one_of, const TsNames& names, bool discriminated) {
  ZodExpr out;
  append_one_of(out.text, out.imports, one_of, names, discriminated);
  return out;
}

namespace {

// A bound as the document wrote it: an integer exactly, a number as
// render_zod_number writes it.  An infinite bound (or NaN) bounds nothing
// and is left out.
void append_bound(std::string& text, std::string_view method, const std::optional<NumericBound>& bound) {
  if (!bound) return;
  std::string number;
  if (std::optional<std::string> integer = bound->integer_text()) {
    number = std::move(*integer);
  } else if (std::isfinite(bound->as_double())) {
    number = render_zod_number(bound->as_double());
  } else {
    return;
  }
  text += method;
  text += number;
  text += ')';
}

}  // namespace

void render_zod_number_bounds(std::string& text, const NumericConstraints& c) {
  append_bound(text, ".gte(", c.minimum);
  append_bound(text, ".lte(", c.maximum);
  append_bound(text, ".gt(", c.exclusive_minimum);
  append_bound(text, ".lt(", c.exclusive_maximum);
  append_bound(text, ".multipleOf(", c.multiple_of);
}

std::string render_zod_number(double value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (std::isfinite(value) && std::trunc(value) == value && value < kLimit && value >= -kLimit)
    return std::to_string(static_cast<std::int64_t>(value));
  // Beyond 64 bits the shortest digits that read back as the same double,
  // never a bound moved inwards.
  return decimal_text(value);
}

std::string render_zod_value(const JsonValue& value) {
  return std::visit(
      Overloaded{
          // Integers exactly as written: JavaScript reads them as the
          // nearest double, as it reads the same digits in the data.
          [](std::uint64_t u) { return std::to_string(u); },
          [](std::int64_t i) { return std::to_string(i); },
          [](double d) { return render_zod_number(d); },
          [](const std::string& s) { return ts_string_literal(s); },
          [&](const auto&) { return typescript::json_literal(value); },
      },
      value.v);
}

std::vector<std::string> zod_literal(const std::vector<EnumVariant>& variants) {
  std::vector<std::string> out;
  out.reserve(variants.size());
  for (const auto& variant : variants) out.push_back(zod_of_value(variant.value));
  return out;
}

const std::set<std::string>& zod_recursion_set(const TsNames& names) { return names.annotated(); }

}  // namespace quillmere::ts
