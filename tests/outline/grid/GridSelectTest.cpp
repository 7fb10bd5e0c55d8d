/*
 * Tests selection and focus in a grid control: how ranges are normalised and stored, which cells
 * and rows count as selected, and when a change is reported. The first fixture builds a fresh
 * kernel for each test and reaches the control through a raw pointer, valid just as long as the
 * kernel lives. The second lets a callback destroy the kernel while the control is still inside
 * its own call.
 */
#include <gtest/gtest.h>

#include "tests/outline/grid/GridTestSupport.h"

using namespace ideora::test;

namespace {

class GridSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel = MakeKernel();
    grid = kernel->Grid();
  }
  std::unique_ptr<TestGridKernel> kernel;
  CTestGridControl* grid = nullptr;
};

struct RangeCase {
  SXGridRange given;
  bool wholeRows;
  SXGridRange stored;
};

// A bounded range gets rows and columns sorted, so 5,3 to 2,1 is stored as 2,1 to 5,3. An
// unbounded one has just its rows sorted and keeps columns 3 and 1 as given. Whole-row mode drops
// the column bound.
TEST_F(GridSelect, AddRangeNormalisesTable) {
  const RangeCase cases[] = {
      {{5, 3, 2, 1, true}, false, {2, 1, 5, 3, true}},
      {{2, 1, 5, 3, true}, false, {2, 1, 5, 3, true}},
      {{5, 3, 2, 1, false}, false, {2, 3, 5, 1, false}},
      {{4, 2, 4, 2, true}, true, {4, 2, 4, 2, false}},
  };
  for (const RangeCase& c : cases) {
    grid->ClearSelection();
    grid->SetWholeRowMode(c.wholeRows);
    const int32_t index = grid->AddRange(c.given);
    ASSERT_EQ(index, 0);
    const SXGridRange& r = grid->GetRanges()[0];
    EXPECT_EQ(r.firstRow, c.stored.firstRow);
    EXPECT_EQ(r.firstColumn, c.stored.firstColumn);
    EXPECT_EQ(r.lastRow, c.stored.lastRow);
    EXPECT_EQ(r.lastColumn, c.stored.lastColumn);
    EXPECT_EQ(r.columnBounded, c.stored.columnBounded);
  }
}

TEST_F(GridSelect, WholeRowModeSelectsEveryColumnOfTheRow) {
  grid->SetWholeRowMode(true);
  EXPECT_EQ(grid->SelectCell(4, 2), 0);
  for (int32_t c = 0; c < 4; ++c) EXPECT_TRUE(grid->IsCellSelected(4, c));
  EXPECT_FALSE(grid->IsCellSelected(3, 2));
}

TEST_F(GridSelect, SameCellTwiceIsReportedAsOneRow) {
  grid->SelectCell(3, 1);
  grid->SelectCell(3, 1);
  // The list keeps both equal ranges; GetSelectedRows is what merges them.
  EXPECT_EQ(grid->GetRanges().size(), 2u);
  std::vector<int32_t> rows;
  EXPECT_TRUE(grid->GetSelectedRows(rows));
  EXPECT_EQ(rows, std::vector<int32_t>{3});
}

TEST_F(GridSelect, ReplacingTheLastRangeWithAnEqualOneChangesNothing) {
  grid->AddRange({1, 1, 2, 2, true});
  const int reports = grid->selectionReports;
  // The corners sort to 1,1 and 2,2, equal to the last range, so nothing is replaced and the
  // returned range holds -1.
  const SXGridRange previous = grid->ReplaceLastRange({2, 2, 1, 1, true});
  EXPECT_EQ(previous.firstRow, -1);
  EXPECT_EQ(previous.lastColumn, -1);
  EXPECT_EQ(grid->selectionReports, reports);
  const SXGridRange replaced = grid->ReplaceLastRange({1, 1, 3, 3, true});
  EXPECT_EQ(replaced.lastRow, 2);
  EXPECT_EQ(grid->GetRanges().back().lastRow, 3);
}

TEST_F(GridSelect, ThreeChangesUnderAHoldGiveOneReport) {
  grid->SetHold(true);
  grid->SelectCell(1, 1);
  grid->SelectRow(2);
  grid->AddRange({3, 0, 4, 1, true});
  EXPECT_EQ(grid->selectionReports, 0);
  grid->SetHold(false);
  // The count is read after both calls, so either may deliver the one report.
  grid->FlushSelectionChange();
  EXPECT_EQ(grid->selectionReports, 1);
  grid->FlushSelectionChange();
  EXPECT_EQ(grid->selectionReports, 1);
}

TEST_F(GridSelect, FocusIsSelectedAndClearedByANegativeTarget) {
  EXPECT_TRUE(grid->SetFocusCell(2, 1, true));
  int32_t r = -1;
  int32_t c = -1;
  grid->GetFocusCell(r, c);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 1);
  EXPECT_TRUE(grid->IsCellSelected(2, 1));
  EXPECT_FALSE(grid->SetFocusCell(-1, -1, false));
  EXPECT_TRUE(grid->GetRanges().empty());
  grid->GetFocusCell(r, c);
  EXPECT_EQ(r, -1);
}

TEST_F(GridSelect, SelectAllCoversEveryRowWithAnEmptyList) {
  grid->SelectAll();
  // The 7 shows that the list gets emptied: true with no rows stands for all rows, even 1000, past
  // the control's ten valid ones.
  std::vector<int32_t> rows{7};
  EXPECT_TRUE(grid->GetSelectedRows(rows));
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(grid->IsRowSelected(1000));
  grid->ClearSelection();
  EXPECT_FALSE(grid->IsRowSelected(1));
}

TEST_F(GridSelect, HidingTheFocusedRowClearsTheFocus) {
  grid->AddColumn(10, u"a");
  CSXGridControlRow* row = grid->AddRow();
  // Focus goes by visible index, so the row needs index 3 before cell 3,0 is focused.
  row->SetVisibleIndex(3);
  grid->SetFocusCell(3, 0, true);
  row->SetVisible(false);
  EXPECT_EQ(grid->GetFocusRow(), -1);
}

}  // namespace

namespace {

// A grid whose selection listener ends the whole kernel while the grid reports.
class SelfEndingKernel : public ::testing::Test {
 protected:
  std::unique_ptr<TestGridKernel> kernel = MakeKernel();
};

TEST_F(SelfEndingKernel, AReportThatEndsTheGridStopsCleanly) {
  CTestGridControl* grid = kernel->Grid();
  grid->onSelectionChanged = [&] { kernel.reset(); };
  grid->SetFocusCell(1, 1, true);
  // The control went with the kernel, so grid dangles here and must not be used.
  EXPECT_EQ(kernel, nullptr);
}

TEST_F(SelfEndingKernel, ACommitThatEndsTheGridStopsCleanly) {
  CTestGridControl* grid = kernel->Grid();
  grid->onCommit = [&] { kernel.reset(); };
  grid->AddColumn(10, u"a");
  EXPECT_EQ(kernel, nullptr);
}

}  // namespace
