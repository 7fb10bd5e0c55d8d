#include "framework/undo/CSXStateUndoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "tests/framework/undo/UndoTestObjects.h"

using ideora::test::SampleObject;
using ideora::test::SampleProp;

namespace {

// Opens a step, runs f, closes it.
template <class F>
void Step(CSXStateUndoManager& m, F f) {
  m.BeginCommand(0);
  f();
  m.EndCommand();
}

class StateUndoTest : public ::testing::Test {
 protected:
  SampleObject* Create(int value) {
    auto* o = new SampleObject(&manager, &destroyed);
    o->State()->value = value;
    owned.push_back(o->GetRef());
    return o;
  }
  void TearDown() override {
    for (auto& ref : owned) delete ref->object;
  }
  CSXStateUndoManager manager;
  int destroyed = 0;
  std::vector<SXUndoObjectRef> owned;
};

TEST_F(StateUndoTest, SnapshotsAreNumberedInCreationOrderWithoutGaps) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(1); });
  // Between steps one snapshot is base and working one at once.
  EXPECT_EQ(o->GetBaseState()->GetNumber(), 1);
  EXPECT_EQ(o->PeekCurrentState()->GetNumber(), 1);
  EXPECT_EQ(o->GetInitialState(), nullptr);
  Step(manager, [&] { o->State()->value = 2; });
  EXPECT_EQ(o->GetStateCount(), 2u);
  EXPECT_EQ(o->GetBaseState()->GetNumber(), 2);
  EXPECT_EQ(o->PeekCurrentState()->GetNumber(), 2);
  EXPECT_EQ(o->Value(), 2);
}

TEST_F(StateUndoTest, NestedCommandsMakeOneStepAndAnEmptyStepNone) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(1); });
  manager.ClearHistory();
  manager.BeginCommand(0);
  o->State()->value = 2;
  manager.BeginCommand(0);
  o->State()->text = "x";
  manager.EndCommand();
  EXPECT_FALSE(manager.CanUndo());  // nothing recorded before the outermost end
  manager.EndCommand();
  EXPECT_EQ(manager.GetUndoCount(), 1);
  Step(manager, [&] { o->State(); });  // read only
  Step(manager, [&] {});
  EXPECT_EQ(manager.GetUndoCount(), 1);
  manager.Undo();
  EXPECT_EQ(o->Value(), 1);
  EXPECT_EQ(o->State()->text, "");
}

TEST_F(StateUndoTest, CreateChangeDeleteUndoAndRedoToEqualStates) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(5); });
  Step(manager, [&] { o->State()->value = 6; });
  Step(manager, [&] { o->MarkDeleted(); });
  EXPECT_EQ(o->State(), nullptr);

  ASSERT_TRUE(manager.Undo());
  EXPECT_FALSE(o->IsDeleted());
  EXPECT_EQ(o->lastKind, 1);
  EXPECT_EQ(o->Value(), 6);
  ASSERT_TRUE(manager.Undo());
  EXPECT_EQ(o->lastKind, 2);
  EXPECT_EQ(o->Value(), 5);
  ASSERT_TRUE(manager.Undo());
  EXPECT_TRUE(o->IsDeleted());
  EXPECT_EQ(o->lastKind, 3);
  EXPECT_FALSE(manager.CanUndo());

  ASSERT_TRUE(manager.Redo());
  EXPECT_FALSE(o->IsDeleted());
  EXPECT_EQ(o->Value(), 5);
  EXPECT_EQ(o->GetBaseState()->GetNumber(), 1);
  EXPECT_EQ(o->PeekCurrentState()->GetNumber(), 1);
  ASSERT_TRUE(manager.Redo());
  EXPECT_EQ(o->Value(), 6);
  ASSERT_TRUE(manager.Redo());
  EXPECT_TRUE(o->IsDeleted());
  EXPECT_EQ(destroyed, 0);  // deleted objects stay while undo can reach them
}

