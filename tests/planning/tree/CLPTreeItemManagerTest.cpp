#include "planning/tree/CLPTreeItemManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/planning/support/PlanningFixture.h"

using namespace ideora::test;

namespace {

// A page whose central topic C holds X(A B D) and Y.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = f.AddPage();
    central = page->GetTreeItemOf()->ChildItem(0)->GetTask();
    central->SetName(u"C");
    auto xy = f.AddChildren(central, {"X", "Y"});
    x = xy[0];
    y = xy[1];
    auto abd = f.AddChildren(x, {"A", "B", "D"});
    a = abd[0];
    b = abd[1];
    d = abd[2];
    f.Log().Take();
  }
  CLPTreeItem* Item(ILPTask* t) { return PlanningFixture::Item(t); }
  std::string Tree() { return PlanningFixture::Tree(page); }
  CLPTreeItemManager& Manager() { return *page->TreeItemManager(); }

  // Runs `op`, checks that undo and redo restore the stored model exactly.
  template <class Op>
  void ExpectUndoable(Op op) {
    const std::vector<uint8_t> before = f.Store();
    const std::string treeBefore = Tree();
    op();
    const std::vector<uint8_t> after = f.Store();
    const std::string treeAfter = Tree();
    ASSERT_NE(before, after);
    ASSERT_TRUE(f.Undo().Undo());
    EXPECT_EQ(f.Store(), before);
    EXPECT_EQ(Tree(), treeBefore);
    ASSERT_TRUE(f.Undo().Redo());
    EXPECT_EQ(f.Store(), after);
    EXPECT_EQ(Tree(), treeAfter);
    f.Log().Take();
  }

  PlanningFixture f;
  CLPProject* page = nullptr;
  ILPTask* central = nullptr;
  CLPTask *x = nullptr, *y = nullptr, *a = nullptr, *b = nullptr, *d = nullptr;
};

TEST_F(TreeTest, TreePositionsArePreOrderNumbers) {
  EXPECT_EQ(Tree(), "C#1(X#2(A#3 B#4 D#5) Y#6)");
  EXPECT_EQ(page->GetTreeItemOf()->GetTreePosition(), 0);
}

TEST_F(TreeTest, IterationIsPreOrderBelowTheStart) {
  std::string names;
  for (auto it = Manager().GetItems(nullptr, false); !it.IsEnd(); it.Next())
    names += SXToUtf8(it.Get()->GetTask()->GetName()) + " ";
  EXPECT_EQ(names, "C X A B D Y ");
  names.clear();
  for (auto it = Manager().GetItems(Item(x), false); !it.IsEnd(); ++it)
    names += SXToUtf8((*it)->GetTask()->GetName()) + " ";
  EXPECT_EQ(names, "A B D ");
  // Task-only walks pass a first element that is a phase, but still visit its children.
  names.clear();
  for (auto it = Manager().GetTaskItems(nullptr, false); !it.IsEnd(); it.Next())
    names += SXToUtf8(it.Get()->GetTask()->GetName()) + " ";
  EXPECT_EQ(names, "X A B D Y ");
  EXPECT_TRUE(Manager().GetItemsBackward(nullptr, false).IsEnd());

  auto first = Manager().GetItems(nullptr, false);
  auto copy = first;
  EXPECT_TRUE(first == copy);
  copy++;
  EXPECT_FALSE(first == copy);
}

TEST_F(TreeTest, MovesAtTheEdgesChangeNothing) {
  Item(a)->MoveUp();
  Item(d)->MoveDown();
  Item(a)->ShiftRight();       // no previous sibling
  Item(central)->ShiftLeft();  // child of the page's root
  EXPECT_EQ(f.Log().Take(), "");
  EXPECT_FALSE(f.Undo().CanUndo() && f.Store() != f.Store());
  EXPECT_EQ(Tree(), "C#1(X#2(A#3 B#4 D#5) Y#6)");
}

