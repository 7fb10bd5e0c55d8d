// Loaded cells with equal values share one field block until one of them is written: writing
// one must change that cell alone, in its step, and a grid whose cells were never written
// stores the bytes of one whose cells all have blocks of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/undo/UndoTestObjects.h"
#include "tests/outline/grid/GridTestSupport.h"

using namespace ideora::test;

namespace {

// Three columns; rows whose cells mostly hold the defaults, a few texts, one cell with a style
// of its own and one with other flags.
std::vector<uint8_t> StoredGrid() {
  auto kernel = MakeKernel();
  CTestGridControl* grid = kernel->Grid();
  {
    SXGridUpdateScope batch(*grid);
    grid->AddColumn(120, u"Topic");
    grid->AddColumn(40, u"Mark");
    grid->AddColumn(40, u"Num");
    for (int i = 0; i < 6; ++i) {
      CSXGridControlRow* row = grid->AddRow();
      row->GetCell(0)->SetText(i % 2 == 0 ? u"same" : u"row " + std::u16string(1, u'a' + i));
    }
    grid->rows[2]->GetCell(1)->MakeOwnStyle();
    grid->rows[3]->GetCell(2)->SetFlags(kGridCellChecked, true);
    grid->rows[5]->SetHeight(33.0);
  }
  return StoreKernel(*kernel);
}

struct LoadMode {
  const char* name;
  bool startsHistory;
};
const LoadMode kModes[] = {{"load as a step", false}, {"load starts the history", true}};

class GridSharedCells : public ::testing::TestWithParam<LoadMode> {
 protected:
  void SetUp() override {
    stored = StoredGrid();
    kernel = MakeKernel();
    kernel->SetLoadStartsHistory(GetParam().startsHistory);
    ASSERT_TRUE(LoadKernel(*kernel, stored));
    grid = kernel->Grid();
    ASSERT_EQ(grid->rows.size(), 6u);
  }
  CSXGridControlCell* Cell(size_t row, int32_t column) const {
    return grid->rows[row]->GetCell(column);
  }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> texts;
    for (CSXGridControlRow* row : grid->rows)
      for (int32_t c = 0; c < row->GetCellCount(); ++c) texts.push_back(row->GetCell(c)->GetText());
    return texts;
  }

  std::vector<uint8_t> stored;
  std::unique_ptr<TestGridKernel> kernel;
  CTestGridControl* grid = nullptr;
};

TEST_P(GridSharedCells, EqualValuesShareABlockAndOthersKeepTheirOwn) {
  struct Pair {
    size_t rowA;
    int32_t columnA;
    size_t rowB;
    int32_t columnB;
    bool shared;
  };
  const Pair pairs[] = {
      {0, 1, 5, 1, true},   // defaults, in different rows
      {0, 1, 4, 2, true},   // defaults, in different columns
      {0, 0, 4, 0, true},   // the same text
      {1, 0, 3, 0, false},  // other texts
      {0, 1, 2, 1, false},  // a style of its own
      {0, 2, 3, 2, false},  // other flags
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(testing::Message()
                 << p.rowA << "," << p.columnA << " / " << p.rowB << "," << p.columnB);
    EXPECT_EQ(Cell(p.rowA, p.columnA)->SharesFieldsWith(*Cell(p.rowB, p.columnB)), p.shared);
  }
  // Every cell names its own row as its owner.
  for (CSXGridControlRow* row : grid->rows)
    for (int32_t c = 0; c < row->GetCellCount(); ++c) EXPECT_EQ(row->GetCell(c)->GetRow(), row);
  EXPECT_NE(Cell(2, 1)->GetOwnStyle(), nullptr);
}

TEST_P(GridSharedCells, CellsNeverWrittenStoreTheBytesOfCellsAllWritten) {
  EXPECT_EQ(StoreKernel(*kernel), stored);
  {
    SXGridUpdateScope step(*grid);
    for (CSXGridControlRow* row : grid->rows)
      for (int32_t c = 0; c < row->GetCellCount(); ++c) {
        CSXGridControlCell* cell = row->GetCell(c);
        cell->SetText(cell->GetStoredText());
      }
  }
  EXPECT_FALSE(Cell(0, 1)->SharesFieldsWith(*Cell(5, 1)));
  EXPECT_EQ(StoreKernel(*kernel), stored);
  // The copy of the written grid reads back shared again, and stores the same bytes.
  auto again = MakeKernel();
  ASSERT_TRUE(LoadKernel(*again, StoreKernel(*kernel)));
  EXPECT_EQ(StoreKernel(*again), stored);
}

