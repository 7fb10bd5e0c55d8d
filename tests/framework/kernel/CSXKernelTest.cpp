/*
 * Pins down how a kernel groups changes into undo steps and delivers their events, and how event
 * managers and the message broadcaster behave when listeners interfere. Changes are made between
 * BeginChange and EndChange; the end of the outermost bracket runs the kernel-side listeners until
 * they post nothing more, then the view side, and leaves one step in the history. Tests compare
 * object states as text from Dump and deliveries as text from the logging listeners. The later
 * tests drive an event manager or broadcaster without a kernel.
 */
#include "framework/kernel/CSXKernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/SXMessageBox.h"
#include "tests/framework/kernel/KernelTestObjects.h"

using namespace ideora::test;

namespace {

// Every alive object of the kernel as text: the state undo and redo must restore.
std::string Dump(CSXObjectManager& om) {
  std::string out;
  om.ForEachObject([&](CSXObject* o) {
    // A deleted object stays in the store while undo can revive it. Skipping it lets the text
    // before a creation equal the text after that creation is undone.
    if (!o->IsAlive()) return;
    out += std::to_string(o->GetID()) + ":" + std::to_string(o->GetClassID());
    if (auto* item = dynamic_cast<CTestItem*>(o)) {
      CTestItemProp* s = item->State();
      out += " v" + std::to_string(s->value) + " " + SXToUtf8(s->name) + " ->" +
             std::to_string(s->link.GetID()) + " [";
      for (auto& r : s->refs) out += std::to_string(r.GetID()) + ",";
      out += "]";
    }
    if (auto* m = dynamic_cast<CTestManager*>(o)) {
      auto* s = static_cast<CTestManagerProp*>(m->GetCurrentState());
      out += " items";
      // The ids are written in list order, so undo has to restore the order of the items as well
      // as the set of them.
      for (auto& r : s->items) out += " " + std::to_string(r.GetID());
    }
    out += "\n";
  });
  return out;
}

// Records what a listener receives: "<" group begin, event ids, ">" group end.
class EventLog : public CSXEventListenerT<CSXEventEnum> {
 public:
  int OnEventsBegin(const Group&) override {
    log += "<";
    return 0;
  }
  int OnEventsEnd(const Group&) override {
    log += ">";
    return 0;
  }
  int OnEvent(Event& e) override {
    log += std::to_string(e.GetID()) + " ";
    // Runs after the id is logged, so whatever the hook posts shows up later in the text than the
    // event that caused it.
    if (onEvent) onEvent(e);
    return 0;
  }
  // Square brackets frame a whole dispatch, which may hold several groups: "[<28928 ><28928 >]" is
  // one dispatch that ran two passes.
  int OnDispatchBegin() override {
    log += "[";
    return 0;
  }
  int OnDispatchEnd() override {
    log += "]";
    return 0;
  }
  std::string log;
  std::function<void(Event&)> onEvent;
};

// Counts events; may run an action on the first one.
class EventLogOnce : public CSXEventListenerT<CSXEventEnum> {
 public:
  int OnEvent(Event&) override {
    ++events;
    if (onEvent) {
      // The action is moved to a local and the member cleared before the call, because the action
      // may delete this listener. The running closure then does not die with it, and nothing after
      // the call touches a member.
      auto action = std::move(onEvent);
      onEvent = nullptr;
      action();
    }
    return 0;
  }
  int events = 0;
  std::function<void()> onEvent;
};

class KernelTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts with its own kernel and
  // history. The store already holds two managers, which the alive counts below include.
  TestKernel k;
};

