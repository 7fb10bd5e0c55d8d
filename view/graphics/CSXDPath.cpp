/*
 * Collects figures into one QPainterPath and answers point and rectangle queries on it. Each add
 * checks its input and appends in float precision, and open figures are chained by connecting
 * lines until a closed shape ends the chain. A filled path is tested by its interior, with its
 * thickened outline counting for points as well. An unfilled path is replaced by its thickened
 * outline at the first query that needs it, so queries can change the stored geometry and the
 * bounds reported later.
 */
#include "view/graphics/CSXDPath.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

#include "view/graphics/CTKFont.h"
#include "view/graphics/ITKGraphics.h"
#include "view/platform/QtGraphicsConvert.h"
#include "view/platform/QtStrings.h"
#include "view/platform/QtTextBlock.h"

namespace {

// Status values of a failed add, as the callers know them.
constexpr int kInvalidParameter = 2;
constexpr double kUnlimitedHeight = 100000.0;
constexpr double kFlatness = 0.25;
constexpr double kDegToRad = 0.017453292519943295;

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

// The constructor is private, which std::make_unique could not reach, hence the plain new.
std::unique_ptr<ISXDPath> CSXDPath::Create(double hitWidth, bool filled, bool alternate) {
  return std::unique_ptr<ISXDPath>(new CSXDPath(hitWidth, filled, alternate));
}

CSXDPath::CSXDPath(double hitWidth, bool filled, bool alternate)
    : filled_(filled), hitWidth_(hitWidth) {
  path_.setFillRule(alternate ? Qt::OddEvenFill : Qt::WindingFill);
}

// Records the failure and hands it back, so an add can return it in one step. A later successful
// add does not reset the recorded status.
int CSXDPath::Fail(int status) {
  lastStatus_ = status;
  return status;
}

// After a line from (0,0) to (10,0), a start at (10,0) adds nothing, while a start at (20,0) first
// draws a connecting line from (10,0). With no open figure it only moves there.
void CSXDPath::JoinFigureAt(float x, float y) {
  const QPointF p(x, y);
  if (!figureOpen_)
    path_.moveTo(p);
  else if (path_.currentPosition() != p)
    path_.lineTo(p);
  figureOpen_ = true;
}

int CSXDPath::AddLine(double x1, double y1, double x2, double y2) {
  // Input is checked before the path is touched, so a rejected add leaves the geometry as it was.
  if (!Finite({x1, y1, x2, y2})) return Fail(kInvalidParameter);
  JoinFigureAt(static_cast<float>(x1), static_cast<float>(y1));
  path_.lineTo(static_cast<float>(x2), static_cast<float>(y2));
  return 0;
}

int CSXDPath::AddArc(double x, double y, double w, double h, double start, double sweep) {
  if (!Finite({x, y, w, h, start, sweep}) || w <= 0.0 || h <= 0.0) return Fail(kInvalidParameter);
  const QRectF r(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                 static_cast<float>(h));
  // The angles are converted from degrees to radians here, so 90 becomes about 1.571. The open
  // flag is passed along because the arc may have to join the current figure.
  AppendArc(path_, r, static_cast<float>(start) * kDegToRad, static_cast<float>(sweep) * kDegToRad,
            figureOpen_);
  figureOpen_ = true;
  return 0;
}

int CSXDPath::AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4) {
  if (!Finite({x1, y1, x2, y2, x3, y3, x4, y4})) return Fail(kInvalidParameter);
  auto f = [](double v) { return static_cast<float>(v); };
  JoinFigureAt(f(x1), f(y1));
  path_.cubicTo(f(x2), f(y2), f(x3), f(y3), f(x4), f(y4));
  return 0;
}

int CSXDPath::AddLines(const TSXPoint<float>* points, int count) {
  // Fewer than two points make no segment, so they are refused before points[0] is read.
  if (!points || count < 2) return Fail(kInvalidParameter);
  JoinFigureAt(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) path_.lineTo(points[i].x, points[i].y);
  return 0;
}

int CSXDPath::AddEllipse(double x, double y, double w, double h) {
  if (!Finite({x, y, w, h})) return Fail(kInvalidParameter);
  path_.addEllipse(QRectF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                          static_cast<float>(h))
                       .normalized());
  // An ellipse is closed in itself, so the next line or curve must start a new figure instead of
  // being joined to it.
  figureOpen_ = false;
  return 0;
}

