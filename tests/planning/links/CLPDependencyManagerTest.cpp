#include "planning/links/CLPDependencyManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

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