TEST_F(StateUndoTest, AStepOverSeveralObjectsUndoesInReverseOrder) {
  SampleObject *a = nullptr, *b = nullptr;
  Step(manager, [&] {
    a = Create(1);
    b = Create(2);
  });
  Step(manager, [&] {
    b->State()->value = 20;
    a->State()->value = 10;
  });
  manager.Undo();
  ASSERT_EQ(manager.GetChanges().size(), 2u);
  // Recorded in registration order, undone last to first.
  EXPECT_EQ(manager.GetChanges()[0].object, b);
  EXPECT_EQ(manager.GetChanges()[1].object, a);
  EXPECT_EQ(manager.GetChanges()[0].kind, 2);
  EXPECT_EQ(a->Value(), 1);
  EXPECT_EQ(b->Value(), 2);
}

// The last undo's or redo's changes are handed out while they name only objects still there: not
// for an older rewind, not after a cancel, not once an object went away.
TEST_F(StateUndoTest, TheLastRewindsChangesAreHandedOutWhileTheyNameLiveObjects) {
  SampleObject *a = nullptr, *b = nullptr;
  Step(manager, [&] {
    a = Create(1);
    b = Create(2);
  });
  Step(manager, [&] { a->State()->value = 10; });
  EXPECT_EQ(manager.GetRewindChanges(manager.GetRewindCount()), nullptr);
  manager.Undo();
  const uint64_t undone = manager.GetRewindCount();
  const SXStateUndoChanges* changes = manager.GetRewindChanges(undone);
  ASSERT_NE(changes, nullptr);
  ASSERT_EQ(changes->size(), 1u);
  EXPECT_EQ(changes->front().object, a);
  EXPECT_EQ(manager.GetRewindChanges(undone - 1), nullptr);
  manager.Redo();
  ASSERT_NE(manager.GetRewindChanges(manager.GetRewindCount()), nullptr);
  EXPECT_EQ(manager.GetRewindChanges(undone), nullptr);
  // A cancelled step counts as a rewind with no list.
  manager.BeginCommand(0);
  b->State()->value = 7;
  manager.CancelCommand();
  EXPECT_EQ(manager.GetRewindChanges(manager.GetRewindCount()), nullptr);
  manager.Undo();
  ASSERT_NE(manager.GetRewindChanges(manager.GetRewindCount()), nullptr);
  // An object that goes away may be one the list names.
  SampleObject* c = nullptr;
  Step(manager, [&] { c = Create(3); });
  manager.Undo();
  ASSERT_NE(manager.GetRewindChanges(manager.GetRewindCount()), nullptr);
  manager.ClearHistory();
  EXPECT_EQ(manager.GetRewindChanges(manager.GetRewindCount()), nullptr);
}

// Whatever order a step touches its objects in (a load touches a few old objects after many new
// ones, a subtree moved to the other side thousands of them parents first), it records them in
// registration order.
TEST_F(StateUndoTest, AStepRecordsInRegistrationOrderWhateverTheTouchOrder) {
  constexpr int kObjects = 3300;
  std::vector<SampleObject*> objects;
  Step(manager, [&] {
    for (int i = 0; i < kObjects; ++i) objects.push_back(Create(i));
  });
  // Many objects, out of order: every third one falling, and a shuffle of most of them.
  std::vector<int> thirdsFalling;
  for (int i = kObjects - 1; i >= 0; i -= 3) thirdsFalling.push_back(i);
  std::vector<int> shuffled;
  for (int i = 0; i < kObjects; i += 1 + i % 2) shuffled.push_back(i);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(17));
  std::vector<std::pair<const char*, std::vector<int>>> orders = {
      {"rising", {0, 1, 2, 3, 10, 20, 39}},
      {"falling", {39, 30, 20, 10, 3, 2, 1, 0}},
      {"rising with a few late",
       {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 1,  33, 34, 0,  35}},
      {"first touched last of all", {39, 0, 1, 2, 3, 4, 5, 6}},
      {"shuffled", {17, 3, 29, 8, 0, 36, 21, 12, 5, 33}},
      {"many, every third falling", thirdsFalling},
      {"many shuffled", shuffled},
  };
  int round = 0;
  for (const auto& entry : orders) {
    const auto& [name, order] = entry;
    SCOPED_TRACE(name);
    ++round;
    Step(manager, [&] {  // clang 14 cannot capture a structured binding
      for (int i : entry.second) objects[static_cast<size_t>(i)]->State()->value = 1000 * round + i;
    });
    manager.Undo();
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<SXStateUndoChange> expected;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
      expected.push_back({2, objects[static_cast<size_t>(*it)]});
    }
    ASSERT_EQ(manager.GetChanges().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(manager.GetChanges()[i].object, expected[i].object) << i;
    }
    manager.Redo();
  }
}

