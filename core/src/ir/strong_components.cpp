/*
 * Finds the strongly connected components of a graph given as adjacency lists over node indices,
 * using Tarjan's algorithm on an explicit frame stack. Each component goes to the visitor as soon
 * as it closes, so a component is reported after every component reachable from it. cyclic_nodes
 * builds on this to mark the nodes that lie on a cycle.
 */
#include "quillmere/core/strong_components.h"

#include <algorithm>
#include <limits>

namespace quillmere {

void for_each_strong_component(const std::vector<std::vector<std::size_t>>& edges,
                               StrongComponentVisitor visit, void* context) {
  const std::size_t n = edges.size();
  constexpr std::size_t kUnvisited = std::numeric_limits<std::size_t>::max();
  // `order` is each node's discovery number; `low` is the smallest discovery number reachable from
  // its subtree through nodes still on component_stack.
  std::vector<std::size_t> order(n, kUnvisited), low(n, 0);
  std::vector<bool> on_stack(n, false);
  std::vector<std::size_t> component_stack;
  struct Frame {
    std::size_t node;
    std::size_t next_edge;
  };
  std::vector<Frame> calls;
  std::size_t counter = 0;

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
          // An edge to a node still on the stack puts w in v's component; edges into components
          // already closed are ignored.
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      // All edges of v done: close its component when v is its root.  The
      // nodes above v on the stack were reached after it.
      if (low[v] == order[v]) {
        // Scans down to v; v and every node above it form the component, with v as
        // members.front().
        std::size_t first = component_stack.size();
        do {
          --first;
        } while (component_stack[first] != v);
        const std::span<const std::size_t> members(component_stack.data() + first,
                                                   component_stack.size() - first);
        for (std::size_t member : members) on_stack[member] = false;
        visit(context, members);
        component_stack.resize(first);
      }
      calls.pop_back();
      if (!calls.empty()) {
        const std::size_t parent = calls.back().node;
        // Passes the finished child's low value up to its parent.
        low[parent] = std::min(low[parent], low[v]);
      }
    }
  }
}

std::vector<bool> cyclic_nodes(const std::vector<std::vector<std::size_t>>& edges) {
  std::vector<bool> cyclic(edges.size(), false);
  for_each_strong_component(edges, [&](std::span<const std::size_t> members) {
    const std::size_t root = members.front();
    // A lone node is cyclic only through a self-loop: edges {{0}} marks node 0, while {{}} does
    // not.
    if (members.size() > 1 ||
        std::find(edges[root].begin(), edges[root].end(), root) != edges[root].end())
      for (std::size_t member : members) cyclic[member] = true;
  });
  return cyclic;
}

}  // namespace quillmere
