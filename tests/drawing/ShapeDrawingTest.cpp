// Shape drawings: builders, fitting, vertices, style shortcut, copies, store and load through the
// kernel archive, undo, painting and hit testing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"
#include "view/views/ISXViewService.h"

namespace {

using ideora::test::DrawKernelFixture;
using ideora::test::FakeHost;
using ideora::test::LoadKernel;
using ideora::test::ModelSnapshot;
using ideora::test::StoreKernel;

constexpr double kPi = 3.14159265358979323846;

// Adds to the recording graphics a switch for printing and a record of Translate, so that
// Named("Translate") can find the shadow's shift.
class Recorder : public RecordingGraphics {
 public:
  bool printing = false;
  bool IsPrinting() override { return printing; }
  void Translate(double dx, double dy) override { calls.push_back({"Translate", {dx, dy}}); }
};

// Counts the frames and keeps the rectangle and brush of the last one. Without a brush, fill keeps
// its earlier value, so read it together with the count.
class FrameService : public ideora::test::QuietViewService {
 public:
  int frames = 0;
  SXRectD frame;
  CTKBrush fill;
  void DrawFrame(ITKGraphics*, const SXRectD& rect, const TK_PEN*, const CTKBrush* brush) override {
    ++frames;
    frame = rect;
    if (brush) fill = *brush;
  }
};

using ServiceHost = ideora::test::ServiceHostOf<FakeHost>;

// Puts a host with a frame-recording service in place of the base fixture's. Both are members of
// this struct and are destroyed before the base with its kernel, so the destructor must first
// detach them from the draw manager.
struct ShapeDrawingFixture : DrawKernelFixture {
  ShapeDrawingFixture() {
    host2.service = &service;
    dm->SetPlatformController(&host2);
  }
  ~ShapeDrawingFixture() { dm->SetPlatformController(nullptr); }
  // Creation, origin and size share one step, so a single Undo takes back the whole drawing.
  CSXDShapeDrawing* NewShape(double x, double y, double w, double h) {
    CSXDShapeDrawing* d = nullptr;
    Step([&] {
      d = SXDCast<CSXDShapeDrawing>(dm->CreateDrawing(&CSXDShapeDrawing::classID));
      d->SetOrigin({x, y});
      d->SetSize({w, h});
    });
    return d;
  }
  // Gives the number of shapes per figure in figure order. {1, 0} means one figure with one shape,
  // followed by an empty one.
  static std::vector<size_t> ShapeCounts(const CSXDShapeDrawing& d) {
    std::vector<size_t> out;
    for (size_t i = 0; i < d.GetFigureCount(); ++i) out.push_back(d.GetFigure(i)->GetShapeCount());
    return out;
  }
  ServiceHost host2;
  FrameService service;
};

TEST(ShapeDrawing, NewDrawingHasOneEmptyFigureAndEightHandles) {
  ShapeDrawingFixture f;
  CSXDShapeDrawing* d = f.NewShape(0, 0, 10, 10);
  EXPECT_EQ(d->GetFigureCount(), 1u);
  EXPECT_EQ(d->GetFigure(0)->GetShapeCount(), 0u);
  EXPECT_EQ(d->GetZoneCount(), 8);
  // An index past the end gives a reference with the id -1.
  EXPECT_EQ(d->GetFigure(1).GetID(), -1);
}

TEST(ShapeDrawing, BuildersFillFiguresAsTheirKindWants) {
  ShapeDrawingFixture f;
  CSXDShapeDrawing* a = f.NewShape(0, 0, 10, 10);
  f.Step([&] { a->AddRectangle(0.1, 0.1, 0.5, 0.5); });
  // The rectangle takes the empty first figure and closes it, and a new empty figure follows for
  // whatever is added next.
  EXPECT_EQ(ShapeDrawingFixture::ShapeCounts(*a), (std::vector<size_t>{1, 0}));
  EXPECT_TRUE(a->GetFigure(0)->IsClosed());

  CSXDShapeDrawing* b = f.NewShape(0, 0, 10, 10);
  f.Step([&] {
    b->AddLine(0, 0, 1, 0);
    b->AddEllipse(0, 0, 1, 1);
  });
  // The ellipse can't join the line's open figure, so it gets its own, and an empty one follows.
  // The line's figure stays open.
  EXPECT_EQ(ShapeDrawingFixture::ShapeCounts(*b), (std::vector<size_t>{1, 1, 0}));
  EXPECT_FALSE(b->GetFigure(0)->IsClosed());
  EXPECT_TRUE(b->GetFigure(1)->IsClosed());

  // Two lines that do not meet: one figure of three lines.
  CSXDShapeDrawing* c = f.NewShape(0, 0, 10, 10);
  f.Step([&] {
    c->AddLine(0, 0, 1, 0);
    c->AddLine(SXPointD(1, 1), SXPointD(0, 1));
  });
  // The first line ends at (1, 0) and the second starts at (1, 1), so a connecting line is put
  // between them: 1 + 1 + 1 = 3.
  EXPECT_EQ(ShapeDrawingFixture::ShapeCounts(*c), (std::vector<size_t>{3}));

  CSXDShapeDrawing* d = f.NewShape(0, 0, 10, 10);
  // The arc lies on the ellipse in the unit box, with centre (0.5, 0.5) and radii 0.5. Angle 0 is
  // the point (1, 0.5), and a quarter turn on is (0.5, 1), so angles grow from x towards positive
  // y.
  f.Step([&] { d->AddArc(0, 0, 1, 1, 0, kPi / 2); });
  CSXDShapeFigure* arcFigure = d->GetFigure(0).Get();
  EXPECT_NEAR(arcFigure->GetStartPoint().x, 1.0, 1e-12);
  EXPECT_NEAR(arcFigure->GetStartPoint().y, 0.5, 1e-12);
  EXPECT_NEAR(arcFigure->GetCurrentPoint().x, 0.5, 1e-12);
  EXPECT_NEAR(arcFigure->GetCurrentPoint().y, 1.0, 1e-12);

  // Insertions: -1 is the last figure, and nothing connects.
  f.Step([&] {
    d->NewFigure(false);
    d->InsertLine(0.2, 0.2, 0.3, 0.3, -1, 0);
    // Both indexes are past the end: figure 7 falls back to the last figure and position 5 to its
    // end. The line therefore becomes shape 1 of figure 1.
    d->InsertLine(SXPointD(0.8, 0.8), SXPointD(0.9, 0.9), 7, 5);
    // Position 0 puts the curve before the arc, so figure 0 now starts at (0, 0). No line is added
    // between the curve's end and the arc's start, which leaves two shapes.
    d->InsertBezier({0, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}, 0, 0);
  });
  EXPECT_EQ(ShapeDrawingFixture::ShapeCounts(*d), (std::vector<size_t>{2, 2}));
  EXPECT_EQ(d->GetFigure(1)->GetShape(1)->GetStartPoint(), SXPointD(0.8, 0.8));
  EXPECT_EQ(d->GetFigure(0)->GetStartPoint(), SXPointD(0, 0));

  // The figure runs from (0.2, 0.2) to (0.9, 0.9), so closing it adds a third shape. A new empty
  // figure then follows as the third figure.
  f.Step([&] { d->NewFigure(true); });
  EXPECT_TRUE(d->GetFigure(1)->IsClosed());
  EXPECT_EQ(d->GetFigure(1)->GetShapeCount(), 3u);
  EXPECT_EQ(d->GetFigureCount(), 3u);
}

TEST(ShapeDrawing, ResetDeletesFiguresWithTheirShapesAndUndoRestoresThem) {
  ShapeDrawingFixture f;
  CSXDShapeDrawing* d = f.NewShape(0, 0, 10, 10);
  f.Step([&] {
    d->AddLine(0, 0, 1, 0);
    d->AddRectangle(0, 0, 1, 1);
  });
  const ModelSnapshot before = ModelSnapshot::Take(f.objects());
  // The raw pointer is kept across the deletion on purpose: the object can still be asked whether
  // it is alive, and undo revives this same object rather than making another.
  CSXDShape* line = d->GetFigure(0)->GetShape(0).Get();
  f.Step([&] { d->Reset(); });
  // Reset leaves one empty figure, the state of a new drawing, not an empty figure list.
  EXPECT_EQ(ShapeDrawingFixture::ShapeCounts(*d), (std::vector<size_t>{0}));
  EXPECT_FALSE(line->IsAlive());
  f.undo().Undo();
  EXPECT_TRUE(line->IsAlive());
  EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(before));
  f.undo().Redo();
  EXPECT_FALSE(line->IsAlive());

