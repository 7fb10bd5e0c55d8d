// The display-list records: their file bytes, scaling, copying and the shared pictures of
// raster records.
#include <gtest/gtest.h>

#include <cstring>

#include "drawing/vector/CSXDVectorFormat.h"
#include "drawing/vector/VFRecords.h"
#include "framework/io/CSXArch.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/drawing/VectorTestSupport.h"
#include "view/graphics/TKGraphicsStartup.h"

using namespace ideora::test;

namespace {

// Takes single records outside a list through Serialize in both directions and compares the bytes.
// RecordBytes stores a record; ReadRecord makes an empty one of the same type with VFRecordFactory
// and fills it from bytes. EveryRecord supplies one record for each type code to the round-trip
// and copying tests, which use equal bytes as their measure of equal records. The other tests pin
// down byte offsets, damaged input, scaling and the count of owners that raster records keep on a
// shared bitmap.
class VectorRecordsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GraphicsStartup(); }
};

std::vector<uint8_t> RecordBytes(VF_RECORD& record) {
  // A record writes its own fields and not its type code, which the list stores in front of it.
  // That is why a VF_ASSERT gives no bytes here.
  return StoreBytes([&](CSXArch& ar) { record.Serialize(ar); });
}

// Reads the bytes as a record of the type; null when the archive reports damage.
std::unique_ptr<VF_RECORD> ReadRecord(int32_t type, const std::vector<uint8_t>& bytes) {
  // The type must be one the factory knows, because the record is used straight away.
  std::unique_ptr<VF_RECORD> record = VFRecordFactory(type);
  const bool ok = LoadBytes(bytes, [&](CSXArch& ar) {
    record->Serialize(ar);
    // Bytes left over count as damage too, so a record that reads less than was stored for it does
    // not pass.
    return ar.GetRemaining() == 0;
  });
  return ok ? std::move(record) : nullptr;
}

// One record of every type with values that differ from the initial ones.
std::vector<std::unique_ptr<VF_RECORD>> EveryRecord() {
  std::vector<std::unique_ptr<VF_RECORD>> out;
  // The position in the vector equals the type code. The unchecked casts below rely on that:
  // out[13] has to be the VF_PEN.
  for (int32_t t = 0; t < kVFRecordTypeCount; ++t) out.push_back(VFRecordFactory(t));
  static_cast<VF_LINE&>(*out[0]).point = {1.5, -2};
  auto& arc = static_cast<VF_ARC&>(*out[1]);
  arc.box = {1, 2, 30, 40};
  arc.startAngle = 0.5;
  arc.unused = 7;
  arc.sweepAngle = -1.25;
  static_cast<VF_GBEGIN&>(*out[2]).fill = true;
  static_cast<VF_GSTART&>(*out[3]).point = {3, 4};
  auto& text = static_cast<VF_TEXT&>(*out[7]);
  text.box = {0, 0, 50, 20};
  text.text = u"Grüße";
  text.bounded = false;
  auto& raster = static_cast<VF_RASTER&>(*out[8]);
  raster.placement = {1, 2, 21, 12};
  raster.clipBox = {2, 3, 10, 10};
  raster.naturalSize = {20, 10};
  raster.clip = true;
  raster.hasSize = true;
  // No id is set, so this record stores the picture itself and the round trip covers the bitmap
  // bytes as well.
  raster.SetImage(MakePicture(4, 3, 0xFF336699).release(), true);
  auto& spline = static_cast<VF_SPLINE&>(*out[9]);
  for (int i = 0; i < 4; ++i) spline.points[i] = {double(i), double(10 - i)};
  static_cast<VF_ELLIPSE&>(*out[10]).box = {5, 6, 7, 8};
  static_cast<VF_RECT&>(*out[11]).box = {-1, -2, 3, 4};
  static_cast<VF_POLYLINE&>(*out[12]).points = {{0, 0}, {1, 1}, {2, 0}};
  auto& pen = static_cast<VF_PEN&>(*out[13]);
  pen.color = TK_COLOR::FromARGB(128, 10, 20, 30);
  pen.width = 2.5;
  pen.lineStyle = 3;
  auto& brush = static_cast<VF_BRUSH&>(*out[14]);
  brush.fillStyle = 51;
  brush.foreground = TK_COLOR::FromARGB(255, 1, 2, 3);
  // The colours in these records come in RGB, index and CMYK form, so the round trip covers the
  // three forms.
  brush.background = TK_COLOR::FromIndex(7);
  auto& shadow = static_cast<VF_SHADOW&>(*out[15]);
  shadow.fillStyle = 4;
  shadow.angle = 0.3;
  shadow.distance = 5;
  auto& font = static_cast<VF_FONT&>(*out[16]);
  font.styleBits = 3;
  // The fields named unused get values too, since a copy is expected to carry them along.
  font.unusedByte = 9;
  font.size = 12;
  font.faceName = u"Liberation Sans";
  font.unusedDouble = 1.5;
  font.unusedColor = TK_COLOR::FromCMYK(10, 20, 30, 40);
  font.textFlags = 0x1000;
  static_cast<VF_TEXTCOLORS&>(*out[17]).foreground = TK_COLOR::FromARGB(255, 200, 0, 0);
  auto& clip = static_cast<VF_CLIP&>(*out[20]);
  clip.mode = 2;
  clip.points = {{1, 2}, {3, 4}};
  // Types 4, 5, 6, 18, 19 and 21 go out just as the factory made them.
  return out;
}

