/*
 * Checks for_each_strong_component and cyclic_nodes on adjacency lists, where edges[i] lists the
 * successors of node i. Components are reported through a callback in the order they close, with
 * members listed from the component's root onward, and the tests fix both orders. cyclic_nodes
 * marks nodes that share a component with another node or that have a self-loop. A 200,000-node
 * cycle checks that the search does not need deep recursion.
 */
#include "quillmere/core/strong_components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using Graph = std::vector<std::vector<std::size_t>>;
using Components = std::vector<std::vector<std::size_t>>;

// Copies each reported span into a vector, so a whole run can be compared with one expectation.
Components components_of(const Graph& edges) {
  Components out;
  for_each_strong_component(edges, [&](std::span<const std::size_t> members) {
    out.emplace_back(members.begin(), members.end());
  });
  return out;
}

TEST(StrongComponents, SmallGraphs) {
  struct Case {
    std::string name;
    Graph edges;
    // A component closes only after everything it reaches has closed, so the chain 0→1→2 gives
    // {2}, {1}, {0}.
    Components components;  // closing order, members from the root on
    std::vector<bool> cyclic;
  };
  // In "cycle reached from a later root", node 0 closes alone first. From node 1, the loop 1→2→1
  // closes as {1, 2}. Node 3 only reaches that closed component, so it stays alone and is not
  // cyclic. Repeated edges never duplicate a member.
  const std::vector<Case> cases = {
      {"empty", {}, {}, {}},
      {"lone node", {{}}, {{0}}, {false}},
      {"self-loop", {{0}}, {{0}}, {true}},
      {"self-loop with repeated edges", {{0, 1, 0, 1}, {}}, {{1}, {0}}, {true, false}},
      {"chain closes from its end", {{1}, {2}, {}}, {{2}, {1}, {0}}, {false, false, false}},
      {"two cycles joined by an edge",
       {{1}, {0, 2}, {3}, {2}},
       {{2, 3}, {0, 1}},
       {true, true, true, true}},
      {"cycle reached from a later root",
       {{}, {2}, {1}, {1}},
       {{0}, {1, 2}, {3}},
       {false, true, true, false}},
      {"diamond", {{1, 2}, {3}, {3}, {}}, {{3}, {1}, {2}, {0}}, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(components_of(c.edges), c.components) << c.name;
    EXPECT_EQ(cyclic_nodes(c.edges), c.cyclic) << c.name;
  }
}

// A search that recursed per node would need 200,000 frames here.
TEST(StrongComponents, LongCycleNeedsNoDeepStack) {
  constexpr std::size_t n = 200000;
  Graph edges(n);
  for (std::size_t i = 0; i < n; ++i) edges[i].push_back((i + 1) % n);
  const Components components = components_of(edges);
  ASSERT_EQ(components.size(), 1u);
  ASSERT_EQ(components[0].size(), n);
  // Members come from the root onward, so the cycle started at node 0 lists nodes 0 through n-1 in
  // order.
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(components[0][i], i);
  const std::vector<bool> cyclic = cyclic_nodes(edges);
  EXPECT_EQ(std::count(cyclic.begin(), cyclic.end(), true), static_cast<std::ptrdiff_t>(n));

  // The same chain without the closing edge: every node alone, from the end.
  edges[n - 1].clear();
  const Components alone = components_of(edges);
  ASSERT_EQ(alone.size(), n);
  // Node n-1 has no successors left, so it closes first and the root node 0 closes last.
  EXPECT_EQ(alone.front(), std::vector<std::size_t>{n - 1});
  EXPECT_EQ(alone.back(), std::vector<std::size_t>{0});
  const std::vector<bool> none = cyclic_nodes(edges);
  EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
}

}  // namespace
}  // namespace quillmere
