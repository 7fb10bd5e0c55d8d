// Painting of the draw manager: the order of what it paints, printing with header and footer,
// and fitting an area into a bitmap.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawing/manager/CSXDDrawManager.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"
#include "view/views/ISXViewService.h"

namespace {

using ideora::test::DrawKernelFixture;
using ideora::test::FakeHost;

// Writes down transforms and line heights as well, so that each drawing shows by its origin.
class PaintRecorder : public RecordingGraphics {
 public:
  bool printing = false;
  int32_t ascent = 0;
  int32_t descent = 0;
  bool IsPrinting() override { return printing; }
  // Recorded unrounded; Story() later prints the two numbers as the "at x,y" entry by which a
  // drawing is recognised.
  void Translate(double dx, double dy) override { calls.push_back({"Translate", {dx, dy}}); }
  void PushTransform() override { calls.push_back({"PushTransform", {}}); }
  void PopTransform() override { calls.push_back({"PopTransform", {}}); }
  // The numbers come from the fields, not the font. With both left at 0 a line of text has no
  // height, so a test that needs room for a header or footer must set them first.
  void GetFontMetrics(const CTKFont&, TK_FONTMETRICS& out) override {
    out.ascent = ascent;
    out.descent = descent;
  }
  // Keeps the position and the character count but not the text, so "Head" at 20,30 is compared as
  // {20, 30, 4}.
  void DrawTextAt(double x, double y, const char16_t*, int length, const CTKFont&, const CTKBrush*,
                  double*) override {
    calls.push_back({"DrawTextAt", {x, y, static_cast<double>(length)}});
  }
  // Names passed here must begin with '#', as Story() picks marks out by that first character and
  // drops operations it doesn't know.
  void Mark(const std::string& what) { calls.push_back({what, {}}); }
  // The calls that tell what was painted: marks, drawing origins, fills and clips.
  std::vector<std::string> Story() const {
    // Entries keep the order of the calls, which is what the tests compare. Coordinates are cut to
    // whole numbers. A Translate made for the page or for a fit shows as "at x,y" too, so it
    // stands in a story beside the drawings' origins.
    std::vector<std::string> out;
    for (const auto& c : calls) {
      if (c.op == "Translate") {
        out.push_back("at " + std::to_string(static_cast<int>(c.args[0])) + "," +
                      std::to_string(static_cast<int>(c.args[1])));
      } else if (c.op == "FillPath" || c.op == "PushClipRect" || c.op == "PopClip" ||
                 c.op[0] == '#') {
        out.push_back(c.op);
      }
    }
    return out;
  }
};

// Stands in for the view's service: it hands out one colour for every index and draws no frame,
// but keeps the rectangle it was given and marks the moment in the log. Without a log the
// rectangle is still kept.
class FakeService : public ideora::test::QuietViewService {
 public:
  PaintRecorder* log = nullptr;
  uint32_t colour = 0xFF102030u;
  SXRectD frame;
  uint32_t GetSystemColor(int32_t) override { return colour; }
  void DrawFrame(ITKGraphics*, const SXRectD& rect, const TK_PEN*, const CTKBrush*) override {
    frame = rect;
    if (log) log->Mark("#band");
  }
};

using ServiceHost = ideora::test::ServiceHostOf<FakeHost>;

// One object plays all three roles, so their marks land in one log in the order of painting. The
// log has to be set before the first paint, since the callbacks use it unchecked.
struct Marks : ISXDBackgroundDrawListener, ISXDPreviewPainter, ISXDToolFeedback {
  PaintRecorder* log = nullptr;
  SXRectD area;
  SXRectD visible;
  void DrawBackground(ITKGraphics*, const SXRectD& a, const SXRectD& v) override {
    area = a;
    visible = v;
    log->Mark("#background");
  }
  void PaintAll(ITKGraphics&, const SXRectD&) override { log->Mark("#preview"); }
  void DrawFeedback(ITKGraphics*) override { log->Mark("#feedback"); }
};

// Puts a and c on the lower layer and b on the upper one, although b is made between them.
// Creation order a, b, c thus differs from the expected paint order a, c, b, and a painter that
// ignored layers would be noticed.
struct PaintFixture : DrawKernelFixture {
  PaintFixture() {
    service.log = &g;
    marks.log = &g;
    host2.service = &service;
    // Goes before any drawing is made, and replaces the host for the whole life of the fixture.
    dm->SetPlatformController(&host2);
    a = NewDrawing(10, 10, 20, 20);
    Step([&] { upper = dm->AddLayer(); });
    dm->SetCurrentLayer(upper);
    b = NewDrawing(50, 10, 20, 20);
    // Back to the lower layer, so that c joins a there instead of lying above b.
    dm->SetCurrentLayer(dm->GetLayerAt(0));
    c = NewDrawing(90, 10, 20, 20);
  }
  // The members, host2 among them, are destroyed before the base part that provides dm. Detaching
  // here keeps the manager from holding a pointer to a dead host.
  ~PaintFixture() { dm->SetPlatformController(nullptr); }
  ServiceHost host2;
  FakeService service;
  Marks marks;
  PaintRecorder g;
  CSXDLayer* upper = nullptr;
  CSXDDrawing* a = nullptr;
  CSXDDrawing* b = nullptr;
  CSXDDrawing* c = nullptr;
};

TEST(DrawManagerPaint, PaintsBackgroundLayersPreviewBandThenFeedback) {
  PaintFixture f;
  // The client area is in pixels: at the zoom of 2 set below, 400 by 300 shows 200 by 150 page
  // units, the visible area expected further down.
  f.host2.client = {0, 0, 400, 300};
  f.dm->SetBackgroundListener(&f.marks);
  f.dm->ConnectPreviewPainter(&f.marks);
  f.dm->SetToolFeedback(&f.marks);
  f.dm->GetZoomRecord()->scaleX = 2.0;
  f.dm->GetZoomRecord()->scaleY = 2.0;
  f.dm->SetRubberBand({5, 6, 25, 36});
  f.dm->Draw(&f.g, SXRectD(0, 0, 200, 150));
  // Layer 0 (a, then c) before layer 1 (b); the band inside the clip of the visible area.
  EXPECT_EQ(f.g.Story(),
            (std::vector<std::string>{"#background", "PushClipRect", "at 10,10", "at 90,10",
                                      "at 50,10", "#preview", "#band", "PopClip", "#feedback"}));
  EXPECT_EQ(f.marks.area, SXRectD(0, 0, 200, 150));
  EXPECT_EQ(f.marks.visible, SXRectD(0, 0, 200, 150));
  // The band is drawn in view pixels under an inverse scale.
  EXPECT_EQ(f.service.frame, SXRectD(10, 12, 50, 72));
  ASSERT_FALSE(f.g.Named("Scale").empty());
  EXPECT_EQ(f.g.Named("Scale").back().args, (std::vector<double>{0.5, 0.5}));
}

TEST(DrawManagerPaint, FillsWithTheServiceColourOrWhiteAndSkipsHiddenLayers) {
  struct Case {
    const char* what;
    bool service;
    bool hideUpper;
    std::vector<std::string> story;
  };
  const Case cases[] = {
      {"service colour", true, false, {"FillPath", "at 10,10", "at 90,10", "at 50,10", "#band"}},
      {"white without a service", false, true, {"FillPath", "at 10,10", "at 90,10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaintFixture f;
    // The manager keeps the same host, which now has no service to offer, so both the colour and
    // the band must do without it.
    if (!c.service) f.host2.service = nullptr;
    if (c.hideUpper) f.Step([&] { f.upper->SetVisible(false); });
    f.dm->SetRubberBand({5, 5, 20, 20});
    const SXRectD area(0, 0, 300, 200);
    EXPECT_FALSE(f.dm->Paint(f.g, &area));
    // The service draws the band (nothing does without one); no clip without a background.
    EXPECT_EQ(f.g.Story(), c.story);
    ASSERT_EQ(f.g.brushes.size(), 1u);
    EXPECT_EQ(f.g.Named("AddRectangle").front().args, (std::vector<double>{0, 0, 300, 200}));
  }
}

TEST(DrawManagerPaint, PrintingPaintsNoBackgroundAndNoBandInsideTheMargins) {
  struct Case {
    const char* what;
    const char16_t* header;
    const char16_t* footer;
    SXRectD printable;
    std::vector<std::string> story;
  };
  const Case cases[] = {
      {"no header or footer",
       u"",
       u"",
       {20, 30, 580, 770},
       {"PushClipRect", "at 20,30", "at 10,10", "at 90,10", "at 50,10", "PopClip"}},
      {"header and footer",
       u"Head",
       u"Foot",
       {20, 45, 580, 755},
       {"PushClipRect", "at 20,45", "at 10,10", "at 90,10", "at 50,10", "PopClip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaintFixture f;
    PaintRecorder screen;
    screen.ascent = 12;
    screen.descent = 3;
    // Header and footer are measured on the host's graphics. The recorder that is printed to keeps
    // metrics of 0, so the 15 can only come from this one.
    f.host2.graphics = &screen;
    SXDPageSetup setup;
    setup.pageWidth = 600;
    setup.pageHeight = 800;
    setup.margins = {20, 30, 20, 30};
    setup.header = c.header;
    setup.footer = c.footer;
    f.dm->SetPageSetup(setup);
    // Set only to show that printing leaves it out: no "#band" may appear in the story.
    f.dm->SetRubberBand({5, 5, 20, 20});
    // Works out the printable area from the page setup, so it follows SetPageSetup() and comes
    // before PrintPage().
    f.dm->OnBeginPrinting();
    EXPECT_EQ(f.dm->GetPrintableArea(), c.printable);
    f.g.printing = true;
    f.dm->PrintPage(1, &f.g);
    EXPECT_EQ(f.g.Story(), c.story);
    const SXRectD& p = c.printable;
    // Clip arguments are x, y, width and height. For 20,30,580,770 they are 19, 29, 558 and 738.
    EXPECT_EQ(f.g.Named("PushClipRect").front().args,
              (std::vector<double>{p.left - 1, p.top - 1, p.Width() - 2, p.Height() - 2}));
    const auto texts = f.g.Named("DrawTextAt");
    if (c.header[0]) {
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[0].args, (std::vector<double>{20, 30, 4}));
      EXPECT_EQ(texts[1].args, (std::vector<double>{20, 755, 4}));
    } else {
      EXPECT_TRUE(texts.empty());
    }
  }
}

TEST(DrawManagerPaint, PrintsAPageToPdfHeadless) {
  ideora::test::TempDir dir;
  PaintFixture f;
  SXDPageSetup setup;
  setup.pageWidth = 600;
  setup.pageHeight = 800;
  setup.margins = {20, 20, 20, 20};
  setup.header = u"Page";
  setup.headerFont = CTKFont(u"DejaVu Sans", 14, 0, TKUnitWorld);
  f.dm->SetPageSetup(setup);
  const std::string path = dir.file("page.pdf").string();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  {
    // The inner block ends the painter before the file is read; until then the PDF isn't
    // completely written.
    QPainter painter(&printer);
    ASSERT_TRUE(painter.isActive());
    CTKGdiPlusDraw g(&painter, true);
    f.host2.graphics = &g;
    f.dm->OnBeginPrinting();
    EXPECT_GT(f.dm->GetHeaderArea().Height(), 0.0);
    f.dm->PrintPage(1, &g);
    // The graphics object dies with this block while the fixture lives on, so the host must let go
    // of it here.
    f.host2.graphics = nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A search from the end limited to position 0 tests whether the file starts with these
  // characters.
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
  EXPECT_NE(pdf.find("/Type /Page"), std::string::npos);
}

TEST(DrawManagerPaint, FitsTheAreaCentredAndScaledIntoTheTarget) {
  struct Case {
    SXRectD target, area, margins;
    double dx, dy, k;
  };
  // The smaller ratio of room to area gives k, and the rest is split evenly. In the third case
  // margins of 10 leave 200 by 100 for an area of 100 by 100: k is 1, dx is 10 + (200 - 100) / 2 =
  // 60 and dy is 10. In the second, dx is -200 because the area's left edge of 100 is scaled by 2.
  const Case cases[] = {
      {{0, 0, 400, 400}, {0, 0, 200, 100}, {0, 0, 0, 0}, 0, 100, 2},
      {{0, 0, 400, 400}, {100, 50, 300, 150}, {0, 0, 0, 0}, -200, 0, 2},
      {{0, 0, 220, 120}, {0, 0, 100, 100}, {10, 10, 10, 10}, 60, 10, 1},
  };
  for (const Case& c : cases) {
    PaintRecorder g;
    EXPECT_TRUE(CSXDDrawManager::FitToTarget(g, c.target, c.area, c.margins));
    ASSERT_EQ(g.calls.size(), 2u);
    EXPECT_EQ(g.calls[0].args, (std::vector<double>{c.dx, c.dy}));
    EXPECT_EQ(g.calls[1].args, (std::vector<double>{c.k, c.k}));
  }
  // Shared by all the refused fits below, so the final check proves that none of them left a
  // transform behind.
  PaintRecorder g;
  EXPECT_FALSE(CSXDDrawManager::FitToTarget(g, {0, 0, 400, 400}, {0, 0, 0, 0}, {}));
  // No width is enough to refuse, even with a height of 75.
  EXPECT_FALSE(CSXDDrawManager::FitToTarget(g, {0, 0, 400, 400}, {5, 5, 5, 80}, {}));
  // Margins as wide or as tall as the target, or wider, leave no room: nothing is fitted, and
  // nothing mirrored.
  const SXRectD tooWide[] = {{300, 0, 300, 0}, {0, 250, 0, 250}, {200, 0, 200, 0}, {0, 0, 0, 400}};
  for (const SXRectD& margins : tooWide) {
    EXPECT_FALSE(CSXDDrawManager::FitToTarget(g, {0, 0, 400, 400}, {0, 0, 200, 100}, margins))
        << margins.left << " " << margins.top;
  }
  EXPECT_TRUE(g.calls.empty());
}

TEST(DrawManagerPaint, RendersIntoABitmapWithOutListAndFilter) {
  PaintFixture f;
  f.dm->Select(f.c);
  // Selected only: the content is c alone; the out list has it, the filter keeps it unpainted.
  std::vector<CSXDDrawing*> out;
  // The filter names the drawings that may be painted. It holds only a, while the selection holds
  // only c, so nothing passes both.
  const std::vector<CSXDDrawing*> filter{f.a};
  EXPECT_TRUE(f.dm->RenderInto(f.g, {0, 0, 400, 400}, {}, true, nullptr, &out, &filter));
  EXPECT_EQ(out, (std::vector<CSXDDrawing*>{f.c}));
  EXPECT_TRUE(f.g.Named("Translate").size() == 1u);  // the fit only
  EXPECT_FALSE(f.dm->IsRenderingToBitmap());
  // The whole content, no filter: every drawing in layer order.
  PaintRecorder all;
  // Empties what the first call collected, so the comparison below sees this call's drawings
  // alone.
  out.clear();
  const SXRectD area(0, 0, 200, 100);
  EXPECT_TRUE(f.dm->RenderInto(all, {0, 0, 400, 400}, {}, false, &area, &out, nullptr));
  EXPECT_EQ(out, (std::vector<CSXDDrawing*>{f.a, f.c, f.b}));
  EXPECT_EQ(all.Story(),
            (std::vector<std::string>{"at 0,100", "at 10,10", "at 90,10", "at 50,10"}));
  // Into a real bitmap, scale 2 and offset y 100 end up in the painter's transform.
  TKBMContext bitmap;
  ASSERT_TRUE(bitmap.Create(400, 400));
  EXPECT_TRUE(f.dm->RenderToBitmap(bitmap, {}, false, &area, nullptr, nullptr));
  CTKGdiPlusDraw g(bitmap);
  ASSERT_TRUE(CSXDDrawManager::FitToTarget(g, {0, 0, 400, 400}, area, {}));
  // The move comes before the scale, so dy stays 100; the other way round it would be doubled to
  // 200.
  EXPECT_DOUBLE_EQ(g.GetTransform().m11(), 2.0);
  EXPECT_DOUBLE_EQ(g.GetTransform().dy(), 100.0);
}

TEST(DrawManagerPaint, AnEmptyPageRendersNothing) {
  DrawKernelFixture f;
  TKBMContext bitmap;
  ASSERT_TRUE(bitmap.Create(64, 64));
  const QImage before = bitmap.Image();
  std::vector<CSXDDrawing*> out;
  EXPECT_FALSE(f.dm->RenderToBitmap(bitmap, {}, false, nullptr, &out, nullptr));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(bitmap.Image(), before);
  PaintRecorder g;
  // An area given explicitly but without width is refused as well, before a single call reaches
  // the graphics.
  const SXRectD flat(10, 10, 10, 50);
  EXPECT_FALSE(f.dm->RenderInto(g, {0, 0, 64, 64}, {}, false, &flat, nullptr, nullptr));
  EXPECT_TRUE(g.calls.empty());
  // The flag must be down after a refused render too, not just after a finished one.
  EXPECT_FALSE(f.dm->IsRenderingToBitmap());
}

}  // namespace