TEST_F(VectorRecordsTest, EveryRecordTypeStoresAndLoadsToTheSameBytes) {
  for (auto& record : EveryRecord()) {
    SCOPED_TRACE(record->GetType());
    const std::vector<uint8_t> bytes = RecordBytes(*record);
    std::unique_ptr<VF_RECORD> loaded = ReadRecord(record->GetType(), bytes);
    ASSERT_NE(loaded, nullptr);
    // Comparing bytes works for the types alike, without a comparison written for each. A field
    // that Serialize leaves out would go unnoticed here, however.
    EXPECT_EQ(RecordBytes(*loaded), bytes);
  }
}

TEST_F(VectorRecordsTest, FieldOrdersInFilesAreTheRecordsOwn) {
  VF_POLYLINE polyline;
  polyline.points = {{1, 2}, {3, 4}, {5, 6}};
  std::vector<uint8_t> bytes = RecordBytes(polyline);
  // A four-byte count and three points of two doubles make 52 bytes.
  ASSERT_EQ(bytes.size(), 4u + 6 * 8);
  EXPECT_EQ(bytes[0], 3);
  double x2 = 0;
  // Offset 20 skips the count and the first point. Finding 3 there shows that x and y alternate,
  // and that the x values are not stored together.
  std::memcpy(&x2, &bytes[4 + 2 * 8], 8);
  EXPECT_EQ(x2, 3.0);
  VF_POLYLINE empty;
  EXPECT_EQ(RecordBytes(empty).size(), 4u);

  // The font starts with the colour that playing ignores and ends with the text flags.
  VF_FONT font;
  font.faceName = u"A";
  font.textFlags = 0x1234;
  bytes = RecordBytes(font);
  // The one-letter face name takes six of these bytes, four for its length and two for the
  // character.
  ASSERT_EQ(bytes.size(), 8u + 4 + 8 + 8 + 4 + 2 + 1 + 4);
  EXPECT_EQ(bytes[0], TKColorRGB);
  // The flags are the last four bytes, low byte first, so 0x1234 begins with 0x34.
  EXPECT_EQ(bytes[bytes.size() - 4], 0x34);

  // The text stores its bounded flag before the text.
  VF_TEXT text;
  text.bounded = false;
  bytes = RecordBytes(text);
  // The box takes 32 bytes and the flag one; the last four are the length of the empty text.
  ASSERT_EQ(bytes.size(), 32u + 1 + 4);
  EXPECT_EQ(bytes[32], 0);

  VF_ASSERT marker;
  EXPECT_TRUE(RecordBytes(marker).empty());
}

