// The shape tools driven by scripted mouse input through the view: line snapping with Shift,
// rectangles of no height, the freehand thresholds, continuing and closing a polyline, and the
// drag of vertices and control points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawing/shapes/CSXDShapeToolStates.h"
#include "drawing/states/CSXDStateManager.h"
#include "tests/drawing/MouseTestSupport.h"

namespace {

using ideora::test::GestureFixture;

struct ToolFixture : GestureFixture {
  CSXDStateManager& machine() { return dm->GetStateMachine(); }
  int32_t StateId() { return machine().GetStateId(); }
  template <class T>
  T* State() {
    return dynamic_cast<T*>(machine().GetState());
  }
  // The shape drawings of the page, in creation order.
  std::vector<CSXDShapeDrawing*> Shapes() {
    std::vector<CSXDShapeDrawing*> out;
    for (int32_t i = 0; i < dm->GetCount(); ++i) {
      if (auto* s = SXDCast<CSXDShapeDrawing>(dm->GetAt(i)); s && s->IsAlive()) out.push_back(s);
    }
    return out;
  }
  // Press on free space, a first move that picks the tool's state, then the path.
  void Press(double x, double y, int32_t flags = 0) {
    Move(x, y, flags);
    Down(x, y, flags);
    Move(x, y, flags);
  }
  // A shape drawing with the box, its figures added by fill, made in one step.
  template <class F>
  CSXDShapeDrawing* NewShapes(const SXPointD& origin, const SXPointD& size, F fill) {
    CSXDShapeDrawing* d = nullptr;
    Step([&] {
      d = SXDCast<CSXDShapeDrawing>(dm->CreateDrawing(&CSXDShapeDrawing::classID));
      d->SetOrigin(origin);
      d->SetSize(size);
      fill(*d);
    });
    return d;
  }
  static SXPointD Abs(const CSXDShapeDrawing& d, const SXPointD& p) {
    const SXRectD b = d.GetBounds();
    return {b.left + p.x * (b.right - b.left), b.top + p.y * (b.bottom - b.top)};
  }
};

constexpr int32_t kShift = kSXModShift;

TEST(ShapeTools, ShiftSnapsTheLineToTheNearestOfEightDirections) {
  ToolFixture f;
  f.dm->SetToolMode(1);
  f.Press(200, 150, kShift);
  ASSERT_EQ(f.StateId(), kSXDStateLineTo);
  struct Case {
    SXPointD to;
    SXPointD snapped;
  };
  const std::vector<Case> cases = {
      {{203, 160}, {200, 160}}, {{207, 157}, {207, 157}}, {{190, 152}, {190, 150}},
      {{195, 145}, {195, 145}}, {{201, 130}, {200, 130}},
  };
  for (const Case& c : cases) {
    f.Move(c.to.x, c.to.y, kShift);
    EXPECT_EQ(f.State<CSXDStateLineTo>()->GetToolPoint(), c.snapped) << c.to.x << "," << c.to.y;
  }
  f.Move(203, 160, 0);
  EXPECT_EQ(f.State<CSXDStateLineTo>()->GetToolPoint(), SXPointD(203, 160));
  f.Move(203, 160, kShift);
  f.Move(203.5, 160, kShift);
  f.Up(203.5, 160, kShift);
  // Back to idle; the forwarded move finds the new drawing under the pointer.
  EXPECT_EQ(f.StateId(), kSXDStateMouseOn);
  const auto shapes = f.Shapes();
  ASSERT_EQ(shapes.size(), 1u);
  CSXDShapeDrawing* d = shapes[0];
  EXPECT_EQ(d->GetOrigin(), SXPointD(200, 150));
  // A vertical line: no width, so it gets 1.
  EXPECT_EQ(d->GetSize(), SXPointD(1, 10));
  CSXDShape* line = d->GetFigure(0)->GetShape(0).Get();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(ToolFixture::Abs(*d, line->GetEndPoint()), SXPointD(200, 160));
  EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{d}));
  // The drawing took the tools' look.
  EXPECT_EQ(d->GetStyle(true)->ReadDouble(SXDLineWidth), 2.0);
  // The whole gesture is one undo step.
  f.undo().Undo();
  EXPECT_TRUE(f.Shapes().empty());
}

