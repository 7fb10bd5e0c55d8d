/*
 * Turns the drawing calls into QPainter operations on a device, a caller's painter or a bitmap.
 * Shapes collect in one path, started by BeginPath, and stay there until the next BeginPath, so
 * the same path can be filled and then stroked. Transforms and clips are kept on two separate
 * stacks of this object, outside the painter's own save stack. Text is laid out by a text block
 * using a font made for the device's resolution, and images end up in a single routine that scales
 * them to a target rectangle.
 */
#include "view/graphics/CTKGdiPlusDraw.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKPathTrim.h"
#include "view/platform/QtGraphicsConvert.h"
#include "view/platform/QtStrings.h"
#include "view/platform/QtTextBlock.h"

namespace {

// Beyond the window by this many pixels a stroke is cut down to its pieces near it.
constexpr double kFarOutside = 8192;

// A null text gives an empty string, and a negative length reads up to the terminating zero.
QString TextOf(const char16_t* text, int length) {
  if (!text) return {};
  if (length < 0) return QString::fromUtf16(text);
  return QString::fromUtf16(text, length);
}

}  // namespace

CTKGdiPlusDraw::CTKGdiPlusDraw(QPaintDevice* device, bool printing)
    : ownPainter_(std::make_unique<QPainter>(device)), printing_(printing) {
  painter_ = ownPainter_.get();
  Setup();
}

CTKGdiPlusDraw::CTKGdiPlusDraw(QPainter* painter, bool printing)
    : painter_(painter), borrowedPainter_(true), printing_(printing) {
  // Pairs with the restore in the destructor, so the caller's painter must outlive this object and
  // be at the same save depth when it is destroyed.
  painter_->save();
  Setup();
}

CTKGdiPlusDraw::CTKGdiPlusDraw(TKBMContext& context) : ownPainter_(std::make_unique<QPainter>()) {
  painter_ = ownPainter_.get();
  // With an empty context the painter stays inactive. The painting methods test for that, while
  // text can still be measured.
  if (!context.IsEmpty()) painter_->begin(&context.Image());
  Setup();
}

CTKGdiPlusDraw::~CTKGdiPlusDraw() {
  // A borrowed painter is only restored, because ending it belongs to its owner.
  if (borrowedPainter_)
    painter_->restore();
  else if (painter_->isActive())
    painter_->end();
}

void CTKGdiPlusDraw::Setup() {
  if (!painter_->isActive()) return;
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::TextAntialiasing, true);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CTKGdiPlusDraw::SetAntialias(bool on) {
  if (painter_->isActive()) painter_->setRenderHint(QPainter::Antialiasing, on);
}

int CTKGdiPlusDraw::GetDpi() {
  // A painter that has not begun has no device, so 96 is reported instead.
  return painter_->device() ? painter_->device()->logicalDpiY() : 96;
}

// ---- path

void CTKGdiPlusDraw::BeginPath() {
  path_ = QPainterPath();
  // A fresh QPainterPath fills by the odd-even rule, so the winding rule has to be set again for
  // each new path.
  path_.setFillRule(Qt::WindingFill);
  pathStarted_ = true;
  figureHasPoints_ = false;
  lastPoint_ = QPointF();
}

void CTKGdiPlusDraw::NewFigure(bool close) {
  if (!pathStarted_) return;
  // Closing draws the line back to the figure's start. Without points there is nothing to close.
  // In both cases the next shape starts with a move instead of a joining line.
  if (close && figureHasPoints_) path_.closeSubpath();
  figureHasPoints_ = false;
}

bool CTKGdiPlusDraw::GetPathBounds(SXRectD& out) {
  if (!pathStarted_) return false;
  // These are the bounds of the bare geometry in untransformed coordinates, without the pen's
  // width. A started but empty path still returns true.
  const QRectF r = path_.boundingRect();
  out = SXRectD(r.left(), r.top(), r.right(), r.bottom());
  return true;
}

void CTKGdiPlusDraw::GetLastPoint(SXPointD& out) {
  if (!pathStarted_) return;
  out = {lastPoint_.x(), lastPoint_.y()};
}

// A shape added to an open figure is joined to it by a line from its last point.
void CTKGdiPlusDraw::ContinueFigureAt(double x, double y) {
  // Coordinates are narrowed to float here as in the add methods. A start given with the same
  // doubles as the previous end therefore rounds to the same point, and no needless joining line
  // is added.
  const QPointF p(static_cast<float>(x), static_cast<float>(y));
  if (figureHasPoints_) {
    if (path_.currentPosition() != p) path_.lineTo(p);
  } else {
    path_.moveTo(p);
    figureHasPoints_ = true;
  }
}