TEST_F(VectorRecordsTest, RasterStoresAnIdOrItsPicture) {
  VF_RASTER byId;
  byId.imageId = 5;
  std::vector<uint8_t> bytes = RecordBytes(byId);
  // Two boxes, the natural size, three flags, then the id and nothing else.
  ASSERT_EQ(bytes.size(), 64u + 16 + 3 + 4);
  // Byte 82 is the third flag, after 64 bytes of boxes, 16 of natural size and two other flags.
  // With 1 an id follows, with 0 a picture.
  EXPECT_EQ(bytes[82], 1);
  EXPECT_EQ(bytes[83], 5);

  VF_RASTER holding;
  holding.SetImage(MakePicture(2, 2, 0xFFFF0000).release(), true);
  bytes = RecordBytes(holding);
  EXPECT_EQ(bytes[82], 0);
  auto loaded = ReadRecord(VF_TYPE_RASTER, bytes);
  ASSERT_NE(loaded, nullptr);
  auto& raster = static_cast<VF_RASTER&>(*loaded);
  ASSERT_NE(raster.GetImage(), nullptr);
  EXPECT_TRUE(BitmapContextsEqual(raster.GetImage(), holding.GetImage()));
  // A record that was read with a picture has the id -1, which stands for no id.
  EXPECT_EQ(raster.imageId, -1);
}

TEST_F(VectorRecordsTest, RasterWithNeitherIdNorPictureStaysReadable) {
  VF_RASTER empty;
  std::vector<uint8_t> bytes = RecordBytes(empty);
  // An empty picture record: width, height and byte count 0.
  ASSERT_EQ(bytes.size(), 83u + 12);
  auto loaded = ReadRecord(VF_TYPE_RASTER, bytes);
  ASSERT_NE(loaded, nullptr);
  // The empty picture comes back as a null pointer and not as a bitmap of size 0, so storing it
  // again gives the same bytes.
  EXPECT_EQ(static_cast<VF_RASTER&>(*loaded).GetImage(), nullptr);
  EXPECT_EQ(RecordBytes(*loaded), bytes);
}

TEST_F(VectorRecordsTest, DamagedRecordsAreRefused) {
  struct Case {
    const char* name;
    int32_t type;
    std::vector<uint8_t> bytes;
  };
  // A count is checked against the bytes that are left. The second case claims 16 points, which
  // need 256 bytes, and has 3; the third has a four-byte mode and then claims 65535 points. The
  // line needs 16 bytes and gets 4.
  const std::vector<Case> cases = {
      {"negative point count", VF_TYPE_POLYLINE, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"count past the data", VF_TYPE_POLYLINE, {0x10, 0, 0, 0, 1, 2, 3}},
      {"clip count past the data", VF_TYPE_CLIP, {0, 0, 0, 0, 0xFF, 0xFF, 0, 0}},
      {"short line", VF_TYPE_LINE, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadRecord(c.type, c.bytes), nullptr);
  }
  VF_RASTER byId;
  byId.imageId = 1;
  std::vector<uint8_t> bytes = RecordBytes(byId);
  // Bytes 83 to 86 are the id and now read as -1, while the flag in byte 82 still says that an id
  // follows.
  bytes[83] = 0xFF;
  bytes[84] = 0xFF;
  bytes[85] = 0xFF;
  bytes[86] = 0xFF;
  EXPECT_EQ(ReadRecord(VF_TYPE_RASTER, bytes), nullptr) << "a stored id below 0";
}

TEST_F(VectorRecordsTest, FactoryKnowsExactlyTheTwentyTwoTypes) {
  for (int32_t t = 0; t < kVFRecordTypeCount; ++t) {
    auto record = VFRecordFactory(t);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetType(), t);
  }
  // One below and one above the range 0 to 21 give null, so a code that comes from outside has to
  // be tested before the record is used.
  EXPECT_EQ(VFRecordFactory(-1), nullptr);
  EXPECT_EQ(VFRecordFactory(22), nullptr);
}

