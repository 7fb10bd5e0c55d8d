#pragma once
// The states that select, move, resize and drag drawings, draw the rubber band, scroll and zoom.

#include <vector>

#include "drawing/states/CSXDState.h"

class CSXDStateNothing : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateNothing)

 public:
  using CSXDState::CSXDState;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonDown(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void OnRButtonUp(int32_t flags, const SXPointD& point) override;
  void OnLButtonDblClk(int32_t flags, const SXPointD& point) override;
};

class CSXDStateMouseOn : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateMouseOn)

 public:
  using CSXDState::CSXDState;
  void OnEnter() override;
  void OnLeave() override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonDown(int32_t flags, const SXPointD& point) override;
  void OnRButtonUp(int32_t flags, const SXPointD& point) override;
  void OnLButtonDblClk(int32_t flags, const SXPointD& point) override;
  // The hot zone, for the strategy's cursor.
  CSXDActiveZone* GetHotZone() const { return Hot(); }

 private:
  SXPointD last_;
};

class CSXDStateHolding : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateHolding)

 public:
  static constexpr double kDragThreshold = 5.0;
  using CSXDState::CSXDState;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonDown(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  CSXDActiveZone* GetHotZone() const { return Hot(); }
};

// The live drag: working copies move with the pointer, the real drawings at the release.
class CSXDStateWYSIWYG : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateWYSIWYG)

 public:
  using CSXDState::CSXDState;
  void OnEnter() override;
  void OnLeave() override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void OnMouseLeave(int32_t flags, const SXPointD& point) override;
  // The zones that move with the pointer (working copies), first one first.
  CSXDActiveZone* GetFirstDragged() const;
  size_t GetDraggedCount() const { return dragged_.size(); }

 private:
  std::vector<SXDRef<CSXDActiveZone>> dragged_;
  SXPointD last_;
  uint8_t veto_ = 0;
};

class CSXDStateSelecting : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateSelecting)

 public:
  using CSXDState::CSXDState;
  void OnEnter() override;
  void OnLeave() override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void OnMouseLeave(int32_t flags, const SXPointD& point) override;

 private:
  SXPointD last_;
};

// Drawings dragged onto other drawings (topics onto topics); the application ends it.
class CSXDUserDrag : public CSXDState {
  SX_DECLARE_RTTI(CSXDUserDrag)

 public:
  using CSXDState::CSXDState;
  void OnEnter() override;
  void OnLeave() override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void OnMouseLeave(int32_t flags, const SXPointD& point) override;
  void DrawFeedback(ITKGraphics* graphics) override;
  // Stays empty, so the strategy shows the hand.
  const std::vector<CSXDActiveZone*>& GetZones() const { return zones_; }
  CSXDDrawing* GetDragged() const { return dragged_.Get(); }

 private:
  SXDRef<CSXDDrawing> dragged_;
  SXPointD last_;
  SXPointD press_;
  std::vector<CSXDActiveZone*> zones_;
};

class CSXDStateHandScroll : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateHandScroll)

 public:
  using CSXDState::CSXDState;
  void OnLButtonDown(int32_t flags, const SXPointD& point) override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void OnMouseLeave(int32_t flags, const SXPointD& point) override;

 private:
  SXPointD start_;
  SXPointD startScroll_;
  bool dragging_ = false;
};

class CSXDStateZoomBox : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateZoomBox)

 public:
  using CSXDState::CSXDState;
  void OnLButtonDown(int32_t flags, const SXPointD& point) override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void OnMouseLeave(int32_t flags, const SXPointD& point) override;

 private:
  SXPointD start_;
  bool active_ = false;
};

// Posts the right-button release (point, the hot zone's drawing) as one undo command.
void SXDPostMouseRightUp(CSXDDrawManager& dm, CSXDDrawing* hot, const SXPointD& point);
// Posts the change of selection, delivered at once.
void SXDPostChangeSelection(CSXDDrawManager& dm);
