// The vector drawing inside the drawing kernel: recording a picture sizes it, resizing scales
// its list and undo brings the list back, it stores and loads through the kernel's archive,
// copies keep pictures in their own document's store, and it paints its selection frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "drawing/vector/CSXDVectorDrawing.h"
#include "drawing/vector/CSXDVectorRecorder.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/drawing/VectorTestSupport.h"
#include "view/graphics/TKGraphicsStartup.h"

using namespace ideora::test;

namespace {

// The graphics start-up runs once for the whole suite, before its first test, because the tests
// create pictures and colours from the start.
class VectorDrawingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GraphicsStartup(); }
};

// A page whose draw manager knows the document's picture store.
struct VectorPage : DrawKernelFixture {
  // The first id handed out by the store can be chosen, so a test can tell from the id alone which
  // document's store a picture went into.
  explicit VectorPage(int32_t firstId = 0) {
    store.nextId = firstId;
    dm->SetRasterImages(&store);
  }
  // Creates a drawing, so callers run it inside a Step. The store is set here by hand; a drawing
  // that comes in through LoadKernel gets it without this call.
  CSXDVectorDrawing* NewVector() {
    auto* v = SXDCast<CSXDVectorDrawing>(dm->CreateDrawing(&CSXDVectorDrawing::classID));
    v->SetRasterImages(dm->GetRasterImages());
    return v;
  }
  // Records one picture of the size at the list's origin, as the map view does.
  CSXDVectorDrawing* RecordPicture(const TKBMContext& picture) {
    CSXDVectorDrawing* v = nullptr;
    Step([&] {
      v = NewVector();
      // The order matters: recording is opened, a shape is started to take the record, the picture
      // is drawn, and closing the recording gives the drawing its size.
      v->BeginRecording();
      v->NewShape();
      VF_RASTER raster;
      // One unit per pixel: a picture of 200 x 100 is placed at {0, 0, 200, 100}, which is the
      // size the tests then expect of the drawing.
      raster.placement = {0, 0, double(picture.GetWidth()), double(picture.GetHeight())};
      raster.hasSize = true;
      raster.SetImage(const_cast<TKBMContext*>(&picture), false);
      v->DrawRaster(raster);
      v->EndRecording();
    });
    return v;
  }
  FakeRasterStore store;
};

// Returns a reference into the list itself, so tests fetch it again after a resize or an undo. A
// list without a picture throws, which fails the test instead of handing back a null.
VF_RASTER& FirstRaster(CSXDVectorFormat& list) {
  for (size_t i = 0; i < list.GetRecordCount(); ++i) {
    if (list.GetRecordType(i) == VF_TYPE_RASTER) return *static_cast<VF_RASTER*>(list.GetRecord(i));
  }
  throw std::logic_error("no picture in the list");
}

TEST_F(VectorDrawingTest, RecordingAPictureSizesTheDrawingToIt) {
  VectorPage page(3);
  auto picture = MakePicture(200, 100, 0xFF102030);
  CSXDVectorDrawing* v = page.RecordPicture(*picture);
  EXPECT_EQ(v->GetContentBounds(), (SXRectD{0, 0, 200, 100}));
  EXPECT_EQ(v->GetSize(), (SXPointD{200, 100}));
  VF_RASTER& raster = FirstRaster(*v);
  EXPECT_EQ(raster.imageId, 3);
  // After recording, the record keeps only the id; the pixels have to be fetched from the store
  // under it.
  EXPECT_EQ(raster.GetImage(), nullptr);
  EXPECT_TRUE(BitmapContextsEqual(page.store.GetImage(3), picture.get()));
  EXPECT_FALSE(v->IsRecordingOpen());
  EXPECT_EQ(page.dm->GetUpdateDepth(), 0);
}

TEST_F(VectorDrawingTest, ResizingScalesTheListAndUndoBringsItBack) {
  VectorPage page;
  auto picture = MakePicture(200, 100, 0xFF102030);
  CSXDVectorDrawing* v = page.RecordPicture(*picture);
  page.undo().ClearHistory();
  // Only the width changes, so the scale is 2 across and 1 down: the placement's right edge goes
  // from 200 to 400 and its bottom stays at 100.
  page.Step([&] { v->SetSize({400, 100}); });
  EXPECT_EQ(FirstRaster(*v).placement, (SXRectD{0, 0, 400, 100}));
  EXPECT_EQ(v->GetContentBounds(), (SXRectD{0, 0, 400, 100}));
  page.undo().Undo();
  EXPECT_EQ(v->GetSize(), (SXPointD{200, 100}));
  EXPECT_EQ(FirstRaster(*v).placement, (SXRectD{0, 0, 200, 100}));
  EXPECT_EQ(v->GetContentBounds(), (SXRectD{0, 0, 200, 100}));
  page.undo().Redo();
  EXPECT_EQ(FirstRaster(*v).placement, (SXRectD{0, 0, 400, 100}));
}

