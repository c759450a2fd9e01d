#include "zod/zod_expr.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "quillmere/core/json_text.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/typescript_syntax.h"
#include "types/ts_type.h"
#include "types/value_fit.h"

namespace quillmere::ts {

namespace {

void merge(std::map<std::string, std::string>& into, std::map<std::string, std::string>& from) {
  for (auto& [constant, stem] : from) into.try_emplace(constant, std::move(stem));
}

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

ZodExpr object_schema(const kind::Object& object, const TsNames& names) {
  ZodExpr out;
  const auto* additional = std::get_if<AdditionalProperties::Schema>(&object.additional.v);
  if (object.properties.empty()) {
    if (additional != nullptr) {
      ZodExpr value = render_zod_ref(additional->schema, names);
      out.text = "z.record(z.string(), " + value.text + ")";
      out.imports = std::move(value.imports);
    } else if (std::holds_alternative<AdditionalProperties::Any>(object.additional.v)) {
      // A free-form object: z.object({}) would strip every key it holds.
      out.text = "z.record(z.string(), z.unknown())";
    } else {
      out.text = "z.object({})";
    }
    return out;
  }
  std::vector<std::string> entries;
  for (const auto& [name, property] : object.properties) {
    ZodExpr value = render_zod_ref(property.schema, names);
    std::string entry = zod_object_key(name) + ": " + value.text;
    if (!property.required) {
      // A default that is no value of the property's type would not compile
      // (or would fail every parse that needs it), so it is left out.
      if (zod_writes_default(property, names.model()))
        entry += ".default(" + render_zod_value(*property.default_value) + ")";
      else
        entry += ".optional()";
    }
    entries.push_back(std::move(entry));
    merge(out.imports, value.imports);
  }
  out.text = "z.object({ " + join(entries, ", ") + " })";
  if (additional != nullptr) {
    ZodExpr value = render_zod_ref(additional->schema, names);
    out.text += ".catchall(" + value.text + ")";
    merge(out.imports, value.imports);
  }
  return out;
}

ZodExpr members_schema(const std::vector<TypeRef>& members, const TsNames& names) {
  ZodExpr out;
  std::vector<std::string> texts;
  for (const auto& member : members) {
    ZodExpr e = render_zod_ref(member, names);
    texts.push_back(std::move(e.text));
    merge(out.imports, e.imports);
  }
  out.text = union_of(texts);
  return out;
}

}  // namespace

ZodExpr render_zod_ref(const TypeRef& ref, const TsNames& names) {
  return std::visit(
      Overloaded{
          [&](const NamedRef& named) {
            const TsSchemaNames& n = names.of(named.name);
            ZodExpr out{"z.lazy(() => " + n.schema_const + ")", {}};
            out.imports.emplace(n.schema_const, n.file_stem);
            return out;
          },
          [&](const InlineRef& inl) { return render_zod_schema(inl.schema->kind, names); },
          [&](const TypeInstance& instance) {
            const TsSchemaNames& n = names.of(instance.target);
            ZodExpr out;
            out.imports.emplace(n.schema_const, n.file_stem);
            std::vector<std::string> args;
            for (const auto& [param, arg] : instance.args)
              args.push_back(zod_schema_ref(arg, out.imports, names));
            if (args.empty()) {
              // Without arguments: a plain schema is referred to as a named
              // one; a generic factory gets z.unknown() for each parameter.
              const Schema* target = names.model().schemas.find(instance.target);
              if (target == nullptr || target->type_params.empty()) {
                out.text = "z.lazy(() => " + n.schema_const + ")";
                return out;
              }
              args.assign(target->type_params.size(), "z.unknown()");
            }
            out.text = n.schema_const + "(" + join(args, ", ") + ")";
            return out;
          },
      },
      ref.v);
}

std::string zod_schema_ref(const TypeRef& ref, std::map<std::string, std::string>& imports,
                           const TsNames& names) {
  if (const auto* named = std::get_if<NamedRef>(&ref.v)) {
    const TsSchemaNames& n = names.of(named->name);
    imports.try_emplace(n.schema_const, n.file_stem);
    // A schema on a reference cycle may be the one being initialised (or
    // one whose module is not evaluated yet): read it only when parsing.
    if (names.is_recursive(named->name)) return "z.lazy(() => " + n.schema_const + ")";
    return n.schema_const;
  }
  ZodExpr e = render_zod_ref(ref, names);
  merge(imports, e.imports);
  return e.text;
}

ZodExpr render_zod_schema(const TypeKind& kind, const TsNames& names) {
  return std::visit(
      Overloaded{
          [](const kind::Bool&) { return ZodExpr{"z.boolean()", {}}; },
          [](const kind::Integer& i) {
            ZodExpr out{"z.number().int()", {}};
            render_zod_number_bounds(out.text, i.constraints);
            return out;
          },
          [](const kind::Number& n) {
            ZodExpr out{"z.number()", {}};
            render_zod_number_bounds(out.text, n.constraints);
            return out;
          },
          [](const kind::String& s) {
            ZodExpr out{"z.string()", {}};
            if (s.format == StringFormat::DateTime) out.text += ".datetime()";
            else if (s.format == StringFormat::Email) out.text += ".email()";
            else if (s.format == StringFormat::Uuid) out.text += ".uuid()";
            if (s.constraints.min_length) out.text += ".min(" + std::to_string(*s.constraints.min_length) + ")";
            if (s.constraints.max_length) out.text += ".max(" + std::to_string(*s.constraints.max_length) + ")";
            // A pattern of another dialect ("(?i)", \p{L} without the Unicode
            // flag) would not compile, or would throw when the module loads:
            // only patterns JavaScript reads as the spec means them are
            // checked here.
            if (s.constraints.pattern && typescript::is_portable_regex(*s.constraints.pattern))
              out.text += ".regex(/" + typescript::regex_literal_body(*s.constraints.pattern) + "/)";
            return out;
          },
          [&](const kind::Array& a) {
            ZodExpr out = render_zod_ref(a.items, names);
            out.text = "z.array(" + out.text + ")";
            if (a.constraints.min_items) out.text += ".min(" + std::to_string(*a.constraints.min_items) + ")";
            if (a.constraints.max_items) out.text += ".max(" + std::to_string(*a.constraints.max_items) + ")";
            return out;
          },
          [&](const kind::Object& o) { return object_schema(o, names); },
          [](const kind::Enum& e) { return ZodExpr{enum_schema(e), {}}; },
          [&](const kind::OneOf& o) { return members_schema(o.variants, names); },
          [&](const kind::AnyOf& o) { return members_schema(o.variants, names); },
          [&](const kind::AllOf& o) {
            ZodExpr out;
            for (std::size_t i = 0; i < o.parts.size(); ++i) {
              ZodExpr part = render_zod_ref(o.parts[i], names);
              out.text += i == 0 ? part.text : ".and(" + part.text + ")";
              merge(out.imports, part.imports);
            }
            if (o.parts.empty()) out.text = "z.unknown()";
            return out;
          },
          [&](const kind::Alias& a) { return render_zod_ref(a.target, names); },
          [&](const kind::Nullable& n) {
            ZodExpr out = render_zod_schema(*n.inner, names);
            out.text += ".nullable()";
            return out;
          },
          [](const kind::Any&) { return ZodExpr{"z.unknown()", {}}; },
          [](const kind::Never&) { return ZodExpr{"z.never()", {}}; },
          [](const kind::Null&) { return ZodExpr{"z.null()", {}}; },
          [&](const kind::Tuple& t) {
            ZodExpr out;
            std::vector<std::string> items;
            for (const auto& item : t.items) {
              ZodExpr e = render_zod_ref(item, names);
              items.push_back(std::move(e.text));
              merge(out.imports, e.imports);
            }
            out.text = "z.tuple([" + join(items, ", ") + "])";
            return out;
          },
          [](const kind::TypeParam& p) { return ZodExpr{zod_param_name(p.name), {}}; },
      },
      kind.v);
}

void render_zod_number_bounds(std::string& text, const NumericConstraints& c) {
  if (c.minimum) text += ".gte(" + render_zod_number(*c.minimum) + ")";
  if (c.maximum) text += ".lte(" + render_zod_number(*c.maximum) + ")";
  if (c.exclusive_minimum) text += ".gt(" + render_zod_number(*c.exclusive_minimum) + ")";
  if (c.exclusive_maximum) text += ".lt(" + render_zod_number(*c.exclusive_maximum) + ")";
  if (c.multiple_of) text += ".multipleOf(" + render_zod_number(*c.multiple_of) + ")";
}

std::string render_zod_number(double value) {
  if (std::isfinite(value) && std::trunc(value) == value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (value >= kLimit) return std::to_string(std::numeric_limits<std::int64_t>::max());
    if (value < -kLimit) return std::to_string(std::numeric_limits<std::int64_t>::min());
    return std::to_string(static_cast<std::int64_t>(value));
  }
  return decimal_text(value);
}

std::string render_zod_value(const JsonValue& value) {
  return std::visit(
      Overloaded{
          [](std::uint64_t u) { return render_zod_number(static_cast<double>(u)); },
          [](std::int64_t i) { return render_zod_number(static_cast<double>(i)); },
          [](double d) { return render_zod_number(d); },
          [](const std::string& s) { return ts_string_literal(s); },
          [&](const auto&) { return json_compact(value); },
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
