/*
 * Checks that pictures saved through SaveBitmapAsImageFile can be decoded by separate readers,
 * that bad requests leave nothing on disk, and how a format is taken from a path. The tests paint
 * a known bitmap, save it to a temporary folder and compare pixels or folder contents. Those that
 * save share a fixture that registers the Qt image service first; the test of format names needs
 * no service and stands outside it.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/pictures/LMPictureFiles.h"
#include "tests/support/PictureReaders.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/QtImageService.h"

namespace ideora::test {
namespace {

// Four solid quadrants: red, green / blue, white; each survives every format's colour reduction.
std::unique_ptr<TKBMContext> Quadrants(int w, int h) {
  auto bitmap = std::make_unique<TKBMContext>();
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(bitmap->Create(w, h));
  QPainter p(&bitmap->Image());
  p.fillRect(0, 0, w / 2, h / 2, QColor(255, 0, 0));
  // The second half takes what the first leaves, so odd sizes are fully covered: a height of 47
  // splits into 23 and 24 rows.
  p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(0, 255, 0));
  p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(0, 0, 255));
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(255, 255, 255));
  return bitmap;
}

// Compares the three colour channels and ignores alpha, so transparency has to be checked
// separately. With the tolerance of 40, a red of 215 passes for 255 and 214 does not.
bool Near(uint32_t argb, int r, int g, int b) {
  const int tolerance = 40;  // JPEG at quality 85 moves solid colours a little
  return std::abs(static_cast<int>((argb >> 16) & 255) - r) <= tolerance &&
         std::abs(static_cast<int>((argb >> 8) & 255) - g) <= tolerance &&
         std::abs(static_cast<int>(argb & 255) - b) <= tolerance;
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override { SXRegisterQtImageService(); }
  TempDir dir;
};

TEST_F(PictureFiles, EveryFormatIsReadBackByAnotherLibrary) {
  const auto bitmap = Quadrants(62, 47);
  for (const char* name :
       {"map.bmp", "map.JPG", "map.jpeg", "map.gif", "map.tiff", "map.tif", "map.png"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = dir.file(name);
    ASSERT_TRUE(SaveBitmapAsImageFile(SXFromUtf8(file.string()), bitmap.get()));
    const ReadPicture read = ReadPictureFile(file);
    ASSERT_EQ(read.width, 62);
    ASSERT_EQ(read.height, 47);
    // The quadrants meet at x = 31 and y = 23. The sampled points lie at least 18 pixels from
    // those edges, where lossy compression could mix neighbouring colours.
    EXPECT_TRUE(Near(read.At(5, 5), 255, 0, 0));
    EXPECT_TRUE(Near(read.At(56, 5), 0, 255, 0));
    EXPECT_TRUE(Near(read.At(5, 42), 0, 0, 255));
    EXPECT_TRUE(Near(read.At(56, 42), 255, 255, 255));
  }
}

TEST_F(PictureFiles, GifKeepsTransparentPixelsAndReducesManyColours) {
  TKBMContext bitmap;
  ASSERT_TRUE(bitmap.Create(300, 20));
  {
    // The inner block ends the painter before the bitmap is saved.
    QPainter p(&bitmap.Image());
    // More than 256 colours on the left, nothing painted on the right.
    for (int x = 0; x < 280; ++x) p.fillRect(x, 0, 1, 20, QColor(x % 256, (x * 7) % 256, 128));
  }
  const auto file = dir.file("many.gif");
  ASSERT_TRUE(SaveBitmapAsImageFile(SXFromUtf8(file.string()), &bitmap));
  const ReadPicture read = ReadGif(file);
  ASSERT_EQ(read.width, 300);
  // Column 290 lies in the unpainted strip from 280 to 299, so its alpha must be 0, while the
  // painted column 10 must be fully opaque.
  EXPECT_EQ(read.At(290, 10) >> 24, 0u);
  EXPECT_EQ(read.At(10, 10) >> 24, 255u);
  // Column 200 was painted with green 1400 % 256 = 120. Palette reduction may shift it, hence the
  // comparison with a tolerance.
  EXPECT_TRUE(Near(read.At(200, 10), 200, (200 * 7) % 256, 128));
}

TEST_F(PictureFiles, RefusalsWriteNothing) {
  const auto bitmap = Quadrants(8, 8);
  // Create is never called on this one, so it is a context without a picture, unlike the null
  // pointer in the case before it.
  TKBMContext empty;
  struct Case {
    std::string path;
    const TKBMContext* picture;
  };
  const std::string longName(300, 'n');
  const Case cases[] = {
      {"", bitmap.get()},
      {(dir.path() / "picture.png").string(), nullptr},
      {(dir.path() / "picture.png").string(), &empty},
      {(dir.path() / "noextension").string(), bitmap.get()},
      {(dir.path() / "picture.xyz").string(), bitmap.get()},
      {(dir.path() / "missing" / "picture.png").string(), bitmap.get()},
      // A name longer than the file system takes is refused, not cut to another name.
      {(dir.path() / (longName + ".png")).string(), bitmap.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(SaveBitmapAsImageFile(SXFromUtf8(c.path), c.picture));
  }
  // Checked once after all cases, so it also catches a temporary file left behind or the folder
  // "missing" having been created.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A dot in a folder name does not count, case is ignored and spelling variants share one name:
// Jpeg gives jpg, tif gives tiff. Without a dot the whole text comes back, not an empty result.
TEST(PictureFormat, ComesFromTheLastDot) {
  EXPECT_EQ(LMPictureFormatOf(u"/a.b/map.PNG"), "png");
  EXPECT_EQ(LMPictureFormatOf(u"map.Jpeg"), "jpg");
  EXPECT_EQ(LMPictureFormatOf(u"map.tif"), "tiff");
  EXPECT_EQ(LMPictureFormatOf(u"noext"), "noext");
}

}  // namespace
}  // namespace ideora::test