TEST_F(VectorDrawingTest, KernelArchiveRoundTripIsByteIdenticalAndPaintsTheSame) {
  VectorPage page;
  page.store.images[0] = MakePicture(4, 4, 0xFF00FF00);
  CSXDVectorDrawing* v = nullptr;
  page.Step([&] {
    v = page.NewVector();
    FillEveryType(*v, MakePicture(4, 4, 0xFFFF00FF).release());
    // Moved and resized after filling, so the archive has to carry a list together with an origin
    // and a size of its own.
    v->SetOrigin({10, 10});
    v->SetSize({60, 60});
  });
  const std::vector<uint8_t> bytes = StoreKernel(*page.kernel);
  // Storing the kernel reports the picture ids in use to the store, here id 0 and once only.
  EXPECT_EQ(page.store.used, std::vector<int32_t>{0});

  VectorPage loaded;
  // The two pages do not share a store, so the loaded one needs the same picture under the same id
  // to paint alike.
  loaded.store.images[0] = MakePicture(4, 4, 0xFF00FF00);
  ASSERT_TRUE(LoadKernel(*loaded.kernel, bytes));
  EXPECT_EQ(StoreKernel(*loaded.kernel), bytes);
  CSXDVectorDrawing* copy = nullptr;
  loaded.objects().ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (auto* d = SXDCast<CSXDVectorDrawing>(o)) copy = d;
  });
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetRasterImages(), &loaded.store) << "the store comes from the draw manager";
  EXPECT_EQ(copy->GetRecordCount(), v->GetRecordCount());
  EXPECT_EQ(copy->GetContentBounds(), v->GetContentBounds());
  CallLog before;
  CallLog after;
  v->DrawContent(before);
  copy->DrawContent(after);
  // Without this check two empty logs would compare equal and prove nothing.
  EXPECT_FALSE(before.calls.empty());
  EXPECT_EQ(after.calls, before.calls);
  EXPECT_EQ(after.images.size(), 2u);
}

TEST_F(VectorDrawingTest, DamagedListFailsTheKernelLoadAndChangesNothing) {
  VectorPage page;
  page.Step([&] { FillEveryType(*page.NewVector(), nullptr); });
  std::vector<uint8_t> bytes = StoreKernel(*page.kernel);
  const char16_t mark[] = u"MARK";
  // Four UTF-16 units are 8 bytes; the terminating zero is left out of the search.
  auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(mark),
                        reinterpret_cast<const uint8_t*>(mark) + 8);
  ASSERT_NE(at, bytes.end());
  // The text record's code sits before its box, bounded flag and byte count.
  const auto code = static_cast<size_t>(at - bytes.begin()) - 4 - 1 - 32 - 2;
  // The step back is 39 bytes: 4 for the count, 1 for the flag, 32 for a box of four doubles and 2
  // for the code, whose low byte comes first.
  ASSERT_EQ(bytes[code], VF_TYPE_TEXT);
  bytes[code] = 99;

  VectorPage target;
  // The target already holds a drawing, so a failed load that cleared or half filled the kernel
  // would show in its bytes.
  target.NewDrawing(1, 2, 3, 4);
  const std::vector<uint8_t> before = StoreKernel(*target.kernel);
  EXPECT_FALSE(LoadKernel(*target.kernel, bytes));
  EXPECT_EQ(StoreKernel(*target.kernel), before);
}

TEST_F(VectorDrawingTest, EmptyDrawingStoresACountOfZero) {
  VectorPage page;
  CSXDVectorDrawing* v = nullptr;
  page.Step([&] { v = page.NewVector(); });
  const std::vector<uint8_t> record = StoreBytes([&](CSXArch& ar) { v->Serialize(ar); });
  CSXDVectorFormat empty(1.0, false);
  const std::vector<uint8_t> tail = empty.SaveToBytes();
  // Keeps the start of the comparison below inside the record, and shows that the drawing writes
  // data of its own ahead of the list.
  ASSERT_GT(record.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), record.end() - tail.size()));
  CallLog g;
  v->DrawContent(g);
  EXPECT_TRUE(g.calls.empty());
}