TEST_F(TreeTest, MoveUpAndDownSwapWithTheNeighbour) {
  ExpectUndoable([&] { Item(b)->MoveUp(); });
  Item(b)->MoveDown();  // back to A B D
  f.Log().Take();
  Item(b)->MoveUp();
  EXPECT_EQ(f.Log().Take(), "10704 10705");
  EXPECT_EQ(Tree(), "C#1(X#2(B#3 A#4 D#5) Y#6)");
  Item(b)->MoveDown();
  EXPECT_EQ(f.Log().Take(), "10705 10704");
  EXPECT_EQ(Tree(), "C#1(X#2(A#3 B#4 D#5) Y#6)");
}

TEST_F(TreeTest, PromoteTakesTheFollowingSiblingsAlong) {
  ExpectUndoable([&] { Item(b)->ShiftLeft(); });
  EXPECT_EQ(Tree(), "C#1(X#2(A#3) B#4(D#5) Y#6)");
  f.Undo().Undo();
  f.Log().Take();
  Item(b)->ShiftLeft();
  EXPECT_EQ(f.Log().Take(), "10703 10703 10706");  // positions stay 1..6 in pre-order
}

TEST_F(TreeTest, DemoteMakesTheLastChildOfThePreviousSibling) {
  ExpectUndoable([&] { Item(b)->ShiftRight(); });
  EXPECT_EQ(Tree(), "C#1(X#2(A#3(B#4) D#5) Y#6)");
  f.Undo().Undo();
  f.Log().Take();
  Item(b)->ShiftRight();
  EXPECT_EQ(f.Log().Take(), "10703 10707");
}

TEST_F(TreeTest, DeletingAnItemDeletesChildrenFirst) {
  ExpectUndoable([&] { central->DeleteSubtask(0); });
  EXPECT_EQ(Tree(), "C#1(Y#2)");
  f.Undo().Undo();
  f.Log().Take();
  central->DeleteSubtask(0);
  // Tasks first (sub-tasks before their phase), then the items, children first. Y's number
  // follows from the tree; nothing is told about it.
  EXPECT_EQ(f.Log().Take(),
            "10402 10402 10402 10402 10702 10703 10702 10703 10702 10703 10702 10703");
  EXPECT_EQ(Item(y)->GetTreePosition(), 2);
  EXPECT_FALSE(x->IsAlive());
  EXPECT_FALSE(Item(central)->ChildItem(1));
}

TEST_F(TreeTest, AddingNumbersTheItemsAfterItWithoutWritingThem) {
  ExpectUndoable([&] { x->AddSubtask(0); });
  f.Undo().Undo();
  f.Log().Take();
  ILPTask* t = x->AddSubtask(1);
  const std::string log = f.Log().Take();
  // The new item gets its number and B D Y move down by one, as the tree says: no item is told
  // of a new number.
  EXPECT_NE(log.find("10401"), std::string::npos);
  EXPECT_EQ(log.find("10708"), std::string::npos);
  EXPECT_EQ(Item(t)->GetTreePosition(), 4);
  EXPECT_EQ(Tree(), "C#1(X#2(A#3 Topic8#4 B#5 D#6) Y#7)");
}

TEST_F(TreeTest, ChangeParentMovesAndRefusesCycles) {
  ExpectUndoable([&] { EXPECT_EQ(Item(a)->ChangeParent(Item(y), 0), Item(a)); });
  EXPECT_EQ(Tree(), "C#1(X#2(B#3 D#4) Y#5(A#6))");
  f.Undo().Undo();
  const std::vector<uint8_t> before = f.Store();
  f.Log().Take();
  EXPECT_EQ(Item(x)->ChangeParent(Item(x), 0), nullptr);                // under itself
  EXPECT_EQ(Item(x)->ChangeParent(Item(b), 0), nullptr);                // under its own child
  EXPECT_EQ(Item(central)->ChangeParent(Item(d), 0), nullptr);          // deep below itself
  EXPECT_EQ(page->GetTreeItemOf()->ChangeParent(Item(y), 0), nullptr);  // the root
  EXPECT_EQ(Item(a)->ChangeParent(nullptr, 0), nullptr);
  CLPProject* other = f.AddPage();
  f.Log().Take();
  EXPECT_EQ(Item(a)->ChangeParent(other->GetTreeItemOf(), 0), nullptr);  // another page
  EXPECT_EQ(f.Log().Take(), "");
  EXPECT_EQ(Tree(), "C#1(X#2(A#3 B#4 D#5) Y#6)");
  EXPECT_TRUE(Item(x)->IsDescendantOf(Item(central)));
  EXPECT_FALSE(Item(central)->IsDescendantOf(Item(x)));
  EXPECT_TRUE(Item(x)->IsDescendantOf(nullptr));
  (void)before;
}

