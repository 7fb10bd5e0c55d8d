#pragma once
// The mouse tools of a drawing view are states of a small machine: each state decides what a
// mouse input means and names the next state. A state owns a strategy that the application's
// factory makes for it (cursor, and the meaning of clicks in the idle and mouse-over states).

#include <cstdint>
#include <memory>

#include "drawing/kernel/CSXDObject.h"
#include "drawing/zones/CSXDActiveZone.h"
#include "framework/rtti/RTTIObject.h"

class CSXDDrawManager;
class CSXDDrawing;
class CSXDState;
class CSXDStateManager;
class ITKGraphics;

enum SXDStateId : int32_t {
  kSXDStateNothing = 0,
  kSXDStateMouseOn = 1,
  kSXDStateHolding = 2,
  kSXDStateWYSIWYG = 3,
  kSXDStateSelecting = 4,
  kSXDStateTextAZMouseDown = 5,
  kSXDStateUserDrag = 6,
  kSXDStateHandScroll = 7,
  kSXDStateZoomBox = 8,
  kSXDStateBeginDraw = 9,
  kSXDStateLineTo = 10,
  kSXDStateEllipseTo = 11,
  kSXDStateRectTo = 12,
  kSXDStateSplineTo = 13,
  kSXDStateActivePointDrag = 14,
  kSXDStatePrepareRelation = 15,
  kSXDStateProcessRelation = 16,
};

// Cursor codes of the strategies: small numbers are system cursors, four-character codes the
// program's own.
enum SXDCursor : int32_t { kSXDCursorArrow = 1, kSXDCursorHand = 5, kSXDCursorBeam = 6 };

class ISXDStateStrategy {
 public:
  virtual ~ISXDStateStrategy() = default;
  virtual int32_t GetCursor() = 0;
};

// The application's maker of strategies; the kernel's default factory gives the default ones.
class ISXDStateStrategyFactory {
 public:
  virtual ~ISXDStateStrategyFactory() = default;
  // A new strategy for the state (owned by the state); null leaves the state without one.
  virtual ISXDStateStrategy* Create(int32_t id, CSXDState* state) = 0;
  static ISXDStateStrategyFactory& Instance();
  // Null restores the default factory.
  static void SetInstance(ISXDStateStrategyFactory* factory);
};

// Whatever a tool keeps of the current press beside the point (the shape tools keep the vertices
// hit by the press); replaced by the next press that computes one.
class SXDGestureExtra {
 public:
  virtual ~SXDGestureExtra() = default;
};

// One record for all views of the process: two views never run gestures at the same time.
struct SXDGestureRecord {
  SXPointD press;
  SXDRef<CSXDDrawing> pressSelected;
  std::unique_ptr<SXDGestureExtra> extra;
  // Whether the machine set a drawing's hover flag that it must clear again.
  bool markMouseOver = false;
  bool markRelationStart = false;
  bool markRelationEnd = false;

  static SXDGestureRecord& Get();
  void Reset();
};

class CSXDState : public virtual RTTIObject {
  SX_DECLARE_RTTI(CSXDState)

 public:
  explicit CSXDState(CSXDStateManager& manager) : manager_(manager) {}
  ~CSXDState() override;
  CSXDState(const CSXDState&) = delete;
  CSXDState& operator=(const CSXDState&) = delete;

  // Points are in drawing units; flags 1 Shift, 2 Ctrl, 4 Alt.
  virtual void OnEnter() {}
  virtual void OnLeave() {}
  virtual void OnMouseMove(int32_t flags, const SXPointD& point);
  virtual void OnLButtonDown(int32_t flags, const SXPointD& point);
  virtual void OnLButtonUp(int32_t flags, const SXPointD& point);
  virtual void OnRButtonDown(int32_t flags, const SXPointD& point);
  virtual void OnRButtonUp(int32_t flags, const SXPointD& point);
  virtual void OnLButtonDblClk(int32_t flags, const SXPointD& point);
  virtual void OnMouseLeave(int32_t flags, const SXPointD& point);
  // Rubber lines of the tool over the view, painted after everything else.
  virtual void DrawFeedback(ITKGraphics* graphics);
  // The strategy's cursor; the arrow without a strategy.
  virtual int32_t GetCursor();

  void SetStrategy(ISXDStateStrategy* strategy);
  ISXDStateStrategy* GetStrategy() const { return strategy_.get(); }
  CSXDStateManager& GetManager() const { return manager_; }
  CSXDDrawManager& GetDrawManager() const;

 protected:
  CSXDActiveZone* Hot() const;
  // The hot zone's drawing; null without hot zone.
  CSXDDrawing* HotDrawing() const;
  void SetHot(CSXDActiveZone* zone);
  void GoTo(int32_t id);
  // Switches and lets the new state handle the same move.
  void GoToAndMove(int32_t id, int32_t flags, const SXPointD& point);
  static SXDGestureRecord& Gesture() { return SXDGestureRecord::Get(); }

 private:
  CSXDStateManager& manager_;
  std::unique_ptr<ISXDStateStrategy> strategy_;
};

// Base of the states that draw with a shape tool. The draw manager ends such a state through
// Escape without building anything.
class CSXDStateDrawingTool : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateDrawingTool)

 public:
  using CSXDState::CSXDState;
  // Repaints the tool's rubber lines (and drops whatever the tool gathered).
  virtual void InvalidateFeedback() = 0;
  // Everything the tool painted so far, in drawing units.
  virtual SXRectD GetFeedbackRect() const { return repaint_; }

 protected:
  SXPointD toolPoint_;
  SXRectD repaint_;
};

// Normalised rectangle of two points.
SXRectD SXDRectOf(const SXPointD& a, const SXPointD& b);
