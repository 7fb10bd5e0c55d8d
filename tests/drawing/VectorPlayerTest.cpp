// Recording drawing calls into a display list and playing the list back: the same calls come
// out after a store and a load, attributes carry from shape to shape, shadows, gradients and
// pictures play as the list says, and a list plays stretched into any rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/vector/CSXDVectorPlayer.h"
#include "drawing/vector/CSXDVectorRecorder.h"
#include "tests/drawing/VectorTestSupport.h"
#include "view/graphics/TKGraphicsStartup.h"

using namespace ideora::test;

namespace {

// Checks playback by comparing graphics calls as text. CallLog is a graphics target that notes the
// calls it gets and keeps their pens, brushes, pictures and texts. Lists are filled either by
// drawing into a CSXDVectorRecorder, itself a graphics target, or by hand with AddRecord; a
// CSXDVectorPlayer then turns the records back into calls, and SXDPlayVectorInto does the same
// inside a transform that fits a rectangle. Recorders live in an inner block that ends before
// their list is read. The test of the white ground paints into a real bitmap, since its result
// shows in the pixels.
class VectorPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GraphicsStartup(); }
};

TK_PEN Pen(uint8_t r, uint8_t g, uint8_t b, double width) {
  TK_PEN pen;
  pen.InitWith(TK_COLOR::FromARGB(255, r, g, b, TKColorRGB), width, TKPenSolid);
  return pen;
}

CTKBrush Solid(uint8_t r, uint8_t g, uint8_t b) {
  const TK_COLOR c = TK_COLOR::FromARGB(255, r, g, b, TKColorRGB);
  // The brush takes a foreground and a background; a solid one gets the same colour for both.
  return CTKBrush(TKBrushSolid, c, c);
}

// A picture drawn with the calls the list can hold one for one.
void DrawScene(ITKGraphics& g, const TKBMContext& picture) {
  g.BeginPath();
  g.AddLine(0, 0, 50, 0);
  // This line starts where the last one ended. The list keeps one VF_GSTART and then just end
  // points, so a line starting elsewhere would not fit into the same figure.
  g.AddLine(50, 0, 50, 40);
  // The player issues NewFigure(false) at the end of a geometry it draws, so the scene does the
  // same for its paths; otherwise the two logs would differ.
  g.NewFigure(false);
  g.StrokePath(Pen(200, 0, 0, 2));
  g.BeginPath();
  g.AddBezier(0, 0, 10, 30, 40, 30, 50, 0);
  g.NewFigure(false);
  g.FillPath(Solid(0, 0, 255));
  g.BeginPath();
  g.AddRectangle(10, 10, 20, 30);
  g.NewFigure(false);
  g.FillPath(Solid(0, 128, 0));
  g.BeginPath();
  g.AddEllipse(60, 0, 30, 20);
  g.NewFigure(false);
  g.StrokePath(Pen(0, 0, 0, 1));
  g.BeginPath();
  g.AddArc(0, 60, 40, 40, 0.0, 1.5);
  g.NewFigure(false);
  g.StrokePath(Pen(0, 0, 0, 3));
  g.DrawImage(5, 5, 30, 20, &picture, nullptr);
  const CTKFont font(u"DejaVu Sans", 12, TKFontBold, TKUnitPoint);
  g.DrawText(0, 100, 120, 20, u"Hello", 5, font, Solid(200, 10, 10), TKFormatNoWrap);
  g.DrawTextAt(0, 130, u"tail", 4, font, nullptr, nullptr);
}

