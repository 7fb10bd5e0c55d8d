#pragma once
// The press on a text zone, and the two states that draw a relation from one drawing to another
// (the application enters the first for its relationship command).

#include "drawing/states/CSXDState.h"

// Nothing of the machine enters it: a gesture of the application may (SetState).
class CSXDStateTextAZMouseDown : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateTextAZMouseDown)

 public:
  using CSXDState::CSXDState;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
};

// Waits for the press on the drawing where the relation starts.
class CSXDStatePrepareRelation : public CSXDState {
  SX_DECLARE_RTTI(CSXDStatePrepareRelation)

 public:
  using CSXDState::CSXDState;
  void OnLeave() override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonDown(int32_t flags, const SXPointD& point) override;
};

// Drags from the start drawing to the end drawing.
class CSXDStateProcessRelation : public CSXDState {
  SX_DECLARE_RTTI(CSXDStateProcessRelation)

 public:
  static constexpr double kLineStyle = 10;
  static constexpr double kLineWidth = 2.0;
  using CSXDState::CSXDState;
  void OnEnter() override;
  void OnLeave() override;
  void OnMouseMove(int32_t flags, const SXPointD& point) override;
  void OnLButtonUp(int32_t flags, const SXPointD& point) override;
  void DrawFeedback(ITKGraphics* graphics) override;
  CSXDDrawing* GetSource() const { return source_.Get(); }

 private:
  SXDRef<CSXDDrawing> source_;
  SXPointD current_;
  SXPointD previous_;
};

// Clears the hover flag of the zone's drawing and repaints it.
void SXDClearHover(CSXDActiveZone* zone);