TEST_P(GridSharedCells, WritingOneSharedCellChangesItAloneAndUndoes) {
  const std::vector<std::u16string> loaded = Texts();
  CSXGridControlCell* written = Cell(1, 1);
  CSXGridControlCell* sibling = Cell(4, 1);
  ASSERT_TRUE(written->SharesFieldsWith(*sibling));
  {
    SXGridUpdateScope step(*grid);
    written->SetText(u"made real");
    written->SetTextExtent(7.0, 8.0);
  }
  std::vector<std::u16string> changed = loaded;
  changed[1 * 3 + 1] = u"made real";
  EXPECT_EQ(Texts(), changed);
  EXPECT_EQ(sibling->GetTextExtent().x, 0.0);
  EXPECT_FALSE(written->SharesFieldsWith(*sibling));
  EXPECT_TRUE(sibling->SharesFieldsWith(*Cell(0, 1)));
  const std::vector<uint8_t> afterWrite = StoreKernel(*kernel);

  CSXStateUndoManager& undo = *kernel->GetUndoManager();
  ASSERT_TRUE(undo.CanUndo());
  undo.Undo();
  EXPECT_EQ(Texts(), loaded);
  EXPECT_EQ(written->GetTextExtent().x, 0.0);
  EXPECT_EQ(StoreKernel(*kernel), stored);
  undo.Redo();
  EXPECT_EQ(Texts(), changed);
  EXPECT_EQ(written->GetTextExtent().y, 8.0);
  EXPECT_EQ(StoreKernel(*kernel), afterWrite);

  // A sibling written after the undo changes only itself too.
  undo.Undo();
  {
    SXGridUpdateScope step(*grid);
    sibling->SetFlags(kGridCellReadOnly, false);
  }
  EXPECT_TRUE(written->TestFlags(kGridCellReadOnly));
  EXPECT_TRUE(Cell(0, 1)->TestFlags(kGridCellReadOnly));
  EXPECT_FALSE(sibling->TestFlags(kGridCellReadOnly));
  undo.Undo();
  EXPECT_TRUE(sibling->TestFlags(kGridCellReadOnly));
  EXPECT_EQ(StoreKernel(*kernel), stored);
}

// Rows too: loaded with equal fields beside their cells, they share them until one is written,
// and their cells, given ids one after the other, are kept without a block.
TEST_P(GridSharedCells, RowsWithEqualFieldsShareThemUntilOneIsWritten) {
  CSXGridControlRow* written = grid->rows[0];
  CSXGridControlRow* sibling = grid->rows[4];
  const double height = sibling->GetHeight();
  EXPECT_TRUE(written->SharesFieldsWith(*sibling));
  EXPECT_FALSE(written->SharesFieldsWith(*grid->rows[5]));
  EXPECT_EQ(grid->rows[5]->GetHeight(), 33.0);
  for (CSXGridControlRow* row : grid->rows) EXPECT_TRUE(row->GetCells().IsCompact());
  const std::vector<std::u16string> loaded = Texts();
  {
    SXGridUpdateScope step(*grid);
    written->SetHeight(50.0);
  }
  EXPECT_EQ(written->GetHeight(), 50.0);
  EXPECT_EQ(sibling->GetHeight(), height);
  EXPECT_FALSE(written->SharesFieldsWith(*sibling));
  EXPECT_TRUE(sibling->SharesFieldsWith(*grid->rows[1]));
  const std::vector<uint8_t> tall = StoreKernel(*kernel);
  EXPECT_NE(tall, stored);
  CSXStateUndoManager& undo = *kernel->GetUndoManager();
  undo.Undo();
  EXPECT_EQ(written->GetHeight(), height);
  EXPECT_EQ(StoreKernel(*kernel), stored);
  undo.Redo();
  EXPECT_EQ(written->GetHeight(), 50.0);
  EXPECT_EQ(StoreKernel(*kernel), tall);
  undo.Undo();
  // A column changes every row's cells, and its undo gives them back as loaded.
  {
    SXGridUpdateScope step(*grid);
    grid->AddColumn(30, u"More");
  }
  EXPECT_EQ(sibling->GetCellCount(), 4);
  EXPECT_EQ(sibling->GetCell(3)->GetRow(), sibling);
  undo.Undo();
  EXPECT_EQ(sibling->GetCellCount(), 3);
  EXPECT_EQ(Texts(), loaded);
  EXPECT_EQ(StoreKernel(*kernel), stored);
}

INSTANTIATE_TEST_SUITE_P(Modes, GridSharedCells, ::testing::ValuesIn(kModes), [](const auto& info) {
  return std::string(info.param.startsHistory ? "StartsHistory" : "AsAStep");
});

}  // namespace