TEST_F(KernelTest, NestedBracketsMakeOneStepAndAnEmptyStepNone) {
  CSXKernel& kernel = *k.kernel;
  kernel.BeginChange();
  CTestItem* a = k.manager->AddItem(1);
  kernel.BeginChange();
  CTestItem* b = k.manager->AddItem(2);
  kernel.EndChange();
  // The inner end only lowers the depth. The step enters the history when the outermost bracket
  // ends.
  EXPECT_FALSE(k.undo.CanUndo());
  kernel.EndChange();
  EXPECT_EQ(k.undo.GetUndoCount(), 1);
  kernel.BeginChange();
  kernel.EndChange();
  EXPECT_EQ(k.undo.GetUndoCount(), 1);
  k.undo.Undo();
  // Undoing a creation leaves the object in the store for redo, so both pointers may still be
  // followed.
  EXPECT_FALSE(a->IsAlive());
  EXPECT_FALSE(b->IsAlive());
}

TEST_F(KernelTest, CreateChangeDeleteUndoAndRedoToEqualStates) {
  // The texts are taken at the start, after both creations, after the change and after the
  // deletion. Each AddItem outside a bracket is a step of its own, so two undos or redos lie
  // between dumps[0] and dumps[1].
  std::vector<std::string> dumps{Dump(k.Objects())};
  CTestItem* a = k.manager->AddItem(1);
  CTestItem* b = k.manager->AddItem(2);
  dumps.push_back(Dump(k.Objects()));
  k.kernel->BeginChange();
  a->State()->name = u"first";
  a->State()->link = b;
  // The items refer to each other and b also to itself, so undoing the deletion of a must bring
  // back its references as well as its values.
  b->State()->refs = {a, b};
  k.kernel->EndChange();
  dumps.push_back(Dump(k.Objects()));
  k.manager->DeleteItem(a);
  dumps.push_back(Dump(k.Objects()));
  ASSERT_EQ(k.undo.GetUndoCount(), 4);  // two creations, one change, one deletion

  k.undo.Undo();
  EXPECT_EQ(Dump(k.Objects()), dumps[2]);
  k.undo.Undo();
  EXPECT_EQ(Dump(k.Objects()), dumps[1]);
  k.undo.Undo();
  k.undo.Undo();
  EXPECT_EQ(Dump(k.Objects()), dumps[0]);
  k.undo.Redo();
  k.undo.Redo();
  EXPECT_EQ(Dump(k.Objects()), dumps[1]);
  k.undo.Redo();
  EXPECT_EQ(Dump(k.Objects()), dumps[2]);
  k.undo.Redo();
  EXPECT_EQ(Dump(k.Objects()), dumps[3]);
}

TEST_F(KernelTest, CancelOfTheOutermostBracketDiscardsTheStepAndItsNewObjects) {
  CTestItem* kept = k.manager->AddItem(1);
  const std::string before = Dump(k.Objects());
  EventLog log;
  // Attached after the first item is added, so the log could only show events of the cancelled
  // bracket.
  k.kernel->GetEventManager()->AttachListener(&log);
  k.kernel->BeginChange();
  kept->State()->value = 99;
  CTestItem* fresh = k.manager->AddItem(2);
  // The id is saved because the cancel destroys the object, after which the pointer must not be
  // followed. The same holds for the other saved ids in these tests.
  const int32_t freshId = fresh->GetID();
  k.kernel->CancelChange();
  EXPECT_EQ(k.Objects().FindObject(freshId), nullptr);
  EXPECT_EQ(Dump(k.Objects()), before);
  EXPECT_EQ(log.log, "");  // a cancelled bracket delivers nothing
  EXPECT_EQ(k.undo.GetUndoCount(), 1);
  EXPECT_EQ(k.kernel->GetChangeDepth(), 0);
}

