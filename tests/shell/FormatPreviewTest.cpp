/*
 * Renders format previews into small images and judges them by where dark pixels land. A test
 * fills an image through a painter, then measures the dark rows or columns that come out. The
 * painter sits in an inner block so that it is destroyed before the image is read. Antialiasing is
 * switched off where exact widths or colours count, since blended edges would shift the 128 grey
 * threshold.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "document/startup/LMStartup.h"
#include "shell/format/LMFormatPreview.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"

using namespace lmpreview;

namespace {

QImage Canvas(int width, int height, int dpi = 96) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::white);
  // Adding 0.5 before the cast rounds to the nearest dot per metre: 96 dpi gives 3779.53, stored
  // as 3780.
  image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
  image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
  return image;
}

bool Dark(const QImage& image, int x, int y) {
  return qGray(image.pixel(x, y)) < 128;
}

int DarkRowsInColumn(const QImage& image, int x) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) n += Dark(image, x, y);
  return n;
}

// The leftmost and rightmost columns holding a dark pixel; -1 when none.
std::pair<int, int> DarkColumns(const QImage& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      // One dark pixel settles a column, so the scan breaks there; `first` is set once while
      // `last` moves on with each later hit.
      if (!Dark(image, x, y)) continue;
      if (first < 0) first = x;
      last = x;
      break;
    }
  }
  return {first, last};
}
}  // namespace

TEST(FormatPreview, LineWeightsDrawTheirScaledWidth) {
  const struct {
    int32_t width;
    int pixels;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 6}, {8, 9}, {-1, 0}};
  for (const auto& c : cases) {
    QImage image = Canvas(160, 24);
    {
      CTKGdiPlusDraw g(&image);
      g.SetAntialias(false);
      DrawLineWidthSample(g, SXRectD(0, 0, 160, 24), c.width);
    }
    EXPECT_EQ(DarkRowsInColumn(image, 80), c.pixels) << c.width;
    // A width of -1 draws nothing, yet LineWidthPixels(0) must still be 1, so the blank case
    // belongs to the drawing call and not to the width calculation.
    EXPECT_EQ(LineWidthPixels(std::max(0, c.width)), std::max(1, c.pixels)) << c.width;
    if (c.pixels > 0) {
      EXPECT_EQ(DarkColumns(image), std::make_pair(4, 155)) << c.width;  // 4 px in from each side
    }
  }
}

TEST(FormatPreview, ShapeCaptionsStartFiftyPixelsInAtNinetySixDpiAndScaleWithIt) {
  LMDocumentStartup();
  EXPECT_EQ(CaptionLeft(10, 96), 60.0);
  // 50 pixels at 120 dpi would be 50 * 120 / 96 = 62.5; the expected value is the whole pixel, 62.
  EXPECT_EQ(CaptionLeft(0, 120), 62.0);
  EXPECT_EQ(CaptionLeft(0, 144), 75.0);
  QImage image = Canvas(300, 30, 120);
  {
    CTKGdiPlusDraw g(&image);
    // The pixel bounds further down hold only at 120 dpi, so a wrong resolution ends the test
    // here.
    ASSERT_EQ(g.GetDpi(), 120);
    // Index 0 over base 6 is the "No Arrows" string; base 1 names no picture.
    DrawTextPreview(g, SXRectD(0, 0, 300, 30), 0, 1, kNoArrowsText, 0, 0);
  }
  const auto [first, last] = DarkColumns(image);
  EXPECT_GE(first, 62 + 2);  // the caption's cell is inset by 2
  EXPECT_LT(first, 62 + 8);
  EXPECT_GT(last, first + 20);
}

TEST(FormatPreview, NoLineNoFillAndNoArrowsShowTheirCaptionInsteadOfASample) {
  LMDocumentStartup();
  QImage line = Canvas(160, 20);
  QImage fill = Canvas(160, 20);
  QImage ends = Canvas(160, 20);
  {
    CTKGdiPlusDraw a(&line), b(&fill), c(&ends);
    DrawLinePreview(a, SXRectD(0, 0, 160, 20), 0, 7);
    DrawFillPreview(b, SXRectD(0, 0, 160, 20), 0, 0xFFFFFFFF, 0xFF000000, 7);
    DrawPicturePreview(c, SXRectD(0, 0, 160, 20), 0, false, false);
  }
  for (const QImage* image : {&line, &fill, &ends}) {
    // A line sample would span columns 4 to 155, outside both bounds. An empty cell fails too,
    // because `first` is then -1.
    const auto [first, last] = DarkColumns(*image);
    // A centred caption, not a line across the cell.
    EXPECT_GT(first, 20);
    EXPECT_LT(last, 140);
  }
  QImage solid = Canvas(160, 20);
  {
    CTKGdiPlusDraw g(&solid);
    g.SetAntialias(false);
    DrawLinePreview(g, SXRectD(0, 0, 160, 20), 1, 7);
  }
  // Index 1 draws the sample itself, which shows that the caption replaces it only at index 0.
  EXPECT_EQ(DarkColumns(solid), std::make_pair(4, 155));
}

TEST(FormatPreview, ArrowsWiderThanTheirCellKeepTheHeadInSight) {
  TKBMContext start, end;
  ASSERT_TRUE(LoadPreviewPicture(kStartArrowBase + 1, start));
  ASSERT_TRUE(LoadPreviewPicture(kEndArrowBase + 1, end));
  EXPECT_FALSE(LoadPreviewPicture(kBothEndsBase + 5, end));
  // `end` has just been through a failed load; loading it again checks that a miss leaves the
  // context usable.
  ASSERT_TRUE(LoadPreviewPicture(kEndArrowBase + 1, end));
  // A cell narrower than the picture: the start arrow begins at left + 3, the end arrow ends 3
  // pixels before the right edge.
  const int width = kPreviewPictureWidth - 20;
  QImage left = Canvas(width, 20);
  QImage right = Canvas(width, 20);
  {
    CTKGdiPlusDraw a(&left), b(&right);
    DrawPicturePreview(a, SXRectD(0, 0, width, 20), 1, true, false);
    DrawPicturePreview(b, SXRectD(0, 0, width, 20), 1, false, false);
  }
  EXPECT_LE(DarkColumns(left).first, 3 + 4);
  EXPECT_GE(DarkColumns(left).first, 3);
  EXPECT_GE(DarkColumns(right).second, width - 3 - 5);
  // The right limit is exclusive: 3 pixels in from the edge makes width - 4 the last column that
  // may be dark.
  EXPECT_LE(DarkColumns(right).second, width - 4);
}

TEST(FormatPreview, OnlyASelectedListItemGetsTheBlueFrame) {
  const struct {
    uint32_t state;
    // 0x1001 also has the low bit set, so the 0x1000 bit has to suppress the frame.
    bool blue;
  } cases[] = {{1, true}, {0x1001, false}, {0, false}, {0x20, false}};
  for (const auto& c : cases) {
    QImage image = Canvas(40, 20);
    image.fill(Qt::gray);
    {
      CTKGdiPlusDraw g(&image);
      g.SetAntialias(false);
      DrawSelectionFrame(g, c.state, SXRectD(0, 0, 40, 20));
    }
    // This samples the left edge halfway down, where a frame would pass; the cell's centre is
    // compared below.
    const QColor corner(image.pixel(0, 10));
    EXPECT_EQ(corner == QColor(Qt::blue), c.blue) << std::hex << c.state;
    EXPECT_EQ(QColor(image.pixel(20, 10)), QColor(Qt::gray));  // only the frame is drawn
  }
}
