#pragma once
// Points, sizes and rectangles in which every coordinate of the program travels.

namespace sxgeom {
// Slack of the containment test, so that points on an edge computed in floating point count.
inline constexpr double kContainSlack = 1e-8;
}  // namespace sxgeom

// A point (x, y); the same value serves as a size (width, height).
template <class T>
struct TSXPoint {
  T x{};
  T y{};

  TSXPoint() = default;
  TSXPoint(T px, T py) : x(px), y(py) {}

  bool operator==(const TSXPoint&) const = default;
};

// A rectangle as left, top, right, bottom.
template <class T>
struct TSXRect {
  T left{};
  T top{};
  T right{};
  T bottom{};

  TSXRect() = default;
  TSXRect(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
  // First point left-top, second right-bottom, taken as they are.
  TSXRect(const TSXPoint<T>& lt, const TSXPoint<T>& rb)
      : left(lt.x), top(lt.y), right(rb.x), bottom(rb.y) {}

  // From an integer rectangle, each coordinate converted.
  template <class U>
  static TSXRect From(const TSXRect<U>& r) {
    return {static_cast<T>(r.left), static_cast<T>(r.top), static_cast<T>(r.right),
            static_cast<T>(r.bottom)};
  }

  bool operator==(const TSXRect&) const = default;

  // Integer rectangle, each coordinate truncated toward zero.
  TSXRect<int> ToRECT() const {
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
            static_cast<int>(bottom)};
  }

  // Left, top, right, bottom as four doubles (the archive's typed primitives).
  template <class Archive>
  void Serialize(Archive& ar) {
    double v[4] = {double(left), double(top), double(right), double(bottom)};
    if (ar.IsStoring()) {
      for (double d : v) ar.WriteDouble(d);
      return;
    }
    for (double& d : v) ar.ReadDouble(d);
    left = static_cast<T>(v[0]);
    top = static_cast<T>(v[1]);
    right = static_cast<T>(v[2]);
    bottom = static_cast<T>(v[3]);
  }

  T Width() const { return right - left; }
  T Height() const { return bottom - top; }

  TSXPoint<T> CenterPoint() const {
    return {static_cast<T>(left + (right - left) * 0.5),
            static_cast<T>(top + (bottom - top) * 0.5)};
  }

  bool ContainsPoint(T x, T y) const {
    return left - sxgeom::kContainSlack <= x && top - sxgeom::kContainSlack <= y &&
           x <= right + sxgeom::kContainSlack && y <= bottom + sxgeom::kContainSlack;
  }

  void Normalize() {
    if (left > right) {
      T t = left;
      left = right;
      right = t;
    }
    if (top > bottom) {
      T t = top;
      top = bottom;
      bottom = t;
    }
  }
};

using SXPointD = TSXPoint<double>;
using SXRectD = TSXRect<double>;
