/*
 * Tarjan's method here keeps two numbers per node: order, its visit number, and low, the smallest
 * visit number it can reach through its subtree and edges back onto the component stack. A node
 * whose low equals its order roots a strongly connected component, which is popped off the
 * component stack whole. Each Frame records one node and the index of the next edge to try, so
 * resuming a frame continues that node's edge list where it stopped.
 */
#include "ir/cycles.h"

#include <algorithm>
#include <limits>

namespace quillmere {

std::vector<bool> cyclic_nodes(const std::vector<std::vector<std::size_t>>& edges) {
  const std::size_t n = edges.size();
  constexpr std::size_t kUnvisited = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> order(n, kUnvisited), low(n, 0);
  std::vector<bool> on_stack(n, false);
  std::vector<bool> cyclic(n, false);
  std::vector<std::size_t> component_stack;
  // One simulated call, resumed on each pass until every edge of node is tried.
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
        // A self-edge makes a cycle on its own, even when the node's component has one member.
        if (w == v) {
          cyclic[v] = true;
        } else if (order[w] == kUnvisited) {
          order[w] = low[w] = counter++;
          component_stack.push_back(w);
          on_stack[w] = true;
          calls.push_back({w, 0});  // invalidates `frame`
        } else if (on_stack[w]) {
          // Visit order, not low, of an on-stack target, as in the recursive form; a target
          // already closed into another component is ignored.
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      // All edges of v done: close its component when v is its root.
      if (low[v] == order[v]) {
        std::size_t first = component_stack.size();
        do {
          --first;
        } while (component_stack[first] != v);
        // A component of one node is cyclic only through a self-edge flagged above; a component of
        // two or more marks every member.
        const bool several = component_stack.size() - first > 1;
        for (std::size_t i = first; i < component_stack.size(); ++i) {
          on_stack[component_stack[i]] = false;
          if (several) cyclic[component_stack[i]] = true;
        }
        component_stack.resize(first);
      }
      calls.pop_back();
      if (!calls.empty()) {
        const std::size_t parent = calls.back().node;
        // The parent takes the child's low on return, as the recursive form does after each call.
        low[parent] = std::min(low[parent], low[v]);
      }
    }
  }
  return cyclic;
}

}  // namespace quillmere
