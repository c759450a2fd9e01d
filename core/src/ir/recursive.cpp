// Recursive schemas.  A schema reaches itself exactly when it lies in a
// strongly connected component of the reference graph with more than one
// schema, or refers to itself directly; one pass of Tarjan's algorithm finds
// all of them in time linear in the graph, where a search per schema would be
// quadratic on models with thousands of schemas.
#include "quillmere/core/recursive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace quillmere {

namespace {

void collect_kind_refs(const TypeKind& kind, std::vector<std::string_view>& out);

void collect_type_ref_names(const TypeRef& ref, std::vector<std::string_view>& out) {
  std::visit(Overloaded{
                 [&](const NamedRef& named) { out.push_back(named.name); },
                 [&](const InlineRef& inl) { collect_kind_refs(inl.schema->kind, out); },
                 [&](const TypeInstance& instance) {
                   out.push_back(instance.target);
                   for (const auto& [param, arg] : instance.args) collect_type_ref_names(arg, out);
                 },
             },
             ref.v);
}

void collect_kind_refs(const TypeKind& kind, std::vector<std::string_view>& out) {
  auto all = [&](const std::vector<TypeRef>& refs) {
    for (const auto& r : refs) collect_type_ref_names(r, out);
  };
  std::visit(Overloaded{
                 [&](const kind::Array& k) { collect_type_ref_names(k.items, out); },
                 [&](const kind::Object& k) {
                   // The additional-properties schema does not count.
                   for (const auto& [name, property] : k.properties)
                     collect_type_ref_names(property.schema, out);
                 },
                 [&](const kind::OneOf& k) { all(k.variants); },  // mapping not consulted
                 [&](const kind::AnyOf& k) { all(k.variants); },
                 [&](const kind::AllOf& k) { all(k.parts); },
                 [&](const kind::Alias& k) { collect_type_ref_names(k.target, out); },
                 [&](const kind::Nullable& k) { collect_kind_refs(*k.inner, out); },
                 [&](const kind::Tuple& k) { all(k.items); },
                 [&](const kind::Bool&) {},
                 [&](const kind::Integer&) {},
                 [&](const kind::Number&) {},
                 [&](const kind::String&) {},
                 [&](const kind::Enum&) {},
                 [&](const kind::Any&) {},
                 [&](const kind::Never&) {},
                 [&](const kind::Null&) {},
                 [&](const kind::TypeParam&) {},
             },
             kind.v);
}

}  // namespace

std::set<std::string> recursive_schemas(const ApiModel& model) {
  const std::size_t n = model.schemas.size();

  // Reference graph over schema positions, names outside `schemas` dropped.
  std::vector<std::vector<std::size_t>> edges(n);
  std::vector<bool> self_edge(n, false);
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < n; ++i) {
    names.clear();
    collect_kind_refs(model.schemas.entry(i).second.kind, names);
    auto& out = edges[i];
    for (std::string_view name : names) {
      const std::size_t j = model.schemas.index_of(name);
      if (j == OrderedMap<Schema>::npos) continue;
      if (j == i) self_edge[i] = true;
      out.push_back(j);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  // Tarjan's strongly connected components, with an explicit call stack so
  // that long reference chains cannot exhaust the thread's stack.
  constexpr std::size_t kUnvisited = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> order(n, kUnvisited), low(n, 0);
  std::vector<bool> on_stack(n, false);
  std::vector<std::size_t> component_stack;
  struct Frame {
    std::size_t node;
    std::size_t next_edge;
  };
  std::vector<Frame> calls;
  std::size_t counter = 0;
  std::set<std::string> result;

  for (std::size_t root = 0; root < n; ++root) {
    if (order[root] != kUnvisited) continue;
    calls.push_back({root, 0});
    order[root] = low[root] = counter++;
    component_stack.push_back(root);
    on_stack[root] = true;
    while (!calls.empty()) {
      Frame& frame = calls.back();
      const std::size_t v = frame.node;
      if (frame.next_edge < edges[v].size()) {
        const std::size_t w = edges[v][frame.next_edge++];
        if (order[w] == kUnvisited) {
          order[w] = low[w] = counter++;
          component_stack.push_back(w);
          on_stack[w] = true;
          calls.push_back({w, 0});  // invalidates `frame`
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      // All edges of v done: close its component when v is its root.
      if (low[v] == order[v]) {
        const auto begin = std::find(component_stack.rbegin(), component_stack.rend(), v).base() - 1;
        const std::size_t size = static_cast<std::size_t>(component_stack.end() - begin);
        if (size > 1 || self_edge[v]) {
          for (auto it = begin; it != component_stack.end(); ++it)
            result.emplace(model.schemas.entry(*it).first);
        }
        for (auto it = begin; it != component_stack.end(); ++it) on_stack[*it] = false;
        component_stack.erase(begin, component_stack.end());
      }
      calls.pop_back();
      if (!calls.empty()) {
        const std::size_t parent = calls.back().node;
        low[parent] = std::min(low[parent], low[v]);
      }
    }
  }
  return result;
}

}  // namespace quillmere