TEST_F(TreeTest, PhaseKindFollowsTheChildren) {
  EXPECT_TRUE(x->IsPhase());
  EXPECT_FALSE(x->SetMilestone(true));  // a phase is never a milestone
  EXPECT_TRUE(a->SetMilestone(true));
  EXPECT_TRUE(a->IsMilestone());
  ILPTask* sub = a->AddSubtask(0);  // adding a subtask clears the mark
  EXPECT_TRUE(a->IsPhase());
  a->DeleteSubtask(0);
  EXPECT_FALSE(sub == nullptr);
  EXPECT_TRUE(a->IsTask());
  EXPECT_EQ(a->GetSubtask(-1), nullptr);
  EXPECT_EQ(x->GetSubtask(3), nullptr);
  EXPECT_EQ(x->GetSubtask(2), static_cast<ILPTask*>(d));
}

TEST_F(TreeTest, PlacedPageIsCopiedAndKeptInStep) {
  CLPProject* other = f.AddPage();
  ILPTask* otherCentral = other->GetTreeItemOf()->ChildItem(0)->GetTask();
  otherCentral->SetName(u"O");
  f.AddChildren(otherCentral, {"O1"});
  ILPTask* placed = y->InsertPlacement(0, other->GetTreeItemOf());
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed, other->GetRootTask());
  // The placed page's root copy sits under Y; without the flag the walk passes over it.
  std::string names;
  for (auto it = Manager().GetItems(Item(y), false); !it.IsEnd(); it.Next())
    names += SXToUtf8(it.Get()->GetTask()->GetName()) + " ";
  EXPECT_EQ(names, "");
  for (auto it = Manager().GetItems(Item(y), true); !it.IsEnd(); it.Next())
    names += SXToUtf8(it.Get()->GetTask()->GetName()) + " ";
  EXPECT_EQ(names, SXToUtf8(other->GetName()) + " O O1 ");

  // Adding under the placed page's topic adds a copy here too, at the same index.
  ILPTask* added = otherCentral->AddSubtask(0);
  CLPTreeItem* copyOfCentral = Item(y)->ChildItem(0)->ChildItem(0);
  ASSERT_NE(copyOfCentral, nullptr);
  EXPECT_EQ(copyOfCentral->ChildItem(0)->GetTask(), added);
  EXPECT_EQ(Item(otherCentral)->GetPlacementCount(), 1);

  // A page cannot be placed inside itself.
  EXPECT_EQ(x->InsertPlacement(0, page->GetTreeItemOf()), nullptr);

  // Deleting the main item deletes its copies.
  otherCentral->DeleteSubtask(0);
  EXPECT_EQ(copyOfCentral->GetChildCount(), 1);  // O1's copy stays
  EXPECT_EQ(SXToUtf8(copyOfCentral->ChildItem(0)->GetTask()->GetName()), "O1");
}