TEST_F(VectorPlayerTest, RecordStoreLoadPlayGivesTheSameCalls) {
  auto picture = MakePicture(6, 4, 0xFF123456);
  CallLog direct;
  DrawScene(direct, *picture);

  CSXDVectorFormat recorded(1.0, true);
  {
    // FinishRecording is not called here. The recorder has to go out of scope before the list is
    // saved, so the block must stay closed ahead of SaveToBytes.
    CSXDVectorRecorder recorder(recorded);
    DrawScene(recorder, *picture);
  }
  CSXDVectorFormat loaded(1.0, false);
  std::string why;
  ASSERT_TRUE(loaded.LoadFromBytes(recorded.SaveToBytes(), &why)) << why;

  CSXDPlainVectorDefaults defaults;
  CallLog played;
  CSXDVectorPlayer(loaded, defaults).PlayAll(played);
  EXPECT_EQ(played.calls, direct.calls);
  ASSERT_EQ(played.images.size(), 1u);
  // The loaded list holds a bitmap of its own, read from the bytes, so pixels are compared and not
  // pointers.
  EXPECT_TRUE(BitmapContextsEqual(played.images[0], picture.get()));
  EXPECT_EQ(played.texts, direct.texts);
  ASSERT_EQ(played.pens.size(), direct.pens.size());
  // The pen width is missing here because the text of the StrokePath call already contains it, as
  // in "StrokePath 3 9 8 7" for width 3 and the colour 9, 8, 7.
  for (size_t i = 0; i < played.pens.size(); ++i) {
    EXPECT_EQ(played.pens[i].color, direct.pens[i].color);
    EXPECT_EQ(played.pens[i].style, direct.pens[i].style);
  }
}

TEST_F(VectorPlayerTest, RecorderMapsCoordinatesThroughTheTransform) {
  CSXDVectorFormat list(1.0, true);
  {
    CSXDVectorRecorder recorder(list);
    // The scale applies before the shift, so x becomes 10 + 2x and y becomes 20 + 2y. The box from
    // 0 to 5 lands on {10, 20, 20, 30}, and the pen width 1.5 is doubled to 3.
    recorder.Translate(10, 20);
    recorder.Scale(2, 2);
    recorder.BeginPath();
    recorder.AddRectangle(0, 0, 5, 5);
    recorder.StrokePath(Pen(0, 0, 0, 1.5));
    // The turn is added to the shift and scale already set and acts on the points first. The
    // corner (5, 0) turns to (0, 5) and lands on (10, 30); the corner (5, 5) turns to (-5, 5) and
    // lands on (0, 30).
    recorder.Rotate(90);
    recorder.BeginPath();
    recorder.AddRectangle(0, 0, 5, 5);
    recorder.FillPath(Solid(1, 2, 3));
  }
  SXDVectorSpan shape;
  ASSERT_TRUE(list.FirstShape(shape));
  auto* rect = static_cast<VF_RECT*>(list.FindInShape(shape, VF_TYPE_RECT));
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->box, (SXRectD{10, 20, 20, 30}));
  EXPECT_EQ(static_cast<VF_PEN*>(list.FindInShape(shape, VF_TYPE_PEN))->width, 3.0);
  // Turned, the rectangle becomes a closed outline of its turned corners.
  ASSERT_TRUE(list.NextShape(shape));
  auto* outline = static_cast<VF_POLYLINE*>(list.FindInShape(shape, VF_TYPE_POLYLINE));
  ASSERT_NE(outline, nullptr);
  // Four corners and the first one again, which closes the outline. A VF_RECT has just an upright
  // box and could not hold a turned rectangle.
  ASSERT_EQ(outline->points.size(), 5u);
  EXPECT_NEAR(outline->points[1].x, 10.0, 1e-9);
  EXPECT_NEAR(outline->points[1].y, 30.0, 1e-9);
  EXPECT_NEAR(outline->points[2].x, 0.0, 1e-9);
  EXPECT_NEAR(outline->points[2].y, 30.0, 1e-9);
}

TEST_F(VectorPlayerTest, PenAndBrushStyleNumbersAreRecovered) {
  TK_PEN dashed;
  MakeDashedPen(dashed, 5, TK_COLOR(), 2.0);
  EXPECT_EQ(CSXDVectorRecorder::LineStyleOf(dashed), 5);
  // The two solid pens differ in their width alone: width 0 is recovered as style 0 and width 1 as
  // style 1.
  EXPECT_EQ(CSXDVectorRecorder::LineStyleOf(Pen(0, 0, 0, 0)), 0);
  EXPECT_EQ(CSXDVectorRecorder::LineStyleOf(Pen(0, 0, 0, 1)), 1);
  const SXRectD box(0, 0, 10, 10);
  for (int style : {0, 1, 2, 20, 38, 39, 40, 41, 42}) {
    CTKBrush brush;
    // The box is needed because a gradient brush takes its end points from it. FillStyleOf sees
    // nothing but the finished brush, so two styles that gave the same brush could not be told
    // apart.
    MakeHatchOrGradientBrush(brush, style, TK_COLOR(), TK_COLOR(), &box);
    EXPECT_EQ(CSXDVectorRecorder::FillStyleOf(brush), style) << style;
  }
}

