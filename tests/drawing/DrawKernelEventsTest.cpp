// Delivery of draw-kernel events in batches and passes, ownership of refused events, and the
// point copy of a release on empty space.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "tests/drawing/DrawingTestSupport.h"

namespace {

using ideora::test::DrawKernelFixture;

// An event that counts the live instances, so a leak or a double free shows.
class CountedEvent : public CSXDDrawKernelEventT<CountedEvent, kSXDEventChangeSelection> {
 public:
  explicit CountedEvent(int tag) : tag(tag) { ++live; }
  // The copy has to count itself, because its destructor takes one off. Without this constructor a
  // cloned and freed event would leave the count one too low.
  CountedEvent(const CountedEvent& other) : CSXDDrawKernelEventT(other), tag(other.tag) { ++live; }
  ~CountedEvent() override { --live; }
  int tag;
  static int live;
};
int CountedEvent::live = 0;

struct Recorder : CSXDDrawKernelEventListener {
  std::vector<std::string> log;
  // Optional hook that lets a test act in the middle of a delivery. It runs after the event is
  // logged, so the event stands in the log before whatever the hook sets off.
  std::function<void(CountedEvent&)> onEvent;
  int OnEventsBegin(const Group& g) override {
    log.push_back("begin" + std::to_string(g.size()));
    return 0;
  }
  int OnEventsEnd(const Group&) override {
    log.push_back("end");
    return 0;
  }
  int OnEvent(Event& e) override {
    // Counted events are logged by tag, as "e1" for example. One of another class has no tag and
    // is logged by its type code instead.
    auto* c = dynamic_cast<CountedEvent*>(&e);
    log.push_back(c ? "e" + std::to_string(c->tag) : "type" + std::to_string(e.GetID()));
    if (c && onEvent) onEvent(*c);
    return 0;
  }
  // This pair frames a whole delivery, while the begin and end calls above frame each batch within
  // it. A delivery of two batches logs "delivery" once and "begin" twice.
  int OnDispatchBegin() override {
    log.push_back("delivery");
    return 0;
  }
  int OnDispatchEnd() override {
    log.push_back("done");
    return 0;
  }
};

class DrawKernelEvents : public ::testing::Test {
 protected:
  // The counter is static and outlives a test, so it is reset here; a failure in one test would
  // otherwise carry over to the next.
  void SetUp() override { CountedEvent::live = 0; }
  // Runs after the test body's locals are gone, the kernel among them. Events still queued when
  // their manager is destroyed must have been freed too.
  void TearDown() override { EXPECT_EQ(CountedEvent::live, 0); }
};

TEST_F(DrawKernelEvents, DefaultDeliveryHandsOverOneBatchAndFreesRefusedPosts) {
  DrawKernelFixture f;
  CSXDDrawKernelEventManager& events = f.dm->GetEventManager();
  Recorder a, b;
  events.AttachListener(&a);
  events.AttachListener(&b);
  int reposts = 0;
  a.onEvent = [&](CountedEvent& e) {
    // Reposts carry tags from 10 up. Ignoring them would stop the chain if one were delivered
    // after all.
    if (e.tag >= 10) return;
    // Refused while delivering: freed at once, and no nested delivery starts.
    f.dm->PostEvent(new CountedEvent(e.tag + 10), true);
    ++reposts;
    EXPECT_TRUE(events.IsDelivering());
  };
  // With false the event just waits in the queue, which the count of two live events confirms
  // before DispatchPending is called.
  f.dm->PostEvent(new CountedEvent(1), false);
  f.dm->PostEvent(new CountedEvent(2), false);
  EXPECT_EQ(CountedEvent::live, 2);
  events.DispatchPending();
  // Both events arrive in one batch, hence "begin2", and the reposts 11 and 12 leave no trace in
  // either log.
  const std::vector<std::string> expected{"delivery", "begin2", "e1", "e2", "end", "done"};
  EXPECT_EQ(a.log, expected);
  EXPECT_EQ(b.log, expected);
  // One repost for each of the two events; just the first listener has the hook.
  EXPECT_EQ(reposts, 2);
  EXPECT_EQ(CountedEvent::live, 0);
  EXPECT_FALSE(events.IsDelivering());
  EXPECT_FALSE(events.HasPendingEvents());
}

TEST_F(DrawKernelEvents, PassesWithKeepDeliveringStopAtThePassLimit) {
  struct Case {
    const char* name;
    bool keep;
    bool budget;
    int passes;  // batches delivered
  };
  const Case cases[] = {
      {"one batch by default", false, false, 1},
      {"keep-delivering", true, false, CSXDDrawKernelEventManager::kPassLimit},
      {"budget mode", false, true, CSXDDrawKernelEventManager::kPassLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawKernelFixture f;
    CSXDDrawKernelEventManager& events = f.dm->GetEventManager();
    events.SetKeepDelivering(c.keep);
    events.SetBudgetMode(c.budget);
    // Lets events posted during a delivery into the queue. With the default they are refused and
    // freed, as in the test before, and there would be no second pass to limit.
    events.SetDropWhileDelivering(false);
    Recorder r;
    events.AttachListener(&r);
    // Every event posts its successor: a listener that never stops.
    r.onEvent = [&](CountedEvent& e) { f.dm->PostEvent(new CountedEvent(e.tag + 1), true); };
    // Posting with true delivers before the call returns, so no separate dispatch is needed and
    // the log is complete on the next line.
    f.dm->PostEvent(new CountedEvent(0), true);
    std::vector<std::string> expected{"delivery"};
    // Pass i delivers the event tagged i, which the one before it posted. In the default case this
    // leaves a single batch with e0, and the event tagged 1 is accepted but not delivered.
    for (int i = 0; i < c.passes; ++i) {
      expected.insert(expected.end(), {"begin1", "e" + std::to_string(i), "end"});
    }
    expected.push_back("done");
    EXPECT_EQ(r.log, expected);
    // What the last pass posted is freed undelivered.
    EXPECT_EQ(CountedEvent::live, 0);
    EXPECT_FALSE(events.HasPendingEvents());
  }
}

TEST_F(DrawKernelEvents, KeepDeliveringEndsWhenNothingIsPostedAndSkippedListenersWaitOnePass) {
  DrawKernelFixture f;
  CSXDDrawKernelEventManager& events = f.dm->GetEventManager();
  events.SetKeepDelivering(true);
  events.SetDropWhileDelivering(false);
  Recorder poster, quiet;
  events.AttachListener(&poster);
  events.AttachListener(&quiet);
  poster.onEvent = [&](CountedEvent& e) {
    // Just the first event posts another. The second pass adds nothing to the queue, so the
    // delivery ends by itself, well before a limit is needed.
    if (e.tag == 0) f.dm->PostEvent(new CountedEvent(1), true);
  };
  // The listener suspends itself while it handles an event. It still gets the end of the batch it
  // is in.
  quiet.onEvent = [&](CountedEvent&) { quiet.SetSuspended(true); };
  f.dm->PostEvent(new CountedEvent(0), true);
  EXPECT_EQ(poster.log, (std::vector<std::string>{"delivery", "begin1", "e0", "end", "begin1", "e1",
                                                  "end", "done"}));
  // Skipped after its first event: no second batch, no end of delivery; skipping ends with it.
  EXPECT_EQ(quiet.log, (std::vector<std::string>{"delivery", "begin1", "e0", "end"}));
  EXPECT_FALSE(quiet.IsSuspended());
}

TEST_F(DrawKernelEvents, EveryEventClassAnswersItsCodeAndCopiesItsRecord) {
  // The event is given the address of this byte, so it is declared before the list and outlives
  // the events in it.
  uint8_t vetoByte = 0;
  // Built ahead of the list because it needs an entry added. It goes in at index 1, where the
  // check at the end of the test looks for it.
  auto move = std::make_unique<CSXDDrawKernelEventMoveDrawing>();
  move->AddEntry(nullptr, 3.0, 4.0);
  std::vector<std::unique_ptr<CSXDDrawKernelEvent>> all;
  all.emplace_back(new CSXDDrawKernelEventResizeDrawing(nullptr, 5.0, 6.0));
  all.emplace_back(std::move(move));
  all.emplace_back(new CSXDDrawKernelEventBeforeEndMoving(1.0, 2.0, 2, &vetoByte));
  all.emplace_back(new CSXDDrawKernelEventMovingDrawing(7.0, 8.0));
  all.emplace_back(new CSXDDrawKernelEventClickOnFreeSpace(1.0, 1.0, 4));
  all.emplace_back(new CSXDTopicIconClickEvent(nullptr, 3));
  all.emplace_back(new CSXDTopicTaskInfoButtonClick(nullptr));
  all.emplace_back(new CSXDTopicTaskNoteButtonClick(nullptr));
  all.emplace_back(new CSXDTopicHyperlinkButtonClick(nullptr));
  all.emplace_back(new CSXDTopicShowHideButtonClick(nullptr));
  all.emplace_back(new CSXDDrawKernelEventTopicUdpateImage(nullptr, 1.0, 2.0));
  all.emplace_back(new CSXDDrawKernelEventChangeSelection());
  all.emplace_back(new CSXDDrawKernelEventEndUserDrag(nullptr, 1.0, 2.0));
  all.emplace_back(new CSXDDrawKernelEventMouseRightUp(1.0, 2.0, nullptr));
  all.emplace_back(new CSXDDrawKernelEventAddRelation(nullptr, nullptr));
  all.emplace_back(new CSXDDrawKernelEventDelRelation(nullptr, nullptr));
  all.emplace_back(new CSXDDrawKernelEventUpdateRelationSource(nullptr, nullptr, nullptr));
  all.emplace_back(new CSXDDrawKernelEventUpdateRelationDestination(nullptr, nullptr, nullptr));
  // Must stay in the same order as the list above, since the two are compared index by index. The
  // sequence goes from 4 straight to 6.
  const int codes[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  // Stops the test on a mismatch, as the loop would otherwise read past the end of the codes.
  ASSERT_EQ(all.size(), std::size(codes));
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(codes[i]);
    EXPECT_EQ(all[i]->GetID(), codes[i]);
    EXPECT_TRUE(all[i]->IsKindOf(static_cast<CSXDDrawKernelEventEnum>(codes[i])));
    // The counter-check to the line above: an event that claimed to be of every kind would pass
    // there, but must not pass as a resize unless its code is 0.
    EXPECT_FALSE(all[i]->IsKindOf(kSXDEventResizeDrawing) && codes[i] != 0);
    std::unique_ptr<CSXDDrawKernelEvent> copy(all[i]->Clone());
    EXPECT_EQ(copy->GetID(), codes[i]);
  }
  std::unique_ptr<CSXDDrawKernelEvent> copy(all[1]->Clone());
  // Casting to a reference throws if the clone came back as another class, so a copy cut down to
  // its base cannot go unnoticed.
  const auto& entries = dynamic_cast<CSXDDrawKernelEventMoveDrawing&>(*copy).GetEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].x, 3.0);
  EXPECT_EQ(entries[0].y, 4.0);
}

