// Recursive schemas: the schemas on a cycle of the reference graph, found in
// one pass linear in the graph, where a search per schema would be quadratic
// on models with thousands of schemas.
#include "quillmere/core/recursive.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "quillmere/core/references.h"
#include "quillmere/core/strong_components.h"

namespace quillmere {


std::set<std::string> recursive_schemas(const ApiModel& model) {
  const std::size_t n = model.schemas.size();

  // Reference graph over schema positions, names outside `schemas` dropped.
  std::vector<std::vector<std::size_t>> edges(n);
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < n; ++i) {
    names.clear();
    collect_references(model.schemas.entry(i).second.kind, {}, names);
    auto& out = edges[i];
    for (std::string_view name : names) {
      const std::size_t j = model.schemas.index_of(name);
      if (j != OrderedMap<Schema>::npos) out.push_back(j);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  const std::vector<bool> cyclic = cyclic_nodes(edges);
  std::set<std::string> result;
  for (std::size_t i = 0; i < n; ++i)
    if (cyclic[i]) result.emplace(model.schemas.entry(i).first);
  return result;
}

}  // namespace quillmere