void CTKGdiPlusDraw::AddLine(double x1, double y1, double x2, double y2) {
  if (!pathStarted_) return;
  ContinueFigureAt(x1, y1);
  lastPoint_ = QPointF(static_cast<float>(x2), static_cast<float>(y2));
  path_.lineTo(lastPoint_);
}

void CTKGdiPlusDraw::AddPolyline(const SXPointD* points, int count) {
  // One point makes no line, so fewer than two leave the path and the open figure as they were.
  if (!pathStarted_ || !points || count < 2) return;
  ContinueFigureAt(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) {
    lastPoint_ = QPointF(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
    path_.lineTo(lastPoint_);
  }
}

void CTKGdiPlusDraw::AddRectangle(double x, double y, double w, double h) {
  if (!pathStarted_) return;
  const QRectF r(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                 static_cast<float>(h));
  path_.addRect(r);
  // The rectangle is a closed figure of its own, so the next line must not be joined to it.
  figureHasPoints_ = false;
  // The last point is the bottom left corner: x 10, y 20, width 30 and height 40 give (10, 60).
  lastPoint_ = QPointF(r.left(), r.top() + r.height());
}

void CTKGdiPlusDraw::AddEllipse(double x, double y, double w, double h) {
  if (!pathStarted_) return;
  // Normalizing allows negative sizes: x 40 with width -30 becomes the span from 10 to 40.
  const QRectF r = QRectF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                          static_cast<float>(h))
                       .normalized();
  path_.addEllipse(r);
  figureHasPoints_ = false;
  // The last point is the middle of the right side: a box from (10, 20) to (40, 60) gives (40,
  // 40).
  lastPoint_ = QPointF(r.right(), r.center().y());
}

void CTKGdiPlusDraw::AddArc(double x, double y, double w, double h, double start, double sweep) {
  if (!pathStarted_) return;
  const QRectF r(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                 static_cast<float>(h));
  // The flag tells whether a figure is open at this point. Unlike a rectangle or an ellipse, the
  // arc leaves the figure open, so a following line continues from the arc's end.
  AppendArc(path_, r, start, sweep, figureHasPoints_);
  figureHasPoints_ = true;
  lastPoint_ = path_.currentPosition();
}

void CTKGdiPlusDraw::AddBezier(double x1, double y1, double x2, double y2, double x3, double y3,
                               double x4, double y4) {
  if (!pathStarted_) return;
  auto f = [](double v) { return static_cast<float>(v); };
  ContinueFigureAt(x1, y1);
  lastPoint_ = QPointF(f(x4), f(y4));
  path_.cubicTo(QPointF(f(x2), f(y2)), QPointF(f(x3), f(y3)), lastPoint_);
}

void CTKGdiPlusDraw::StrokePath(const TK_PEN& pen) {
  if (!pathStarted_ || !painter_->isActive()) return;
  // A pen without a native form ends the call before anything is painted.
  const auto qpen = CreateNativePen(pen);
  if (!qpen) return;
  painter_->strokePath(StrokedPart(*qpen), *qpen);
}

