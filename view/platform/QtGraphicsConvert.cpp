#include "view/platform/QtGraphicsConvert.h"

#include <QLinearGradient>
#include <QVector>
#include <cmath>
#include <numbers>

namespace {

// Ordered-dither thresholds: the first n cells of this matrix spread n pixels evenly over a tile,
// and 32 of them make a checkerboard.
constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Percent of foreground of each hatch density.
constexpr int kHatchPercent[12] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};

QVector<qreal> DashPattern(const TK_PEN& pen) {
  switch (pen.style) {
    case TKPenDash:
      return {3, 1};
    case TKPenDot:
      return {1, 1};
    case TKPenDashDot:
      return {3, 1, 1, 1};
    case TKPenDashDotDot:
      return {3, 1, 1, 1, 1, 1};
    case TKPenCustom: {
      QVector<qreal> v;
      double sum = 0.0;
      for (double d : pen.dashes) {
        if (!std::isfinite(d) || d < 0.0) return {};
        v.push_back(d);
        sum += d;
      }
      if (!(sum > 0.0)) return {};
      // Qt wants dash and gap pairs; an odd list repeats, as it does when the line is drawn.
      if (v.size() % 2 != 0) v += QVector<qreal>(v);
      return v;
    }
    default:
      return {};
  }
}

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The ellipse parameter of the point that a ray at `angle` from the centre meets: the program
// measures arc angles as seen on the page, Qt as the ellipse's parameter.
double ParameterOfAngle(double angle, double w, double h) {
  if (w == h || w == 0.0 || h == 0.0) return angle;
  return std::atan2(std::abs(w) * std::sin(angle), std::abs(h) * std::cos(angle));
}

}  // namespace

void AppendArc(QPainterPath& path, const QRectF& box, double start, double sweep, bool joinFigure) {
  const double w = box.width();
  const double h = box.height();
  const double tStart = ParameterOfAngle(start, w, h);
  double tSweep = sweep;
  if (std::abs(sweep) < kTwoPi) {
    tSweep = ParameterOfAngle(start + sweep, w, h) - tStart;
    // Keep the turn of the requested sweep: the nearest equivalent angle.
    while (tSweep - sweep > std::numbers::pi) tSweep -= kTwoPi;
    while (sweep - tSweep > std::numbers::pi) tSweep += kTwoPi;
  }
  // Qt's angles turn counter-clockwise on screen.
  const double qStart = -tStart * kRadToDeg;
  const double qSweep = -tSweep * kRadToDeg;
  if (!joinFigure) path.arcMoveTo(box, qStart);
  path.arcTo(box, qStart, qSweep);
}

QColor ToNativeColor(const TK_COLOR& c) {
  if (c.kind == TKColorARGB) return QColor(c.value[1], c.value[2], c.value[3], c.value[0]);
  return QColor(c.value[1], c.value[2], c.value[3], 255);
}

int HatchForegroundPixels(int index) {
  const int pct = (index >= 0 && index < 12) ? kHatchPercent[index] : 50;
  return (64 * pct + 50) / 100;
}

QImage HatchTile(int index, const QColor& fg, const QColor& bg) {
  const int n = HatchForegroundPixels(index);
  QImage tile(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile.setPixelColor(x, y, kBayer8[y][x] < n ? fg : bg);
  return tile;
}

QImage PatternTile(const uint32_t* rows, const QColor& fg, const QColor& bg) {
  QImage tile(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile.setPixelColor(x, y, ((rows[y] >> (7 - x)) & 1u) ? bg : fg);
  return tile;
}

std::optional<QBrush> CreateNativeBrush(const CTKBrush& b) {
  const QColor fg = ToNativeColor(b.foreground);
  const QColor bg = ToNativeColor(b.background);
  switch (b.kind) {
    case TKBrushSolid:
      return QBrush(fg);
    case TKBrushHatch:
      return QBrush(HatchTile(b.hatchIndex, fg, bg));
    case TKBrushLinearGradient: {
      QLinearGradient g(b.startX, b.startY, b.endX, b.endY);
      g.setColorAt(0.0, fg);
      g.setColorAt(1.0, bg);
      // Beyond its end points the gradient tiles, as the program's brushes always did.
      g.setSpread(QGradient::RepeatSpread);
      return QBrush(g);
    }
    case TKBrushPattern:
      if (!b.pattern) return std::nullopt;
      return QBrush(PatternTile(b.pattern, fg, bg));
    default:
      return std::nullopt;
  }
}

std::optional<QPen> CreateNativePen(const TK_PEN& p) {
  // A width that rounds to zero would make Qt draw a one-pixel cosmetic line.
  if (!(static_cast<float>(p.width) > 0.0f) || !std::isfinite(p.width)) return std::nullopt;
  QPen pen(QBrush(ToNativeColor(p.color)), static_cast<float>(p.width), Qt::SolidLine, Qt::FlatCap,
           Qt::MiterJoin);
  pen.setMiterLimit(10.0);
  const QVector<qreal> dashes = DashPattern(p);
  if (!dashes.isEmpty()) pen.setDashPattern(dashes);
  return pen;
}
