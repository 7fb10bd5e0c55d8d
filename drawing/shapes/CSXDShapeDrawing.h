#pragma once
// The shape drawing: a drawing whose content is a list of figures of shape primitives, in
// coordinates relative to its box, so that moving or resizing the drawing carries the geometry.
// The drawing tools build it; its vertices can be found and dragged.

#include <cstdint>
#include <memory>
#include <vector>
#include <utility>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/shapes/CSXDShapeFigure.h"

// The look the drawing tools give a new shape drawing: colours are 0x00BBGGRR with the alpha in
// the top byte.
struct SXDShapeStyleParams {
  uint32_t lineColor = 0xFF808080u;
  int32_t lineStyle = 1;
  int32_t lineWidth = 2;
  uint32_t fillColor = 0x88C0C0C0u;
  uint32_t fillBackColor = 0x88000000u;
  int32_t fillStyle = 1;
  int32_t startLineEnd = 0;
  int32_t endLineEnd = 0;
};

// Vertex kinds of the vertex search.
enum SXDVertexKind : int32_t {
  kSXDVertexStart = 0,     // start of a shape that is not the first of its figure
  kSXDVertexEnd = 1,       // end of a shape that is not the last of its figure
  kSXDVertexFirst = 2,     // start of the first shape of a figure
  kSXDVertexLast = 3,      // end of the last shape of a figure
  kSXDVertexControl1 = 4,  // first control point of a Bézier
  kSXDVertexControl2 = 5,  // second control point of a Bézier
};

struct SXDVertexHit {
  int32_t figure = 0;
  int32_t shape = 0;
  int32_t kind = 0;
  SXPointD position;  // absolute
};

class CSXDShapeDrawing;

struct SXDVertexHits {
  static constexpr size_t kCapacity = 100;
  CSXDShapeDrawing* drawing = nullptr;
  std::vector<SXDVertexHit> hits;
  int32_t Count() const { return static_cast<int32_t>(hits.size()); }
};

class CSXDShapeDrawingProp : public CSXDDrawingProp {
 public:
  SXDRefList<CSXDShapeFigure> figures;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDShapeDrawing : public CSXDDrawing {
  SX_DECLARE_RTTI(CSXDShapeDrawing)

 public:
  static constexpr double kVertexRadius = 5.0;
  static constexpr double kHitGrowth = 10.0;

  using CSXDDrawing::CSXDDrawing;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDShapeDrawingProp>();
  }
  void Serialize(CSXArch& ar) override;
  void InitDefaults() override;
  void OnDelete() override;
  void ReconnectListeners(CSXListener* listener) override;
  CSXDDrawing* Clone() override;
  double GetHitGrowth() const override { return kHitGrowth; }
  void DropUnresolved() override;

  // ---- painting and hit testing
  void DrawContent(ITKGraphics& g) override;
  CSXDActiveZone* HitTest(const SXPointD& point) override;
  void CollectInRect(SXDZoneList& out, const SXRectD& rect) override;
  void AdjustBounds(SXRectD& bounds) override;

