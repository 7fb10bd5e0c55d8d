#include "view/graphics/CSXDPath.h"

#include <gtest/gtest.h>

#include <limits>

#include <QFontMetricsF>

#include "view/graphics/CTKFont.h"

namespace {

TEST(CSXDPathTest, OutlineHitsWithinHalfTheHitWidth) {
  auto path = CSXDPath::Create(16.0, false, false);
  EXPECT_EQ(path->AddLine(0, 0, 100, 0), 0);
  EXPECT_EQ(path->GetBounds(), SXRectD(0, 0, 100, 0));
  EXPECT_TRUE(path->HitTest(50, 7));
  EXPECT_TRUE(path->HitTest(50, -7));
  EXPECT_FALSE(path->HitTest(50, 10));
  EXPECT_FALSE(path->HitTest(50, -10));
  EXPECT_FALSE(path->HitTest(105, 0));  // flat ends
  // The path now holds the thick outline.
  const SXRectD b = path->GetBounds();
  EXPECT_NEAR(b.top, -8, 1e-3);
  EXPECT_NEAR(b.bottom, 8, 1e-3);
  EXPECT_TRUE(static_cast<CSXDPath&>(*path).IsWidened());
}

TEST(CSXDPathTest, FilledRectangleHitsInsideAndInTheBand) {
  auto path = CSXDPath::Create(6.0, true, false);
  path->AddRectangle(10, 10, 50, 30);
  EXPECT_TRUE(path->HitTest(30, 20));
  EXPECT_TRUE(path->HitTest(7.5, 20));  // within half the hit width outside the left edge
  EXPECT_FALSE(path->HitTest(5, 20));
  EXPECT_FALSE(static_cast<CSXDPath&>(*path).IsWidened());
  EXPECT_EQ(path->GetBounds(), SXRectD(10, 10, 60, 40));
}

TEST(CSXDPathTest, CurvesAndArcs) {
  // A quarter arc clockwise from +x: through the lower right of the circle.
  auto arc = CSXDPath::Create(4.0, false, false);
  arc->AddArc(0, 0, 100, 100, 0, 90);
  EXPECT_TRUE(arc->HitTest(50 + 35.36, 50 + 35.36));
  EXPECT_FALSE(arc->HitTest(50 + 35.36, 50 - 35.36));

  auto bez = CSXDPath::Create(4.0, false, false);
  bez->AddBezier(0, 40, 0, 0, 80, 0, 80, 40);
  EXPECT_TRUE(bez->HitTest(40, 10));
  EXPECT_FALSE(bez->HitTest(40, 20));

  auto lines = CSXDPath::Create(2.0, false, false);
  const TSXPoint<float> pts[] = {{0, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(lines->AddLines(pts, 3), 0);
  EXPECT_TRUE(lines->HitTest(10, 5));
  EXPECT_FALSE(lines->HitTest(5, 5));
  EXPECT_NE(lines->AddLines(pts, 1), 0);
  EXPECT_NE(static_cast<CSXDPath&>(*lines).LastStatus(), 0);
}

TEST(CSXDPathTest, FillModes) {
  for (bool alternate : {true, false}) {
    auto path = CSXDPath::Create(0.0, true, alternate);
    path->AddRectangle(0, 0, 100, 100);
    path->AddRectangle(25, 25, 50, 50);
    EXPECT_EQ(path->HitTest(50, 50), !alternate) << alternate;
    EXPECT_TRUE(path->HitTest(10, 10));
  }
}

TEST(CSXDPathTest, RectangleIntersection) {
  auto line = CSXDPath::Create(4.0, false, false);
  line->AddLine(0, 0, 100, 100);
  EXPECT_TRUE(line->IntersectsRect(40, 40, 5, 5));
  EXPECT_FALSE(line->IntersectsRect(60, 10, 10, 10));
  EXPECT_TRUE(static_cast<CSXDPath&>(*line).IsWidened());

  auto ring = CSXDPath::Create(2.0, true, false);
  ring->AddEllipse(0, 0, 100, 100);
  EXPECT_TRUE(ring->IntersectsRect(45, 45, 10, 10));
  EXPECT_FALSE(ring->IntersectsRect(0, 0, 5, 5));

  // A rectangle with a coordinate or a size that is no number, or infinite, touches nothing; an
  // outline without a hit width has no area to touch.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double bad[][4] = {{nan, 40, 5, 5},  {40, nan, 5, 5},        {40, 40, nan, 5},
                           {40, 40, 5, nan}, {-inf, -inf, inf, inf}, {0, 0, inf, 100}};
  for (const auto& r : bad) {
    EXPECT_FALSE(line->IntersectsRect(r[0], r[1], r[2], r[3])) << r[0] << " " << r[2];
    EXPECT_FALSE(ring->IntersectsRect(r[0], r[1], r[2], r[3])) << r[0] << " " << r[2];
  }
  auto thin = CSXDPath::Create(0.0, false, false);
  thin->AddRectangle(0, 0, 100, 100);
  EXPECT_FALSE(thin->IntersectsRect(-10, -10, 200, 200));
  EXPECT_FALSE(thin->IntersectsRect(40, -5, 5, 10));
}

// A path with nothing in it intersects nothing, the origin included, filled or not.
TEST(CSXDPathTest, AnEmptyPathIntersectsNoRectangle) {
  for (bool filled : {false, true}) {
    for (double hitWidth : {0.0, 4.0}) {
      auto path = CSXDPath::Create(hitWidth, filled, false);
      EXPECT_FALSE(path->IntersectsRect(-5, -5, 10, 10)) << filled << " " << hitWidth;
      EXPECT_FALSE(path->IntersectsRect(-1e6, -1e6, 2e6, 2e6)) << filled << " " << hitWidth;
      EXPECT_FALSE(path->HitTest(0, 0)) << filled << " " << hitWidth;
    }
  }
}

// Widening closes the figures: a line added afterwards starts a figure of its own instead of
// being joined to the end of the widened outline.
TEST(CSXDPathTest, AFigureAddedAfterWideningStartsANewFigure) {
  auto path = CSXDPath::Create(16.0, false, false);
  path->AddLine(0, 0, 100, 0);
  ASSERT_TRUE(path->HitTest(50, 0));  // widens
  path->AddLine(200, 100, 300, 100);
  // Nothing lies between the two figures.
  for (double x = 20; x < 300; x += 20) {
    for (double y = 12; y < 100; y += 8) {
      EXPECT_FALSE(path->HitTest(x, y)) << x << "," << y;
    }
  }
  EXPECT_FALSE(path->IntersectsRect(120, 20, 60, 60));
  EXPECT_TRUE(path->HitTest(50, 7));
}

TEST(CSXDPathTest, TextBoxes) {
  const CTKFont font(u"DejaVu Sans", 20, 0, TKUnitWorld);
  const QFontMetricsF fm(font.NativeFont(96));
  SXDTextBox box;
  box.text = u"alpha beta";
  box.font = &font;
  box.x = 10;
  box.y = 20;
  auto path = CSXDPath::Create(0.0, true, false);
  EXPECT_EQ(path->AddTextBox(box), 0);
  SXRectD b = path->GetBounds();
  EXPECT_NEAR(b.left, 10, 1e-3);
  EXPECT_NEAR(b.top, 20, 1e-3);
  EXPECT_NEAR(b.right - b.left, fm.horizontalAdvance("alpha beta"), 0.5);
  EXPECT_NEAR(b.bottom - b.top, fm.lineSpacing(), 0.01);

  // In a narrow box the text wraps; without a height limit it grows downwards.
  box.width = 70;
  box.height = 5;
  box.limitHeight = false;
  auto wrapped = CSXDPath::Create(0.0, true, false);
  wrapped->AddTextBox(box);
  b = wrapped->GetBounds();
  EXPECT_NEAR(b.bottom - b.top, 2 * fm.lineSpacing(), 0.01);
  EXPECT_LE(b.right - b.left, 70.0);
  EXPECT_TRUE(wrapped->HitTest(15, 20 + fm.lineSpacing() * 1.5));

  box.limitHeight = true;
  auto limited = CSXDPath::Create(0.0, true, false);
  limited->AddTextBox(box);
  b = limited->GetBounds();
  EXPECT_NEAR(b.bottom - b.top, 0.0, 1e-6);

  // A limit far beyond any line count (a damaged file's box) holds every line.
  box.height = 1e67;
  auto huge = CSXDPath::Create(0.0, true, false);
  huge->AddTextBox(box);
  b = huge->GetBounds();
  EXPECT_NEAR(b.bottom - b.top, 2 * fm.lineSpacing(), 0.01);

  const CTKFont unknown(u"No Such Face 123", 10, 0, TKUnitPoint);
  box.font = &unknown;
  EXPECT_NE(limited->AddTextBox(box), 0);
}

}  // namespace
