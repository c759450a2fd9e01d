#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ir/operation/walk.h"
#include "quillmere/core/case.h"
#include "quillmere/core/naming.h"

namespace quillmere {
namespace {

// unique_name against a set that only grows, remembering per candidate the
// last suffix handed out: many operations renamed to one name would
// otherwise test 2, 3, ... from the start every time.
class UniqueNames {
 public:
  explicit UniqueNames(std::set<std::string, std::less<>> taken) : taken_(std::move(taken)) {}

  std::string claim(const std::string& candidate) {
    std::string name;
    auto hint = next_suffix_.find(candidate);
    if (hint == next_suffix_.end() && !taken_.contains(candidate)) {
      name = candidate;
    } else {
      std::uint64_t n = hint == next_suffix_.end() ? 2 : hint->second;
      while (taken_.contains(name = candidate + std::to_string(n))) ++n;
      next_suffix_[candidate] = n + 1;
    }
    taken_.insert(name);
    return name;
  }

 private:
  std::set<std::string, std::less<>> taken_;
  std::unordered_map<std::string, std::uint64_t> next_suffix_;
};

}  // namespace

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
    const std::string new_name = QM_TRY(apply_operation_name_rules(op, rules, std::nullopt));
    const std::string old_prefix = to_upper_camel_case(op.id);
    const std::string new_prefix = to_upper_camel_case(new_name);
    if (old_prefix == new_prefix) continue;
    auto found = lifted.find(op.id);
    if (found == lifted.end()) continue;
    for (std::size_t i : found->second) {
      const std::string& old_name = model.schemas.entry(i).first;
      if (!old_name.starts_with(old_prefix)) continue;
      std::string renamed = names.claim(new_prefix + old_name.substr(old_prefix.size()));
      renames.insert_or_assign(old_name, std::move(renamed));
    }
  }
  rename_schemas(model, renames);
  return {};
}

}  // namespace quillmere
