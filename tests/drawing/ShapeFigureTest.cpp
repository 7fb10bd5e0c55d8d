// Shape figures: connecting lines, closing, inserting, drawing with line ends, hit and band tests,
// cloning, deleting with undo, and the record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawing/shapes/CSXDShapeFigure.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"

namespace {

using ideora::test::DrawKernelFixture;
using ideora::test::LoadBytes;
using ideora::test::StoreBytes;

// The figure is created inside its own step, so later undo calls in a test peel off that test's
// changes before they reach the creation.
struct FigureFixture : DrawKernelFixture {
  CSXDShapeFigure* figure = nullptr;
  FigureFixture() {
    Step([&] {
      figure = SXDCast<CSXDShapeFigure>(objects().CreateObject(&CSXDShapeFigure::classID));
    });
  }
  template <class T>
  T* Make() {
    return SXDCast<T>(objects().CreateObject(&T::classID));
  }
  // The end points go in twice: SetPoints gives the line its geometry, while AddShape uses its own
  // arguments to decide on a connecting line and to move the figure's current point. Everything
  // happens in one step, so a single undo removes the line together with any connecting line.
  void AddLine(SXPointD a, SXPointD b) {
    Step([&] {
      auto* l = Make<CSXDShapeLine>();
      l->SetPoints(a, b);
      figure->AddShape(l, a, b);
    });
  }
  // Reads the points from the shapes themselves, connecting and closing lines included. It suits
  // figures made of lines; rectangles and arcs would report (0, 0) for both ends.
  std::vector<std::pair<SXPointD, SXPointD>> Lines() const {
    std::vector<std::pair<SXPointD, SXPointD>> out;
    for (size_t i = 0; i < figure->GetShapeCount(); ++i) {
      CSXDShape* s = figure->GetShape(i).Get();
      out.emplace_back(s->GetStartPoint(), s->GetEndPoint());
    }
    return out;
  }
};

using Segments = std::vector<std::pair<SXPointD, SXPointD>>;

TEST(ShapeFigure, AppendingAShapeThatDoesNotMeetTheLastAddsAConnectingLine) {
  FigureFixture f;
  f.AddLine({0, 0}, {1, 0});
  f.AddLine({1, 1}, {0, 1});
  // The current point is (1, 0) and the second line starts at (1, 1), so the figure first adds (1,
  // 0)-(1, 1). Two calls thus leave three shapes.
  EXPECT_EQ(f.Lines(), (Segments{{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}}));
  EXPECT_EQ(f.figure->GetCurrentPoint(), SXPointD(0, 1));
  EXPECT_EQ(f.figure->GetStartPoint(), SXPointD(0, 0));
  // Meeting the current point: no connecting line.
  f.AddLine({0, 1}, {0, 0.5});
  EXPECT_EQ(f.figure->GetShapeCount(), 4u);
  // A null shape is ignored as a whole: although (5, 5) is away from the current point, no
  // connecting line is added either.
  f.Step([&] { f.figure->AddShape(nullptr, {5, 5}, {6, 6}); });
  EXPECT_EQ(f.figure->GetShapeCount(), 4u);
}

TEST(ShapeFigure, CloseAddsAtMostOneClosingLine) {
  FigureFixture f;
  f.AddLine({0, 0}, {1, 0});
  f.AddLine({1, 0}, {1, 1});
  f.Step([&] { f.figure->Close(true); });
  // Closing again is harmless: the figure must not stack a second closing line on the first.
  f.Step([&] { f.figure->Close(true); });
  EXPECT_TRUE(f.figure->IsClosed());
  EXPECT_EQ(f.Lines().back(), std::make_pair(SXPointD(1, 1), SXPointD(0, 0)));
  EXPECT_EQ(f.figure->GetShapeCount(), 3u);
  // The closing line runs back to (0, 0), yet the current point stays at the end of the last shape
  // added before closing.
  EXPECT_EQ(f.figure->GetCurrentPoint(), SXPointD(1, 1));

  FigureFixture g;
  g.AddLine({0, 0}, {1, 0});
  g.AddLine({1, 0}, {0, 0});
  g.Step([&] { g.figure->Close(true); });
  // The second line already ends at the start point, so closing sets the flag without adding a
  // zero-length line.
  EXPECT_EQ(g.figure->GetShapeCount(), 2u);
}

TEST(ShapeFigure, InsertingMovesTheEndsButNeverConnects) {
  FigureFixture f;
  f.AddLine({0.5, 0.5}, {1, 1});
  f.Step([&] {
    auto* l = f.Make<CSXDShapeLine>();
    l->SetPoints({0, 0}, {0.2, 0.2});
    // Inserting at index 0 moves the start point to (0, 0) and leaves the current point alone. The
    // gap from (0.2, 0.2) to (0.5, 0.5) stays open.
    f.figure->InsertShape(l, {0, 0}, {0.2, 0.2}, 0);
  });
  EXPECT_EQ(f.figure->GetShapeCount(), 2u);
  EXPECT_EQ(f.figure->GetStartPoint(), SXPointD(0, 0));
  EXPECT_EQ(f.figure->GetCurrentPoint(), SXPointD(1, 1));
  // Past the end counts as appending.
  f.Step([&] {
    auto* l = f.Make<CSXDShapeLine>();
    l->SetPoints({3, 3}, {4, 4});
    f.figure->InsertShape(l, {3, 3}, {4, 4}, 99);
  });
  EXPECT_EQ(f.figure->GetShapeCount(), 3u);
  EXPECT_EQ(f.figure->GetCurrentPoint(), SXPointD(4, 4));
  // The third shape is the inserted line itself. With AddShape, a connecting line from (1, 1) to
  // (3, 3) would sit at this index.
  EXPECT_EQ(f.Lines()[2].first, SXPointD(3, 3));

  // An index equal to the count is already out of range and yields an empty reference with id -1.
  const SXDRef<CSXDShape> past = f.figure->GetShape(3);
  EXPECT_EQ(past.Get(), nullptr);
  EXPECT_EQ(past.GetID(), -1);
}

TEST(ShapeFigure, ClosedFiguresAreHitInsideOpenOnesOnlyOnTheirOutline) {
  FigureFixture f;
  f.Step([&] {
    auto* r = f.Make<CSXDShapeRectangle>();
    r->SetRect(0.1, 0.1, 0.8, 0.8);
    // A rectangle has no start or end point of its own, so the caller names one corner for both.
    // Start and current point then coincide, and closing needs no extra line.
    f.figure->AddShape(r, {0.1, 0.1}, {0.1, 0.1});
  });
  EXPECT_FALSE(f.figure->HitTest({50, 50}, 100, 100, 4));
  EXPECT_TRUE(f.figure->HitTest({10, 50}, 100, 100, 4));
  f.Step([&] { f.figure->Close(true); });
  EXPECT_TRUE(f.figure->HitTest({50, 50}, 100, 100, 4));
  // The frame maps the rectangle to 110..190, so this band lies wholly inside and touches no side;
  // it meets the figure because the figure is closed.
  EXPECT_TRUE(f.figure->IntersectsRect(SXRectD(140, 140, 150, 150), SXRectD(100, 100, 200, 200)));
  EXPECT_FALSE(f.figure->IntersectsRect(SXRectD(10, 10, 20, 20), SXRectD(100, 100, 200, 200)));

  FigureFixture empty;
  // Without shapes there is nothing to hit, even with a tolerance far larger than the box.
  EXPECT_FALSE(empty.figure->HitTest({0, 0}, 100, 100, 1000));
}

TEST(ShapeFigure, ATriangleOfLinesIsInsideByEvenOddCrossings) {
  FigureFixture f;
  f.AddLine({0, 1}, {0.5, 0});
  f.AddLine({0.5, 0}, {1, 1});
  f.Step([&] { f.figure->Close(true); });
  // At y = 70 the slanted sides lie at x = 15 and x = 85. One of them is left of x = 50, an odd
  // count, so the point is inside. At (10, 30) the left side is at x = 35, so the count is zero.
  EXPECT_TRUE(f.figure->HitTest({50, 70}, 100, 100, 2));
  EXPECT_FALSE(f.figure->HitTest({10, 30}, 100, 100, 2));
  // A band that starts inside meets only a closed figure.
  FigureFixture open;
  open.AddLine({0, 1}, {0.5, 0});
  open.AddLine({0.5, 0}, {1, 1});
  // Relative to the frame the band covers 45..55 by 70..75, well between the two slanted sides, so
  // the outline alone cannot meet it.
  const SXRectD band(145, 170, 155, 175);
  const SXRectD frame(100, 100, 200, 200);
  EXPECT_FALSE(open.figure->IntersectsRect(band, frame));
  EXPECT_TRUE(f.figure->IntersectsRect(band, frame));
}

TEST(ShapeFigure, DrawsOpenFiguresWithLineEndsAndClosedOnesFilled) {
  TK_PEN pen;
  pen.InitWith(TK_COLOR::FromARGB(255, 10, 20, 30, TKColorARGB), 2.0, TKPenSolid);
  const CTKBrush brush(TKBrushSolid, TK_COLOR::FromARGB(255, 1, 2, 3), TK_COLOR());
  {
    FigureFixture f;
    f.AddLine({0, 0}, {1, 0});
    f.AddLine({1, 0}, {1, 1});
    RecordingGraphics g;
    f.figure->Draw(&g, 100, 100, pen, brush, 1, 3);
    // The expected calls are built with DrawLineEndShape itself, so the test fixes where the line
    // ends go, which kind each gets and at what angle, not how they look.
    RecordingGraphics expected;
    expected.BeginPath();
    expected.AddLine(0, 0, 100, 0);
    expected.AddLine(100, 0, 100, 100);
    expected.NewFigure(false);
    expected.StrokePath(pen);
    // The start end points back along the first line (0 degrees towards its end), the last end
    // back along the last line (-90 degrees: from (100, 100) up to (100, 0)).
    DrawLineEndShape(expected, 0, 0, 1, 0, pen.color, pen);
    DrawLineEndShape(expected, 100, 100, 3, -90, pen.color, pen);
    // Matching operation lists guarantee equal call counts, which makes the indexing below valid.
    // Arguments are compared with a tolerance because they come from floating-point angles.
    ASSERT_EQ(g.Ops(), expected.Ops());
    for (size_t i = 0; i < g.calls.size(); ++i) {
      ASSERT_EQ(g.calls[i].args.size(), expected.calls[i].args.size());
      for (size_t j = 0; j < g.calls[i].args.size(); ++j) {
        EXPECT_NEAR(g.calls[i].args[j], expected.calls[i].args[j], 1e-9) << g.calls[i].op;
      }
    }
  }
  {
    // Arcs have no start or end point of their own: both ends sit at (0, 0) with angle 0.
    FigureFixture f;
    f.Step([&] {
      auto* a = f.Make<CSXDShapeArc>();
      a->SetArc(0.2, 0.2, 0.5, 0.5, 0, 1);
      f.figure->AddShape(a, {0.2, 0.2}, {0.3, 0.3});
    });
    RecordingGraphics g;
    f.figure->Draw(&g, 100, 100, pen, brush, 1, 1);
    RecordingGraphics expected;
    expected.BeginPath();
    expected.AddArc(20, 20, 50, 50, 0, 1);
    expected.NewFigure(false);
    expected.StrokePath(pen);
    DrawLineEndShape(expected, 0, 0, 1, 0, pen.color, pen);
    DrawLineEndShape(expected, 0, 0, 1, 0, pen.color, pen);
    EXPECT_EQ(g.Ops(), expected.Ops());
  }
  {
    FigureFixture f;
    f.AddLine({0, 0}, {1, 0});
    f.AddLine({1, 0}, {1, 1});
    f.Step([&] { f.figure->Close(true); });
    RecordingGraphics g;
    f.figure->Draw(&g, 100, 100, pen, brush, 1, 1);
    EXPECT_EQ(g.Named("FillStrokePath").size(), 1u);
    EXPECT_EQ(g.Named("NewFigure")[0].args[0], 1.0);
    TK_PEN none = pen;
    none.width = 0.0;
    RecordingGraphics h;
    f.figure->Draw(&h, 100, 100, none, brush, 1, 1);
    // With a pen of width zero the closed path is only filled. The third AddLine is the closing
    // line, and no line ends follow because the figure is closed.
    EXPECT_EQ(h.Ops(), (std::vector<std::string>{"BeginPath", "AddLine", "AddLine", "AddLine",
                                                 "NewFigure", "FillPath"}));
  }
  {
    FigureFixture f;
    RecordingGraphics g;
    f.figure->Draw(&g, 100, 100, pen, brush, 1, 1);
    // An empty figure does not even begin a path.
    EXPECT_TRUE(g.calls.empty());
  }
}

TEST(ShapeFigure, CloneCopiesShapesIntoNewObjects) {
  FigureFixture f;
  f.AddLine({0, 0}, {1, 0});
  f.AddLine({1, 1}, {0, 1});
  // Passing false closes the figure without a closing line: the count stays at three, which is two
  // lines plus the connecting one.
  f.Step([&] { f.figure->Close(false); });
  CSXDShapeFigure* copy = nullptr;
  f.Step([&] { copy = f.figure->Clone(); });
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetParent(), nullptr);
  EXPECT_TRUE(copy->IsClosed());
  EXPECT_EQ(copy->GetStartPoint(), f.figure->GetStartPoint());
  EXPECT_EQ(copy->GetCurrentPoint(), f.figure->GetCurrentPoint());
  ASSERT_EQ(copy->GetShapeCount(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Differing ids show that the copy owns new shapes, so editing one figure leaves the other
    // alone.
    EXPECT_NE(copy->GetShape(i).GetID(), f.figure->GetShape(i).GetID());
    EXPECT_EQ(copy->GetShape(i)->GetEndPoint(), f.figure->GetShape(i)->GetEndPoint());
  }
}

TEST(ShapeFigure, DeletingTakesTheShapesAlongAndUndoBringsThemBack) {
  FigureFixture f;
  f.AddLine({0, 0}, {1, 0});
  f.AddLine({1, 1}, {0, 1});
  // The pointers are kept across the deletion on purpose: deleted objects stay readable through
  // IsAlive, and undo revives the same objects.
  std::vector<CSXDShape*> shapes;
  for (size_t i = 0; i < f.figure->GetShapeCount(); ++i)
    shapes.push_back(f.figure->GetShape(i).Get());
  f.figure->Delete();
  EXPECT_FALSE(f.figure->IsAlive());
  for (CSXDShape* s : shapes) EXPECT_FALSE(s->IsAlive());
  f.undo().Undo();
  EXPECT_TRUE(f.figure->IsAlive());
  for (CSXDShape* s : shapes) EXPECT_TRUE(s->IsAlive());
  EXPECT_EQ(f.figure->GetShapeCount(), 3u);
  // And the additions themselves undo, connecting line included.
  f.undo().Undo();
  // The second AddLine was one step that added two shapes, so undoing it takes the count from
  // three to one.
  EXPECT_EQ(f.figure->GetShapeCount(), 1u);
}

TEST(ShapeFigure, RecordLayout) {
  FigureFixture f;
  f.AddLine({0, 0}, {1, 0});
  f.Step([&] { f.figure->Close(true); });
  const auto bytes = StoreBytes([&](CSXArch& ar) { f.figure->Serialize(ar); });
  // Parent id, closed flag, four doubles, count and one id per shape.
  ASSERT_EQ(bytes.size(), 4u + 1 + 32 + 4 + 2 * 4);
  EXPECT_EQ(bytes[4], 1);
  int32_t count = 0;
  // The count sits at offset 37, which is not aligned for an int32_t, so it is copied out rather
  // than read through a cast pointer.
  std::memcpy(&count, &bytes[4 + 1 + 32], 4);
  EXPECT_EQ(count, 2);

  // A count beyond the bytes left fails the record.
  std::vector<uint8_t> bad = bytes;
  // The value is positive, so a sign check would not catch it. It claims 268435456 ids of four
  // bytes where only eight bytes remain, so loading must compare the count with what is left.
  const int32_t huge = 1 << 28;
  std::memcpy(&bad[4 + 1 + 32], &huge, 4);
  f.Step([&] {
    // The callback returns true, so the false result comes from the failed archive.
    EXPECT_FALSE(LoadBytes(bad, [&](CSXArch& ar) {
      f.figure->Serialize(ar);
      return true;
    }));
  });
}

}  // namespace
