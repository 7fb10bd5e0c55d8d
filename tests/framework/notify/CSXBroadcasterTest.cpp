/*
 * Checks the links between broadcasters and listeners and the way a notification travels over
 * them. A RecordingListener logs its deliveries in a log the case supplies, so a case sets
 * behaviours, sends or broadcasts, and compares the logged names. The fixture keeps three
 * listeners on one broadcaster, while the BroadcasterLinks cases build their own objects because
 * they control when each side is destroyed. Several cases change the links through onCall, which
 * runs while the broadcaster is still delivering. Listeners are visited in pointer order, so a
 * case that needs the first one looks it up instead of relying on creation order.
 */
#include "framework/notify/CSXBroadcaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "framework/notify/CSXNotificationCenter.h"

#include "tests/framework/notify/NotifyTestSupport.h"

using ideora::test::Delivery;
using ideora::test::Names;
using ideora::test::RecordingListener;
using Strings = std::vector<std::string>;

namespace {

// The cases fill this by position, so the field order matters: {} is an enabled listener that
// declines, {true} handles, {false, true} deactivates, and {true, false, true} would handle but is
// disabled.
struct Behaviour {
  bool handles = false;
  bool deactivates = false;
  bool disabled = false;
};

// Three listeners attached to one broadcaster, named a, b, c in the broadcaster's own order
// (by pointer value), so that cases can speak of the first, second and third.
class Broadcast : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      owned.push_back(std::make_unique<RecordingListener>("", &log));
      broadcaster.AddListener(owned.back().get());
    }
    // Names are given only after all three are attached, because their order by address is unknown
    // until then. The object created first may well end up as b or c.
    int i = 0;
    for (CSXListener* l : broadcaster.GetListeners()) {
      // The downcast holds because SetUp attaches nothing but RecordingListener objects.
      at[i] = static_cast<RecordingListener*>(l);
      at[i]->name = std::string(1, char('a' + i));
      ++i;
    }
  }

  // Clears the log and gives the three listeners their behaviour for one case.
  void Apply(const Behaviour (&b)[3]) {
    // Only the log and these three settings are reset. Names and onCall callbacks carry over, so a
    // case that changes them in a loop has to restore them itself.
    log.clear();
    for (int i = 0; i < 3; ++i) {
      at[i]->handles = b[i].handles;
      at[i]->deactivate = b[i].deactivates;
      at[i]->SetEnabled(!b[i].disabled);
    }
  }

  // Declared before the listeners that hold its address, so it outlives them.
  std::vector<Delivery> log;
  // Kept in creation order, which need not match the order of at. A test may reset an entry, and
  // the matching pointer in at must not be used after that.
  std::vector<std::unique_ptr<RecordingListener>> owned;
  CSXBroadcaster broadcaster;  // after the listeners: destroyed first
  RecordingListener* at[3] = {};
};

}  // namespace

TEST_F(Broadcast, SendStopsAtTheFirstListenerThatHandlesOrDeactivates) {
  struct Case {
    const char* what;
    Behaviour b[3];
    Strings called;
    bool result;
  };
  // In "handler disabled", a declines, b is skipped although it would handle, and c handles, so
  // the log is a, c and the result is true. In "deactivates and handles", a ends the delivery
  // before b can handle, so the result is false.
  const Case cases[] = {
      {"nobody handles", {{}, {}, {}}, {"a", "b", "c"}, false},
      {"second handles", {{}, {true}, {}}, {"a", "b"}, true},
      {"first handles", {{true}, {true}, {}}, {"a"}, true},
      {"second deactivates", {{}, {false, true}, {}}, {"a", "b"}, false},
      {"deactivates and handles", {{false, true}, {true}, {}}, {"a"}, false},
      {"handler disabled", {{}, {true, false, true}, {true}}, {"a", "c"}, true},
      {"all disabled",
       {{false, false, true}, {false, false, true}, {false, false, true}},
       {},
       false},
  };
  for (const auto& c : cases) {
    Apply(c.b);
    // A fresh object for each case, since one that a listener has deactivated would not be
    // delivered again.
    CSXNotification n(7);
    EXPECT_EQ(broadcaster.SendNotification(&n), c.result) << c.what;
    EXPECT_EQ(Names(log), c.called) << c.what;
    for (const auto& d : log) EXPECT_EQ(d.sender, &broadcaster) << c.what;
    // Disabled listeners stay attached.
    EXPECT_EQ(broadcaster.GetListeners().size(), 3u) << c.what;
  }
}

