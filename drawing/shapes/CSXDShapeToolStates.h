#pragma once
// The mouse-tool states that draw shape drawings: the press with a drawing tool, the line,
// rectangle, ellipse and freehand tools, and the drag of a shape drawing's vertices and control
// points. They join the state machine through its creator table (SXDRegisterShapeTools).

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/states/CSXDState.h"

// The vertices the current press hit, kept in the gesture record for the tools.
class SXDShapeGestureVertices : public SXDGestureExtra {
 public:
  explicit SXDShapeGestureVertices(SXDVertexHits found) : hits(std::move(found)) {
    owner.Set(hits.drawing);
  }
  SXDVertexHits hits;
  // Watches the drawing, which may go away while the record is kept.
  SXDRef<CSXDShapeDrawing> owner;
};

// The look the drawing tools give every shape drawing they make.
SXDShapeStyleParams& SXDDrawingToolLook();

// Registers states 9 to 14 and the press rule of the shape tools with the state machine.
void SXDRegisterShapeTools();

// One cubic segment: start, first control, second control, end.
struct SXDCubic {
  SXPointD start;
  SXPointD control1;
  SXPointD control2;
  SXPointD end;
};

class CSXDStateBeginDraw : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateBeginDraw)

 public:
  using CSXDState::CSXDState;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
};

// Common steps of the line, rectangle, ellipse and freehand tools.
class CSXDStateShapeTool : public CSXDStateDrawingTool {
  SX_DECLARE_RTTI(CSXDStateShapeTool)

 public:
  static constexpr double kMinGesture = 10.0;
  static constexpr double kSnap = 5.0;

  using CSXDStateDrawingTool::CSXDStateDrawingTool;
  // The vertices of the gesture go with the tool.
  ~CSXDStateShapeTool() override;
  void OnEnter() override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void InvalidateFeedback() override;
  void DrawFeedback(ITKGraphics* graphics) override;
  SXPointD GetToolPoint() const { return toolPoint_; }

  // The drawing that receives the segment from `first` to `second` ending at `end`: the drawing
  // of the single end vertex the press hit (prepending or appending), else a new one.
  CSXDShapeDrawing* CommitSegment(const SXPointD& end, int32_t& figureIndex, int32_t& shapeIndex,
                                  SXPointD& first, SXPointD& second,
                                  const SXDShapeStyleParams& look);
  CSXDShapeDrawing* CreateShapeDrawing(const SXPointD& end, const SXDShapeStyleParams& look);
  static SXPointD ToUnitPoint(const SXPointD& point, const SXRectD& rect);

 protected:
  // The release move (or final point) of the tool, then what it builds; null builds nothing.
  virtual void FinalPoint(int32_t flags, const SXPointD& point) { OnMouseMove(flags, point); }
  virtual CSXDShapeDrawing* Build() = 0;
  // The tool's outline into the current path.
  virtual void AddOutline(ITKGraphics& g) = 0;
  void JoinRepaint(const SXRectD& rect);
  void Finish(int32_t flags, const SXPointD& point, CSXDShapeDrawing* built);
  // The last commit put the segment before a figure's first point.
  bool prepended_ = false;
};

class CSXDStateLineTo : public CSXDStateShapeTool {
  SX_DECLARE_RTTI(CSXDStateLineTo)

 public:
  using CSXDStateShapeTool::CSXDStateShapeTool;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;

 protected:
  CSXDShapeDrawing* Build() override;
  void AddOutline(ITKGraphics& g) override;
};

// Rectangle and ellipse share the move (Shift makes a square).
class CSXDStateBoxTool : public CSXDStateShapeTool {
  SX_DECLARE_RTTI(CSXDStateBoxTool)

 public:
  using CSXDStateShapeTool::CSXDStateShapeTool;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
};

class CSXDStateRectTo : public CSXDStateBoxTool {
  SX_DECLARE_RTTI(CSXDStateRectTo)

 public:
  using CSXDStateBoxTool::CSXDStateBoxTool;

 protected:
  CSXDShapeDrawing* Build() override;
  void AddOutline(ITKGraphics& g) override;
};

class CSXDStateEllipseTo : public CSXDStateBoxTool {
  SX_DECLARE_RTTI(CSXDStateEllipseTo)

 public:
  using CSXDStateBoxTool::CSXDStateBoxTool;

 protected:
  CSXDShapeDrawing* Build() override;
  void AddOutline(ITKGraphics& g) override;
};

// Freehand: the pointer's path is fitted with cubic segments as it goes.
class CSXDStateSplineTo : public CSXDStateShapeTool {
  SX_DECLARE_RTTI(CSXDStateSplineTo)

 public:
  static constexpr size_t kMinPoints = 6;
  static constexpr double kMinSpan = 20.0;
  static constexpr double kChordLimit = 6.0;
  static constexpr double kTangentFactor = 0.4;

  using CSXDStateShapeTool::CSXDStateShapeTool;
  void OnEnter() override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void InvalidateFeedback() override;
  SXRectD GetFeedbackRect() const override;

  static double DistanceToChord(const SXPointD& point, const SXPointD& chordStart,
                                const SXPointD& chordEnd);
  // Two points on the line through the joint parallel to next - previous, each 0.4 times the
  // shorter neighbour distance away: the first on the previous point's side.
  static std::array<SXPointD, 2> MakeTangents(const SXPointD& previous, const SXPointD& joint,
                                              const SXPointD& next);
  // The point at half the distance a-b from b, towards c.
  static SXPointD MakeEndTangent(const SXPointD& a, const SXPointD& b, const SXPointD& c);
  void AddPoint(const SXPointD& point, bool final);
  const std::vector<SXDCubic>& GetSegments() const { return fitted_; }
  size_t GetRawCount() const { return raw_.size(); }

 protected:
  void FinalPoint(int32_t, const SXPointD& point) override { AddPoint(point, true); }
  CSXDShapeDrawing* Build() override;
  void AddOutline(ITKGraphics& g) override;

 private:
  std::vector<SXPointD> raw_;
  std::vector<SXDCubic> fitted_;
};

// Dragging the vertices or control points the press hit.
class CSXDStateActivePointDrag : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateActivePointDrag)

 public:
  static constexpr size_t kPreviewSlots = 3;

  struct Preview {
    SXDCubic curve;
    bool startSide = false;
  };

  using CSXDState::CSXDState;
  void OnEnter() override;
  void OnLeave() override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void DrawFeedback(ITKGraphics* graphics) override;
  int32_t GetPreviewCount() const { return count_; }
  const Preview* GetPreview(size_t index) const;

 private:
  int32_t count_ = 0;
  std::array<std::unique_ptr<Preview>, kPreviewSlots> previews_;
  SXRectD repaint_;
  bool repaintSet_ = false;
};