TEST_F(StateUndoTest, ANewStepAfterUndoDestroysObjectsOnlyRedoCouldRevive) {
  SampleObject* keep = nullptr;
  Step(manager, [&] { keep = Create(1); });
  Step(manager, [&] { Create(2); });
  manager.Undo();
  EXPECT_EQ(destroyed, 0);
  Step(manager, [&] { keep->State()->value = 3; });
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(manager.CanRedo());
}

TEST_F(StateUndoTest, ClearingRedoPrunesSnapshotsAndNumberingContinues) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(1); });
  Step(manager, [&] { o->State()->value = 2; });  // snapshots 1 and 2
  manager.Undo();                                 // base and current 1
  EXPECT_EQ(o->GetStateCount(), 2u);
  Step(manager, [&] { o->State()->value = 7; });
  // 2 was only reachable by the dropped redo; the new step's 3 stays.
  EXPECT_EQ(o->GetStateCount(), 2u);
  EXPECT_EQ(o->FindState(2), nullptr);
  EXPECT_EQ(o->GetBaseState()->GetNumber(), 3);
  EXPECT_EQ(o->PeekCurrentState()->GetNumber(), 3);
  Step(manager, [&] { o->State()->value = 8; });
  EXPECT_EQ(o->PeekCurrentState()->GetNumber(), 4);
  manager.Undo();
  EXPECT_EQ(o->Value(), 7);
  manager.Undo();
  EXPECT_EQ(o->Value(), 1);
}

TEST_F(StateUndoTest, CancelOfTheOutermostStepRevertsAndDestroysNewObjects) {
  SampleObject *kept = nullptr, *gone = nullptr;
  Step(manager, [&] {
    kept = Create(1);
    gone = Create(2);
  });
  manager.BeginCommand(0);
  kept->State()->value = 9;
  gone->MarkDeleted();
  Create(3);
  EXPECT_TRUE(manager.CancelCommand());
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(kept->Value(), 1);
  EXPECT_FALSE(gone->IsDeleted());
  EXPECT_EQ(gone->Value(), 2);
  EXPECT_EQ(manager.GetUndoCount(), 1);
}

// An object whose snapshots share ownership of another undoable object, as a table of page views
// owns each page's drawings.
struct HolderProp : CSXStateUndoObjectData {
  std::shared_ptr<SampleObject> held;
  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    return held == static_cast<const HolderProp&>(other).held;
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    held = static_cast<const HolderProp&>(other).held;
  }
};

class Holder : public CSXStateUndoObject {
 public:
  explicit Holder(CSXStateUndoManager* owner) : CSXStateUndoObject(owner) {}
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<HolderProp>();
  }
  HolderProp* State() { return static_cast<HolderProp*>(GetCurrentState()); }
};

// Setting one object back may destroy others the step touched (the last snapshot owning them
// lets go): the revert goes on with the rest, outright or from an inner cancel, and a later
// step records normally.
TEST_F(StateUndoTest, ACancelGoesOnWhenSettingOneObjectBackDestroysAnother) {
  for (const bool inner : {false, true}) {
    SCOPED_TRACE(inner ? "inner cancel" : "cancel");
    CSXStateUndoManager m;
    int gone = 0;
    Holder* holder = nullptr;
    SampleObject* kept = nullptr;
    Step(m, [&] {
      holder = new Holder(&m);
      holder->State();
      kept = new SampleObject(&m);
      kept->State()->value = 1;
    });
    m.BeginCommand(0);
    if (inner) m.BeginCommand(0);
    // Made after the holder, so the walk reaches it after the holder has let it go.
    holder->State()->held = std::make_shared<SampleObject>(&m, &gone);
    holder->State()->held->State()->value = 5;
    kept->State()->value = 2;
    m.CancelCommand();
    if (inner) m.EndCommand();
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(holder->State()->held, nullptr);
    EXPECT_EQ(kept->Value(), 1);
    EXPECT_EQ(m.GetUndoCount(), 1);
    Step(m, [&] { kept->State()->value = 3; });
    EXPECT_EQ(m.GetUndoCount(), 2);
    m.Undo();
    EXPECT_EQ(kept->Value(), 1);
    m.ClearHistory();
    delete kept;
    delete holder;
  }
}

