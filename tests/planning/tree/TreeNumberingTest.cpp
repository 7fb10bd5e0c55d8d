#include "planning/tree/CLPTreeItemManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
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

// Through a long random mix of adds, deletes, moves, promotions, demotions, undos, redos and
// cancelled changes (some delivered half-way, as the map kernel does for each topic), every item
// must carry its pre-order number after each step, and an unchanged tree keeps its numbers.
TEST(TreeNumberingTest, RandomEditsKeepThePreOrderNumbersOfAFullNumbering) {
  PlanningFixture f;
  CLPProject* page = f.AddPage();
  CLPTreeItem* root = page->GetTreeItemOf();
  std::mt19937 random(20261212);
  auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  auto anyItem = [&](const std::vector<CLPTreeItem*>& items) {
    return items[static_cast<size_t>(pick(static_cast<int32_t>(items.size())))];
  };

  for (int step = 0; step < 1500; ++step) {
    SCOPED_TRACE(step);
    std::vector<CLPTreeItem*> items;
    const int32_t kind = pick(20);
    if (kind == 0) {
      f.Undo().Undo();
    } else if (kind == 1) {
      f.Undo().Redo();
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
          // Asked in the middle of a change, the numbers are those of the tree as it stands.
          items = PreOrder(root);
          for (size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(items[i]->GetTreePosition(), static_cast<int32_t>(i + 1));
          }
        }
      }
      if (pick(8) == 0) {
        f.Kernel().CancelChange();
      } else {
        f.Kernel().EndChange();
      }
    }
    items = PreOrder(root);
    for (size_t i = 0; i < items.size(); ++i) {
      ASSERT_EQ(items[i]->GetTreePosition(), static_cast<int32_t>(i + 1));
    }
    EXPECT_EQ(root->GetTreePosition(), 0);
  }
  EXPECT_GT(PreOrder(root).size(), 30u);
}

// The numbers are derived, not kept in the items: adding, moving or deleting a topic near the
// top of a tree leaves the items after it out of the undo step, however many follow.
TEST(TreeNumberingTest, AStepInsideTheTreeChangesNoItemThatFollows) {
  PlanningFixture f;
  ILPTask* central = f.AddPage()->GetTreeItemOf()->ChildItem(0)->GetTask();
  std::vector<CLPTask*> mains = f.AddChildren(central, {"A", "B", "C", "D"});
  for (CLPTask* main : mains) {
    f.AddChildren(main, std::vector<std::string>(100, "leaf"));
  }
  CLPTreeItem* first = PlanningFixture::Item(mains[0]);
  CLPTreeItem* second = PlanningFixture::Item(mains[1]);
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"add", [&] { mains[0]->AddSubtask(0); }},
      {"delete", [&] { mains[0]->DeleteSubtask(0); }},
      {"move", [&] { first->ChildItem(3)->ChangeParent(second, 0); }},
      {"indent", [&] { first->ChildItem(5)->ShiftRight(); }},
      {"outdent", [&] { first->ChildItem(4)->ChildItem(0)->ShiftLeft(); }},
      {"move down", [&] { first->ChildItem(1)->MoveDown(); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    f.Kernel().BeginChange();
    step();
    f.Kernel().EndChange();
    std::vector<CLPTreeItem*> items =
        PreOrder(f.Projects().GetListItem(f.Projects().GetListCount() - 1)->GetTreeItemOf());
    for (size_t i = 0; i < items.size(); ++i) {
      ASSERT_EQ(items[i]->GetTreePosition(), static_cast<int32_t>(i + 1));
    }
    ASSERT_TRUE(f.Undo().Undo());
    EXPECT_LT(f.Undo().GetChanges().size(), 12u);
    ASSERT_TRUE(f.Undo().Redo());
  }
}

// A file may hold numbers that are no pre-order numbering: they are not believed. The tree's own
// numbers show at once, also after an undo, and storing writes them, as the file of a tree with
// right numbers has them byte for byte.
TEST(TreeNumberingTest, NumbersFromAFileGiveWayToTheTreesOwnAlsoAfterUndo) {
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
  auto expectPreOrder = [&] {
    std::vector<CLPTreeItem*> items = PreOrder(root);
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i]->GetTreePosition(), static_cast<int32_t>(i + 1)) << i;
    }
  };
  // As a damaged file could have them: the numbers inside the first main topic off by 100.
  g.Kernel().BeginChange();
  for (size_t i : {2u, 3u}) loaded[i]->Fields()->treePosition += 100;
  g.Kernel().EndChange();
  expectPreOrder();
  EXPECT_EQ(g.Store(), bytes);
  CLPTreeItem* last = loaded.back();
  g.Kernel().BeginChange();
  last->GetTask()->AddSubtask(-1);
  g.Kernel().EndChange();
  expectPreOrder();
  ASSERT_TRUE(g.Undo().Undo());
  expectPreOrder();
  ASSERT_TRUE(g.Undo().Undo());
  expectPreOrder();
  EXPECT_EQ(g.Store(), bytes);
}

}  // namespace
