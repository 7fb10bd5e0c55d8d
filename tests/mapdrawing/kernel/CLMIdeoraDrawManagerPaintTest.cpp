// Painting the map on the view and into bitmaps with the page's rich-text service.
#include <gtest/gtest.h>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "tests/mapdrawing/MapDrawingTestSupport.h"
#include "view/graphics/TKBMContext.h"
#include "view/text/CSXRichTextService.h"

namespace {

using ideora::test::MapKernelFixture;
using ideora::test::PictureRecordingGraphics;
using ideora::test::StandInTopic;

// ARGB of the pixel; the rows hold blue, green, red, alpha.
uint32_t Pixel(const TKBMContext& image, int x, int y) {
  // Rows follow each other without padding, four bytes a pixel. Nothing checks the range, so x and
  // y must lie inside the image.
  const uint8_t* p = image.GetPixels() + (static_cast<size_t>(y) * image.GetWidth() + x) * 4;
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// One topic of 100 x 100 at the map's origin, with a solid red picture over its upper half. The
// lower half stays free for the text that some tests paint there.
class MapPainting : public ::testing::Test {
 protected:
  void SetUp() override {
    red.Create(4, 4);
    red.Image().fill(QColor(255, 0, 0));
    pictureId = pictures.GetOrAddId(&red);
    f.dm->SetPictureSources(nullptr, nullptr, &pictures);
    topic = f.Topic(0, 0, 100, 100);
    f.Step([&] {
      auto* picture =
          SXDCast<CLMTopicImageDrawing>(f.dm->CreateDrawing(&CLMTopicImageDrawing::classID));
      topic->Add(picture);
      picture->SetOrigin({0, 0});
      picture->SetSize({100, 50});
      picture->SetPictureId(pictureId);
    });
  }
  // The image store is declared after the kernel fixture and so is destroyed first; the manager
  // must not keep its pointer.
  void TearDown() override { f.dm->SetPictureSources(nullptr, nullptr, nullptr); }

  MapKernelFixture f;
  CSXImageStore pictures{false, 10000};
  TKBMContext red;
  int32_t pictureId = -1;
  StandInTopic* topic = nullptr;
};

TEST_F(MapPainting, DrawToBitmapFitsTheMapAndPaintsTopicPictures) {
  TKBMContext bitmap;
  ASSERT_TRUE(bitmap.Create(200, 200));
  std::vector<CSXDDrawing*> drawn;
  ASSERT_TRUE(f.dm->DrawToBitmap(bitmap, SXRectD(), false, nullptr, &drawn, nullptr, 0));
  // Only the topic is listed; its picture is painted as a child and gets no entry of its own.
  EXPECT_EQ(drawn, (std::vector<CSXDDrawing*>{topic}));
  // The 100 x 100 map is scaled by 2: the picture fills the top half inside its inset.
  EXPECT_EQ(Pixel(bitmap, 100, 50), 0xFFFF0000u);
  // Row 150 is map y 75, below the picture, where the bitmap stays transparent.
  EXPECT_EQ(Pixel(bitmap, 100, 150) >> 24, 0u);
  // Column 1 is map x 0.5, still within the gap between the topic's edge and the inset picture.
  EXPECT_EQ(Pixel(bitmap, 1, 50) >> 24, 0u);
  EXPECT_FALSE(f.dm->IsRenderingToBitmap());

  // A page without drawings draws nothing.
  MapKernelFixture empty;
  TKBMContext other;
  ASSERT_TRUE(other.Create(10, 10));
  EXPECT_FALSE(empty.dm->DrawToBitmap(other, SXRectD(), false, nullptr, nullptr, nullptr, 0));
  // Never created, so it has no pixels to draw into.
  TKBMContext none;
  EXPECT_FALSE(f.dm->DrawToBitmap(none, SXRectD(), false, nullptr, nullptr, nullptr, 0));
}

TEST_F(MapPainting, BatchedTextsLandWhereTheirTopicIsAndTheModeIsRestored) {
  CSXRichTextService* text = f.dm->GetRichTextService();
  ASSERT_NE(text, nullptr);
  topic->paint = [&](ITKGraphics& g) {
    text->DrawTextAt(g, SXRectD(10, 60, 90, 95), u"WWWW WWWW", nullptr, 80);
  };
  TKBMContext bitmap;
  ASSERT_TRUE(bitmap.Create(200, 200));
  EXPECT_EQ(text->GetDrawMode(), 1);  // the view batches by default
  // Differs from the view's default, so a draw that left mode 1 behind would fail the check after
  // it.
  text->SetDrawMode(0);
  ASSERT_TRUE(f.dm->DrawToBitmap(bitmap, SXRectD(), false, nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(text->GetDrawMode(), 0);
  text->SetDrawMode(1);
  // The text sits in the lower half, scaled like the drawings: rows 120 to 190.
  const auto [textFirst, textLast] = [&] {
    int a = -1;
    int b = -1;
    // The scan starts below the picture, which ends by row 100, so every pixel found belongs to
    // the text. With none found, both rows stay -1.
    for (int y = 105; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        if ((Pixel(bitmap, x, y) >> 24) == 0) continue;
        if (a < 0) a = y;
        b = y;
      }
    }
    return std::pair{a, b};
  }();
  ASSERT_GE(textFirst, 0) << "the batched text was not drawn";
  // The text box spans map rows 60 to 95, doubled to 120 to 190; two pixels of slack are allowed
  // at either end.
  EXPECT_GE(textFirst, 118);
  EXPECT_LE(textLast, 192);
}

TEST_F(MapPainting, ViewPaintingDrawsTheBatchedTextsAfterTheDrawings) {
  CSXRichTextService* text = f.dm->GetRichTextService();
  ASSERT_EQ(text->GetDrawMode(), 1);
  topic->paint = [&](ITKGraphics& g) {
    text->DrawTextAt(g, SXRectD(10, 60, 90, 95), u"WWWW WWWW", nullptr, 80);
  };
  TKBMContext screen;
  ASSERT_TRUE(screen.Create(200, 150));
  std::unique_ptr<ITKGraphics> g = CreateBitmapGraphics(screen);
  f.dm->Draw(g.get(), SXRectD(0, 0, 200, 150));
  // The graphics object goes before the pixels are read, so nothing is still painting on the
  // bitmap.
  g.reset();
  int dark = 0;
  for (int y = 55; y < 100; ++y) {
    // The view is not scaled, so the text is looked for around its own box. Red below 128 means
    // dark: neither the white background nor the red picture counts.
    for (int x = 5; x < 95; ++x) dark += ((Pixel(screen, x, y) >> 16) & 0xFF) < 128 ? 1 : 0;
  }
  EXPECT_GT(dark, 0) << "the batched text was not drawn";
  EXPECT_EQ(Pixel(screen, 150, 120), 0xFFFFFFFFu);  // the view's background
  // Without a graphics object the call must simply return.
  f.dm->Draw(nullptr, SXRectD(0, 0, 200, 150));
}

}  // namespace
