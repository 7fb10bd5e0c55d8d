#pragma once
// Shape primitives: the line, rectangle, ellipse, arc and Bézier pieces that figures of a shape
// drawing are built from. Coordinates are fractions of the owning drawing's box: (x, y) stands
// for (x · width, y · height) inside it, and may reach outside [0, 1].

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <tuple>

#include "drawing/kernel/CSXDObject.h"
#include "framework/core/TSXRect.h"

class ITKGraphics;

class CSXDShapeProp : public CSXDObjectProp {};

// The geometric fields of a shape snapshot, in record order.
template <size_t N>
class CSXDShapeValuesProp : public CSXDShapeProp {
 public:
  std::array<double, N> v{};
  bool EqualValues(const CSXDObjectProp& other) const override {
    if (!CSXDObjectProp::EqualValues(other)) return false;
    const auto& o = static_cast<const CSXDShapeValuesProp&>(other);
    for (size_t i = 0; i < N; ++i) {
      // A NaN read from a file must not look like a change at every step.
      if (v[i] != o.v[i] && !(std::isnan(v[i]) && std::isnan(o.v[i]))) return false;
    }
    return true;
  }
  void CopyValues(const CSXDObjectProp& other) override {
    CSXDObjectProp::CopyValues(other);
    v = static_cast<const CSXDShapeValuesProp&>(other).v;
  }
};

class CSXDShapeLineProp : public CSXDShapeValuesProp<4> {};
class CSXDShapeRectangleProp : public CSXDShapeValuesProp<4> {};
class CSXDShapeEllipseProp : public CSXDShapeValuesProp<4> {};
class CSXDShapeArcProp : public CSXDShapeValuesProp<6> {};
class CSXDShapeBezierProp : public CSXDShapeValuesProp<8> {};

// Reduces an angle to one turn: above 2π or below 0 it is moved by whole turns; 0 and 2π stay.
double NormalizeAngle(double angle);

class CSXDShape : public CSXDObject {
  SX_DECLARE_RTTI(CSXDShape)

 public:
  using CSXDObject::CSXDObject;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDShapeProp>();
  }

  // Appends the shape, scaled by (sx, sy), to the current path; nothing without a target.
  virtual void AddToPath(ITKGraphics* graphics, double sx, double sy) = 0;
  virtual CSXDShape* Clone() = 0;
  // The point is relative to the drawing's unturned top-left corner, (sx, sy) its size.
  virtual bool HitTest(const SXPointD& point, double sx, double sy, double tolerance) = 0;
  // Both rectangles absolute; the frame is the drawing's bounds.
  virtual bool IntersectsRect(const SXRectD& rect, const SXRectD& frame) = 0;
  // Crossings of the ray from the point towards -x, for the even-odd inside test.
  virtual int CountCrossings(const SXPointD& point, double sx, double sy) = 0;
  virtual SXPointD GetStartPoint() const { return {}; }
  virtual SXPointD GetEndPoint() const { return {}; }
  virtual void SetStartPoint(const SXPointD& point) { (void)point; }
  virtual void SetEndPoint(const SXPointD& point) { (void)point; }

  // The i-th geometric field (record order); 0 for a deleted shape.
  double Value(size_t index) const;

 protected:
  // The geometric fields of the current snapshot; null while deleted.
  double* Values() const;
  // How many fields the class's snapshot holds (4, 6 or 8).
  virtual size_t ValueCount() const = 0;
  // The shape's own record after the base: its fields as doubles.
  void SerializeValues(CSXArch& ar);
  // A new object of this shape's class, through the object store.
  CSXDShape* MakeSibling() const;
};

// What every concrete shape says the same way: its snapshot class, its field count and a record
// of nothing but those fields.
template <class TProp>
class CSXDShapeOf : public CSXDShape {
 public:
  using CSXDShape::CSXDShape;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override { return std::make_unique<TProp>(); }
  size_t ValueCount() const override { return std::tuple_size_v<decltype(TProp::v)>; }
  void Serialize(CSXArch& ar) override { SerializeValues(ar); }
};

class CSXDShapeLine : public CSXDShapeOf<CSXDShapeLineProp> {
  SX_DECLARE_RTTI(CSXDShapeLine)

 public:
  using CSXDShapeOf::CSXDShapeOf;
  void AddToPath(ITKGraphics* graphics, double sx, double sy) override;
  CSXDShape* Clone() override;
  bool HitTest(const SXPointD& point, double sx, double sy, double tolerance) override;
  bool IntersectsRect(const SXRectD& rect, const SXRectD& frame) override;
  int CountCrossings(const SXPointD& point, double sx, double sy) override;
  SXPointD GetStartPoint() const override { return {Value(0), Value(1)}; }
  SXPointD GetEndPoint() const override { return {Value(2), Value(3)}; }
  void SetStartPoint(const SXPointD& point) override;
  void SetEndPoint(const SXPointD& point) override;

