/*
 * Paints a display list through a graphics context, and fits a whole list into a target rectangle.
 * Shapes are played in list order: the attribute records at the head of a shape update a shared
 * play state, then its geometries, text or picture are drawn with it. The state carries over, so a
 * shape without a pen or font uses the last one set, and what no record has set comes from the
 * owner's defaults on first use. A list without a size is measured through its outlines before it
 * is scaled.
 */
#include "drawing/vector/CSXDVectorPlayer.h"

#include <algorithm>
#include <cmath>

#include "drawing/vector/CSXDVectorOutlines.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"

namespace {

// Stored fill styles from 50 on are the gradients of the older numbering.
constexpr int32_t kOldGradientBase = 50;
// 50 - 11 = 39, so the first of the older gradients lands on kFirstGradientStyle and 53 becomes
// 42; the three constants must change together.
constexpr int32_t kOldGradientShift = 11;
constexpr int32_t kFirstGradientStyle = 39;

const TK_COLOR kBlack = TK_COLOR::FromARGB(255, 0, 0, 0, TKColorRGB);
const TK_COLOR kWhite = TK_COLOR::FromARGB(255, 255, 255, 255, TKColorRGB);

}  // namespace

// ---- plain defaults

TK_PEN CSXDPlainVectorDefaults::DefaultPen() {
  TK_PEN pen;
  MakeDashedPen(pen, 1, kBlack, 1.0);
  return pen;
}

CTKBrush CSXDPlainVectorDefaults::DefaultBrush() {
  return CTKBrush(TKBrushSolid, kWhite, kWhite);
}

CTKFont CSXDPlainVectorDefaults::DefaultFont() {
  return CTKFont(u"Arial", 8, 0, TKUnitPoint);
}

CTKBrush CSXDPlainVectorDefaults::DefaultTextBrush() {
  return CTKBrush(TKBrushSolid, kBlack, kWhite);
}

// A distance of 0 turns shadows off, since the drawing methods test it before they paint one; the
// black brush just fills the slot.
CTKBrush CSXDPlainVectorDefaults::DefaultShadowBrush(VFPlayState& state) {
  state.shadowDistance = 0.0;
  state.shadowAngle = 0.0;
  return CTKBrush(TKBrushSolid, kBlack, kBlack);
}

// ---- player

CSXDVectorPlayer::CSXDVectorPlayer(CSXDVectorFormat& list, ISXDVectorPlayDefaults& defaults)
    : list_(list), defaults_(defaults) {}

// The angle turns back from the 45 degree diagonal: a distance of 10 gives about (7.07, 7.07) at
// angle 0 and (10, 0) at a quarter of pi.
SXPointD CSXDVectorPlayer::ShadowOffset(double distance, double angle) {
  return {distance * std::cos(kQuarterPi - angle), distance * std::sin(kQuarterPi - angle)};
}

// Takes the owner's pen on first use and keeps it in the state until a pen record replaces it or
// PlayAll resets the state. The getters for brush, text brush and font work the same way.
TK_PEN& CSXDVectorPlayer::Pen() {
  if (!state_.pen) state_.pen = defaults_.DefaultPen();
  return *state_.pen;
}

CTKBrush& CSXDVectorPlayer::Brush() {
  if (!state_.brush) state_.brush = defaults_.DefaultBrush();
  return *state_.brush;
}

// The defaults receive the whole state and may write the shadow distance and angle into it, as the
// plain defaults do. Call this before reading state_.shadowDistance, or the first shape without a
// shadow record tests a value the owner has not yet set.
CTKBrush& CSXDVectorPlayer::ShadowBrush() {
  if (!state_.shadowBrush) state_.shadowBrush = defaults_.DefaultShadowBrush(state_);
  return *state_.shadowBrush;
}

CTKBrush& CSXDVectorPlayer::TextBrush() {
  if (!state_.textBrush) state_.textBrush = defaults_.DefaultTextBrush();
  return *state_.textBrush;
}

CTKFont& CSXDVectorPlayer::Font() {
  if (!state_.font) state_.font = defaults_.DefaultFont();
  return *state_.font;
}

void CSXDVectorPlayer::PlayAll(ITKGraphics& g) {
  state_ = VFPlayState();
  SXDVectorSpan shape;
  for (bool more = list_.FirstShape(shape); more; more = list_.NextShape(shape)) {
    DrawShape(g, shape);
  }
}

