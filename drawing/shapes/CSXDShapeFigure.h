#pragma once
// A figure: one connected path of a shape drawing, its shapes drawn one after another, open or
// closed. Appending a shape that does not start where the last one ended puts a connecting line
// between them.

#include <memory>

#include "drawing/shapes/CSXDShape.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/TKPen.h"

class CSXDShapeFigureProp : public CSXDObjectProp {
 public:
  SXDRefList<CSXDShape> shapes;
  SXPointD start;
  SXPointD current;
  bool closed = false;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDShapeFigure : public CSXDObject {
  SX_DECLARE_RTTI(CSXDShapeFigure)

 public:
  using CSXDObject::CSXDObject;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDShapeFigureProp>();
  }
  void Serialize(CSXArch& ar) override;
  // The figure's shapes go with it.
  void OnDelete() override;

  virtual CSXDShapeFigure* Clone();
  // start and end are the shape's own first and last points.
  virtual void AddShape(CSXDShape* shape, const SXPointD& start, const SXPointD& end);
  virtual void InsertShape(CSXDShape* shape, const SXPointD& start, const SXPointD& end,
                           size_t index);
  virtual size_t GetShapeCount() const;
  // A null reference (id -1) past the end.
  virtual SXDRef<CSXDShape> GetShape(size_t index) const;
  virtual void Close(bool addClosingLine);
  virtual void Draw(ITKGraphics* graphics, double sx, double sy, const TK_PEN& pen,
                    const CTKBrush& fill, int startEndType, int endEndType);
  // The point relative to the drawing's unturned top-left corner.
  virtual bool HitTest(const SXPointD& point, double sx, double sy, double tolerance);
  // Both absolute; the frame is the drawing's bounds.
  virtual bool IntersectsRect(const SXRectD& rect, const SXRectD& frame);

  bool IsClosed() const;
  SXPointD GetStartPoint() const;
  SXPointD GetCurrentPoint() const;
  // Drops the shape references that did not resolve after a load.
  void DropUnresolved();

 private:
  CSXDShapeFigureProp* Fields() { return Prop<CSXDShapeFigureProp>(); }
  const CSXDShapeFigureProp* Fields() const { return Prop<CSXDShapeFigureProp>(); }
  // A line made through the object store, from a to b.
  CSXDShape* MakeLine(const SXPointD& a, const SXPointD& b);
};