TEST(ShapeTools, ShortGesturesAndEscapeBuildNothing) {
  ToolFixture f;
  f.dm->SetToolMode(1);
  f.Press(200, 150);
  f.Move(205, 155);
  f.Up(205, 155);
  EXPECT_TRUE(f.Shapes().empty());
  EXPECT_EQ(f.StateId(), kSXDStateNothing);

  f.dm->SetToolMode(4);
  f.Press(200, 150);
  f.Move(260, 150);
  f.dm->OnKeyUp(27, 0);
  EXPECT_EQ(f.StateId(), kSXDStateNothing);
  EXPECT_TRUE(f.Shapes().empty());
}

TEST(ShapeTools, RectangleOfNoHeightGetsHeightOneAndShiftMakesSquares) {
  ToolFixture f;
  f.dm->SetToolMode(2);
  f.Press(200, 150);
  ASSERT_EQ(f.StateId(), kSXDStateRectTo);
  f.Move(230, 150);
  f.Up(230, 150);
  auto shapes = f.Shapes();
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0]->GetSize(), SXPointD(30, 1));
  // Four lines in one closed figure (the drawing's own first figure stays empty).
  const size_t last = shapes[0]->GetFigureCount() - 1;
  EXPECT_EQ(shapes[0]->GetFigure(last)->GetShapeCount(), 4u);
  EXPECT_TRUE(shapes[0]->GetFigure(last)->IsClosed());

  f.dm->SetToolMode(3);
  f.Press(300, 200, kShift);
  ASSERT_EQ(f.StateId(), kSXDStateEllipseTo);
  f.Move(280, 240, kShift);
  f.Up(280, 240, kShift);
  shapes = f.Shapes();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[1]->GetOrigin(), SXPointD(260, 200));
  EXPECT_EQ(shapes[1]->GetSize(), SXPointD(40, 40));
}

TEST(ShapeTools, FreehandHelpers) {
  using S = CSXDStateSplineTo;
  EXPECT_NEAR(S::DistanceToChord({5, 3}, {0, 0}, {10, 0}), 3.0, 1e-12);
  EXPECT_NEAR(S::DistanceToChord({5, -4}, {0, 0}, {0, 10}), 5.0, 1e-12);
  // Joint (10, 0) between (0, 0) and (20, 10): tangents along (20, 10), 0.4 of the shorter side.
  const auto t = S::MakeTangents({0, 0}, {10, 0}, {20, 10});
  const double reach = 0.4 * 10 / std::hypot(20, 10);
  EXPECT_NEAR(t[0].x, 10 - 20 * reach, 1e-12);
  EXPECT_NEAR(t[0].y, -10 * reach, 1e-12);
  EXPECT_NEAR(t[1].x, 10 + 20 * reach, 1e-12);
  EXPECT_NEAR(t[1].y, 10 * reach, 1e-12);
  const SXPointD e = S::MakeEndTangent({0, 0}, {10, 0}, {10, 10});
  EXPECT_NEAR(e.x, 10, 1e-12);
  EXPECT_NEAR(e.y, 5, 1e-12);
}

