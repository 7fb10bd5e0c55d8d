// The geometric answers of the shape primitives: hit tests, rubber-band tests and ray crossings.
#include <algorithm>
#include <array>
#include <cmath>

#include "drawing/shapes/CSXDShape.h"

namespace {

constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;
constexpr double kInvTwoPi = 0.15915494309644432;
// Bisections and step halvings stop here whatever the numbers: a damaged file may hold
// coordinates that never converge.
constexpr int kMaxBisections = 200;
// From the starting step of 0.01, fourteen halvings reach about 6.1e-7, below this limit; the walk
// then accepts whatever gap is left.
constexpr double kMinWalkStep = 1e-6;

struct Cubic {
  // Per axis: B(t) = ((a t + b) t + c) t + p0.
  double ax, bx, cx, x0;
  double ay, by, cy, y0;

  // Turns four control points into power form, c first because b needs it and a needs both. Points
  // 0, 1, 2, 3 on one axis give c = 3, b = 0, a = 0, so the value at t is 3t.
  static Cubic From(const SXPointD& p0, const SXPointD& p1, const SXPointD& p2,
                    const SXPointD& p3) {
    Cubic k{};
    k.cx = 3 * (p1.x - p0.x);
    k.bx = 3 * (p2.x - p1.x) - k.cx;
    k.ax = p3.x - p0.x - k.cx - k.bx;
    k.x0 = p0.x;
    k.cy = 3 * (p1.y - p0.y);
    k.by = 3 * (p2.y - p1.y) - k.cy;
    k.ay = p3.y - p0.y - k.cy - k.by;
    k.y0 = p0.y;
    return k;
  }
  double X(double t) const { return ((ax * t + bx) * t + cx) * t + x0; }
  double Y(double t) const { return ((ay * t + by) * t + cy) * t + y0; }