TEST_F(StateUndoTest, AnInnerCancelRevertsTheWholeStepAtTheOuterEnd) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(1); });
  manager.BeginCommand(0);
  o->State()->value = 2;
  manager.BeginCommand(0);
  manager.CancelCommand();
  EXPECT_EQ(o->Value(), 2);
  manager.EndCommand();
  EXPECT_EQ(o->Value(), 1);
  EXPECT_EQ(manager.GetUndoCount(), 1);
  Step(manager, [&] { o->State()->value = 4; });  // the next step records normally
  EXPECT_EQ(manager.GetUndoCount(), 2);
}

TEST_F(StateUndoTest, CreatedAndDeletedInOneStepLeavesNoCommand) {
  SampleObject* base = nullptr;
  Step(manager, [&] { base = Create(1); });
  Step(manager, [&] {
    SampleObject* temp = Create(2);
    temp->MarkDeleted();
    base->State()->value = 5;
  });
  EXPECT_EQ(destroyed, 1);
  manager.Undo();
  ASSERT_EQ(manager.GetChanges().size(), 1u);
  EXPECT_EQ(manager.GetChanges()[0].object, base);
  Step(manager, [&] {
    SampleObject* only = Create(3);
    only->MarkDeleted();
  });
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(manager.GetUndoCount(), 1);  // the redo was cleared, nothing new was recorded
}

TEST_F(StateUndoTest, TheLimitDropsTheOldestStepsAndFreesTheirSnapshots) {
  ASSERT_TRUE(manager.SetLimit(3));
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(0); });
  for (int i = 1; i <= 20; ++i) Step(manager, [&] { o->State()->value = i; });
  EXPECT_EQ(manager.GetUndoCount(), 3);
  // One snapshot for each of the three reachable steps, plus the current one.
  EXPECT_LE(o->GetStateCount(), 4u);
  while (manager.CanUndo()) manager.Undo();
  EXPECT_EQ(o->Value(), 17);

  // A deleted object whose deletion leaves the history can never come back.
  while (manager.CanRedo()) manager.Redo();
  SampleObject* victim = nullptr;
  Step(manager, [&] { victim = Create(1); });
  Step(manager, [&] { victim->MarkDeleted(); });
  EXPECT_EQ(destroyed, 0);
  for (int i = 0; i < 3; ++i) Step(manager, [&] { o->State()->value = 100 + i; });
  EXPECT_EQ(destroyed, 1);
}

TEST_F(StateUndoTest, SetLimitRefusesALimitNotAboveTheRedoCount) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(0); });
  for (int i = 1; i <= 4; ++i) Step(manager, [&] { o->State()->value = i; });
  manager.Undo();
  manager.Undo();
  EXPECT_FALSE(manager.SetLimit(2));
  EXPECT_EQ(manager.GetLimit(), 0);
  EXPECT_TRUE(manager.SetLimit(3));
  EXPECT_EQ(manager.GetUndoCount() + manager.GetRedoCount(), 3);
  EXPECT_TRUE(manager.SetLimit(0));
}

TEST_F(StateUndoTest, ObjectsDestroyedBeforeTheHistoryLeaveItSafe) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(1); });
  Step(manager, [&] { o->State()->value = 2; });
  delete o;
  EXPECT_TRUE(manager.Undo());
  EXPECT_TRUE(manager.Redo());
  manager.ClearHistory();
}

TEST_F(StateUndoTest, ADisabledManagerOpensNoCommandAndRegistersNothing) {
  manager.Disable();
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(1); });
  EXPECT_EQ(o->GetOwner(), nullptr);
  EXPECT_FALSE(manager.CanUndo());
  EXPECT_FALSE(manager.Undo());
}

