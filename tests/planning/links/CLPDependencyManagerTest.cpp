#include "planning/links/CLPDependencyManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/CSXSmallPool.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/links/CLPLink.h"
#include "planning/links/LPLinkTypes.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"
#include "tests/planning/links/LPSchedFixture.h"

namespace {

using ideora::test::PlanningFixture;
using lptest::SchedFixture;

using Pairs = std::vector<std::pair<CLPTask*, CLPTask*>>;

Pairs PairsOf(const CLPDependencyGraph& g) {
  Pairs out;
  for (const auto& [id, e] : g.GetEdges()) out.emplace_back(e.from, e.to);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CLPDependencyManager, LinksIntoPhasesSpreadOverTheLeaves) {
  SchedFixture f;
  CLPProject* page = f.AddPage();
  ILPTask* central = page->GetRootTask()->GetSubtask(0);
  auto top = f.AddChildren(central, {"A", "P"});
  auto leaves = f.AddChildren(top[1], {"P1", "P2", "P3"});
  ASSERT_EQ(f.Links().AddLink(top[0], top[1], 2, 0, 2, false), 0);
  const CLPDependencyGraph& g = f.Deps()->GetGraph();
  // One edge from A to each leaf, none to the phase itself.
  for (CLPTask* leaf : leaves) EXPECT_NE(g.FindEdge(PlanningFixture::Task(top[0]), leaf), -1);
  EXPECT_EQ(g.FindEdge(PlanningFixture::Task(top[0]), PlanningFixture::Task(top[1])), -1);
  // A new leaf under the phase gets its edge at the end of the batch.
  auto more = f.AddChildren(top[1], {"P4"});
  EXPECT_NE(f.Deps()->GetGraph().FindEdge(PlanningFixture::Task(top[0]), more[0]), -1);
  // A task under a phase has its structure edge, so it is never an end task.
  std::vector<ILPTask*> ends;
  f.Deps()->GetEndTasks(ends);
  EXPECT_EQ(std::count(ends.begin(), ends.end(), static_cast<ILPTask*>(leaves[0])), 0);
  // A link B -> A is refused when A lies in the phase B.
  EXPECT_EQ(f.Links().AddLink(top[1], leaves[0], 2, 0, 2, false), LPLinkCycle);
  // Deleting the phase's leaves makes the phase a leaf that the link reaches again.
  f.Kernel().BeginChange();
  for (int i = 0; i < 4; ++i) top[1]->DeleteSubtask(0);
  f.Kernel().EndChange();
  EXPECT_NE(
      f.Deps()->GetGraph().FindEdge(PlanningFixture::Task(top[0]), PlanningFixture::Task(top[1])),
      -1);
  EXPECT_EQ(PairsOf(f.Deps()->GetGraph()), PairsOf(f.Deps()->BuildFresh()));
}

// When a link into a phase and a link straight to one of its leaves join the same pair of
// tasks, the pair's edge carries the link made first, as a rebuild from the link list gives,
// wherever the links lie in memory: the pool's free blocks are shuffled first, so that the
// links' addresses do not follow the order they are made in.
TEST(CLPDependencyManager, APairReachedByTwoLinksKeepsTheFirstWhereverTheLinksLie) {
  SchedFixture f;
  CLPProject* page = f.AddPage();
  ILPTask* central = page->GetRootTask()->GetSubtask(0);
  struct Group {
    CLPTask* from;
    CLPTask* phase;
    CLPTask* leaf;
  };
  std::vector<Group> groups;
  for (int i = 0; i < 24; ++i) {
    auto top = f.AddChildren(central, {"A" + std::to_string(i), "P" + std::to_string(i)});
    auto leaf = f.AddChildren(top[1], {"L" + std::to_string(i)});
    groups.push_back({top[0], top[1], leaf[0]});
  }
  std::vector<void*> blocks(96);
  for (void*& b : blocks) b = SXSmallAllocate(sizeof(CLPLink));
  std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
  for (void* b : blocks) SXSmallFree(b, sizeof(CLPLink));

  f.Kernel().BeginChange();
  {
    CLPLinkManager::LinkBatch batch(&f.Links());
    for (size_t i = 0; i < groups.size(); ++i) {
      const Group& g = groups[i];
      // Half the groups link the phase first, half the leaf.
      CLPTask* first = i % 2 ? g.leaf : g.phase;
      CLPTask* second = i % 2 ? g.phase : g.leaf;
      ASSERT_EQ(f.Links().AddLink(g.from, first, LPFinishToStart, 1, LPUnitDays, true), 0);
      ASSERT_EQ(f.Links().AddLink(g.from, second, LPStartToStart, 2, LPUnitDays, true), 0);
    }
  }
  f.Kernel().EndChange();

  const CLPDependencyGraph& graph = f.Deps()->GetGraph();
  for (size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    const CLPGraphItem* edge = graph.GetEdge(graph.FindEdge(g.from, g.leaf));
    ASSERT_NE(edge, nullptr) << "group " << i;
    ASSERT_NE(edge->link, nullptr) << "group " << i;
    EXPECT_EQ(edge->link->GetType(), LPFinishToStart) << "group " << i;
  }
  EXPECT_TRUE(graph.SameShape(f.Deps()->BuildFresh()));
}

// Any sequence of edits, undos and redos leaves the graph equal to one built from scratch.
TEST(CLPDependencyManager, RandomEditsUndosAndRedosMatchARebuild) {
  SchedFixture f;
  CLPProject* page = f.AddPage();
  f.AddPage();
  std::mt19937 rng(5150);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto liveTasks = [&] {
    std::vector<CLPTask*> out;
    for (IteratorT<CLPTask*> it = f.Tasks().Tasks(); !it.IsEnd(); it.Next()) {
      if (it.Get() && !it.Get()->IsDeleted()) out.push_back(it.Get());
    }
    return out;
  };
  f.AddChildren(page->GetRootTask()->GetSubtask(0), {"a", "b", "c", "d"});
  int checks = 0;
  for (int step = 0; step < 1500; ++step) {
    std::vector<CLPTask*> tasks = liveTasks();
    if (tasks.empty()) {
      // Undone back to before the first page.
      f.Undo().Redo();
      continue;
    }
    CLPTask* t = tasks[pick(tasks.size())];
    CLPTreeItem* item = t->GetTreeItemOf();
    const bool hasParent = item && item->ParentItem();
    switch (pick(10)) {
      case 0:
      case 1:
        if (tasks.size() < 40) t->AddSubtask(-1);
        break;
      case 2:
        if (hasParent && item->ParentItem()->GetTask()) {
          item->ParentItem()->GetTask()->DeleteSubtask(item->GetIndex());
        }
        break;
      case 3:
      case 4:
        f.Links().AddLink(t, tasks[pick(tasks.size())], static_cast<int32_t>(pick(4)), 0, 2, false);
        break;
      case 5:
        if (f.Links().GetListCount() > 0) {
          CLPLink* l = f.Links().GetListItem(static_cast<int32_t>(pick(f.Links().GetListCount())));
          if (pick(2))
            f.Links().DeleteLink(l->GetFrom(), l->GetTo(), l->GetType());
          else if (pick(2))
            l->SetTo(t);
          else
            l->SetFrom(t);
        }
        break;
      case 6:
        if (hasParent && item->GetLevel() > 0) pick(2) ? item->ShiftLeft() : item->ShiftRight();
        break;
      case 7:
      case 8:
        f.Undo().Undo();
        break;
      default:
        f.Undo().Redo();
        break;
    }
    ASSERT_EQ(PairsOf(f.Deps()->GetGraph()), PairsOf(f.Deps()->BuildFresh())) << "step " << step;
    ++checks;
  }
  EXPECT_GT(checks, 1000);
  EXPECT_GT(f.Links().GetListCount() + f.Tasks().GetListCount(), 5);
}

}  // namespace

namespace {

// A cancelled step takes its links back; the graph must not keep edges of links that are gone.
TEST(CLPDependencyManager, CancelledLinksLeaveNoEdges) {
  SchedFixture f;
  CLPProject* page = f.AddPage();
  auto tasks = f.AddChildren(page->GetRootTask()->GetSubtask(0), {"a", "b", "c"});
  ASSERT_EQ(f.Links().AddLink(tasks[0], tasks[1], 2, 0, 2, false), 0);

  f.Kernel().BeginChange();
  ASSERT_EQ(f.Links().AddLink(tasks[1], tasks[2], 2, 0, 2, false), 0);
  f.Kernel().CancelChange();
  EXPECT_EQ(PairsOf(f.Deps()->GetGraph()), PairsOf(f.Deps()->BuildFresh()));

  f.Kernel().BeginChange();
  f.Links().DeleteLink(tasks[0], tasks[1], 2);
  f.Kernel().CancelChange();
  EXPECT_EQ(PairsOf(f.Deps()->GetGraph()), PairsOf(f.Deps()->BuildFresh()));
  // The link taken back must not block a link the other way as a cycle.
  EXPECT_EQ(f.Links().AddLink(tasks[2], tasks[1], 2, 0, 2, false), 0);
}

}  // namespace
