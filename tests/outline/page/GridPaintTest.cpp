// What the grid paints: probes of a rendered outline and of the drawing calls.

#include <gtest/gtest.h>

#include <QImage>

#include "outline/grid/CSXGridControlPaint.h"
#include "tests/outline/page/OutlineTestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"
#include "view/graphics/TKBMContext.h"

namespace ideora::test {
namespace {

// Keeps the points of each polyline, then passes the call on so that the base class's own log
// stays complete.
class PointRecorder : public RecordingGraphics {
 public:
  std::vector<std::vector<SXPointD>> polylines;
  void AddPolyline(const SXPointD* points, int count) override {
    polylines.emplace_back(points, points + count);
    RecordingGraphics::AddPolyline(points, count);
  }
};

class GridPaint : public OutlineFixture, public ::testing::Test {
 protected:
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) Add(Root(), u"row");
  }
  // Fractions are cut off, so 119.7 reads pixel 119.
  QColor PixelAt(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
  }
};

TEST_F(GridPaint, BodyRowsAlternateWhiteAndBlue) {
  AddRows(4);
  Host(700, 300);
  // Renders the viewport at once, without waiting for a paint event.
  const QImage image = Viewport()->grab().toImage();
  for (int32_t position = 1; position <= 4; ++position) {
    SXRectD cell;
    ASSERT_TRUE(grid->GetCellRect(position, 3, false, cell));
    // The row's text is in column 0, so a probe in column 3, away from the cell's edges, meets the
    // background.
    const QColor c = PixelAt(image, cell.left + 10, cell.top + cell.Height() / 2);
    const QColor expected = position % 2 == 0 ? QColor(232, 237, 255) : QColor(255, 255, 255);
    EXPECT_EQ(c, expected) << "visible position " << position;
  }
}

TEST_F(GridPaint, HorizontalGridLineSitsOnTheRowsLastPixel) {
  AddRows(6);
  Host(700, 300);
  {
    // Rows of 20 units, as the framework grid makes them (the outline fits them to the text).
    SXGridUpdateScope scope(*grid);
    // Starts at 1 to leave the header's height alone.
    for (int32_t i = 1; i < grid->GetVisibleRowCount(); ++i) grid->GetVisibleRow(i)->SetHeight(20);
  }
  double top = 0.0;
  CSXGridControlRow* row = grid->GetRowLayout(5, &top);
  ASSERT_NE(row, nullptr);
  // The header and rows 1 to 4, at 20 units each, put row 5 at 100. It covers 100 to 120, so its
  // last pixel line is 119.
  ASSERT_EQ(top, 100.0);
  ASSERT_EQ(row->GetHeight(), 20.0);
  RecordingGraphics g;
  SXRectD update(0, 0, 700, 300);
  grid->DrawContent(g, &update);
  bool found = false;
  for (const RecordedCall& c : g.Named("AddLine"))
    if (c.args[1] == 119.0 && c.args[3] == 119.0) found = true;
  EXPECT_TRUE(found);
}

TEST_F(GridPaint, SortMarkPointsUpForAscendingAndDownForDescending) {
  PointRecorder g;
  const SXRectD cell(100, 10, 200, 30);
  grid->DrawSortMark(g, cell, 0);
  grid->DrawSortMark(g, cell, 1);
  ASSERT_EQ(g.polylines.size(), 2u);
  // With the cell's right at 200 and bottom at 30, the mark ends 4 units inside both, at 196 and
  // 26. It is 8 wide and 6 high with its tip at 192; y grows downwards, so a tip at 20 points up.
  const std::vector<SXPointD> up{{196, 26}, {188, 26}, {192, 20}};
  const std::vector<SXPointD> down{{196, 20}, {188, 20}, {192, 26}};
  EXPECT_EQ(g.polylines[0], up);
  EXPECT_EQ(g.polylines[1], down);
}

