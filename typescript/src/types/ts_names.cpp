#include "types/ts_names.h"

#include <array>
#include <set>
#include <string>

#include "quillmere/core/case.h"
#include "quillmere/core/typescript_syntax.h"

namespace quillmere::ts {

namespace {

// Type names that generated modules already use: the client class that API
// modules import, and the global types and functions the generated type
// texts and API methods name.
constexpr std::array<std::string_view, 5> kUsedTypeNames = {"Array", "Client", "Promise",
                                                            "Record", "String"};

// "index" is the models and schemas index module; the rest are device names
// that Windows refuses as file names whatever their extension.
bool reserved_stem(std::string_view stem) {
  static const std::set<std::string, std::less<>> reserved = {
      "index", "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6",
      "com7",  "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8",
      "lpt9"};
  return reserved.contains(stem);
}

std::string identifier_type_name(std::string_view name) {
  std::string type = to_upper_camel_case(name);
  if (type.empty()) return "Model";
  if (typescript::is_identifier_name(type)) return type;
  if (typescript::is_identifier_name("_" + type)) return "_" + type;
  return "Model";
}

std::string base_stem(std::string_view name) {
  std::string stem = to_kebab_case(name);
  return stem.empty() ? "model" : stem;
}

TsSchemaNames derived(std::string_view name) {
  TsSchemaNames n;
  n.type_name = identifier_type_name(name);
  n.file_stem = base_stem(name);
  n.schema_const = n.type_name + "Schema";
  return n;
}

}  // namespace

TsNames::TsNames(const ApiModel& model, bool emit_zod) : model_(&model) {
  std::set<std::string, std::less<>> taken_names(kUsedTypeNames.begin(), kUsedTypeNames.end());
  std::set<std::string, std::less<>> taken_stems;
  names_.reserve(model.schemas.size());
  for (const auto& [schema_name, schema] : model.schemas) {
    const std::string base = identifier_type_name(schema_name);
    // With zod on, both the type name and its constant name must be free.
    auto free = [&](const std::string& type) {
      return !taken_names.contains(type) && (!emit_zod || !taken_names.contains(type + "Schema"));
    };
    std::string type = base;
    for (int suffix = 2; !free(type); ++suffix) type = base + std::to_string(suffix);
    taken_names.insert(type);
    if (emit_zod) taken_names.insert(type + "Schema");

    const std::string stem_base = base_stem(schema_name);
    std::string stem = stem_base;
    for (int suffix = 2; reserved_stem(stem) || taken_stems.contains(stem); ++suffix)
      stem = stem_base + std::to_string(suffix);
    taken_stems.insert(stem);

    TsSchemaNames names{type, std::move(stem), type + "Schema"};
    names_.emplace(schema_name, std::move(names));
  }
}

const TsSchemaNames& TsNames::of(std::string_view schema_name) const {
  const std::string key(schema_name);
  if (auto it = names_.find(key); it != names_.end()) return it->second;
  auto [it, inserted] = unknown_.try_emplace(key);
  if (inserted) it->second = derived(schema_name);
  return it->second;
}

std::string ts_type_param_name(std::string_view param) { return identifier_type_name(param); }

std::string zod_param_name(std::string_view param) {
  std::string name = to_lower_camel_case(param);
  if (typescript::is_binding_identifier(name)) return name;
  name = "_" + name;
  return typescript::is_binding_identifier(name) ? name : "_param";
}

}  // namespace quillmere::ts
