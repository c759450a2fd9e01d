// Schema modules: one zod schema constant per named schema, and their index.
#include <optional>
#include <utility>

#include "types/ts_type.h"
#include "types/value_fit.h"
#include "zod/zod_expr.h"

namespace quillmere::ts {

namespace {

GeneratedFile schema_module(std::string_view name, const TsSchemaNames& n, const Schema& schema,
                            bool is_recursive, const TsNames& names) {

  // z.discriminatedUnion reads its options' shapes when the module loads:
  // not for a schema on a cycle (or annotated).
  std::optional<ZodExpr> expr;
  if (const auto* one_of = schema.kind.get_if<kind::OneOf>())
    expr = render_zod_one_of(*one_of, names, !is_recursive);
  else
    expr = render_zod_schema(schema.kind, names);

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
