#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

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

// A scene that a cut at a band's edge would change: smoothed lines of one pixel, long and short,
// steep and flat, crossing every band; text; a rectangle whose edges lie where bands meet; a
// curve; a picture scaled over them. `clip` limits the painter to some rows, as a band's drawing
// is limited.
void PaintScene(QImage& image, const QRect& clip) {
  QPainter p(&image);
  p.setClipRect(clip);
  p.fillRect(clip, QColor(244, 246, 254));
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const int w = image.width();
  const int h = image.height();
  p.drawImage(QRectF(w * 0.1, h * 0.2, w * 0.53, h * 0.61), Sample(37, 23, QImage::Format_ARGB32));
  p.setPen(QPen(QColor(60, 60, 60), 1));
  for (int i = 0; i < 24; ++i) {
    p.drawLine(QPointF(w * 0.5, 3.3), QPointF(i * w / 23.0 + 0.37, h - 2.6));
    p.drawLine(QPointF(2.2 + i * 7.1, 10.4 + i * 19.7), QPointF(w - 3.1, 41.6 + i * 17.3));
  }
  p.setPen(QPen(QColor(200, 30, 30), 1.5));
  p.drawRect(QRectF(30.5, 16.5, w - 61.0, 84.0));
  QPainterPath curve(QPointF(5, h - 5));
  curve.cubicTo(QPointF(w, 0), QPointF(0, 0), QPointF(w - 5, h - 5));
  p.drawPath(curve);
  p.setPen(QColor(20, 20, 20));
  for (int y = 12; y < h; y += 31) p.drawText(QPointF(17.25, y + 0.5), QStringLiteral("A topic"));
}

TEST(PngWriterTest, PicturesDrawnInBandsAreThePictureDrawnWhole) {
  TempDir dir;
  struct Row {
    int width, height, threads, bandRows;
  };
  // Bands of 16 rows, of an odd few dozen, the writer's own, more threads than strips, one row.
  for (const Row row : {Row{300, 400, 8, 16}, Row{640, 700, 3, 37}, Row{200, 90, 1, 0},
                        Row{37, 5, 6, 2}, Row{51, 1, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " on " << row.threads
                                    << " in bands of " << row.bandRows);
    QImage whole(row.width, row.height, QImage::Format_RGB32);
    PaintScene(whole, whole.rect());
    std::vector<std::pair<int, int>> bands;
    const QString path = QString::fromStdString(dir.file("b.png").string());
    ASSERT_TRUE(LMWritePngInBands(
        path, row.width, row.height,
        [&](QImage& picture, int first, int last) {
          bands.emplace_back(first, last);
          if (picture.size() != whole.size()) return false;
          PaintScene(picture, QRect(0, first, picture.width(), last - first));
          return true;
        },
        row.threads,
        row.bandRows > 0 ? LMEvenBands(row.height, row.bandRows) : std::vector<int>{}));
    // The bands cover the rows once, in order.
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().first, 0);
    EXPECT_EQ(bands.back().second, row.height);
    for (size_t i = 1; i < bands.size(); ++i) EXPECT_EQ(bands[i].first, bands[i - 1].second);
    if (row.bandRows > 0) {
      EXPECT_EQ(bands.size(), static_cast<size_t>((row.height + row.bandRows - 1) / row.bandRows));
    }
    QImage back(path, "png");
    ASSERT_EQ(back.size(), whole.size());
    EXPECT_FALSE(back.hasAlphaChannel());
    EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB32) == whole);
  }
}

TEST(PngWriterTest, RowsRepeatedAcrossBandsReadBack) {
  // Runs of equal rows that begin in one band and go on in the next: the first row of a band
  // is compared with the last of the band before, which is no longer in memory.
  TempDir dir;
  const QImage runs = Runs(700, 500, QImage::Format_RGB32);
  const QString path = QString::fromStdString(dir.file("r.png").string());
  ASSERT_TRUE(LMWritePngInBands(
      path, runs.width(), runs.height(),
      [&](QImage& picture, int first, int last) {
        for (int y = first; y < last; ++y)
          std::memcpy(picture.scanLine(y), runs.constScanLine(y),
                      static_cast<size_t>(runs.bytesPerLine()));
        return true;
      },
      3, LMEvenBands(500, 11)));
  QImage back(path, "png");
  EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB32) == runs);
}

TEST(PngWriterTest, ABandThatFailsOrSwapsItsPictureWritesNothing) {
  TempDir dir;
  const std::string file = dir.file("f.png").string();
  const QString path = QString::fromStdString(file);
  int calls = 0;
  EXPECT_FALSE(LMWritePngInBands(
      path, 100, 300,
      [&](QImage& picture, int first, int last) {
        PaintScene(picture, QRect(0, first, 100, last - first));
        return ++calls < 3;
      },
      2, LMEvenBands(300, 40)));
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(std::filesystem::exists(file));
  // A picture of its own instead of the rows handed over would leave them unset.
  EXPECT_FALSE(LMWritePngInBands(
      path, 100, 300,
      [](QImage& picture, int, int) {
        picture = QImage(100, 300, QImage::Format_RGB32);
        return true;
      },
      2, LMEvenBands(300, 40)));
  EXPECT_FALSE(std::filesystem::exists(file));
  const auto never = [](QImage&, int, int) {
    ADD_FAILURE() << "drawn";
    return true;
  };
  EXPECT_FALSE(LMWritePngInBands(path, 0, 10, never));
  // Bands that do not cover the rows once, in order.
  EXPECT_FALSE(LMWritePngInBands(path, 10, 10, never, 2, {4, 4, 10}));
  EXPECT_FALSE(LMWritePngInBands(path, 10, 10, never, 2, {6, 3, 10}));
  EXPECT_FALSE(LMWritePngInBands(path, 10, 10, never, 2, {4, 8}));
  EXPECT_FALSE(LMWritePngInBands(path, 10, 10, never, 2, {4, 12}));
  EXPECT_FALSE(LMWritePngInBands(path, 10, -1, never));
  EXPECT_FALSE(
      LMWritePngInBands(QString::fromStdString(dir.file("no/such/f.png").string()), 10, 10, never));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace ideora::test
