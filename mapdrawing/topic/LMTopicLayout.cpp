/*
 * Turns the sizes of a topic's four parts and its style values into an outer size, a content
 * rectangle and a place for each part. LMReadTopicStyle first flattens the style into plain
 * numbers, so LMLayoutTopic works on values alone and keeps nothing between calls. Content is
 * measured first, then margins and shape grow the box around it, and last the parts are placed
 * relative to the content's corner. Measuring and placing must count gaps alike, or parts would
 * overlap or leave the rectangle.
 */
#include "mapdrawing/topic/LMTopicLayout.h"

#include <algorithm>
#include <cmath>

#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "framework/rtti/SXCachedCast.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"

namespace {
constexpr double kSymbolStripHeight = 20.0;
constexpr double kSymbolGap = 2.0;
}  // namespace

LMTopicStyleValues LMReadTopicStyle(CSXDStyle* style) {
  LMTopicStyleValues v;
  if (!style) return v;
  // Every topic's size reads its style: the cast across the attribute's bases is kept.
  if (auto* margins =
          SXCachedCast<ISXStyleAttribRect>(style->GetAttrib(kLMTopicMargins, false, false))) {
    // Without this attribute the margins of 20 stand, while the four numbers below are overwritten
    // by whatever ReadLong gives.
    v.margins = margins->GetRect();
  }
  v.gap = style->ReadLong(kLMTopicSpacing);
  v.picturePosition = style->ReadLong(kLMPicturePlacement);
  v.alignment = style->ReadLong(kLMPictureAlignment);
  v.shape = style->ReadLong(kLMTopicShape);
  return v;
}

TSXPoint<double> LMSymbolStripSize(int32_t count, double width, double height) {
  // An empty strip has no width, so the layout adds no gap for it. Three symbols 16 wide give 3 *
  // 16 + 2 * 2 = 52.
  if (count <= 0) return {};
  return {count * width + kSymbolGap * (count - 1), height};
}

LMTopicLayout LMLayoutTopic(const LMTopicParts& parts, const LMTopicStyleValues& style) {
  const double g = style.gap;
  const double wN = parts.number.x, hN = parts.number.y;
  const double wS = parts.symbols.x, hS = parts.symbols.y;
  const double wP = parts.picture.x, hP = parts.picture.y;
  const double wT = parts.text.x, hT = parts.text.y;
  const int32_t p = style.picturePosition;
  const int32_t a = style.alignment;
  const bool stacked = p == 2 || p == 3;

  double cw = 0.0;
  double ch = 0.0;
  if (p == 0 || p == 1) {
    // Only parts with a width take a gap. Widths 10, 0, 30 and 50 with a gap of 5 give k = 3 and
    // cw = 100.
    const int k = (wN > 0) + (wS > 0) + (wP > 0) + (wT > 0);
    cw = wN + wS + wP + wT + (k > 1 ? g * (k - 1) : 0.0);
    ch = std::max({hS, hP, hT, hN});
  } else if (stacked) {
    cw = wN + wS + std::max(wP, wT) + (wS > 0 ? g : 0.0) + (wN > 0 ? g : 0.0);
    ch = std::max({hS, hN, hP + hT + (hP > 0 && hT > 0 ? g : 0.0)});
  }

  const TSXRect<double>& m = style.margins;
  const double W = cw + m.left + m.right;
  const double H = ch + m.top + m.bottom;
  LMTopicLayout out;
  switch (style.shape) {
    case 4:
      out.outer = {W + 10, H};
      break;
    case 5:
      out.outer = {1.2 * W, 1.2 * H};
      break;
    case 6: {
      // The diagonal is the diameter of the circle through the box's corners: 30 by 40 gives 50.
      const double d = std::sqrt(W * W + H * H);
      out.outer = {d, d};
      break;
    }
    case 7: {
      const double d = std::sqrt(W * W + H * H);
      out.outer = {d, d / 2};
      break;
    }
    default:
      out.outer = {W, H};
      break;
  }
  // What the shape adds is split evenly on both sides: W = 140 under shape 5 gives 168, so a left
  // margin of 20 becomes 34.
  const double left = m.left + (out.outer.x - W) / 2;
  const double top = m.top + (out.outer.y - H) / 2;
  out.content = TSXRect<double>(left, top, left + cw, top + ch);

  out.numberAt = {0.0, ch - hN};
  out.symbolsAt = {wN + (wN > 0 ? g : 0.0), ch - kSymbolStripHeight};
  // Picture and text start after the number and the strip, with one gap for each that is present:
  // 10 and 22 with a gap of 5 give 42.
  const double x = wN + wS + (wN > 0 || wS > 0 ? g : 0.0) + (wN > 0 && wS > 0 ? g : 0.0);
  out.pictureAt = {x, 0.0};
  out.textAt = {x, 0.0};
  if (!stacked) {
    // The Alignments page's coding: 0 top, 1 centre, 2 bottom; 4, the default, centres too.
    const double shift = a == 2               ? std::fabs(hP - hT)
                         : (a == 1 || a == 4) ? std::fabs(hP - hT) / 2
                                              : 0.0;
    (hP < hT ? out.pictureAt : out.textAt).y += shift;
    // The part that comes second is pushed past the first, and an empty first part leaves no gap.
    if (p == 0) {
      out.textAt.x = x + wP + (wP > 0 ? g : 0.0);
    } else {
      out.pictureAt.x = x + wT + (wT > 0 ? g : 0.0);
    }
  } else {
    // 3 left, 4 centre, 5 right.
    const double shift = a == 5 ? std::fabs(wP - wT) : a == 4 ? std::fabs(wP - wT) / 2 : 0.0;
    (wP < wT ? out.pictureAt : out.textAt).x += shift;
    if (p == 2) {
      out.textAt.y = hP + (hP > 0 ? g : 0.0);
    } else {
      out.pictureAt.y = hT + (hT > 0 ? g : 0.0);
    }
  }
  return out;
}