void CSXDVectorPlayer::DrawShape(ITKGraphics& g, const SXDVectorSpan& shape) {
  if (list_.IsGeometryShape(shape)) {
    DrawGeometryShape(g, shape);
  } else if (list_.HasText(shape)) {
    DrawTextShape(g, shape);
  } else if (list_.HasRaster(shape)) {
    DrawRasterShape(g, shape);
  }
}

// Applies the run of attribute records that follows the shape's first record and returns the index
// of the first record that is not one, where the geometry branch goes on. Attributes the shape
// does not name keep the values of earlier shapes.
size_t CSXDVectorPlayer::ApplyShapeAttributes(const SXDVectorSpan& shape) {
  size_t i = shape.begin + 1;
  for (; i <= shape.end; ++i) {
    const VF_RECORD* r = list_.GetRecord(i);
    if (!r || !VFIsAttributeRecord(r->GetType())) break;
    switch (r->GetType()) {
      case VF_TYPE_PEN: {
        const auto* pen = static_cast<const VF_PEN*>(r);
        TK_PEN made;
        MakeDashedPen(made, pen->lineStyle, pen->color, pen->width);
        state_.pen = made;
        break;
      }
      case VF_TYPE_BRUSH: {
        const auto* brush = static_cast<const VF_BRUSH*>(r);
        if (!state_.brush)
          state_.brush = CTKBrush(TKBrushNone, brush->foreground, brush->background);
        state_.fillStyle = brush->fillStyle >= kOldGradientBase
                               ? brush->fillStyle - kOldGradientShift
                               : brush->fillStyle;
        // Gradients are built again on the real bounds of each geometry.
        const SXRectD placeholder(0, 0, 2, 0);
        MakeHatchOrGradientBrush(*state_.brush, state_.fillStyle, brush->foreground,
                                 brush->background, &placeholder);
        break;
      }
      case VF_TYPE_SHADOW: {
        const auto* shadow = static_cast<const VF_SHADOW*>(r);
        CTKBrush hatch(TKBrushHatch, shadow->foreground, shadow->background);
        hatch.hatchIndex = shadow->fillStyle;
        state_.shadowBrush = hatch;
        state_.shadowAngle = shadow->angle;
        state_.shadowDistance = shadow->distance;
        break;
      }
      case VF_TYPE_FONT: {
        const auto* font = static_cast<const VF_FONT*>(r);
        state_.font.emplace(font->faceName, font->size, font->styleBits, TKUnitPoint);
        state_.textFlags = font->textFlags;
        break;
      }
      case VF_TYPE_TEXTCOLORS: {
        const auto* colors = static_cast<const VF_TEXTCOLORS*>(r);
        CTKBrush& text = TextBrush();
        text.foreground = colors->foreground;
        text.background = colors->background;
        break;
      }
      default:
        break;
    }
  }
  return i;
}

