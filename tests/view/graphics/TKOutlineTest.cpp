/*
 * Checks how outlines are stored, walked, resolved into a box and painted. Items are appended one
 * by one, a cursor then reads them back with their points and anchor codes, and DrawOutline turns
 * them into calls on a recording surface. The expected numbers show that anchor codes decide how a
 * coordinate relates to the box, and that the paint call depends on the pen, the brush and whether
 * a figure was closed.
 */
#include "view/graphics/TKOutline.h"

#include <gtest/gtest.h>

#include "tests/view/graphics/RecordingGraphics.h"

namespace {

TEST(TKOutlineTest, AnchoringCodes) {
  struct Case {
    // The code decides for each axis whether the number is a fraction of the box or a distance
    // from one of its edges. With code 0, x = 0.5 gives 100 + 0.5 * 40 = 120; with code 3, x = -5
    // counts from the right edge, 140 - 5 = 135.
    int32_t anchor;
    SXPointD in;
    SXPointD out;
  };
  // Box (100, 100) of size 40 by 20.
  const Case cases[] = {
      {0, {0.5, 0.25}, {120, 105}}, {1, {5, 0.5}, {105, 110}},    {2, {0.5, 5}, {120, 105}},
      {3, {-5, 0.5}, {135, 110}},   {4, {0.5, -5}, {120, 115}},   {5, {3, 4}, {103, 104}},
      {6, {3, -4}, {103, 116}},     {7, {-5, 0.5}, {135, 100.5}}, {8, {-3, -4}, {137, 116}},
      {9, {0.5, 0.5}, {120, 110}},
  };
  for (const Case& c : cases) {
    // Points are resolved in place, so the call works on a copy of the case's input.
    SXPointD p = c.in;
    ResolveOutlinePoints(&p, &c.anchor, 1, {100, 100}, {40, 20});
    EXPECT_DOUBLE_EQ(p.x, c.out.x) << c.anchor;
    EXPECT_DOUBLE_EQ(p.y, c.out.y) << c.anchor;
  }
}

TEST(TKOutlineTest, ItemsCursorAndBeziers) {
  TKOutline o;
  EXPECT_EQ(o.CurrentPointCount(), -1);
  o.AddBegin();
  o.MoveTo(0, 0, 0);
  const SXPointD bez[3] = {{1, 0}, {1, 1}, {0, 1}};
  // One anchor code goes with each point, in the same order as the points.
  const int32_t codes[3] = {0, 5, 8};
  EXPECT_TRUE(o.AddItem(TKOutlineBezier1, bez, codes));
  // The first bézier kind already takes all three points, so a follower cannot be added alone;
  // closing goes through AddFigure instead.
  EXPECT_FALSE(o.AddItem(TKOutlineBezier2, bez, codes));
  EXPECT_FALSE(o.AddItem(TKOutlineClose, bez, codes));
  const SXPointD size[1] = {{0.5, 0.5}};
  EXPECT_TRUE(o.AddItem(TKOutlineEllipse, size, codes));
  o.AddFigure(true);
  // One begin, one move, three items for the bézier, one ellipse and one figure end make seven.
  ASSERT_EQ(o.items.size(), 7u);

  std::vector<int> counts;
  std::vector<int32_t> kinds;
  do {
    int32_t kind = -1;
    // Three is the largest number of points an item here hands out, that of a bézier.
    SXPointD pts[3];
    int32_t an[3];
    ASSERT_TRUE(o.GetCurrent(kind, pts, an));
    kinds.push_back(kind);
    counts.push_back(o.CurrentPointCount());
    if (kind == TKOutlineBezier1) {
      EXPECT_EQ(pts[2], SXPointD(0, 1));
      EXPECT_EQ(an[1], 5);
    }
  } while (o.Next());
  // The second and third bézier items are skipped by the cursor.
  EXPECT_EQ(kinds, (std::vector<int32_t>{0, 3, 5, 8, 2}));
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 3, 1, 0}));
  EXPECT_EQ(o.CurrentPointCount(), -1);

  // A bézier start without its two followers is refused.
  TKOutline broken;
  // Put into the list directly, because AddItem stores the three parts of a bézier together and
  // could not leave it incomplete.
  broken.items.push_back(std::make_unique<TKOutlineItem>(TKOutlineItem{0, 0, 0, TKOutlineBezier1}));
  int32_t kind;
  SXPointD pts[3];
  int32_t an[3];
  EXPECT_FALSE(broken.GetCurrent(kind, pts, an));
  o.Clear();
  EXPECT_TRUE(o.items.empty());
}

TEST(TKOutlineTest, DrawOutlinePaintsByWhatItWasGiven) {
  TKOutline o;
  o.AddBegin();
  o.MoveTo(0, 0, TKAnchorScale);
  o.LineTo(1, 0, TKAnchorScale);
  o.LineTo(1, 1, TKAnchorScale);
  o.AddFigure(true);
  // The size is resolved like a point, so the box origin goes into it: in the box at (10, 20) the
  // ellipse is recorded with 10 + 10 = 20 and 20 + 5 = 25.
  const SXPointD size[1] = {{10, 5}};
  const int32_t code[1] = {TKAnchorLeftTop};
  o.AddItem(TKOutlineEllipse, size, code);
  TK_PEN pen;
  const CTKBrush brush;

  RecordingGraphics both;
  both.DrawOutline(&o, 10, 20, 100, 50, &pen, &brush);
  EXPECT_EQ(both.Ops(), (std::vector<std::string>{"BeginPath", "AddLine", "AddLine", "NewFigure",
                                                  "AddEllipse", "FillStrokePath"}));
  // Scaled anchors map the unit square onto the box: (1, 0) becomes (10 + 1 * 100, 20 + 0 * 50) =
  // (110, 20).
  EXPECT_EQ(both.calls[1].args, (std::vector<double>{10, 20, 110, 20}));
  EXPECT_EQ(both.calls[2].args, (std::vector<double>{110, 20, 110, 70}));
  // The ellipse starts at the current point; its item gives the size.
  EXPECT_EQ(both.calls[4].args, (std::vector<double>{110, 70, 20, 25}));

  RecordingGraphics fill;
  fill.DrawOutline(&o, 0, 0, 1, 1, nullptr, &brush);
  EXPECT_EQ(fill.Ops().back(), "FillPath");
  RecordingGraphics stroke;
  stroke.DrawOutline(&o, 0, 0, 1, 1, &pen, nullptr);
  EXPECT_EQ(stroke.Ops().back(), "StrokePath");

  // This figure is never closed, so a brush alone paints nothing, and a pen with a brush only
  // strokes.
  TKOutline open;
  open.AddBegin();
  open.LineTo(1, 1, 0);
  RecordingGraphics none;
  none.DrawOutline(&open, 0, 0, 1, 1, nullptr, &brush);
  EXPECT_EQ(none.Ops(), (std::vector<std::string>{"BeginPath", "AddLine"}));
  RecordingGraphics strokeOpen;
  strokeOpen.DrawOutline(&open, 0, 0, 1, 1, &pen, &brush);
  EXPECT_EQ(strokeOpen.Ops().back(), "StrokePath");
}

}  // namespace
