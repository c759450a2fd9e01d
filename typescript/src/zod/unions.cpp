#include "zod/unions.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "quillmere/core/typescript_syntax.h"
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

// The kind of each variant that z.discriminatedUnion can take as an option,
// or nothing.
const TypeKind* option_kind(const TypeRef& variant, const ApiModel& model,
                            const std::function<bool(std::string_view)>& annotated) {
  if (const auto* named = std::get_if<NamedRef>(&variant.v)) {
    const Schema* schema = model.schemas.find(named->name);
    // An annotated constant is typed z.ZodType, not as an object; a
    // generic one is a factory.
    if (schema == nullptr || !schema->type_params.empty() || annotated(named->name)) return nullptr;
    return &schema->kind;
  }
  if (const auto* inl = std::get_if<InlineRef>(&variant.v)) return &inl->schema->kind;
  return nullptr;
}

// The tag property a variant's zod schema declares: an object's property, or
// the one the last allOf part declaring it gives (as the intersection's
// result holds the later part's value).
const Property* declared_property(const TypeKind& kind, std::string_view tag, const ApiModel& model,
                                  int depth) {
  if (depth > 8) return nullptr;
  if (const auto* object = kind.get_if<kind::Object>()) return object->properties.find(tag);
  const auto of_ref = [&](const TypeRef& ref) -> const Property* {
    if (const auto* named = std::get_if<NamedRef>(&ref.v)) {
      const Schema* schema = model.schemas.find(named->name);
      return schema ? declared_property(schema->kind, tag, model, depth + 1) : nullptr;
    }
    if (const auto* inl = std::get_if<InlineRef>(&ref.v))
      return declared_property(inl->schema->kind, tag, model, depth + 1);
    return nullptr;
  };
  if (const auto* all = kind.get_if<kind::AllOf>()) {
    const Property* found = nullptr;
    for (const TypeRef& part : all->parts)
      if (const Property* p = of_ref(part)) found = p;
    return found;
  }
  if (const auto* alias = kind.get_if<kind::Alias>()) return of_ref(alias->target);
  return nullptr;
}

}  // namespace

std::vector<std::pair<std::string, std::string_view>> zod_tag_table(const kind::OneOf& one_of,
                                                                    const ApiModel& model) {
  std::vector<std::pair<std::string, std::string_view>> table;
  const std::string& tag = one_of.discriminator->property_name;
  // Each value's variant, to find a value two variants declare (one variant
  // listed twice declares its values twice, harmlessly).
  std::unordered_map<std::string, std::string_view> owner;
  bool literal = true;
  for (const TypeRef& variant : one_of.variants) {
    const std::string& name = std::get<NamedRef>(variant.v).name;
    const Property* property = declared_property(model.schemas.find(name)->kind, tag, model, 0);
    std::optional<std::vector<JsonValue>> values;
    if (property != nullptr) values = literal_tag(*property);
    if (!values) {
      literal = false;
      break;
    }
    for (const JsonValue& value : *values) {
      std::string text = render_zod_value(value);
      const auto [at, added] = owner.try_emplace(text, name);
      if (!added && at->second != name) literal = false;
      if (added) table.emplace_back(std::move(text), name);
    }
    if (!literal) break;
  }
  if (literal) return table;
  table.clear();
  for (const DiscriminatorTag& entry : discriminator_tags(one_of))
    table.emplace_back(ts_string_literal(entry.tag), entry.schema);
  return table;
}

bool zod_discriminated_form_applies(const kind::OneOf& one_of, const ApiModel& model,
                                    const std::function<bool(std::string_view)>& annotated) {
  if (!one_of.discriminator || one_of.variants.empty()) return false;
  const std::string& tag = one_of.discriminator->property_name;
  std::unordered_set<std::string> seen;  // the tag values as written
  for (const TypeRef& variant : one_of.variants) {
    const TypeKind* kind = option_kind(variant, model, annotated);
    if (kind == nullptr) return false;
    const std::optional<std::vector<JsonValue>> tags = option_tags(*kind, tag);
    if (!tags) return false;
    // The written literal: 1 and 1.0 are one value to zod.
    for (const JsonValue& value : *tags)
      if (!seen.insert(render_zod_value(value)).second) return false;
  }
  return true;
}

