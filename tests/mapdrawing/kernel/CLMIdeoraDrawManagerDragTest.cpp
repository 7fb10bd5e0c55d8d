// A drag of a selected topic in freehand topic mode becomes the map's own user drag.
#include <gtest/gtest.h>

#include "drawing/states/CSXDState.h"
#include "drawing/states/CSXDStateManager.h"
#include "tests/mapdrawing/MapDrawingTestSupport.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"

namespace {

using ideora::test::TopicKernel;

TEST(FreehandDrag, OnlyASelectedTopicBeingMovedInFreehandModeIsDraggedFreely) {
  TopicKernel k;
  ideora::test::ServiceHost host;
  k.dm->SetPlatformController(&host);
  CLMTopicDrawing* topic = k.NewTopic(100, 100, 80, 40);
  CSXDStateManager& states = k.dm->GetStateMachine();
  const SXPointD at{140, 120};

  k.Step([&] { k.dm->Select(topic); });
  k.dm->SetFreehandTopicMode(true);
  EXPECT_FALSE(k.dm->CanStartUserDrag(at)) << "idle: nothing is being moved";
  states.SetHotZone(topic);
  states.SetState(kSXDStateWYSIWYG);
  // The checks that expect false further down would also pass if the state change had been
  // refused, so the test stops here in that case.
  ASSERT_EQ(states.GetStateId(), kSXDStateWYSIWYG);
  EXPECT_TRUE(k.dm->CanStartUserDrag(at));
  // One condition is taken away at a time, and freehand mode is back on before the deselect, so
  // each false has a single cause.
  k.dm->SetFreehandTopicMode(false);
  EXPECT_FALSE(k.dm->CanStartUserDrag(at));
  k.dm->SetFreehandTopicMode(true);
  k.Step([&] { k.dm->DeselectAll(); });
  EXPECT_FALSE(k.dm->CanStartUserDrag(at)) << "no topic selected";
  states.SetState(kSXDStateNothing);

  // The feedback runs from the topic's centre to the pointer and clears the marks at its end.
  k.Step([&] { k.dm->Select(topic); });
  k.dm->OnUserDragBegin();
  // Before any move the reference is the centre: 100 + 80/2 = 140 and 100 + 40/2 = 120.
  EXPECT_EQ(k.dm->GetDragReference(), (SXPointD{140, 120}));
  host.invalidated.clear();
  k.dm->OnUserDragMove(0, {300, 50});
  EXPECT_EQ(k.dm->GetDragReference(), (SXPointD{300, 50}));
  EXPECT_FALSE(host.invalidated.empty());
  // Set by hand so that the end of the drag has a mark to clear.
  topic->SetHover(true);
  k.dm->OnUserDragEnd();
  EXPECT_FALSE(topic->IsHover());
  // Attached only now, so the single event counted below comes from the drop alone.
  ideora::test::EventRecorder events;
  k.dm->GetEventManager().AttachListener(&events);
  k.dm->OnUserDragDrop(0, {300, 50});
  auto ends = events.Of<CSXDDrawKernelEventEndUserDrag>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]->first, static_cast<ISXDDrawing*>(topic));
  EXPECT_DOUBLE_EQ(ends[0]->x, 300);
  // The recorder and the host are destroyed before the kernel, so the manager must let go of both
  // first.
  k.dm->GetEventManager().DetachListener(&events);
  k.dm->SetPlatformController(nullptr);
}

}  // namespace