void CSXDVectorPlayer::DrawGeometryShape(ITKGraphics& g, const SXDVectorSpan& shape) {
  bool fill = false;
  bool stroke = false;
  for (size_t i = ApplyShapeAttributes(shape); i < shape.end; ++i) {
    const VF_RECORD* r = list_.GetRecord(i);
    switch (r->GetType()) {
      case VF_TYPE_GSTART:
        state_.currentPoint = static_cast<const VF_GSTART*>(r)->point;
        g.BeginPath();
        break;
      case VF_TYPE_LINE: {
        const SXPointD from = state_.currentPoint.value_or(SXPointD{});
        const SXPointD& to = static_cast<const VF_LINE*>(r)->point;
        g.AddLine(from.x, from.y, to.x, to.y);
        SXPointD last;
        g.GetLastPoint(last);
        state_.currentPoint = last;
        break;
      }
      case VF_TYPE_ARC: {
        const auto* arc = static_cast<const VF_ARC*>(r);
        g.AddArc(arc->box, arc->startAngle, arc->sweepAngle);
        // An arc record has a box and angles but no end point, so the graphics is asked where the
        // path ended; a following line starts there.
        SXPointD last;
        g.GetLastPoint(last);
        state_.currentPoint = last;
        break;
      }
      case VF_TYPE_SPLINE: {
        const SXPointD* p = static_cast<const VF_SPLINE*>(r)->points;
        g.AddBezier(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
        SXPointD last;
        g.GetLastPoint(last);
        state_.currentPoint = last;
        break;
      }
      case VF_TYPE_POLYLINE: {
        const auto& points = static_cast<const VF_POLYLINE*>(r)->points;
        g.AddPolyline(points.data(), static_cast<int>(points.size()));
        SXPointD last;
        g.GetLastPoint(last);
        state_.currentPoint = last;
        break;
      }
      case VF_TYPE_RECT: {
        const SXRectD& b = static_cast<const VF_RECT*>(r)->box;
        g.AddRectangle(SXPointD{b.left, b.top}, SXPointD{b.right, b.bottom});
        break;
      }
      case VF_TYPE_ELLIPSE: {
        const SXRectD& b = static_cast<const VF_ELLIPSE*>(r)->box;
        g.AddEllipse(b.left, b.top, std::fabs(b.Width()), std::fabs(b.Height()));
        break;
      }
      case VF_TYPE_GBEGIN: {
        const auto* begin = static_cast<const VF_GBEGIN*>(r);
        fill = begin->fill;
        stroke = begin->stroke;
        // Nothing to paint: the scan stops on the VF_GEND record and the loop's own ++i steps over
        // it, so the painting done there does not run.
        if (!fill && !stroke) {
          while (i < shape.end && list_.GetRecordType(i) != VF_TYPE_GEND) ++i;
          g.NewFigure(true);
        }
        break;
      }
      case VF_TYPE_GEND: {
        g.NewFigure(false);
        TK_PEN& pen = Pen();
        CTKBrush& brush = Brush();
        CTKBrush& shadow = ShadowBrush();
        if (state_.shadowDistance > 0.0) {
          const SXPointD offset = ShadowOffset(state_.shadowDistance, state_.shadowAngle);
          g.PushTransform();
          g.Translate(offset.x, offset.y);
          if (fill) g.FillPath(shadow);
          if (stroke) g.StrokePath(pen);
          g.PopTransform();
        }
        if (fill) {
          if (state_.fillStyle >= kFirstGradientStyle) {
            SXRectD bounds;
            g.GetPathBounds(bounds);
            // Copied first, because the call rewrites the brush these colours live in.
            const TK_COLOR fg = brush.foreground;
            const TK_COLOR bg = brush.background;
            MakeHatchOrGradientBrush(brush, state_.fillStyle, fg, bg, &bounds);
          }
          g.FillPath(brush);
        }
        if (stroke) g.StrokePath(pen);
        break;
      }
      default:
        break;
    }
  }
}

void CSXDVectorPlayer::DrawTextShape(ITKGraphics& g, const SXDVectorSpan& shape) {
  ApplyShapeAttributes(shape);
  const auto* text = static_cast<const VF_TEXT*>(list_.FindInShape(shape, VF_TYPE_TEXT));
  if (!text) return;
  CTKFont& font = Font();
  const CTKBrush& brush = TextBrush();
  const CTKBrush& shadow = ShadowBrush();
  const double x = text->box.left;
  const double y = text->box.top;
  const double w = text->box.Width();
  // Unbounded text ignores the stored height, so a box of height 0 still goes to DrawText as long
  // as its width is positive. Without a positive width the text is set at the corner point, and
  // the text flags are not passed.
  const double h = text->bounded ? text->box.Height() : kUnboundedTextHeight;
  const auto length = static_cast<int>(text->text.size());
  const auto draw = [&](const CTKBrush& with) {
    if (w > 0.0 && h > 0.0) {
      g.DrawText(x, y, w, h, text->text.c_str(), length, font, with, state_.textFlags);
    } else {
      g.DrawTextAt(x, y, text->text.c_str(), length, font, &with, nullptr);
    }
  };
  if (state_.shadowDistance > 0.0) {
    const SXPointD offset = ShadowOffset(state_.shadowDistance, state_.shadowAngle);
    g.PushTransform();
    g.Translate(offset.x, offset.y);
    draw(shadow);
    g.PopTransform();
  }
  draw(brush);
}

void CSXDVectorPlayer::DrawRasterShape(ITKGraphics& g, const SXDVectorSpan& shape) {
  // Runs before the early returns below, so later shapes inherit this shape's attributes even when
  // its picture cannot be found.
  ApplyShapeAttributes(shape);
  const auto* raster = static_cast<const VF_RASTER*>(list_.FindInShape(shape, VF_TYPE_RASTER));
  if (!raster) return;
  TKBMContext* image = raster->GetImage();
  // An image held by the record wins; the list is asked when there is none and the id is not
  // negative. Without either the shape draws nothing.
  if (!image && raster->imageId >= 0) image = list_.GetRasterImage(raster->imageId);
  if (!image) return;
  double x = raster->placement.left;
  double y = raster->placement.top;
  // Without a size of its own the picture takes its natural size, as its bounds do.
  const SXPointD size = raster->hasSize
                            ? SXPointD{raster->placement.Width(), raster->placement.Height()}
                            : raster->naturalSize;
  SXRectD clip = raster->clipBox;
  const bool rotated = raster->rotation != 0.0;
  if (rotated) {
    g.PushTransform();
    g.Translate(x, y);
    g.Rotate(raster->rotation * kRadToDeg);
    // Rotation is about the placement's top left corner, which becomes the origin, so the clip box
    // has to move along: with the corner at x = 100, a clip from 120 to 180 becomes 20 to 80.
    clip = {clip.left - x, clip.top - y, clip.right - x, clip.bottom - y};
    x = 0.0;
    y = 0.0;
  }
  // The owner's shadow brush brings the owner's shadow distance with it.
  const CTKBrush& shadow = ShadowBrush();
  if (state_.shadowDistance > 0.0) {
    g.BeginPath();
    if (raster->clip) {
      SXRectD r(std::max(x, clip.left), std::max(y, clip.top), std::min(x + size.x, clip.right),
                std::min(y + size.y, clip.bottom));
      g.AddRectangle(r);
    } else {
      g.AddRectangle(x, y, size.x, size.y);
    }
    g.NewFigure(false);
    const SXPointD offset = ShadowOffset(state_.shadowDistance, state_.shadowAngle);
    g.PushTransform();
    g.Translate(offset.x, offset.y);
    g.FillPath(shadow);
    g.PopTransform();
  }
  if (defaults_.WantsOpaquePictureGround()) {
    // The ground has the picture's own pixels, whatever size a file asks to draw it at.
    TKBMContext ground;
    if (ground.Create(image->GetWidth(), image->GetHeight())) {
      ground.Image().fill(0xFFFFFFFF);
      // The inner graphics is destroyed at the end of this block, before the ground is drawn from.
      // If it cannot be created, a plain white picture is drawn.
      if (std::unique_ptr<ITKGraphics> into = CreateBitmapGraphics(ground)) {
        into->DrawImage(0, 0, image->GetWidth(), image->GetHeight(), image, nullptr);
      }
      g.DrawImage(x, y, size.x, size.y, &ground, nullptr);
    }
  } else {
    g.DrawImage(x, y, size.x, size.y, image, raster->clip ? &clip : nullptr);
  }
  // Matches the push above; the early returns come before that push, so the transform stack stays
  // balanced.
  if (rotated) g.PopTransform();
}

// ---- playing into a rectangle

void SXDPlayVectorInto(ITKGraphics& g, CSXDVectorFormat& list, const SXRectD& target,
                       ISXDVectorPlayDefaults* defaults) {
  CSXDPlainVectorDefaults plain;
  ISXDVectorPlayDefaults& use = defaults ? *defaults : plain;
  SXPointD size = list.GetListSize();
  if (size.x <= 0.0 || size.y <= 0.0) {
    CSXDVectorOutlines outlines;
    outlines.Rebuild(list, use);
    const SXRectD bounds = outlines.ComputeBounds();
    // The bounds include (0, 0), so right and bottom measure the content from the list's origin:
    // bounds of (-5, 0, 200, 100) give a size of 200 by 100.
    size = {bounds.right, bounds.bottom};
  }
  // A zero size yields infinity or NaN here. The tests below are written as !(x > 0.0) because a
  // comparison with NaN is false, so NaN is refused too, as is a target of negative width or
  // height.
  const double sx = target.Width() / size.x;
  const double sy = target.Height() / size.y;
  // A damaged list may give a size of nothing, of infinity or of no number at all.
  if (!(size.x > 0.0) || !(size.y > 0.0) || !(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) ||
      !std::isfinite(sy) || !std::isfinite(target.left) || !std::isfinite(target.top)) {
    return;
  }
  CSXDVectorPlayer player(list, use);
  g.PushTransform();
  // Moved before scaled, so the target's corner is not scaled: a 200 by 100 list in a 400 by 300
  // target at (50, 20) has factors 2 and 3, and its point (200, 100) lands on (450, 320).
  g.Translate(target.left, target.top);
  g.Scale(sx, sy);
  player.PlayAll(g);
  g.PopTransform();
}
