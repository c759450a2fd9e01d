#pragma once
// Expansion of instantiations into TypeInstances, used by resolve_envelopes.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ir/dynamic/envelopes.h"

namespace quillmere {

// What one expansion holds: its type references, and the bytes of the
// names in them (schema names, instance targets and parameter names).
struct ExpansionSize {
  std::size_t nodes = 0;
  std::size_t name_bytes = 0;
};

// The state of one expansion pass.
struct InstantiationContext {
  // Component key -> expansion, in order of completion, with the size of
  // each expansion.
  OrderedMap<TypeInstance> done;
  std::unordered_map<std::string, ExpansionSize> sizes;
  const std::vector<ComponentRole>& roles;
  const SettledComponents& settled;  // only plain and envelope entries yet
  const RefIndex& index;             // only the named entries yet
  // First role in document order by key, and by schema name.
  const std::unordered_map<std::string_view, std::size_t>& role_by_key;
  const std::unordered_map<std::string, std::size_t>& role_by_name;
  // First instantiation candidate in document order by schema name.
  const std::unordered_map<std::string, std::size_t>& candidate_by_name;
  // Type references created so far, against kInstantiationNodeBudget.
  std::size_t nodes = 0;
  // Bytes of the names the model holds, against kNameByteBudget: those
  // held before the pass, and the names copied into every expansion.
  std::size_t name_bytes = 0;
  // Envelope schema name -> its declared anchors as a set, built on first
  // use: bindings are checked against it once per instantiation.
  std::unordered_map<std::string, std::unordered_set<std::string_view>> anchor_sets;
};

// Expands the instantiation with that key into `done`, with every
// instantiation it depends on.  `stack` holds the expansions under way.
[[nodiscard]] Status instantiate_envelope(InstantiationContext& context, std::string_view key,
                                          std::vector<std::string_view>& stack);

}  // namespace quillmere
