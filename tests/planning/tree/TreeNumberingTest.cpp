#include "planning/tree/CLPTreeItemManager.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "tests/planning/support/PlanningFixture.h"

using namespace ideora::test;

namespace {

// The items below the root in pre-order, found without the manager's own walks.
std::vector<CLPTreeItem*> PreOrder(CLPTreeItem* root) {
  std::vector<CLPTreeItem*> out;
  std::vector<CLPTreeItem*> stack;
  for (int32_t i = root->GetChildCount() - 1; i >= 0; --i) stack.push_back(root->ChildItem(i));
  while (!stack.empty()) {
    CLPTreeItem* item = stack.back();
    stack.pop_back();
    out.push_back(item);
    for (int32_t i = item->GetChildCount() - 1; i >= 0; --i) stack.push_back(item->ChildItem(i));
  }
  return out;
}

using Told = std::vector<std::pair<int32_t, int32_t>>;  // item id, old position

// Numbering passes over the parts of the tree that did not change. Through a long random mix
// of adds, deletes, moves, promotions, demotions, undos, redos and cancelled changes (some
// delivered half-way, as the map kernel does for each topic), every item must carry its
// pre-order number after each step, and a step delivered once must tell exactly the items whose
// number changed, in pre-order, with their old numbers: what numbering the whole tree gives.
TEST(TreeNumberingTest, RandomEditsKeepThePreOrderNumbersOfAFullNumbering) {
  PlanningFixture f;
  CLPProject* page = f.AddPage();
  CLPTreeItem* root = page->GetTreeItemOf();
  Told told;
  f.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* c = dynamic_cast<CLPEventTreeItemChangeTreePos*>(&e)) {
      told.emplace_back(dynamic_cast<CLPTreeItem*>(c->GetObject())->GetID(), c->GetOldPosition());
    }
  };
  std::mt19937 random(20261212);
  auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  auto anyItem = [&](const std::vector<CLPTreeItem*>& items) {
    return items[static_cast<size_t>(pick(static_cast<int32_t>(items.size())))];
  };

  for (int step = 0; step < 1500; ++step) {
    SCOPED_TRACE(step);
    std::vector<CLPTreeItem*> items = PreOrder(root);
    std::map<int32_t, int32_t> before;
    for (CLPTreeItem* item : items) before[item->GetID()] = item->GetTreePosition();
    told.clear();
    bool checkTold = true;
    const int32_t kind = pick(20);
    if (kind == 0) {
      f.Undo().Undo();
      checkTold = false;
    } else if (kind == 1) {
      f.Undo().Redo();
      checkTold = false;
    } else {
      f.Kernel().BeginChange();
      for (int32_t op = 1 + pick(3); op > 0; --op) {
        items = PreOrder(root);
        CLPTreeItem* item = anyItem(items);
        const int32_t what = items.size() < 30 ? pick(4) : pick(10);
        if (what < 4) {
          item->GetTask()->AddSubtask(pick(item->GetChildCount() + 2) - 1);
        } else if (what == 4 && item->GetLevel() >= 1) {
          item->ParentItem()->GetTask()->DeleteSubtask(item->GetIndex());
        } else if (what == 5) {
          CLPTreeItem* to = anyItem(items);
          item->ChangeParent(to, pick(to->GetChildCount() + 1));
        } else if (what == 6) {
          item->MoveUp();
        } else if (what == 7) {
          item->MoveDown();
        } else if (what == 8) {
          item->ShiftLeft();
        } else {
          item->ShiftRight();
        }
        if (pick(4) == 0) {
          f.Kernel().GetKernelEventManager()->DispatchPending();
          checkTold = false;
        }
      }
      if (pick(8) == 0) {
        f.Kernel().CancelChange();
        checkTold = false;
      } else {
        f.Kernel().EndChange();
      }
    }
    items = PreOrder(root);
    Told expected;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto position = static_cast<int32_t>(i + 1);
      ASSERT_EQ(items[i]->GetTreePosition(), position);
      auto it = before.find(items[i]->GetID());
      const int32_t old = it == before.end() ? -1 : it->second;
      if (old != position) expected.emplace_back(items[i]->GetID(), old);
    }
    if (checkTold) {
      ASSERT_EQ(told, expected);
    }
  }
  EXPECT_GT(PreOrder(root).size(), 30u);
}

// A file may hold numbers that are no pre-order numbering. The first change numbers the whole
// tree again, and so does the first change after an undo brings such numbers back.
TEST(TreeNumberingTest, NumbersFromAFileAreAllRenumberedAgainAlsoAfterUndo) {
  std::vector<uint8_t> bytes;
  {
    PlanningFixture f;
    ILPTask* central = f.AddPage()->GetTreeItemOf()->ChildItem(0)->GetTask();
    for (CLPTask* main : f.AddChildren(central, {"X", "Y", "Z"})) f.AddChildren(main, {"a", "b"});
    bytes = f.Store();
  }
  PlanningFixture g;
  ASSERT_TRUE(g.Load(bytes));
  CLPProject* page = g.Projects().GetListItem(g.Projects().GetListCount() - 1);
  ASSERT_NE(page, nullptr);
  CLPTreeItem* root = page->GetTreeItemOf();
  const std::vector<CLPTreeItem*> loaded = PreOrder(root);
  ASSERT_EQ(loaded.size(), 10u);
  // As a damaged file could have them: the numbers inside the first main topic off by 100.
  g.Kernel().BeginChange();
  for (size_t i : {2u, 3u}) loaded[i]->Fields()->treePosition += 100;
  g.Kernel().EndChange();
  auto expectPreOrder = [&] {
    std::vector<CLPTreeItem*> items = PreOrder(root);
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i]->GetTreePosition(), static_cast<int32_t>(i + 1)) << i;
    }
  };
  CLPTreeItem* last = loaded.back();
  auto addLast = [&] {
    g.Kernel().BeginChange();
    last->GetTask()->AddSubtask(-1);
    g.Kernel().EndChange();
  };
  addLast();
  expectPreOrder();
  ASSERT_TRUE(g.Undo().Undo());
  EXPECT_EQ(loaded[2]->GetTreePosition(), 103);
  addLast();
  expectPreOrder();
}

}  // namespace
