// The mouse-tool machine driven by scripted mouse notifications through the view: selection,
// the hold threshold, live drags with their preview copies, handle resizes, rubber bands, the
// zoom box and hand scroll, with a fake controller that answers the kernel's questions and
// records its events.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/manager/CSXDWYSIWYGManager.h"
#include "drawing/states/CSXDPointerStates.h"
#include "drawing/states/CSXDStateManager.h"
#include "drawing/states/CSXDStateStrategies.h"
#include "tests/drawing/MouseTestSupport.h"

namespace {

using ideora::test::GestureFixture;

using Msg = CSXDrawKernelNotificationMessage;

// Selected() is compared as an ordered list with the primary drawing first, so {a, b} and {b, a}
// are different results here. The whole sequence runs once with Shift and once with Ctrl, each
// time on a fresh fixture, because both keys must behave alike.
TEST(MouseStates, ClickSelectsShiftAndCtrlToggleAndARePressMakesPrimary) {
  for (int32_t toggle : {kSXModShift, kSXModCtrl}) {
    SCOPED_TRACE(toggle);
    GestureFixture f;
    f.Click(20, 20);
    EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.a}));
    f.Click(110, 20, toggle);
    EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.a, f.b}));
    // A press on a selected drawing makes it the primary one.
    f.Hover(110, 20);
    f.Down(110, 20);
    // The press only reorders the selection. Narrowing it to b waits for the release, so that a
    // drag begun by this press can still carry both drawings.
    EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.b, f.a}));
    f.Up(110, 20);
    // A plain release selects the pressed drawing alone.
    EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.b}));
    // From {b}, the first toggle click adds a and the second takes b out again, which leaves {a}.
    f.Click(20, 20, toggle);
    f.Click(110, 20, toggle);
    EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.a}));
    // The recorder is not cleared during the sequence, so six is the total for all the clicks
    // above, not for the last one.
    EXPECT_EQ(f.controller.Count(kSXDEventChangeSelection), 6);
  }
}

TEST(MouseStates, StateIdsAndStrategiesAreMadeOnFirstUse) {
  GestureFixture f;
  CSXDStateManager& sm = f.dm->GetStateMachine();
  EXPECT_EQ(sm.GetStateId(), kSXDStateNothing);
  // The machine already reports the idle state, yet the factory has not been asked for a strategy.
  // Asking for the id alone must not create anything.
  EXPECT_TRUE(f.factory.ids.empty());
  f.Move(20, 20);
  EXPECT_EQ(sm.GetStateId(), kSXDStateMouseOn);
  // The factory records the ids in the order it is asked for them: the first move brings requests
  // for 0 and then 1.
  EXPECT_EQ(f.factory.ids, (std::vector<int32_t>{0, 1}));
  // An id outside the table is an idle state; its strategy is asked for id 0.
  sm.SetState(42);
  EXPECT_NE(dynamic_cast<CSXDStateNothing*>(sm.GetState()), nullptr);
  EXPECT_EQ(f.factory.ids.back(), 0);
  // Setting the current id again neither leaves nor enters.
  const size_t made = f.factory.ids.size();
  sm.SetState(42);
  // A request to the factory during the second SetState(42) would make the list longer than the
  // size taken just before it.
  EXPECT_EQ(f.factory.ids.size(), made);
  sm.SetState(kSXDStateNothing);
  // The machine has left id 42 by now. Both lookups must still return one and the same object, so
  // a state made for an unknown id is kept and not rebuilt for each lookup.
  EXPECT_EQ(sm.FindState(42), sm.FindState(42));
  EXPECT_NE(sm.FindState(42), nullptr);
}

TEST(MouseStates, EnteringMouseOverClearsTheHotZoneSoAPressGoesIdle) {
  GestureFixture f;
  CSXDStateManager& sm = f.dm->GetStateMachine();
  // The zone is set before the state change on purpose: entering the state is what has to clear
  // it.
  sm.SetHotZone(f.a);
  sm.SetState(kSXDStateMouseOn);
  EXPECT_EQ(sm.GetHotZone(), nullptr);
  // The state itself: a press without a hot zone goes idle.
  sm.GetState()->OnLButtonDown(0, SXPointD(20, 20));
  EXPECT_EQ(sm.GetStateId(), kSXDStateNothing);
  EXPECT_TRUE(f.Selected().empty());
}

