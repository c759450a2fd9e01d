#pragma once
// Strongly connected components of a directed graph, for the reference
// graphs over schemas.  Node i has the edges edges[i] (targets below
// edges.size(); repeated targets and self-edges are allowed).
#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

namespace quillmere {

using StrongComponentVisitor = void (*)(void* context, std::span<const std::size_t> members);

// The type-erased form of for_each_strong_component below.
void for_each_strong_component(const std::vector<std::vector<std::size_t>>& edges,
                               StrongComponentVisitor visit, void* context);

// Calls on_component(members) once per strongly connected component, in the
// order Tarjan's search closes them: a component comes after every component
// it reaches, so facts that flow back along the edges are known from the
// component's own nodes and the components already seen.  Roots are taken in
// node order and edges in their order, so the order is fixed by the graph.
// members.front() is the component's root (its first node reached), the rest
// in the order they were reached; the span lives for the call only.  One
// pass, linear in the graph, with an explicit stack in place of recursion, so
// long chains of references cannot exhaust the thread's stack.
template <class F>
void for_each_strong_component(const std::vector<std::vector<std::size_t>>& edges, F&& on_component) {
  using Callable = std::remove_reference_t<F>;
  for_each_strong_component(
      edges,
      [](void* context, std::span<const std::size_t> members) {
        (*static_cast<Callable*>(context))(members);
      },
      const_cast<void*>(static_cast<const void*>(&on_component)));
}

// Whether each node lies on a cycle: a component of several nodes, or a
// node with an edge to itself.
std::vector<bool> cyclic_nodes(const std::vector<std::vector<std::size_t>>& edges);

}  // namespace quillmere
