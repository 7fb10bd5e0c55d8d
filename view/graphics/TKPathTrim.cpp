#include "view/graphics/TKPathTrim.h"

#include <array>

namespace {

using Cubic = std::array<QPointF, 4>;

QRectF BoundsOf(const QPointF* p, int n) {
  double l = p[0].x(), r = l, t = p[0].y(), b = t;
  for (int i = 1; i < n; ++i) {
    l = std::min(l, p[i].x());
    r = std::max(r, p[i].x());
    t = std::min(t, p[i].y());
    b = std::max(b, p[i].y());
  }
  return QRectF(QPointF(l, t), QPointF(r, b));
}

bool Meets(const QRectF& a, const QRectF& b) {
  return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
         b.top() <= a.bottom();
}

bool Holds(const QRectF& outer, const QRectF& inner) {
  return outer.left() <= inner.left() && inner.right() <= outer.right() &&
         outer.top() <= inner.top() && inner.bottom() <= outer.bottom();
}

class CTrimmer {
 public:
  explicit CTrimmer(const QRectF& area) : area_(area) {}

  void Line(const QPointF& a, const QPointF& b, int depth) {
    const QPointF p[2] = {a, b};
    const QRectF box = BoundsOf(p, 2);
    if (!Meets(box, area_)) return;
    if (Holds(area_, box) || depth == 0) {
      Start(a);
      out_.lineTo(b);
      at_ = b;
      return;
    }
    const QPointF mid = (a + b) / 2;
    Line(a, mid, depth - 1);
    Line(mid, b, depth - 1);
  }

  // The control points' hull holds the curve: a piece whose hull misses the area cannot reach it.
  void Curve(const Cubic& c, int depth) {
    const QRectF box = BoundsOf(c.data(), 4);
    if (!Meets(box, area_)) return;
    if (Holds(area_, box) || depth == 0) {
      Start(c[0]);
      out_.cubicTo(c[1], c[2], c[3]);
      at_ = c[3];
      return;
    }
    // De Casteljau at the middle: both halves run exactly as the whole does.
    const QPointF ab = (c[0] + c[1]) / 2, bc = (c[1] + c[2]) / 2, cd = (c[2] + c[3]) / 2;
    const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, mid = (abc + bcd) / 2;
    Curve({c[0], ab, abc, mid}, depth - 1);
    Curve({mid, bcd, cd, c[3]}, depth - 1);
  }

  void Break() { joined_ = false; }
  QPainterPath Take() { return std::move(out_); }

 private:
  void Start(const QPointF& from) {
    if (!joined_ || from != at_) out_.moveTo(from);
    joined_ = true;
  }

  QRectF area_;
  QPainterPath out_;
  QPointF at_;
  bool joined_ = false;
};

// Deep enough to bring a piece of a curve a million units long down to a few units.
constexpr int kDepth = 20;

}  // namespace

QPainterPath TKTrimPathToArea(const QPainterPath& path, const QRectF& area, double margin) {
  const QRectF wide = area.adjusted(-margin, -margin, margin, margin);
  if (path.isEmpty() || !wide.isValid() || Holds(wide, path.controlPointRect())) return path;
  CTrimmer trim(wide);
  QPointF at;
  QPointF start;
  const int n = path.elementCount();
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        // A figure that comes back to its start is closed: its corners there need the whole.
        if (i > 0 && at == start) return path;
        trim.Break();
        at = start = e;
        break;
      case QPainterPath::LineToElement:
        trim.Line(at, e, kDepth);
        at = e;
        break;
      case QPainterPath::CurveToElement: {
        if (i + 2 >= n) return path;
        const Cubic c = {at, e, path.elementAt(i + 1), path.elementAt(i + 2)};
        trim.Curve(c, kDepth);
        at = c[3];
        i += 2;
        break;
      }
      default:
        return path;
    }
  }
  if (n > 1 && at == start) return path;
  return trim.Take();
}