TEST_F(VectorPlayerTest, ListPlaysStretchedIntoTheTarget) {
  CSXDVectorFormat list(1.0, false);
  AddRecord<VF_SBEGIN>(list);
  AddRecord<VF_GBEGIN>(list).stroke = true;
  AddRecord<VF_GSTART>(list).point = {0, 0};
  AddRecord<VF_LINE>(list).point = {200, 100};
  AddRecord<VF_GEND>(list);
  AddRecord<VF_SEND>(list);
  list.SetListSize({200, 100});
  CallLog g;
  // The target is 100 by 50 and the list 200 by 100, so both factors are 0.5. The shift to the
  // target's corner comes before the scale; the other way round, the corner would be scaled too.
  SXDPlayVectorInto(g, list, {10, 20, 110, 70});
  ASSERT_GE(g.calls.size(), 4u);
  EXPECT_EQ(g.calls[0], "PushTransform");
  EXPECT_EQ(g.calls[1], "Translate 10 20");
  EXPECT_EQ(g.calls[2], "Scale 0.5 0.5");
  EXPECT_EQ(g.calls.back(), "PopTransform");
  // The coordinates of the line reach the target as they stand in the list; the fitting is left to
  // the transform.
  EXPECT_EQ(g.Starting("AddLine"), std::vector<std::string>{"AddLine 0 0 200 100"});

  // Without a size of its own the content's extent is stretched: 400 x 100 into 100 x 100.
  list.SetListSize({0, 0});
  static_cast<VF_LINE*>(list.GetRecord(3))->point = {400, 100};
  CallLog h;
  SXDPlayVectorInto(h, list, {0, 0, 100, 100});
  EXPECT_EQ(h.Starting("Scale"), std::vector<std::string>{"Scale 0.25 1"});

  for (const SXRectD& target : {SXRectD{0, 0, 0, 100}, SXRectD{0, 0, NAN, 100}}) {
    CallLog none;
    SXDPlayVectorInto(none, list, target);
    // A target with no width or with a NaN edge must not even cause a PushTransform, so no
    // PopTransform is owed either.
    EXPECT_TRUE(none.calls.empty());
  }
  // A proper target is not enough: the list's own size is checked as well. Dividing 100 by
  // infinity would give a scale of 0.
  list.SetListSize({INFINITY, 100});
  CallLog infinite;
  SXDPlayVectorInto(infinite, list, {0, 0, 100, 100});
  EXPECT_TRUE(infinite.calls.empty());
}

TEST_F(VectorPlayerTest, AttributesCarryOverToTheNextShape) {
  FakeRasterStore store;
  // The picture is filed under id 0 on purpose, since 0 is a valid id and must not be taken for a
  // missing one.
  store.images[0] = MakePicture(4, 4, 0xFF000000);
  CSXDVectorFormat list(1.0, false);
  list.SetRasterImages(&store);
  AddRecord<VF_SBEGIN>(list);
  auto& pen = AddRecord<VF_PEN>(list);
  pen.width = 3;
  pen.color = TK_COLOR::FromARGB(255, 9, 8, 7, TKColorRGB);
  AddRecord<VF_BRUSH>(list).foreground = TK_COLOR::FromARGB(255, 1, 2, 3, TKColorRGB);
  auto& raster = AddRecord<VF_RASTER>(list);
  raster.imageId = 0;
  raster.hasSize = true;
  raster.placement = {0, 0, 4, 4};
  AddRecord<VF_SEND>(list);
  AddRecord<VF_SBEGIN>(list);
  // This shape has no pen and no brush of its own. The colours 9, 8, 7 and 1, 2, 3 in the log can
  // therefore come only from the first shape, which used neither and drew just a picture.
  auto& both = AddRecord<VF_GBEGIN>(list);
  both.fill = true;
  both.stroke = true;
  AddRecord<VF_GSTART>(list);
  AddRecord<VF_RECT>(list).box = {0, 0, 5, 5};
  AddRecord<VF_GEND>(list);
  AddRecord<VF_SEND>(list);
  CSXDPlainVectorDefaults defaults;
  CallLog g;
  CSXDVectorPlayer(list, defaults).PlayAll(g);
  EXPECT_EQ(g.Starting("DrawImage"), std::vector<std::string>{"DrawImage 0 0 4 4"});
  EXPECT_EQ(g.Starting("FillPath"), std::vector<std::string>{"FillPath 1 1 2 3"});
  EXPECT_EQ(g.Starting("StrokePath"), std::vector<std::string>{"StrokePath 3 9 8 7"});
}

