/*
 * Checks the arithmetic that turns the sizes of a topic's parts and its style values into an outer
 * size, a content rectangle and an offset for each part. The tests fill LMTopicParts, call
 * LMLayoutTopic and compare with numbers worked out by hand. Part offsets count from the content's
 * top left corner, while the content rectangle counts from that of the outer box. The last test
 * reads the style values from a real topic instead.
 */
#include "mapdrawing/topic/LMTopicLayout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"

namespace {

using P = TSXPoint<double>;
using R = TSXRect<double>;

// Fixes margins of 20 and a gap of 10, on which the expected numbers below rest. By default a
// picture goes left of the text and parts are centred.
LMTopicStyleValues Style(int32_t shape, int32_t position = 0, int32_t alignment = 4) {
  LMTopicStyleValues v;
  v.margins = {20, 20, 20, 20};
  v.gap = 10;
  v.picturePosition = position;
  v.alignment = alignment;
  v.shape = shape;
  return v;
}

TEST(LMTopicLayout, TextOnlyInEveryShape) {
  // The diagonal of the plain box: text of 60 by 20 with margins of 20 is 100 by 60.
  const double d = std::sqrt(100.0 * 100.0 + 60.0 * 60.0);  // 116.62
  const struct {
    int32_t shape;
    P outer;
    // Whatever a shape adds to the plain box is split evenly on both sides. Shape 5 scales it by
    // 1.2 to 120 by 72, so the content moves by 10 and 6. Shape 7 is only 58.31 high, less than
    // 60, so its content moves up slightly.
    R content;
  } cases[] = {
      {1, {100, 60}, {20, 20, 80, 40}},
      {4, {110, 60}, {25, 20, 85, 40}},
      {5, {120, 72}, {30, 26, 90, 46}},
      {6, {d, d}, {20 + (d - 100) / 2, 20 + (d - 60) / 2, 80 + (d - 100) / 2, 40 + (d - 60) / 2}},
      {7,
       {d, d / 2},
       {20 + (d - 100) / 2, 20 + (d / 2 - 60) / 2, 80 + (d - 100) / 2, 40 + (d / 2 - 60) / 2}},
      {13, {100, 60}, {20, 20, 80, 40}},
  };
  LMTopicParts parts;
  parts.text = {60, 20};
  for (const auto& c : cases) {
    const LMTopicLayout l = LMLayoutTopic(parts, Style(c.shape));
    EXPECT_NEAR(l.outer.x, c.outer.x, 1e-9) << c.shape;
    EXPECT_NEAR(l.outer.y, c.outer.y, 1e-9) << c.shape;
    EXPECT_NEAR(l.content.left, c.content.left, 1e-9) << c.shape;
    EXPECT_NEAR(l.content.top, c.content.top, 1e-9) << c.shape;
    EXPECT_NEAR(l.content.right, c.content.right, 1e-9) << c.shape;
    EXPECT_NEAR(l.content.bottom, c.content.bottom, 1e-9) << c.shape;
    EXPECT_EQ(l.textAt, (P{0, 0})) << c.shape;
  }
  // Literal values, so these two checks do not lean on the same formula as the table.
  EXPECT_NEAR(LMLayoutTopic(parts, Style(6)).outer.x, 116.62, 0.005);
  EXPECT_NEAR(LMLayoutTopic(parts, Style(7)).outer.y, 58.31, 0.005);
}

TEST(LMTopicLayout, SymbolStripBeforeTheText) {
  // Three symbols of 20 with two gaps of 2 make 64. An empty strip has no height either, so it
  // takes no room in a layout.
  EXPECT_EQ(LMSymbolStripSize(3, 20, 20), (P{64, 20}));
  EXPECT_EQ(LMSymbolStripSize(1, 20, 20), (P{20, 20}));
  EXPECT_EQ(LMSymbolStripSize(0, 20, 20), (P{0, 0}));
  LMTopicParts parts;
  parts.text = {60, 20};
  parts.symbols = LMSymbolStripSize(3, 20, 20);
  const LMTopicLayout l = LMLayoutTopic(parts, Style(1));
  // Strip, gap and text: 64 + 10 + 60 = 134, so the text starts at 74.
  EXPECT_EQ(l.content, (R{20, 20, 154, 40}));  // 134 by 20
  EXPECT_EQ(l.outer, (P{174, 60}));
  EXPECT_EQ(l.symbolsAt, (P{0, 0}));
  EXPECT_EQ(l.textAt, (P{74, 0}));
}

TEST(LMTopicLayout, PicturesBesideAndAboveTheText) {
  LMTopicParts parts;
  parts.picture = {100, 50};
  parts.text = {60, 20};
  const struct {
    int32_t position;
    // The same number acts across the stacking direction: 4 centres the text sideways under a
    // picture, (100 - 60) / 2 = 20, and vertically beside one, (50 - 20) / 2 = 15.
    int32_t alignment;
    P content;
    P picture;
    P text;
  } cases[] = {
      {2, 4, {100, 80}, {0, 0}, {20, 60}},   // above, centred
      {2, 5, {100, 80}, {0, 0}, {40, 60}},   // above, right
      {2, 3, {100, 80}, {0, 0}, {0, 60}},    // above, left
      {3, 4, {100, 80}, {0, 30}, {20, 0}},   // below
      {0, 4, {170, 50}, {0, 0}, {110, 15}},  // left of the text, centred
      {0, 2, {170, 50}, {0, 0}, {110, 30}},  // bottom
      {0, 1, {170, 50}, {0, 0}, {110, 15}},  // vertical centre
      {1, 0, {170, 50}, {70, 0}, {0, 0}},    // right of the text, top
      {9, 4, {0, 0}, {70, 0}, {0, 15}},      // unknown position: no content
  };
  for (const auto& c : cases) {
    const LMTopicLayout l = LMLayoutTopic(parts, Style(1, c.position, c.alignment));
    EXPECT_EQ((P{l.content.Width(), l.content.Height()}), c.content) << c.position << c.alignment;
    EXPECT_EQ(l.pictureAt, c.picture) << c.position << c.alignment;
    EXPECT_EQ(l.textAt, c.text) << c.position << c.alignment;
  }
}

TEST(LMTopicLayout, NumberTextAndTheNoStyleValues) {
  LMTopicParts parts;
  parts.text = {100, 30};
  // Without a style: margins 20, gap 5, shape 2.
  LMTopicLayout l = LMLayoutTopic(parts, LMReadTopicStyle(nullptr));
  EXPECT_EQ(l.outer, (P{140, 70}));
  // An empty number text takes no room and no gap.
  parts.number = {0, 0};
  EXPECT_EQ(LMLayoutTopic(parts, Style(1)).textAt, (P{0, 0}));
  parts.number = {24, 12};
  l = LMLayoutTopic(parts, Style(1));
  // Number and text share a lower edge: 30 - 12 = 18. The text follows at 24 + 10 = 34.
  EXPECT_EQ(l.numberAt, (P{0, 18}));
  EXPECT_EQ(l.textAt, (P{34, 0}));
  EXPECT_EQ(l.content.Width(), 134);
  parts.symbols = {20, 20};
  l = LMLayoutTopic(parts, Style(1));
  // The strip comes between number and text, also on the lower edge, 30 - 20 = 10, and pushes the
  // text to 34 + 20 + 10 = 64.
  EXPECT_EQ(l.symbolsAt, (P{34, 10}));
  EXPECT_EQ(l.textAt, (P{64, 0}));
}

TEST(LMTopicLayout, StyleValuesComeFromTheStyle) {
  ideora::test::TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 10, 10);
  k.SetLong(t, kLMTopicShape, 7);
  k.SetLong(t, kLMPicturePlacement, 3);
  // Only shape and picture placement were set; the rest are the values a topic's style supplies,
  // with a gap of 10 where a null style gives 5.
  const LMTopicStyleValues v = LMReadTopicStyle(t->GetStyle(false));
  EXPECT_EQ(v.shape, 7);
  EXPECT_EQ(v.picturePosition, 3);
  EXPECT_EQ(v.alignment, 4);
  EXPECT_EQ(v.gap, 10);
  EXPECT_EQ(v.margins, (R{20, 20, 20, 20}));
}

}  // namespace