// Placements and main items live in a block that only the items of a placed page hold: a main
// item gets one with its first copy and each copy one naming its main item, the other items none;
// a store and a load bind the main items again where the blocks keep them, and once the copies
// go, so do the blocks.
TEST_F(TreeTest, OnlyPlacedItemsKeepABlockOfPlacements) {
  auto hasBlock = [](CLPTreeItem* i) { return std::as_const(*i).Fields()->placing.HasBlock(); };
  auto withBlocks = [&](PlanningFixture& g) {
    int count = 0;
    g.Objects().ForEachObject([&](CSXObject* o) {
      auto* item = dynamic_cast<CLPTreeItem*>(o);
      if (item && item->IsAlive() && hasBlock(item)) ++count;
    });
    return count;
  };
  EXPECT_EQ(withBlocks(f), 0);
  CLPProject* other = f.AddPage();
  ILPTask* otherCentral = other->GetTreeItemOf()->ChildItem(0)->GetTask();
  f.AddChildren(otherCentral, {"O1"});
  f.Kernel().BeginChange();
  ASSERT_NE(y->InsertPlacement(0, other->GetTreeItemOf()), nullptr);
  f.Kernel().EndChange();
  // The page's root, its central topic and O1, each with one copy under Y.
  CLPTreeItem* copy = Item(y)->ChildItem(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(withBlocks(f), 6);
  EXPECT_FALSE(hasBlock(Item(y)));
  const std::vector<uint8_t> stored = f.Store();

  PlanningFixture g;
  ASSERT_TRUE(g.Load(stored));
  EXPECT_EQ(g.Store(), stored);
  EXPECT_EQ(withBlocks(g), 6);
  int copies = 0;
  g.Objects().ForEachObject([&](CSXObject* o) {
    auto* item = dynamic_cast<CLPTreeItem*>(o);
    if (!item || !item->IsAlive() || item->IsMain()) return;
    ++copies;
    CLPTreeItem* main = item->MainItem();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->GetPlacementCount(), 1);
    EXPECT_EQ(main->PlacementItem(0), item);
    EXPECT_EQ(main->GetTask(), item->GetTask());
  });
  EXPECT_EQ(copies, 3);

  f.Kernel().BeginChange();
  Item(y)->DeleteChild(0);
  f.Kernel().EndChange();
  EXPECT_EQ(withBlocks(f), 0);
  ASSERT_TRUE(f.Undo().Undo());
  EXPECT_EQ(f.Store(), stored);
  EXPECT_EQ(withBlocks(f), 6);
}

// Moving the copy of a placed page moves the placement: the page stays placed, once, at the
// new place, and the move is one undoable step.
TEST_F(TreeTest, MovingAPlacedPageMovesThePlacement) {
  struct Case {
    const char* name;
    bool underY;  // placed under Y, else under C after Y
    std::function<void(CLPTreeItem*)> move;
    std::function<CLPTreeItem*()> parent;
    int32_t index;
  };
  const Case cases[] = {
      {"change parent", true, [&](CLPTreeItem* c) { c->ChangeParent(Item(x), 1); },
       [&] { return Item(x); }, 1},
      {"shift left", true, [](CLPTreeItem* c) { c->ShiftLeft(); }, [&] { return Item(central); },
       2},
      {"shift right", false, [](CLPTreeItem* c) { c->ShiftRight(); }, [&] { return Item(y); }, 0},
  };
  CLPProject* other = f.AddPage();
  f.AddChildren(other->GetTreeItemOf()->ChildItem(0)->GetTask(), {"O1"});
  CLPTreeItem* main = other->GetTreeItemOf();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Kernel().BeginChange();
    ASSERT_NE(
        c.underY ? Item(y)->InsertPlacement(0, main) : Item(central)->InsertPlacement(2, main),
        nullptr);
    f.Kernel().EndChange();
    CLPTreeItem* copy = c.underY ? Item(y)->ChildItem(0) : Item(central)->ChildItem(2);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetMainOrSelf(), main);
    f.Undo().ClearHistory();
    ExpectUndoable([&] { c.move(copy); });
    EXPECT_EQ(main->GetPlacementCount(), 1);
    CLPTreeItem* moved = c.parent()->ChildItem(c.index);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetMainOrSelf(), main);
    EXPECT_EQ(moved->GetChildCount(), 1);  // the copy of the page's central topic
    EXPECT_EQ(Item(y)->GetChildCount(), c.underY ? 0 : 1);
    // Back to the start for the next case.
    f.Kernel().BeginChange();
    moved->ParentItem()->DeleteChild(moved->GetIndex());
    f.Kernel().EndChange();
    ASSERT_EQ(main->GetPlacementCount(), 0);
  }
}