TEST_F(VectorPlayerTest, GeometryWithNeitherFillNorStrokeIsSkipped) {
  CSXDVectorFormat list(1.0, false);
  AddRecord<VF_SBEGIN>(list);
  AddRecord<VF_GBEGIN>(list);
  AddRecord<VF_GSTART>(list);
  AddRecord<VF_LINE>(list).point = {1, 1};
  AddRecord<VF_GEND>(list);
  AddRecord<VF_GBEGIN>(list).stroke = true;
  AddRecord<VF_GSTART>(list).point = {2, 2};
  AddRecord<VF_LINE>(list).point = {3, 3};
  AddRecord<VF_GEND>(list);
  AddRecord<VF_SEND>(list);
  CSXDPlainVectorDefaults defaults;
  CallLog g;
  CSXDVectorPlayer(list, defaults).PlayAll(g);
  // The skipped geometry still leaves a NewFigure 1 in the log, but no BeginPath and no line, so
  // its points cannot slip into the next path. With no VF_PEN in the list, the stroke has width 1
  // and is black.
  EXPECT_EQ(g.calls, (std::vector<std::string>{"NewFigure 1", "BeginPath", "AddLine 2 2 3 3",
                                               "NewFigure 0", "StrokePath 1 0 0 0"}));
}

TEST_F(VectorPlayerTest, OldGradientNumbersFillOverTheGeometrysBounds) {
  CSXDVectorFormat list(1.0, false);
  AddRecord<VF_SBEGIN>(list);
  auto& brush = AddRecord<VF_BRUSH>(list);
  brush.fillStyle = 51;
  brush.foreground = TK_COLOR::FromARGB(255, 255, 0, 0, TKColorRGB);
  brush.background = TK_COLOR::FromARGB(255, 0, 0, 255, TKColorRGB);
  AddRecord<VF_GBEGIN>(list).fill = true;
  AddRecord<VF_GSTART>(list).point = {10, 20};
  AddRecord<VF_RECT>(list).box = {10, 20, 110, 70};
  AddRecord<VF_GEND>(list);
  AddRecord<VF_SEND>(list);
  CSXDPlainVectorDefaults defaults;
  // The player gets a name here because its state is read after playing.
  CSXDVectorPlayer player(list, defaults);
  CallLog g;
  player.PlayAll(g);
  // The stored number 51 is turned into 40 before the brush is made, and the state keeps the
  // translated number.
  EXPECT_EQ(player.State().fillStyle, 40);
  ASSERT_EQ(g.brushes.size(), 1u);
  const CTKBrush& filled = g.brushes[0];
  EXPECT_EQ(filled.kind, TKBrushLinearGradient);
  // Style 40 runs from the right edge to the left edge through the middle.
  EXPECT_EQ(filled.startX, 110.0);
  EXPECT_EQ(filled.endX, 10.0);
  // The geometry's bounds run from 20 to 70 in y, so the middle is 45.
  EXPECT_EQ(filled.startY, 45.0);
  EXPECT_EQ(filled.foreground.Red(), 255);
}

TEST_F(VectorPlayerTest, ShadowIsPaintedFirstAtItsOffset) {
  // At angle 0 the shadow falls along the diagonal, equally far in x and y: 5 divided by the
  // square root of 2 is 3.5355339.
  const SXPointD offset = CSXDVectorPlayer::ShadowOffset(5, 0);
  EXPECT_NEAR(offset.x, 3.5355339, 1e-6);
  EXPECT_NEAR(offset.y, 3.5355339, 1e-6);

  CSXDVectorFormat list(1.0, false);
  AddRecord<VF_SBEGIN>(list);
  auto& shadow = AddRecord<VF_SHADOW>(list);
  shadow.distance = 5;
  shadow.fillStyle = 3;
  AddRecord<VF_GBEGIN>(list).fill = true;
  AddRecord<VF_GSTART>(list);
  AddRecord<VF_RECT>(list).box = {0, 0, 10, 10};
  AddRecord<VF_GEND>(list);
  AddRecord<VF_SEND>(list);
  CSXDPlainVectorDefaults defaults;
  CallLog g;
  CSXDVectorPlayer(list, defaults).PlayAll(g);
  // The log rounds to six digits. A single Translate is expected, so the way back to the unshifted
  // position is not made with a second one.
  EXPECT_EQ(g.Starting("Translate"), std::vector<std::string>{"Translate 3.53553 3.53553"});
  // Brushes are logged in the order of the fills. The first is the shadow's, whose fill style 3
  // becomes hatch 3; the second belongs to the shape itself.
  ASSERT_EQ(g.brushes.size(), 2u);
  EXPECT_EQ(g.brushes[0].kind, TKBrushHatch);
  EXPECT_EQ(g.brushes[0].hatchIndex, 3);
  EXPECT_EQ(g.brushes[1].kind, TKBrushSolid);
}