  // Deleting the drawing takes everything along; undo brings it all back.
  f.undo().Undo();
  f.Step([&] { f.dm->DeleteDrawing(d); });
  EXPECT_FALSE(line->IsAlive());
  // While the drawing is deleted, its reference to the figure resolves to null. After the undo the
  // snapshot matches again.
  EXPECT_FALSE(d->GetFigure(0).Get());
  f.undo().Undo();
  EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(before));
}

TEST(ShapeDrawing, FitToContentFramesLinesAndBeziers) {
  ShapeDrawingFixture f;
  CSXDShapeDrawing* d = f.NewShape(10, 10, 100, 100);
  f.Step([&] { d->AddLine(0.1, 0.2, 0.5, 0.9); });
  // Points are fractions of the box. With the box at (10, 10) and 100 wide and high, the line runs
  // from (20, 30) to (60, 100), so the new origin is (20, 30) and the size 40 x 70. The ends are
  // then rewritten as fractions of the new box, here 0 and 1, so the line stays where it was on
  // the page. Box and points change in one step, and one Undo restores both.
  f.Step([&] { d->FitToContent(); });
  EXPECT_EQ(d->GetOrigin(), SXPointD(20, 30));
  EXPECT_EQ(d->GetSize(), SXPointD(40, 70));
  CSXDShape* line = d->GetFigure(0)->GetShape(0).Get();
  EXPECT_NEAR(line->GetStartPoint().x, 0.0, 1e-12);
  EXPECT_NEAR(line->GetEndPoint().y, 1.0, 1e-12);
  f.undo().Undo();
  EXPECT_EQ(d->GetOrigin(), SXPointD(10, 10));
  EXPECT_EQ(line->GetEndPoint(), SXPointD(0.5, 0.9));

  // Only a rectangle: nothing to frame, so the box becomes 1 x 1 at the origin.
  CSXDShapeDrawing* r = f.NewShape(10, 10, 100, 100);
  f.Step([&] {
    r->AddRectangle(0.1, 0.1, 0.5, 0.5);
    r->FitToContent();
  });
  EXPECT_EQ(r->GetOrigin(), SXPointD(0, 0));
  EXPECT_EQ(r->GetSize(), SXPointD(1, 1));

  // A horizontal line gets a height of 1; a curve's bulge widens the box.
  CSXDShapeDrawing* h = f.NewShape(0, 0, 100, 100);
  // The line lies at y 50, which becomes the new top. The curve is furthest out at its middle:
  // 0.25 * 0.5 + 0.75 * 1 = 0.875, or y 87.5, so it reaches 37.5 below the line. Measuring only
  // the end points would give a flat box and fail the check for more than 30.
  f.Step([&] {
    h->AddLine(0, 0.5, 1, 0.5);
    h->AddBezier({1, 0.5}, {1, 1}, {0, 1}, {0, 0.5});
    h->FitToContent();
  });
  EXPECT_EQ(h->GetOrigin().y, 50.0);
  EXPECT_GT(h->GetSize().y, 30.0);
}

