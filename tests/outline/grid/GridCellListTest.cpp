// A row names its cells by id in a list that its snapshots share until one of them is written:
// a write must never reach another snapshot's list, and undo must find each list as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "outline/grid/CSXGridCellList.h"
#include "tests/outline/grid/GridTestSupport.h"

using namespace ideora::test;

namespace {

std::vector<int32_t> Ids(const CSXGridCellList& list) {
  return std::vector<int32_t>(list.begin(), list.end());
}

CSXGridCellList ListOf(std::initializer_list<int32_t> ids) {
  CSXGridCellList list;
  for (int32_t id : ids) list.push_back(id);
  return list;
}

TEST(GridCellList, AWriteToACopyLeavesTheListItWasCopiedFrom) {
  struct Case {
    const char* name;
    std::function<void(CSXGridCellList&)> edit;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {"insert at the front", [](auto& l) { l.insert(0, 9); }, {9, 4, 5, 6}},
      {"insert in the middle", [](auto& l) { l.insert(2, 9); }, {4, 5, 9, 6}},
      {"insert past the end", [](auto& l) { l.insert(7, 9); }, {4, 5, 6, 9}},
      {"erase the first", [](auto& l) { l.erase(0); }, {5, 6}},
      {"erase the last", [](auto& l) { l.erase(2); }, {4, 5}},
      {"erase past the end", [](auto& l) { l.erase(3); }, {4, 5, 6}},
      {"clear", [](auto& l) { l.clear(); }, {}},
      {"reset for a load", [](auto& l) { l.Reset(2)[1] = 8; }, {-1, 8}},
      {"reset to none", [](auto& l) { l.Reset(0); }, {}},
  };
  // The same whether the list holds its ids in a block or, following one another, compact.
  for (bool compact : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (compact ? ", compact" : ""));
      CSXGridCellList original = ListOf({4, 5, 6});
      if (compact) original.Compact();
      ASSERT_EQ(original.IsCompact(), compact);
      CSXGridCellList copy = original;
      EXPECT_EQ(copy.SharesWith(original), !compact);
      c.edit(copy);
      EXPECT_EQ(Ids(copy), c.expected);
      EXPECT_EQ(Ids(original), (std::vector<int32_t>{4, 5, 6}));
      EXPECT_EQ(copy == original, c.expected == Ids(original));
    }
  }
  // Lists with equal ids are equal whether or not they share a block; moves take the block.
  CSXGridCellList a = ListOf({1, 2});
  const CSXGridCellList b = ListOf({1, 2});
  EXPECT_FALSE(a.SharesWith(b));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == ListOf({1}));
  CSXGridCellList moved = std::move(a);
  EXPECT_EQ(Ids(moved), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(CSXGridCellList() == ListOf({}));
}

TEST(GridCellList, OnlyIdsThatFollowOneAnotherAreKeptCompact) {
  struct Case {
    std::vector<int32_t> ids;
    bool compact;
  };
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {{4, 5, 6}, true}, {{0}, true},         {{4, 6}, false},          {{5, 4}, false},
      {{-1, 0}, false},  {{4, 5, -1}, false}, {{7, 7}, false},          {{kTop - 1, kTop}, true},
      {{kTop}, true},    {{}, false},         {{100000, 100001}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.ids));
    CSXGridCellList list;
    for (int32_t id : c.ids) list.push_back(id);
    const CSXGridCellList before = list;
    list.Compact();
    EXPECT_EQ(list.IsCompact(), c.compact);
    EXPECT_EQ(Ids(list), c.ids);
    EXPECT_EQ(list.size(), c.ids.size());
    EXPECT_TRUE(list == before);
    EXPECT_TRUE(before == list);
    EXPECT_EQ(Ids(before), c.ids);
    for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(list[i], c.ids[i]);
    // A compact copy is the same list; its first write gives it a block again.
    CSXGridCellList copy = list;
    EXPECT_TRUE(copy == list);
    copy.push_back(1);
    EXPECT_FALSE(copy.IsCompact());
    EXPECT_EQ(Ids(list), c.ids);
  }
}

TEST(GridCellList, RowSnapshotsShareTheirCellsUntilAColumnChangesAndUndoRestoresThem) {
  auto kernel = MakeKernel();
  CTestGridControl* grid = kernel->Grid();
  CSXGridControlRow* row = nullptr;
  {
    SXGridUpdateScope batch(*grid);
    grid->AddColumn(100, u"A");
    grid->AddColumn(40, u"B");
    row = grid->AddRow();
    row->GetCell(0)->SetText(u"first");
  }
  const std::vector<int32_t> before = Ids(row->GetCells());
  ASSERT_EQ(before.size(), 2u);
  auto cellsOf = [](const CSXStateUndoObjectData* state) -> const CSXGridCellList& {
    return static_cast<const CSXGridRowProp*>(state)->cells;
  };
  // A step that changes the height alone keeps one list for both sides.
  {
    SXGridUpdateScope step(*grid);
    row->SetHeight(40.0);
  }
  std::set<const void*> blocks;
  bool allShare = true;
  row->ForEachState([&](const CSXStateUndoObjectData& state) {
    blocks.insert(state.GetSharedBlock());
    allShare = allShare && cellsOf(&state).SharesWith(row->GetCells());
  });
  EXPECT_GE(blocks.size(), 2u);  // the height took a field block of its own
  EXPECT_TRUE(allShare);
  // A column inserted and undone gives the row its cells back, each found by its id.
  {
    SXGridUpdateScope step(*grid);
    grid->AddColumn(30, u"C");
  }
  EXPECT_EQ(row->GetCellCount(), 3);
  kernel->GetUndoManager()->Undo();
  EXPECT_EQ(Ids(row->GetCells()), before);
  ASSERT_NE(row->GetCell(0), nullptr);
  EXPECT_EQ(row->GetCell(0)->GetText(), u"first");
  EXPECT_EQ(row->GetCell(1)->GetColumnIndex(), 1);
  kernel->GetUndoManager()->Redo();
  EXPECT_EQ(row->GetCellCount(), 3);
  EXPECT_EQ(row->PeekCell(0), row->GetCell(0));
}

}  // namespace