TEST(ShapeTools, FreehandWaitsForSixPointsTwentyApartAndABend) {
  ToolFixture f;
  f.dm->SetToolMode(4);
  f.Press(200, 150);
  ASSERT_EQ(f.StateId(), kSXDStateSplineTo);
  auto* tool = f.State<CSXDStateSplineTo>();
  // Fewer than six points whose ends are under 20 apart: no segment.
  for (int i = 1; i <= 4; ++i) f.Move(200 + i * 3, 150);
  EXPECT_TRUE(tool->GetSegments().empty());
  // Six points and more, 20 apart, but straight: still none.
  for (int i = 1; i <= 6; ++i) f.Move(212 + i * 5, 150);
  EXPECT_TRUE(tool->GetSegments().empty());
  // A bend of more than 6 from the chord makes the first segment up to the point before the
  // newest, a straight cubic in thirds; the raw points restart with the last two.
  f.Move(250, 140);
  ASSERT_EQ(tool->GetSegments().size(), 1u);
  const SXDCubic first = tool->GetSegments()[0];
  EXPECT_EQ(first.start, SXPointD(200, 150));
  EXPECT_EQ(first.end, SXPointD(242, 150));
  EXPECT_NEAR(first.control2.x, (200 + 2 * 242) / 3.0, 1e-9);
  EXPECT_EQ(tool->GetRawCount(), 2u);
  f.Move(255, 125);
  for (int i = 1; i <= 8; ++i) f.Move(255 + i, 125 - i * 6);
  for (int i = 1; i <= 8; ++i) f.Move(263 + i * 6, 77 + i);
  EXPECT_GE(tool->GetSegments().size(), 2u);
  // The later segment starts at the joint with mirrored tangents.
  const auto& segs = tool->GetSegments();
  const SXPointD j = segs[0].end;
  EXPECT_EQ(segs[1].start, j);
  EXPECT_NEAR((segs[0].control2.x + segs[1].control1.x) / 2, j.x, 1e-9);
  EXPECT_NEAR((segs[0].control2.y + segs[1].control1.y) / 2, j.y, 1e-9);
  f.Up(320, 90);
  EXPECT_LE(f.StateId(), kSXDStateMouseOn);
  const auto shapes = f.Shapes();
  ASSERT_EQ(shapes.size(), 1u);
  size_t beziers = 0;
  shapes[0]->ForEachShape([&](int32_t, int32_t, CSXDShapeFigure&, CSXDShape& s) {
    beziers += SXIsKindOf<CSXDShapeBezier>(&s) ? 1 : 0;
  });
  EXPECT_GE(beziers, 3u);
  // Fitted to its content: the stroke's start is a corner of the box's left edge.
  EXPECT_NEAR(shapes[0]->GetOrigin().x, 200, 1e-9);
}

TEST(ShapeTools, ContinuingAPolylineAppendsAndClosesIt) {
  ToolFixture f;
  f.dm->SetToolMode(1);
  f.Press(200, 150);
  f.Move(260, 150);
  f.Up(260, 150);
  ASSERT_EQ(f.Shapes().size(), 1u);
  CSXDShapeDrawing* d = f.Shapes()[0];
  ASSERT_TRUE(d->IsSelected());
  // From the last point onwards.
  f.Hover(260, 150);
  f.Down(260, 150);
  f.Move(260, 150);
  ASSERT_EQ(f.StateId(), kSXDStateLineTo);
  f.Move(260, 200);
  f.Up(260, 200);
  ASSERT_EQ(f.Shapes().size(), 1u);
  CSXDShapeFigure* figure = d->GetFigure(0).Get();
  ASSERT_EQ(figure->GetShapeCount(), 2u);
  EXPECT_EQ(ToolFixture::Abs(*d, figure->GetShape(1)->GetEndPoint()), SXPointD(260, 200));
  EXPECT_EQ(ToolFixture::Abs(*d, figure->GetShape(0)->GetStartPoint()), SXPointD(200, 150));
  // And back to within 5 of the first point: the figure closes without another line.
  f.Hover(260, 200);
  f.Down(260, 200);
  f.Move(260, 200);
  f.Move(203, 152);
  f.Up(203, 152);
  ASSERT_EQ(figure->GetShapeCount(), 3u);
  EXPECT_TRUE(figure->IsClosed());
  EXPECT_EQ(ToolFixture::Abs(*d, figure->GetShape(2)->GetEndPoint()), SXPointD(200, 150));
}

