// Measuring and drawing topic text with a pinned font. Tolerances: a measured width within one
// pixel of the font's own advance, ink within two pixels of the measured box.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <cmath>

#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/IVTextHost.h"

namespace {

const SXString kText = u"{\\rtf1{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs24 Hello wide world}";

struct Ink {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  bool any() const { return right >= 0; }
};

Ink InkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 160) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
    }
  }
  return ink;
}

QImage Blank() {
  QImage image(400, 160, QImage::Format_ARGB32);
  image.fill(Qt::white);
  return image;
}

TEST(RichTextDrawing, MeasuresWithTheFontsOwnMetrics) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(12);
  const QFontMetricsF metrics(font);
  const double advance = metrics.horizontalAdvance(QStringLiteral("Hello wide world"));

  CSXRichTextService service;
  double width = 0, height = 0;
  ASSERT_TRUE(service.Measure(width, height, kText, 1000));
  EXPECT_NEAR(width, std::ceil(advance), 1.0);
  EXPECT_NEAR(height, metrics.height(), 2.0);

  // A wrap width far beyond any line keeps the one line; a negative one measures nothing wide.
  for (double huge : {1e7, 1e12}) {
    double w = 0, h = 0;
    service.Measure(w, h, kText, huge);
    EXPECT_EQ(w, width) << huge;
    EXPECT_EQ(h, height) << huge;
  }
  double negativeWidth = -1, negativeHeight = -1;
  service.Measure(negativeWidth, negativeHeight, kText, -40);
  EXPECT_EQ(negativeWidth, 0);
  EXPECT_GE(negativeHeight, 0);

  double narrowWidth = 0, narrowHeight = 0;
  service.Measure(narrowWidth, narrowHeight, kText, std::ceil(advance * 0.7));
  EXPECT_LE(narrowWidth, std::ceil(advance * 0.7));
  EXPECT_NEAR(narrowHeight, 2 * metrics.height(), 3.0);  // wrapped onto two lines

  double bigWidth = 0, bigHeight = 0;
  service.Measure(bigWidth, bigHeight,
                  u"{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs48 Hello wide world}", 1000);
  EXPECT_NEAR(bigWidth, 2 * width, 3.0);
  EXPECT_NEAR(bigHeight, 2 * height, 3.0);

  EXPECT_FALSE(service.NoteLayout(SXRectD(0, 0, 30, 40)));
  EXPECT_EQ(service.GetLastLayoutSize().x, 30);
  service.NoteLayout(SXRectD(0, 0, 50, 60));  // only once per measurement
  EXPECT_EQ(service.GetLastLayoutSize().x, 30);
}

TEST(RichTextDrawing, DrawsInsideTheMeasuredBoxAtAnyZoom) {
  CSXRichTextService service;
  double w = 0, h = 0;
  service.Measure(w, h, kText, 1000);

  QImage image = Blank();
  {
    CTKGdiPlusDraw graphics(&image);
    service.Draw(graphics, SXRectD(10, 20, 10 + w, 20 + h), nullptr);
  }
  Ink ink = InkOf(image);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.left, 12);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.right, 10 + w + 2);
  EXPECT_GE(ink.right, 10 + w - 4);
  EXPECT_LE(ink.bottom, 20 + h);

  QImage zoomed = Blank();
  {
    CTKGdiPlusDraw graphics(&zoomed);
    graphics.Scale(2, 2);
    service.Draw(graphics, SXRectD(10, 20, 10 + w, 20 + h), nullptr);
  }
  const Ink big = InkOf(zoomed);
  ASSERT_TRUE(big.any());
  EXPECT_NEAR(big.left, 2 * ink.left, 3);
  EXPECT_NEAR(big.right - big.left, 2 * (ink.right - ink.left), 4);
  EXPECT_NEAR(big.bottom - big.top, 2 * (ink.bottom - ink.top), 4);

  QImage clipped = Blank();
  {
    CTKGdiPlusDraw graphics(&clipped);
    const SXRectD clip(0, 0, 10 + w / 2, 100);
    service.Draw(graphics, SXRectD(10, 20, 10 + w, 20 + h), &clip);
  }
  const Ink half = InkOf(clipped);
  ASSERT_TRUE(half.any());
  EXPECT_LE(half.right, 10 + w / 2 + 1);
}

