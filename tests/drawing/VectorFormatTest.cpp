// The display list: its record in files, refusal of damaged lists, copying into another
// document's store, scaling, shape walking and the recorder operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "drawing/vector/CSXDVectorFormat.h"
#include "framework/io/CSXArch.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/drawing/VectorTestSupport.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKGraphicsStartup.h"

using namespace ideora::test;

namespace {

// Builds small display lists record by record or through the recorder operations, then checks them
// from outside: by the bytes of SaveToBytes, by the type codes that Types collects and by the
// fields of records fetched by index. Several tests share the ten-record list of FillTwoShapes, so
// their record indexes and byte offsets depend on its exact order. Pictures are followed through a
// FakeRasterStore, whose nextId a test sets beforehand to know which id a stored picture will get.
// GraphicsStartup runs once for the whole suite, before the first test.
class VectorFormatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GraphicsStartup(); }
};

// A shape holding a filled rectangle, then a shape holding a picture by id.
void FillTwoShapes(CSXDVectorFormat& list) {
  // The first shape takes record indexes 0 to 6 and the second 7 to 9. Tests fetch the pen as
  // record 1, the rectangle as record 4 and the picture as record 8, so a record inserted here
  // shifts them.
  AddRecord<VF_SBEGIN>(list);
  AddRecord<VF_PEN>(list).width = 2;
  AddRecord<VF_GBEGIN>(list).fill = true;
  AddRecord<VF_GSTART>(list).point = {0, 0};
  AddRecord<VF_RECT>(list).box = {0, 0, 10, 5};
  AddRecord<VF_GEND>(list);
  AddRecord<VF_SEND>(list);
  AddRecord<VF_SBEGIN>(list);
  auto& raster = AddRecord<VF_RASTER>(list);
  // The record carries an id and no bitmap, which lets the list be saved and loaded with no store
  // attached.
  raster.imageId = 3;
  raster.placement = {1, 1, 4, 4};
  AddRecord<VF_SEND>(list);
}

std::vector<int32_t> Types(const CSXDVectorFormat& list) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < list.GetRecordCount(); ++i) out.push_back(list.GetRecordType(i));
  return out;
}

TEST_F(VectorFormatTest, EmptyListStoresTheHeaderAndACountOfZero) {
  CSXDVectorFormat list(1.0, false);
  list.SetListOrigin({1, 2});
  list.SetListSize({3, 4});
  list.SetExtent({5, 6, 7, 8});
  const std::vector<uint8_t> bytes = list.SaveToBytes();
  // Nine doubles and a four-byte count make 76 bytes. The doubles are the origin at 0 and 1, the
  // size at 2 and 3, the extent at 4 to 7 and the scale at 8.
  ASSERT_EQ(bytes.size(), 9u * 8 + 4);
  double d[9];
  std::memcpy(d, bytes.data(), sizeof d);
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(d[3], 4.0);
  EXPECT_EQ(d[7], 8.0);
  EXPECT_EQ(d[8], 1.0);
  // The scale starts at 0.5 so that the 1.0 found after loading must have come from the bytes.
  CSXDVectorFormat loaded(0.5, false);
  std::string why;
  ASSERT_TRUE(loaded.LoadFromBytes(bytes, &why)) << why;
  EXPECT_EQ(loaded.GetRecordCount(), 0u);
  EXPECT_EQ(loaded.GetExtent(), (SXRectD{5, 6, 7, 8}));
  EXPECT_EQ(loaded.GetScale(), 1.0);
}

TEST_F(VectorFormatTest, RecordsTravelAsInt16CodesAndStoreAgainUnchanged) {
  FakeRasterStore store;
  CSXDVectorFormat list(1.0, false);
  list.SetRasterImages(&store);
  FillTwoShapes(list);
  const std::vector<uint8_t> bytes = list.SaveToBytes();
  // The code of the first record follows the header and the count.
  EXPECT_EQ(bytes[76], VF_TYPE_SBEGIN);
  EXPECT_EQ(bytes[77], 0);
  // VF_SBEGIN has no fields, so its two-byte code at 76 and 77 is followed directly by the code of
  // the pen.
  EXPECT_EQ(bytes[78], VF_TYPE_PEN);
  EXPECT_EQ(store.used, std::vector<int32_t>{3}) << "stored ids are marked as used";

  CSXDVectorFormat loaded(1.0, false);
  ASSERT_TRUE(loaded.LoadFromBytes(bytes));
  EXPECT_EQ(Types(loaded), Types(list));
  // Equal types alone would not reveal a changed field; storing the loaded list again does.
  EXPECT_EQ(loaded.SaveToBytes(), bytes);
}