// The pointer jumps onto a drawing (one move, or none at all, as after the map grew under a
// resting pointer) and the button goes down at once: the press itself brings the hover up to
// date, so the click selects, and a right click names the drawing.
TEST(MouseStates, APressRightAfterAPointerJumpSelectsTheDrawingUnderIt) {
  // With 0 moves the last position the machine heard of is (300, 250), so the press itself is the
  // first news of the drawing below the pointer. With 1 move the pointer has arrived, but only
  // just.
  for (int32_t moves : {0, 1}) {
    SCOPED_TRACE(moves);
    GestureFixture f;
    // Selecting a first makes the later {b} meaningful: the press has to replace an old selection,
    // not just fill an empty one.
    f.Click(20, 20);
    ASSERT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.a}));
    // Away into free space, then in one jump onto b.
    f.Hover(300, 250);
    for (int32_t i = 0; i < moves; ++i) f.Move(110, 20);
    f.Down(110, 20);
    f.Up(110, 20);
    EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.b}));
    // The pointer still rests on b after the release, so the machine returns to the hover state
    // and not to idle.
    EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateMouseOn);
    // Straight from b onto c by the right button.
    f.Hover(300, 250);
    for (int32_t i = 0; i < moves; ++i) f.Move(20, 110);
    f.Mouse(CSXNotificationMouse::kRButtonDown, 20, 110, 0);
    f.Mouse(CSXNotificationMouse::kRButtonUp, 20, 110, 0);
    EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.c}));
    auto* up = f.controller.Last<CSXDDrawKernelEventMouseRightUp>();
    ASSERT_NE(up, nullptr);
    // The event holds an interface pointer, so c is cast to the same interface before the
    // addresses are compared.
    EXPECT_EQ(up->hot, static_cast<ISXDDrawing*>(f.c));
    // A jump into free space and a press there still starts the rubber band.
    f.Move(300, 250);
    f.Down(300, 250);
    EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateSelecting);
    // The band ends where it began and so covers no drawing, which drops c from the selection.
    f.Up(300, 250);
    EXPECT_TRUE(f.Selected().empty());
  }
}

// The distance is measured from the press point (20, 20), not from the previous move. The last
// step, from (23, 24) to (25.01, 20), is only about 4.48 long, but the pointer is then 5.01 away
// from the press and the drag starts.
TEST(MouseStates, HoldThresholdIsStrictlyAboveFive) {
  GestureFixture f;
  f.Hover(20, 20);
  f.Down(20, 20);
  CSXDStateManager& sm = f.dm->GetStateMachine();
  EXPECT_EQ(sm.GetStateId(), kSXDStateHolding);
  f.Move(25, 20);
  EXPECT_EQ(sm.GetStateId(), kSXDStateHolding);
  f.Move(23, 24);  // 3-4-5: exactly 5.0 away
  EXPECT_EQ(sm.GetStateId(), kSXDStateHolding);
  f.Move(25.01, 20);
  EXPECT_EQ(sm.GetStateId(), kSXDStateWYSIWYG);
  // The working copy already follows the pointer; the drawing itself has not moved.
  ASSERT_EQ(f.dm->GetWysiwygManager()->GetCount(), 1);
  // The expected value repeats the subtraction instead of using 15.01, so that both sides carry
  // the same floating-point rounding.
  EXPECT_DOUBLE_EQ(f.dm->GetWysiwygManager()->GetAt(0)->GetOrigin().x, 10 + (25.01 - 20));
  EXPECT_EQ(f.a->GetOrigin(), SXPointD(10, 10));
  f.Up(25.01, 20);
  EXPECT_DOUBLE_EQ(f.a->GetOrigin().x, 10 + (25.01 - 20));
}