TEST(ShapeDrawing, OverhangMarginFollowsContentOutsideTheBox) {
  ShapeDrawingFixture f;
  CSXDShapeDrawing* d = f.NewShape(0, 0, 100, 100);
  f.Step([&] { d->AddLine(0.03, 0.03, 0.97, 0.97); });
  d->UpdateOverhangMargin();
  EXPECT_DOUBLE_EQ(d->GetInvalidationMargin(), 3 + 14);
  // The control point at x 1.2 lies 20 beyond the right edge of the 100 wide box, which gives 20 +
  // 14. The control point counts in full, although the curve itself doesn't go out that far.
  f.Step([&] { d->AddBezier({0.97, 0.5}, {1.2, 0.5}, {0.5, 0.5}, {0.5, 0.5}); });
  d->UpdateOverhangMargin();
  EXPECT_DOUBLE_EQ(d->GetInvalidationMargin(), 20 + 14);
  // Shrinking content keeps the larger margin once, so the old extent is still repainted.
  f.Step([&] { d->Reset(); });
  d->UpdateOverhangMargin();
  EXPECT_DOUBLE_EQ(d->GetInvalidationMargin(), 34);
  d->UpdateOverhangMargin();
  EXPECT_DOUBLE_EQ(d->GetInvalidationMargin(), 14);
}