TEST(ShapeTools, AFreehandStrokeFromTheFirstPointIsPutBeforeItRunningTowardsIt) {
  ToolFixture f;
  f.dm->SetToolMode(1);
  f.Press(200, 150);
  f.Move(260, 150);
  f.Up(260, 150);
  CSXDShapeDrawing* d = f.Shapes().at(0);
  f.dm->SetToolMode(4);
  f.Hover(200, 150);
  f.Down(200, 150);
  f.Move(200, 150);
  ASSERT_EQ(f.StateId(), kSXDStateSplineTo);
  for (int i = 1; i <= 10; ++i) f.Move(200 - i * 4, 150 - i);
  for (int i = 1; i <= 10; ++i) f.Move(160 - i, 140 - i * 4);
  f.Up(150, 100);
  ASSERT_EQ(f.Shapes().size(), 1u);
  CSXDShapeFigure* figure = d->GetFigure(0).Get();
  ASSERT_GE(figure->GetShapeCount(), 3u);
  // One path: every shape starts where the one before it ends, and the line comes last.
  for (size_t i = 1; i < figure->GetShapeCount(); ++i) {
    const SXPointD end = ToolFixture::Abs(*d, figure->GetShape(i - 1)->GetEndPoint());
    const SXPointD start = ToolFixture::Abs(*d, figure->GetShape(i)->GetStartPoint());
    EXPECT_NEAR(end.x, start.x, 1e-9) << i;
    EXPECT_NEAR(end.y, start.y, 1e-9) << i;
  }
  CSXDShape* last = figure->GetShape(figure->GetShapeCount() - 1).Get();
  EXPECT_TRUE(SXIsKindOf<CSXDShapeLine>(last));
  EXPECT_EQ(ToolFixture::Abs(*d, last->GetEndPoint()), SXPointD(260, 150));
  const SXPointD head = ToolFixture::Abs(*d, figure->GetShape(0)->GetStartPoint());
  EXPECT_NEAR(head.x, 150, 1e-9);
  EXPECT_NEAR(head.y, 100, 1e-9);
}

TEST(ShapeTools, DraggingAControlPointMirrorsTheNeighbours) {
  ToolFixture f;
  CSXDShapeDrawing* d = f.NewShapes({200, 100}, {100, 100}, [](CSXDShapeDrawing& s) {
    s.AddBezier({0, 0}, {0.2, 0.3}, {0.3, 0.5}, {0.5, 0.5});
    s.AddBezier({0.5, 0.5}, {0.7, 0.5}, {0.8, 0.7}, {1, 1});
  });
  f.dm->Select(d);
  f.dm->SetToolMode(4);
  // The second curve's first control point sits at (270, 150).
  f.Hover(270, 150);
  f.Down(270, 150);
  f.Move(270, 150);
  ASSERT_EQ(f.StateId(), kSXDStateActivePointDrag);
  auto* drag = f.State<CSXDStateActivePointDrag>();
  f.Move(280, 170);
  EXPECT_EQ(drag->GetPreviewCount(), 1);
  ASSERT_NE(drag->GetPreview(0), nullptr);
  EXPECT_TRUE(drag->GetPreview(0)->startSide);
  EXPECT_EQ(drag->GetPreview(0)->curve.control1, SXPointD(280, 170));
  f.Up(280, 170);
  EXPECT_LE(f.StateId(), kSXDStateMouseOn);
  auto* first = dynamic_cast<CSXDShapeBezier*>(d->GetFigure(0)->GetShape(0).Get());
  auto* second = dynamic_cast<CSXDShapeBezier*>(d->GetFigure(0)->GetShape(1).Get());
  ASSERT_TRUE(first && second);
  const SXPointD c1 = ToolFixture::Abs(*d, second->GetControlPoint1());
  const SXPointD c2 = ToolFixture::Abs(*d, first->GetControlPoint2());
  EXPECT_NEAR(c1.x, 280, 1e-9);
  EXPECT_NEAR(c1.y, 170, 1e-9);
  // Mirrored through the joint (250, 150).
  EXPECT_NEAR(c2.x, 220, 1e-9);
  EXPECT_NEAR(c2.y, 130, 1e-9);
  f.undo().Undo();
  EXPECT_EQ(first->GetControlPoint2(), SXPointD(0.3, 0.5));
  EXPECT_EQ(second->GetControlPoint1(), SXPointD(0.7, 0.5));
}