// A listener that cannot carry a change through refuses it: the whole step is cancelled at the
// bracket's end, the caller told, and the kernel takes the next change as usual.
TEST_F(KernelTest, ARefusedChangeIsCancelledWholeAndReported) {
  CTestItem* kept = k.manager->AddItem(1);
  const std::string before = Dump(k.Objects());
  // Receives the message box that reports the refusal, so it can be counted instead of shown.
  CSXHeadlessMessageBoxPresenter presenter;
  CSXMessageBoxPresenterScope scope(&presenter);
  EventLogOnce refuser;
  // Refuses only at the first event it gets, which is why the second bracket goes through. It must
  // be attached after the first item is added, or that creation would be the one refused.
  refuser.onEvent = [this] { k.kernel->RefuseChange(u"refused"); };
  k.kernel->GetEventManager()->AttachListener(&refuser);
  k.kernel->RefuseChange(u"outside a dispatch");  // ignored
  k.kernel->BeginChange();
  kept->State()->value = 99;
  const int32_t freshId = k.manager->AddItem(2)->GetID();
  EXPECT_FALSE(k.kernel->EndChange());
  ASSERT_GT(refuser.events, 0);
  EXPECT_EQ(k.Objects().FindObject(freshId), nullptr);
  EXPECT_EQ(Dump(k.Objects()), before);
  EXPECT_EQ(k.undo.GetUndoCount(), 1);
  EXPECT_EQ(k.kernel->GetChangeDepth(), 0);
  ASSERT_EQ(presenter.Requests().size(), 1u);
  EXPECT_FALSE(k.kernel->IsDispatching());

  k.kernel->BeginChange();
  kept->State()->value = 7;
  k.manager->AddItem(3);
  EXPECT_TRUE(k.kernel->EndChange());
  EXPECT_EQ(kept->State()->value, 7);
  EXPECT_EQ(k.undo.GetUndoCount(), 2);
  EXPECT_EQ(presenter.Requests().size(), 1u);
  k.kernel->GetEventManager()->DetachListener(&refuser);
}

// Only the outermost bracket can discard. The inner cancel merely closes its level, so the value 2
// written inside it stays and becomes part of the single step.
TEST_F(KernelTest, AnInnerCancelCancelsNothing) {
  k.kernel->BeginChange();
  CTestItem* a = k.manager->AddItem(1);
  k.kernel->BeginChange();
  a->State()->value = 2;
  k.kernel->CancelChange();
  k.kernel->EndChange();
  EXPECT_TRUE(a->IsAlive());
  EXPECT_EQ(a->State()->value, 2);
  EXPECT_EQ(k.undo.GetUndoCount(), 1);
}

TEST_F(KernelTest, AnObjectCreatedAndDeletedInOneStepIsGoneForGood) {
  CTestItem* kept = k.manager->AddItem(1);
  k.kernel->BeginChange();
  CTestItem* temp = k.manager->AddItem(2);
  const int32_t tempId = temp->GetID();
  k.manager->DeleteItem(temp);
  kept->State()->value = 5;
  k.kernel->EndChange();
  // No step can revive an object that was both created and deleted within it, so it is destroyed
  // when the bracket ends instead of being kept for undo.
  EXPECT_EQ(k.Objects().FindObject(tempId), nullptr);
  k.undo.Undo();
  k.undo.Redo();
  k.undo.Undo();
  EXPECT_EQ(k.Objects().FindObject(tempId), nullptr);
  EXPECT_EQ(k.Objects().GetAliveCount(), 3u);  // the two managers and the kept item
  // Nothing of it is stored either.
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { k.Objects().Serialize(ar); });
  EXPECT_EQ(bytes[4], 3);
}

TEST_F(KernelTest, TheLimitDropsOldStepsAndDestroysObjectsOnlyTheyCouldRevive) {
  // With room for two steps, the history after the deletion holds the victim's creation and its
  // deletion. Setting 10 pushes out the creation, and setting 11 pushes out the deletion. Nothing
  // can then revive the victim, so it is destroyed, and the two undos go from 11 to 10 and from 10
  // to 1.
  k.undo.SetLimit(2);
  CTestItem* kept = k.manager->AddItem(1);
  CTestItem* victim = k.manager->AddItem(2);
  const int32_t victimId = victim->GetID();
  k.manager->DeleteItem(victim);
  EXPECT_NE(k.Objects().FindObject(victimId), nullptr);  // undo can still bring it back
  k.kernel->BeginChange();
  kept->State()->value = 10;
  k.kernel->EndChange();
  EXPECT_NE(k.Objects().FindObject(victimId), nullptr);
  k.kernel->BeginChange();
  kept->State()->value = 11;
  k.kernel->EndChange();
  EXPECT_EQ(k.undo.GetUndoCount(), 2);
  EXPECT_EQ(k.Objects().FindObject(victimId), nullptr);  // its deletion left the history
  k.undo.Undo();
  k.undo.Undo();
  EXPECT_EQ(kept->State()->value, 1);
  EXPECT_FALSE(k.undo.CanUndo());
}

