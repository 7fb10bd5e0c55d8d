/*
 * Checks the stored bytes of colours, rectangles and pictures, and the way back from bytes to
 * objects. StoreBytes collects what a serialiser writes, while LoadFrom and the fixture's Load
 * read bytes through a loading CSXArch. Expected bytes are built by hand with Bytes, so a change
 * made to writer and reader alike still shows. The picture tests share the program-wide image
 * service; GraphicsStartup runs before and after each one, so that a test which removes the
 * service does not affect the next.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <random>

#include "framework/core/TSXRect.h"
#include "framework/io/CSXArch.h"
#include "framework/platform/ISXImageService.h"
#include "tests/framework/io/ArchTestSupport.h"
#include "tests/support/TestSupport.h"
#include "framework/serialize/SXPictureArchive.h"
#include "view/graphics/CTKPictureCodec.h"
#include "view/graphics/TKGraphicsStartup.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKColor.h"
#include "view/platform/QtImageService.h"

using ideora::test::Bytes;
using ideora::test::HexDump;
using ideora::test::StoreBytes;

namespace {

// T needs a default constructor and a Serialize that also loads. After a failed read the value is
// still returned, so pass error to tell a damaged record from a good one.
template <class T>
T LoadFrom(std::vector<uint8_t> bytes, bool* error = nullptr) {
  CSXArch ar(bytes.data(), bytes.size(), true);
  T value;
  value.Serialize(ar);
  if (error) *error = ar.HasError();
  return value;
}

TEST(ColourRecordTest, WireFormByKind) {
  // After the kind and the three reserved bytes, the top byte FF is stored first and then the
  // others from the lowest up: 11 22 33.
  TK_COLOR rgb(0xFF332211u);
  rgb.reserved = {7, 8, 9};
  EXPECT_EQ(HexDump(StoreBytes([&](CSXArch& a) { rgb.Serialize(a); })),
            HexDump(Bytes().u8(1).u8(7).u8(8).u8(9).u8(0xFF).u8(0x11).u8(0x22).u8(0x33)));
  TK_COLOR index = TK_COLOR::FromIndex(-2);
  EXPECT_EQ(HexDump(StoreBytes([&](CSXArch& a) { index.Serialize(a); })),
            HexDump(Bytes().u8(0).u8(0).u8(0).u8(0).i32(-2)));
  // Each CMYK byte is stored as a percentage in a double, with a factor of 100 / 255: 255 becomes
  // 100 and 51 becomes 20.
  TK_COLOR cmyk = TK_COLOR::FromCMYK(0, 255, 51, 1);
  EXPECT_EQ(HexDump(StoreBytes([&](CSXArch& a) { cmyk.Serialize(a); })),
            HexDump(Bytes()
                        .u8(3)
                        .u8(0)
                        .u8(0)
                        .u8(0)
                        .f64(0.0)
                        .f64(255 * 0.39215686274509803)
                        .f64(51 * 0.39215686274509803)
                        .f64(0.39215686274509803)));
  // Another kind stores its header and nothing more, and loads the same way.
  TK_COLOR odd(0xFF010203u);
  odd.kind = 7;
  const auto bytes = StoreBytes([&](CSXArch& a) { odd.Serialize(a); });
  EXPECT_EQ(bytes.size(), 4u);
  const TK_COLOR back = LoadFrom<TK_COLOR>(bytes);
  EXPECT_EQ(back.kind, 7);
}

TEST(ColourRecordTest, EveryByteSurvivesEveryKind) {
  for (int b = 0; b < 256; ++b) {
    const auto v = static_cast<uint8_t>(b);
    // CMYK is the delicate kind, since each byte goes to a percentage and back and must round to
    // itself. The largest index, 255 * 1000003 = 255000765, still fits 32 bits.
    for (TK_COLOR c :
         {TK_COLOR::FromCMYK(v, static_cast<uint8_t>(255 - v), v, 0),
          TK_COLOR::FromARGB(v, 1, static_cast<uint8_t>(255 - v), v, TKColorARGB),
          TK_COLOR::FromARGB(255, v, v, v, TKColorRGB), TK_COLOR::FromIndex(b * 1000003)}) {
      const TK_COLOR back = LoadFrom<TK_COLOR>(StoreBytes([&](CSXArch& a) { c.Serialize(a); }));
      EXPECT_EQ(back, c) << "kind " << int(c.kind) << " byte " << b;
      EXPECT_EQ(back.value, c.value);
    }
  }
}

TEST(ColourRecordTest, DamagedRecordsLoadSafely) {
  // A short record sets the archive's error; a percentage out of range stays a byte.
  bool error = false;
  // Three bytes end inside the four-byte header.
  LoadFrom<TK_COLOR>(Bytes().u8(1).u8(0).u8(0), &error);
  EXPECT_TRUE(error);
  // Percentages are limited to 0 to 100 before they become bytes: 1e300 gives 255 and -5 gives 0.
  // NaN fails every ordered comparison, so it needs a defined result too, here 0.
  const TK_COLOR c =
      LoadFrom<TK_COLOR>(Bytes().u8(3).u8(0).u8(0).u8(0).f64(1e300).f64(-5).f64(NAN).f64(100.0));
  EXPECT_EQ(c.value, (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST(RectRecordTest, FourDoubles) {
  const SXRectD r(1.5, -2, 3e10, 0.25);
  const auto bytes = StoreBytes([&](CSXArch& a) {
    // Serialize also loads into its object, so it is given a copy it may change.
    SXRectD copy = r;
    copy.Serialize(a);
  });
  EXPECT_EQ(HexDump(bytes), HexDump(Bytes().f64(1.5).f64(-2).f64(3e10).f64(0.25)));
  EXPECT_EQ(LoadFrom<SXRectD>(bytes), r);
}

class PictureRecordTest : public testing::Test {
 protected:
  void SetUp() override { GraphicsStartup(); }
  void TearDown() override { GraphicsStartup(); }

  // The generator's output is fixed by the C++ standard, so a seed gives the same pixels on each
  // run. All 32 bits are random, alpha included.
  static std::unique_ptr<TKBMContext> RandomPicture(int w, int h, unsigned seed) {
    auto ctx = std::make_unique<TKBMContext>();
    EXPECT_TRUE(ctx->Create(w, h));
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(ctx->Image().scanLine(y));
      for (int x = 0; x < w; ++x) row[x] = rng();
    }
    return ctx;
  }

  static std::vector<uint8_t> Store(const TKBMContext& ctx) {
    return StoreBytes([&](CSXArch& a) { EXPECT_TRUE(WriteImageToArchive(&ctx, a)); });
  }

  // Returns null when the record yields no picture; error then tells whether the archive was also
  // marked as damaged.
  static std::unique_ptr<TKBMContext> Load(std::vector<uint8_t> bytes, bool* error = nullptr) {
    CSXArch ar(bytes.data(), bytes.size(), true);
    std::unique_ptr<ISXPicture> picture = ReadImageFromArchive(ar);
    if (error) *error = ar.HasError();
    if (!picture) return nullptr;
    auto* ctx = dynamic_cast<TKBMContext*>(picture.get());
    EXPECT_NE(ctx, nullptr);
    // ctx points to the same object, so picture has to give it up or two owners would delete it.
    picture.release();
    return std::unique_ptr<TKBMContext>(ctx);
  }
};

// Premultiplying scales colour by alpha / 255, so 0x00123456 would come back as 0, and a red of
// 100 at alpha 1 would be lost as well.
TEST_F(PictureRecordTest, RandomPicturesRoundTripPixelExactly) {
  // Random alpha, transparent pixels with colour included: nothing may be premultiplied away.
  for (const auto& [w, h, seed] : {std::tuple{1, 1, 1u}, std::tuple{17, 3, 2u},
                                   std::tuple{64, 64, 3u}, std::tuple{3, 200, 4u}}) {
    const auto pic = RandomPicture(w, h, seed);
    const auto bytes = Store(*pic);
    const auto back = Load(bytes);
    ASSERT_TRUE(back) << w << "x" << h;
    EXPECT_EQ(back->GetWidth(), w);
    EXPECT_EQ(back->GetHeight(), h);
    EXPECT_TRUE(BitmapContextsEqual(pic.get(), back.get())) << w << "x" << h;
  }
}

// A record is the width, the height and a byte count, each a 32-bit little-endian integer,
// followed by that many bytes of PNG.
TEST_F(PictureRecordTest, RecordLayoutAndPng) {
  const auto pic = RandomPicture(1, 1, 9);
  const auto bytes = Store(*pic);
  // Stops the test before the fixed offsets below could read past the end: 12 bytes of header and
  // the 8-byte PNG signature.
  ASSERT_GE(bytes.size(), 12u + 8u);
  auto i32 = [&](size_t at) {
    // The top byte is widened to uint32_t first, so that a value of 0x80 or more is not shifted
    // into the sign bit of an int.
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                uint32_t(bytes[at + 3]) << 24);
  };
  EXPECT_EQ(i32(0), 1);
  EXPECT_EQ(i32(4), 1);
  EXPECT_EQ(static_cast<size_t>(i32(8)), bytes.size() - 12);
  EXPECT_EQ(bytes[12], 0x89);
  EXPECT_EQ(bytes[13], 'P');
  EXPECT_EQ(bytes[14], 'N');
  EXPECT_EQ(bytes[15], 'G');
}

TEST_F(PictureRecordTest, ContextsFromOneRecordAreEqualUntilOneChanges) {
  const auto bytes = Store(*RandomPicture(5, 4, 11));
  const auto a = Load(bytes);
  const auto b = Load(bytes);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(BitmapContextsEqual(a.get(), b.get()));
  EXPECT_TRUE(BitmapContextsEqual(a.get(), a.get()));
  b->Image().setPixel(2, 2, 0x12345678u);
  EXPECT_FALSE(BitmapContextsEqual(a.get(), b.get()));
  TKBMContext other;
  // 4 x 5 has as many pixels as 5 x 4, so comparing only the pixel count would not tell them
  // apart.
  other.Create(4, 5);
  EXPECT_FALSE(BitmapContextsEqual(a.get(), &other));
  EXPECT_FALSE(BitmapContextsEqual(a.get(), nullptr));
  // Contexts holding the same image object are equal without a look at the pixels.
  TKBMContext shared;
  shared.Image() = b->Image();
  EXPECT_TRUE(BitmapContextsEqual(&shared, b.get()));
}

TEST_F(PictureRecordTest, DamagedRecordsAreRefused) {
  const auto good = Store(*RandomPicture(6, 5, 21));
  // Returns a copy of the good record with one header field replaced: offset 0 is the width, 4 the
  // height and 8 the byte count.
  auto patch = [&](size_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i)
      b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    return b;
  };
  const int32_t n = static_cast<int32_t>(good.size() - 12);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> corrupt = good;
  // Starts after the 12-byte header and the 8-byte PNG signature, so the data still begins like a
  // PNG but its chunks are broken.
  for (size_t i = 20; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
  // Damage the reader must report: sizes that disagree with the picture, counts past the data.
  const Case damaged[] = {
      {"width larger than the picture", patch(0, 7)},
      {"height smaller than the picture", patch(4, 4)},
      {"zero width", patch(0, 0)},
      {"negative height", patch(4, -5)},
      {"huge size", patch(0, 1 << 30)},
      {"byte count past the data", patch(8, n + 1)},
      {"negative byte count", patch(8, -1)},
      {"truncated bytes", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
  };
  for (const Case& c : damaged) {
    bool error = false;
    // Both results matter: no picture is returned, and the archive's error is set so that the
    // caller can stop reading.
    EXPECT_EQ(Load(c.bytes, &error), nullptr) << c.name;
    EXPECT_TRUE(error) << c.name;
  }
  // No picture, without damage to the archive: an empty record, or bytes that are no picture.
  for (const Case& c : {Case{"zero byte count", patch(8, 0)}, Case{"no picture", corrupt}}) {
    EXPECT_EQ(Load(c.bytes), nullptr) << c.name;
  }
}

TEST_F(PictureRecordTest, WithoutTheImageServiceNothingIsCoded) {
  const auto pic = RandomPicture(2, 2, 5);
  // Stored while the service is still installed, so the failed Load below can only come from its
  // absence.
  const auto bytes = Store(*pic);
  SXSetImageService(nullptr);
  // The record stays readable: its size and no bytes.
  EXPECT_EQ(
      HexDump(StoreBytes([&](CSXArch& a) { EXPECT_FALSE(WriteImageToArchive(pic.get(), a)); })),
      HexDump(Bytes().i32(2).i32(2).i32(0)));
  EXPECT_EQ(Load(bytes), nullptr);
  TKBMContext empty;
  // Brings the service back, so the empty context is refused for being empty and not for want of a
  // service.
  GraphicsStartup();
  EXPECT_EQ(HexDump(StoreBytes([&](CSXArch& a) { EXPECT_FALSE(WriteImageToArchive(&empty, a)); })),
            HexDump(Bytes().i32(0).i32(0).i32(0)));
}

TEST_F(PictureRecordTest, CodecCopiesAndLoadsFiles) {
  CTKPictureCodec codec;
  const auto pic = RandomPicture(4, 3, 8);
  auto copy = codec.Copy(*pic);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(BitmapContextsEqual(pic.get(), dynamic_cast<TKBMContext*>(copy.get())));
  // Changing the original must leave the copy as it was, which shows that the two do not share
  // pixels.
  pic->Image().setPixel(0, 0, 0u);
  EXPECT_FALSE(BitmapContextsEqual(pic.get(), dynamic_cast<TKBMContext*>(copy.get())));

  ideora::test::TempDir dir;
  const auto png = dir.file("p.png");
  ASSERT_TRUE(pic->Image().save(QString::fromStdString(png.string()), "PNG"));
  // Two bytes of text under a picture's extension: the file opens, but its content cannot be
  // decoded.
  ideora::test::WriteWholeFile(dir.file("text.png"), {'n', 'o'});
  auto loaded = SXLoadPictureFile(SXFromUtf8(png.string()));
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(BitmapContextsEqual(pic.get(), dynamic_cast<TKBMContext*>(loaded.get())));
  EXPECT_EQ(SXLoadPictureFile(SXFromUtf8(dir.file("text.png").string())), nullptr);
  EXPECT_EQ(SXLoadPictureFile(SXFromUtf8(dir.file("missing.png").string())), nullptr);

  // A holder keeps its picture when a path cannot be opened, and empties on a file that is no
  // picture.
  CSXImageHolder holder;
  EXPECT_TRUE(holder.LoadFromFile(SXFromUtf8(png.string())));
  EXPECT_EQ(holder.GetWidth(), 4);
  EXPECT_FALSE(holder.LoadFromFile(SXFromUtf8(dir.file("missing.png").string())));
  EXPECT_EQ(holder.GetHeight(), 3);
  // The result tells whether the file could be opened, not whether it held a picture: it is true
  // here although the holder ends up empty.
  EXPECT_TRUE(holder.LoadFromFile(SXFromUtf8(dir.file("text.png").string())));
  EXPECT_EQ(holder.GetWidth(), 0);
  EXPECT_TRUE(NewBitmapContext(holder)->IsEmpty());
}

TEST_F(PictureRecordTest, ServiceTwoCallPatternAndRefusals) {
  CSXQtImageService service;
  QImage img(3, 2, QImage::Format_ARGB32);
  img.fill(QColor(10, 20, 30, 40));
  // A 12-byte head and 3 * 2 pixels of 4 bytes make 36 bytes. The rest starts as zero, so setting
  // the lowest byte of each head field is enough.
  std::vector<uint8_t> record(12 + 3 * 2 * 4);
  record[0] = 3;
  record[4] = 2;
  record[8] = 12;
  for (int y = 0; y < 2; ++y) memcpy(record.data() + 12 + y * 12, img.constScanLine(y), 12);
  // A null output buffer asks for the size only; the second call passes a buffer of that size. One
  // byte too few gives 0 instead of a partial result.
  const size_t n = service.Encode(record.data(), record.size(), nullptr, 0, "png");
  ASSERT_GT(n, 0u);
  std::vector<uint8_t> png(n);
  EXPECT_EQ(service.Encode(record.data(), record.size(), png.data(), n - 1, "png"), 0u);
  EXPECT_EQ(service.Encode(record.data(), record.size(), png.data(), n, "png"), n);
  // Here "bmp" names the same headed raw pixels that record holds, not a BMP file, so the decoded
  // size must again be 36.
  const size_t m = service.Decode(png.data(), n, nullptr, 0, "bmp");
  ASSERT_EQ(m, record.size());
  std::vector<uint8_t> raw(m);
  EXPECT_EQ(service.Decode(png.data(), n, raw.data(), m, "bmp"), m);
  EXPECT_EQ(raw, record);
  // A record whose head disagrees with its size, and unknown output names, are refused.
  EXPECT_EQ(service.Encode(record.data(), record.size() - 1, nullptr, 0, "png"), 0u);
  EXPECT_EQ(service.Encode(record.data(), record.size(), nullptr, 0, "nosuchformat"), 0u);
  EXPECT_EQ(service.Decode(png.data(), n, nullptr, 0, "png"), 0u);
  EXPECT_EQ(service.Decode(png.data(), n / 2, nullptr, 0, "bmp"), 0u);
  // Vector pictures are not decoded from stored bytes.
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"></svg>";
  EXPECT_EQ(
      service.Decode(reinterpret_cast<const uint8_t*>(svg.data()), svg.size(), nullptr, 0, "bmp"),
      0u);
}

TEST_F(PictureRecordTest, RecordsHoldPngOnly) {
  // A record whose bytes are a valid BMP of the right size is still no picture record.
  QImage img(2, 2, QImage::Format_ARGB32);
  img.fill(Qt::red);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(img.save(&buffer, "BMP"));
  Bytes record;
  // The size and the byte count are both correct, so the format of the bytes is the only reason
  // left to refuse the record.
  record.i32(2).i32(2).i32(static_cast<int32_t>(bmp.size()));
  record.raw(std::string(bmp.constData(), static_cast<size_t>(bmp.size())));
  EXPECT_EQ(Load(record.data()), nullptr);
}

}  // namespace