TEST(ShapeDrawing, FindVerticesReportsEndsAndControlPoints) {
  ShapeDrawingFixture f;
  CSXDShapeDrawing* d = f.NewShape(100, 100, 100, 100);
  f.Step([&] {
    d->AddLine(0, 0, 0.5, 0);
    d->AddLine(0.5, 0, 1, 0.5);
    d->AddBezier({1, 0.5}, {1, 0.8}, {0.6, 1}, {0.5, 1});
  });
  // Query points are page coordinates and needn't be exact; the listed hits are up to 4 units off.
  // The kinds seen here are 0 and 1 for the start and end of a shape at an inner joint, 2 and 3
  // for the start and end of the whole figure, and 4 and 5 for a curve's first and second control
  // point. The joint at (150, 100) therefore reports two hits: the end of shape 0 and the start of
  // shape 1.
  struct Case {
    SXPointD point;
    std::vector<std::vector<int32_t>> hits;  // figure, shape, kind
  };
  const std::vector<Case> cases = {
      {{150, 102}, {{0, 0, 1}, {0, 1, 0}}},
      {{98, 100}, {{0, 0, 2}}},
      {{150, 196}, {{0, 2, 3}}},
      {{200, 183}, {{0, 2, 4}}},
      {{160, 197}, {{0, 2, 5}}},
      {{150, 150}, {}},
  };
  for (const Case& c : cases) {
    const SXDVertexHits found = d->FindVertices(c.point);
    EXPECT_EQ(found.drawing, d);
    std::vector<std::vector<int32_t>> got;
    for (const SXDVertexHit& h : found.hits) got.push_back({h.figure, h.shape, h.kind});
    EXPECT_EQ(got, c.hits) << c.point.x << "," << c.point.y;
  }
  const SXDVertexHits corner = d->FindVertices({150, 100});
  ASSERT_EQ(corner.Count(), 2);
  EXPECT_EQ(corner.hits[0].position, SXPointD(150, 100));

  // The list stops at 100 entries.
  CSXDShapeDrawing* many = f.NewShape(0, 0, 10, 10);
  f.Step([&] {
    // 150 lines of no length have 300 ends at the queried point, well over the limit.
    for (int i = 0; i < 150; ++i) many->AddLine(0, 0, 0, 0);
  });
  EXPECT_EQ(many->FindVertices({0, 0}).Count(), 100);
}

TEST(ShapeDrawing, ShapeStyleBecomesTheDrawingsOwnStyle) {
  ShapeDrawingFixture f;
  CSXDShapeDrawing* d = f.NewShape(0, 0, 10, 10);
  SXDShapeStyleParams look;
  // The bytes are, from the highest down, alpha, blue, green and red, so 0x80112233 has red 0x33
  // and blue 0x11. Swapping red and blue would show in the checks below.
  look.lineColor = 0x80112233u;
  look.lineWidth = 5;
  look.fillStyle = 7;
  look.endLineEnd = 2;
  f.Step([&] { d->SetShapeStyle(look); });
  CSXDStyle* own = d->GetStyle(true);
  ASSERT_NE(own, nullptr);
  const TK_COLOR line = own->ReadColor(SXDLineColor);
  EXPECT_EQ(line.kind, TKColorRGB);
  EXPECT_EQ(line.Alpha(), 0x80);
  EXPECT_EQ(line.Red(), 0x33);
  EXPECT_EQ(line.Green(), 0x22);
  EXPECT_EQ(line.Blue(), 0x11);
  EXPECT_EQ(own->ReadDouble(SXDLineWidth), 5.0);
  EXPECT_EQ(own->ReadLong(SXDFillStyle), 7);
  EXPECT_EQ(own->ReadLong(SXDLineEndCap), 2);
  // The test sets no fill colour, so this alpha of 0x88 comes from the defaults of the style
  // parameters.
  EXPECT_EQ(own->ReadColor(SXDFillBackColor).Alpha(), 0x88);
  // The kernel's default style is left alone.
  EXPECT_EQ(f.styles().GetDefaultStyle()->ReadDouble(SXDLineWidth), 1.0);
}

TEST(ShapeDrawing, CloneAppendsCopiesOfTheFiguresAndCollectsItsDependents) {
  ShapeDrawingFixture f;
  CSXDShapeDrawing* d = f.NewShape(5, 5, 50, 50);
  f.Step([&] {
    d->AddLine(0, 0, 1, 1);
    d->AddRectangle(0, 0, 1, 1);
  });
  CSXDShapeDrawing* copy = nullptr;
  f.Step([&] { copy = SXDCast<CSXDShapeDrawing>(d->Clone()); });
  ASSERT_NE(copy, nullptr);
  // The clone's own empty figure stays in front of the copies.
  EXPECT_EQ(ShapeDrawingFixture::ShapeCounts(*copy), (std::vector<size_t>{0, 1, 1, 0}));
  EXPECT_EQ(copy->GetSize(), SXPointD(50, 50));
  // The copies hold shapes with ids of their own, so the clone doesn't share shapes with its
  // source.
  EXPECT_NE(copy->GetFigure(1)->GetShape(0).GetID(), d->GetFigure(0)->GetShape(0).GetID());

  std::vector<int32_t> ids;
  d->CollectDependentIds(ids, f.objects());
  // Eight handles, three figures, two shapes.
  EXPECT_EQ(ids.size(), 8u + 3 + 2);
  // The order matters too: the handles come first, then a figure directly followed by its shapes.
  // With eight handles, index 8 is the first figure and index 9 its line.
  EXPECT_EQ(ids[8], d->GetFigure(0).GetID());
  EXPECT_EQ(ids[9], d->GetFigure(0)->GetShape(0).GetID());
}

