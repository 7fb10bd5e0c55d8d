/*
 * Checks how the grid's rows, cells, columns and styles act on one another: numbering, limits on
 * sizes, display order, deletion, undo and redraw requests. The fixture gives each test a fresh
 * kernel and the grid it holds, and tests change the model through the grid, its rows or its
 * columns. Redraws are read from the lists of invalidated rows and cells that the test grid
 * gathers, so a test clears these lists just before the change it measures. Undo steps and commits
 * are compared with counts taken beforehand, because setting up the columns may already have added
 * some.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/outline/grid/GridTestSupport.h"

using namespace ideora::test;

namespace {

// The grid is a plain pointer fetched from the kernel, so a test that replaces its kernel must
// fetch the grid and its rows again.
class GridModel : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel = MakeKernel();
    grid = kernel->Grid();
  }
  std::vector<int32_t> Order() const { return grid->GetDisplayOrder(); }
  std::unique_ptr<TestGridKernel> kernel;
  CTestGridControl* grid = nullptr;
};

TEST_F(GridModel, NewRowsHaveOneNumberedCellPerColumn) {
  for (int i = 0; i < 3; ++i) grid->AddColumn(40, u"c");
  CSXGridControlRow* row = grid->AddRow();
  ASSERT_EQ(row->GetCellCount(), 3);
  EXPECT_EQ(row->GetHeight(), 20.0);
  for (int32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(row->GetCell(c)->GetColumnIndex(), c);
    EXPECT_EQ(row->GetCell(c)->GetFlags(), 0x41u);
    EXPECT_EQ(row->GetCell(c)->GetRow(), row);
  }
  // The cell that stood at index 2 moves down to 1 and is numbered anew, so cell indexes keep no
  // gap.
  EXPECT_TRUE(row->RemoveCell(1));
  ASSERT_EQ(row->GetCellCount(), 2);
  EXPECT_EQ(row->GetCell(1)->GetColumnIndex(), 1);
  auto* extra = SXGridCreate<CSXGridControlCell>(kernel->GetObjectManager());
  // Positions out of range are clamped when inserting: -5 becomes the front, and 99 becomes the
  // end, which is 3 as the row then has three cells. Reading does not clamp: with four cells, -1
  // and 4 both give null.
  EXPECT_EQ(row->InsertCell(-5, extra), 0);
  EXPECT_EQ(row->InsertCell(99, SXGridCreate<CSXGridControlCell>(kernel->GetObjectManager())), 3);
  EXPECT_EQ(row->GetCell(-1), nullptr);
  EXPECT_EQ(row->GetCell(4), nullptr);
}

TEST_F(GridModel, RowHeightIsClampedAndSmallChangesAreNone) {
  CSXGridControlRow* row = grid->AddRow();
  row->SetHeight(3.0);
  EXPECT_EQ(row->GetHeight(), 6.0);
  // Counted after the first height change, so that only the tiny change below can alter it.
  const int32_t steps = kernel->GetUndoManager()->GetUndoCount();
  {
    SXGridUpdateScope step(*row);
    // A difference of 1e-7 counts as no change: the height stays exactly 6.0 and the scope closes
    // without adding an undo step.
    row->SetHeight(6.0 + 1e-7);
  }
  EXPECT_EQ(row->GetHeight(), 6.0);
  EXPECT_EQ(kernel->GetUndoManager()->GetUndoCount(), steps);
  // A negative limit means no limit. Taken as a real maximum, -1.0 would keep the height of 0.0
  // from being stored, and the former minimum would raise it to 6.0.
  row->SetMaxHeight(-1.0);
  row->SetMinHeight(-1.0);
  row->SetHeight(0.0);
  EXPECT_EQ(row->GetHeight(), 0.0);
}

TEST_F(GridModel, HeaderCellsShowTheirColumnCaption) {
  grid->AddColumn(40, u"Topic");
  CSXGridControlCell* cell = grid->GetHeaderRow()->GetCell(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetText(), u"Topic");
  // Writing to a header cell changes its stored text alone; the text it shows still comes from the
  // column.
  cell->SetText(u"other");
  EXPECT_EQ(cell->GetText(), u"Topic");
  EXPECT_EQ(cell->GetStoredText(), u"other");
}

TEST_F(GridModel, EffectiveStyleFollowsTheRowAndRedrawsTheCell) {
  grid->AddColumn(40, u"A");
  CSXGridControlRow* row = grid->AddRow();
  CSXGridControlCell* cell = row->GetCell(0);
  auto* defaultStyle = kernel->GetStyleManager()->GetDefaultStyle();
  EXPECT_EQ(cell->GetStyle(), defaultStyle);
  // The row's new style is based on the default one, and the cell, having no style of its own,
  // takes it up at once.
  CSXGridControlStyle* own = row->MakeOwnStyle();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetBase(), defaultStyle);
  EXPECT_EQ(cell->GetStyle(), own);
  auto* width = dynamic_cast<CSXGridControlStyleAttribVariant*>(own->GetAttrib(3, true, true));
  grid->invalidatedCells.clear();
  width->SetDouble(4.0);
  ASSERT_EQ(grid->invalidatedCells.size(), 1u);
  EXPECT_EQ(grid->invalidatedCells[0], std::make_pair(row->GetRowNumber(), 0));
}

TEST_F(GridModel, DeletingARowTakesItsCellsAndOwnStyle) {
  grid->AddColumn(40, u"A");
  CSXGridControlRow* row = grid->AddRow();
  CSXGridControlStyle* own = row->MakeOwnStyle();
  CSXGridControlCell* cell = row->GetCell(0);
  {
    // Row, cell and style are deleted in one step, so a single undo brings all three back. Deleted
    // objects stay in memory, which is why the pointers can still be read.
    SXGridUpdateScope step(*row);
    row->MarkDeleted();
  }
  EXPECT_TRUE(cell->IsDeleted());
  EXPECT_TRUE(own->IsDeleted());
  kernel->GetUndoManager()->Undo();
  EXPECT_FALSE(row->IsDeleted());
  EXPECT_FALSE(cell->IsDeleted());
  EXPECT_FALSE(own->IsDeleted());
}

struct MoveCase {
  int32_t column;
  int32_t position;
  std::vector<int32_t> expected;
};

TEST_F(GridModel, MoveColumnTable) {
  // The position counts in the order left once the column is taken out: moving 0 to 2 leaves 1 2 3
  // and gives 1 2 0 3. A position past the end appends, -1 hides the column, and a column that
  // does not exist changes nothing.
  const MoveCase cases[] = {
      {3, 1, {0, 1, 3, 2}}, {0, 2, {1, 2, 0, 3}}, {1, 9, {0, 2, 3, 1}},
      {2, -1, {0, 1, 3}},   {7, 0, {0, 1, 2, 3}}, {-1, 0, {0, 1, 2, 3}},
  };
  for (int i = 0; i < 4; ++i) grid->AddColumn(30, u"c");
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " to " << c.position);
    // Hiding every column first empties the order, so placing each at its own index rebuilds 0 1 2
    // 3 whatever the case before left behind, even a hidden column.
    for (int32_t col = 0; col < 4; ++col) grid->MoveColumn(col, -1);
    for (int32_t col = 0; col < 4; ++col) grid->MoveColumn(col, col);
    ASSERT_EQ(Order(), (std::vector<int32_t>{0, 1, 2, 3}));
    grid->MoveColumn(c.column, c.position);
    EXPECT_EQ(Order(), c.expected);
  }
  grid->MoveColumn(2, -1);
  // A hidden column is shown again by moving it to a position: 0 1 3 becomes 2 0 1 3.
  grid->MoveColumn(2, 0);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 0, 1, 3}));
  EXPECT_EQ(grid->GetColumnHeader(2)->GetDisplayPosition(), 0);
}

TEST_F(GridModel, FixedColumnsStayAndHiddenColumnsHaveNoWidth) {
  for (int i = 0; i < 4; ++i) grid->AddColumn(30, u"c");
  grid->SetFixedColumnCount(1);
  // Column 0 is the fixed one, so the move is ignored.
  grid->MoveColumn(0, 2);
  EXPECT_EQ(Order(), (std::vector<int32_t>{0, 1, 2, 3}));
  grid->MoveColumn(3, -1);
  EXPECT_EQ(grid->GetColumnHeader(3)->GetWidth(), 0.0);
  // Hiding leaves the stored width alone, so it is not lost while the column shows none.
  EXPECT_EQ(grid->GetColumnHeader(3)->GetStoredWidth(), 30.0);
}

TEST_F(GridModel, ColumnWidthIsClampedExactly) {
  grid->AddColumn(30, u"c");
  CSXGridControlColumnHeader* column = grid->GetColumnHeader(0);
  column->SetMinWidth(20.0);
  column->SetWidth(10.0);
  EXPECT_EQ(column->GetWidth(), 20.0);
  column->SetMinWidth(-1.0);
  column->SetWidth(0.0);
  EXPECT_EQ(column->GetWidth(), 0.0);
}

TEST_F(GridModel, HeaderRowFixedSetsTheFixedRowCount) {
  grid->SetHeaderRowFixed(true);
  EXPECT_EQ(grid->GetFixedRowCount(), 1);
  grid->SetHeaderRowFixed(false);
  EXPECT_EQ(grid->GetFixedRowCount(), 0);
}

TEST_F(GridModel, AColumnInsertedInTheMiddleKeepsTheDisplayOrderInLine) {
  grid->AddColumn(10, u"a");
  grid->AddColumn(10, u"b");
  CSXGridControlRow* row = grid->AddRow();
  // The former column 1 becomes column 2, so its entry in the display order must be renumbered as
  // well as the new one added.
  EXPECT_EQ(grid->InsertColumn(1, 10, u"mid"), 1);
  EXPECT_EQ(Order(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(grid->GetColumnHeader(2)->GetTitle(), u"b");
  EXPECT_EQ(row->GetCellCount(), 3);
  // Undo takes the column out of the columns and of the display order alike.
  kernel->GetUndoManager()->Undo();
  EXPECT_EQ(grid->GetColumnCount(), 2);
  EXPECT_EQ(Order(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(row->GetCellCount(), 2);
}

TEST_F(GridModel, ABatchOfChangesIsOneStepAndOneCommit) {
  grid->AddColumn(10, u"a");
  const int commits = grid->commits;
  const int32_t steps = kernel->GetUndoManager()->GetUndoCount();
  {
    SXGridUpdateScope batch(*grid);
    for (int i = 0; i < 100; ++i) grid->AddRow();
  }
  EXPECT_EQ(grid->commits, commits + 1);
  EXPECT_EQ(kernel->GetUndoManager()->GetUndoCount(), steps + 1);
  auto* context = kernel->GetContext();
  context->BeginUpdate();
  grid->AddRow();
  // A cancelled update leaves neither an undo step nor a commit.
  context->EndUpdateCancel();
  EXPECT_EQ(kernel->GetUndoManager()->GetUndoCount(), steps + 1);
  EXPECT_EQ(grid->commits, commits + 1);
}

// Rows and cells hear no style: the grid hears the styles they draw with, once for all of them,
// and passes a change on to the rows and cells that draw with the changed style; rows with a
// style of their own get a change of its base through that style.
TEST_F(GridModel, TheGridHearsTheStylesForTheRowsAndCellsThatUseThem) {
  grid->AddColumn(40, u"A");
  grid->AddColumn(40, u"B");
  CSXGridControlRow* plain = grid->AddRow();
  CSXGridControlRow* styled = grid->AddRow();
  CSXGridControlRow* gone = grid->AddRow();
  ASSERT_NE(styled->MakeOwnStyle(), nullptr);
  {
    SXGridUpdateScope step(*gone);
    gone->MarkDeleted();
  }
  plain->SetVisibleIndex(0);
  styled->SetVisibleIndex(1);
  // The deleted row gets an index too, so its absence from the redraws below comes from its
  // deletion and not from being out of view.
  gone->SetVisibleIndex(2);
  auto* defaultStyle = kernel->GetStyleManager()->GetDefaultStyle();
  EXPECT_EQ(defaultStyle->GetListeners().count(grid), 1u);
  EXPECT_EQ(styled->GetOwnStyle()->GetListeners().count(grid), 1u);

  grid->invalidatedRows.clear();
  grid->invalidatedCells.clear();
  auto* line = dynamic_cast<CSXGridControlStyleAttribColor*>(defaultStyle->GetAttrib(1));
  ASSERT_NE(line, nullptr);
  line->SetValue(TK_COLOR::FromARGB(0, 9, 9, 9, TKColorRGB));
  // A row may be reported more than once, so repeats are dropped. The cells below are only sorted,
  // so a cell redrawn twice would fail the test.
  std::sort(grid->invalidatedRows.begin(), grid->invalidatedRows.end());
  grid->invalidatedRows.erase(
      std::unique(grid->invalidatedRows.begin(), grid->invalidatedRows.end()),
      grid->invalidatedRows.end());
  EXPECT_EQ(grid->invalidatedRows, (std::vector<int32_t>{0, 1}));
  std::sort(grid->invalidatedCells.begin(), grid->invalidatedCells.end());
  const int32_t p = plain->GetRowNumber();
  const int32_t s = styled->GetRowNumber();
  EXPECT_EQ(grid->invalidatedCells,
            (std::vector<std::pair<int32_t, int32_t>>{{p, 0}, {p, 1}, {s, 0}, {s, 1}}));
}

// A change of a row's own style redraws that row and its cells alone, however the grid came to
// the row: as made, after the step that made the style was undone and redone, after a load.
TEST_F(GridModel, ARowsOwnStyleRedrawsThatRowWhereverItCameFrom) {
  enum class Way { kMade, kUndoneAndRedone, kLoaded };
  for (Way way : {Way::kMade, Way::kUndoneAndRedone, Way::kLoaded}) {
    SCOPED_TRACE(static_cast<int>(way));
    std::unique_ptr<TestGridKernel> k = MakeKernel();
    CTestGridControl* g = k->Grid();
    g->AddColumn(40, u"A");
    g->AddRow();
    CSXGridControlRow* styled = g->AddRow();
    {
      // The style gets a step of its own, so undoing it takes away the style but leaves the row.
      SXGridUpdateScope step(*styled);
      ASSERT_NE(styled->MakeOwnStyle(), nullptr);
    }
    if (way == Way::kUndoneAndRedone) {
      k->GetUndoManager()->Undo();
      ASSERT_EQ(styled->GetOwnStyle(), nullptr);
      k->GetUndoManager()->Redo();
    }
    if (way == Way::kLoaded) {
      const std::vector<uint8_t> bytes = StoreKernel(*k);
      // Replacing the kernel destroys the old one with its grid and rows, so the bytes are stored
      // before and both pointers are fetched again after.
      k = MakeKernel();
      g = k->Grid();
      ASSERT_TRUE(LoadKernel(*k, bytes));
      ASSERT_EQ(g->rows.size(), 2u);
      styled = g->rows[1];
    }
    CSXGridControlStyle* own = styled->GetOwnStyle();
    ASSERT_NE(own, nullptr);
    // As the tree grid lays its rows out (a loaded cell learns its column there).
    for (size_t i = 0; i < g->rows.size(); ++i) {
      g->rows[i]->SetVisibleIndex(static_cast<int32_t>(i));
      g->rows[i]->RenumberCells();
    }
    auto* width = dynamic_cast<CSXGridControlStyleAttribVariant*>(own->GetAttrib(3, true, true));
    ASSERT_NE(width, nullptr);
    g->invalidatedRows.clear();
    g->invalidatedCells.clear();
    width->SetDouble(7.0);
    // Rows are compared by visible index and cells by row number. Nothing is sorted or made unique
    // here: exactly one request for the row and one for its cell are expected.
    EXPECT_EQ(g->invalidatedRows, (std::vector<int32_t>{1}));
    EXPECT_EQ(g->invalidatedCells,
              (std::vector<std::pair<int32_t, int32_t>>{{styled->GetRowNumber(), 0}}));
  }
}

}  // namespace