TEST_F(VectorFormatTest, DamagedListsAreRefusedAndLeaveTheListAsItWas) {
  CSXDVectorFormat source(1.0, false);
  FillTwoShapes(source);
  const std::vector<uint8_t> good = source.SaveToBytes();
  const auto withCount = [&](int32_t count) {
    std::vector<uint8_t> b = good;
    // The count sits at byte 72, right behind the nine doubles. Changing it in a copy leaves the
    // records intact, so the count alone must cause the refusal.
    std::memcpy(&b[72], &count, 4);
    return b;
  };
  std::vector<uint8_t> unknown = good;
  // Known codes run from 0 to 21, so 22 is the first one past the end.
  unknown[78] = 22;  // the pen's code
  std::vector<uint8_t> negativeType = good;
  // Both bytes at 0xFF must be read as a signed 16-bit code, which gives -1 and not 65535.
  negativeType[78] = 0xFF;
  negativeType[79] = 0xFF;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // The last case drops three bytes. The closing VF_SEND is just its two-byte code, so the third
  // byte is missing from the picture's id, and the reason names record 8.
  const std::vector<Case> cases = {
      {"empty", {}, "header"},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 40), "header"},
      {"negative count", withCount(-1), "count"},
      {"count past the data", withCount(1000), "count"},
      {"unknown type", unknown, "unknown type 22"},
      {"negative type", negativeType, "unknown type -1"},
      {"cut inside a record", std::vector<uint8_t>(good.begin(), good.end() - 3),
       "record 8 of type 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSXDVectorFormat list(1.0, false);
    // The list holds a record and a size before the load. Finding both unchanged afterwards shows
    // that a refused load neither clears the list nor leaves part of the new header or records in
    // it.
    AddRecord<VF_SBEGIN>(list);
    list.SetListSize({7, 7});
    std::string why;
    EXPECT_FALSE(list.LoadFromBytes(c.bytes, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(Types(list), std::vector<int32_t>{VF_TYPE_SBEGIN});
    EXPECT_EQ(list.GetListSize(), (SXPointD{7, 7}));
  }
}

TEST_F(VectorFormatTest, CopyingMovesHeldPicturesIntoTheStore) {
  CSXDVectorFormat source(2.0, false);
  source.SetListSize({10, 20});
  AddRecord<VF_SBEGIN>(source);
  TKBMContext* picture = MakePicture(2, 2, 0xFF0000FF).release();
  // With true the record becomes an owner of the released picture, so the raw pointer stays usable
  // as long as source, or another owner, lives.
  AddRecord<VF_RASTER>(source).SetImage(picture, true);
  AddRecord<VF_SEND>(source);

  FakeRasterStore store;
  store.nextId = 7;
  CSXDVectorFormat target(1.0, false);
  target.SetRasterImages(&store);
  // This record is still there after the copy, which is why two VF_SBEGINs open the expected
  // types: CopyFrom appends the records but replaces the scale and the list size.
  AddRecord<VF_SBEGIN>(target);
  target.CopyFrom(source);
  EXPECT_EQ(target.GetScale(), 2.0);
  EXPECT_EQ(target.GetListSize(), (SXPointD{10, 20}));
  ASSERT_EQ(Types(target),
            (std::vector<int32_t>{VF_TYPE_SBEGIN, VF_TYPE_SBEGIN, VF_TYPE_RASTER, VF_TYPE_SEND}));
  auto* raster = static_cast<VF_RASTER*>(target.GetRecord(2));
  // The store handed out id 7 for the picture, and the copied record keeps that id in place of a
  // bitmap pointer.
  EXPECT_EQ(raster->imageId, 7);
  EXPECT_EQ(raster->GetImage(), nullptr);
  EXPECT_TRUE(BitmapContextsEqual(store.GetImage(7), picture));
  EXPECT_EQ(RasterImageRefCount(picture), 1) << "the source keeps its own reference";

  // Without a store the copy shares the picture.
  CSXDVectorFormat plain(1.0, false);
  plain.CopyFrom(source);
  EXPECT_EQ(static_cast<VF_RASTER*>(plain.GetRecord(1))->GetImage(), picture);
  EXPECT_EQ(RasterImageRefCount(picture), 2);
}

TEST_F(VectorFormatTest, ScalingTouchesOnlyGeometryAndFonts) {
  CSXDVectorFormat list(1.0, false);
  FillTwoShapes(list);
  AddRecord<VF_FONT>(list).size = 10;
  AddRecord<VF_SHADOW>(list).distance = 4;
  // With 2 across and 0.5 down, the 10 by 5 rectangle becomes 20 by 2.5. The font and the shadow
  // were added behind the ten records of FillTwoShapes and so are records 10 and 11.
  list.ScaleRecords(2, 0.5);
  EXPECT_EQ(static_cast<VF_RECT*>(list.GetRecord(4))->box, (SXRectD{0, 0, 20, 2.5}));
  EXPECT_EQ(static_cast<VF_RASTER*>(list.GetRecord(8))->placement, (SXRectD{2, 0.5, 8, 2}));
  // The smaller factor decides the font size: 10 times 0.5 is 5. Factors of 2 and 3 turn 10 into
  // 20 in the test of the single record.
  EXPECT_EQ(static_cast<VF_FONT*>(list.GetRecord(10))->size, 5.0);
  EXPECT_EQ(static_cast<VF_SHADOW*>(list.GetRecord(11))->distance, 4.0);
  EXPECT_EQ(static_cast<VF_PEN*>(list.GetRecord(1))->width, 2.0);
}

TEST_F(VectorFormatTest, ShapesAndGeometriesAreWalkedInOrder) {
  CSXDVectorFormat list(1.0, false);
  FillTwoShapes(list);
  SXDVectorSpan shape;
  ASSERT_TRUE(list.FirstShape(shape));
  EXPECT_EQ(shape.begin, 0u);
  // The end of a span is the index of the closing record itself, here the VF_SEND at 6, and not
  // one past it.
  EXPECT_EQ(shape.end, 6u);
  EXPECT_TRUE(list.IsGeometryShape(shape));
  EXPECT_FALSE(list.HasRaster(shape));
  SXDVectorSpan geometry;
  // Geometries are looked for inside the given shape. NextGeometry and NextShape go on from the
  // span they are handed and overwrite it, so it must still hold the previous result.
  ASSERT_TRUE(list.FirstGeometry(shape, geometry));
  EXPECT_EQ(geometry.begin, 2u);
  EXPECT_EQ(geometry.end, 5u);
  EXPECT_FALSE(list.NextGeometry(shape, geometry));
  ASSERT_TRUE(list.NextShape(shape));
  EXPECT_EQ(shape.begin, 7u);
  EXPECT_FALSE(list.IsGeometryShape(shape));
  EXPECT_TRUE(list.HasRaster(shape));
  EXPECT_FALSE(list.NextShape(shape));

  // A list whose first shape never ends has no shape at all.
  CSXDVectorFormat open(1.0, false);
  AddRecord<VF_SBEGIN>(open);
  AddRecord<VF_GBEGIN>(open);
  EXPECT_FALSE(open.FirstShape(shape));
  // A picture before any geometry makes it no geometry shape.
  CSXDVectorFormat mixed(1.0, false);
  AddRecord<VF_SBEGIN>(mixed);
  // The record ahead of the geometry here is a VF_CLIP, and it is enough to make IsGeometryShape
  // answer false. The pen ahead of the geometry in FillTwoShapes does not have that effect.
  AddRecord<VF_CLIP>(mixed);
  AddRecord<VF_GBEGIN>(mixed);
  AddRecord<VF_GEND>(mixed);
  AddRecord<VF_SEND>(mixed);
  ASSERT_TRUE(mixed.FirstShape(shape));
  EXPECT_FALSE(mixed.IsGeometryShape(shape));
}

TEST_F(VectorFormatTest, RecorderDropsWhatDrewNothing) {
  CSXDVectorFormat list(1.0, true);
  list.StartRecording();
  list.NewShape();
  // This call ends the first shape and FinishRecording ends the second. Neither drew anything, so
  // their VF_SBEGINs are taken out of the list again.
  list.NewShape();
  list.FinishRecording();
  EXPECT_EQ(list.GetRecordCount(), 0u) << "shapes ended without drawing leave nothing";

  list.StartRecording();
  // No shape was started by hand; BeginGeometry opens one, and its VF_SBEGIN stays when the
  // geometry is dropped.
  list.BeginGeometry();
  AddRecord<VF_GSTART>(list);
  list.EndGeometry(true, true, false);
  EXPECT_EQ(Types(list), std::vector<int32_t>{VF_TYPE_SBEGIN}) << "a lone start point goes";
  // An EndGeometry without a matching begin leaves a VF_ASSERT in the list and recording carries
  // on.
  list.EndGeometry(true, true, false);
  EXPECT_EQ(list.GetRecordType(1), VF_TYPE_ASSERT) << "no geometry was open";
  list.BeginGeometry();
  AddRecord<VF_GSTART>(list);
  AddRecord<VF_LINE>(list).point = {5, 5};
  // The first two flags are fill and stroke and are written back into the VF_GBEGIN recorded
  // earlier. The third ends the shape as well, which adds the VF_SEND.
  list.EndGeometry(true, false, true);
  EXPECT_EQ(Types(list),
            (std::vector<int32_t>{VF_TYPE_SBEGIN, VF_TYPE_ASSERT, VF_TYPE_GBEGIN, VF_TYPE_GSTART,
                                  VF_TYPE_LINE, VF_TYPE_GEND, VF_TYPE_SEND}));
  auto* begin = static_cast<VF_GBEGIN*>(list.GetRecord(2));
  EXPECT_TRUE(begin->fill);
  EXPECT_FALSE(begin->stroke);
  EXPECT_FALSE(list.IsShapeOpen());
}

TEST_F(VectorFormatTest, RecordedPictureIsMovedByTheOriginAndKeptInTheStore) {
  FakeRasterStore store;
  store.nextId = 4;
  CSXDVectorFormat list(1.0, true);
  list.SetRasterImages(&store);
  list.SetListOrigin({10, 20});
  list.StartRecording();
  list.NewShape();
  auto picture = MakePicture(30, 15, 0xFF808080);
  VF_RASTER raster;
  raster.placement = {0, 0, 30, 15};
  raster.hasSize = true;
  // The local record merely borrows the bitmap. The one in the list is a separate record that
  // names the picture by the store's id 4 and reports itself as owned.
  raster.SetImage(picture.get(), false);
  list.DrawRaster(raster);
  list.FinishRecording();
  ASSERT_EQ(Types(list), (std::vector<int32_t>{VF_TYPE_SBEGIN, VF_TYPE_RASTER, VF_TYPE_SEND}));
  auto* recorded = static_cast<VF_RASTER*>(list.GetRecord(1));
  // The origin {10, 20} is added to both corners: {0, 0, 30, 15} becomes {10, 20, 40, 35}.
  EXPECT_EQ(recorded->placement, (SXRectD{10, 20, 40, 35}));
  EXPECT_EQ(recorded->imageId, 4);
  EXPECT_EQ(recorded->GetImage(), nullptr);
  EXPECT_TRUE(recorded->IsOwned());
  EXPECT_TRUE(BitmapContextsEqual(store.GetImage(4), picture.get()));
}

TEST_F(VectorFormatTest, RemappingRenumbersTheFirstPictureOfEachShape) {
  CSXDVectorFormat a(1.0, false);
  FillTwoShapes(a);
  CSXDVectorFormat b(1.0, false);
  FillTwoShapes(b);
  static_cast<VF_RASTER*>(b.GetRecord(8))->imageId = 9;
  // An id with no entry in the map, like the 9 in b, stays as it is, and a null list among the
  // targets is passed over.
  CSXDVectorFormat::RemapRasterImageIds({{3, 30}}, {&a, &b, nullptr});
  EXPECT_EQ(static_cast<VF_RASTER*>(a.GetRecord(8))->imageId, 30);
  EXPECT_EQ(static_cast<VF_RASTER*>(b.GetRecord(8))->imageId, 9);
}

// Writes the seed inputs of the display-list fuzz target when asked to
// (IDEORA_WRITE_VECTOR_SEEDS names the folder); otherwise checks that each seed still loads.
TEST_F(VectorFormatTest, FuzzSeedsLoad) {
  std::map<std::string, std::vector<uint8_t>> seeds;
  CSXDVectorFormat every(1.0, false);
  FillEveryType(every, MakePicture(3, 2, 0x80FF8000).release());
  every.SetListSize({60, 60});
  seeds["every_type"] = every.SaveToBytes();
  CSXDVectorFormat twoShapes(1.0, false);
  FillTwoShapes(twoShapes);
  seeds["two_shapes"] = twoShapes.SaveToBytes();
  for (const auto& [name, bytes] : seeds) {
    CSXDVectorFormat list(1.0, false);
    EXPECT_TRUE(list.LoadFromBytes(bytes)) << name;
    EXPECT_EQ(list.SaveToBytes(), bytes) << name;
  }
  // The checks above run in either case; setting the variable adds the writing, with the map's
  // keys as file names.
  if (const char* folder = std::getenv("IDEORA_WRITE_VECTOR_SEEDS")) {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : seeds)
      WriteWholeFile(std::filesystem::path(folder) / name, bytes);
  }
}

}  // namespace