// The drag goes from (20, 20) to (40, 40), a shift of (20, 20). During the moves only working
// copies change; the real drawings change once, at the release.
TEST(MouseStates, LiveDragPostsPreviewEventsAndMovesAtTheRelease) {
  GestureFixture f;
  f.Click(20, 20);
  f.Click(110, 20, kSXModShift);
  f.controller.Clear();
  // Preview copies may add objects to the store, so the count is taken before the drag and
  // compared after it to show that none stay behind.
  const size_t objectsBefore = f.objects().GetObjectCount();
  // With an empty history, a single Undo() that leaves nothing more to undo shows that the drag
  // made exactly one step.
  f.undo().ClearHistory();
  f.Hover(20, 20);
  f.Down(20, 20);
  // This move is already about 11.2 from the press, above the threshold, so it starts the drag and
  // posts the first of the two moving events.
  f.Move(30, 25);
  f.Move(40, 40);
  // Both selected drawings are previewed; the hit test sees only the copies now.
  ASSERT_EQ(f.dm->GetWysiwygManager()->GetCount(), 2);
  EXPECT_TRUE(f.dm->IsDragPreviewActive());
  CSXDDrawing* copy = f.dm->GetWysiwygManager()->GetAt(0);
  EXPECT_TRUE(copy->IsDragging());
  // The point (35, 35) lies in a, which still covers (10, 10) to (50, 40), and also in its copy,
  // now at (30, 30). Getting the copy shows that the originals are left out of the hit test.
  EXPECT_EQ(f.dm->HitTest({35, 35})->GetDrawing(), copy);
  ASSERT_EQ(f.controller.Count(kSXDEventMovingDrawing), 2);
  auto* moving = f.controller.Last<CSXDDrawKernelEventMovingDrawing>();
  EXPECT_EQ(moving->x, 40);
  // Two drawings are previewed, but the moving event lists only the pressed one. Its own x is the
  // pointer's 40, while the entry's x is the copy's origin, 10 + 20 = 30.
  ASSERT_EQ(moving->GetEntryCount(), 1);
  EXPECT_EQ(moving->GetEntries()[0].drawing, static_cast<ISXDDrawing*>(f.a));
  EXPECT_EQ(moving->GetEntries()[0].x, 30);
  EXPECT_EQ(f.a->GetOrigin(), SXPointD(10, 10));
  f.Up(40, 40);
  EXPECT_EQ(f.a->GetOrigin(), SXPointD(30, 30));
  EXPECT_EQ(f.b->GetOrigin(), SXPointD(120, 30));
  auto* before = f.controller.Last<CSXDDrawKernelEventBeforeEndMoving>();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->dx, 20);
  EXPECT_EQ(before->dy, 20);
  // The question comes before anything is moved, so the entry still has the old origin 10, with
  // the shift given apart in dx and dy.
  EXPECT_EQ(before->GetEntries()[0].x, 10);
  auto* moved = f.controller.Last<CSXDDrawKernelEventMoveDrawing>();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->GetEntryCount(), 2);
  // The exact list also shows that pressing and releasing a drawing that was already selected
  // posts no selection event when a drag lies between.
  EXPECT_EQ(f.controller.Codes(),
            (std::vector<int32_t>{kSXDEventMovingDrawing, kSXDEventMovingDrawing,
                                  kSXDEventBeforeEndMoving, kSXDEventMoveDrawing}));
  // The copies are gone, with everything they made, and the move is one undo step.
  EXPECT_FALSE(f.dm->IsDragPreviewActive());
  EXPECT_TRUE(f.dm->GetWysiwygManager()->IsEmpty());
  EXPECT_EQ(f.objects().GetObjectCount(), objectsBefore);
  EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateMouseOn);
  ASSERT_TRUE(f.undo().CanUndo());
  f.undo().Undo();
  EXPECT_EQ(f.a->GetOrigin(), SXPointD(10, 10));
  EXPECT_EQ(f.b->GetOrigin(), SXPointD(100, 10));
  EXPECT_FALSE(f.undo().CanUndo());
}

TEST(MouseStates, AVetoLeavesTheDrawingsWhereTheyWere) {
  GestureFixture f;
  // The listener refuses the move by writing 1 through the event's veto pointer, which the kernel
  // reads once the event has been delivered.
  f.controller.onEvent = [](CSXDDrawKernelEvent& e) {
    if (auto* before = dynamic_cast<CSXDDrawKernelEventBeforeEndMoving*>(&e)) *before->veto = 1;
  };
  const size_t objectsBefore = f.objects().GetObjectCount();
  f.Hover(20, 20);
  f.Down(20, 20);
  f.Move(60, 70);
  f.Up(60, 70);
  EXPECT_EQ(f.a->GetOrigin(), SXPointD(10, 10));
  EXPECT_EQ(f.controller.Count(kSXDEventBeforeEndMoving), 1);
  EXPECT_EQ(f.controller.Count(kSXDEventMoveDrawing), 0);
  // A refused move has to remove its preview copies just as a completed one does.
  EXPECT_EQ(f.objects().GetObjectCount(), objectsBefore);
}