// Returns the path itself unless a solid stroke on the raster engine reaches far beyond the
// window. Only then is it cut to the visible area, widened by what the pen can add around the
// line.
QPainterPath CTKGdiPlusDraw::StrokedPart(const QPen& pen) const {
  // Dashes would start over where a piece is left out; other engines keep the whole shape.
  QPaintEngine* engine = painter_->paintEngine();
  // A cosmetic pen has its width in device pixels, so the reach worked out below in logical units
  // would not hold for it.
  if (pen.style() != Qt::SolidLine || pen.isCosmetic() || !engine ||
      engine->type() != QPaintEngine::Raster)
    return path_;
  // With a transform that cannot be inverted, such as a scale of zero, the window has no
  // counterpart in path coordinates.
  bool invertible = false;
  const QTransform toLogical = painter_->combinedTransform().inverted(&invertible);
  if (!invertible) return path_;
  const QRectF device(painter_->viewport());
  // Only lines reaching thousands of pixels outside: a curve cut into pieces is flattened at
  // other points, which may turn an edge pixel's shade, and a picture drawn in bands should
  // show what it shows drawn whole.
  const QRectF whole = painter_->combinedTransform().mapRect(path_.controlPointRect());
  // The test is on extent, not position. In a window 1000 pixels wide, a path spanning 9000 is
  // kept whole since the limit is 9192, while one spanning 10000 is trimmed.
  if (whole.width() <= device.width() + kFarOutside &&
      whole.height() <= device.height() + kFarOutside)
    return path_;
  QRectF seen = toLogical.mapRect(device);
  // The clip bounds are in logical coordinates, as is the mapped window, so the two can be
  // intersected directly.
  if (painter_->hasClipping()) seen = seen.intersected(painter_->clipBoundingRect());
  // A sharp mitred corner can stick out by the miter limit times the width. Width 4 with limit 2
  // gives 4 * 2 + 2 = 10. The floor of 1 keeps at least the full width when the limit is smaller.
  const double reach = pen.widthF() * std::max(pen.miterLimit(), 1.0) + 2.0;
  return TKTrimPathToArea(path_, seen, reach);
}

void CTKGdiPlusDraw::FillPath(const CTKBrush& brush) {
  if (!pathStarted_ || !painter_->isActive()) return;
  const auto qbrush = CreateNativeBrush(brush);
  if (!qbrush) return;
  painter_->fillPath(path_, *qbrush);
}

void CTKGdiPlusDraw::FillStrokePath(const TK_PEN& pen, const CTKBrush& brush) {
  if (!pathStarted_ || !painter_->isActive()) return;
  const auto qpen = CreateNativePen(pen);
  // Leaving before the fill means that a pen without a native form suppresses the fill too. A
  // brush without one only drops the fill.
  if (!qpen) return;
  if (const auto qbrush = CreateNativeBrush(brush)) painter_->fillPath(path_, *qbrush);
  // The stroke comes second so that it covers the edge of the fill.
  painter_->strokePath(path_, *qpen);
}

// ---- transforms

void CTKGdiPlusDraw::Translate(double dx, double dy) {
  painter_->translate(dx, dy);
}

void CTKGdiPlusDraw::Rotate(double angle) {
  painter_->rotate(angle);
}

void CTKGdiPlusDraw::RotateAt(double angle, double cx, double cy) {
  // QPainter applies the latest call to the points first: they move so that the centre is at the
  // origin, turn, and move back. Turning by 90 degrees about (10, 0) takes (12, 0) to (10, 2).
  painter_->translate(cx, cy);
  painter_->rotate(angle);
  painter_->translate(-cx, -cy);
}

void CTKGdiPlusDraw::Scale(double sx, double sy) {
  painter_->scale(sx, sy);
}

void CTKGdiPlusDraw::PushTransform() {
  transforms_.push_back(painter_->worldTransform());
}

void CTKGdiPlusDraw::PopTransform() {
  // A pop without a matching push leaves the transform alone.
  if (transforms_.empty()) return;
  painter_->setWorldTransform(transforms_.back());
  transforms_.pop_back();
}

// ---- clipping; saved clips are kept in device coordinates so that they survive transforms

void CTKGdiPlusDraw::PushClipRect(double x, double y, double w, double h) {
  if (!painter_->isActive()) return;
  SavedClip saved;
  saved.enabled = painter_->hasClipping();
  if (saved.enabled) saved.devicePath = painter_->worldTransform().map(painter_->clipPath());
  // An entry is pushed even when no clip was set, so that pushes and pops stay paired.
  clips_.push_back(saved);
  // The rectangle is in current logical coordinates. It can only narrow a clip already in force;
  // without one it becomes the clip.
  painter_->setClipRect(QRectF(x, y, w, h), saved.enabled ? Qt::IntersectClip : Qt::ReplaceClip);
}

void CTKGdiPlusDraw::PopClip() {
  if (clips_.empty() || !painter_->isActive()) return;
  const SavedClip saved = clips_.back();
  clips_.pop_back();
  if (!saved.enabled) {
    painter_->setClipping(false);
    return;
  }
  const QTransform world = painter_->worldTransform();
  // The saved path is already in device coordinates, so it is set under the identity transform and
  // the caller's transform is put back afterwards.
  painter_->setWorldTransform(QTransform());
  painter_->setClipPath(saved.devicePath, Qt::ReplaceClip);
  painter_->setWorldTransform(world);
}

// ---- images