TEST_F(VectorPlayerTest, PicturesAreFoundByIdOrDrawNothing) {
  FakeRasterStore store;
  store.images[2] = MakePicture(8, 6, 0xFFFFFFFF);
  struct Case {
    const char* name;
    int32_t id;
    bool hasSize;
    bool withStore;
    std::vector<std::string> drawn;
  };
  const std::vector<Case> cases = {
      {"by id, stretched", 2, true, true, {"DrawImage 1 2 20 10"}},
      // A picture with no size of its own takes its natural size, as its bounds do.
      {"natural size", 2, false, true, {"DrawImage 1 2 8 6"}},
      {"unknown id", 5, true, true, {}},
      {"no store", 2, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSXDVectorFormat list(1.0, false);
    if (c.withStore) list.SetRasterImages(&store);
    AddRecord<VF_SBEGIN>(list);
    auto& raster = AddRecord<VF_RASTER>(list);
    raster.imageId = c.id;
    raster.hasSize = c.hasSize;
    // The placement is stored as two corners, so it is drawn 20 wide and 10 high at (1, 2).
    // Without hasSize the corner (1, 2) still counts, but the size becomes 8 by 6.
    raster.placement = {1, 2, 21, 12};
    raster.naturalSize = {8, 6};
    AddRecord<VF_SEND>(list);
    CSXDPlainVectorDefaults defaults;
    CallLog g;
    CSXDVectorPlayer(list, defaults).PlayAll(g);
    EXPECT_EQ(g.Starting("DrawImage"), c.drawn);
  }
}

TEST_F(VectorPlayerTest, PicturesGoOnAWhiteGroundWhenTheOwnerAsks) {
  struct OpaqueDefaults : CSXDPlainVectorDefaults {
    // The player asks its defaults object whether a picture needs a ground, so overriding this one
    // method is enough.
    bool WantsOpaquePictureGround() override { return true; }
  };
  CSXDVectorFormat list(1.0, false);
  AddRecord<VF_SBEGIN>(list);
  auto& raster = AddRecord<VF_RASTER>(list);
  // Half-transparent red over white shows as light red.
  raster.SetImage(MakePicture(2, 2, 0x80FF0000).release(), true);
  raster.hasSize = true;
  raster.placement = {3, 4, 5, 6};
  AddRecord<VF_SEND>(list);

  TKBMContext target;
  target.Create(10, 10);
  std::unique_ptr<ITKGraphics> g = CreateBitmapGraphics(target);
  OpaqueDefaults opaque;
  CSXDVectorPlayer(list, opaque).PlayAll(*g);
  // Painting has to end before the pixels are read, so the graphics object is destroyed first.
  g.reset();
  const QRgb ground = target.Image().pixel(3, 4);
  EXPECT_EQ(qAlpha(ground), 255);
  EXPECT_EQ(qRed(ground), 255);
  // The alpha 0x80 is 128 of 255, which leaves 127 of the white's green; the 2 allows for
  // rounding.
  EXPECT_NEAR(qGreen(ground), 127, 2);

  TKBMContext plain;
  plain.Create(10, 10);
  g = CreateBitmapGraphics(plain);
  CSXDPlainVectorDefaults defaults;
  CSXDVectorPlayer(list, defaults).PlayAll(*g);
  g.reset();
  // The same list on a bitmap made the same way stays translucent here, so the full alpha above
  // comes from the white ground and not from the bitmap.
  EXPECT_LT(qAlpha(plain.Image().pixel(3, 4)), 255);
}

}  // namespace
