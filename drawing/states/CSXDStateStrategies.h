#pragma once
// The kernel's default strategy for each mouse-tool state: the cursor shown while the state is
// current and, for the idle and mouse-over states, what a double click and a release mean. The
// application derives its own from these for the states it wants to change.

#include "drawing/states/CSXDState.h"

// Common part: the state given at construction, when it is of the expected class.
template <class State>
class CSXDStateStrategyT : public ISXDStateStrategy {
 public:
  explicit CSXDStateStrategyT(RTTIObject* state)
      : state_(SXCastTo<State>(state)), valid_(state_ != nullptr) {}
  bool IsValid() const { return valid_; }
  State* GetState() const { return state_; }

 protected:
  State* state_;
  bool valid_;
};

class CSXDStateNothing;
class CSXDStateMouseOn;
class CSXDStateHolding;
class CSXDStateWYSIWYG;
class CSXDStateSelecting;
class CSXDStateTextAZMouseDown;
class CSXDUserDrag;
class CSXDStateHandScroll;
class CSXDStateZoomBox;
class CSXDStatePrepareRelation;
class CSXDStateProcessRelation;

class CSXDStateStrategyNothing : public CSXDStateStrategyT<CSXDStateNothing> {
 public:
  explicit CSXDStateStrategyNothing(RTTIObject* state);
  int32_t GetCursor() override { return kSXDCursorArrow; }
  // Posts the click on free space as one undo command (the map adds a floating topic there).
  virtual void OnDoubleClick(int32_t flags, const SXPointD& point);
  // Offers a copy of the point to whoever answers the release (freed here when nobody does).
  virtual void OnRelease(int32_t flags, const SXPointD& point);
};

class CSXDStateStrategyMouseOn : public CSXDStateStrategyT<CSXDStateMouseOn> {
 public:
  explicit CSXDStateStrategyMouseOn(RTTIObject* state);
  // The hot zone's tag: handles and buttons show the cursor their drawing gave them.
  int32_t GetCursor() override;
  // Clicks a clickable zone, otherwise selects the drawing alone.
  virtual void OnDoubleClick(int32_t flags, const SXPointD& point);
};

class CSXDStateStrategyHolding : public CSXDStateStrategyT<CSXDStateHolding> {
 public:
  explicit CSXDStateStrategyHolding(RTTIObject* state);
  int32_t GetCursor() override;
};

class CSXDStateStrategyWYSIWYG : public CSXDStateStrategyT<CSXDStateWYSIWYG> {
 public:
  explicit CSXDStateStrategyWYSIWYG(RTTIObject* state);
  int32_t GetCursor() override;
};

class CSXDStrategyUserDrag : public CSXDStateStrategyT<CSXDUserDrag> {
 public:
  explicit CSXDStrategyUserDrag(RTTIObject* state);
  int32_t GetCursor() override;
};

// Strategies whose cursor does not depend on the pointer.
template <class State, int32_t Cursor>
class CSXDFixedCursorStrategyT : public CSXDStateStrategyT<State> {
 public:
  explicit CSXDFixedCursorStrategyT(RTTIObject* state) : CSXDStateStrategyT<State>(state) {}
  int32_t GetCursor() override { return Cursor; }
};

using CSXDStateStrategySelecting = CSXDFixedCursorStrategyT<CSXDStateSelecting, kSXDCursorArrow>;
using CSXDStateStrategyTextAZMouseDown =
    CSXDFixedCursorStrategyT<CSXDStateTextAZMouseDown, kSXDCursorBeam>;
using CSXDStateStrategyHandScroll =
    CSXDFixedCursorStrategyT<CSXDStateHandScroll, SXDFourCC('s', 'c', 'r', 'l')>;
using CSXDStateStrategyZoomBox =
    CSXDFixedCursorStrategyT<CSXDStateZoomBox, SXDFourCC('z', 'o', 'o', 'm')>;
using CSXDStateStrategyPrepareRelation =
    CSXDFixedCursorStrategyT<CSXDStatePrepareRelation, SXDFourCC('r', 'e', 'l', 'n')>;
using CSXDStateStrategyProcessRelation =
    CSXDFixedCursorStrategyT<CSXDStateProcessRelation, SXDFourCC('r', 'e', 'l', 'n')>;
// The drawing-tool states (9-14) show the arrow.
using CSXDStateStrategyDrawingTool = CSXDFixedCursorStrategyT<CSXDState, kSXDCursorArrow>;

// The default factory: the strategy of the table for each id (the idle one for unknown ids).
class CSXDDefaultStateStrategyFactory : public ISXDStateStrategyFactory {
 public:
  ISXDStateStrategy* Create(int32_t id, CSXDState* state) override;
};