TEST_F(Broadcast, BroadcastReachesEveryEnabledListenerUntilOneDeactivates) {
  struct Case {
    const char* what;
    Behaviour b[3];
    Strings called;
  };
  // The first row is where this differs from a send: a and b both return true, yet c is still
  // called. Deactivation ends a broadcast just as it ends a send.
  const Case cases[] = {
      {"results are ignored", {{true}, {true}, {}}, {"a", "b", "c"}},
      {"disabled skipped", {{}, {false, false, true}, {}}, {"a", "c"}},
      {"second deactivates", {{}, {false, true}, {}}, {"a", "b"}},
  };
  for (const auto& c : cases) {
    Apply(c.b);
    CSXNotification n(7);
    broadcaster.BroadcastNotification(&n);
    EXPECT_EQ(Names(log), c.called) << c.what;
  }
}

TEST_F(Broadcast, InactiveNotificationsAreNotDeliveredButNullOnesAre) {
  // The second argument sets the flags; with 0 the active flag is missing, so neither kind of
  // delivery calls a listener.
  CSXNotification inactive(1, 0);
  EXPECT_FALSE(broadcaster.SendNotification(&inactive));
  broadcaster.BroadcastNotification(&inactive);
  EXPECT_TRUE(log.empty());

  // With b handling, the null send stops after a, b and returns true, while the null broadcast
  // below ignores that result and goes on to c.
  at[1]->handles = true;
  EXPECT_TRUE(broadcaster.SendNotification(nullptr));
  EXPECT_EQ(Names(log), (Strings{"a", "b"}));
  log.clear();
  broadcaster.BroadcastNotification(nullptr);
  EXPECT_EQ(Names(log), (Strings{"a", "b", "c"}));
}

TEST_F(Broadcast, BusyBitsHoldOnlyDuringDeliveryAndNest) {
  // Collects the bits in call order: a during the broadcast, a during the nested send, b after
  // that send returns, and a during the final plain send.
  std::vector<uint32_t> seen;
  at[0]->onCall = [&](CSXBroadcaster* sender, CSXNotification*) {
    seen.push_back(sender->GetBusyBits());
  };
  at[1]->onCall = [&](CSXBroadcaster* sender, CSXNotification* n) {
    if (!sender->IsBroadcasting()) return;
    CSXNotification inner(n->GetId());
    // Cleared before the nested send, because IsBroadcasting stays true inside it and the check
    // above would let this callback start yet another send.
    at[1]->onCall = nullptr;
    sender->SendNotification(&inner);  // nested send inside the broadcast
    seen.push_back(sender->GetBusyBits());
  };
  CSXNotification n(3);
  broadcaster.BroadcastNotification(&n);
  EXPECT_EQ(broadcaster.GetBusyBits(), 0u);
  broadcaster.SendNotification(&n);
  EXPECT_EQ(broadcaster.GetBusyBits(), 0u);
  // broadcast: a sees 3; nested send: a sees 3 (bit 1 stays from the outer broadcast); after the
  // nested send the outer bits are back; the later plain send shows bit 0 only.
  EXPECT_EQ(seen, (std::vector<uint32_t>{3, 3, 3, 1}));
}

TEST(BroadcasterLinks, AreKeptOnBothSides) {
  std::vector<Delivery> log;
  RecordingListener listener("l", &log);
  CSXBroadcaster one, two;
  one.AddListener(&listener);
  one.AddListener(&listener);  // duplicate ignored
  // A null listener adds no entry, which is why the size below is still 1.
  one.AddListener(nullptr);
  two.AddListener(&listener);
  EXPECT_EQ(one.GetListeners().size(), 1u);
  EXPECT_TRUE(one.HasListener(&listener));
  EXPECT_EQ(listener.GetBroadcasters(), (CSXListener::BroadcasterSet{&one, &two}));

  one.RemoveListener(&listener);
  one.RemoveListener(&listener);  // not attached: ignored
  EXPECT_FALSE(one.HasListener(&listener));
  EXPECT_EQ(listener.GetBroadcasters(), (CSXListener::BroadcasterSet{&two}));

  one.AddListener(&listener);
  // Drops only the links of this broadcaster; the listener keeps its link to two.
  one.RemoveAllListeners();
  EXPECT_TRUE(one.GetListeners().empty());
  EXPECT_EQ(listener.GetBroadcasters(), (CSXListener::BroadcasterSet{&two}));
}

