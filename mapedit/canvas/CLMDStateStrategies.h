#pragma once
// The map's strategies for the mouse-tool states of its draw manager: the map's cursors (which
// follow the drawing tool and the floating and freehand topic modes) and the map's meaning of a
// click and a double click on free space and on a topic.

#include "drawing/states/CSXDPointerStates.h"
#include "drawing/states/CSXDRelationStates.h"
#include "drawing/states/CSXDStateStrategies.h"

class CLMIdeoraDrawManager;

// Cursor codes of the map's own cursors.
namespace lmcursor {
inline constexpr int32_t kMain = SXDFourCC('m', 'a', 'i', 'n');
inline constexpr int32_t kFloating = SXDFourCC('f', 'l', 'a', 't');
inline constexpr int32_t kFreehand = SXDFourCC('f', 'r', 'e', 'e');
inline constexpr int32_t kLine = SXDFourCC('l', 'i', 'n', 'e');
inline constexpr int32_t kRect = SXDFourCC('r', 'e', 'c', 't');
inline constexpr int32_t kEllipse = SXDFourCC('e', 'l', 'i', 'p');
inline constexpr int32_t kSpline = SXDFourCC('s', 'p', 'l', 'n');
inline constexpr int32_t kMove = SXDFourCC('m', 'o', 'v', 'e');
}  // namespace lmcursor

class CLMDStateStrategyNothing : public CSXDStateStrategyNothing {
 public:
  explicit CLMDStateStrategyNothing(RTTIObject* state) : CSXDStateStrategyNothing(state) {}
  int32_t GetCursor() override;
  // The double click that follows a click which placed a floating topic adds nothing.
  void OnDoubleClick(int32_t flags, const SXPointD& point) override;
  void OnRelease(int32_t flags, const SXPointD& point) override;
  bool IsClickArmed() const { return clickArmed_; }

 private:
  bool clickArmed_ = true;
};

class CLMDStateStrategyMouseOn : public CSXDStateStrategyMouseOn {
 public:
  explicit CLMDStateStrategyMouseOn(RTTIObject* state) : CSXDStateStrategyMouseOn(state) {}
  int32_t GetCursor() override;
  // A double click on a topic edits its text with the caret at the point.
  void OnDoubleClick(int32_t flags, const SXPointD& point) override;
};

class CLMDStateStrategyHolding : public CSXDStateStrategyHolding {
 public:
  explicit CLMDStateStrategyHolding(RTTIObject* state) : CSXDStateStrategyHolding(state) {}
  int32_t GetCursor() override;
};

class CLMDStateStrategyWYSIWYG : public CSXDStateStrategyWYSIWYG {
 public:
  explicit CLMDStateStrategyWYSIWYG(RTTIObject* state) : CSXDStateStrategyWYSIWYG(state) {}
  int32_t GetCursor() override;
};

class CLMDStateStrategySelecting : public CSXDStateStrategySelecting {
 public:
  explicit CLMDStateStrategySelecting(RTTIObject* state) : CSXDStateStrategySelecting(state) {}
  int32_t GetCursor() override { return lmcursor::kMain; }
};

class CLMDStrategyUserDrag : public CSXDStrategyUserDrag {
 public:
  explicit CLMDStrategyUserDrag(RTTIObject* state) : CSXDStrategyUserDrag(state) {}
  int32_t GetCursor() override;
};

class CLMDStateStrategyZoomBox : public CSXDStateStrategyZoomBox {
 public:
  explicit CLMDStateStrategyZoomBox(RTTIObject* state) : CSXDStateStrategyZoomBox(state) {}
};

// The press of a drawing tool: the tool's cursor.
class CLMDStateStrategyBeginDraw : public CSXDStateStrategyDrawingTool {
 public:
  explicit CLMDStateStrategyBeginDraw(RTTIObject* state) : CSXDStateStrategyDrawingTool(state) {}
  int32_t GetCursor() override;
};

// The shape tools under way: a fixed cursor each.
template <int32_t Cursor>
class CLMDStateStrategyShapeTo : public CSXDStateStrategyDrawingTool {
 public:
  explicit CLMDStateStrategyShapeTo(RTTIObject* state) : CSXDStateStrategyDrawingTool(state) {}
  int32_t GetCursor() override { return Cursor; }
};
using CLMDStateStrategyLineTo = CLMDStateStrategyShapeTo<lmcursor::kLine>;
using CLMDStateStrategyEllipseTo = CLMDStateStrategyShapeTo<lmcursor::kEllipse>;
using CLMDStateStrategyRectTo = CLMDStateStrategyShapeTo<lmcursor::kRect>;
using CLMDStateStrategySplineTo = CLMDStateStrategyShapeTo<lmcursor::kSpline>;

class CLMDStateStrategyFactory : public ISXDStateStrategyFactory {
 public:
  static CLMDStateStrategyFactory& Instance();
  // Null for an id outside the machine's states.
  ISXDStateStrategy* Create(int32_t id, CSXDState* state) override;
};

// The idle cursor of the map for a draw manager's tool and modes.
int32_t LMIdleCursor(CSXDDrawManager& dm);