TEST_F(KernelTest, EventsArriveInPostingOrderOncePerGroup) {
  EventLog kernelSide, viewSide;
  k.kernel->GetKernelEventManager()->AttachListener(&kernelSide);
  k.kernel->GetEventManager()->AttachListener(&viewSide);
  k.kernel->BeginChange();
  CTestItem* a = k.manager->AddItem(1);
  k.manager->AddItem(2);
  k.manager->DeleteItem(a);
  EXPECT_EQ(kernelSide.log, "");
  k.kernel->EndChange();
  // 28928 is 0x7100, posted for an added item, and 28929 is 0x7101, posted for a deleted one. The
  // item that was added and deleted in the same bracket still has both its events delivered.
  EXPECT_EQ(kernelSide.log, "[<28928 28928 28929 >]");
  EXPECT_EQ(viewSide.log, "[<28928 28928 28929 >]");
}

TEST_F(KernelTest, ListenerChangesJoinTheStepAndArriveInALaterPass) {
  EventLog kernelSide, viewSide;
  k.kernel->GetKernelEventManager()->AttachListener(&kernelSide);
  k.kernel->GetEventManager()->AttachListener(&viewSide);
  int added = 0;
  kernelSide.onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    // Each of the first three additions makes one more item.
    if (e.GetID() == 0x7100 && added < 3) {
      ++added;
      k.manager->AddItem(100 + added);
    }
  };
  k.manager->AddItem(1);
  // An event posted during a pass waits for the next one, so the first item and the three it sets
  // off arrive as four groups of one.
  EXPECT_EQ(kernelSide.log, "[<28928 ><28928 ><28928 ><28928 >]");
  // The views get copies of all four, queued while the kernel side ran its passes.
  EXPECT_EQ(viewSide.log, "[<28928 28928 28928 28928 >]");
  EXPECT_EQ(k.undo.GetUndoCount(), 1);  // one step with all four items
  k.undo.Undo();
  EXPECT_EQ(k.Objects().GetAliveCount(), 2u);  // the two managers
}

TEST_F(KernelTest, AKernelSideChainLongerThanTenThousandPassesRunsToItsEnd) {
  // A chain of linked tasks moves one task per pass: 20,000 links need as many passes.
  CTestItem* item = k.manager->AddItem(1);
  int passes = 0;
  // A local struct cannot use the test's local variables directly, so it is handed pointers to
  // them.
  struct Chain : CSXEventListenerT<CSXEventEnum> {
    int* passes = nullptr;
    CSXKernel* kernel = nullptr;
    int OnEvent(Event& e) override {
      // The id is tested first, so only chain events are counted. The 20,000th event posts
      // nothing, which ends the chain at exactly that number.
      if (e.GetID() == 0x7300 && ++*passes < 20000) {
        kernel->GetKernelEventManager()->AddEvent(new CTestEvent(0x7300, 0), false);
      }
      return 0;
    }
  } chain;
  chain.passes = &passes;
  chain.kernel = k.kernel.get();
  k.kernel->GetKernelEventManager()->AttachListener(&chain);
  k.kernel->BeginChange();
  item->State()->value = 2;
  k.kernel->GetKernelEventManager()->AddEvent(new CTestEvent(0x7300, 0), false);
  EXPECT_TRUE(k.kernel->EndChange());
  EXPECT_EQ(passes, 20000);
  k.kernel->GetKernelEventManager()->DetachListener(&chain);
}