TEST(BroadcasterLinks, DestroyingEitherSideUndoesBoth) {
  std::vector<Delivery> log;
  CSXBroadcaster kept;
  auto listener = std::make_unique<RecordingListener>("l", &log);
  RecordingListener survivor("s", &log);
  {
    // The inner scope ends while both listeners are alive, so the destructor has to take this
    // broadcaster out of their sets. The listener keeps only its link to kept.
    CSXBroadcaster gone;
    gone.AddListener(listener.get());
    gone.AddListener(&survivor);
    kept.AddListener(listener.get());
  }
  EXPECT_EQ(listener->GetBroadcasters(), (CSXListener::BroadcasterSet{&kept}));
  EXPECT_TRUE(survivor.GetBroadcasters().empty());
  // Now the other side goes first: the listener's destruction has to remove it from kept.
  listener.reset();
  EXPECT_TRUE(kept.GetListeners().empty());
  CSXNotification n(1);
  EXPECT_FALSE(kept.SendNotification(&n));  // nothing dangling is called
}

// A listener linked to more broadcasters than its set keeps in one array, and to a notification
// center that links back without listing it: destroying it tells each broadcaster once, the
// center included, and leaves no link behind on any side.
TEST(BroadcasterLinks, ADestroyedListenerTellsEachBroadcasterOnce) {
  // Counts the call and then forwards it, since the base version does the unlinking. Without the
  // forward, the broadcaster would keep a pointer to a destroyed listener.
  struct Counting : CSXBroadcaster {
    int told = 0;
    void OnListenerDestroyed(CSXListener* listener) override {
      ++told;
      CSXBroadcaster::OnListenerDestroyed(listener);
    }
  };
  struct CountingCenter : CSXNotificationCenter {
    int told = 0;
    void OnListenerDestroyed(CSXListener* listener) override {
      ++told;
      CSXNotificationCenter::OnListenerDestroyed(listener);
    }
  };
  std::vector<Delivery> log;
  std::vector<std::unique_ptr<Counting>> broadcasters;
  CountingCenter center;
  auto listener = std::make_unique<RecordingListener>("l", &log);
  RecordingListener other("o", &log);
  for (int i = 0; i < 80; ++i) {
    broadcasters.push_back(std::make_unique<Counting>());
    broadcasters.back()->AddListener(listener.get());
    // Every second broadcaster, 40 of the 80, also gets a listener that survives, which shows that
    // only the destroyed one is removed.
    if (i % 2 == 0) broadcasters.back()->AddListener(&other);
  }
  // Subscribing links the center without putting the listener in its general list. That makes it
  // the 81st back link, after the 80 broadcasters.
  ASSERT_TRUE(center.Subscribe(7, listener.get()));
  ASSERT_EQ(listener->GetBroadcasters().size(), 81u);
  listener.reset();
  EXPECT_EQ(center.told, 1);
  for (size_t i = 0; i < broadcasters.size(); ++i) {
    EXPECT_EQ(broadcasters[i]->told, 1) << i;
    EXPECT_EQ(broadcasters[i]->GetListeners().size(), i % 2 == 0 ? 1u : 0u) << i;
  }
  // The survivor's own links are untouched: indices 0, 2, up to 78 make 40.
  EXPECT_EQ(other.GetBroadcasters().size(), 40u);
}

TEST_F(Broadcast, ListenersDestroyedOrDetachedDuringDeliveryAreNotCalled) {
  // The first listener destroys the third and detaches the second.
  at[0]->onCall = [&](CSXBroadcaster*, CSXNotification*) {
    RecordingListener* third = at[2];
    // The owner is searched for by address, because owned is in creation order and at[2] may be
    // any of its entries.
    for (auto& p : owned) {
      if (p.get() == third) p.reset();
    }
    broadcaster.RemoveListener(at[1]);
  };
  CSXNotification n(1);
  broadcaster.BroadcastNotification(&n);
  EXPECT_EQ(Names(log), (Strings{"a"}));
  // Only a remains: c left the set by being destroyed, and b is still alive but detached.
  EXPECT_EQ(broadcaster.GetListeners().size(), 1u);
}