// The manager goes away with the draw manager a listener destroys: the delivery stops there.
TEST_F(DrawKernelEvents, AListenerThatDestroysTheKernelEndsTheDelivery) {
  auto f = std::make_unique<DrawKernelFixture>();
  Recorder r, later;
  f->dm->GetEventManager().AttachListener(&r);
  f->dm->GetEventManager().AttachListener(&later);
  r.onEvent = [&](CountedEvent&) {
    // The order matters: the platform controller is detached while the draw manager still exists,
    // and the fixture's pointer is cleared before the kernel is reset, so it does not point at a
    // destroyed manager.
    f->dm->SetPlatformController(nullptr);
    f->dm = nullptr;
    f->kernel.reset();
  };
  // A separate pointer, because the hook clears the fixture's own one during the dispatch below.
  CSXDDrawManager* dm = f->dm;
  dm->PostEvent(new CountedEvent(1), false);
  dm->PostEvent(new CountedEvent(2), false);
  // The manager is gone when this call returns, so nothing after it may use dm. The dispatch
  // itself must not touch its members either once the listener has come back.
  dm->GetEventManager().DispatchPending();
  // The log breaks off at the first event: no second one, no end of the batch and no end of the
  // delivery. The event that was not delivered must still be freed, which TearDown checks.
  EXPECT_EQ(r.log, (std::vector<std::string>{"delivery", "begin2", "e1"}));
  // The second listener may have heard the start of the delivery or nothing at all; both are
  // accepted. A batch must not reach it after the first listener destroyed the manager.
  EXPECT_TRUE(later.log.empty() || later.log == std::vector<std::string>{"delivery"});
}