TEST_F(KernelTest, TheSecondaryManagerStopsAfterFourPassesAndDropsTheRest) {
  EventLog view;
  k.kernel->GetEventManager()->AttachListener(&view);
  int posted = 0;
  // A view that posts a new event for every event it gets, for ever.
  view.onEvent = [&](CSXEventT<CSXEventEnum>&) {
    ++posted;
    k.kernel->GetEventManager()->AddEvent(new CTestEvent(0x7200, 0), false);
  };
  k.manager->AddItem(1);
  // Each pass delivers one event, whose handler posts one more for the next pass. The event posted
  // in the fourth pass is dropped, so nothing is pending afterwards.
  EXPECT_EQ(posted, 4);
  EXPECT_FALSE(k.kernel->GetEventManager()->HasPendingEvents());
}

TEST_F(KernelTest, TheSecondaryManagerAcceptsAtMostItsBudgetWhileDispatching) {
  EventLog view;
  k.kernel->GetEventManager()->AttachListener(&view);
  bool flooded = false;
  int received = 0;
  view.onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (e.GetID() == 0x7200) ++received;
    // Without this flag every delivered event would post another 20,000.
    if (flooded) return;
    flooded = true;
    for (int i = 0; i < 20000; ++i) {
      k.kernel->GetEventManager()->AddEvent(new CTestEvent(0x7200, i), false);
    }
  };
  k.manager->AddItem(1);
  // Of the 20,000 events posted in the first pass, 10,000 are accepted and delivered in the next.
  // The event of the added item has another id and is not counted.
  EXPECT_EQ(received, 10000);
}

TEST_F(KernelTest, AListenerAttachedDuringADispatchWaitsForTheNextGroup) {
  EventLog first, late;
  k.kernel->GetEventManager()->AttachListener(&first);
  first.onEvent = [&](CSXEventT<CSXEventEnum>&) {
    // This runs again for the second item, when the listener is already attached. The final log
    // shows each call once, so a repeated attach adds nothing.
    k.kernel->GetEventManager()->AttachListener(&late);
  };
  k.manager->AddItem(1);
  // Having joined in the middle of a group, the listener misses the dispatch's start and the rest
  // of that group, but does receive the dispatch's end.
  EXPECT_EQ(late.log, "]");
  k.manager->AddItem(2);
  EXPECT_EQ(late.log, "][<28928 >]");
}

TEST_F(KernelTest, UnbalancedEndsAndCancelsAreIgnored) {
  EXPECT_FALSE(k.kernel->EndChange());
  k.kernel->CancelChange();
  // The depth must stay at 0 and not fall below it. The item added next still makes a normal step.
  EXPECT_EQ(k.kernel->GetChangeDepth(), 0);
  k.manager->AddItem(1);
  EXPECT_EQ(k.undo.GetUndoCount(), 1);
}

TEST(KernelMessageTest, TheFirstEnabledHandlerAnswers) {
  struct Handler : ISXKernelMessageListener {
    explicit Handler(bool answer) : answer(answer) {}
    bool OnKernelMessage(SXKernelMessage&) override {
      ++calls;
      return answer;
    }
    bool answer;
    int calls = 0;
  };
  CSXKernelMessageBroadcaster broadcaster;
  Handler disabled(true), no(false), yes(true), after(true);
  disabled.SetEnabled(false);
  for (Handler* h : {&disabled, &no, &yes, &after}) broadcaster.AddObserver(h);
  SXKernelMessage message{0x1000};
  EXPECT_TRUE(broadcaster.DispatchToFirstHandler(message));
  // The disabled handler is passed over, `no` is asked and declines, `yes` answers, and `after` is
  // then not asked, which makes two calls.
  EXPECT_EQ(disabled.calls + no.calls + yes.calls + after.calls, 2);
  {
    Handler gone(true);
    broadcaster.AddObserver(&gone);
  }
  // The fifth observer removed itself when its scope ended, which leaves the four added before.
  EXPECT_EQ(broadcaster.GetObservers().size(), 4u);
}

