#pragma once
// Cycles of a directed graph, for the reference graphs over schemas.
#include <cstddef>
#include <vector>

namespace quillmere {

// Whether each node lies on a cycle (a self-edge included) of the graph
// whose node i has the edges edges[i] (targets below edges.size()).  One
// pass of Tarjan's strongly connected components, linear in the graph, with
// an explicit call stack so that long reference chains cannot exhaust the
// thread's stack.
std::vector<bool> cyclic_nodes(const std::vector<std::vector<std::size_t>>& edges);

}  // namespace quillmere