// An item whose RTF cannot be read is measured and drawn as what could be read of it, never
// as the item handled before it.
TEST(RichTextDrawing, AnUnreadableTextNeverShowsThePreviousItem) {
  const struct {
    const char* name;
    SXString unreadable, readable;
  } cases[] = {
      {"cut short", u"{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 Hi {\\b there",
       u"{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 Hi {\\b there}}"},
      {"nothing readable", u"{\\rtf1 \\'zz}", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSXRichTextService service;
    double w = 0, h = 0, expectedW = 0, expectedH = 0;
    service.Measure(expectedW, expectedH, c.readable, 1000);
    service.Measure(w, h, kText, 1000);
    service.Measure(w, h, c.unreadable, 1000);
    EXPECT_EQ(w, expectedW);
    EXPECT_EQ(h, expectedH);

    auto draw = [&](const SXString& text) {
      QImage image = Blank();
      CTKGdiPlusDraw graphics(&image);
      service.DrawText(graphics, SXRectD(10, 20, 300, 60), kText, nullptr);
      image.fill(Qt::white);
      service.DrawText(graphics, SXRectD(10, 20, 300, 60), text, nullptr);
      return image;
    };
    EXPECT_TRUE(draw(c.unreadable) == draw(c.readable));
  }
}

TEST(RichTextDrawing, BatchDrawsEveryQueuedTextInOnePass) {
  auto service = CreateRichTextService();
  EXPECT_EQ(service->GetDrawMode(), 1);
  QImage image = Blank();
  CTKGdiPlusDraw graphics(&image);
  const SXRectD first(10, 10, 150, 40);
  const SXRectD second(200, 100, 390, 150);
  service->DrawTextAt(graphics, first, kText, nullptr, 200);
  service->DrawTextAt(graphics, SXRectD(50, 50, 50, 90), u"skipped", nullptr, 200);
  service->DrawTextAt(graphics, second, u"{\\rtf1 {\\b second}}", nullptr, 200);
  EXPECT_EQ(service->GetBatchSize(), 3u);
  EXPECT_EQ(service->GetBatchBounds(), SXRectD(10, 10, 390, 150));
  EXPECT_FALSE(InkOf(image).any());  // queued, not drawn

  service->FlushBatch(graphics);
  EXPECT_EQ(service->GetWrapWidth(), CSXRichTextService::kInitialWrapWidth);
  auto inkIn = [&](const SXRectD& r) {
    return InkOf(image.copy(QRect(static_cast<int>(r.left), static_cast<int>(r.top),
                                  static_cast<int>(r.Width()), static_cast<int>(r.Height()))))
        .any();
  };
  EXPECT_TRUE(inkIn(first));
  EXPECT_TRUE(inkIn(second));
  EXPECT_FALSE(inkIn(SXRectD(0, 45, 190, 99)));  // the zero-width item drew nothing

  service->ClearBatch();
  EXPECT_EQ(service->GetBatchSize(), 0u);
  EXPECT_EQ(service->GetBatchBounds(), SXRectD(10, 10, 390, 150));  // bounds stay

  service->SetDrawMode(0);  // immediate: drawn at once, nothing queued
  QImage direct = Blank();
  CTKGdiPlusDraw directGraphics(&direct);
  service->DrawTextAt(directGraphics, first, kText, nullptr, 200);
  EXPECT_EQ(service->GetBatchSize(), 0u);
  EXPECT_TRUE(InkOf(direct).any());
}

// A text only drawn is laid out at its box, not measured as well: the pixels are those of a text
// loaded (and measured) and then drawn, and the natural size, asked afterwards, is the one
// measuring on loading would have given, at the wrap width of the drawing.
TEST(RichTextDrawing, DrawingWithoutMeasuringGivesThePixelsAndSizeOfMeasuringFirst) {
  struct Row {
    const char* name;
    SXString text;
    double wrap;
  };
  const Row rows[] = {
      {"one line", kText, 227},
      {"plain text", u"Plain text of a topic", 227},
      {"wrapped at a narrow width", kText, 60},
      {"paragraphs and formats",
       u"{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 First {\\b bold} line\\par "
       u"{\\i second} paragraph\\par third}",
       120},
      {"a long word broken anywhere", u"Averyveryverylongwordwithoutanybreakatall", 50},
      {"no wrap", kText, 0},
      {"empty", u"", 227},
  };
  CSXRichTextService measuring;
  CSXRichTextService drawing;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SXRectD box(10, 20, 10 + std::max(row.wrap, 40.0), 140);
    QImage before = Blank();
    QImage after = Blank();
    measuring.SetWrapWidth(row.wrap);
    drawing.SetWrapWidth(row.wrap);
    {
      CTKGdiPlusDraw graphics(&before);
      ASSERT_TRUE(measuring.SetText(row.text));
      measuring.Draw(graphics, box, nullptr);
    }
    {
      CTKGdiPlusDraw graphics(&after);
      drawing.DrawText(graphics, box, row.text, nullptr);
    }
    EXPECT_TRUE(before == after);
    // Asked after the wrap width changed, the size is still the one at the drawing's.
    drawing.SetWrapWidth(row.wrap + 37);
    EXPECT_EQ(drawing.GetHost().GetNaturalWidth(), measuring.GetHost().GetNaturalWidth());
    EXPECT_EQ(drawing.GetHost().GetNaturalHeight(), measuring.GetHost().GetNaturalHeight());
    EXPECT_EQ(drawing.GetHost().TxGetExtent(), measuring.GetHost().TxGetExtent());
  }
}

}  // namespace