int CSXDPath::AddRectangle(double x, double y, double w, double h) {
  if (!Finite({x, y, w, h})) return Fail(kInvalidParameter);
  path_.addRect(QRectF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                       static_cast<float>(h)));
  figureOpen_ = false;
  return 0;
}

int CSXDPath::AddTextBox(SXDTextBox box) {
  if (!box.font || !box.font->IsValid() || !Finite({box.x, box.y, box.width, box.height}))
    return Fail(kInvalidParameter);
  // Only the low 16 bits of the caller's flags are kept; line limit and no clipping are then
  // forced on.
  const int flags = (box.formatFlags & 0xFFFF) | TKFormatLineLimit | TKFormatNoClip;
  QPaintDevice* screen = ScreenMeasureDevice();
  const QFont font = box.font->NativeFont(screen->logicalDpiY());
  double w = 0.0;
  double h = 0.0;
  // The rectangle added is the space the text takes, not the box given: if three lines of height
  // 16 fit a box 50 high, it is 48 high. Without a positive width and height the text is measured
  // at width 0 and all its lines count.
  if (box.width > 0.0 && box.height > 0.0) {
    const double boxHeight = box.limitHeight ? box.height : kUnlimitedHeight;
    QtTextBlock block(ToQString(box.text), font, screen, box.width, flags);
    const int n = block.LinesFitting(boxHeight);
    w = block.WidestOf(n);
    h = n * block.LineHeight();
  } else {
    QtTextBlock block(ToQString(box.text), font, screen, 0.0, flags);
    w = block.WidestOf(block.LineCount());
    h = block.LineCount() * block.LineHeight();
  }
  path_.addRect(QRectF(static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(w),
                       static_cast<float>(h)));
  figureOpen_ = false;
  return 0;
}

// Flat caps keep the outline from reaching past the ends: a line from (0,0) to (10,0) with hit
// width 4 covers y from -2 to 2 but x only from 0 to 10.
QPainterPath CSXDPath::Outline() const {
  QPainterPathStroker stroker;
  stroker.setWidth(hitWidth_);
  stroker.setCapStyle(Qt::FlatCap);
  stroker.setJoinStyle(Qt::MiterJoin);
  stroker.setCurveThreshold(kFlatness);
  return stroker.createStroke(path_);
}

void CSXDPath::WidenOnce() {
  if (widened_ || filled_) return;
  // Written as a negated comparison so that NaN is caught as well. The path then stays unwidened,
  // and an unfilled one reports no hits.
  if (!(hitWidth_ > 0.0) || !std::isfinite(hitWidth_)) return;
  QPainterPath widened = Outline();
  // Stroke outlines can overlap themselves; under the even-odd rule those overlaps would turn into
  // holes.
  widened.setFillRule(Qt::WindingFill);
  path_ = widened;
  widened_ = true;
  // The outline is closed: a figure added after it starts afresh.
  figureOpen_ = false;
}

bool CSXDPath::HitTest(double x, double y) {
  const QPointF p(static_cast<float>(x), static_cast<float>(y));
  if (filled_) {
    if (path_.contains(p)) return true;
    if (!(hitWidth_ > 0.0) || !std::isfinite(hitWidth_)) return false;
    // The outline is built afresh for this test and path_ is left alone, since the interior is
    // still needed for later queries.
    return Outline().contains(p);
  }
  WidenOnce();
  return widened_ && path_.contains(p);
}

bool CSXDPath::IntersectsRect(double x, double y, double w, double h) {
  // A rectangle that is not a number is nowhere.
  if (!Finite({x, y, w, h})) return false;
  // Does nothing for a filled path, so rectangles are tested against its bare shape and the hit
  // width does not count.
  WidenOnce();
  if (!filled_ && !widened_) return false;
  // Qt counts a lone point of an empty path (the origin) as inside any rectangle around it.
  if (path_.isEmpty()) return false;
  return path_.intersects(QRectF(static_cast<float>(x), static_cast<float>(y),
                                 static_cast<float>(w), static_cast<float>(h)));
}

// Does not widen by itself. For an unfilled horizontal line the height is 0 before the first hit
// test and the hit width after it.
SXRectD CSXDPath::GetBounds() {
  const QRectF r = path_.boundingRect();
  return SXRectD(r.left(), r.top(), r.right(), r.bottom());
}
