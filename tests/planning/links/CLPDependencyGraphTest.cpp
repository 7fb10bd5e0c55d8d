/*
 * Exercises the directed graph of tasks: adding and removing edges, dropping a task, and searching
 * for a path. Edges are found by their ordered pair of tasks and named by an id, with -1 for none.
 * The graph answers for both outgoing and incoming edges, so the removal tests look from both
 * ends. A last test compares long random edits with a plain set of pairs.
 */
#include "planning/links/CLPDependencyGraph.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace {

// Tasks and links are keys by identity only; these stand-ins are never dereferenced.
struct Nodes {
  char cells[64] = {};
  CLPTask* operator[](int i) { return reinterpret_cast<CLPTask*>(&cells[i]); }
};

TEST(CLPDependencyGraph, EdgesAreUniquePerPairAndKeepInsertionOrder) {
  Nodes t;
  char linkCell = 0;
  CLPLink* link = reinterpret_cast<CLPLink*>(&linkCell);
  CLPDependencyGraph g;
  // Targets are added as 3, 1, 2, so a graph that ordered them by address would fail the order
  // check below.
  EXPECT_TRUE(g.AddEdge(t[0], t[3], nullptr));
  EXPECT_TRUE(g.AddEdge(t[0], t[1], link));
  EXPECT_TRUE(g.AddEdge(t[0], t[2], nullptr));
  // The first edge of a pair keeps its link.
  EXPECT_FALSE(g.AddEdge(t[0], t[1], nullptr));
  EXPECT_EQ(g.GetEdge(g.FindEdge(t[0], t[1]))->link, link);
  EXPECT_EQ(g.FindEdge(t[1], t[0]), -1);
  EXPECT_EQ(g.FindEdge(nullptr, t[0]), -1);

  std::vector<CLPTask*> order;
  g.ForEachOutgoing(t[0], [&](const CLPGraphItem& e) { order.push_back(e.to); });
  EXPECT_EQ(order, (std::vector<CLPTask*>{t[3], t[1], t[2]}));

  g.RemoveEdge(t[0], t[1]);
  EXPECT_EQ(g.FindEdge(t[0], t[1]), -1);
  EXPECT_FALSE(g.HasIncoming(t[1]));
  EXPECT_EQ(g.GetEdgeCount(), 2u);

  // Clearing keeps the ids growing.
  const int32_t next = g.GetNextEdgeID();
  g.Clear();
  EXPECT_EQ(g.GetEdgeCount(), 0u);
  g.AddEdge(t[4], t[5], nullptr);
  // The id read before Clear goes to the first edge added after it, so an old id cannot come to
  // mean a new edge.
  EXPECT_EQ(g.FindEdge(t[4], t[5]), next);
}

TEST(CLPDependencyGraph, RemoveTaskDropsEveryEdgeAndBothIndexEntries) {
  Nodes t;
  CLPDependencyGraph g;
  g.AddEdge(t[0], t[1], nullptr);
  g.AddEdge(t[1], t[2], nullptr);
  g.AddEdge(t[3], t[1], nullptr);
  g.AddEdge(t[0], t[2], nullptr);
  // Only 0 -> 2 survives. Task 3 loses its sole outgoing edge although it was not removed itself,
  // so the neighbours' entries must be updated too.
  g.RemoveTask(t[1]);
  EXPECT_EQ(g.GetEdgeCount(), 1u);
  EXPECT_EQ(g.GetOutgoing(t[0]).size(), 1u);
  EXPECT_FALSE(g.HasOutgoing(t[3]));
  EXPECT_EQ(g.GetIncoming(t[2]).size(), 1u);
  EXPECT_EQ(g.GetIncoming(t[2])[0].from, t[0]);
}

TEST(CLPDependencyGraph, FindPathFollowsEdgesAndCountsAPathNodeMetTwice) {
  Nodes t;
  CLPDependencyGraph g;
  g.AddEdge(t[1], t[2], nullptr);
  g.AddEdge(t[2], t[0], nullptr);
  g.AddEdge(t[3], t[4], nullptr);
  // A new edge 0 -> 1 would close 1 -> 2 -> 0.
  std::set<CLPTask*> path{t[0]};
  // The search starts at the new edge's target, task 1, and succeeds on reaching a task in path,
  // here task 0.
  EXPECT_TRUE(g.FindPath(t[0], t[1], path));
  path = {t[0]};
  EXPECT_FALSE(g.FindPath(t[0], t[3], path));
  // Reaching a node of the starting path also counts.
  path = {t[0], t[4]};
  EXPECT_TRUE(g.FindPath(t[0], t[3], path));
}

TEST(CLPDependencyGraph, FindPathStaysLinearOnConvergingPaths) {
  // 60 layers of two nodes, each joined to both nodes of the next: 2^60 paths to the bottom.
  std::vector<char> cells(200);
  auto node = [&](int i) { return reinterpret_cast<CLPTask*>(&cells[i]); };
  CLPDependencyGraph g;
  for (int layer = 0; layer < 59; ++layer) {
    for (int a = 0; a < 2; ++a) {
      for (int b = 0; b < 2; ++b) g.AddEdge(node(2 * layer + a), node(2 * layer + 2 + b), nullptr);
    }
  }
  std::set<CLPTask*> path{node(150)};
  // Node 150 has no edges, so the search fails only after covering all it can reach from node 0.
  // It finishes in reasonable time only if a visited node is not expanded again.
  EXPECT_FALSE(g.FindPath(node(150), node(0), path));
  path = {node(119)};
  EXPECT_TRUE(g.FindPath(node(119), node(0), path));
}

TEST(CLPDependencyGraph, RandomEditsAgreeWithASetOfPairs) {
  Nodes t;
  std::mt19937 rng(20261212);
  CLPDependencyGraph g;
  std::set<std::pair<CLPTask*, CLPTask*>> pairs;
  for (int step = 0; step < 4000; ++step) {
    // Twelve tasks give just 144 pairs, so repeated adds and removals of absent edges come up
    // often. Both picks can be the same task, so edges from a task to itself are covered too.
    CLPTask* a = t[static_cast<int>(rng() % 12)];
    CLPTask* b = t[static_cast<int>(rng() % 12)];
    switch (rng() % 4) {
      case 0:
      case 1:
        EXPECT_EQ(g.AddEdge(a, b, nullptr), pairs.insert({a, b}).second);
        break;
      case 2:
        g.RemoveEdge(a, b);
        pairs.erase({a, b});
        break;
      default:
        g.RemoveTask(a);
        std::erase_if(pairs, [&](const auto& p) { return p.first == a || p.second == a; });
        break;
    }
    ASSERT_EQ(g.GetEdgeCount(), pairs.size());
  }
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      EXPECT_EQ(g.FindEdge(t[i], t[j]) != -1, pairs.count({t[i], t[j]}) != 0);
    }
    size_t out = 0;
    for (const auto& p : pairs) out += p.first == t[i];
    EXPECT_EQ(g.GetOutgoing(t[i]).size(), out);
  }
}

}  // namespace