TEST(MouseStates, AReleaseAtThePressPointAfterADragMovesNothing) {
  GestureFixture f;
  f.Hover(20, 20);
  f.Down(20, 20);
  // This move is far above the threshold, so a real drag is under way before the pointer returns.
  // The total shift at the release is then zero, and the listener is not even asked.
  f.Move(60, 70);
  f.Move(20, 20);
  f.Up(20, 20);
  EXPECT_EQ(f.a->GetOrigin(), SXPointD(10, 10));
  EXPECT_EQ(f.controller.Count(kSXDEventBeforeEndMoving), 0);
  EXPECT_EQ(f.controller.Count(kSXDEventMoveDrawing), 0);
}

TEST(MouseStates, AHandleResizeWorksThroughThePreviewCopy) {
  GestureFixture f;
  // The handles have to be shown first; otherwise a press at the corner would not find one to
  // drag.
  f.Step([&] { f.a->ShowHandles(0xFF); });
  f.Click(20, 20);
  f.controller.Clear();
  f.undo().ClearHistory();
  const size_t objectsBefore = f.objects().GetObjectCount();
  // The bottom-right handle of the 40 x 30 drawing at (10, 10).
  f.Hover(50, 40);
  EXPECT_EQ(f.host.cursor, SXDFourCC('d', 'g', 'l', 'f'));
  f.Down(50, 40);
  f.Move(60, 55);
  CSXDWYSIWYGManager* preview = f.dm->GetWysiwygManager();
  ASSERT_EQ(preview->GetCount(), 1);
  // The pointer moved by (10, 15), so the copy grows from 40 x 30 to 50 x 45 while the drawing
  // keeps its size until the release.
  EXPECT_EQ(preview->GetAt(0)->GetSize(), SXPointD(50, 45));
  EXPECT_EQ(f.a->GetSize(), SXPointD(40, 30));
  f.Up(60, 55);
  EXPECT_EQ(f.a->GetSize(), SXPointD(50, 45));
  // Dragging the bottom-right corner leaves the opposite corner, and so the origin, in place.
  EXPECT_EQ(f.a->GetOrigin(), SXPointD(10, 10));
  auto* resized = f.controller.Last<CSXDDrawKernelEventResizeDrawing>();
  ASSERT_NE(resized, nullptr);
  EXPECT_EQ(resized->drawing, static_cast<ISXDDrawing*>(f.a));
  EXPECT_EQ(resized->width, 50);
  EXPECT_EQ(resized->height, 45);
  EXPECT_EQ(f.controller.Count(kSXDEventMovingDrawing), 0);
  EXPECT_EQ(f.objects().GetObjectCount(), objectsBefore);
  f.undo().Undo();
  EXPECT_EQ(f.a->GetSize(), SXPointD(40, 30));
  EXPECT_FALSE(f.undo().CanUndo());
}

// Each band is stored as a press point (left, top) and a release point (right, bottom), not as an
// ordered rectangle: {200, 5, 95, 45} is drawn from right to left. The last band stops at (8, 8),
// short of a's corner at (10, 10), so it can meet a handle there but not the drawing.
TEST(MouseStates, RubberBandSelectsWithAndWithoutCtrlAndNeverSelectsByAHandle) {
  struct Case {
    const char* what;
    int32_t flags;
    SXRectD band;
    std::set<char> expected;
  };
  const Case cases[] = {
      {"replaces the selection", 0, {200, 5, 95, 45}, {'b'}},
      {"adds with Ctrl", kSXModCtrl, {200, 5, 95, 45}, {'b', 'c'}},
      {"everything", 0, {300, 200, 5, 5}, {'a', 'b', 'c'}},
      {"a handle alone", 0, {0, 0, 8, 8}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GestureFixture f;
    f.Step([&] { f.a->ShowHandles(0xFF); });
    // With c selected beforehand, replacing and adding give different results for the same band:
    // {b} without Ctrl and {b, c} with it.
    f.Click(20, 110);  // c
    f.controller.Clear();
    f.Hover(c.band.left, c.band.top);
    f.Down(c.band.left, c.band.top, c.flags);
    EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateSelecting);
    f.Move(c.band.right, c.band.bottom, c.flags);
    EXPECT_EQ(f.dm->GetRubberBand(),
              SXDRectOf({c.band.left, c.band.top}, {c.band.right, c.band.bottom}));
    // The selection may already change while the band moves, but listeners hear of it just once,
    // at the release.
    EXPECT_EQ(f.controller.Count(kSXDEventChangeSelection), 0);
    f.Up(c.band.right, c.band.bottom, c.flags);
    EXPECT_EQ(f.dm->GetRubberBand(), SXRectD());
    EXPECT_EQ(f.Names(f.Selected()), c.expected);
    EXPECT_EQ(f.controller.Count(kSXDEventChangeSelection), 1);
    EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateNothing);
  }
}

