/*
 * Checks how a notification center chooses between the subscribers of an id and its general
 * listeners, and how long it stays linked to a listener. If an id has an entry, its subscribers
 * alone receive the notification; otherwise the general listeners do. One listener may hold
 * several subscriptions and a general link at once, and the single back link in its broadcaster
 * set lasts until the last of them is gone.
 */
#include "framework/notify/CSXNotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/framework/notify/NotifyTestSupport.h"

using ideora::test::Delivery;
using ideora::test::Names;
using ideora::test::RecordingListener;
using Strings = std::vector<std::string>;

TEST(NotificationCenter, SubscribersOfAnIdTakePrecedenceOverGeneralListeners) {
  std::vector<Delivery> log;
  CSXNotificationCenter center;
  RecordingListener general("general", &log), subscriber("subscriber", &log);
  center.AddListener(&general);
  EXPECT_TRUE(center.Subscribe(5, &subscriber));
  // A repeated or null subscription is refused with false and changes nothing.
  EXPECT_FALSE(center.Subscribe(5, &subscriber));
  EXPECT_FALSE(center.Subscribe(5, nullptr));
  EXPECT_TRUE(center.IsSubscribed(5, &subscriber));
  EXPECT_FALSE(center.IsSubscribed(6, &subscriber));

  CSXNotification five(5), six(6);
  center.BroadcastNotification(&five);
  center.BroadcastNotification(&six);
  center.BroadcastNotification(nullptr);
  // Id 5 reaches the subscriber alone, while id 6 and the null notification have no entry and go
  // to the general listener.
  EXPECT_EQ(Names(log), (Strings{"subscriber", "general", "general"}));
  EXPECT_EQ(log[0].sender, &center);

  // An emptied entry still decides: id 5 now reaches nobody.
  log.clear();
  center.Unsubscribe(5, &subscriber);
  EXPECT_FALSE(center.SendNotification(&five));
  center.BroadcastNotification(&five);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(subscriber.GetBroadcasters().empty());
}

TEST(NotificationCenter, SendStopsAtTheFirstSubscriberThatHandles) {
  std::vector<Delivery> log;
  CSXNotificationCenter center;
  RecordingListener a("a", &log), b("b", &log);
  a.handles = b.handles = true;
  center.Subscribe(1, &a);
  center.Subscribe(1, &b);
  CSXNotification n(1);
  EXPECT_TRUE(center.SendNotification(&n));
  // Either listener may have the lower address, so only the number of calls is checked.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(center.GetBusyBits(), 0u);
}

TEST(NotificationCenter, BackLinkStaysWhileAnyLinkHolds) {
  std::vector<Delivery> log;
  CSXNotificationCenter center;
  RecordingListener l("l", &log);
  // Three links are made and then dropped one at a time. The back link survives the loss of id 1
  // and of the general link, and goes with id 2.
  center.Subscribe(1, &l);
  center.Subscribe(2, &l);
  center.AddListener(&l);
  center.Unsubscribe(1, &l);
  center.Unsubscribe(1, &l);  // not subscribed any more: ignored
  EXPECT_TRUE(l.GetBroadcasters().count(&center));
  center.RemoveListener(&l);
  EXPECT_TRUE(l.GetBroadcasters().count(&center));
  center.Unsubscribe(2, &l);
  EXPECT_FALSE(l.GetBroadcasters().count(&center));

  center.Subscribe(3, &l);
  center.AddListener(&l);
  // Clears the general list only; the subscription to 3 stays and keeps the back link alive.
  center.RemoveAllListeners();
  EXPECT_TRUE(l.GetBroadcasters().count(&center));
  EXPECT_TRUE(center.IsSubscribed(3, &l));
}

TEST(NotificationCenter, DestroyingEitherSideUndoesEveryLink) {
  std::vector<Delivery> log;
  RecordingListener survivor("survivor", &log);
  {
    CSXNotificationCenter center;
    auto gone = std::make_unique<RecordingListener>("gone", &log);
    center.Subscribe(1, gone.get());
    center.Subscribe(2, gone.get());
    center.AddListener(gone.get());
    center.Subscribe(1, &survivor);
    center.AddListener(&survivor);
    gone.reset();
    // No null may be left in the place of the destroyed subscriber.
    EXPECT_FALSE(center.IsSubscribed(1, nullptr));
    CSXNotification one(1), two(2);
    center.BroadcastNotification(&one);
    center.BroadcastNotification(&two);
    // The survivor hears id 1 once, as its subscriber, although it is a general listener too. It
    // does not hear id 2, whose entry is empty but still there.
    EXPECT_EQ(Names(log), Strings{"survivor"});
  }
  EXPECT_TRUE(survivor.GetBroadcasters().empty());
}

TEST(NotificationCenter, SubscriberDestroyedDuringDeliveryIsSkipped) {
  std::vector<Delivery> log;
  CSXNotificationCenter center;
  auto x = std::make_unique<RecordingListener>("x", &log);
  auto y = std::make_unique<RecordingListener>("y", &log);
  center.Subscribe(1, x.get());
  center.Subscribe(1, y.get());
  RecordingListener* first = x.get() < y.get() ? x.get() : y.get();
  // Whichever is called first destroys the other, so one delivery is expected in either order.
  first->onCall = [&](CSXBroadcaster*, CSXNotification*) { (first == x.get() ? y : x).reset(); };
  CSXNotification n(1);
  center.BroadcastNotification(&n);
  EXPECT_EQ(log.size(), 1u);
}

TEST(NotificationCenter, OneProcessWideInstance) {
  EXPECT_EQ(GetNotificationCenter(), GetNotificationCenter());
  EXPECT_TRUE(SXIsKindOf<CSXBroadcaster>(GetNotificationCenter()));
  EXPECT_EQ(FindClassID("CSXNotificationCenter"), &CSXNotificationCenter::classID);
}