// ---- store and load

struct TwoKernels {
  ShapeDrawingFixture source;
  ShapeDrawingFixture target;
};

// Fills one drawing with every kind of shape, using values that a careless load might tidy up:
// control points outside the box, a sweep of 7.5, which is more than a full turn, a rectangle
// given from its far corner, and an ellipse with a negative extent. The round trip has to keep
// them exactly.
void FillEveryKind(ShapeDrawingFixture& f) {
  CSXDShapeDrawing* d = f.NewShape(10, 20, 200, 100);
  f.Step([&] {
    d->AddLine(0, 0, 0.5, 0.2);
    d->AddBezier({0.5, 0.2}, {0.6, -0.3}, {0.9, 1.2}, {1, 1});
    d->AddArc(0, 0, 1, 1, 0.5, 7.5);
    d->AddRectangle(SXPointD(0.9, 0.9), SXPointD(0.1, 0.2));
    d->AddEllipse(0.1, 0.1, -0.3, 0.4);
    // Closes the empty figure after the ellipse and opens another, so the record also holds a
    // closed figure without shapes.
    d->NewFigure(true);
  });
}

TEST(ShapeDrawingRecord, StoreLoadStoreIsByteIdentical) {
  TwoKernels k;
  FillEveryKind(k.source);
  const std::vector<uint8_t> first = StoreKernel(*k.source.kernel);
  ASSERT_TRUE(LoadKernel(*k.target.kernel, first));
  const std::vector<uint8_t> second = StoreKernel(*k.target.kernel);
  // Nothing was made on the side while loading.
  EXPECT_EQ(second, first);

  CSXDShapeDrawing* loaded = nullptr;
  for (int32_t i = 0; i < k.target.dm->GetCount(); ++i) {
    if (auto* s = SXDCast<CSXDShapeDrawing>(k.target.dm->GetAt(i))) loaded = s;
  }
  ASSERT_NE(loaded, nullptr);
  // Figure 0 holds the line, the curve, a connecting line and the arc, because the curve ends at
  // (1, 1) and the arc starts elsewhere; this is why the arc is shape 3. The rectangle and the
  // ellipse have a figure each, and two empty figures follow.
  EXPECT_EQ(ShapeDrawingFixture::ShapeCounts(*loaded), (std::vector<size_t>{4, 1, 1, 0, 0}));
  EXPECT_TRUE(loaded->GetFigure(3)->IsClosed());
  auto* arc = dynamic_cast<CSXDShapeArc*>(loaded->GetFigure(0)->GetShape(3).Get());
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->GetSweepAngle(), 7.5);
  auto* bezier = dynamic_cast<CSXDShapeBezier*>(loaded->GetFigure(0)->GetShape(1).Get());
  ASSERT_NE(bezier, nullptr);
  EXPECT_EQ(bezier->GetControlPoint1(), SXPointD(0.6, -0.3));
  EXPECT_TRUE(loaded->GetFigure(1)->IsClosed());
  EXPECT_EQ(loaded->GetZoneCount(), 8);
  // The load is one undo step.
  k.target.undo().Undo();
  EXPECT_EQ(k.target.dm->GetCount(), 0);
}

TEST(ShapeDrawingRecord, EveryTruncationFailsAndLeavesTheKernelAsItWas) {
  TwoKernels k;
  FillEveryKind(k.source);
  const std::vector<uint8_t> bytes = StoreKernel(*k.source.kernel);
  // The target has content of its own, so a failed load that cleared or half replaced it would
  // show in the bytes.
  FillEveryKind(k.target);
  k.target.undo().ClearHistory();
  const std::vector<uint8_t> before = StoreKernel(*k.target.kernel);
  // Takes every seventh length, starting with no bytes at all. The comparison is an ASSERT because
  // later rounds mean nothing once the kernel has changed.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(LoadKernel(*k.target.kernel, cut)) << n;
    ASSERT_EQ(StoreKernel(*k.target.kernel), before) << n;
  }
}