TEST_F(StateUndoTest, DeletingAnObjectThatIsAlreadyGoneKeepsItForTheHistory) {
  // Two ways an object is gone while the history still holds it: its deletion was redone, or
  // its creation was undone. Deleting it again, in a kept or a cancelled step, must not destroy
  // it: undo or redo brings it back later.
  for (bool viaRedo : {true, false}) {
    for (bool cancel : {false, true}) {
      CSXStateUndoManager m;
      int gone = 0;
      SampleObject *o = nullptr, *other = nullptr;
      Step(m, [&] {
        o = new SampleObject(&m, &gone);
        o->State()->value = 1;
        other = new SampleObject(&m, &gone);
        other->State()->value = 1;
      });
      if (viaRedo) {
        Step(m, [&] { o->MarkDeleted(); });
        m.Undo();
        m.Redo();
      } else {
        Step(m, [&] { other->State()->value = 2; });
        m.Undo();
        m.Undo();  // o and other are both gone now
      }
      ASSERT_TRUE(o->IsDeleted());
      m.BeginCommand(0);
      o->MarkDeleted();
      if (cancel) {
        m.CancelCommand();
      } else {
        m.EndCommand();
      }
      EXPECT_EQ(gone, 0) << viaRedo << cancel;
      if (viaRedo) {
        m.Undo();
        EXPECT_FALSE(o->IsDeleted()) << cancel;
        EXPECT_EQ(o->Value(), 1) << cancel;
      } else {
        ASSERT_TRUE(m.CanRedo()) << cancel;
        m.Redo();
        EXPECT_FALSE(o->IsDeleted()) << cancel;
        EXPECT_EQ(o->Value(), 1) << cancel;
      }
      m.ClearHistory();
      delete o;
      delete other;
    }
  }
}

TEST_F(StateUndoTest, ADisabledManagerKeepsNothingOfItsSteps) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(1); });
  manager.Disable();
  const long holders = o->GetRef().use_count();
  for (int i = 2; i < 12; ++i) Step(manager, [&] { o->State()->value = i; });
  EXPECT_EQ(o->Value(), 11);
  // No new command holds the object, and only its one current snapshot remains.
  EXPECT_EQ(o->GetRef().use_count(), holders);
  EXPECT_EQ(o->GetStateCount(), 1u);
  Step(manager, [&] { o->MarkDeleted(); });
  EXPECT_EQ(o->GetStateCount(), 1u);
  manager.Enable();
  EXPECT_TRUE(manager.Undo());  // the creation, the only step kept
  EXPECT_FALSE(manager.CanUndo());
}

// Random histories of steps (kept or cancelled, with inner brackets, creations, changes,
// deletions and repeated deletions), undo, redo and limits, checked against a model that keeps
// whole states: every undo and redo restores the state the model expects, and the limit bounds
// every object's snapshots.
TEST(StateUndoModelTest, RandomHistoriesRestoreEqualStatesWithinTheLimit) {
  using State = std::map<size_t, int>;  // object -> value, for the objects alive
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    CSXStateUndoManager m;
    std::vector<SXUndoObjectRef> objects;
    auto at = [&](size_t i) { return static_cast<SampleObject*>(objects[i]->object); };
    auto state = [&] {
      State s;
      for (size_t i = 0; i < objects.size(); ++i) {
        if (at(i) && !at(i)->IsDeleted()) s[i] = at(i)->Value();
      }
      return s;
    };
    ideora::test::ExpectedHistory<State> h;
    auto& past = h.past;
    auto& future = h.future;
    int32_t limit = 0;
    for (int op = 0; op < 200; ++op) {
      const unsigned kind = rng() % 10;
      if (kind < 5) {
        bool innerCancel = false;
        m.BeginCommand(0);
        for (size_t n = 1 + pick(3); n > 0; --n) {
          State alive = state();
          const unsigned what = alive.empty() ? 0 : rng() % 4;
          auto it = alive.empty() ? alive.end() : std::next(alive.begin(), pick(alive.size()));
          if (what == 0) {
            auto* o = new SampleObject(&m);
            o->State()->value = static_cast<int>(rng() % 5);
            objects.push_back(o->GetRef());
          } else if (what == 1) {
            at(it->first)->MarkDeleted();
          } else {
            at(it->first)->State()->value = static_cast<int>(rng() % 5);
          }
          const size_t again = pick(objects.size());
          if (at(again) && at(again)->IsDeleted()) at(again)->MarkDeleted();
          // An inner bracket; when it is cancelled, the whole step reverts at its end.
          m.BeginCommand(0);
          if (rng() % 20 == 0) {
            m.CancelCommand();
            innerCancel = true;
          } else {
            m.EndCommand();
          }
        }
        // A cancelled step leaves the state as it was (checked below) and the history alone.
        if (rng() % 6 == 0) {
          m.CancelCommand();
        } else {
          m.EndCommand();
          if (!innerCancel) h.Stepped(state(), limit);
        }
      } else if (kind < 7) {
        const bool expected = h.Undo();
        ASSERT_EQ(m.Undo(), expected);
      } else if (kind < 9) {
        const bool expected = h.Redo();
        ASSERT_EQ(m.Redo(), expected);
      } else {
        const int32_t l = static_cast<int32_t>(rng() % 5);
        const bool refused = l != 0 && static_cast<int32_t>(future.size()) >= l;
        ASSERT_EQ(m.SetLimit(l), !refused);
        if (!refused) limit = l;
        while (limit && static_cast<int32_t>(past.size() + future.size()) > limit) {
          past.erase(past.begin());
        }
      }
      ASSERT_EQ(state(), h.now) << "seed " << seed << " op " << op;
      ASSERT_EQ(m.GetUndoCount(), static_cast<int32_t>(past.size())) << seed << " " << op;
      ASSERT_EQ(m.GetRedoCount(), static_cast<int32_t>(future.size())) << seed << " " << op;
      if (limit == 0) continue;
      for (size_t i = 0; i < objects.size(); ++i) {
        // Its base, a working snapshot a step wrote back to what it was, and one for each step
        // that can reach it.
        if (!at(i)) continue;
        ASSERT_LE(at(i)->GetStateCount(), 2 + static_cast<size_t>(limit)) << seed << " " << op;
      }
    }
    while (h.Undo()) {
      m.Undo();
      ASSERT_EQ(state(), h.now) << seed << " undo " << past.size();
    }
    while (h.Redo()) {
      m.Redo();
      ASSERT_EQ(state(), h.now) << seed << " redo " << future.size();
    }
    m.ClearHistory();
    for (auto& ref : objects) delete ref->object;
  }
}