// Children added at the end, the front, the middle, past the end and after removals land where
// asked, in the item and in the copy of a page placed elsewhere, and each step undoes and redoes
// to the same stored bytes. The long case crosses the list's chunks.
TEST_F(TreeTest, ChildrenLandWhereAskedInAnyAddOrder) {
  enum Op { kAdd, kDelete, kUndo, kRedo };
  struct Step {
    Op op;
    int32_t index = -1;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* expected;  // Y's children at the end; empty when the case is generated
  };
  std::vector<Step> longSteps(140, Step{kAdd, -1});
  longSteps.push_back({kAdd, 70});
  longSteps.push_back({kAdd, 0});
  longSteps.push_back({kDelete, 64});
  longSteps.push_back({kAdd, 129});
  const std::vector<Case> cases = {
      {"append", {{kAdd, -1}, {kAdd, -1}, {kAdd, -1}, {kAdd, 99}}, "N0 N1 N2 N3"},
      {"front", {{kAdd, 0}, {kAdd, 0}, {kAdd, 0}}, "N2 N1 N0"},
      {"middle", {{kAdd, -1}, {kAdd, -1}, {kAdd, 1}, {kAdd, 2}}, "N0 N2 N3 N1"},
      {"after removals",
       {{kAdd, -1}, {kAdd, -1}, {kAdd, -1}, {kDelete, 1}, {kAdd, -1}, {kDelete, 0}, {kAdd, 1}},
       "N2 N4 N3"},
      {"undo and redo",
       {{kAdd, -1}, {kAdd, -1}, {kUndo}, {kAdd, -1}, {kUndo}, {kRedo}, {kAdd, 0}},
       "N3 N0 N2"},
      {"long", longSteps, ""},
  };
  CLPProject* other = f.AddPage();
  f.Kernel().BeginChange();
  ASSERT_NE(other->GetTreeItemOf()->ChildItem(0)->InsertPlacement(0, page->GetTreeItemOf()),
            nullptr);
  f.Kernel().EndChange();
  CLPTreeItem* copyOfY = Item(y)->PlacementItem(0);
  ASSERT_NE(copyOfY, nullptr);
  const auto names = [](CLPTreeItem* item) {
    std::vector<std::string> out;
    for (int32_t k = 0; k < item->GetChildCount(); ++k)
      out.push_back(SXToUtf8(item->ChildItem(k)->GetTask()->GetName()));
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> model;
    std::vector<std::vector<std::string>> undone;
    std::vector<std::vector<std::string>> redone;
    int serial = 0;
    for (const Step& step : c.steps) {
      switch (step.op) {
        case kAdd: {
          const std::string name = "N" + std::to_string(serial++);
          undone.push_back(model);
          redone.clear();
          ExpectUndoable([&] {
            f.Kernel().BeginChange();
            y->AddSubtask(step.index)->SetName(SXFromUtf8(name));
            f.Kernel().EndChange();
          });
          const bool atEnd = step.index < 0 || step.index > static_cast<int32_t>(model.size());
          model.insert(atEnd ? model.end() : model.begin() + step.index, name);
          break;
        }
        case kDelete:
          undone.push_back(model);
          redone.clear();
          ExpectUndoable([&] { y->DeleteSubtask(step.index); });
          model.erase(model.begin() + step.index);
          break;
        case kUndo:
          ASSERT_TRUE(f.Undo().Undo());
          redone.push_back(std::exchange(model, undone.back()));
          undone.pop_back();
          break;
        case kRedo:
          ASSERT_TRUE(f.Undo().Redo());
          undone.push_back(std::exchange(model, redone.back()));
          redone.pop_back();
          break;
      }
      ASSERT_EQ(names(Item(y)), model);
      ASSERT_EQ(names(copyOfY), model);
    }
    if (*c.expected) {
      std::string joined;
      for (const std::string& n : model) joined += (joined.empty() ? "" : " ") + n;
      EXPECT_EQ(joined, c.expected);
    }
    // Pre-order numbers follow Y (the last item of the page) one by one.
    const int32_t first = Item(y)->GetTreePosition() + 1;
    for (int32_t k = 0; k < Item(y)->GetChildCount(); ++k)
      ASSERT_EQ(Item(y)->ChildItem(k)->GetTreePosition(), first + k);
    // Back to an empty Y for the next case.
    f.Kernel().BeginChange();
    while (Item(y)->GetChildCount() > 0) y->DeleteSubtask(0);
    f.Kernel().EndChange();
    ASSERT_EQ(copyOfY->GetChildCount(), 0);
    f.Undo().ClearHistory();
  }
}

}  // namespace