TEST(ShapeDrawingRecord, ReferencesOfTheWrongKindAreDroppedAfterLoading) {
  ShapeDrawingFixture f;
  CSXDShapeDrawing* d = f.NewShape(0, 0, 100, 100);
  f.Step([&] { d->AddLine(0, 0, 1, 1); });
  CSXDShapeFigure* figure = d->GetFigure(0).Get();
  CSXDShape* line = figure->GetShape(0).Get();
  // The drawing names the line as a figure (stored under the ids the kernel uses).
  f.objects().SetCompactIdsOnStore(false);
  std::vector<uint8_t> bytes = StoreKernel(*f.kernel);
  // Looks for a 4-byte 1 followed by the old id and writes the new id over it, at the first match
  // only. The search goes byte by byte, so values may lie unaligned and are read with memcpy.
  auto patch = [&](int32_t from, int32_t to, size_t after) {
    for (size_t i = after; i + 4 <= bytes.size(); ++i) {
      int32_t v = 0;
      std::memcpy(&v, &bytes[i], 4);
      if (v == 1 && i >= 4) {
        int32_t id = 0;
        std::memcpy(&id, &bytes[i + 4], 4);
        if (id == from) {
          std::memcpy(&bytes[i + 4], &to, 4);
          return true;
        }
      }
    }
    return false;
  };
  // Figure list of the drawing: count 1 then the figure's id.
  ASSERT_TRUE(patch(figure->GetId(), line->GetId(), 0));
  ShapeDrawingFixture g;
  ASSERT_TRUE(LoadKernel(*g.kernel, bytes));
  CSXDShapeDrawing* loaded = nullptr;
  for (int32_t i = 0; i < g.dm->GetCount(); ++i) loaded = SXDCast<CSXDShapeDrawing>(g.dm->GetAt(i));
  ASSERT_NE(loaded, nullptr);
  // The load itself succeeds. The line isn't a figure, so the reference is dropped and the drawing
  // is left with no figure, a state a new drawing doesn't have.
  EXPECT_EQ(loaded->GetFigureCount(), 0u);
  // Painting, hit testing and building on it stay safe.
  Recorder r;
  loaded->DrawContent(r);
  loaded->HitTest({50, 50});
  SXDZoneList zones;
  loaded->CollectInRect(zones, SXRectD(0, 0, 100, 100));
  g.Step([&] { loaded->AddLine(0, 0, 1, 0); });
  // With no figure to add to, AddLine has to make one first.
  EXPECT_EQ(loaded->GetFigureCount(), 1u);
}

// ---- painting

struct PaintFixture : ShapeDrawingFixture {
  CSXDShapeDrawing* d = nullptr;
  PaintFixture() {
    // The box covers x 100 to 200 and y 100 to 150. An open figure runs along its top and right
    // edges, and a closed rectangle lies inside, so the tests can tell open from closed figures
    // and both from the bare box.
    d = NewShape(100, 100, 100, 50);
    Step([&] {
      d->AddLine(0, 0, 1, 0);
      d->AddLine(1, 0, 1, 1);
      d->AddRectangle(0.2, 0.2, 0.2, 0.2);
    });
  }
  // Writes into the drawing's own style. The attribute is added only if that style doesn't have it
  // yet, so a second call with the same id changes the value in place.
  void SetStyle(int32_t id, double value) {
    Step([&] {
      CSXDStyle* own = d->MakeOwnStyle();
      auto* a = dynamic_cast<CSXDStyleAttribVariant*>(own->GetOwnAttrib(id));
      if (!a)
        a = dynamic_cast<CSXDStyleAttribVariant*>(
            own->AddAttrib(id, &CSXDStyleAttribVariant::classID));
      a->SetDouble(value);
    });
  }
};