// A listener of the release question that keeps the copy, or only looks at it.
struct ReleaseListener : CSXListener {
  // Taking the copy and answering the question are separate switches, so a listener can answer yes
  // and still leave the copy to its sender.
  bool claim = false;
  bool answer = false;
  std::unique_ptr<SXPointD> kept;
  SXPointD seen;
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    auto* m = SXCastTo<CSXDrawKernelNotificationMessage>(n);
    if (!m || m->GetCode() != CSXDrawKernelNotificationMessage::kFloatingTopic) return false;
    auto* copy = static_cast<SXDOwnedPoint*>(m->GetPayload());
    // Peek looks at the point and leaves its ownership alone. It comes before Claim, which hands
    // the point over to this listener.
    if (copy->Peek()) seen = *copy->Peek();
    if (claim) kept = copy->Claim();
    if (answer) m->SetAnswer(1);
    return answer;
  }
};

TEST_F(DrawKernelEvents, AReleaseCopyIsKeptByItsClaimantOrFreedByItsSender) {
  struct Case {
    bool claim;
    bool answer;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(c.claim);
    DrawKernelFixture f;
    ReleaseListener l;
    l.claim = c.claim;
    l.answer = c.answer;
    f.dm->AddListener(&l);
    // The function returns what the listener answered, whether or not the copy was claimed.
    EXPECT_EQ(SXDNotifyReleaseOnFreeSpace(*f.dm, {12.0, 34.0}), c.answer);
    EXPECT_EQ(l.seen, (SXPointD{12.0, 34.0}));
    // Under ASan an unclaimed copy that nobody frees shows as a leak.
    EXPECT_EQ(l.kept != nullptr, c.claim);
    if (l.kept) {
      EXPECT_EQ(*l.kept, (SXPointD{12.0, 34.0}));
    }
    // The listener is a local declared after the fixture, so it has to be taken off before it is
    // destroyed ahead of the manager.
    f.dm->RemoveListener(&l);
  }
}

}  // namespace