TEST(ShapeTools, DraggingASharedCornerMovesBothEndsAndPreviewsAtMostThree) {
  ToolFixture f;
  CSXDShapeDrawing* d = f.NewShapes({200, 100}, {100, 100}, [](CSXDShapeDrawing& s) {
    s.AddLine(0, 0, 0.5, 0.5);
    s.AddLine(0.5, 0.5, 1, 0);
  });
  f.dm->Select(d);
  f.dm->SetToolMode(1);
  f.Hover(250, 150);
  f.Down(250, 150);
  f.Move(250, 150);
  ASSERT_EQ(f.StateId(), kSXDStateActivePointDrag);
  f.Move(250, 190);
  f.Up(250, 190);
  CSXDShapeFigure* figure = d->GetFigure(0).Get();
  EXPECT_EQ(ToolFixture::Abs(*d, figure->GetShape(0)->GetEndPoint()), SXPointD(250, 190));
  EXPECT_EQ(ToolFixture::Abs(*d, figure->GetShape(1)->GetStartPoint()), SXPointD(250, 190));
  EXPECT_EQ(d->GetSize(), SXPointD(100, 90));

  // Many vertices under the pointer: the preview keeps three.
  CSXDShapeDrawing* many = f.NewShapes({50, 200}, {50, 50}, [](CSXDShapeDrawing& s) {
    for (int i = 0; i < 10; ++i) s.AddLine(0.5, 0.5, 0.5, 0.5);
  });
  f.dm->DeselectAll();
  f.dm->Select(many);
  f.Hover(75, 225);
  f.Down(75, 225);
  f.Move(75, 225);
  ASSERT_EQ(f.StateId(), kSXDStateActivePointDrag);
  f.Move(80, 230);
  EXPECT_EQ(f.State<CSXDStateActivePointDrag>()->GetPreviewCount(), 3);
  f.Up(80, 230);
}

}  // namespace

namespace {

TEST(ShapeTools, APressWithAToolThatDoesNotMoveSelectsAndShapesDecideTheirPress) {
  ToolFixture f;
  f.dm->SetToolMode(1);
  // A click with the line tool on an ordinary drawing selects it and draws nothing.
  f.Hover(20, 20);
  f.Down(20, 20);
  ASSERT_EQ(f.StateId(), kSXDStateBeginDraw);
  f.Up(20, 20);
  EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.a}));
  EXPECT_TRUE(f.Shapes().empty());

  CSXDShapeDrawing* d =
      f.NewShapes({200, 100}, {100, 100}, [](CSXDShapeDrawing& s) { s.AddLine(0, 0, 1, 1); });
  // The rectangle tool on a selected shape drawing holds it (to move it) instead of drawing.
  f.dm->DeselectAll();
  f.dm->Select(d);
  f.dm->SetToolMode(2);
  f.Hover(200, 100);
  f.Down(200, 100);
  EXPECT_EQ(f.StateId(), kSXDStateHolding);
  f.Up(200, 100);
  // Unselected, it starts a drawing gesture.
  f.dm->DeselectAll();
  f.Hover(250, 150);
  f.Down(250, 150);
  EXPECT_EQ(f.StateId(), kSXDStateBeginDraw);
  f.Up(250, 150);
  EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{d}));
}

}  // namespace
