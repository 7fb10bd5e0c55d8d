/*
 * Exports a map as pictures with LMExportMapPictures and loads the results back from disk. One
 * test runs a three-page map through several format and size choices and checks names, order and
 * pixel size. The other checks that bad folder names, a missing destination and a linked folder
 * are refused without leaving files behind.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "interchange/ipod/CWLMIPodExporter.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

// Every test calls this first; the static makes the graphics startup run once per process.
void Started() {
  static const bool once = [] {
    GraphicsStartup();
    return true;
  }();
  (void)once;
}

TEST(PlayerPicturesTest, EveryPictureOfAThreePageMapAtThePlayersSize) {
  Started();
  MapEditDoc m;
  for (int i = 0; i < 3; ++i) m.doc->AddPage();
  ASSERT_EQ(m.Pages().size(), 3u);
  m.AddFinishedTopic(m.Central(m.Pages()[0]), u"Budget");
  TempDir dir;
  struct Row {
    const char* name;
    SLMPlayerPictures choice;
    const char* extension;
    int width, height;
  };
  // In choice, the first number picks the format (1 PNG, 0 JPEG) and the second the size: 0 is 320
  // x 240, 1 is 640 x 480 and 3 is 1024 x 768. The row name doubles as the folder name, so the
  // rows do not write over each other.
  const Row rows[] = {{"PNG at 640 x 480", {1, 1}, ".png", 640, 480},
                      {"JPEG at 320 x 240", {0, 0}, ".jpg", 320, 240},
                      {"JPEG at 1024 x 768", {0, 3}, ".jpg", 1024, 768}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(
        LMExportMapPictures(*m.doc, dir.path().string(), row.name, row.choice, &written, &error))
        << error;
    // At least one picture a page, numbered from 0 in order.
    ASSERT_GE(written.size(), 3u);
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i], (dir.path() / row.name / (std::to_string(i) + row.extension)).string());
      // Decoding the file proves more than its extension does: a picture that cannot be loaded is
      // null, and the size is that of the stored pixels.
      const QImage picture(QString::fromStdString(written[i]));
      ASSERT_FALSE(picture.isNull()) << written[i];
      EXPECT_EQ(picture.size(), QSize(row.width, row.height));
    }
  }
}

TEST(PlayerPicturesTest, RefusedNamesMissingPathsAndLinks) {
  Started();
  MapEditDoc m;
  TempDir dir;
  std::vector<std::string> written;
  std::string error;
  for (const char* name : {"a/b", "a\\b", "..", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LMExportMapPictures(*m.doc, dir.path().string(), name, {}, &written, &error));
    EXPECT_FALSE(error.empty());
  }
  // This has to come before the folder and link below are created, as it shows that the refused
  // names left nothing in the destination.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_FALSE(
      LMExportMapPictures(*m.doc, (dir.path() / "missing").string(), "Map", {}, &written, &error));
  EXPECT_EQ(error, "Path wasn't found. Make sure it's correct.");
  // A link planted under the folder's name is not followed.
  fs::create_directories(dir.path() / "elsewhere");
  // The link leads to an existing folder, so an export that followed it would succeed and leave
  // pictures in "elsewhere".
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "Map");
  EXPECT_FALSE(LMExportMapPictures(*m.doc, dir.path().string(), "Map", {}, &written, &error));
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

}  // namespace
}  // namespace ideora::test
