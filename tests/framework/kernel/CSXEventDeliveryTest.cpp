// Delivery order and semantics of an event manager, the same whether a listener handles events
// through a subscription table or through OnEvent; and the events the kernel's event manager
// shares with its linked manager, freed once by whichever lets go of them last.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/kernel/CSXEventManager.h"

namespace {

using Event = CSXEventT<CSXEventEnum>;
using Manager = CSXEventManagerT<CSXEventEnum>;

constexpr CSXEventEnum kHeard = 0x7100;
constexpr CSXEventEnum kAlsoHeard = 0x7101;
constexpr CSXEventEnum kUnheard = 0x7102;

// An event that counts its live instances, so that an event freed twice or never shows.
class CountedEvent : public CSXKernelEventBase {
 public:
  CountedEvent(CSXEventEnum id, int item) : id_(id), item_(item) { ++live; }
  CountedEvent(const CountedEvent& other)
      : CSXKernelEventBase(other), id_(other.id_), item_(other.item_) {
    ++live;
  }
  ~CountedEvent() override { --live; }
  CSXEventEnum GetID() const override { return id_; }
  bool IsKindOf(CSXEventEnum id) const override { return id == id_; }
  CountedEvent* Clone() const override { return new CountedEvent(*this); }
  int GetItem() const { return item_; }
  static int live;

 private:
  CSXEventEnum id_;
  int item_;
};
int CountedEvent::live = 0;

// Writes into a log shared by all listeners: "<name" when a group begins, "name<item>" for each
// event it handles, "name>" when the group ends. It hears kHeard and kAlsoHeard, kUnheard only
// once told to. A table probe subscribes to what it hears; the manager must never call its
// OnEvent, which would write "name?<item>".
class Probe : public CSXEventListenerT<CSXEventEnum> {
 public:
  Probe(std::string name, std::string& log, bool table)
      : name_(std::move(name)), log_(log), table_(table) {
    if (table_) {
      Subscribe(kHeard, [this](Event& e) { return Handle(e); });
      Subscribe(kAlsoHeard, [this](Event& e) { return Handle(e); });
    }
  }
  int OnEventsBegin(const Group&) override {
    log_ += " <" + name_;
    return 0;
  }
  int OnEventsEnd(const Group&) override {
    log_ += " " + name_ + ">";
    return 0;
  }
  int OnEvent(Event& e) override {
    if (table_) {
      log_ += " " + name_ + "?" + std::to_string(static_cast<CountedEvent&>(e).GetItem());
      return 0;
    }
    if (e.GetID() == kUnheard && !hearsAll_) return -1;
    return Handle(e);
  }
  void HearAll() {
    hearsAll_ = true;
    if (table_) Subscribe(kUnheard, [this](Event& e) { return Handle(e); });
  }
  // Runs once, on the event of this item.
  void On(int item, std::function<void()> action) {
    actionItem_ = item;
    action_ = std::move(action);
  }

 private:
  int Handle(Event& e) {
    const int item = static_cast<CountedEvent&>(e).GetItem();
    log_ += " " + name_ + std::to_string(item);
    if (action_ && item == actionItem_) {
      auto action = std::move(action_);
      action_ = nullptr;
      action();
    }
    return 0;
  }