TEST(StateUndoObjectTest, ObjectsOutliveTheirManager) {
  int destroyed = 0;
  SampleObject* o = nullptr;
  {
    CSXStateUndoManager m;
    m.BeginCommand(0);
    o = new SampleObject(&m, &destroyed);
    o->State()->value = 1;
    m.EndCommand();
  }
  EXPECT_EQ(o->GetOwner(), nullptr);
  delete o;
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

namespace {

class Recorder : public CSXListener {
 public:
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (!n) {
      ++plain;
      return false;
    }
    auto* u = SXCastTo<CSXStateUndoNotification>(n);
    if (u) {
      ids.push_back(u->GetId());
      sizes.push_back(u->GetChanges() ? u->GetChanges()->size() : 0);
    }
    return false;
  }
  int plain = 0;
  std::vector<int32_t> ids;
  std::vector<size_t> sizes;
};

TEST(StateUndoNotificationTest, StepsUndoAndRedoAreAnnounced) {
  CSXStateUndoManager m;
  Recorder r;
  m.AddListener(&r);
  int destroyed = 0;
  m.BeginCommand(0);
  auto* a = new SampleObject(&m, &destroyed);
  auto* b = new SampleObject(&m, &destroyed);
  a->State()->value = 1;
  b->State()->value = 2;
  m.EndCommand();
  m.Undo();
  m.Redo();
  EXPECT_EQ(r.ids, (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(r.sizes, (std::vector<size_t>{0, 2, 2}));
  EXPECT_EQ(r.plain, 2);  // the base manager's own null notification per undo and redo
  delete a;
  delete b;
}

}  // namespace

// A setter may fetch the snapshot before it opens its bracket; the step must still record the
// write, and reads outside steps alone must not make a step.
TEST_F(StateUndoTest, SnapshotFetchedBeforeTheStepIsStillRecorded) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(1); });
  manager.ClearHistory();

  EXPECT_EQ(o->Value(), 1);  // reads outside any step
  Step(manager, [&] {});
  EXPECT_EQ(manager.GetUndoCount(), 0);

  auto* state = o->State();
  Step(manager, [&] { state->value = 2; });
  ASSERT_EQ(manager.GetUndoCount(), 1);
  ASSERT_TRUE(manager.Undo());
  EXPECT_EQ(o->Value(), 1);
  ASSERT_TRUE(manager.Redo());
  EXPECT_EQ(o->Value(), 2);
}