TEST(ShapeDrawingPaint, ShadowIsOffsetAlongTheQuarterTurnMinusTheAngles) {
  PaintFixture f;
  {
    Recorder g;
    f.d->DrawContent(g);
    EXPECT_TRUE(g.Named("Translate").empty());
  }
  f.SetStyle(SXDShadowOffset, 4);
  f.SetStyle(SXDShadowAngle, 0);
  Recorder g;
  f.d->DrawContent(g);
  const auto moves = g.Named("Translate");
  ASSERT_EQ(moves.size(), 1u);
  // The literal must stay as written. It differs from kPi / 4 by about 2e-11, which times the
  // offset of 4 gives an error of about 6e-11, more than the tolerance of 1e-12.
  EXPECT_NEAR(moves[0].args[0], 4 * std::cos(0.785398163375), 1e-12);
  EXPECT_NEAR(moves[0].args[1], 4 * std::sin(0.785398163375), 1e-12);
  // The closed rectangle casts a filled shadow without outline; the open lines none.
  EXPECT_EQ(g.Named("FillPath").size(), 1u);
  // The one outlined fill is the rectangle itself, drawn apart from its shadow.
  EXPECT_EQ(g.Named("FillStrokePath").size(), 1u);
  ASSERT_FALSE(g.pens.empty());
  // The first pen belongs to the shadow, so the shadow is painted before the figures and lies
  // under them.
  EXPECT_EQ(g.pens.front().width, 0.0);

  f.SetStyle(SXDShadowAngle, 0.5);
  f.Step([&] { f.d->SetAngle(0.25); });
  Recorder turned;
  f.d->DrawContent(turned);
  const auto m = turned.Named("Translate");
  ASSERT_EQ(m.size(), 1u);
  // The style's angle of 0.5 and the drawing's own 0.25 are both subtracted, 0.75 together.
  // Leaving out the drawing's angle would make the shadow turn with it.
  EXPECT_NEAR(m[0].args[0], 4 * std::cos(0.785398163375 - 0.75), 1e-12);
}

TEST(ShapeDrawingPaint, SelectionFrameOnlyOnScreen) {
  PaintFixture f;
  f.dm->Select(f.d);
  {
    Recorder g;
    f.d->DrawContent(g);
    EXPECT_EQ(f.service.frames, 1);
    // The frame is in the drawing's own coordinates: the 100 x 50 box grown by 2 on each side,
    // without the page origin of (100, 100).
    EXPECT_EQ(f.service.frame, SXRectD(-2, -2, 102, 52));
    EXPECT_EQ(f.service.fill.foreground.Alpha(), 48);
    EXPECT_EQ(f.service.fill.foreground.Green(), 128);
  }
  f.dm->SetToolMode(1);
  {
    Recorder g;
    f.d->DrawContent(g);
    EXPECT_EQ(f.service.frames, 2);
    EXPECT_EQ(f.service.fill.foreground.Alpha(), 0);
    // In tool mode 1 the fill is red with alpha 0, so it is fully transparent and only the frame's
    // line can show.
    EXPECT_EQ(f.service.fill.foreground.Red(), 255);
  }
  f.dm->SetRenderingToBitmap(true);
  {
    Recorder g;
    f.d->DrawContent(g);
    EXPECT_EQ(f.service.frames, 2);
  }
  // Switched off again so that the next block tests printing alone. The drawing stays selected
  // throughout; a count still at 2 means no frame was drawn.
  f.dm->SetRenderingToBitmap(false);
  {
    Recorder g;
    g.printing = true;
    f.d->DrawContent(g);
    EXPECT_EQ(f.service.frames, 2);
  }
}

TEST(ShapeDrawingPaint, DraggedDrawingsPaintHalfTransparent) {
  PaintFixture f;
  f.Step([&] {
    SXDShapeStyleParams look;
    f.d->SetShapeStyle(look);
  });
  Recorder still;
  f.d->DrawContent(still);
  ASSERT_FALSE(still.pens.empty());
  EXPECT_EQ(still.pens.back().color.Alpha(), 0xFF);
  EXPECT_EQ(still.brushes.back().foreground.Alpha(), 0x88);
  f.d->SetDragging(true);
  Recorder dragged;
  f.d->DrawContent(dragged);
  // Dragging sets the alpha to 128 rather than halving it: the fill goes from 0x88, which is 136,
  // to 128, where halving would give 68.
  EXPECT_EQ(dragged.pens.back().color.Alpha(), 128);
  EXPECT_EQ(dragged.brushes.back().foreground.Alpha(), 128);
}