TEST(MouseStates, RubberBandWithoutCtrlDeselectsWhatLeavesItDuringTheMove) {
  GestureFixture f;
  f.Hover(300, 200);
  f.Down(300, 200);
  f.Move(5, 5);
  EXPECT_EQ(f.Names(f.Selected()), (std::set<char>{'a', 'b', 'c'}));
  // The band now spans x from 95 to 300. Drawing a ends at x = 50 and falls out, while b starts at
  // 100 and stays in.
  f.Move(95, 5);
  EXPECT_EQ(f.Names(f.Selected()), (std::set<char>{'b'}));
  f.Up(95, 5);
}

TEST(MouseStates, RightReleaseOnEmptySpaceDeselectsAllAndPostsANullDrawing) {
  GestureFixture f;
  f.Click(20, 20);
  f.controller.Clear();
  f.Move(300, 250);
  // Only the release is sent, with no right press before it, so the release alone has to clear the
  // selection and post the event.
  f.Mouse(CSXNotificationMouse::kRButtonUp, 300, 250, 0);
  EXPECT_TRUE(f.Selected().empty());
  auto* up = f.controller.Last<CSXDDrawKernelEventMouseRightUp>();
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->hot, nullptr);
  EXPECT_EQ(up->x, 300);
  // Over a drawing: that drawing alone becomes selected and is named.
  f.Hover(110, 20);
  f.Mouse(CSXNotificationMouse::kRButtonUp, 110, 20, 0);
  EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.b}));
  EXPECT_EQ(f.controller.Last<CSXDDrawKernelEventMouseRightUp>()->hot,
            static_cast<ISXDDrawing*>(f.b));
}

TEST(MouseStates, ZoomBoxZoomsInAndWithAltOut) {
  struct Case {
    int32_t flags;
    double scale;
  };
  // The box of 200 x 150 is half of the fake window's 400 x 300 client area, so zooming in gives
  // 400 / 200 = 2.0, and Alt gives the inverse, 0.5.
  for (const Case& c : {Case{0, 2.0}, Case{kSXModAlt, 0.5}}) {
    SCOPED_TRACE(c.flags);
    GestureFixture f;
    f.dm->SetZoomBoxMode(true);
    EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateZoomBox);
    EXPECT_EQ(f.dm->GetMouseState()->GetCursor(), SXDFourCC('z', 'o', 'o', 'm'));
    f.Down(0, 0, c.flags);
    f.Move(200, 150, c.flags);
    EXPECT_EQ(f.dm->GetRubberBand(), SXRectD(0, 0, 200, 150));
    f.Up(200, 150, c.flags);
    EXPECT_EQ(f.dm->GetRubberBand(), SXRectD());
    EXPECT_DOUBLE_EQ(f.dm->GetZoomRecord()->scaleX, c.scale);
    EXPECT_DOUBLE_EQ(f.dm->GetZoomRecord()->scaleY, c.scale);
    f.dm->SetZoomBoxMode(false);
    EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateNothing);
  }
}

TEST(MouseStates, HandScrollFollowsThePointer) {
  GestureFixture f;
  f.dm->SetHandScrollMode(true);
  f.host.scroll = {100, 100};
  f.Down(50, 50);
  f.Move(30, 20);
  // The scroll position changes against the pointer, so that the content moves with it: 100 + (50
  // - 30) = 120 and 100 + (50 - 20) = 130.
  EXPECT_EQ(f.host.scroll, SXPointD(120, 130));
  f.Up(30, 20);
  // Without a pressed button the pointer no longer scrolls, even though the mode is still on.
  f.Move(0, 0);
  EXPECT_EQ(f.host.scroll, SXPointD(120, 130));
}

