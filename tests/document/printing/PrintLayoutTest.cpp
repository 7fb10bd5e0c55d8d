/*
 * Checks how a printer's dots become a usable page area, how a map is cut into page tiles, and how
 * outline rows are shared out over pages. The pagination calls fill an SLMPrintEntry, whose
 * columns and rows hold the cuts and whose scale holds the map's size on paper. Page numbers are
 * then turned back into a tile from those same lists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "document/printing/CLMDocumentPrinting.h"
#include "framework/app/CSXApplication.h"

namespace {

struct Grid {
  size_t columns;
  size_t rows;
  bool operator==(const Grid&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Grid& g) {
  return os << g.columns << " x " << g.rows;
}

// N tiles are stored as N + 1 edges, so 3 column edges mean 2 columns. Both lists must be filled,
// since size() - 1 wraps round on an empty one.
Grid GridOf(const SLMPrintEntry& e) {
  return {e.columns.size() - 1, e.rows.size() - 1};
}

TEST(PrintArea, OneCentimetreMarginAtScreenResolution96) {
  CSXPrinterInfo info;
  info.printerDpiX = info.printerDpiY = 600;
  info.screenDpiX = info.screenDpiY = 96;
  info.printableWidthDots = 4800;  // 8 inches
  info.printableHeightDots = 6000;
  // The area is in screen dots: 1 cm is 96 / 2.54 = 37.795, and 4800 printer dots at 600 dpi are 8
  // inches, or 768.
  const SLMPrintArea a = LMComputePrintArea(1.0, info);
  EXPECT_DOUBLE_EQ(a.left, 37.79527559055118);
  EXPECT_DOUBLE_EQ(a.top, 37.79527559055118);
  EXPECT_DOUBLE_EQ(a.right, 768 - 37.79527559055118);
  EXPECT_DOUBLE_EQ(a.bottom, 960 - 37.79527559055118);
  EXPECT_TRUE(a.IsUsable());
  // Margins wider than the paper leave no page to print on.
  EXPECT_FALSE(LMComputePrintArea(11.0, info).IsUsable());
  EXPECT_FALSE(LMComputePrintArea(0.0, CSXPrinterInfo()).IsUsable());
}

TEST(PrintLayout, FitAddsColumnsAndRowsInTurn) {
  const SXRectD map(0, 0, 1000, 1000);
  struct Case {
    double pageWidth, pageHeight;
    int32_t fit;
    Grid grid;
  };
  // Each fit step adds a tile in the direction that limits the scale. For 700 x 1000 pages, one
  // tile gives min(0.7, 1.0), so a column comes next; 2 x 1 gives min(1.4, 1.0), so a row follows.
  const Case cases[] = {
      {700, 1000, 0, {1, 1}},
      {700, 1000, 1, {2, 1}},
      {700, 1000, 2, {2, 2}},
      {700, 1000, 3, {3, 2}},
      {1000, 700, 1, {1, 2}},
      {1000, 700, 3, {2, 3}},
      {700, 1000, -5, {1, 1}},
      // A page count from a file cannot ask for more than 100 tiles either way.
      {700, 1000, 1000000000, {100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pageWidth << "x" << c.pageHeight << " fit " << c.fit);
    SLMPrintEntry e;
    ASSERT_TRUE(LMPaginateMap(map, c.pageWidth, c.pageHeight, kLMPrintFit, c.fit, 1.0, e));
    EXPECT_EQ(GridOf(e), c.grid);
    // The tiles cover the map, centred, with the scale that makes the map fit.
    const double scale =
        std::min(c.pageWidth * c.grid.columns / 1000.0, c.pageHeight * c.grid.rows / 1000.0);
    EXPECT_DOUBLE_EQ(e.scale, scale);
    // Edges are in map units and may lie outside the map. Two columns of 700 at scale 1 run from
    // -200 to 1200, and the sum of 1000 shows they are centred on 500.
    EXPECT_NEAR(e.columns.front() + e.columns.back(), 1000.0, 1e-9);
    EXPECT_NEAR(e.rows.front() + e.rows.back(), 1000.0, 1e-9);
    EXPECT_NEAR(e.columns[1] - e.columns[0], c.pageWidth / scale, 1e-9);
  }
}

TEST(PrintLayout, ActualSizeAndZoomCountPageWidths) {
  struct Case {
    SXRectD map;
    int32_t size;
    double zoom;
    Grid grid;
    double scale;
  };
  // Actual size ignores the zoom, so 3.0 still gives scale 1. Zoom 2.0 makes the map 2000 wide,
  // which is 4 pages of 500.
  const Case cases[] = {
      {{0, 0, 1000, 300}, kLMPrintActualSize, 3.0, {2, 1}, 1.0},
      {{0, 0, 1000.5, 300}, kLMPrintActualSize, 1.0, {3, 1}, 1.0},
      {{-50, -50, 450, 1250}, kLMPrintActualSize, 1.0, {1, 2}, 1.0},
      {{0, 0, 1000, 300}, kLMPrintZoom, 0.5, {1, 1}, 0.5},
      {{0, 0, 1000, 300}, kLMPrintZoom, 2.0, {4, 1}, 2.0},
      // A map wider than 100 pages prints on 100, smaller.
      {{0, 0, 1e12, 300}, kLMPrintActualSize, 1.0, {100, 1}, 500 * 100 / 1e12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map.Width() << " size " << c.size);
    SLMPrintEntry e;
    ASSERT_TRUE(LMPaginateMap(c.map, 500, 800, c.size, 0, c.zoom, e));
    EXPECT_EQ(GridOf(e), c.grid);
    EXPECT_DOUBLE_EQ(e.scale, c.scale);
    EXPECT_NEAR((e.columns.front() + e.columns.back()) / 2, (c.map.left + c.map.right) / 2,
                1e-6 * std::max(1.0, c.map.Width()));
  }
}

TEST(PrintLayout, RefusesNoPageAndPrintsAnEmptyMapAsOnePage) {
  SLMPrintEntry e;
  EXPECT_FALSE(LMPaginateMap({0, 0, 100, 100}, 0, 800, kLMPrintFit, 1, 1.0, e));
  EXPECT_FALSE(LMPaginateMap({0, 0, 100, 100}, 500, -3, kLMPrintActualSize, 0, 1.0, e));
  // NaN compares false with everything, so a plain "not above zero" test would let it through.
  EXPECT_FALSE(LMPaginateMap({0, 0, 100, 100}, NAN, 800, kLMPrintActualSize, 0, 1.0, e));
  EXPECT_FALSE(LMPaginateMap({0, 0, 100, 100}, 500, 800, kLMPrintZoom, 0, 0.0, e));
  EXPECT_TRUE(e.columns.empty());
  for (int32_t size : {kLMPrintActualSize, kLMPrintZoom, kLMPrintFit}) {
    SLMPrintEntry empty;
    ASSERT_TRUE(LMPaginateMap(SXRectD(), 500, 800, size, 3, 1.0, empty));
    EXPECT_EQ(GridOf(empty), (Grid{1, 1}));
    EXPECT_DOUBLE_EQ(empty.scale, 1.0);
    EXPECT_TRUE(std::isfinite(empty.columns[1]));
  }
}

TEST(PrintLayout, PagesRunRowByRow) {
  SLMPrintEntry e;
  e.columns = {0, 1, 2, 3};
  e.rows = {0, 1, 2};
  struct Case {
    int32_t page, row, column;
  };
  // Pages count from 1. With 3 columns, page 4 is index 3, which gives row 3 / 3 = 1 and column 0.
  for (const Case& c : {Case{1, 0, 0}, Case{3, 0, 2}, Case{4, 1, 0}, Case{6, 1, 2}}) {
    int32_t row = -1;
    int32_t column = -1;
    ASSERT_TRUE(LMMapTileOfPage(e, c.page, row, column));
    EXPECT_EQ(row, c.row) << c.page;
    EXPECT_EQ(column, c.column) << c.page;
  }
  int32_t row = 0;
  int32_t column = 0;
  EXPECT_FALSE(LMMapTileOfPage(e, 7, row, column));
  EXPECT_FALSE(LMMapTileOfPage(e, 0, row, column));
}

TEST(PrintLayout, OutlinePagesNeverStartEmpty) {
  struct Case {
    std::vector<double> heights;
    std::vector<double> rows;
  };
  // Here rows holds the index of the first outline row on each page, then the row count. With a
  // page height of 100, 60 + 30 fits and another 30 does not, so page 2 starts at row 2.
  const Case cases[] = {
      {{30, 30, 30}, {0, 3}},
      {{60, 30, 30}, {0, 2, 3}},
      // The first row is taller than a page: it has page 1 to itself, no empty page before it.
      {{250, 30}, {0, 1, 2}},
      {{30, 250, 30}, {0, 1, 2, 3}},
      {{}, {0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<SLMOutlinePrintRow> rows;
    for (size_t i = 0; i < c.heights.size(); ++i)
      rows.push_back({static_cast<int32_t>(i), 10.0 * static_cast<double>(i), c.heights[i]});
    SLMPrintEntry e;
    LMPaginateOutline(rows, static_cast<int32_t>(rows.size()), 100, e);
    EXPECT_EQ(e.rows, c.rows);
    EXPECT_EQ(e.columns.size(), rows.size());
  }
}

}  // namespace
