/*
 * Renames the schemas lifted from each operation so that their names follow the operation's
 * rule-derived name instead of its id. It takes every existing schema key as taken, groups the
 * lifted schemas by the operation id they came from, and swaps each schema's old camel-case prefix
 * for the new one through UniqueNames. All renames are then applied in one rename_schemas call.
 */
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ir/operation/unique_names.h"
#include "ir/operation/walk.h"
#include "quillmere/core/case.h"
#include "ir/operation/name_rules.h"

namespace quillmere {

Status rename_synthesized_schemas(ApiModel& model, const std::vector<OperationNameRule>& rules) {
  std::set<std::string, std::less<>> taken;
  for (const auto& [key, schema] : model.schemas) taken.insert(key);
  UniqueNames names(std::move(taken));

  // Lifted schemas grouped by the operation id they came from, in map order,
  // so that each operation looks only at its own schemas.
  std::unordered_map<std::string_view, std::vector<std::size_t>> lifted;
  for (std::size_t i = 0; i < model.schemas.size(); ++i) {
    const Schema& schema = model.schemas.entry(i).second;
    if (schema.synthesized_from) lifted[*schema.synthesized_from].push_back(i);
  }

  std::map<std::string, std::string> renames;
  for (const Operation& op : model.operations) {
    // A failing rule returns here, before rename_schemas runs, so the model has not been touched
    // yet.
    const std::string new_name = QM_TRY(apply_operation_name_rules(op, rules, std::nullopt));
    const std::string old_prefix = to_upper_camel_case(op.id);
    const std::string new_prefix = to_upper_camel_case(new_name);
    if (old_prefix == new_prefix) continue;
    auto found = lifted.find(op.id);
    if (found == lifted.end()) continue;
    for (std::size_t i : found->second) {
      const std::string& old_name = model.schemas.entry(i).first;
      if (!old_name.starts_with(old_prefix)) continue;
      // For example, prefix ListPetsGet becoming ListPets turns ListPetsGetBody into ListPetsBody,
      // or into ListPetsBody2 when that name is already taken.
      std::string renamed = names.claim(new_prefix + old_name.substr(old_prefix.size()));
      renames.insert_or_assign(old_name, std::move(renamed));
    }
  }
  rename_schemas(model, renames);
  return {};
}

}  // namespace quillmere