TEST(MouseStates, DeletingTheHotDrawingWhileHoldingGoesIdle) {
  GestureFixture f;
  f.Hover(20, 20);
  f.Down(20, 20);
  EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateHolding);
  // The machine holds a pointer to the pressed drawing, so the deletion must clear the hot zone
  // and end the hold at once.
  f.Step([&] { f.a->Delete(); });
  EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateNothing);
  EXPECT_EQ(f.dm->GetStateMachine().GetHotZone(), nullptr);
  // The rest of the gesture still arrives after the deletion and has to pass without a hot zone.
  f.Move(30, 30);
  f.Up(30, 30);
}

TEST(MouseStates, ATakenOverHoldGoesIdleAndAUserDragGoesToTheApplication) {
  GestureFixture f;
  f.controller.answers[Msg::kIsTopicPicture] = 1;
  f.Hover(20, 20);
  f.Down(20, 20);
  // One unit is far below the drag threshold, so it is the answer to the question that ends the
  // hold here, not the distance.
  f.Move(21, 20);
  EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateMouseOn);
  f.Up(21, 20);

  GestureFixture g;
  g.controller.answers[Msg::kCanDragTopic] = 1;
  g.Hover(20, 20);
  EXPECT_TRUE(g.a->IsHover());
  g.Down(20, 20);
  g.Move(40, 40);
  EXPECT_EQ(g.dm->GetStateMachine().GetStateId(), kSXDStateUserDrag);
  EXPECT_EQ(g.dm->GetMouseState()->GetCursor(), kSXDCursorHand);
  g.Move(60, 40);
  // The move to (40, 40) only enters the user drag; the count starts with the next move, which is
  // why it is 1 and not 2.
  EXPECT_EQ(g.tdm->userMoves, 1);
  g.Up(60, 40);
  EXPECT_EQ(g.tdm->drops, 1);
  EXPECT_FALSE(g.a->IsHover());
  // The application handles the drop, so the kernel itself must leave the drawing where it was.
  EXPECT_EQ(g.a->GetOrigin(), SXPointD(10, 10));
}

TEST(MouseStates, DoubleClickOnEmptySpaceIsOneCommandAndAReleaseOffersThePoint) {
  GestureFixture f;
  f.Move(300, 250);
  f.Mouse(CSXNotificationMouse::kLButtonDblClk, 300, 250, kSXModShift);
  auto* click = f.controller.Last<CSXDDrawKernelEventClickOnFreeSpace>();
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->x, 300);
  EXPECT_EQ(click->modifiers, kSXModShift);
  EXPECT_FALSE(f.undo().CanUndo());
  // An answered press on free space starts no band; the release question then carries a copy
  // of the point that the answering listener keeps.
  std::unique_ptr<SXPointD> kept;
  f.controller.onAsk = [&](Msg& m) {
    if (m.GetCode() != Msg::kFloatingTopic) return;
    // The payload is checked before the cast because the question can come without one. Claim()
    // hands the point over to kept, which then owns it after the message is gone.
    if (m.GetPayload()) kept = static_cast<SXDOwnedPoint*>(m.GetPayload())->Claim();
    m.SetAnswer(1);
  };
  f.Down(300, 250);
  f.Up(310, 240);
  ASSERT_NE(kept, nullptr);
  // The point is that of the release, (310, 240), not that of the press at (300, 250).
  EXPECT_EQ(*kept, SXPointD(310, 240));
}

TEST(MouseStates, TheCursorFollowsTheHotZoneAndIsTheMovedStates) {
  GestureFixture f;
  f.Step([&] { f.a->ShowHandles(0xFF); });
  f.Move(300, 250);
  EXPECT_EQ(f.host.cursor, kSXDCursorArrow);
  f.Hover(20, 20);
  EXPECT_EQ(f.host.cursor, SXDFourCC('m', 'a', 'i', 'n'));
  // The handle sits at the middle of the top edge: x = 10 + 40 / 2 = 30, y = 10.
  f.Move(30, 10);  // the top edge handle
  EXPECT_EQ(f.host.cursor, SXDFourCC('r', 'v', 'e', 'r'));
  f.Move(300, 250);
  EXPECT_EQ(f.host.cursor, kSXDCursorArrow);
}