TEST(KernelMessageTest, AnObserverDestroyedBeforeItsTurnIsSkippedHoweverManyThereAre) {
  struct Handler : ISXKernelMessageListener {
    bool OnKernelMessage(SXKernelMessage&) override {
      ++calls;
      if (action) action();
      return answer;
    }
    std::function<void()> action;
    bool answer = false;
    int calls = 0;
  };
  // Either side of the count a delivery copies on the stack.
  for (size_t count : {3u, 8u, 9u, 20u}) {
    SCOPED_TRACE(count);
    // Declared before the handlers, so they are destroyed first and can still remove themselves
    // from it.
    CSXKernelMessageBroadcaster broadcaster;
    std::vector<std::unique_ptr<Handler>> handlers;
    for (size_t i = 0; i < count; ++i) {
      handlers.push_back(std::make_unique<Handler>());
      broadcaster.AddObserver(handlers.back().get());
    }
    handlers.back()->answer = true;
    // Destroys the last handler but one while the first is being called. With three handlers that
    // is the very next in line. The reset leaves an empty slot, so the other indices do not shift.
    handlers.front()->action = [&] { handlers[count - 2].reset(); };
    SXKernelMessage message{0x1000};
    EXPECT_TRUE(broadcaster.DispatchToFirstHandler(message));
    int calls = 0;
    for (const auto& h : handlers) calls += h ? h->calls : 0;
    // Only the last handler answers true, so delivery runs through the whole list and calls
    // everyone but the destroyed one: 2 calls for a count of 3.
    EXPECT_EQ(calls, static_cast<int>(count) - 1);
    EXPECT_EQ(broadcaster.GetObservers().size(), count - 1);
  }
}

}  // namespace