TEST_F(GridPaint, FocusedHeaderCellUsesStateFiveOnScreenAndFourOnPaper) {
  AddRows(3);
  // One fixed column makes the cells of column 0 header cells, the kind whose state is asked for
  // here.
  grid->SetFixedColumnCount(1);
  Host(700, 300);
  ASSERT_TRUE(grid->SetFocusCell(2, 0, true, true));
  CSXGridControlCell* focused = grid->GetCellAt(2, 0);
  CSXGridControlCell* other = grid->GetCellAt(1, 0);
  EXPECT_EQ(grid->HeaderStateOf(focused), 5);
  EXPECT_EQ(grid->HeaderStateOf(other), 4);
  ASSERT_TRUE(grid->BeginPrinting(SXRectD(0, 0, 500, 800)));
  // The focus has not moved; printing alone turns 5 into 4.
  EXPECT_EQ(grid->HeaderStateOf(focused), 4);
  grid->EndPrinting();
  // The framework's cell painting draws the look of that state.
  RecordingGraphics g;
  SXRectD rect;
  ASSERT_TRUE(grid->GetCellRect(2, 0, false, rect));
  // The qualified call skips any override in the outline's own class and runs the framework's
  // painting directly.
  grid->CSXGridControlCustom::DrawCell(g, rect, 2, 0, focused, true);
  ASSERT_FALSE(g.brushes.empty());
  EXPECT_EQ(g.brushes.front().foreground.Red(), 200);
}

TEST_F(GridPaint, PrintScaleFitsEightyPercentOfThePage) {
  AddRows(3);
  Host(700, 300);
  const double total = grid->GetTotalWidth();
  // A grid twice as wide as the page, on one page across, with height to spare.
  ASSERT_TRUE(grid->BeginPrinting(SXRectD(0, 0, total / 2, 10000)));
  // The page is half the grid's width, and 80 percent of one half is 0.4. The height has room to
  // spare, so the width sets both scales.
  EXPECT_DOUBLE_EQ(grid->GetPrintState().scaleX, 0.4);
  EXPECT_DOUBLE_EQ(grid->GetPrintState().scaleY, 0.4);
  grid->SetPrintPages(2, 1);
  // Pages count from 0, so page 1 is the second of two across and starts halfway through the
  // grid's width.
  grid->PreparePage(1);
  EXPECT_TRUE(grid->GetPrintState().left);
  EXPECT_FALSE(grid->GetPrintState().right);
  EXPECT_EQ(grid->GetPrintState().originX, total / 2);
  grid->EndPrinting();
}

TEST_F(GridPaint, AGridWithoutDisplayedColumnsPrintsNothing) {
  // A separate, unhosted fixture, so hiding its columns does not touch the grid of the test class.
  OutlineFixture empty;
  // No column is shown: nothing to scale, nothing drawn.
  for (int32_t c = 0; c < empty.grid->GetColumnCount(); ++c)
    empty.grid->GetColumnHeader(c)->ApplyHeaderValue(-1);
  // The total width is worked out by the layout, so it has to run after the columns are hidden.
  empty.grid->LayoutColumns(true);
  ASSERT_EQ(empty.grid->GetTotalWidth(), 0.0);
  EXPECT_FALSE(empty.grid->BeginPrinting(SXRectD(0, 0, 500, 800)));
  RecordingGraphics g;
  // Printing was refused, yet the page call must still be harmless and draw nothing.
  empty.grid->PrintPage(0, g);
  EXPECT_TRUE(g.calls.empty());
}

TEST_F(GridPaint, LastVisibleRowGetsAClosingLineTwoUnitsBelow) {
  AddRows(2);
  Host(700, 300);
  double top = 0.0;
  CSXGridControlRow* last = grid->GetRowLayout(2, &top);
  ASSERT_NE(last, nullptr);
  RecordingGraphics g;
  SXRectD rect;
  ASSERT_TRUE(grid->GetCellRect(2, 1, false, rect));
  // The rectangle was looked up by visible position 2, but this call takes the row's number, which
  // need not be the same.
  grid->DrawCell(g, rect, last->GetRowNumber(), 1, last->GetCell(1), false);
  bool found = false;
  for (const RecordedCall& c : g.Named("AddLine"))
    if (c.args[1] == rect.bottom + 2 && c.args[3] == rect.bottom + 2) found = true;
  EXPECT_TRUE(found);
}

TEST_F(GridPaint, ExpandPicturesComeFromTheStandInUntilTheMapHasThem) {
  // An expanded node gets the minus and a collapsed one the plus.
  const TKBMContext* expanded = grid->GetExpandPicture(true);
  const TKBMContext* collapsed = grid->GetExpandPicture(false);
  ASSERT_NE(expanded, nullptr);
  ASSERT_NE(collapsed, nullptr);
  EXPECT_NE(expanded, collapsed);
  // The plus has a vertical stroke through the middle; the minus has none.
  EXPECT_NE(collapsed->Image().pixelColor(5, 3), expanded->Image().pixelColor(5, 3));
}

}  // namespace
}  // namespace ideora::test