TEST(MouseStates, FixedCursorsAndTheCursorsOfHoldingAndDragging) {
  GestureFixture f;
  CSXDStateManager& sm = f.dm->GetStateMachine();
  struct Case {
    int32_t state;
    int32_t cursor;
  };
  const Case fixed[] = {
      {kSXDStateSelecting, kSXDCursorArrow},
      {kSXDStateTextAZMouseDown, kSXDCursorBeam},
      {kSXDStateUserDrag, kSXDCursorHand},
      {kSXDStateHandScroll, SXDFourCC('s', 'c', 'r', 'l')},
      {kSXDStateZoomBox, SXDFourCC('z', 'o', 'o', 'm')},
      {kSXDStatePrepareRelation, SXDFourCC('r', 'e', 'l', 'n')},
  };
  for (const Case& c : fixed) {
    // States are entered directly, without a gesture, and each round goes back to idle so that no
    // case starts from the state before it.
    sm.SetState(c.state);
    EXPECT_EQ(sm.GetState()->GetCursor(), c.cursor) << c.state;
    sm.SetState(kSXDStateNothing);
  }
  // Holding shows the held zone's tag; a live drag the first working copy's.
  f.Hover(20, 20);
  f.Down(20, 20);
  EXPECT_EQ(sm.GetState()->GetCursor(), SXDFourCC('m', 'a', 'i', 'n'));
  f.Move(40, 40);
  ASSERT_EQ(sm.GetStateId(), kSXDStateWYSIWYG);
  EXPECT_EQ(sm.GetState()->GetCursor(), SXDFourCC('m', 'a', 'i', 'n'));
  EXPECT_EQ(f.host.cursor, SXDFourCC('m', 'a', 'i', 'n'));
  f.Up(40, 40);
  sm.SetState(kSXDStateHolding);
  // The zone is cleared after entering, so that the state has no held zone to take a tag from and
  // must fall back to the hand.
  sm.SetHotZone(nullptr);
  EXPECT_EQ(sm.GetState()->GetCursor(), kSXDCursorHand);
  sm.SetState(kSXDStateNothing);
}

TEST(MouseStates, GesturesInWindowCoordinatesAtZoomAndScroll) {
  GestureFixture f;
  f.dm->GetZoomRecord()->scaleX = 2.0;
  f.dm->GetZoomRecord()->scaleY = 2.0;
  f.host.scroll = {100, 50};
  // At scale 2 a client area of 800 x 600 shows 400 x 300 document units, from (50, 25) to (450,
  // 325).
  f.host.client = {0, 0, 800, 600};
  // Document (110, 30) is window (2 * 110 - 100, 2 * 30 - 50).
  f.Click(120, 10);
  EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.b}));
  f.Hover(120, 10);
  f.Down(120, 10);
  // The pointer moves 40 window units each way, which is 20 in the document, so b goes from (100,
  // 10) to (120, 30).
  f.Move(160, 50);
  f.Up(160, 50);
  EXPECT_EQ(f.b->GetOrigin(), SXPointD(120, 30));
  // Outside the visible area (document x below 50) a press is not passed on.
  f.Click(-60, -10);
  EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.b}));
}

