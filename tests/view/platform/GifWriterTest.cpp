#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include "view/platform/QtGifWriter.h"

namespace ideora::test {
namespace {

QImage Decode(const std::vector<uint8_t>& bytes) {
  return QImage::fromData(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
      "GIF");
}

// A picture of more colours than a palette holds keeps the exact colour of its large areas (a
// map's tinted background), which a fixed colour cube would move to white; with few colours
// every colour is kept.
TEST(GifWriter, TheFrequentColoursOfAPictureAreKeptExactly) {
  const QRgb ground = qRgb(0xF4, 0xF6, 0xFE);
  const QRgb box = qRgb(0x41, 0x41, 0x41);
  for (const int shades : {40, 2000}) {
    SCOPED_TRACE(shades);
    QImage picture(320, 200, QImage::Format_ARGB32);
    picture.fill(ground);
    for (int y = 60; y < 120; ++y)
      for (int x = 60; x < 200; ++x) picture.setPixel(x, y, box);
    // A strip of many slightly different colours, as antialiased text gives.
    for (int i = 0; i < shades; ++i)
      picture.setPixel(i % 320, 150 + i / 320, qRgb(i % 256, (i * 7) % 256, (i / 256) * 30));
    const QImage back = Decode(EncodeGifPicture(picture));
    ASSERT_FALSE(back.isNull());
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixel(2, 2) & 0xFFFFFF, ground & 0xFFFFFF);
    EXPECT_EQ(back.pixel(100, 100) & 0xFFFFFF, box & 0xFFFFFF);
    if (shades <= 254) {
      EXPECT_EQ(back.pixel(5, 150), picture.pixel(5, 150));
    }
  }
}

}  // namespace
}  // namespace ideora::test