TEST_F(VectorRecordsTest, ScalingMovesCoordinatesAndFontSizeOnly) {
  VF_SPLINE spline;
  for (int i = 0; i < 4; ++i) spline.points[i] = {1.0 + i, 1.0 + i};
  spline.Scale(2, 3);
  // The last point starts at (4, 4) and goes to 4 times 2 and 4 times 3.
  EXPECT_EQ(spline.points[3].x, 8.0);
  EXPECT_EQ(spline.points[3].y, 12.0);

  VF_FONT font;
  font.size = 10;
  font.Scale(2, 3);
  // A font has one size for two factors and takes the smaller: 10 times 2, not 10 times 3.
  EXPECT_EQ(font.size, 20.0);

  VF_ARC arc;
  arc.box = {1, 1, 2, 2};
  arc.startAngle = 0.5;
  arc.Scale(2, 3);
  EXPECT_EQ(arc.box, (SXRectD{2, 3, 4, 6}));
  // Angles stay as they are even when the two factors differ; the same holds for the raster's
  // rotation below.
  EXPECT_EQ(arc.startAngle, 0.5);

  VF_RASTER raster;
  raster.rotation = 0.25;
  raster.naturalSize = {10, 10};
  raster.placement = {0, 0, 10, 10};
  raster.clipBox = {1, 1, 2, 2};
  raster.Scale(2, 3);
  EXPECT_EQ(raster.naturalSize, (SXPointD{20, 30}));
  EXPECT_EQ(raster.placement, (SXRectD{0, 0, 20, 30}));
  EXPECT_EQ(raster.clipBox, (SXRectD{2, 3, 4, 6}));
  EXPECT_EQ(raster.rotation, 0.25);
}

TEST_F(VectorRecordsTest, CopyingTakesEveryFieldOfTheSameTypeOnly) {
  for (auto& record : EveryRecord()) {
    SCOPED_TRACE(record->GetType());
    auto copy = VFRecordFactory(record->GetType());
    copy->Assign(*record);
    EXPECT_EQ(RecordBytes(*copy), RecordBytes(*record));
  }
  VF_RECT rect;
  rect.box = {1, 2, 3, 4};
  VF_ELLIPSE ellipse;
  // Both types hold a box, yet Assign goes by the type of the record and leaves the ellipse at its
  // initial box.
  ellipse.Assign(rect);
  EXPECT_EQ(ellipse.box, SXRectD{});
  VF_FONT a;
  a.unusedDouble = 3;
  a.unusedColor = TK_COLOR::FromIndex(4);
  VF_FONT b;
  b.Assign(a);
  EXPECT_EQ(b.unusedDouble, 3.0);
  EXPECT_EQ(b.unusedColor, TK_COLOR::FromIndex(4));
}

TEST_F(VectorRecordsTest, OwningRasterRecordsShareOnePicture) {
  // The bitmap is released to the records, so its lifetime now hangs on the count. It starts at 1
  // with the first SetImage that takes ownership.
  TKBMContext* picture = MakePicture(3, 3, 0xFF00FF00).release();
  auto first = std::make_unique<VF_RASTER>();
  first->SetImage(picture, true);
  EXPECT_EQ(RasterImageRefCount(picture), 1);
  auto second = std::make_unique<VF_RASTER>();
  second->Assign(*first);
  EXPECT_EQ(second->GetImage(), picture);
  EXPECT_EQ(RasterImageRefCount(picture), 2);
  // Setting the picture a record already holds keeps it.
  first->SetImage(picture, true);
  // The count stays at 2, so the repeated call neither added a reference nor gave one up.
  EXPECT_EQ(RasterImageRefCount(picture), 2);
  first.reset();
  EXPECT_EQ(RasterImageRefCount(picture), 1);
  // Reading the width shows that the bitmap outlives the record that first took it, as long as a
  // second owner is left.
  EXPECT_EQ(picture->GetWidth(), 3);
  second.reset();
  // The last owner is gone and the count for this address is 0; the pointer must not be
  // dereferenced from here on.
  EXPECT_EQ(RasterImageRefCount(picture), 0);

  // A picture held without ownership is not counted and outlives the record.
  auto mine = MakePicture(1, 1, 0xFFFFFFFF);
  {
    VF_RASTER borrowing;
    borrowing.SetImage(mine.get(), false);
    EXPECT_EQ(RasterImageRefCount(mine.get()), 0);
  }
  EXPECT_EQ(mine->GetWidth(), 1);
}

}  // namespace