  // Parameters that cut y(t) into monotone pieces, kept inside [0, 1] (a turning point
  // outside the curve would make a piece of curve that is not there) and ascending.
  std::array<double, 4> Breakpoints() const {
    // Unused slots stay at 1 and make empty pieces, which callers skip. The inner values are roots
    // of the slope 3a t² + 2b t + c: heights 0, 1, 1, 0 give c = 3, b = -3, a = 0, hence one turn
    // at t = 0.5.
    std::array<double, 4> b{0.0, 1.0, 1.0, 1.0};
    if (ay == 0.0 && by != 0.0) {
      b[1] = -cy / (2 * by);
    } else if (ay != 0.0) {
      const double disc = 4 * by * by - 12 * ay * cy;
      if (disc >= 0.0) {
        const double r = std::sqrt(disc);
        double lo = (-2 * by - r) / (6 * ay);
        double hi = (r - 2 * by) / (6 * ay);
        if (lo > hi) std::swap(lo, hi);
        b[1] = lo;
        b[2] = hi;
      }
    }
    for (double& t : b) t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
    std::sort(b.begin(), b.end());
    return b;
  }
};

// Zero counts as either sign, so a piece that only touches the value is still examined.
bool Brackets(double a, double b) {
  return (a <= 0.0 && b >= 0.0) || (a >= 0.0 && b <= 0.0);
}

// Maps a point stored as a fraction of the frame to absolute coordinates: 0.25 in a frame from 10
// to 50 gives 20.
SXPointD Framed(const SXPointD& p, const SXRectD& f) {
  return {f.left + p.x * (f.right - f.left), f.top + p.y * (f.bottom - f.top)};
}

double Dist2(const SXPointD& a, const SXPointD& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// Only a is normalised, so r must already have left <= right and top <= bottom. Boxes that share
// just an edge overlap.
bool BoxesOverlap(SXRectD a, const SXRectD& r) {
  a.Normalize();
  return a.right >= r.left && r.right >= a.left && r.top <= a.bottom && r.bottom >= a.top;
}

// A segment meets a rectangle when neither the rectangle's axes nor the segment's normal
// separate them.
bool SegmentMeetsRect(const SXRectD& r, const SXPointD& p, const SXPointD& q) {
  if (r.ContainsPoint(p.x, p.y) || r.ContainsPoint(q.x, q.y)) return true;
  if (p == q) return false;
  const SXPointD corners[4] = {
      {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  int above = 0;
  int below = 0;
  for (const SXPointD& c : corners) {
    // The sign of k tells on which side of the line a corner lies. For the segment (5,0)-(0,5) and
    // the rectangle (0,0)-(2,2) it is 25, 15, 5 and 15, all positive, so they do not meet although
    // their boxes overlap.
    const double k = (q.x - p.x) * (c.y - p.y) - (q.y - p.y) * (c.x - p.x);
    if (k > 0) ++above;
    if (k < 0) ++below;
  }
  if (above == 4 || below == 4) return false;
  return BoxesOverlap(SXRectD(p.x, p.y, q.x, q.y), r);
}

// The rectangle's corners in the order the edge walks use.
std::array<SXPointD, 4> Corners(const SXRectD& r) {
  return {SXPointD{r.left, r.top}, SXPointD{r.right, r.top}, SXPointD{r.right, r.bottom},
          SXPointD{r.left, r.bottom}};
}

bool Between(double v, double a, double b) {
  return (v >= a && v <= b) || (v >= b && v <= a);
}

}  // namespace

// Brings an angle into one turn from 0 to 2π. 7 loses one turn and becomes about 0.717; -1 has n =
// 0 and gains one turn, giving about 5.283.
double NormalizeAngle(double a) {
  if (a > kTwoPi) {
    const double n = std::trunc(a * kInvTwoPi);
    return a - 2 * n * kPi;
  }
  if (a < 0.0) {
    const double n = std::trunc(-a * kInvTwoPi);
    return a + 2 * (n + 1) * kPi;
  }
  return a;
}

// ---- line

bool CSXDShapeLine::HitTest(const SXPointD& q, double sx, double sy, double tol) {
  const SXPointD p1{Value(0) * sx, Value(1) * sy};
  const SXPointD p2{Value(2) * sx, Value(3) * sy};
  const double h = tol / 2;
  SXRectD box(p1.x, p1.y, p2.x, p2.y);
  box.Normalize();
  // This box limits the reach of the segment; the formulas below treat it as an endless line.
  box = SXRectD(box.left - h, box.top - h, box.right + h, box.bottom + h);
  if (!box.ContainsPoint(q.x, q.y)) return false;
  const double dx = p2.x - p1.x;
  const double dy = p2.y - p1.y;
  // Near-vertical and near-horizontal segments: the box decides.
  if (std::fabs(dx) < 1.0 || std::fabs(dy) < 1.0) return true;
  // Compares the gap along y or along x with h, not the perpendicular distance. On (0,0)-(100,50)
  // with h = 2, the point (40,21) is 1 away from the line's y of 20 and hits.
  return std::fabs(p1.y + (q.x - p1.x) * dy / dx - q.y) < h ||
         std::fabs(p1.x + (q.y - p1.y) * dx / dy - q.x) < h;
}

bool CSXDShapeLine::IntersectsRect(const SXRectD& rect, const SXRectD& frame) {
  return SegmentMeetsRect(rect, Framed(GetStartPoint(), frame), Framed(GetEndPoint(), frame));
}

int CSXDShapeLine::CountCrossings(const SXPointD& q, double sx, double sy) {
  const double x1 = Value(0) * sx;
  const double y1 = Value(1) * sy;
  const double x2 = Value(2) * sx;
  const double y2 = Value(3) * sy;
  if ((y1 > q.y && y2 > q.y) || (y1 < q.y && y2 < q.y)) return 0;
  // A horizontal segment at the ray's height makes 0 / 0, which counts.
  const double x = x1 + (x2 - x1) / (y2 - y1) * (q.y - y1);
  // The ray runs to the left: (0,0)-(10,10) meets the height 5 at x = 5, which counts for q.x = 8
  // but not for 3. The test is written with > so that NaN falls to 1.
  return x > q.x ? 0 : 1;
}

// ---- rectangle

bool CSXDShapeRectangle::HitTest(const SXPointD& q, double sx, double sy, double tol) {
  const double l = Value(0) * sx;
  const double t = Value(1) * sy;
  const double r = Value(2) * sx;
  const double b = Value(3) * sy;
  const double h = tol / 2;
  // Only the outline hits. Sides are widened by h across but not lengthened at the corners.
  return ((std::fabs(q.x - l) < h || std::fabs(q.x - r) < h) && t <= q.y && q.y <= b) ||
         ((std::fabs(q.y - t) < h || std::fabs(q.y - b) < h) && l <= q.x && q.x <= r);
}

bool CSXDShapeRectangle::IntersectsRect(const SXRectD& rect, const SXRectD& frame) {
  const SXPointD a = Framed({Value(0), Value(1)}, frame);
  const SXPointD b = Framed({Value(2), Value(3)}, frame);
  // Compares filled boxes, so a band lying wholly inside the rectangle also meets it.
  return BoxesOverlap(SXRectD(a.x, a.y, b.x, b.y), rect);
}

// Reports containment as one crossing. Callers use only the parity, and a ray from inside a closed
// outline crosses it an odd number of times.
int CSXDShapeRectangle::CountCrossings(const SXPointD& q, double sx, double sy) {
  return Value(0) * sx <= q.x && q.x <= Value(2) * sx && Value(1) * sy <= q.y &&
                 q.y <= Value(3) * sy
             ? 1
             : 0;
}

// ---- ellipse

namespace {

// Distance test against the outline point on the ray from the centre (in the ellipse's own
// unit coordinates); the angle is returned for the arc.
bool NearOutline(const SXPointD& q, double x, double y, double w, double h, double sx, double sy,
                 double tol, double* angle) {
  const SXPointD c{(x + w / 2) * sx, (y + h / 2) * sy};
  // Dividing by the size makes the ellipse a circle, where phi is a plain angle. For a full-size
  // ellipse with sx 200 and sy 100, q = (100,98) gives phi = π/2 and the outline point (100,100);
  // the squared distance 4 is under the limit of 9 for tol 6.
  const double phi = std::atan2((q.y - c.y) / (sy * h), (q.x - c.x) / (sx * w));
  if (angle) *angle = phi;
  const SXPointD o{c.x + sx * std::cos(phi) * w / 2, c.y + sy * std::sin(phi) * h / 2};
  return Dist2(q, o) < tol * tol / 4;
}

}  // namespace

bool CSXDShapeEllipse::HitTest(const SXPointD& q, double sx, double sy, double tol) {
  return NearOutline(q, GetX(), GetY(), GetWidth(), GetHeight(), sx, sy, tol, nullptr);
}

bool CSXDShapeEllipse::IntersectsRect(const SXRectD& rect, const SXRectD& frame) {
  const SXPointD a = Framed({GetX(), GetY()}, frame);
  const SXPointD b = Framed({GetX() + GetWidth(), GetY() + GetHeight()}, frame);
  return BoxesOverlap(SXRectD(a.x, a.y, b.x, b.y), rect);
}

int CSXDShapeEllipse::CountCrossings(const SXPointD& q, double sx, double sy) {
  // Maps q to the ellipse's unit circle; a point inside or on it counts as one crossing, as for
  // the rectangle.
  const double u = (q.x / sx - (GetX() + GetWidth() / 2)) / (GetWidth() / 2);
  const double v = (q.y / sy - (GetY() + GetHeight() / 2)) / (GetHeight() / 2);
  return u * u + v * v <= 1.0 ? 1 : 0;
}

// ---- arc

bool CSXDShapeArc::IsAngleOnArc(double angle) const {
  const double sweep = GetSweepAngle();
  if (std::isnan(angle) || std::isnan(sweep)) return false;
  constexpr double kTurn = 2 * 3.14159265358979323846;
  if (std::fabs(sweep) >= kTurn) return true;
  // Both ends into [0, 2π) and the angle measured from the arc's first end in the drawing
  // direction; a small slack keeps the ends themselves on the arc.
  const double first = sweep >= 0 ? GetStartAngle() : GetStartAngle() + sweep;
  // fmod keeps the sign of its first argument, hence the added turn. With start 3π/2, sweep π and
  // angle 0, d is -3π/2 and then π/2, within the sweep. A negative sweep is measured from its
  // other end, so d grows the same way.
  double d = std::fmod(angle - first, kTurn);
  if (d < 0) d += kTurn;
  constexpr double kSlack = 1e-9;
  // The second test catches an angle just before the first end, which wraps to almost a full turn.
  return d <= std::fabs(sweep) + kSlack || d >= kTurn - kSlack;
}

bool CSXDShapeArc::HitTest(const SXPointD& q, double sx, double sy, double tol) {
  const SXRectD r = GetRect();
  double phi = 0.0;
  const bool near =
      NearOutline(q, r.left, r.top, r.right - r.left, r.bottom - r.top, sx, sy, tol, &phi);
  return IsAngleOnArc(phi) && near;
}

bool CSXDShapeArc::IntersectsRect(const SXRectD& rect, const SXRectD& frame) {
  const SXRectD b = GetRect();
  const double fw = frame.right - frame.left;
  const double fh = frame.bottom - frame.top;
  const SXPointD c{frame.left + (b.left + b.right) / 2 * fw,
                   frame.top + (b.top + b.bottom) / 2 * fh};
  const double rx = (b.right - b.left) * fw / 2;
  const double ry = (b.bottom - b.top) * fh / 2;
  std::array<SXPointD, 4> k = Corners(rect);
  // Moves the corners into the space where the ellipse is the unit circle, so each edge becomes a
  // line tested against that circle.
  for (SXPointD& p : k) p = {(p.x - c.x) / rx, (p.y - c.y) / ry};
  for (size_t i = 0; i < 4; ++i) {
    const SXPointD a = k[i];
    const SXPointD e = k[(i + 1) % 4];
    if (a.x == e.x) {
      const double u = a.x;
      if (u < -1.0 || u > 1.0) continue;
      for (double phi : {-std::acos(u), std::acos(u)}) {
        if (IsAngleOnArc(phi) && Between(std::sin(phi), a.y, e.y)) return true;
      }
    } else if (a.y == e.y) {
      const double v = a.y;
      if (v < -1.0 || v > 1.0) continue;
      for (double phi : {std::asin(v), NormalizeAngle(kPi - std::asin(v))}) {
        if (IsAngleOnArc(phi) && Between(std::cos(phi), a.x, e.x)) return true;
      }
    } else {
      // For a slanted edge, putting y = m u + kk into u² + y² = 1 gives a quadratic in u; its
      // roots are the meeting points.
      const double m = (e.y - a.y) / (e.x - a.x);
      const double kk = a.y - m * a.x;
      const double disc = (2 * m * kk) * (2 * m * kk) - 4 * (kk * kk - 1) * (m * m + 1);
      if (!(disc >= 0.0)) continue;
      const double root = std::sqrt(disc);
      for (double u :
           {(-root - 2 * m * kk) / (2 * (m * m + 1)), (root - 2 * m * kk) / (2 * (m * m + 1))}) {
        if (Between(u, a.x, e.x) && IsAngleOnArc(std::atan2(m * u + kk, u))) return true;
      }
    }
  }
  return false;
}

int CSXDShapeArc::CountCrossings(const SXPointD& q, double sx, double sy) {
  const SXRectD b = GetRect();
  const double y = q.y / sy;
  if ((y < b.top && y < b.bottom) || (y > b.top && y > b.bottom)) return 0;
  const double halfW = (b.right - b.left) / 2;
  const double halfH = (b.bottom - b.top) / 2;
  const double dy = y - (b.top + b.bottom) / 2;
  const double s = 2 * dy / (b.bottom - b.top);
  // Half the ellipse's width at height y; max keeps rounding from producing the root of a negative
  // number. In a box from 0 to 1 at y = 0.5, the outline is met at x = 1 and x = 0, so with qx =
  // 0.7 only the second can count.
  const double w = (b.right - b.left) * std::sqrt(std::max(0.0, 1 - s * s)) * 0.5;
  const double cx = (b.left + b.right) / 2;
  // The angles are taken on the ellipse's own unit circle, as everywhere else an arc angle is;
  // on a circle they are the plain angles of the two points.
  const double phi1 = std::atan2(dy / halfH, w / halfW);
  const double phi2 = NormalizeAngle(kPi - phi1);
  const double qx = q.x / sx;
  int count = 0;
  if (IsAngleOnArc(phi1) && cx + w <= qx) ++count;
  if (IsAngleOnArc(phi2) && cx - w <= qx) ++count;
  return count;
}

// ---- Bézier

namespace {

// Scaling the control points scales the whole curve, so the thresholds of 1.0 applied to it are in
// drawn units.
Cubic ScaledCubic(const CSXDShapeBezier& s, double sx, double sy) {
  auto sc = [&](const SXPointD& p) { return SXPointD{p.x * sx, p.y * sy}; };
  return Cubic::From(sc(s.GetStartPoint()), sc(s.GetControlPoint1()), sc(s.GetControlPoint2()),
                     sc(s.GetEndPoint()));
}

SXRectD HullBox(const std::array<SXPointD, 4>& p, double sx, double sy) {
  SXRectD box(p[0].x * sx, p[0].y * sy, p[0].x * sx, p[0].y * sy);
  for (const SXPointD& v : p) {
    box.left = std::min(box.left, v.x * sx);
    box.right = std::max(box.right, v.x * sx);
    box.top = std::min(box.top, v.y * sy);
    box.bottom = std::max(box.bottom, v.y * sy);
  }
  box.Normalize();
  return box;
}

// Narrows a piece whose ends bracket `value` in y until its ends lie closer than `eps` in x;
// returns the lower end's parameter.
double BisectPiece(const Cubic& k, double lo, double hi, double value, double eps) {
  for (int i = 0; i < kMaxBisections && !(std::fabs(k.X(lo) - k.X(hi)) < eps); ++i) {
    const double mid = (lo + hi) / 2;
    if (Brackets(k.Y(lo) - value, k.Y(mid) - value)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;
}

}  // namespace

bool CSXDShapeBezier::HitTest(const SXPointD& q, double sx, double sy, double tol) {
  // The curve lies inside the hull of its four points: far from their box, no walk is needed.
  const SXRectD hull =
      HullBox({GetStartPoint(), GetControlPoint1(), GetControlPoint2(), GetEndPoint()}, sx, sy);
  const double h = tol / 2;
  if (!SXRectD(hull.left - h, hull.top - h, hull.right + h, hull.bottom + h)
           .ContainsPoint(q.x, q.y)) {
    return false;
  }
  const Cubic k = ScaledCubic(*this, sx, sy);
  const double limit = tol * tol / 4;
  SXPointD last{k.x0, k.y0};
  double step = 0.01;
  for (double t = 0.0; t <= 1.0; t += step) {
    const SXPointD p{k.X(t), k.Y(t)};
    // A large jump could pass over q. t goes back to the last accepted value and the loop adds the
    // halved step: if 0.11 is too far from 0.10, 0.105 is tried next. The step never grows again.
    if ((std::fabs(p.x - last.x) > 1.0 || std::fabs(p.y - last.y) > 1.0) && step > kMinWalkStep) {
      t -= step;
      step /= 2;
      continue;
    }
    last = p;
    if (Dist2(p, q) <= limit) return true;
  }
  return false;
}

bool CSXDShapeBezier::IntersectsRect(const SXRectD& rect, const SXRectD& frame) {
  const SXPointD p[4] = {Framed(GetStartPoint(), frame), Framed(GetControlPoint1(), frame),
                         Framed(GetControlPoint2(), frame), Framed(GetEndPoint(), frame)};
  // A curve wholly inside the rectangle crosses no edge, so its ends are checked first.
  if (rect.ContainsPoint(p[0].x, p[0].y) || rect.ContainsPoint(p[3].x, p[3].y)) return true;
  if (!BoxesOverlap(HullBox({p[0], p[1], p[2], p[3]}, 1.0, 1.0), rect)) return false;
  const std::array<SXPointD, 4> corners = Corners(rect);
  for (size_t i = 0; i < 4; ++i) {
    const SXPointD a = corners[i];
    const SXPointD e = corners[(i + 1) % 4];
    const double len = std::sqrt(Dist2(a, e));
    if (!(len > 0.0)) continue;
    const double angle = std::atan2(e.y - a.y, e.x - a.x);
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    SXPointD m[4];
    for (int j = 0; j < 4; ++j) {
      const double x = (p[j].x - a.x) / len;
      const double y = (p[j].y - a.y) / len;
      // Shifts, shrinks and turns the curve so that the edge runs from (0,0) to (1,0); a crossing
      // then has y = 0 and x between 0 and 1. For the edge (10,0)-(10,20) the point (10,5) becomes
      // (0.25, 0).
      m[j] = {x * cs + y * sn, -x * sn + y * cs};
    }
    const Cubic k = Cubic::From(m[0], m[1], m[2], m[3]);
    const std::array<double, 4> b = k.Breakpoints();
    for (size_t j = 0; j < 3; ++j) {
      if (!(b[j] < b[j + 1]) || !Brackets(k.Y(b[j]), k.Y(b[j + 1]))) continue;
      const double x = k.X(BisectPiece(k, b[j], b[j + 1], 0.0, 1e-6));
      if (x > 0.0 && x < 1.0) return true;
    }
  }
  return false;
}

int CSXDShapeBezier::CountCrossings(const SXPointD& q, double sx, double sy) {
  const Cubic k = ScaledCubic(*this, sx, sy);
  const std::array<double, 4> b = k.Breakpoints();
  int count = 0;
  for (size_t j = 0; j < 3; ++j) {
    // A monotone piece crosses the ray's height at most once, so the three pieces give at most
    // three crossings. Pieces of no length are skipped, or a repeated breakpoint could count
    // again.
    if (!(b[j] < b[j + 1]) || !Brackets(k.Y(b[j]) - q.y, k.Y(b[j + 1]) - q.y)) continue;
    if (k.X(BisectPiece(k, b[j], b[j + 1], q.y, 1.0)) <= q.x) ++count;
  }
  return count;
}

// Widens the given bounds by points sampled along the curve, so the result is close to the true
// extent but not exact. The bounds must already be valid, with left <= right and top <= bottom,
// for the else branches to hold.
void CSXDShapeBezier::ExtendBounds(SXRectD& bounds, const SXRectD& frame) const {
  const Cubic k = Cubic::From(Framed(GetStartPoint(), frame), Framed(GetControlPoint1(), frame),
                              Framed(GetControlPoint2(), frame), Framed(GetEndPoint(), frame));
  // The sum drifts just past 0.95 + 0.05 > 1, so the end point itself is the caller's.
  for (double t = 0.0; t <= 1.0; t += 0.05) {
    const double x = k.X(t);
    const double y = k.Y(t);
    if (x > bounds.right) {
      bounds.right = x;
    } else if (x < bounds.left) {
      bounds.left = x;
    }
    if (y > bounds.bottom) {
      bounds.bottom = y;
    } else if (y < bounds.top) {
      bounds.top = y;
    }
  }
}