void CTKGdiPlusDraw::DrawQImage(const QImage& image, const QRectF& target, const SXRectD* clip) {
  if (image.isNull() || !painter_->isActive()) return;
  if (clip) {
    painter_->setClipRect(QRectF(clip->left, clip->top, clip->Width(), clip->Height()),
                          Qt::ReplaceClip);
  }
  painter_->drawImage(target, image, QRectF(image.rect()));
  if (clip) painter_->setClipping(false);
}

namespace {

// Natural size on the device: pixels scaled by the device's resolution over the image's.
QSizeF NaturalSize(const QImage& image, const QPaintDevice* device) {
  // Converts dots per metre to dots per inch: 3780 gives about 96.01. An image that stores no
  // resolution counts as 96.
  auto dpi = [](int dotsPerMeter) { return dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 96.0; };
  const double devX = device ? device->logicalDpiX() : 96.0;
  const double devY = device ? device->logicalDpiY() : 96.0;
  const double imgX = dpi(image.dotsPerMeterX());
  const double imgY = dpi(image.dotsPerMeterY());
  // Rounding of the stored resolution must not make a 96-dpi picture one pixel off.
  const double sx = std::abs(devX - imgX) < 0.5 ? 1.0 : devX / imgX;
  const double sy = std::abs(devY - imgY) < 0.5 ? 1.0 : devY / imgY;
  // An image of 300 pixels stored at 300 dpi becomes about 600 wide on a 600-dpi device, which
  // keeps its physical size.
  return QSizeF(image.width() * sx, image.height() * sy);
}

}  // namespace

void CTKGdiPlusDraw::DrawImage(double x, double y, const TKBMContext& image, const SXRectD* clip) {
  DrawQImage(image.Image(), QRectF(QPointF(x, y), NaturalSize(image.Image(), painter_->device())),
             clip);
}

void CTKGdiPlusDraw::DrawHeldImage(double x, double y, const CSXImageHolder& image,
                                   const SXRectD* clip) {
  DrawQImage(image.Image(), QRectF(QPointF(x, y), NaturalSize(image.Image(), painter_->device())),
             clip);
}

void CTKGdiPlusDraw::DrawImage(double x, double y, double w, double h, const TKBMContext* image,
                               const SXRectD* clip) {
  // Unlike the overload above, this one takes a pointer, and null draws nothing.
  if (!image) return;
  DrawQImage(image->Image(), QRectF(x, y, w, h), clip);
}

void CTKGdiPlusDraw::DrawHeldImage(double x, double y, double w, double h,
                                   const CSXImageHolder& image, const SXRectD* clip) {
  DrawQImage(image.Image(), QRectF(x, y, w, h), clip);
}

// ---- text

QFont CTKGdiPlusDraw::FontFor(const CTKFont& font) const {
  const QPaintDevice* dev = painter_->device();
  return font.NativeFont(dev ? dev->logicalDpiY() : 96.0);
}

void CTKGdiPlusDraw::DrawText(double x, double y, double width, double height, const char16_t* text,
                              int length, const CTKFont& font, const CTKBrush& brush,
                              int32_t flags) {
  if (!painter_->isActive() || !font.IsValid() || !text) return;
  const auto qbrush = CreateNativeBrush(brush);
  if (!qbrush) return;
  // The low 16 bits are the caller's format flags. Line limit and no-clip are added whatever the
  // caller passed.
  const int formatFlags = (flags & 0xFFFF) | TKFormatLineLimit | TKFormatNoClip;
  // Flags of 0x90000 give 1 here, centred across, and 2 below, at the far edge vertically.
  const int hAlign = (flags >> kTKTextAlignShift) & 3;
  const int vAlign = (flags >> kTKTextLineAlignShift) & 3;
  const QFont qfont = FontFor(font);
  const QString s = TextOf(text, length);
  QtTextBlock block(s, qfont, painter_->device(), width, formatFlags);
  double boxHeight = height;
  if ((flags & kTKTextGrowHeight) && width > 0.0) {
    // The box grows only when the lines that fit have no width at all, as when the box is too low
    // for even the first line.
    if (block.WidestOf(block.LinesFitting(boxHeight)) == 0.0) {
      const double lineWidth = QtTextBlock::SingleLineWidth(s, qfont, painter_->device(), 0);
      // The height is estimated from the unwrapped width: text 250 wide in a box 100 wide gets
      // (2.5 + 0.99) = 3.49 line heights, room for three whole lines.
      if (lineWidth > width) boxHeight = (lineWidth / width + 0.99) * block.LineHeight();
    }
  }
  painter_->save();
  // Qt paints text with the pen, so the brush is wrapped in one. The surrounding save and restore
  // keep this pen from later drawing.
  painter_->setPen(QPen(*qbrush, 0));
  block.Draw(*painter_, x, y, width, boxHeight, block.LinesFitting(boxHeight), hAlign, vAlign);
  painter_->restore();
}