// A handler that closes the page (a context menu's command, a drop that opens another page in
// the window) destroys the draw manager and its states in the middle of the gesture; the
// gesture then ends without touching them. Each case closes at the n-th delivery of one event
// or question during one gesture.
TEST(MouseStates, AHandlerThatClosesThePageEndsTheGestureCleanly) {
  using Gesture = std::function<void(GestureFixture&)>;
  const Gesture click = [](GestureFixture& f) { f.Click(20, 20); };
  const Gesture drag = [](GestureFixture& f) {
    f.Hover(20, 20);
    f.Down(20, 20);
    f.Move(60, 70);
    f.Move(65, 75);
    f.Up(65, 75);
  };
  const Gesture resize = [](GestureFixture& f) {
    f.Step([&] { f.a->ShowHandles(0xFF); });
    f.Click(20, 20);
    f.Hover(50, 40);
    f.Down(50, 40);
    f.Move(60, 55);
    f.Up(60, 55);
  };
  const Gesture band = [](GestureFixture& f) {
    f.Move(300, 250);
    f.Down(300, 250);
    f.Move(5, 5);
    f.Up(5, 5);
  };
  const Gesture freeClick = [](GestureFixture& f) {
    f.Move(300, 250);
    f.Down(300, 250);
    f.Up(300, 250);
    f.Mouse(CSXNotificationMouse::kLButtonDblClk, 300, 250, 0);
  };
  const Gesture releaseOnSpace = [](GestureFixture& f) {
    // Answering the question keeps the press from starting a band, so the release asks it a second
    // time, and that second asking is where its case closes the page.
    f.controller.answers[Msg::kFloatingTopic] = 1;
    f.Move(300, 250);
    f.Down(300, 250);
    f.Up(300, 250);
  };
  const Gesture rightOnDrawing = [](GestureFixture& f) {
    f.Hover(110, 20);
    f.Mouse(CSXNotificationMouse::kRButtonUp, 110, 20, 0);
  };
  const Gesture rightOnSpace = [](GestureFixture& f) {
    f.Move(300, 250);
    f.Mouse(CSXNotificationMouse::kRButtonUp, 300, 250, 0);
  };
  const Gesture userDrag = [](GestureFixture& f) {
    // This answer turns the drag into a user drag, which asks the same question while hovering,
    // while holding and on entry; the cases use the second and third asking.
    f.controller.answers[Msg::kCanDragTopic] = 1;
    f.Hover(20, 20);
    f.Down(20, 20);
    f.Move(40, 40);
    f.Move(60, 40);
    f.Up(60, 40);
  };
  struct Case {
    const char* name;
    const Gesture* gesture;
    int32_t event;     // the event whose delivery closes, or -1
    int32_t question;  // the question whose asking closes, or -1
    int nth;
  };
  const Case cases[] = {
      {"press selects", &click, kSXDEventChangeSelection, -1, 1},
      {"release selects", &click, kSXDEventChangeSelection, -1, 2},
      {"before the move", &drag, kSXDEventBeforeEndMoving, -1, 1},
      {"the move", &drag, kSXDEventMoveDrawing, -1, 1},
      {"the preview move", &drag, kSXDEventMovingDrawing, -1, 1},
      {"handle resize", &resize, kSXDEventResizeDrawing, -1, 1},
      {"rubber band", &band, kSXDEventChangeSelection, -1, 1},
      {"double click on free space", &freeClick, kSXDEventClickOnFreeSpace, -1, 1},
      {"right release on a drawing", &rightOnDrawing, kSXDEventMouseRightUp, -1, 1},
      {"right release selects", &rightOnDrawing, kSXDEventChangeSelection, -1, 1},
      {"right release on free space", &rightOnSpace, kSXDEventMouseRightUp, -1, 1},
      {"is it a relation", &drag, -1, Msg::kIsRelation, 1},
      {"can it be dragged, hovering", &drag, -1, Msg::kCanDragTopic, 1},
      {"can it be dragged, holding", &drag, -1, Msg::kCanDragTopic, 2},
      {"press on free space", &band, -1, Msg::kFloatingTopic, 1},
      {"release on free space", &releaseOnSpace, -1, Msg::kFloatingTopic, 2},
      {"is it a picture", &drag, -1, Msg::kIsTopicPicture, 1},
      {"user drag asked", &userDrag, -1, Msg::kCanDragTopic, 2},
      {"user drag entered", &userDrag, -1, Msg::kCanDragTopic, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GestureFixture f;
    // One counter serves both handlers because each case names either an event or a question. It
    // rises only on a match, and since it passes nth just once, the page is closed once at most.
    int seen = 0;
    f.controller.onEvent = [&](CSXDDrawKernelEvent& e) {
      if (e.GetID() == c.event && ++seen == c.nth) f.ClosePage();
    };
    f.controller.onAsk = [&](Msg& m) {
      if (m.GetCode() == c.question && ++seen == c.nth) f.ClosePage();
    };
    (*c.gesture)(f);
    // This also guards the table itself: if a gesture never reached its n-th delivery, the page
    // would still be open and the case would fail.
    EXPECT_EQ(f.kernel, nullptr);
  }
  // The drop itself.
  GestureFixture f;
  // The drop is a direct callback and neither an event nor a question, so it cannot be a row of
  // the table and is run separately.
  f.tdm->onDrop = [&] { f.ClosePage(); };
  userDrag(f);
  EXPECT_EQ(f.kernel, nullptr);
}

}  // namespace