TEST_F(VectorDrawingTest, CopyIntoAnotherDocumentKeepsPicturesInThatStore) {
  VectorPage source;
  auto picture = MakePicture(20, 10, 0xFF445566);
  CSXDVectorDrawing* v = source.RecordPicture(*picture);
  ASSERT_EQ(FirstRaster(*v).imageId, 0);

  CSXDVectorDrawing* twin = nullptr;
  source.Step([&] { twin = SXDCast<CSXDVectorDrawing>(v->Clone()); });
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(FirstRaster(*twin).imageId, 0) << "the same document shares the picture";
  EXPECT_EQ(twin->GetSize(), (SXPointD{20, 10}));

  // Numbering from 50 keeps this store's ids apart from the source's id 0, so an id copied over
  // unchanged would be noticed.
  VectorPage other(50);
  CSXDVectorDrawing* copy = nullptr;
  other.Step([&] {
    copy = other.NewVector();
    // The copy already has its own document's store at this point, which is where the picture is
    // put under a new id.
    copy->CopyFrom(*v);
  });
  EXPECT_EQ(FirstRaster(*copy).imageId, 50);
  EXPECT_TRUE(BitmapContextsEqual(other.store.GetImage(50), picture.get()));
  EXPECT_EQ(copy->GetSize(), (SXPointD{20, 10}));
}

TEST_F(VectorDrawingTest, SelectedDrawingPaintsAFrameExceptInPrintsAndBitmaps) {
  VectorPage page;
  auto picture = MakePicture(30, 20, 0xFF000000);
  CSXDVectorDrawing* v = page.RecordPicture(*picture);
  CallLog plain;
  v->DrawContent(plain);
  EXPECT_TRUE(plain.Starting("FillStrokePath").empty());

  page.dm->Select(v);
  CallLog selected;
  v->DrawContent(selected);
  // The frame is painted after the content, so its rectangle, brush and pen are the last ones in
  // the log.
  EXPECT_EQ(selected.Starting("AddRectangle").back(), "AddRectangle 0 0 30 20");
  ASSERT_EQ(selected.Starting("FillStrokePath").size(), 1u);
  EXPECT_EQ(selected.brushes.back().foreground, TK_COLOR::FromARGB(48, 0, 128, 0));
  EXPECT_EQ(selected.pens.back().color, TK_COLOR::FromARGB(255, 0, 255, 0, TKColorRGB));

  CallLog printing;
  // The drawing stays selected for both checks below; only the kind of output suppresses the
  // frame.
  printing.printing = true;
  v->DrawContent(printing);
  EXPECT_TRUE(printing.Starting("FillStrokePath").empty());
  page.dm->SetRenderingToBitmap(true);
  CallLog bitmap;
  v->DrawContent(bitmap);
  EXPECT_TRUE(bitmap.Starting("FillStrokePath").empty());
  page.dm->SetRenderingToBitmap(false);

  SXRectD bounds(0, 0, 30, 20);
  v->AdjustBounds(bounds);
  // The bounds grow by 1 at the left and top and by 5 at the right and bottom: 30 becomes 35 and
  // 20 becomes 25.
  EXPECT_EQ(bounds, (SXRectD{-1, -1, 35, 25}));
}

TEST_F(VectorDrawingTest, HitTestAndCollectUseTheDrawingsBounds) {
  VectorPage page;
  auto picture = MakePicture(30, 20, 0xFF000000);
  CSXDVectorDrawing* v = page.RecordPicture(*picture);
  page.Step([&] { v->SetOrigin({100, 100}); });
  EXPECT_EQ(v->HitTest({110, 110}), v);
  EXPECT_EQ(v->HitTest({90, 110}), nullptr);
  SXDZoneList touched;
  // The drawing covers 100 to 130 across and 100 to 120 down, so this rectangle meets only its
  // lower right corner; a partial overlap is enough.
  v->CollectInRect(touched, {125, 115, 200, 200});
  EXPECT_EQ(touched, SXDZoneList{v});
  touched.clear();
  v->CollectInRect(touched, {0, 0, 50, 50});
  EXPECT_TRUE(touched.empty());
  page.Step([&] { v->Hide(); });
  EXPECT_EQ(v->HitTest({110, 110}), nullptr);
}

TEST_F(VectorDrawingTest, DrawingRecordsWhatItsOwnPaintingDraws) {
  // Any painting recorded through the graphics recorder becomes the drawing's content.
  VectorPage page;
  CSXDVectorDrawing* v = nullptr;
  page.Step([&] {
    v = page.NewVector();
    v->BeginRecording();
    CSXDVectorRecorder recorder(*v);
    recorder.BeginPath();
    recorder.AddEllipse(0, 0, 80, 40);
    TK_PEN pen;
    pen.InitWith(TK_COLOR(), 1.0, TKPenSolid);
    recorder.StrokePath(pen);
    // The recorder is finished while the drawing's recording is still open, since it writes into
    // that list.
    recorder.Finish();
    v->EndRecording();
  });
  const SXRectD b = v->GetContentBounds();
  // A stroke of width 1 reaches 0.5 past its path, which the tolerance of 1 allows for.
  EXPECT_NEAR(b.right, 80.0, 1.0);
  EXPECT_NEAR(b.bottom, 40.0, 1.0);
  EXPECT_EQ(v->GetSize(), (SXPointD{b.right, b.bottom}));
}

}  // namespace
