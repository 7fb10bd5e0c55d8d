// Pasting copied topics: the object-set reader hands the tree items and tasks it read to the
// planning managers, which hang them under the target item.

#include <gtest/gtest.h>

#include "framework/io/CSXArch.h"
#include "tests/planning/support/PlanningFixture.h"

using namespace ideora::test;

namespace {

class PasteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = f.AddPage();
    central = page->GetTreeItemOf()->ChildItem(0)->GetTask();
    central->SetName(u"C");
    auto xy = f.AddChildren(central, {"X", "Y"});
    x = xy[0];
    y = xy[1];
    f.AddChildren(x, {"A", "B"});
  }

  // The copied set of X with its sub-tree.
  std::vector<uint8_t> CopyOfX() {
    std::vector<int32_t> ids{x->GetTreeItemOf()->GetID()};
    for (auto it = page->TreeItemManager()->Items(x->GetTreeItemOf(), false); !it.IsEnd();
         it.Next())
      ids.push_back(it.Get()->GetID());
    CSXArch ar(nullptr, 0, false);
    // Records are always written whole, so the set must name the current version.
    f.Objects().SetWriteVersion(11);
    EXPECT_TRUE(f.Objects().WriteObjectSet(ar, ids));
    ISXBaseFile* file = ar.GetFile();
    std::vector<uint8_t> bytes(static_cast<size_t>(file->GetPosition()));
    file->Seek(0, 0);
    file->Read(bytes.data(), bytes.size(), 0);
    return bytes;
  }

  bool Paste(std::vector<uint8_t> bytes, SXParameterMap params) {
    CSXArch ar(bytes.data(), bytes.size(), true);
    SXParameterMap idMap;
    f.Kernel().BeginChange();
    const bool ok = f.Objects().ReadObjectSet(ar, params, idMap);
    if (ok)
      f.Kernel().EndChange();
    else
      f.Kernel().CancelChange();
    return ok;
  }

  PlanningFixture f;
  CLPProject* page = nullptr;
  ILPTask* central = nullptr;
  CLPTask *x = nullptr, *y = nullptr;
};

TEST_F(PasteTest, PastedTopicsHangUnderTheTarget) {
  const std::vector<uint8_t> copy = CopyOfX();
  const std::vector<uint8_t> before = f.Store();
  f.Log().Take();
  ASSERT_TRUE(Paste(copy, {{0, y->GetTreeItemOf()->GetID()}, {1, 0}}));
  EXPECT_EQ(PlanningFixture::Tree(page), "C#1(X#2(A#3 B#4) Y#5(X#6(A#7 B#8)))");
  const std::string log = f.Log().Take();
  EXPECT_EQ(log.substr(0, 17), "10401 10401 10401");
  EXPECT_EQ(f.Tasks().GetListCount(), 9);  // the page root, C X Y A B, and three copies
  CLPTreeItem* pasted = y->GetTreeItemOf()->ChildItem(0);
  EXPECT_EQ(pasted->GetManager(), page->TreeItemManager());
  EXPECT_NE(pasted->GetTask(), static_cast<ILPTask*>(x));

  f.Undo().Undo();
  EXPECT_EQ(f.Store(), before);
}

TEST_F(PasteTest, PasteOntoAMissingTargetChangesNothing) {
  const std::vector<uint8_t> copy = CopyOfX();
  const std::vector<uint8_t> before = f.Store();
  const int32_t undoSteps = f.Undo().GetUndoCount();
  f.Log().Take();
  // No object with that id, and a task instead of a tree item: refused.
  for (int32_t target : {987654, PlanningFixture::Task(central)->GetID()}) {
    EXPECT_FALSE(Paste(copy, {{0, target}}));
    EXPECT_EQ(f.Store(), before) << target;
    EXPECT_EQ(f.Log().Take(), "") << target;
    EXPECT_EQ(f.Undo().GetUndoCount(), undoSteps) << target;
  }
  // A deleted target is missing too.
  CLPTreeItem* yItem = y->GetTreeItemOf();
  central->DeleteSubtask(1);
  const std::vector<uint8_t> afterDelete = f.Store();
  f.Log().Take();
  EXPECT_FALSE(Paste(copy, {{0, yItem->GetID()}}));
  EXPECT_EQ(f.Store(), afterDelete);
}

TEST_F(PasteTest, AWholePageComesWithItsTree) {
  std::vector<int32_t> ids{page->GetID(), page->GetTreeItemOf()->GetID()};
  for (auto it = page->TreeItemManager()->Items(nullptr, true); !it.IsEnd(); it.Next())
    ids.push_back(it.Get()->GetID());
  CSXArch out(nullptr, 0, false);
  f.Objects().SetWriteVersion(11);
  ASSERT_TRUE(f.Objects().WriteObjectSet(out, ids));  // adds the tree-item manager and tasks
  ISXBaseFile* file = out.GetFile();
  std::vector<uint8_t> bytes(static_cast<size_t>(file->GetPosition()));
  file->Seek(0, 0);
  file->Read(bytes.data(), bytes.size(), 0);

  f.Log().Take();
  ASSERT_TRUE(Paste(bytes, {}));
  ASSERT_EQ(f.Projects().GetProjectCount(), 2);
  CLPProject* copy = f.Projects().GetListItem(1);
  EXPECT_NE(copy, page);
  EXPECT_NE(copy->TreeItemManager(), page->TreeItemManager());
  EXPECT_EQ(PlanningFixture::Tree(copy), PlanningFixture::Tree(page));
  EXPECT_EQ(copy->GetRootTask()->GetName(), page->GetRootTask()->GetName());
  const std::string log = f.Log().Take();
  EXPECT_EQ(log.substr(0, 5), "10601");
  EXPECT_EQ(f.Tasks().GetListCount(), 12);
}

}  // namespace
