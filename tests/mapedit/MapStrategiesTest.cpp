/*
 * Checks two things about the canvas state machine on a map page: which strategy class the
 * installed factory makes for a state id, and which cursor a state reports. The cursor tests set
 * the tool and topic modes on the draw manager, put the machine into a state and ask the current
 * state for its cursor. The last test gets there through a mouse move over a real topic instead of
 * setting the state by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "drawing/states/CSXDStateManager.h"
#include "mapedit/canvas/CLMDStateStrategies.h"
#include "tests/mapedit/CanvasTestSupport.h"

namespace ideora::test {
namespace {

constexpr int32_t kArrow = kSXDCursorArrow;

class StrategiesTest : public CanvasTest {
 protected:
  // Enters the state directly, with no mouse input, and goes back to the idle state afterwards so
  // that no call starts from the state of the one before. The modes set on the draw manager stay
  // as they are.
  int32_t CursorOf(int32_t state) {
    CSXDStateManager& machine = dm->GetStateMachine();
    machine.SetState(state);
    const int32_t cursor = machine.GetState()->GetCursor();
    machine.SetState(kSXDStateNothing);
    return cursor;
  }
  // Sets all three modes each time, so nothing carries over from the previous case.
  void Modes(int32_t tool, bool floating, bool freehand) {
    dm->SetToolMode(tool);
    dm->SetFloatingTopicMode(floating);
    dm->SetFreehandTopicMode(freehand);
  }
};

TEST_F(StrategiesTest, TheFactoryHandsOutTheMapsStrategyForEachState) {
  CLMDStateStrategyFactory& factory = CLMDStateStrategyFactory::Instance();
  EXPECT_EQ(&ISXDStateStrategyFactory::Instance(), &factory);  // installed by the page's controller
  CSXDState* state = dm->GetStateMachine().GetState();
  // The caller owns what Create returns; here each strategy lives only until the end of its check.
  auto make = [&](int32_t id) {
    return std::unique_ptr<ISXDStateStrategy>(factory.Create(id, state));
  };
  EXPECT_NE(dynamic_cast<CLMDStateStrategyNothing*>(make(0).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategyMouseOn*>(make(1).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategyHolding*>(make(2).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategyWYSIWYG*>(make(3).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategySelecting*>(make(4).get()), nullptr);
  EXPECT_NE(dynamic_cast<CSXDStateStrategyTextAZMouseDown*>(make(5).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStrategyUserDrag*>(make(6).get()), nullptr);
  EXPECT_NE(dynamic_cast<CSXDStateStrategyHandScroll*>(make(7).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategyZoomBox*>(make(8).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategyBeginDraw*>(make(9).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategyLineTo*>(make(10).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategyEllipseTo*>(make(11).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategyRectTo*>(make(12).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLMDStateStrategySplineTo*>(make(13).get()), nullptr);
  // For these ids any strategy will do; 17 and -1 lie just outside the range 0 to 16 and must give
  // null.
  for (int32_t id : {14, 15, 16}) EXPECT_NE(make(id), nullptr) << id;
  EXPECT_EQ(make(17), nullptr);
  EXPECT_EQ(make(-1), nullptr);
}

TEST_F(StrategiesTest, CursorsFollowTheToolAndTheTopicModes) {
  using namespace lmcursor;
  struct Case {
    int32_t tool;
    bool floating;
    bool freehand;
    int32_t idle;       // idle and mouse-over without a drawing under the pointer
    int32_t beginDraw;  // the press of a tool
  };
  // The topic modes count only with tool 0: {1, true, false} shows the line cursor although
  // floating is on. They change the idle cursor but not the press, which stays kMain for tool 0.
  const Case cases[] = {
      {0, true, true, kFloating, kMain},  // floating wins over freehand
      {0, true, false, kFloating, kMain}, {0, false, true, kFreehand, kMain},
      {0, false, false, kMain, kMain},    {1, true, false, kLine, kLine},
      {2, false, false, kRect, kRect},    {3, false, false, kEllipse, kEllipse},
      {4, false, true, kSpline, kSpline}, {7, false, false, kArrow, kArrow},
      {-1, true, true, kArrow, kArrow},
  };
  for (const Case& k : cases) {
    Modes(k.tool, k.floating, k.freehand);
    EXPECT_EQ(CursorOf(kSXDStateNothing), k.idle) << k.tool << k.floating << k.freehand;
    EXPECT_EQ(CursorOf(kSXDStateMouseOn), k.idle) << k.tool << k.floating << k.freehand;
    EXPECT_EQ(CursorOf(kSXDStateBeginDraw), k.beginDraw) << k.tool;
  }
  // With tool 0, the drawing states below still show their own shape's cursor, so it comes from
  // the state and not from the tool.
  Modes(0, false, false);
  EXPECT_EQ(CursorOf(kSXDStateSelecting), kMain);
  EXPECT_EQ(CursorOf(kSXDStateHolding), kMove);
  EXPECT_EQ(CursorOf(kSXDStateWYSIWYG), kMove);
  EXPECT_EQ(CursorOf(kSXDStateUserDrag), kMain);
  EXPECT_EQ(CursorOf(kSXDStateLineTo), kLine);
  EXPECT_EQ(CursorOf(kSXDStateEllipseTo), kEllipse);
  EXPECT_EQ(CursorOf(kSXDStateRectTo), kRect);
  EXPECT_EQ(CursorOf(kSXDStateSplineTo), kSpline);
  EXPECT_EQ(CursorOf(kSXDStateZoomBox), SXDFourCC('z', 'o', 'o', 'm'));
  EXPECT_EQ(CursorOf(kSXDStateHandScroll), SXDFourCC('s', 'c', 'r', 'l'));
  // The same drag gave kMain above; only the freehand mode differs.
  Modes(0, false, true);
  EXPECT_EQ(CursorOf(kSXDStateUserDrag), kFreehand);
}

TEST_F(StrategiesTest, PointingAtATopicShowsTheMainCursorUntilItIsSelected) {
  CLMTopicDrawing* d = DrawingOf(central);
  ASSERT_NE(d, nullptr);
  const SXRectD box = d->GetBounds();
  dm->DeselectAll();
  Mouse(CSXNotificationMouse::kMove, box.CenterPoint().x, box.CenterPoint().y);
  CSXDStateManager& machine = dm->GetStateMachine();
  ASSERT_EQ(machine.GetStateId(), kSXDStateMouseOn);
  EXPECT_EQ(machine.GetState()->GetCursor(), lmcursor::kMain);
  // No mouse event follows, so the state must take the mode into account when asked, not when
  // entered.
  dm->SetFreehandTopicMode(true);
  EXPECT_EQ(machine.GetState()->GetCursor(), lmcursor::kFreehand);
}

}  // namespace
}  // namespace ideora::test