TEST(ShapeDrawingPaint, RelatedDrawingIsLinkedAndItsAreaRepainted) {
  PaintFixture f;
  CSXDShapeDrawing* other = f.NewShape(400, 100, 50, 50);
  // Answers the draw manager's question for a related drawing by passing the pointer as an integer
  // in the message. Other notifications are left alone.
  struct Namer : CSXListener {
    CSXDDrawing* related = nullptr;
    bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
      auto* m = dynamic_cast<CSXDrawKernelNotificationMessage*>(n);
      if (m && m->GetCode() == CSXDrawKernelNotificationMessage::kRelatedDrawing) {
        m->SetAnswer(reinterpret_cast<intptr_t>(related));
      }
      return false;
    }
  } namer;
  namer.related = other;
  f.dm->AddListener(&namer);
  SXRectD r(100, 100, 200, 150);
  f.d->AdjustBounds(r);
  // Without a selection the bounds stay as they are, although the listener would name a related
  // drawing.
  EXPECT_EQ(r, SXRectD(100, 100, 200, 150));
  f.dm->Select(f.d);
  f.d->AdjustBounds(r);
  // Once the drawing is selected, the bounds grow to take in the other box, x 400 to 450, so a
  // repaint also covers the link between the two.
  EXPECT_EQ(r, SXRectD(100, 100, 450, 150));
  Recorder g;
  f.d->DrawContent(g);
  // The last stroke is the link, from the edge of the other drawing to the edge of this one, in
  // this drawing's frame.
  const auto lines = g.Named("AddLine");
  ASSERT_FALSE(lines.empty());
  // The link runs from the middle of the other drawing's left edge, (400, 125), to the middle of
  // this one's right edge, (200, 125). Less this drawing's origin of (100, 100), that is (300, 25)
  // to (100, 25).
  EXPECT_EQ(lines.back().args, (std::vector<double>{300, 25, 100, 25}));
  EXPECT_EQ(g.pens.back().style, TKPenCustom);
  // The listener is a local declared after the fixture and so is destroyed first; left registered,
  // the draw manager would keep a pointer to a dead object.
  f.dm->RemoveListener(&namer);
}

TEST(ShapeDrawingHit, VerticesFiguresAndTheSelectedDrawingsTolerance) {
  PaintFixture f;
  // Pen width 2: tolerance 22, so a line is hit up to 11 away.
  f.SetStyle(SXDLineWidth, 2.0);
  CSXDShapeDrawing* b = f.NewShape(300, 300, 100, 100);
  f.Step([&] { b->AddBezier({0, 0}, {0.5, 0.3}, {0.5, 0.7}, {1, 1}); });
  struct Case {
    const char* what;
    CSXDShapeDrawing* drawing;
    SXPointD point;
    bool selected;
    int32_t tool;
    bool hit;
  };
  // The first control point of b is at (350, 330), so the first row is 4 away and the second about
  // 8.5. The top line of f.d is at y 100, which makes 89.5 a miss of 10.5, within 11, and 88.5 one
  // of 11.5. The point (170, 125) is 25 from the top line and 30 from the right one, so only the
  // box tool, mode 0, hits there, through the box of the selected drawing.
  const std::vector<Case> cases = {
      {"near a control point", b, {350, 334}, false, 0, true},
      {"control point too far, curve far", b, {356, 324}, false, 0, false},
      {"outside the grown box, unselected", f.d, {150, 88.5}, false, 0, false},
      {"10.5 above the top line, selected", f.d, {150, 89.5}, true, 1, true},
      {"11.5 above the top line, selected", f.d, {150, 88.5}, true, 1, false},
      {"inside, no figure near, line tool", f.d, {170, 125}, true, 1, false},
      {"inside, selected, box tool", f.d, {170, 125}, true, 0, true},
      {"inside the closed rectangle", f.d, {130, 120}, false, 0, true},
  };
  for (const Case& c : cases) {
    // Clears what the row before selected, since being selected changes the outcome.
    f.dm->DeselectAll();
    if (c.selected) f.dm->Select(c.drawing);
    f.dm->SetToolMode(c.tool);
    EXPECT_EQ(c.drawing->HitTest(c.point) != nullptr, c.hit) << c.what;
  }
}

TEST(ShapeDrawingHit, RubberBandMeetsFiguresNotTheBox) {
  PaintFixture f;
  SXDZoneList out;
  // This band crosses the top line at y 100 and holds neither end of it, so an intersection is
  // enough.
  f.d->CollectInRect(out, SXRectD(140, 95, 160, 105));
  EXPECT_EQ(out, SXDZoneList{f.d});
  out.clear();
  // Inside the box, away from the lines and the rectangle.
  f.d->CollectInRect(out, SXRectD(170, 120, 180, 130));
  EXPECT_TRUE(out.empty());
  // Starting inside the closed rectangle.
  f.d->CollectInRect(out, SXRectD(130, 120, 131, 121));
  EXPECT_EQ(out.size(), 1u);
  out.clear();
  f.Step([&] { f.d->SetActive(false); });
  // The band that found the drawing at the start now finds nothing, because the drawing is
  // inactive.
  f.d->CollectInRect(out, SXRectD(140, 95, 160, 105));
  EXPECT_TRUE(out.empty());
}

}  // namespace