  virtual void SetPoints(double x1, double y1, double x2, double y2);
  virtual void SetPoints(const SXPointD& start, const SXPointD& end);
};

class CSXDShapeRectangle : public CSXDShapeOf<CSXDShapeRectangleProp> {
  SX_DECLARE_RTTI(CSXDShapeRectangle)

 public:
  using CSXDShapeOf::CSXDShapeOf;
  void AddToPath(ITKGraphics* graphics, double sx, double sy) override;
  CSXDShape* Clone() override;
  bool HitTest(const SXPointD& point, double sx, double sy, double tolerance) override;
  bool IntersectsRect(const SXRectD& rect, const SXRectD& frame) override;
  int CountCrossings(const SXPointD& point, double sx, double sy) override;

  virtual void SetRect(double x, double y, double width, double height);
  virtual void SetRect(const SXPointD& corner1, const SXPointD& corner2);
  virtual void SetRect(const SXRectD& rect);
  SXRectD GetRect() const { return {Value(0), Value(1), Value(2), Value(3)}; }
};

class CSXDShapeEllipse : public CSXDShapeOf<CSXDShapeEllipseProp> {
  SX_DECLARE_RTTI(CSXDShapeEllipse)

 public:
  using CSXDShapeOf::CSXDShapeOf;
  void AddToPath(ITKGraphics* graphics, double sx, double sy) override;
  CSXDShape* Clone() override;
  bool HitTest(const SXPointD& point, double sx, double sy, double tolerance) override;
  bool IntersectsRect(const SXRectD& rect, const SXRectD& frame) override;
  int CountCrossings(const SXPointD& point, double sx, double sy) override;
  // The corners of the box.
  SXPointD GetStartPoint() const override { return {Value(0), Value(1)}; }
  SXPointD GetEndPoint() const override { return {Value(0) + Value(2), Value(1) + Value(3)}; }

  // Stored as given: a negative size stays negative.
  virtual void SetEllipse(double x, double y, double width, double height);
  double GetX() const { return Value(0); }
  double GetY() const { return Value(1); }
  double GetWidth() const { return Value(2); }
  double GetHeight() const { return Value(3); }
};

class CSXDShapeArc : public CSXDShapeOf<CSXDShapeArcProp> {
  SX_DECLARE_RTTI(CSXDShapeArc)

 public:
  using CSXDShapeOf::CSXDShapeOf;
  void AddToPath(ITKGraphics* graphics, double sx, double sy) override;
  CSXDShape* Clone() override;
  bool HitTest(const SXPointD& point, double sx, double sy, double tolerance) override;
  bool IntersectsRect(const SXRectD& rect, const SXRectD& frame) override;
  int CountCrossings(const SXPointD& point, double sx, double sy) override;

  // The box is that of the whole ellipse; angles in radians, stored unreduced.
  virtual void SetArc(double x, double y, double width, double height, double start, double sweep);
  virtual void SetArc(const SXRectD& rect, double start, double sweep);
  // True for the angles (as atan2 gives them) whose ray from the centre meets the arc.
  virtual bool IsAngleOnArc(double angle) const;
  SXRectD GetRect() const { return {Value(0), Value(1), Value(2), Value(3)}; }
  double GetStartAngle() const { return Value(4); }
  double GetSweepAngle() const { return Value(5); }
  // The point of the arc's ellipse at the angle.
  SXPointD PointAt(double angle) const;
};

class CSXDShapeBezier : public CSXDShapeOf<CSXDShapeBezierProp> {
  SX_DECLARE_RTTI(CSXDShapeBezier)

 public:
  using CSXDShapeOf::CSXDShapeOf;
  void AddToPath(ITKGraphics* graphics, double sx, double sy) override;
  CSXDShape* Clone() override;
  bool HitTest(const SXPointD& point, double sx, double sy, double tolerance) override;
  bool IntersectsRect(const SXRectD& rect, const SXRectD& frame) override;
  int CountCrossings(const SXPointD& point, double sx, double sy) override;
  SXPointD GetStartPoint() const override { return {Value(0), Value(1)}; }
  SXPointD GetEndPoint() const override { return {Value(6), Value(7)}; }
  void SetStartPoint(const SXPointD& point) override;
  void SetEndPoint(const SXPointD& point) override;

  virtual void SetPoints(const SXPointD& start, const SXPointD& control1, const SXPointD& control2,
                         const SXPointD& end);
  // Grows the bounds by samples of the framed curve (t = 0, 0.05, ... up to about 0.95).
  virtual void ExtendBounds(SXRectD& bounds, const SXRectD& frame) const;
  virtual SXPointD GetControlPoint1() const { return {Value(2), Value(3)}; }
  virtual SXPointD GetControlPoint2() const { return {Value(4), Value(5)}; }
  virtual void SetControlPoint1(const SXPointD& point);
  virtual void SetControlPoint2(const SXPointD& point);
};