void CTKGdiPlusDraw::DrawTextAt(double x, double y, const char16_t* text, int length,
                                const CTKFont& font, const CTKBrush* brush, double* widthOut) {
  std::optional<QBrush> qbrush;
  // A null brush means measure only: nothing is painted, but the width is still reported.
  if (brush) {
    qbrush = CreateNativeBrush(*brush);
    if (!qbrush) return;
  }
  if (!font.IsValid() || !text) {
    if (widthOut) *widthOut = 0.0;
    return;
  }
  const QFont qfont = FontFor(font);
  const QString s = TextOf(text, length);
  QtTextBlock block(s, qfont, painter_->device(), 0.0, TKFormatLineLimit | TKFormatNoClip);
  if (qbrush && painter_->isActive()) {
    painter_->save();
    painter_->setPen(QPen(*qbrush, 0));
    block.Draw(*painter_, x, y, 0.0, 0.0, block.LineCount(), 0, 0);
    painter_->restore();
  }
  // For text of several lines this is the width of the widest.
  if (widthOut) *widthOut = block.WidestOf(block.LineCount());
}

int CTKGdiPlusDraw::GetCharWidths(const char16_t* text, int length, const CTKFont& font,
                                  double* widths, int capacity) {
  if (!text || !widths || capacity <= 0) return 0;
  if (!font.IsValid()) return 0;
  if (length < 0) length = static_cast<int>(std::char_traits<char16_t>::length(text));
  // The result is the number of widths written, never above the capacity: a length of 10 with room
  // for 4 returns 4.
  const int n = std::min(length, capacity);
  const QFont qfont = FontFor(font);
  QPaintDevice* dev = painter_->device() ? painter_->device() : ScreenMeasureDevice();
  auto measure = [&](const QString& s) { return QtTextBlock::SingleLineWidth(s, qfont, dev, 0); };
  // A negative value means not measured yet, so the space is measured once per call, and only if
  // the text has one.
  double spaceWidth = -1.0;
  for (int i = 0; i < n; ++i) {
    if (text[i] == u' ') {
      // The space is taken as the difference between two strings, so that it does not stand at the
      // end, where a width may leave it out.
      if (spaceWidth < 0.0)
        spaceWidth = measure(QStringLiteral(" A")) - measure(QStringLiteral("A"));
      widths[i] = spaceWidth;
    } else {
      // Each UTF-16 unit is measured alone, so the sum can differ from the width of the whole text
      // where kerning or ligatures apply.
      widths[i] = measure(QString(QChar(text[i])));
    }
  }
  return n;
}

void CTKGdiPlusDraw::GetFontMetrics(const CTKFont& font, TK_FONTMETRICS& out) {
  // An invalid font leaves the caller's structure as it was.
  if (!font.IsValid()) return;
  QPaintDevice* dev = painter_->device() ? painter_->device() : ScreenMeasureDevice();
  const QFontMetricsF fm(FontFor(font), dev);
  const int ascent = static_cast<int>(std::lround(fm.ascent()));
  // At least one unit, so that a thin line does not round away to nothing.
  const int thickness = std::max(1, static_cast<int>(std::lround(fm.lineWidth())));
  out.ascent = ascent;
  out.descent = static_cast<int>(std::lround(fm.descent()));
  out.externalLeading = static_cast<int>(std::lround(std::max(0.0, fm.leading())));
  // Qt gives the underline as a distance below the baseline and the strikeout as one above it,
  // while the results count from the top. With ascent 12, an underline at 1.6 gives 14 and a
  // strikeout at 4.2 gives 8.
  out.underlineOffset = ascent + static_cast<int>(std::lround(fm.underlinePos()));
  out.underlineThickness = thickness;
  out.strikeoutOffset = ascent - static_cast<int>(std::lround(fm.strikeOutPos()));
  out.strikeoutThickness = thickness;
}