TEST_F(StateUndoTest, ObjectTouchedOutsideAStepMayGoAwayBeforeTheNextStep) {
  SampleObject* keep = nullptr;
  SampleObject* gone = nullptr;
  Step(manager, [&] {
    keep = Create(1);
    gone = Create(2);
  });
  manager.ClearHistory();
  EXPECT_EQ(gone->Value(), 2);
  EXPECT_EQ(keep->Value(), 1);
  for (auto& ref : owned) {
    if (ref->object == gone) {
      delete gone;
      break;
    }
  }
  Step(manager, [&] { keep->State()->value = 3; });
  EXPECT_EQ(manager.GetUndoCount(), 1);
  ASSERT_TRUE(manager.Undo());
  EXPECT_EQ(keep->Value(), 1);
}

// Objects made and destroyed by the thousand leave the registry mostly free slots, and the next
// step numbers the objects again. The recorded steps follow: their entries of destroyed objects
// must not reach the objects that get those numbers afterwards, nor lose the ones that remain.
TEST_F(StateUndoTest, NumberingObjectsAgainKeepsWhatTheHistoryNames) {
  SampleObject* first = nullptr;
  SampleObject* last = nullptr;
  Step(manager, [&] { first = Create(1); });
  std::vector<SampleObject*> passing;
  Step(manager, [&] {
    for (int i = 0; i < 12000; ++i) passing.push_back(new SampleObject(&manager));
    last = Create(5);
  });
  Step(manager, [&] {
    first->State()->value = 2;
    last->State()->value = 6;
  });
  for (SampleObject* o : passing) delete o;  // gone while the history still names them
  EXPECT_EQ(manager.GetRegisteredCount(), 2u);

  // This step renumbers first; the new objects then take the numbers that were free.
  std::vector<SampleObject*> later;
  Step(manager, [&] {
    for (int i = 0; i < 50; ++i) later.push_back(Create(10 + i));
    first->State()->value = 3;
  });
  ASSERT_EQ(manager.GetUndoCount(), 4);

  ASSERT_TRUE(manager.Undo());  // the new objects go away, first is 2 again
  EXPECT_EQ(first->Value(), 2);
  for (SampleObject* o : later) EXPECT_TRUE(o->IsDeleted());
  ASSERT_TRUE(manager.Undo());
  EXPECT_EQ(first->Value(), 1);
  EXPECT_EQ(last->Value(), 5);
  ASSERT_TRUE(manager.Undo());  // the destroyed objects' step: only last goes away
  EXPECT_TRUE(last->IsDeleted());
  for (SampleObject* o : later) EXPECT_TRUE(o->IsDeleted());
  EXPECT_EQ(first->Value(), 1);

  while (manager.Redo()) {
  }
  EXPECT_EQ(first->Value(), 3);
  EXPECT_EQ(last->Value(), 6);
  for (size_t i = 0; i < later.size(); ++i) EXPECT_EQ(later[i]->Value(), 10 + static_cast<int>(i));
  while (manager.Undo()) {
  }
  EXPECT_EQ(first->Value(), -999);  // made in the first step, so taken away with it
  for (SampleObject* o : later) EXPECT_TRUE(o->IsDeleted());
}

// The objects touched outside a step are remembered by their numbers; a step that numbers the
// objects again first must still find them under their new ones.
TEST_F(StateUndoTest, AnObjectTouchedBeforeTheObjectsAreNumberedAgainIsStillRecorded) {
  std::vector<SampleObject*> passing;
  Step(manager, [&] {
    for (int i = 0; i < 12000; ++i) passing.push_back(new SampleObject(&manager));
  });
  SampleObject* keep = nullptr;
  Step(manager, [&] { keep = Create(1); });
  for (SampleObject* o : passing) delete o;
  manager.ClearHistory();

  auto* state = keep->State();  // touched outside a step, under its first number
  Step(manager, [&] { state->value = 2; });
  ASSERT_EQ(manager.GetUndoCount(), 1);
  ASSERT_TRUE(manager.Undo());
  EXPECT_EQ(keep->Value(), 1);
  ASSERT_TRUE(manager.Redo());
  EXPECT_EQ(keep->Value(), 2);
}

