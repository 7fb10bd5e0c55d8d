// Shape primitives: setters, paths, clones and records, and the geometric answers of each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "drawing/shapes/CSXDShape.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"

namespace {

using ideora::test::DrawKernelFixture;
using ideora::test::LoadBytes;
using ideora::test::StoreBytes;

constexpr double kPi = 3.14159265358979323846;

// Creation and geometry are separate steps here. A shape from Line, Bezier or Arc therefore has
// two undo entries, and undoing once more after a test's own change would reset its geometry, not
// remove it.
struct ShapeFixture : DrawKernelFixture {
  template <class T>
  T* Make() {
    T* s = nullptr;
    Step([&] { s = SXDCast<T>(objects().CreateObject(&T::classID)); });
    return s;
  }
  CSXDShapeLine* Line(double x1, double y1, double x2, double y2) {
    auto* s = Make<CSXDShapeLine>();
    Step([&] { s->SetPoints(x1, y1, x2, y2); });
    return s;
  }
  CSXDShapeBezier* Bezier(SXPointD a, SXPointD b, SXPointD c, SXPointD d) {
    auto* s = Make<CSXDShapeBezier>();
    Step([&] { s->SetPoints(a, b, c, d); });
    return s;
  }
  CSXDShapeArc* Arc(SXRectD r, double start, double sweep) {
    auto* s = Make<CSXDShapeArc>();
    Step([&] { s->SetArc(r, start, sweep); });
    return s;
  }
};

TEST(ShapePrimitives, RectangleAndArcSettersOrderTheBoxEllipseKeepsItsSize) {
  ShapeFixture f;
  auto* r = f.Make<CSXDShapeRectangle>();
  // The corners come in reverse order, and the setter sorts each axis on its own.
  f.Step([&] { r->SetRect(SXPointD(10, 20), SXPointD(2, 4)); });
  EXPECT_EQ(r->GetRect(), SXRectD(2, 4, 10, 20));
  // These are x, y, width and height. A width of -3 from x = 5 reaches x = 2, so the box becomes
  // 2..5 after ordering.
  f.Step([&] { r->SetRect(5, 0, -3, 2); });
  EXPECT_EQ(r->GetRect(), SXRectD(2, 0, 5, 2));

  auto* e = f.Make<CSXDShapeEllipse>();
  // The ellipse keeps its negative width, so its end point is 1 - 3 = -2 across and 2 + 4 = 6
  // down.
  f.Step([&] { e->SetEllipse(1, 2, -3, 4); });
  EXPECT_EQ(e->GetWidth(), -3);
  EXPECT_EQ(e->GetEndPoint(), SXPointD(-2, 6));

  // The box is ordered, but the angles are stored as given: 7.5 is more than a full turn and is
  // not reduced here.
  auto* a = f.Arc(SXRectD(4, 4, 0, 0), 7.5, -1.0);
  EXPECT_EQ(a->GetRect(), SXRectD(0, 0, 4, 4));
  EXPECT_EQ(a->GetStartAngle(), 7.5);
  EXPECT_EQ(a->GetSweepAngle(), -1.0);

  // Rectangles and arcs have no start or end point of their own.
  for (CSXDShape* s : std::vector<CSXDShape*>{r, a}) {
    // For these kinds the point setters must do nothing. The rectangle is checked again afterwards
    // to show that its box did not move.
    f.Step([&] {
      s->SetStartPoint({3, 3});
      s->SetEndPoint({4, 4});
    });
    EXPECT_EQ(s->GetStartPoint(), SXPointD());
    EXPECT_EQ(s->GetEndPoint(), SXPointD());
  }
  EXPECT_EQ(r->GetRect(), SXRectD(2, 0, 5, 2));
}

TEST(ShapePrimitives, EachShapeAddsOneScaledElementToThePath) {
  ShapeFixture f;
  auto* rect = f.Make<CSXDShapeRectangle>();
  auto* ellipse = f.Make<CSXDShapeEllipse>();
  f.Step([&] {
    rect->SetRect(0.1, 0.2, 0.5, 0.5);
    ellipse->SetEllipse(0.1, 0.2, 0.3, 0.4);
  });
  struct Case {
    CSXDShape* shape;
    std::string op;
    std::vector<double> args;
  };
  // Width and height of the target differ, so swapped axes would show. Boxes are passed as x, y,
  // width and height: 0.5 by 0.5 becomes 50 by 100. The arc's angles are not scaled.
  const std::vector<Case> cases = {
      {f.Line(0.1, 0.2, 0.3, 0.4), "AddLine", {10, 40, 30, 80}},
      {rect, "AddRectangle", {10, 40, 50, 100}},
      {ellipse, "AddEllipse", {10, 40, 30, 80}},
      {f.Arc(SXRectD(0, 0, 1, 0.5), 0.25, 1.5), "AddArc", {0, 0, 100, 100, 0.25, 1.5}},
      {f.Bezier({0, 0}, {0.25, 0.5}, {0.5, 1}, {1, 0}),
       "AddBezier",
       {0, 0, 25, 100, 50, 200, 100, 0}},
  };
  for (const Case& c : cases) {
    RecordingGraphics g;
    c.shape->AddToPath(&g, 100, 200);
    // A null target is accepted and ignored.
    c.shape->AddToPath(nullptr, 100, 200);
    ASSERT_EQ(g.calls.size(), 1u) << c.op;
    EXPECT_EQ(g.calls[0].op, c.op);
    ASSERT_EQ(g.calls[0].args.size(), c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i)
      EXPECT_NEAR(g.calls[0].args[i], c.args[i], 1e-9) << c.op;
  }
}

TEST(ShapePrimitives, CloneIsANewObjectWithTheSameGeometryAndNoParent) {
  ShapeFixture f;
  auto* b = f.Bezier({0, 0}, {0.2, 0.9}, {0.7, -0.3}, {1, 1});
  auto* parent = f.Make<CSXDShapeLine>();
  // The original gets a parent first; otherwise a null parent on the copy would prove nothing. The
  // line serves only as some object to point to.
  f.Step([&] { b->SetParent(parent); });
  CSXDShape* copy = nullptr;
  f.Step([&] { copy = b->Clone(); });
  // Clone is called for its base-class result, so the cast checks that the copy is still a curve.
  auto* c = dynamic_cast<CSXDShapeBezier*>(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->GetId(), b->GetId());
  EXPECT_EQ(c->GetParent(), nullptr);
  EXPECT_EQ(c->GetStartPoint(), b->GetStartPoint());
  EXPECT_EQ(c->GetControlPoint1(), b->GetControlPoint1());
  EXPECT_EQ(c->GetControlPoint2(), b->GetControlPoint2());
  EXPECT_EQ(c->GetEndPoint(), b->GetEndPoint());
}

TEST(ShapePrimitives, RecordsHoldTheParentIdAndTheDoublesAndLoadWithoutReordering) {
  ShapeFixture f;
  // Eight bytes per double: four for a line or box, six for an arc with its two angles, eight for
  // the four points of a curve. The parent id adds four bytes to each.
  const std::vector<std::pair<const ClassID*, size_t>> sizes = {
      {&CSXDShapeLine::classID, 32},    {&CSXDShapeRectangle::classID, 32},
      {&CSXDShapeEllipse::classID, 32}, {&CSXDShapeArc::classID, 48},
      {&CSXDShapeBezier::classID, 64},
  };
  for (const auto& entry : sizes) {
    const ClassID* record =
        entry.first;  // a lambda may not capture a structured binding in clang 14
    const size_t size = entry.second;
    CSXDShape* s = nullptr;
    f.Step([&] { s = SXDCast<CSXDShape>(f.objects().CreateObject(record)); });
    ASSERT_NE(s, nullptr) << record->GetName();
    const auto bytes = StoreBytes([&](CSXArch& ar) { s->Serialize(ar); });
    EXPECT_EQ(bytes.size(), 4 + size) << record->GetName();
  }

  // A stored rectangle with left > right comes back as stored; the next setter orders it.
  auto* r = f.Make<CSXDShapeRectangle>();
  const auto stored = StoreBytes([&](CSXArch& ar) {
    // An id of -1 stands for no parent.
    ar.WriteLong(-1);
    for (double v : {9.0, 1.0, 3.0, 2.0}) ar.WriteDouble(v);
  });
  f.Step([&] {
    EXPECT_TRUE(LoadBytes(stored, [&](CSXArch& ar) {
      r->Serialize(ar);
      return true;
    }));
  });
  EXPECT_EQ(r->GetRect(), SXRectD(9, 1, 3, 2));
  // Loading bypasses the setter, so 9 and 3 stay reversed until the same box is set again, which
  // gives 3..9.
  f.Step([&] { r->SetRect(r->GetRect()); });
  EXPECT_EQ(r->GetRect(), SXRectD(3, 1, 9, 2));

  // A short record fails the archive.
  auto* line = f.Make<CSXDShapeLine>();
  std::vector<uint8_t> cut = StoreBytes([&](CSXArch& ar) { line->Serialize(ar); });
  // The record shrinks from 36 to 33 bytes, so the last double has only five of its eight bytes.
  cut.resize(cut.size() - 3);
  f.Step([&] {
    // The callback reports success, so the failure has to come from the archive running short.
    EXPECT_FALSE(LoadBytes(cut, [&](CSXArch& ar) {
      line->Serialize(ar);
      return true;
    }));
  });
}

TEST(ShapePrimitives, UndoTakesAGeometryChangeBack) {
  ShapeFixture f;
  auto* line = f.Line(0, 0, 1, 1);
  // A step of its own, apart from the one in Line, so that undo returns to (1, 1) and not to the
  // state before any points were set.
  f.Step([&] { line->SetPoints(0.5, 0.5, 2, 2); });
  f.undo().Undo();
  EXPECT_EQ(line->GetEndPoint(), SXPointD(1, 1));
  f.undo().Redo();
  EXPECT_EQ(line->GetEndPoint(), SXPointD(2, 2));
}

// ---- geometry

TEST(ShapeGeometry, NormalizeAngle) {
  EXPECT_NEAR(NormalizeAngle(7.0), 0.7168, 1e-4);
  EXPECT_NEAR(NormalizeAngle(-1.0), 5.2832, 1e-4);
  // This value is just under a full turn and must come back unchanged, which is why the comparison
  // is exact.
  EXPECT_EQ(NormalizeAngle(6.283185307), 6.283185307);
  EXPECT_EQ(NormalizeAngle(0.0), 0.0);
  // One turn is not enough here: -7 + 2 * 6.2832 = 5.5664. Likewise 20 needs three turns taken
  // off.
  EXPECT_NEAR(NormalizeAngle(-7.0), 5.5664, 1e-4);
  EXPECT_NEAR(NormalizeAngle(20.0), 1.1504, 1e-4);
}

TEST(ShapeGeometry, HitTestsWithTheirTolerances) {
  ShapeFixture f;
  auto* rect = f.Make<CSXDShapeRectangle>();
  auto* ellipse = f.Make<CSXDShapeEllipse>();
  f.Step([&] {
    rect->SetRect(0.2, 0.2, 0.6, 0.6);
    ellipse->SetEllipse(0, 0, 1, 0.5);
  });
  auto* horizontal = f.Line(0, 0, 1, 0);
  auto* diagonal = f.Line(0, 0, 1, 1);
  auto* quarter = f.Arc(SXRectD(0, 0, 1, 1), 0, kPi / 2);
  auto* curve = f.Bezier({0, 0.5}, {0.3, 0.5}, {0.6, 0.5}, {1, 0.5});
  struct Case {
    const char* what;
    CSXDShape* shape;
    SXPointD point;
    double tolerance;
    bool hit;
  };
  // At 45 degrees a circle of radius 50 is offset by about 35.36 on each axis. Angles grow towards
  // positive y, so (85.36, 85.36) is on the quarter from 0 to 90 degrees and (85.36, 14.64) is
  // not.
  const double r45 = 50 * std::cos(kPi / 4);
  // The tolerance is the full width of the hit zone, half on each side. With 8, a point 3 away
  // from the line hits and one 5 away misses. For the diagonal, (50, 52) is 1.4 away and (50, 58)
  // is 5.7 away. Closed shapes answer for their outline, not their interior.
  const std::vector<Case> cases = {
      // The near-horizontal line: the inflated box decides.
      {"line above", horizontal, {50, 3}, 8, true},
      {"line too far", horizontal, {50, 5}, 8, false},
      {"line past its end", horizontal, {105, 0}, 8, false},
      {"diagonal near", diagonal, {50, 52}, 8, true},
      {"diagonal far", diagonal, {50, 58}, 8, false},
      {"rectangle side", rect, {21, 50}, 4, true},
      {"rectangle inside", rect, {50, 50}, 4, false},
      {"ellipse outline", ellipse, {100, 25}, 4, true},
      {"ellipse top", ellipse, {50, 1}, 4, true},
      {"ellipse centre", ellipse, {50, 25}, 4, false},
      {"arc on its quarter", quarter, {50 + r45, 50 + r45}, 4, true},
      {"arc off its quarter", quarter, {50 + r45, 50 - r45}, 4, false},
      {"curve near", curve, {50, 53}, 8, true},
      {"curve far", curve, {50, 55}, 8, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shape->HitTest(c.point, 100, 100, c.tolerance), c.hit) << c.what;
}

TEST(ShapeGeometry, RubberBandTests) {
  ShapeFixture f;
  auto* ellipse = f.Make<CSXDShapeEllipse>();
  auto* rect = f.Make<CSXDShapeRectangle>();
  f.Step([&] {
    ellipse->SetEllipse(0, 0, 1, 1);
    rect->SetRect(0.25, 0.25, 0.5, 0.5);
  });
  auto* segment = f.Line(0.2, 0.5, 0.8, 0.5);
  auto* lowerHalf = f.Arc(SXRectD(0, 0, 1, 1), 0, kPi);
  auto* curve = f.Bezier({0, 0}, {0.5, 1.5}, {0.5, 1.5}, {1, 0});
  // Shapes map into this frame as 100 + 100 * x, so the rectangle spans 125..175. A band starting
  // at 175 still touches it, one starting at 176 does not.
  const SXRectD frame(100, 100, 200, 200);
  struct Case {
    const char* what;
    CSXDShape* shape;
    SXRectD band;
    bool meets;
  };
  // The ellipse is judged by its box: the first band meets only the corner, over 20 units from the
  // outline. The arc is judged by its outline within its sweep, so a band inside the circle
  // misses. The last band lies within the curve's control polygon but off the curve, so testing
  // the polygon or its box would not do.
  const std::vector<Case> cases = {
      {"ellipse box corner only", ellipse, {95, 95, 102, 102}, true},
      {"ellipse away", ellipse, {201, 100, 220, 120}, false},
      {"rectangle overlaps", rect, {170, 170, 180, 180}, true},
      {"rectangle touches at its edge", rect, {175, 150, 180, 160}, true},
      {"rectangle beside", rect, {176, 150, 180, 160}, false},
      {"segment crosses the band", segment, {140, 140, 160, 160}, true},
      {"segment ends before the band", segment, {185, 140, 195, 160}, false},
      {"segment end inside", segment, {175, 145, 185, 155}, true},
      {"segment's line misses", segment, {140, 160, 160, 170}, false},
      {"lower half of the arc crossed", lowerHalf, {140, 190, 160, 210}, true},
      {"upper half where no arc is", lowerHalf, {140, 90, 160, 110}, false},
      {"band inside the circle", lowerHalf, {140, 140, 160, 160}, false},
      {"curve start inside", curve, {95, 95, 105, 105}, true},
      {"curve crosses a band", curve, {110, 150, 190, 160}, true},
      {"curve misses", curve, {140, 120, 160, 130}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shape->IntersectsRect(c.band, frame), c.meets) << c.what;
}

TEST(ShapeGeometry, RayCrossings) {
  ShapeFixture f;
  auto* rect = f.Make<CSXDShapeRectangle>();
  auto* ellipse = f.Make<CSXDShapeEllipse>();
  f.Step([&] {
    rect->SetRect(0.2, 0.2, 0.6, 0.6);
    ellipse->SetEllipse(0, 0, 1, 1);
  });
  auto* upper = f.Line(0, 0.1, 1, 0.2);
  auto* slant = f.Line(0.2, 0, 0.4, 1);
  auto* flat = f.Line(0, 0.5, 1, 0.5);
  auto* lowerHalf = f.Arc(SXRectD(0, 0, 1, 1), 0, kPi);
  auto* curve = f.Bezier({0, 0}, {1.0 / 3, 1.0 / 3}, {2.0 / 3, 2.0 / 3}, {1, 1});
  auto* hump = f.Bezier({0, 0}, {0.3, 1.3}, {0.7, 1.3}, {1, 0});
  struct Case {
    const char* what;
    CSXDShape* shape;
    SXPointD point;
    int count;
  };
  // Crossings count to the left of the point. The slanted line is at x = 30 when y = 50, so it
  // counts for x = 80 and not for x = 10. At y = 75 the half circle is at about 6.7 and 93.3,
  // giving two for x = 100 and one for x = 50. A figure adds these counts up and calls an odd
  // total inside.
  const std::vector<Case> cases = {
      {"line wholly above", upper, {50, 50}, 0},
      {"line crossed left of the point", slant, {80, 50}, 1},
      {"line crossed right of the point", slant, {10, 50}, 0},
      {"horizontal line at the ray", flat, {50, 50}, 1},
      {"rectangle interior", rect, {50, 50}, 1},
      {"outside the rectangle", rect, {90, 50}, 0},
      {"inside the ellipse", ellipse, {50, 30}, 1},
      {"outside the ellipse", ellipse, {5, 5}, 0},
      {"both points of the half", lowerHalf, {100, 75}, 2},
      {"one point of the half", lowerHalf, {50, 75}, 1},
      {"above the half", lowerHalf, {100, 25}, 0},
      {"curve left of the point", curve, {80, 50}, 1},
      {"curve right of the point", curve, {20, 50}, 0},
      {"both sides of a hump", hump, {100, 50}, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shape->CountCrossings(c.point, 100, 100), c.count) << c.what;
}

TEST(ShapeGeometry, ArcAngleRanges) {
  ShapeFixture f;
  struct Case {
    double start;
    double sweep;
    double angle;
    bool on;
  };
  // Both ends of the range belong to the arc. From 270 degrees, a half-turn sweep passes zero and
  // ends at 90. A negative sweep covers the range behind the start. The start 7.5 reduces to about
  // 1.22, so 1.42 lies within its sweep of 0.5. A sweep of 7.0 must not be reduced, or it would
  // shrink to 0.72 and lose the angle 2.0.
  const std::vector<Case> cases = {
      {0, kPi / 2, kPi / 4, true},
      {0, kPi / 2, -kPi / 4, false},
      {0, kPi / 2, kPi, false},
      {0, kPi / 2, 0, true},
      {0, kPi / 2, kPi / 2, true},
      // Across the zero angle.
      {3 * kPi / 2, kPi, 0, true},
      {3 * kPi / 2, kPi, -kPi / 2, true},
      {3 * kPi / 2, kPi, kPi / 2, true},
      {3 * kPi / 2, kPi, kPi, false},
      // Counter-clockwise sweeps and unreduced starts.
      {0, -kPi / 2, -kPi / 4, true},
      {0, -kPi / 2, kPi / 4, false},
      {7.5, 0.5, 7.7 - 2 * kPi, true},
      {0, 7.0, 2.0, true},
  };
  for (const Case& c : cases) {
    auto* arc = f.Arc(SXRectD(0, 0, 1, 1), c.start, c.sweep);
    EXPECT_EQ(arc->IsAngleOnArc(c.angle), c.on) << c.start << " " << c.sweep << " " << c.angle;
  }
}

TEST(ShapeGeometry, ExtendBoundsStopsAtTheLastSampleBeforeTheEnd) {
  ShapeFixture f;
  // Evenly spaced control points make x grow in step with the curve parameter, so a bound can be
  // read directly as a parameter value.
  auto* b = f.Bezier({0, 0}, {1.0 / 3, 0}, {2.0 / 3, 0}, {1, 0});
  SXRectD bounds(0, 0, 0, 0);
  b->ExtendBounds(bounds, SXRectD(0, 0, 100, 100));
  // A right edge of 95 means the last sample was taken at parameter 0.95. The end point at 100 is
  // not included, so the box from this call alone can fall short of the full curve.
  EXPECT_NEAR(bounds.right, 95.0, 1e-9);
  EXPECT_EQ(bounds.left, 0.0);
  EXPECT_EQ(bounds.top, 0.0);
  EXPECT_EQ(bounds.bottom, 0.0);
}

TEST(ShapeGeometry, HostileCoordinatesEndEveryWalk) {
  ShapeFixture f;
  // Squares and products of values this large overflow to infinity, and differences of infinities
  // give NaN.
  const double huge = 1e300;
  auto* b = f.Bezier({0, 0}, {huge, -huge}, {-huge, huge}, {1, 1});
  auto* n = f.Bezier({NAN, 0}, {0, INFINITY}, {1, 1}, {2, 2});
  for (CSXDShape* s : std::vector<CSXDShape*>{b, n}) {
    // The results are ignored because only termination matters. Comparisons with NaN are false, so
    // a loop waiting for a coordinate to pass a limit might never stop.
    s->HitTest({5, 5}, 100, 100, 8);
    s->CountCrossings({5, 5}, 100, 100);
    s->IntersectsRect(SXRectD(10, 10, 20, 20), SXRectD(0, 0, 100, 100));
  }
  SUCCEED();
}

}  // namespace