TEST_F(Broadcast, ListenersAddedDuringDeliveryWaitForTheNextOne) {
  // Its address may sort before or after the others, so the size of 3 below is what shows it was
  // not called.
  RecordingListener late("late", &log);
  at[0]->onCall = [&](CSXBroadcaster* sender, CSXNotification*) { sender->AddListener(&late); };
  CSXNotification n(1);
  broadcaster.BroadcastNotification(&n);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(broadcaster.HasListener(&late));
  broadcaster.RemoveListener(&late);
}

// A listener destroyed during a delivery and a new one made at its address and added: the new
// one was no member when the delivery began, so it waits for the next, whether sent or broadcast.
TEST_F(Broadcast, AListenerBornAtADestroyedOnesAddressWaitsForTheNextDelivery) {
  for (const bool send : {false, true}) {
    SCOPED_TRACE(send ? "send" : "broadcast");
    Apply({{}, {}, {}});
    RecordingListener* third = at[2];
    at[0]->onCall = [&](CSXBroadcaster* sender, CSXNotification*) {
      // The new object takes over the same storage, so the unique_ptr in owned still points to a
      // live listener and deletes it at the end. The destructor call unlinks the old one, which
      // makes the AddListener below a new membership at a known address.
      third->~RecordingListener();
      new (third) RecordingListener("reborn", &log);
      sender->AddListener(third);
    };
    CSXNotification n(1);
    // The cast gives both branches of the conditional the type void.
    send ? (void)broadcaster.SendNotification(&n) : broadcaster.BroadcastNotification(&n);
    EXPECT_EQ(Names(log), (Strings{"a", "b"}));
    EXPECT_TRUE(broadcaster.HasListener(third));
    // Without this the next delivery would rebuild the third listener again, and it would never be
    // heard.
    at[0]->onCall = nullptr;
    log.clear();
    CSXNotification next(2);
    broadcaster.BroadcastNotification(&next);
    EXPECT_EQ(Names(log), (Strings{"a", "b", "reborn"}));
    // Apply does not touch names, so the fixture's name is put back by hand for the next round.
    third->name = "c";
  }
}

TEST(BroadcasterLinks, BroadcasterDestroyedByItsListenerStopsDelivery) {
  std::vector<Delivery> log;
  auto broadcaster = std::make_unique<CSXBroadcaster>();
  RecordingListener a("a", &log), b("b", &log);
  broadcaster->AddListener(&a);
  broadcaster->AddListener(&b);
  // Which of a and b has the lower address is not known, so the callback goes to whichever comes
  // first and the check below counts deliveries instead of naming them.
  RecordingListener* first = static_cast<RecordingListener*>(*broadcaster->GetListeners().begin());
  first->onCall = [&](CSXBroadcaster*, CSXNotification*) { broadcaster.reset(); };
  CSXNotification n(1);
  // The unique_ptr is emptied while the broadcast runs, so the call goes through a plain pointer,
  // which must not be used once it returns.
  CSXBroadcaster* raw = broadcaster.get();
  raw->BroadcastNotification(&n);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_TRUE(a.GetBroadcasters().empty());
  EXPECT_TRUE(b.GetBroadcasters().empty());
}

TEST(Notification, RecordsAndFlags) {
  CSXNotificationMessage message(4, -2, 99);
  CSXCmdUI ui(12);
  EXPECT_TRUE(message.IsActive());
  message.SetActive(false);
  // Active was the only flag set, so clearing it leaves zero.
  EXPECT_EQ(message.GetFlags(), 0u);
  int payload = 5;
  message.SetValuePtr(&payload);
  EXPECT_EQ(message.GetValuePtr<int>(), &payload);
  EXPECT_EQ(message.GetParam(), -2);

  EXPECT_TRUE(SXIsKindOf<CSXNotification>(&message));
  EXPECT_TRUE(SXIsKindOf<RTTIObject>(&ui));
  // Both types derive from CSXNotification but not from each other, so the cast yields null, while
  // the cast to the common base below succeeds.
  EXPECT_EQ(SXCastTo<CSXCmdUI>(&message), nullptr);
  EXPECT_EQ(SXCastTo<CSXNotification>(&ui), &ui);
  EXPECT_TRUE(CSXNotificationMessage::classID.IsDerivedFrom(&RTTIObject::classID));
  EXPECT_EQ(FindClassID("CSXNotificationMessage"), &CSXNotificationMessage::classID);
  EXPECT_EQ(FindClassID("CSXCmdUI"), &CSXCmdUI::classID);
}