bool zod_tagged_form_applies(const kind::OneOf& one_of, const ApiModel& model) {
  if (!one_of.discriminator || one_of.variants.empty()) return false;
  for (const TypeRef& variant : one_of.variants) {
    const auto* named = std::get_if<NamedRef>(&variant.v);
    if (named == nullptr) return false;
    const Schema* schema = model.schemas.find(named->name);
    if (schema == nullptr || !schema->type_params.empty()) return false;
  }
  return true;
}

std::optional<ZodExpr> render_zod_discriminated_union(const kind::OneOf& one_of, const TsNames& names) {
  const auto annotated = [&](std::string_view name) { return names.is_annotated(name); };
  if (!zod_discriminated_form_applies(one_of, names.model(), annotated)) return std::nullopt;
  ZodExpr out;
  out.text = "z.discriminatedUnion(" + ts_string_literal(one_of.discriminator->property_name) + ", [";
  bool first = true;
  for (const TypeRef& variant : one_of.variants) {
    if (!first) out.text += ", ";
    first = false;
    if (const auto* named = std::get_if<NamedRef>(&variant.v)) {
      const TsSchemaNames& n = names.of(named->name);
      out.text += n.schema_const;
      out.imports.try_emplace(n.schema_const, n.file_stem);
    } else {
      ZodExpr e = render_zod_ref(variant, names);
      out.text += e.text;
      for (auto& [constant, stem] : e.imports) out.imports.try_emplace(constant, std::move(stem));
    }
  }
  out.text += "])";
  return out;
}

void append_zod_tagged_union(std::string& out, std::map<std::string, std::string>& imports,
                             const kind::OneOf& one_of, const TsNames& names) {
  const std::string property = ts_string_literal(one_of.discriminator->property_name);
  // The input type: every variant's, each once.
  std::unordered_set<std::string_view> written;
  out += "z.custom<";
  for (const TypeRef& variant : one_of.variants) {
    const TsSchemaNames& n = names.of(std::get<NamedRef>(variant.v).name);
    if (!written.insert(n.schema_const).second) continue;
    imports.try_emplace(n.schema_const, n.file_stem);
    if (written.size() > 1) out += " | ";
    out += "z.input<typeof ";
    out += n.schema_const;
    out += '>';
  }
  // The tag is read only as the data's own property: an inherited one
  // (constructor, toString) is no tag.
  out += ">().transform((data, ctx) => { const tag = typeof data === \"object\" && data !== null && "
         "Object.hasOwn(data, ";
  out += property;
  out += ") ? (data as Record<string, unknown>)[";
  out += property;
  out += "] : undefined; const result = ";
  // One test per variant, in the order of its first tag, with all its tags
  // in table order.
  const auto table = zod_tag_table(one_of, names.model());
  std::vector<std::string_view> order;
  std::unordered_map<std::string_view, std::vector<std::string_view>> tags_of;
  for (const auto& [tag, schema] : table) {
    auto [at, added] = tags_of.try_emplace(schema);
    if (added) order.push_back(schema);
    at->second.push_back(tag);
  }
  for (std::string_view schema : order) {
    bool first = true;
    for (std::string_view tag : tags_of[schema]) {
      if (!first) out += " || ";
      first = false;
      out += "tag === ";
      out += tag;
    }
    out += " ? ";
    out += names.of(schema).schema_const;
    out += ".safeParse(data) : ";
  }
  out += "undefined; if (result === undefined) { ctx.addIssue({ code: "
         "z.ZodIssueCode.invalid_union_discriminator, options: [";
  bool first = true;
  for (const auto& [tag, schema] : table) {
    if (!first) out += ", ";
    first = false;
    out += tag;
  }
  out += "], path: [";
  out += property;
  out += "] }); return z.NEVER; } if (!result.success) { for (const issue of result.error.issues) "
         "ctx.addIssue(issue); return z.NEVER; } return result.data; })";
}

}  // namespace quillmere::ts