// Settling an object made in a step leaves it untouched; written again in the same step, it is
// touched once more and the step records it once, from its settled state.
TEST_F(StateUndoTest, AnObjectSettledAndWrittenAgainInOneStepIsRecordedOnce) {
  SampleObject* o = nullptr;
  Step(manager, [&] { o = Create(1); });
  manager.ClearHistory();
  Step(manager, [&] {
    o->State()->value = 2;
    manager.SettleMadeObject(o);
    o->State()->value = 3;
  });
  ASSERT_EQ(manager.GetUndoCount(), 1);
  ASSERT_TRUE(manager.Undo());
  EXPECT_EQ(o->Value(), 2);
  EXPECT_FALSE(manager.Undo());
  ASSERT_TRUE(manager.Redo());
  EXPECT_EQ(o->Value(), 3);
}

namespace {

// A step that touches a large part of a large registry (as an open's rebind does), part of it
// before the step opens and in shuffled order: it records, undoes, redoes and cancels as a step
// over few objects does, its changes in registration order.
TEST(StateUndoLargeStepTest, ALargeStepRecordsEveryObjectItTouchedOnce) {
  constexpr int kObjects = 20000;
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "ended");
    CSXStateUndoManager manager;
    int destroyed = 0;
    std::vector<SXUndoObjectRef> owned;
    std::vector<SampleObject*> objects;
    Step(manager, [&] {
      for (int i = 0; i < kObjects; ++i) {
        auto* o = new SampleObject(&manager, &destroyed);
        o->State()->value = i;
        owned.push_back(o->GetRef());
        objects.push_back(o);
      }
    });
    manager.ClearHistory();
    std::vector<int> order(kObjects / 2);
    for (int i = 0; i < kObjects / 2; ++i) order[static_cast<size_t>(i)] = 2 * i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // Fetched before the step, written inside it.
    std::vector<SampleProp*> early;
    for (size_t k = 0; k < 100; ++k)
      early.push_back(objects[static_cast<size_t>(order[k])]->State());
    manager.BeginCommand(0);
    for (size_t k = 0; k < order.size(); ++k) {
      SampleObject* o = objects[static_cast<size_t>(order[k])];
      if (k < early.size()) {
        early[k]->value = -order[k];
      } else {
        o->State()->value = -order[k];
        o->State();  // touched twice
      }
    }
    objects[0]->MarkDeleted();
    auto* made = new SampleObject(&manager, &destroyed);
    made->State()->value = 7;
    owned.push_back(made->GetRef());
    if (cancel) {
      manager.CancelCommand();
      EXPECT_EQ(destroyed, 1);
      EXPECT_FALSE(manager.CanUndo());
      for (int i = 0; i < kObjects; ++i) ASSERT_EQ(objects[static_cast<size_t>(i)]->Value(), i);
      EXPECT_FALSE(objects[0]->IsDeleted());
    } else {
      manager.EndCommand();
      ASSERT_EQ(manager.GetUndoCount(), 1);
      ASSERT_TRUE(manager.Undo());
      // Every written object once, the deleted and the made one, last registered first.
      std::vector<const CSXStateUndoObject*> expected{made};
      for (int i = kObjects - 1; i >= 1; i -= 2)
        expected.push_back(objects[static_cast<size_t>(i)]);
      expected.push_back(objects[0]);
      ASSERT_EQ(manager.GetChanges().size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(manager.GetChanges()[i].object, expected[i]) << i;
      for (int i = 0; i < kObjects; ++i) ASSERT_EQ(objects[static_cast<size_t>(i)]->Value(), i);
      EXPECT_FALSE(objects[0]->IsDeleted());
      ASSERT_TRUE(manager.Redo());
      for (int i = 1; i < kObjects; i += 2) ASSERT_EQ(objects[static_cast<size_t>(i)]->Value(), -i);
      EXPECT_EQ(objects[2]->Value(), 2);
      EXPECT_TRUE(objects[0]->IsDeleted());
      // The next step is a small one again.
      Step(manager, [&] { objects[4]->State()->value = 40; });
      ASSERT_TRUE(manager.Undo());
      ASSERT_EQ(manager.GetChanges().size(), 1u);
      EXPECT_EQ(objects[4]->Value(), 4);
    }
    manager.ClearHistory();
    for (auto& ref : owned) delete ref->object;
  }
}

}  // namespace