namespace {

// Both sides in one object, as a drawing's zones are: the flags of each side sit beside its set
// of links.
class Relay : public CSXListener, public CSXBroadcaster {
 public:
  // Both bases supply a class record and a cast, so one override answers for each. The record
  // reported is the listener's, and CastTo tries the listener side before it falls back to the
  // broadcaster side.
  const ClassID* GetClassID() const override { return CSXListener::GetClassID(); }
  void* CastTo(const ClassID* record) override {
    void* found = CSXListener::CastTo(record);
    return found ? found : CSXBroadcaster::CastTo(record);
  }
  bool HandleNotification(CSXBroadcaster*, CSXNotification*) override {
    ++heard;
    return false;
  }
  int heard = 0;
};

}  // namespace

TEST(BroadcasterLinks, FlagsKeepTheirValuesWhileTheLinkSetsGrowAndShrink) {
  // Across the forms of the sets: one link kept inline, an array, a tree.
  for (const size_t links : {size_t{1}, size_t{2}, size_t{5}, size_t{32}, size_t{33}, size_t{80}}) {
    SCOPED_TRACE(links);
    std::vector<Delivery> log;
    Relay relay;
    // Disabled from the start, so the broadcast from a source inside the callback must leave heard
    // at 0. A flag disturbed by the growing sets would show up there.
    relay.SetEnabled(false);
    std::vector<std::unique_ptr<CSXBroadcaster>> sources;
    std::vector<std::unique_ptr<RecordingListener>> hearing;
    RecordingListener first("first", &log);
    relay.AddListener(&first);
    std::vector<uint32_t> busy;
    std::vector<bool> enabled;
    // Links made and undone on both sides while the relay broadcasts.
    first.onCall = [&](CSXBroadcaster* sender, CSXNotification*) {
      // The listener set stays one larger than the broadcaster set, because first is already in
      // it: with links at 32 the relay has 32 broadcasters and 33 listeners.
      for (size_t i = 0; i < links; ++i) {
        sources.push_back(std::make_unique<CSXBroadcaster>());
        sources.back()->AddListener(&relay);
        hearing.push_back(std::make_unique<RecordingListener>("", &log));
        sender->AddListener(hearing.back().get());
      }
      busy.push_back(sender->GetBusyBits());
      enabled.push_back(relay.IsEnabled());
      CSXNotification inner(2);
      sources.back()->BroadcastNotification(&inner);
      // Destroying these listeners shrinks the relay's set back to first alone in mid broadcast,
      // and the busy bits are read again afterwards.
      hearing.clear();
      busy.push_back(sender->GetBusyBits());
    };
    CSXNotification n(1);
    relay.BroadcastNotification(&n);
    // A broadcast sets both bits.
    const uint32_t both = CSXBroadcaster::kSending | CSXBroadcaster::kBroadcasting;
    EXPECT_EQ(busy, (std::vector<uint32_t>{both, both}));
    EXPECT_EQ(enabled, (std::vector<bool>{false}));
    EXPECT_EQ(relay.heard, 0);
    EXPECT_EQ(relay.GetBusyBits(), 0u);
    EXPECT_EQ(relay.GetBroadcasters().size(), links);
    EXPECT_EQ(relay.GetListeners(), (CSXBroadcaster::ListenerSet{&first}));

    relay.SetEnabled(true);
    // The opposite setting is tested while the sets shrink: enabled, the relay hears one
    // broadcast, and it must still be enabled after all its sources are gone.
    sources.front()->BroadcastNotification(&n);
    sources.clear();
    EXPECT_EQ(relay.heard, 1);
    EXPECT_TRUE(relay.IsEnabled());
    EXPECT_TRUE(relay.GetBroadcasters().empty());
  }
}
