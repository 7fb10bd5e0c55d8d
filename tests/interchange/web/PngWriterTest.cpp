#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "interchange/web/LMPngWriter.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

// Flat areas, a gradient and noise, so that every filter difference and both halves of the
// byte range occur.
QImage Sample(int w, int h, QImage::Format format) {
  QImage image(w, h, format);
  image.fill(QColor(36, 85, 41));
  QPainter p(&image);
  p.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), QColor(250, 3, 128, 200));
  p.end();
  for (int y = 0; y < h; y += 3)
    for (int x = 0; x < w; x += 7)
      image.setPixel(x, y, qRgba((x * 37) & 255, (y * 91) & 255, (x ^ y) & 255, (x + y) & 255));
  return image;
}

// Runs of equal rows, one to a few dozen long, each run its own pattern: runs start and end
// inside strips and across their edges. Every other run is the one before but for its last
// pixel.
QImage Runs(int w, int h, QImage::Format format) {
  QImage image(w, h, format);
  for (int y = 0, run = 0; y < h; ++run) {
    auto* first = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (run % 2 == 1) {
      std::memcpy(first, image.constScanLine(y - 1), static_cast<size_t>(image.bytesPerLine()));
      first[w - 1] ^= 0x01010101u;
    } else {
      for (int x = 0; x < w; ++x)
        first[x] =
            qRgba((x * run) & 255, (run * 53) & 255, (x / 7 + run) & 255, (run * 29 + x) & 255);
    }
    const int length = 1 + (run * 7) % 37;
    for (int k = 1; k < length && y + k < h; ++k)
      std::memcpy(image.scanLine(y + k), first, static_cast<size_t>(image.bytesPerLine()));
    y += length;
  }
  return image;
}

TEST(PngWriterTest, PicturesReadBackPixelForPixel) {
  TempDir dir;
  struct Row {
    const char* name;
    int width, height;
    QImage::Format format;
    int threads;
    bool repeats = false;  // runs of equal rows
  };
  const Row rows[] = {
      {"opaque, one strip", 120, 80, QImage::Format_RGB32, 1},
      {"opaque, many strips on three threads", 1500, 1400, QImage::Format_RGB32, 3},
      {"with transparency, many strips", 1100, 1200, QImage::Format_ARGB32, 4},
      {"premultiplied source", 300, 200, QImage::Format_ARGB32_Premultiplied, 2},
      {"a single pixel", 1, 1, QImage::Format_RGB32, 8},
      {"one wide row", 5000, 1, QImage::Format_ARGB32, 2},
      {"opaque, runs of equal rows across strips", 1500, 2000, QImage::Format_RGB32, 3, true},
      {"with transparency, runs of equal rows", 900, 1300, QImage::Format_ARGB32, 2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QImage image = row.repeats ? Runs(row.width, row.height, row.format)
                                     : Sample(row.width, row.height, row.format);
    const QString path = QString::fromStdString(dir.file("p.png").string());
    ASSERT_TRUE(LMWritePng(image, path, row.threads));
    QImage back(path, "png");
    ASSERT_FALSE(back.isNull());
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.hasAlphaChannel(), image.hasAlphaChannel());
    const QImage::Format f = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    EXPECT_TRUE(back.convertToFormat(f) == image.convertToFormat(f));
  }
}

TEST(PngWriterTest, AFilledPictureIsOneOpaqueColourOnEveryRow) {
  struct Row {
    int width, height, threads;
  };
  // More threads than rows, one row, and rows that do not share out evenly.
  for (const Row row : {Row{7, 3, 8}, Row{1, 1, 0}, Row{333, 101, 4}, Row{2000, 5, 3}}) {
    SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " on " << row.threads);
    const QImage filled = LMFilledImage(row.width, row.height, qRgba(12, 200, 34, 0), row.threads);
    QImage expected(row.width, row.height, QImage::Format_RGB32);
    expected.fill(QColor(12, 200, 34));
    ASSERT_EQ(filled.format(), QImage::Format_RGB32);
    EXPECT_TRUE(filled == expected);
  }
  EXPECT_TRUE(LMFilledImage(0, 5, qRgb(0, 0, 0)).isNull());
  EXPECT_TRUE(LMFilledImage(5, -1, qRgb(0, 0, 0)).isNull());
}

TEST(PngWriterTest, AFailedWriteLeavesTheTargetAndSaysSo) {
  TempDir dir;
  const QImage image = Sample(50, 40, QImage::Format_RGB32);
  EXPECT_FALSE(LMWritePng(QImage(), QString::fromStdString(dir.file("empty.png").string())));
  EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
  EXPECT_FALSE(
      LMWritePng(image, QString::fromStdString(dir.file("missing/folder/p.png").string())));
  // An existing picture in a folder that cannot be written to stays as it was.
  std::filesystem::create_directories(dir.file("locked"));
  std::ofstream(dir.file("locked/p.png")) << "old";
  std::filesystem::permissions(
      dir.file("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::geteuid() != 0) {
    EXPECT_FALSE(LMWritePng(image, QString::fromStdString(dir.file("locked/p.png").string())));
    QFile old(QString::fromStdString(dir.file("locked/p.png").string()));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
  }
  std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace ideora::test
