// Geometry of the grid view: lookups by coordinate with the fixed band, hit testing, the update
// bracket, and printing through the host.

#include <gtest/gtest.h>

#include <QPrinter>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/undo/CSXStateUndoManager.h"
#include "tests/outline/page/OutlineTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

// Checks the grid's answers in content coordinates, which include the scroll offset. Each test
// fills the grid through AddRows; those that rely on exact heights call EvenRows afterwards, since
// it reaches only rows that already exist. Host has to run before printing, because the fixture
// has no window until then. HitTest returns the area but leaves row and column in the state behind
// SXGridMouse(), so they must be read before the next HitTest.
class GridView : public OutlineFixture, public ::testing::Test {
 protected:
  void AddRows(int n) {
    // Add opens a scope of its own for each row; this outer one keeps the update open so the batch
    // closes as one.
    SXGridUpdateScope scope(*grid);
    for (int i = 0; i < n; ++i) Add(Root(), u"row");
  }
  // Rows of the framework's 20 units.
  void EvenRows() {
    SXGridUpdateScope scope(*grid);
    // Starts at 1 because position 0 is the header row, which keeps its own height.
    for (int32_t i = 1; i < grid->GetVisibleRowCount(); ++i) grid->GetVisibleRow(i)->SetHeight(20);
  }
};

TEST_F(GridView, TheFixedRowStaysUnderTheClientTopWhenScrolled) {
  AddRows(60);
  Host(600, 300);
  EvenRows();
  grid->GetView().ScrollTo(0, 100);
  // 60 rows of 20 units overflow the 300-unit pane, so 100 is reachable; the coordinates below
  // hold only at this exact offset.
  ASSERT_EQ(grid->GetView().GetScrollPos().y, 100);
  int32_t position = -1;
  EXPECT_NE(grid->RowAtY(100 + 10, position), nullptr);
  EXPECT_EQ(position, 0);
  SXRectD rect;
  ASSERT_TRUE(grid->GetCellRect(0, 0, false, rect));
  EXPECT_EQ(rect.top, 100);
  // Below the band the body row at that content coordinate answers.
  grid->RowAtY(100 + 30, position);
  // With a header of 20 units, rows 1 to 5 span 20 to 120 and row 6 spans 120 to 140, which holds
  // 130.
  EXPECT_EQ(position, 6);
  int32_t r = -1;
  int32_t c = -1;
  grid->CellFromPoint(50, 110, false, r, c);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c, -1);
  grid->CellFromPoint(50, 110, true, r, c);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c, 0);
}

TEST_F(GridView, ColumnLookupByLeftEdge) {
  AddRows(2);
  Host(1000, 300);
  grid->LayoutColumns(true);
  double left = 0.0;
  ASSERT_NE(grid->GetColumnLayout(2, &left), nullptr);
  int32_t position = -1;
  grid->ColumnAtX(left, position);
  EXPECT_EQ(position, 2);
  grid->ColumnAtX(left - 0.5, position);
  EXPECT_EQ(position, 1);
  // position still holds 1 from the lookup before, so a miss has to write the -1 itself.
  grid->ColumnAtX(grid->GetTotalWidth() + 1, position);
  EXPECT_EQ(position, -1);
}

TEST_F(GridView, HitTestTolerances) {
  AddRows(3);
  Host(1000, 300);
  EvenRows();
  SXRectD cell;
  ASSERT_TRUE(grid->GetCellRect(2, 2, false, cell));
  const double cx = (cell.left + cell.right) / 2;
  // In a row 20 units high the centre is 10 from either edge, well outside the 3 units that mode 0
  // counts as edge.
  const double cy = (cell.top + cell.bottom) / 2;
  struct Case {
    double x;
    double y;
    int32_t mode;
    int32_t area;
    int32_t hitRow;
    int32_t hitColumn;
  };
  const Case cases[] = {
      {cx, cy, 0, GridHitCell, 2, 2},
      {cell.left + 3, cy, 0, GridHitColumnEdge, 2, 1},  // the column before owns the edge
      {cell.left + 4, cy, 0, GridHitCell, 2, 2},
      {cell.right - 3, cy, 0, GridHitColumnEdge, 2, 2},
      {cx, cell.top + 2, 0, GridHitRowEdge, 1, 2},
      {cx, cell.bottom - 1, 0, GridHitRowEdge, 2, 2},
      // Other modes take half the cell.
      {cell.left + 6, cy, 2, GridHitColumnEdge, 2, 1},
      {cx, cell.top + 6, 3, GridHitRowEdge, 1, 2},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(grid->HitTest(t.x, t.y, t.mode), t.area) << t.x << "," << t.y << " mode " << t.mode;
    EXPECT_EQ(SXGridMouse().hitRow, t.hitRow) << t.x << "," << t.y;
    EXPECT_EQ(SXGridMouse().hitColumn, t.hitColumn) << t.x << "," << t.y;
  }
  // Below the last row: within 3 units the last row's edge, further nothing (in mode 0).
  const double bottom = grid->GetTotalHeight();
  EXPECT_EQ(grid->HitTest(cx, bottom + 2, 0), GridHitRowEdge);
  EXPECT_EQ(SXGridMouse().hitRow, 3);
  EXPECT_EQ(grid->HitTest(cx, bottom + 3.5, 0), GridHitNone);
  EXPECT_EQ(grid->HitTest(cx, bottom + 50, 3), GridHitRowEdge);
}

TEST_F(GridView, ABatchIsOneLayoutOneUndoStepAndACancelledBatchNone) {
  NoteRecorder notes;
  grid->AddListener(&notes);
  CSXStateUndoManager* undo = kernel->GetUndoManager();
  // Drops the steps recorded during setup, so the single Undo below must empty the history if the
  // batch was one step.
  undo->ClearHistory();
  AddRows(100);
  EXPECT_EQ(notes.Count(kGridLaidOut), 1);
  EXPECT_EQ(grid->GetVisibleRowCount(), 101);
  ASSERT_TRUE(undo->Undo());
  EXPECT_FALSE(undo->CanUndo());
  EXPECT_EQ(grid->GetVisibleRowCount(), 1);
  grid->GetGridContext()->BeginUpdate();
  for (int i = 0; i < 5; ++i) grid->InsertChild(Root(), -1);
  grid->GetGridContext()->EndUpdateCancel();
  EXPECT_FALSE(undo->CanUndo());
  // The recorder is a local while the grid belongs to the fixture, so it is unregistered before it
  // goes out of scope.
  grid->RemoveListener(&notes);
}

TEST_F(GridView, PrintsThroughTheHostToPdf) {
  // Declared before the printer, so it is destroyed after it.
  TempDir dir;
  AddRows(20);
  Host(600, 300);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const auto file = dir.file("outline.pdf");
  printer.setOutputFileName(QString::fromStdString(file.string()));
  ASSERT_TRUE(window->GetHostView()->PrintTo(printer));
  EXPECT_FALSE(grid->IsPrinting());
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_GT(std::filesystem::file_size(file), 500u);
}

}  // namespace
}  // namespace ideora::test
