// Schema modules: one zod schema constant per named schema, and their index.
#include <algorithm>
#include <optional>
#include <utility>

#include "types/ts_type.h"
#include "types/value_fit.h"
#include "zod/zod_expr.h"

namespace quillmere::ts {

namespace {

// The values a zod object's tag property admits, when it is a literal for
// z.discriminatedUnion: an inline enum rendered as z.enum of strings, or a
// single scalar rendered as z.literal.
std::optional<std::vector<JsonValue>> literal_tag(const Property& property) {
  if (!property.required) return std::nullopt;
  const auto* inl = std::get_if<InlineRef>(&property.schema.v);
  if (inl == nullptr) return std::nullopt;
  const auto* e = inl->schema->kind.get_if<kind::Enum>();
  if (e == nullptr || e->variants.empty()) return std::nullopt;
  std::vector<JsonValue> values;
  const bool string_base = std::holds_alternative<kind::String>(e->base->v);
  for (const auto& variant : e->variants) {
    const JsonValue& v = variant.value;
    const bool is_string = std::holds_alternative<std::string>(v.v);
    const bool scalar = !std::holds_alternative<JsonValue::Array>(v.v) &&
                        !std::holds_alternative<JsonValue::Object>(v.v);
    const bool ok = (string_base && is_string) || (e->variants.size() == 1 && scalar);
    if (!ok) return std::nullopt;
    values.push_back(v);
  }
  return values;
}

// The tag values of an object option, when it is one z.discriminatedUnion
// accepts.
std::optional<std::vector<JsonValue>> option_tags(const TypeKind& kind, std::string_view tag) {
  const auto* object = kind.get_if<kind::Object>();
  // An object that reads only the data's own keys is no z.object.
  if (object == nullptr || zod_reads_own_keys(*object)) return std::nullopt;
  const Property* property = object->properties.find(tag);
  if (property == nullptr) return std::nullopt;
  return literal_tag(*property);
}

// z.discriminatedUnion when every option is a zod object whose tag property
// is a literal and no tag value repeats (zod refuses both otherwise);
// nothing when the plain union must serve.
std::optional<ZodExpr> discriminated_union(const kind::OneOf& one_of, const TsNames& names) {
  if (!one_of.discriminator || one_of.variants.empty()) return std::nullopt;
  const std::string& tag = one_of.discriminator->property_name;
  ZodExpr out;
  std::vector<std::string> options;
  std::vector<std::string> seen;  // the tag values as written
  for (const auto& variant : one_of.variants) {
    std::optional<std::vector<JsonValue>> tags;
    if (const auto* named = std::get_if<NamedRef>(&variant.v)) {
      const Schema* schema = names.model().schemas.find(named->name);
      // An annotated constant is typed z.ZodType, not as an object; a
      // generic one is a factory.
      if (schema == nullptr || !schema->type_params.empty() || names.is_annotated(named->name))
        return std::nullopt;
      tags = option_tags(schema->kind, tag);
      if (!tags) return std::nullopt;
      const TsSchemaNames& n = names.of(named->name);
      options.push_back(n.schema_const);
      out.imports.try_emplace(n.schema_const, n.file_stem);
    } else if (const auto* inl = std::get_if<InlineRef>(&variant.v)) {
      tags = option_tags(inl->schema->kind, tag);
      if (!tags) return std::nullopt;
      ZodExpr e = render_zod_ref(variant, names);
      options.push_back(std::move(e.text));
      for (auto& [constant, stem] : e.imports) out.imports.try_emplace(constant, std::move(stem));
    } else {
      return std::nullopt;
    }
    for (const JsonValue& value : *tags) {
      // The written literal: 1 and 1.0 are one value to zod.
      std::string key = render_zod_value(value);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) return std::nullopt;
      seen.push_back(std::move(key));
    }
  }
  out.text = "z.discriminatedUnion(" + ts_string_literal(tag) + ", [";
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i) out.text += ", ";
    out.text += options[i];
  }
  out.text += "])";
  return out;
}

}  // namespace

namespace {

GeneratedFile schema_module(std::string_view name, const TsSchemaNames& n, const Schema& schema,
                            bool is_recursive, const TsNames& names) {

  std::optional<ZodExpr> expr;
  if (const auto* one_of = schema.kind.get_if<kind::OneOf>(); one_of && !is_recursive)
    expr = discriminated_union(*one_of, names);
  if (!expr) expr = render_zod_schema(schema.kind, names);

  std::string declaration;
  if (!schema.type_params.empty()) {
    std::string generics, params;
    for (std::size_t i = 0; i < schema.type_params.size(); ++i) {
      if (i) {
        generics += ", ";
        params += ", ";
      }
      const std::string type = ts_type_param_name(schema.type_params[i]);
      generics += type + " extends z.ZodTypeAny";
      params += zod_param_name(schema.type_params[i]) + ": " + type;
    }
    declaration = "export const " + n.schema_const + " = <" + generics + ">(" + params + ") =>\n  ";
  } else {
    declaration = "export const " + n.schema_const;
    // The annotation names the input type as well when defaults make it
    // differ from the declared (output) type.
    if (is_recursive) {
      declaration += ": z.ZodType<";
      declaration += n.type_name;
      declaration += names.zod_input_differs(name) ? ", z.ZodTypeDef, unknown>" : ">";
    }
    declaration += " = ";
  }

  std::string text = "import { z } from \"zod\";\n";
  text.reserve(text.size() + expr->imports.size() * 64 + declaration.size() + expr->text.size() + 8);
  if (is_recursive) {
    text += "\nimport type { ";
    text += n.type_name;
    text += " } from \"../models/";
    text += n.file_stem;
    text += ".ts\";";
  }
  for (const auto& [constant, stem] : expr->imports) {
    if (constant == n.schema_const) continue;
    text += "\nimport { ";
    text += constant;
    text += " } from \"./";
    text += stem;
    text += ".ts\";";
  }
  text += '\n';
  text += declaration;
  text += expr->text;
  text += ";\n";
  return GeneratedFile{"schemas/" + n.file_stem + ".ts", std::move(text)};
}

}  // namespace

GeneratedFile render_zod_schema_module(std::string_view name, const Schema& schema,
                                       const std::set<std::string>& recursive,
                                       const TsNames& names) {
  return schema_module(name, names.of(name), schema, recursive.contains(std::string(name)), names);
}

GeneratedFile render_zod_schema_module(std::size_t index, const TsNames& names) {
  const auto& [name, schema] = names.model().schemas.entry(index);
  return schema_module(name, names.at(index), schema, names.is_annotated_at(index), names);
}

std::string render_schemas_index(const ApiModel& model, const TsNames& names) {
  std::string out;
  // Sorted by type name, then file stem, model order among equals.
  for (const TsSchemaNames* n : ts_sorted_names(model, names)) {
    out += "export { ";
    out += n->type_name;
    out += "Schema } from \"./";
    out += n->file_stem;
    out += ".ts\";\n";
  }
  return out;
}

}  // namespace quillmere::ts