namespace {

// Handles events through a subscription table instead of overriding OnEvent. OnEvent passes on
// what the handler for the event's id returns. The cast relies on 0x7100 being sent only as a
// CTestEvent.
class Subscriber : public CSXEventListenerT<CSXEventEnum> {
 public:
  Subscriber() {
    Subscribe(0x7100, [this](Event& e) {
      added.push_back(static_cast<CTestEvent&>(e).GetItem());
      return 1;
    });
  }
  std::vector<int32_t> added;
};

TEST(EventManagerTest, SubscriptionTablesAnswerMinusOneForOtherEvents) {
  Subscriber s;
  CTestEvent add(0x7100, 5), remove(0x7101, 5);
  EXPECT_EQ(s.OnEvent(add), 1);
  // An id without a subscription gives -1, which keeps it apart from the 0 that handlers here
  // commonly return.
  EXPECT_EQ(s.OnEvent(remove), -1);
  EXPECT_EQ(s.added, std::vector<int32_t>{5});
}

TEST(EventManagerTest, AHistoryKeepsDeliveredEventsById) {
  CSXEventManagerT<CSXEventEnum> manager(true);
  manager.AddEvent(new CTestEvent(0x7100, 1), false);
  manager.AddEvent(new CTestEvent(0x7100, 2), false);
  // Passing true delivers this event together with the two queued before it, so the history holds
  // all three and nothing is pending.
  manager.AddEvent(new CTestEvent(0x7101, 1), true);
  ASSERT_NE(manager.GetHistory(), nullptr);
  EXPECT_EQ(manager.GetHistory()->at(0x7100).size(), 2u);
  EXPECT_EQ(manager.GetHistory()->at(0x7101).size(), 1u);
  EXPECT_FALSE(manager.HasPendingEvents());
}

TEST(EventManagerTest, AListenerDestroyedWhileHandlingIsNotCalledAgain) {
  CSXEventManagerT<CSXEventEnum> manager;
  // Lives on the heap because its own action deletes it, during the first of two events in one
  // group. It must not be called for the second, while the survivor gets both.
  auto* doomed = new EventLogOnce();
  EventLogOnce survivor;
  manager.AttachListener(doomed);
  manager.AttachListener(&survivor);
  doomed->onEvent = [&] { delete doomed; };
  manager.AddEvent(new CTestEvent(0x7100, 1), false);
  manager.AddEvent(new CTestEvent(0x7100, 2), true);
  EXPECT_EQ(survivor.events, 2);
  EXPECT_FALSE(manager.HasListener(doomed));
}

// Writes each group it receives as "<items>": what a listener saw, and in which order.
class GroupLog : public CSXEventListenerT<CSXEventEnum> {
 public:
  // The group is written three ways, by its items at the start, by the events as they come and by
  // its size at the end. "<123:123:3>" means that all three agree.
  int OnEventsBegin(const Group& group) override {
    log += "<";
    for (Event* e : group) log += std::to_string(static_cast<CTestEvent*>(e)->GetItem());
    log += ":";
    return 0;
  }
  int OnEvent(Event& e) override {
    log += std::to_string(static_cast<CTestEvent&>(e).GetItem());
    if (onEvent) {
      // The action is used once. A case that posts an event would otherwise post another for each
      // event it received.
      auto action = std::move(onEvent);
      onEvent = nullptr;
      action();
    }
    return 0;
  }
  int OnEventsEnd(const Group& group) override {
    log += ":" + std::to_string(group.size()) + ">";
    return 0;
  }
  std::string log;
  std::function<void()> onEvent;
};

// Every listener reads the same group, whole and in posting order, whatever an earlier listener
// does to the manager while it handles the group's first event.
TEST(EventManagerTest, ChangesMadeDuringDeliveryLeaveTheDeliveredGroupAlone) {
  // `act` is run by the first listener during its first event. The three texts are the expected
  // logs of the first, second and late listeners.
  struct Case {
    const char* name;
    std::function<void(CSXEventManagerT<CSXEventEnum>&, GroupLog& second, GroupLog& late)> act;
    const char* first;
    const char* second;
    const char* late;
  };
  const Case cases[] = {
      {"posts an event",
       [](auto& m, auto&, auto&) { m.AddEvent(new CTestEvent(0x7100, 9), false); },
       "<123:123:3><9:9:1>", "<123:123:3><9:9:1>", ""},
      {"posts and discards it",
       [](auto& m, auto&, auto&) {
         m.AddEvent(new CTestEvent(0x7100, 9), false);
         // Removes only the item 9 just posted. The group being delivered keeps its three events,
         // for this listener and for the next.
         m.DiscardCurrent();
       },
       "<123:123:3>", "<123:123:3>", ""},
      {"attaches a listener",
       [](auto& m, auto&, auto& late) {
         // The late listener does not join the group under way. It sees only the next one,
         // "<9:9:1>".
         m.AttachListener(&late);
         m.AddEvent(new CTestEvent(0x7100, 9), false);
       },
       "<123:123:3><9:9:1>", "<123:123:3><9:9:1>", "<9:9:1>"},
      {"detaches the next listener",
       [](auto& m, auto& second, auto&) { m.DetachListener(&second); }, "<123:123:3>", "", ""},
      {"posts, then detaches the next listener",
       [](auto& m, auto& second, auto&) {
         // The second listener's empty log also shows the order of delivery: one listener gets a
         // group's start, events and end before the next gets its start. Otherwise "<123:" would
         // already be in that log.
         m.AddEvent(new CTestEvent(0x7100, 9), false);
         m.DetachListener(&second);
       },
       "<123:123:3><9:9:1>", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSXEventManagerT<CSXEventEnum> manager;
    // With these two settings, an event posted during delivery is accepted and arrives in a
    // further pass as a group of its own.
    manager.SetRepeat(true);
    manager.SetRefuseWhileDispatching(false);
    GroupLog first, second, late;
    manager.AttachListener(&first);
    manager.AttachListener(&second);
    first.onEvent = [&] { c.act(manager, second, late); };
    // Passing false only queues the events, so all three form a single group when DispatchPending
    // runs.
    for (int32_t item = 1; item <= 3; ++item) manager.AddEvent(new CTestEvent(0x7100, item), false);
    manager.DispatchPending();
    EXPECT_EQ(first.log, c.first);
    EXPECT_EQ(second.log, c.second);
    EXPECT_EQ(late.log, c.late);
    EXPECT_FALSE(manager.HasPendingEvents());
  }
}

}  // namespace
