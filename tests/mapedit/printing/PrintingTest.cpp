/*
 * Prints maps, text notes and outlines without a real printer and checks how they are split into
 * pages and what lands on them. A test usually describes the paper with FakePrinter, sets the
 * print properties, picks the content with LMSetPrintContent and then counts pages; the count lays
 * the content out into the column and row edges of the print entry. Single pages are painted into
 * white images whose pixels are examined, and one test writes a whole PDF through Qt. The
 * fixture's page holds a central topic with three subtopics.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/printing/CLMDocumentPrinting.h"
#include "framework/app/CSXApplication.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/platform/SXMessageBox.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/printing/LMPrintContent.h"
#include "outline/page/CLMGridControl.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/platform/CWSXViewWin.h"

namespace ideora::test {
namespace {

// Counts page objects by searching the raw bytes of the file, which works as long as their
// dictionaries are written uncompressed with a single space after /Type. The page tree's own /Type
// /Pages starts with the same eleven characters, so twelve are compared to leave it out. A file
// that cannot be read counts as 0 pages.
int CountPdfPages(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string pdf = s.str();
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  return pages;
}

// A printer of 96 dpi, so that map units and printer dots are the same.
void FakePrinter(double width, double height) {
  // This is the application's own record, changed in place: it keeps these values after the test,
  // until the next call. It is reset first so that no field of an earlier printer remains.
  CSXPrinterInfo& info = GetSXApplication()->GetPrinterInfo();
  info = CSXPrinterInfo();
  info.printerDpiX = info.printerDpiY = 96;
  info.screenDpiX = info.screenDpiY = 96;
  info.printableWidthDots = width;
  info.printableHeightDots = height;
}

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    ILMBranchPos* central = m.Central(page);
    for (const char16_t* name : {u"One", u"Two", u"Three"}) m.AddTopic(central, name);
    map = m.views->GetDrawManager(CLMViewManager::PageIdOf(page));
    ASSERT_NE(map, nullptr);
  }
  // The margin is in centimetres: 1.0 is about 37.8 dots at 96 dpi. For the map, a fit of 0 gives
  // one page, 1 gives two and 3 gives six. A later page count picks up new values without the
  // content being set again.
  void SetPrintProperties(int32_t size, int32_t fit, double margin, bool marks) {
    m.Command([&] {
      CSXKernelProperty* p = m.doc->GetProperties();
      p->SetInt(kPropPrintSize, size);
      p->SetInt(kPropPrintFit, fit);
      p->SetDouble(kPropPrintMargin, margin);
      p->SetBool(kPropPrintCuttingMarks, marks);
    });
  }
  CLMDocumentPrinting& Printer() { return m.doc->GetPrinting(); }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraDrawManager* map = nullptr;
  TempDir dir;
};

TEST_F(Printing, MapFittedToThreePagesPrintsSixPortraitPagesToPdfHeadless) {
  SetPrintProperties(kLMPrintFit, 3, 1.0, true);
  ASSERT_TRUE(LMSetPrintContent(*m.doc, kLMPrintMap));
  ASSERT_EQ(Printer().GetEntries().size(), 1u);
  EXPECT_EQ(Printer().GetEntries().front().view, map);

  CWSXViewWin win;
  // The map listens to the host view only for the time of the print, and is removed while the
  // window still exists.
  win.GetHostView()->AddListener(static_cast<CSXView*>(map));
  const auto file = dir.file("map.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setOutputFileName(QString::fromStdString(file.string()));
  ASSERT_TRUE(win.GetHostView()->PrintTo(printer));
  win.GetHostView()->RemoveListener(static_cast<CSXView*>(map));
  EXPECT_EQ(CountPdfPages(file), 6);
  const SLMPrintEntry& entry = Printer().GetEntries().front();
  // Columns and rows hold edges, one more than there are tiles: 4 and 3 edges make 3 by 2 tiles,
  // which are the 6 pages.
  EXPECT_EQ(entry.columns.size(), 4u);
  EXPECT_EQ(entry.rows.size(), 3u);
  EXPECT_EQ(entry.lastPage, 6);

  int32_t start = 0;
  Printer().SetPreviewedView(map);
  Printer().GetPreviewPage(&start);
  EXPECT_EQ(start, 1);
}

TEST_F(Printing, CuttingMarksOnlyOnEdgesSharedWithAnotherTile) {
  FakePrinter(400, 600);
  SetPrintProperties(kLMPrintFit, 1, 1.0, true);
  ASSERT_TRUE(LMSetPrintContent(*m.doc, kLMPrintMap));
  ASSERT_EQ(Printer().CountPrintPages(), 2);
  const SLMPrintArea area = Printer().GetPrintArea();
  auto printPage = [&](int32_t number) {
    QImage image(400, 600, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before anything is painted or compared.
    image.fill(Qt::white);
    QPainter painter(&image);
    CTKGdiPlusDraw g(&painter, true);
    Printer().PrintPage(number, &g);
    // Painting has to end before the image is handed back, as the painter still works on it until
    // then.
    painter.end();
    return image;
  };
  auto dark = [](const QImage& image, double x, double y) {
    return qGray(image.pixel(static_cast<int>(x), static_cast<int>(y))) < 128;
  };
  const QImage first = printPage(1);
  const QImage second = printPage(2);
  const double midY = (area.top + area.bottom) / 2;
  // The two tiles lie side by side, so they share the right edge of the first and the left edge of
  // the second. The marks are looked for halfway down those edges.
  EXPECT_TRUE(dark(first, area.right, midY));
  EXPECT_FALSE(dark(first, area.left, midY));
  EXPECT_TRUE(dark(second, area.left, midY));
  EXPECT_FALSE(dark(second, area.right, midY));
  // Something of the map is printed inside the margins, nothing outside them.
  int inked = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 400; ++x)
      if (first.pixel(x, y) != qRgb(255, 255, 255)) {
        ++inked;
        // One dot of slack on either side covers a mark that is drawn on the edge itself.
        EXPECT_GE(x, static_cast<int>(area.left) - 1);
        EXPECT_LE(x, static_cast<int>(area.right) + 1);
      }
  // A line one dot wide down the whole page has at most 600 dots, so more than that cannot come
  // from such a mark alone.
  EXPECT_GT(inked, 600);

  SetPrintProperties(kLMPrintFit, 0, 1.0, true);
  ASSERT_EQ(Printer().CountPrintPages(), 1);
  const QImage single = printPage(1);
  // A single page has no neighbour and so no marks. The samples are taken two dots from a corner,
  // away from the middle of the page where the map lies.
  EXPECT_FALSE(dark(single, area.right, area.top + 2));
  EXPECT_FALSE(dark(single, area.left, area.bottom - 2));
}

// A map fitted to one page fills the page along one side and is centred on the other, its
// strokes whole: nothing is drawn on the outermost dots of the printable area, where the
// printer's clip would cut it.
TEST_F(Printing, AMapFittedToOnePageLiesWholeInsideThePrintableArea) {
  struct Case {
    int width, height;
    double margin;
  };
  for (const Case c :
       {Case{400, 600, 0.0}, Case{600, 400, 0.0}, Case{600, 400, 1.0}, Case{1000, 300, 0.5}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " margin " << c.margin);
    FakePrinter(c.width, c.height);
    SetPrintProperties(kLMPrintFit, 0, c.margin, false);
    ASSERT_TRUE(LMSetPrintContent(*m.doc, kLMPrintMap));
    ASSERT_EQ(Printer().CountPrintPages(), 1);
    const SLMPrintArea area = Printer().GetPrintArea();
    QImage image(c.width, c.height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CTKGdiPlusDraw g(&painter, true);
    Printer().PrintPage(1, &g);
    painter.end();
    // Strokes, texts and fills of the topics; the pale page ground is not counted.
    int left = c.width, top = c.height, right = -1, bottom = -1;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (qGray(image.pixel(x, y)) < 225) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0);
    // These are the outermost dots that lie wholly inside the area. An area from 37.8 to 562.2
    // gives 38 and 561, since dot 561 ends at 562. Ink has to stay off these dots too, hence the
    // strict comparisons.
    const int areaLeft = static_cast<int>(std::ceil(area.left));
    const int areaTop = static_cast<int>(std::ceil(area.top));
    const int areaRight = static_cast<int>(std::floor(area.right)) - 1;
    const int areaBottom = static_cast<int>(std::floor(area.bottom)) - 1;
    EXPECT_GT(left, areaLeft);
    EXPECT_GT(top, areaTop);
    EXPECT_LT(right, areaRight);
    EXPECT_LT(bottom, areaBottom);
    // Fitted: one side nearly fills the area, and the map sits in the middle of both.
    const double fillX = (right - left + 1) / area.Width();
    const double fillY = (bottom - top + 1) / area.Height();
    // Only the tighter direction has to fill the area. The gaps on opposite sides may differ by 5
    // percent of the area's width or height.
    EXPECT_GT(std::max(fillX, fillY), 0.9);
    EXPECT_NEAR(left - areaLeft, areaRight - right, 0.05 * area.Width());
    EXPECT_NEAR(top - areaTop, areaBottom - bottom, 0.05 * area.Height());
  }
}

TEST_F(Printing, RefusesAPageWithoutRoomAndPrintsAnEmptyMapAsOnePage) {
  FakePrinter(400, 600);
  // A 6 cm margin is wider than half the paper: no room is left.
  SetPrintProperties(kLMPrintFit, 3, 6.0, false);
  // Setting the content succeeds even without room, and it is the page count that turns out as 0.
  // On this paper 6 cm are about 227 dots, more than half of the 400.
  ASSERT_TRUE(LMSetPrintContent(*m.doc, kLMPrintMap));
  EXPECT_EQ(Printer().CountPrintPages(), 0);

  SetPrintProperties(kLMPrintFit, 3, 0.0, false);
  // Declared before the kernel that is given its address, so it is destroyed after it.
  CSXStateUndoManager undo;
  CLMIdeoraDrawKernel kernel(&undo);
  kernel.InitializeKernel();
  auto* empty = kernel.GetMapDrawManager();
  ASSERT_NE(empty, nullptr);
  Printer().SetPrintContent(kLMPrintMap, empty, nullptr, nullptr);
  EXPECT_EQ(Printer().CountPrintPages(), 1);
  QImage image(400, 600, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CTKGdiPlusDraw g(&painter, true);
  Printer().PrintPage(1, &g);
  painter.end();

  // Content kind 7 gives no entry even with a valid map. It also drops the entry for the empty map
  // before the local kernel that owns that map is destroyed.
  Printer().SetPrintContent(7, map, nullptr, nullptr);
  EXPECT_TRUE(Printer().GetEntries().empty());
  EXPECT_EQ(Printer().CountPrintPages(), 0);
}

TEST_F(Printing, TextNotesWithoutNotesSayInsteadOfPrinting) {
  FakePrinter(400, 600);
  SetPrintProperties(kLMPrintActualSize, 0, 0.0, false);
  CSXHeadlessMessageBoxPresenter presenter;
  CSXMessageBoxPresenterScope scope(&presenter);
  ASSERT_TRUE(LMSetPrintContent(*m.doc, kLMPrintTextNotes));
  EXPECT_EQ(Printer().CountPrintPages(), 0);
  // Setting the content and counting its pages together show one message, not one each.
  ASSERT_EQ(presenter.Requests().size(), 1u);
  EXPECT_EQ(presenter.Requests().front().text, u"Text Notes were not found in the document");

  ILMBranchPos* central = m.Central(page);
  m.Command([&] { central->GetBranch()->GetTask()->SetNote(u"Bring the figures"); });
  presenter.Clear();
  // The content is not set again after the note is added: the count itself gathers the notes anew.
  EXPECT_EQ(Printer().CountPrintPages(), 1);
  EXPECT_TRUE(presenter.Requests().empty());
  ASSERT_EQ(Printer().GetNotesLines().size(), 1u);
  EXPECT_EQ(Printer().GetNotesLines().front().note, u"Bring the figures");
}

TEST_F(Printing, OutlineRowsTallerThanThePageEachTakeOnePageAndNoneIsEmpty) {
  CLMViewData* view = m.views->GetViewData(CLMViewManager::PageIdOf(page));
  CLMGridControl* grid = view->GetGridKernel()->GetGridControl();
  // The page's controller keeps the rows.
  grid->RecalcRowLayout();
  ASSERT_TRUE(LMSetPrintContent(*m.doc, kLMPrintOutline));
  CLMGridOutlinePrintSource source(*grid);
  int32_t printed = 0;
  // Not every row of the source need be printed, so the printed ones are counted one by one
  // instead of taking the row count.
  for (int32_t i = 0; i < source.GetRowCount(); ++i) printed += source.IsRowPrinted(i) ? 1 : 0;
  ASSERT_EQ(printed, 4);  // the central topic and its three subtopics

  // A page as high as a line or two: every row is taller than what is left.
  FakePrinter(400, 20);
  const int32_t pages = Printer().CountPrintPages();
  const SLMPrintEntry& entry = Printer().GetEntries().front();
  EXPECT_EQ(pages, 4);
  ASSERT_EQ(entry.rows.size(), 5u);
  // Strictly rising edges mean that each of the four pages holds at least one row, even though no
  // row fits the height of 20 dots.
  for (size_t i = 1; i < entry.rows.size(); ++i) EXPECT_GT(entry.rows[i], entry.rows[i - 1]);

  FakePrinter(400, 600);
  // The same entry is laid out again for the taller paper, and the reference taken above is used
  // to read the new columns.
  EXPECT_EQ(Printer().CountPrintPages(), 1);
  // Subtopics are indented one centimetre below the central topic.
  ASSERT_EQ(entry.columns.size(), 4u);
  EXPECT_DOUBLE_EQ(entry.columns[1] - entry.columns[0], 96 * 0.39370078740157477);
  QImage image(400, 600, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    // The inner block destroys the painter before the image is compared.
    QPainter painter(&image);
    CTKGdiPlusDraw g(&painter, true);
    Printer().PrintPage(1, &g);
  }
  EXPECT_NE(image, [] {
    QImage white(400, 600, QImage::Format_ARGB32);
    white.fill(Qt::white);
    return white;
  }());
}

}  // namespace
}  // namespace ideora::test
