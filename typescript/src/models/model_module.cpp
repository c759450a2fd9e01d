/*
 * Renders one TypeScript module per named schema. With zod on, and the schema neither recursive
 * nor generic, the module is an alias to z.infer of the schema constant imported from ../schemas/.
 * Otherwise the type is declared from the schema's kind: an interface for objects, a literal union
 * for enums, a union or intersection alias for one_of, any_of and all_of, and an inline alias for
 * the rest. That declaration is preceded by type imports of the other models it references. Both
 * public entry points funnel into model_module, and render_models_index re-exports every type in
 * ts_sorted_names order.
 */
#include "models/model_module.h"

#include <algorithm>
#include <utility>

#include "quillmere/core/overloaded.h"
#include "types/value_fit.h"

namespace quillmere::ts {

namespace {

// An empty list yields "".
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

TsType interface_declaration(const std::string& head, const kind::Object& object,
                             const TsNames& names) {
  TsType out;
  out.text = "export interface " + head + " {\n";
  for (const auto& [name, property] : object.properties) {
    // With zod on, a required property whose type admits undefined is
    // optional, as zod infers it.
    const bool optional = !property.required || (names.emit_zod() &&
                                                  zod_admits_undefined(property.schema, names.model()));
    out.text += "  ";
    out.text += ts_property_key(name);
    out.text += optional ? "?: " : ": ";
    append_ts_type_ref(out.text, out.imports, property.schema, names);
    out.text += ";\n";
  }
  // The index signature follows the named properties, and its imports join the interface's.
  if (std::optional<TsType> index = render_ts_index_signature(object, names)) {
    out.text += "  [key: string]: " + index->text + ";\n";
    ts_imports_merge(out.imports, std::move(index->imports));
  }
  out.text += "}";
  return out;
}

TsType declaration(std::string_view name, const std::string& type_name, const Schema& schema,
                   const TsNames& names) {
  // A type alias on a cycle writes the maps that lead back into the cycle
  // as object types (render_ts_type_ref); an interface needs no such care,
  // since its members are resolved lazily.
  const std::size_t cycle = names.cycle_of(name);
  // head carries the rendered type parameters; the enum branch below writes type_name alone.
  const std::string params = render_ts_type_params(schema.type_params);
  const std::string head = type_name + params;
  auto alias = [&](TsType type) {
    type.text = "export type " + head + " = " + type.text + ";";
    return type;
  };
  return std::visit(
      Overloaded{
          [&](const kind::Object& object) {
            // An interface is declared unless the object has no properties and its additional
            // properties hold a schema; only that case becomes an alias of the inline map type.
            if (!object.properties.empty() ||
                !std::holds_alternative<AdditionalProperties::Schema>(object.additional.v))
              return interface_declaration(head, object, names);
            return alias(render_ts_inline_type(schema.kind, names, cycle));
          },
          [&](const kind::Enum& e) {
            std::vector<std::string> literals;
            for (const auto& variant : e.variants) literals.push_back(render_ts_literal(variant.value));
            // An enum without variants becomes "never"; literals need no imports, so the import
            // set stays empty.
            return TsType{"export type " + type_name + " = " +
                              (literals.empty() ? std::string("never") : join(literals, " | ")) + ";",
                          {}};
          },
          [&](const kind::OneOf& one_of) {
            return render_ts_union_alias(type_name, schema.type_params, one_of.variants, " | ", names,
                                         cycle);
          },
          [&](const kind::AnyOf& any_of) {
            return render_ts_union_alias(type_name, schema.type_params, any_of.variants, " | ", names,
                                         cycle);
          },
          [&](const kind::AllOf& all_of) {
            return render_ts_union_alias(type_name, schema.type_params, all_of.parts, " & ", names,
                                         cycle);
          },
          [&](const auto&) { return alias(render_ts_inline_type(schema.kind, names, cycle)); },
      },
      schema.kind.v);
}

}  // namespace

TsType render_ts_union_alias(std::string_view type_name, const std::vector<std::string>& type_params,
                             const std::vector<TypeRef>& members, std::string_view separator,
                             const TsNames& names, std::size_t alias_cycle) {
  TsType out;
  std::vector<std::string> texts;
  for (const auto& member : members) {
    TsType t = render_ts_type_ref(member, names, alias_cycle);
    texts.push_back(std::move(t.text));
    ts_imports_merge(out.imports, std::move(t.imports));
  }
  // Members are passed through ts_intersection_member only for an intersection of two or more; a
  // lone member is written as it is.
  if (separator == " & " && texts.size() > 1)
    for (auto& text : texts) text = ts_intersection_member(std::move(text));
  out.text = "export type " + std::string(type_name) + render_ts_type_params(type_params) + " = " +
             (texts.empty() ? std::string("never") : join(texts, separator)) + ";";
  return out;
}

namespace {

GeneratedFile model_module(std::string_view name, const TsSchemaNames& n, const Schema& schema,
                           bool emit_zod, bool in_recursive, const TsNames& names) {
  GeneratedFile file{"models/" + n.file_stem + ".ts", {}};
  // Inference needs all three conditions: zod on, not in the recursion set, and no type
  // parameters. Any schema failing one of them falls through to the declared form.
  const bool inferred = emit_zod && !in_recursive && schema.type_params.empty();
  if (inferred) {
    std::string& out = file.contents;
    // Sized for the fixed text plus the names; schema_const appears twice.
    out.reserve(96 + 2 * n.schema_const.size() + n.file_stem.size() + n.type_name.size());
    out += "import { z } from \"zod\";\nimport { ";
    out += n.schema_const;
    out += " } from \"../schemas/";
    out += n.file_stem;
    out += ".ts\";\n\nexport type ";
    out += n.type_name;
    out += " = z.infer<typeof ";
    out += n.schema_const;
    out += ">;\n";
    return file;
  }
  TsType decl = declaration(name, n.type_name, schema, names);
  std::string imports;
  for (const auto& [type, stem] : decl.imports.types) {
    // A self-referencing type would otherwise import itself from its own module.
    if (type == n.type_name) continue;
    if (!imports.empty()) imports += '\n';
    imports += "import type { " + type + " } from \"./" + stem + ".ts\";";
  }
  // One blank line separates the import block from the declaration; with no imports the module
  // starts directly with the declaration.
  if (!imports.empty()) file.contents = imports + "\n\n";
  file.contents += decl.text;
  file.contents += '\n';
  return file;
}

}  // namespace

GeneratedFile render_ts_model_module(std::string_view name, const Schema& schema, bool emit_zod,
                                     const std::set<std::string>& recursive, const TsNames& names) {
  // The set holds std::string, so the view is converted before the lookup.
  return model_module(name, names.of(name), schema, emit_zod, recursive.contains(std::string(name)),
                      names);
}

GeneratedFile render_ts_model_module(std::size_t index, bool emit_zod, const TsNames& names) {
  const auto& [name, schema] = names.model().schemas.entry(index);
  // The annotated flag at `index` plays the role of membership in the recursion set.
  return model_module(name, names.at(index), schema, emit_zod, names.is_annotated_at(index), names);
}

std::string render_models_index(const ApiModel& model, const TsNames& names) {
  std::string out;
  // Sorted by type name, then file stem, model order among equals.
  for (const TsSchemaNames* n : ts_sorted_names(model, names)) {
    out += "export type { ";
    out += n->type_name;
    out += " } from \"./";
    out += n->file_stem;
    out += ".ts\";\n";
  }
  return out;
}

}  // namespace quillmere::ts