  std::string name_;
  std::string& log_;
  bool table_;
  bool hearsAll_ = false;
  int actionItem_ = 0;
  std::function<void()> action_;
};

struct Listeners {
  Manager* manager;
  Probe& first;
  Probe& second;
  Probe& late;
};

// Every case posts items 1 (heard), 2 (unheard) and 3 (heard) in one group to a manager that
// goes on with the groups posted meanwhile, with `first` and `second` attached in that order;
// `first` acts when it handles item 1. Each case runs with every mix of table and OnEvent
// listeners, and must log the same.
TEST(EventDeliveryTest, OrderAndChangesDuringDeliveryAreTheSameForTablesAndOnEvent) {
  struct Case {
    const char* name;
    std::function<void(Listeners&)> act;
    const char* log;
  };
  const Case cases[] = {
      {"nothing", [](Listeners&) {}, " <f f1 f3 f> <s s1 s3 s>"},
      {"posts an event: it waits for the next group",
       [](Listeners& l) { l.manager->AddEvent(new CountedEvent(kHeard, 9), false); },
       " <f f1 f3 f> <s s1 s3 s> <f f9 f> <s s9 s>"},
      {"posts and asks to deliver now: no delivery nests in the running one",
       [](Listeners& l) { l.manager->AddEvent(new CountedEvent(kAlsoHeard, 9), true); },
       " <f f1 f3 f> <s s1 s3 s> <f f9 f> <s s9 s>"},
      {"attaches a listener: it starts with the next group",
       [](Listeners& l) {
         l.manager->AttachListener(&l.late);
         l.manager->AddEvent(new CountedEvent(kHeard, 9), false);
       },
       " <f f1 f3 f> <s s1 s3 s> <f f9 f> <s s9 s> <l l9 l>"},
      {"detaches the next listener", [](Listeners& l) { l.manager->DetachListener(&l.second); },
       " <f f1 f3 f>"},
      {"detaches itself: nothing more reaches it",
       [](Listeners& l) { l.manager->DetachListener(&l.first); }, " <f f1 <s s1 s3 s>"},
      {"detaches itself and attaches again: it keeps its group and moves behind the others",
       [](Listeners& l) {
         l.manager->DetachListener(&l.first);
         l.manager->AttachListener(&l.first);
         l.manager->AddEvent(new CountedEvent(kHeard, 9), false);
       },
       " <f f1 f3 f> <s s1 s3 s> <s s9 s> <f f9 f>"},
      {"suspends the next listener for the rest of the dispatch",
       [](Listeners& l) {
         l.second.SetSuspended(true);
         l.manager->AddEvent(new CountedEvent(kHeard, 9), false);
       },
       " <f f1 f3 f> <f f9 f>"},
      {"disables itself: the group it is in goes on",
       [](Listeners& l) {
         l.first.SetEnabled(false);
         l.manager->AddEvent(new CountedEvent(kHeard, 9), false);
       },
       " <f f1 f3 f> <s s1 s3 s> <s s9 s>"},
      {"starts hearing what it did not: the rest of the group reaches it",
       [](Listeners& l) { l.first.HearAll(); }, " <f f1 f2 f3 f> <s s1 s3 s>"},
      {"discards what was posted meanwhile",
       [](Listeners& l) {
         l.manager->AddEvent(new CountedEvent(kHeard, 9), false);
         l.manager->DiscardCurrent();
       },
       " <f f1 f3 f> <s s1 s3 s>"},
      {"destroys the manager: the delivery ends there",
       [](Listeners& l) {
         delete l.manager;
         l.manager = nullptr;
       },
       " <f f1"},
  };
  for (const Case& c : cases) {
    for (int mix = 0; mix < 8; ++mix) {
      const bool tables[] = {(mix & 1) != 0, (mix & 2) != 0, (mix & 4) != 0};
      SCOPED_TRACE(std::string(c.name) + ", tables " + std::to_string(tables[0]) +
                   std::to_string(tables[1]) + std::to_string(tables[2]));
      CountedEvent::live = 0;
      std::string log;
      Probe first("f", log, tables[0]), second("s", log, tables[1]), late("l", log, tables[2]);
      auto* manager = new Manager();
      manager->SetRepeat(true);
      manager->SetRefuseWhileDispatching(false);
      manager->AttachListener(&first);
      manager->AttachListener(&second);
      Listeners l{manager, first, second, late};
      first.On(1, [&] { c.act(l); });
      manager->AddEvent(new CountedEvent(kHeard, 1), false);
      manager->AddEvent(new CountedEvent(kUnheard, 2), false);
      manager->AddEvent(new CountedEvent(kAlsoHeard, 3), false);
      manager->DispatchPending();
      EXPECT_EQ(log, c.log);
      if (l.manager) {
        EXPECT_FALSE(l.manager->HasPendingEvents());
        EXPECT_FALSE(l.manager->IsDispatching());
        delete l.manager;
      }
      EXPECT_TRUE(first.GetManagers().empty());
      EXPECT_EQ(CountedEvent::live, 0);
    }
  }
}

// A later subscription to an event replaces its handler, and a table keeps working past the
// size it started with.
TEST(EventDeliveryTest, ATableHoldsManyEventsAndTheLastSubscriptionWins) {
  struct Many : CSXEventListenerT<CSXEventEnum> {
    Many() {
      for (CSXEventEnum id = 0x10400; id < 0x10480; ++id) {
        Subscribe(id, [this, id](Event&) {
          log += std::to_string(id - 0x10400) + " ";
          return 0;
        });
      }
      Subscribe(0x10410, [this](Event&) {
        log += "again ";
        return 1;
      });
    }
    std::string log;
  } many;
  Manager manager;
  manager.AttachListener(&many);
  for (CSXEventEnum id : {0x10400, 0x10410, 0x1047F, 0x10480, 0x20400, 0x10401})
    manager.AddEvent(new CountedEvent(id, 0), false);
  manager.DispatchPending();
  EXPECT_EQ(many.log, "0 again 127 1 ");
  CountedEvent again(0x10410, 0), other(0x10480, 0);
  EXPECT_EQ(many.OnEvent(again), 1);
  EXPECT_EQ(many.OnEvent(other), -1);
}

// The kernel's event manager hands the same event to its linked manager; each delivers it to
// its own listeners, and the event is freed once, after the last has let it go.
TEST(EventDeliveryTest, EventsSharedWithTheLinkedManagerAreDeliveredByBothAndFreedOnce) {
  struct Case {
    const char* name;
    // 0: both deliver; 1: the kernel side refuses it (posted while it dispatches); 2: the linked
    // side refuses it (over its budget); 3: the kernel side is destroyed before the linked side
    // delivers; 4: both are destroyed undelivered.
    int how;
    int kernelSide;
    int linkedSide;
  };
  const Case cases[] = {
      {"both deliver", 0, 1, 1},
      {"the kernel side refuses", 1, 0, 1},
      {"the linked side refuses", 2, 1, 0},
      {"the kernel side goes first", 3, 1, 1},
      {"neither delivers", 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountedEvent::live = 0;
    auto kernel = std::make_unique<CSXKernelEventManager>();
    auto linked = std::make_unique<Manager>();
    kernel->SetLinkedManager(linked.get());
    const Event* seenByKernel = nullptr;
    const Event* seenByLinked = nullptr;
    int kernelSide = 0, linkedSide = 0;
    struct Hears : CSXEventListenerT<CSXEventEnum> {
      Hears(int& count, const Event*& seen) {
        Subscribe(kHeard, [c = &count, s = &seen](Event& e) {
          ++*c;
          *s = &e;
          return 0;
        });
      }
    } kernelListener(kernelSide, seenByKernel), linkedListener(linkedSide, seenByLinked);
    kernel->AttachListener(&kernelListener);
    linked->AttachListener(&linkedListener);
    if (c.how == 1) {
      // Posted from inside a delivery of the kernel side, which refuses posts meanwhile.
      struct Poster : CSXEventListenerT<CSXEventEnum> {
        CSXKernelEventManager* to = nullptr;
        int OnEvent(Event& e) override {
          if (e.GetID() == kAlsoHeard) to->PostEvent(new CountedEvent(kHeard, 1), false);
          return 0;
        }
      } poster;
      poster.to = kernel.get();
      kernel->AttachListener(&poster);
      kernel->AddEvent(new CountedEvent(kAlsoHeard, 0), true);
      kernel->DetachListener(&poster);
    } else {
      if (c.how == 2) {
        linked->SetLimited(true);
        struct Flood : CSXEventListenerT<CSXEventEnum> {
          CSXKernelEventManager* kernel = nullptr;
          bool done = false;
          int OnEvent(Event&) override {
            if (done) return 0;
            done = true;
            // The linked side is dispatching and has no budget left: it refuses the post.
            for (int i = 0; i < Manager::kBudgetPerDispatch; ++i)
              kernel->GetLinkedManager()->AddEvent(new CountedEvent(kUnheard, i), false);
            kernel->PostEvent(new CountedEvent(kHeard, 1), false);
            return 0;
          }
        } flood;
        flood.kernel = kernel.get();
        linked->AttachListener(&flood);
        linked->AddEvent(new CountedEvent(kUnheard, 0), true);
        linked->DetachListener(&flood);
        linked->DiscardCurrent();
      } else {
        kernel->PostEvent(new CountedEvent(kHeard, 1), false);
      }
    }
    EXPECT_GE(CountedEvent::live, 1);
    if (c.how == 4) {
      kernel.reset();
      linked.reset();
    } else {
      kernel->DispatchPending();
      if (c.how == 3) kernel.reset();
      linked->DispatchPending();
    }
    EXPECT_EQ(kernelSide, c.kernelSide);
    EXPECT_EQ(linkedSide, c.linkedSide);
    if (kernelSide && linkedSide) {
      EXPECT_EQ(seenByKernel, seenByLinked);
    }
    kernel.reset();
    linked.reset();
    EXPECT_EQ(CountedEvent::live, 0);
  }
}

}  // namespace

namespace {

// What a raiser asks before it builds an event: a table listener hears its subscriptions, any
// other listener everything, and a manager that keeps a history keeps everything; the kernel's
// manager answers for its linked manager too.
TEST(EventDeliveryTest, AnEventIsHeardWhenAnAttachedListenerWouldGetIt) {
  std::string log;
  Probe table("t", log, true), all("a", log, false);
  CSXKernelEventManager kernel;
  Manager linked;
  kernel.SetLinkedManager(&linked);
  EXPECT_FALSE(kernel.IsHeardByAny(kHeard));
  kernel.AttachListener(&table);
  EXPECT_TRUE(kernel.IsHeard(kHeard));
  EXPECT_TRUE(kernel.IsHeard(kAlsoHeard));
  EXPECT_FALSE(kernel.IsHeardByAny(kUnheard));
  table.SetEnabled(false);  // may be enabled again before the dispatch
  EXPECT_TRUE(kernel.IsHeard(kHeard));
  linked.AttachListener(&all);
  EXPECT_FALSE(kernel.IsHeard(kUnheard));
  EXPECT_TRUE(kernel.IsHeardByAny(kUnheard));
  linked.DetachListener(&all);
  EXPECT_FALSE(kernel.IsHeardByAny(kUnheard));
  Manager keeping(true);
  EXPECT_TRUE(keeping.IsHeard(kUnheard));
}

}  // namespace