  // ---- content
  virtual void SetShapeStyle(const SXDShapeStyleParams& params);
  virtual void Reset();
  virtual void NewFigure(bool closeCurrent);
  virtual void AddLine(double x1, double y1, double x2, double y2);
  virtual void AddLine(const SXPointD& start, const SXPointD& end);
  virtual void AddRectangle(double x, double y, double width, double height);
  virtual void AddRectangle(const SXPointD& corner1, const SXPointD& corner2);
  virtual void AddRectangle(const SXRectD& rect);
  virtual void AddEllipse(double x, double y, double width, double height);
  virtual void AddArc(double x, double y, double width, double height, double start, double sweep);
  virtual void AddArc(const SXRectD& rect, double start, double sweep);
  virtual void AddBezier(const SXPointD& start, const SXPointD& control1, const SXPointD& control2,
                         const SXPointD& end);
  virtual SXDRef<CSXDShapeFigure> AppendFigure();
  virtual size_t GetFigureCount() const;
  // A null reference (id -1) past the end.
  virtual SXDRef<CSXDShapeFigure> GetFigure(size_t index) const;
  virtual void RemapShapes(const SXRectD& oldRect, const SXRectD& newRect);
  virtual void FitToContent();
  virtual void UpdateOverhangMargin();
  // figureIndex -1 (or past the end) is the last figure; shapeIndex is clamped by the figure.
  virtual void InsertLine(double x1, double y1, double x2, double y2, int32_t figureIndex,
                          int32_t shapeIndex);
  virtual void InsertLine(const SXPointD& start, const SXPointD& end, int32_t figureIndex,
                          int32_t shapeIndex);
  virtual void InsertArc(double x, double y, double width, double height, double start,
                         double sweep, int32_t figureIndex, int32_t shapeIndex);
  virtual void InsertArc(const SXRectD& rect, double start, double sweep, int32_t figureIndex,
                         int32_t shapeIndex);
  virtual void InsertBezier(const SXPointD& start, const SXPointD& control1,
                            const SXPointD& control2, const SXPointD& end, int32_t figureIndex,
                            int32_t shapeIndex);
  // The line and Bézier vertices within 5 of the absolute point (the drawing's turn ignored).
  virtual SXDVertexHits FindVertices(const SXPointD& point);
  // The other's drawing properties, then clones of its figures after this drawing's own.
  virtual void CopyShapesFrom(CSXDShapeDrawing& other);
  // Zones, children, figures and their shapes: what travels with the drawing.
  void CollectDependentIds(std::vector<int32_t>& ids, CSXObjectManager_RTTIObject& om) const;

  // Every live shape of every figure, in order.
  template <class F>
  void ForEachShape(F f) const {
    const CSXDShapeDrawingProp* p = std::as_const(*this).Fields();
    if (!p) return;
    int32_t fi = 0;
    for (const auto& figure : SXDRefList<CSXDShapeFigure>(p->figures)) {
      if (CSXDShapeFigure* fig = figure.Get()) {
        const size_t n = fig->GetShapeCount();
        for (size_t si = 0; si < n; ++si) {
          if (CSXDShape* s = fig->GetShape(si).Get()) f(fi, static_cast<int32_t>(si), *fig, *s);
        }
      }
      ++fi;
    }
  }

 private:
  CSXDShapeDrawingProp* Fields() { return Prop<CSXDShapeDrawingProp>(); }
  const CSXDShapeDrawingProp* Fields() const { return Prop<CSXDShapeDrawingProp>(); }
  // The figure the builders add to; one is made when a damaged file left none.
  CSXDShapeFigure* CurrentFigure();
  CSXDShapeFigure* FigureForInsert(int32_t figureIndex);
  template <class T>
  T* MakeShape();
  // A rectangle or ellipse in a closed figure of its own, followed by a new empty figure.
  void AddInOwnFigure(CSXDShape* shape, const SXPointD& corner);
  SXRectD UnturnedRect() const;

  // The overhang found the last time; not part of the snapshot.
  double overhang_ = 0.0;
};

// Puts the shape classes into the creator table of the drawing kernel.
void SXDRegisterShapeCreators(SXCreatorMapT<SXDClassID>& creators);

// The drawing a listener names as related to the given one (kernel notification 7), or null.
CSXDDrawing* SXDFindRelatedDrawing(CSXDDrawing& drawing);
// For a selected drawing that is not dragged: grows the rectangle over the related drawing's
// bounds; true when it grew.
bool SXDUniteWithRelatedBounds(CSXDDrawing& drawing, SXRectD& rect);
// The dashed green link from the drawing to its related drawing, in the drawing's frame.
void SXDDrawRelatedLink(CSXDDrawing& drawing, ITKGraphics& g);
