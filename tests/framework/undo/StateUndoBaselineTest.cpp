// A baseline step (an opened file) must leave objects and history exactly as ending the step and
// clearing the history would, with one snapshot per object until it is written.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "framework/undo/CSXStateUndoManager.h"
#include "tests/framework/undo/UndoTestObjects.h"

using ideora::test::SampleObject;
using ideora::test::SampleProp;

namespace {

// Reads without writing: a read through State() would take a working snapshot of its own.
int Peek(const SampleObject& o) {
  const auto* p = static_cast<const SampleProp*>(o.PeekCurrentState());
  return p ? p->value : -999;
}

struct Objects {
  explicit Objects(CSXStateUndoManager* manager) : m(manager) {}
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;
  CSXStateUndoManager* m;
  int destroyed = 0;
  std::vector<SXUndoObjectRef> refs;
  SampleObject* At(size_t i) const { return static_cast<SampleObject*>(refs[i]->object); }
  SampleObject* Create(int value) {
    auto* o = new SampleObject(m, &destroyed);
    o->State()->value = value;
    refs.push_back(o->GetRef());
    return o;
  }
  std::map<size_t, int> Alive() const {
    std::map<size_t, int> s;
    for (size_t i = 0; i < refs.size(); ++i)
      if (At(i) && !At(i)->IsDeleted()) s[i] = Peek(*At(i));
    return s;
  }
  ~Objects() {
    m->ClearHistory();
    for (auto& ref : refs) delete ref->object;
  }
};

TEST(StateUndoBaselineTest, EndsWithOneSnapshotPerObjectAndNoHistory) {
  CSXStateUndoManager m;
  Objects objects(&m);
  m.BeginCommand(0);
  SampleObject* old = objects.Create(1);
  SampleObject* gone = objects.Create(2);
  m.EndCommand();
  m.BeginCommand(0);
  gone->MarkDeleted();
  m.EndCommand();
  ASSERT_TRUE(m.CanUndo());
  m.Undo();
  m.Redo();

  m.BeginCommand(0);
  m.BeginCommand(0);
  m.MakeStepBaseline();  // an inner level marks the whole step
  m.EndCommand();
  EXPECT_TRUE(m.IsStepBaseline());
  SampleObject* made = objects.Create(3);
  SampleObject* unread = new SampleObject(&m, &objects.destroyed);
  objects.refs.push_back(unread->GetRef());
  SampleObject* short_lived = objects.Create(4);
  short_lived->MarkDeleted();
  old->State()->value = 5;
  m.EndCommand();

  EXPECT_FALSE(m.IsStepBaseline());
  EXPECT_FALSE(m.CanUndo());
  EXPECT_FALSE(m.CanRedo());
  // The object deleted earlier cannot come back; the one made and deleted in the step never was.
  EXPECT_EQ(objects.destroyed, 2);
  for (SampleObject* o : {old, made, unread}) {
    EXPECT_EQ(o->GetStateCount(), 1u);
    EXPECT_EQ(o->GetBaseState(), o->PeekCurrentState());
    EXPECT_FALSE(o->GetInitialState());
  }
  EXPECT_EQ(Peek(*old), 5);
  EXPECT_EQ(Peek(*made), 3);
  EXPECT_EQ(Peek(*unread), 0);

  // The first write takes a working snapshot; undo gives the opened values back, redo the edit.
  m.BeginCommand(0);
  made->State()->value = 7;
  old->MarkDeleted();
  m.EndCommand();
  EXPECT_EQ(Peek(*made), 7);
  ASSERT_TRUE(m.Undo());
  EXPECT_EQ(Peek(*made), 3);
  EXPECT_FALSE(old->IsDeleted());
  EXPECT_EQ(Peek(*old), 5);
  ASSERT_TRUE(m.Redo());
  EXPECT_EQ(Peek(*made), 7);
  EXPECT_TRUE(old->IsDeleted());
}

TEST(StateUndoBaselineTest, ACancelledBaselineStepRevertsAndKeepsTheHistory) {
  for (bool innerCancel : {false, true}) {
    CSXStateUndoManager m;
    Objects objects(&m);
    m.BeginCommand(0);
    SampleObject* o = objects.Create(1);
    m.EndCommand();
    m.BeginCommand(0);
    m.MakeStepBaseline();
    o->State()->value = 2;
    objects.Create(3);
    if (innerCancel) {
      m.BeginCommand(0);
      m.CancelCommand();
      m.EndCommand();
    } else {
      m.CancelCommand();
    }
    EXPECT_FALSE(m.IsStepBaseline()) << innerCancel;
    EXPECT_EQ(objects.Alive(), (std::map<size_t, int>{{0, 1}})) << innerCancel;
    EXPECT_TRUE(m.CanUndo()) << innerCancel;
    // The next step is an ordinary one.
    m.BeginCommand(0);
    o->State()->value = 4;
    m.EndCommand();
    EXPECT_EQ(m.GetUndoCount(), 2) << innerCancel;
  }
}

// The same random edits, undos and redos on two managers, one ending some steps as baselines
// and the other ending them as ordinary steps and clearing its history: the objects hold equal
// values and both histories undo and redo the same way throughout.
TEST(StateUndoBaselineTest, RandomHistoriesMatchEndingTheStepAndClearingTheHistory) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    CSXStateUndoManager baseline;
    CSXStateUndoManager plain;
    Objects a(&baseline);
    Objects b(&plain);
    auto both = [&](auto f) {
      f(baseline, a);
      f(plain, b);
    };
    for (int op = 0; op < 150; ++op) {
      const unsigned kind = rng() % 10;
      if (kind < 6) {
        const bool asBaseline = rng() % 4 == 0;
        const bool cancel = rng() % 8 == 0;
        const std::map<size_t, int> alive = a.Alive();
        // One plan for both sides.
        struct Edit {
          unsigned what;
          size_t object;
          int value;
        };
        std::vector<Edit> plan;
        std::map<size_t, int> after = alive;
        const size_t firstNew = a.refs.size();
        size_t count = firstNew;
        for (size_t n = 1 + rng() % 4; n > 0; --n) {
          const unsigned what = after.empty() ? 0 : rng() % 4;
          const size_t target =
              after.empty() ? 0 : std::next(after.begin(), rng() % after.size())->first;
          const int value = static_cast<int>(rng() % 5);
          plan.push_back({what, target, value});
          if (what == 0) {
            after[count++] = value;
          } else if (what == 1) {
            after.erase(target);
          } else {
            after[target] = value;
          }
        }
        // The step may become a baseline after some of its edits: those count as well.
        const size_t baselineAt = rng() % (plan.size() + 1);
        both([&](CSXStateUndoManager& m, Objects& objects) {
          m.BeginCommand(0);
          for (size_t k = 0; k < plan.size(); ++k) {
            if (asBaseline && &m == &baseline && k == baselineAt) m.MakeStepBaseline();
            const Edit& e = plan[k];
            if (e.what == 0) {
              objects.Create(e.value);
            } else if (e.what == 1) {
              objects.At(e.object)->MarkDeleted();
            } else if (e.what == 2) {
              objects.At(e.object)->State()->value = e.value;
            } else {
              objects.At(e.object)->State();  // a write that changes nothing
            }
          }
          if (asBaseline && &m == &baseline && baselineAt == plan.size()) m.MakeStepBaseline();
          if (cancel) {
            m.CancelCommand();
          } else {
            m.EndCommand();
            if (asBaseline && &m == &plain) m.ClearHistory();
          }
        });
        if (asBaseline && !cancel) {
          // What the step wrote or made holds one snapshot; the rest keep theirs.
          std::map<size_t, bool> written;
          for (size_t i = firstNew; i < a.refs.size(); ++i) written[i] = true;
          for (const Edit& e : plan)
            if (e.what >= 2) written[e.object] = true;
          for (const auto& [i, value] : a.Alive()) {
            if (!written.count(i)) continue;
            ASSERT_EQ(a.At(i)->GetStateCount(), 1u) << seed << " " << op;
            ASSERT_EQ(a.At(i)->GetBaseState(), a.At(i)->PeekCurrentState()) << seed << " " << op;
          }
        }
      } else if (kind < 8) {
        ASSERT_EQ(baseline.Undo(), plain.Undo()) << seed << " " << op;
      } else {
        ASSERT_EQ(baseline.Redo(), plain.Redo()) << seed << " " << op;
      }
      ASSERT_EQ(a.Alive(), b.Alive()) << "seed " << seed << " op " << op;
      ASSERT_EQ(baseline.GetUndoCount(), plain.GetUndoCount()) << seed << " " << op;
      ASSERT_EQ(baseline.GetRedoCount(), plain.GetRedoCount()) << seed << " " << op;
      ASSERT_EQ(a.destroyed, b.destroyed) << seed << " " << op;
    }
    while (baseline.CanUndo()) {
      ASSERT_TRUE(plain.Undo());
      baseline.Undo();
      ASSERT_EQ(a.Alive(), b.Alive()) << seed << " undo";
    }
    EXPECT_FALSE(plain.CanUndo());
    while (baseline.CanRedo()) {
      ASSERT_TRUE(plain.Redo());
      baseline.Redo();
      ASSERT_EQ(a.Alive(), b.Alive()) << seed << " redo";
    }
  }
}

// An object whose settling at a baseline step's end acts on other objects.
class SettlingSample : public SampleObject {
 public:
  using SampleObject::SampleObject;
  std::function<void()> onSettled;

 protected:
  void OnBaselineSettled() override {
    if (onSettled) std::exchange(onSettled, nullptr)();
  }
};

// Settling walks the objects the step touched while the action changes them: objects settled
// before the acting one and objects yet to settle must both come out sound, and one made then
// is kept (for the next step, as any access outside a step).
TEST(StateUndoBaselineTest, SettlingThatMakesTouchesOrDeletesObjects) {
  constexpr size_t kBefore = 0;
  constexpr size_t kAfter = 2;
  struct Case {
    const char* name;
    size_t target;
    int action;  // 0 writes 8, 1 marks deleted, 2 destroys, 3 makes an object holding 4
    std::map<size_t, int> alive;
    int destroyed;
    std::vector<size_t> settled;  // one snapshot, base and working snapshot at once
  };
  const Case cases[] = {
      {"writes one settled before", kBefore, 0, {{0, 8}, {1, 2}, {2, 3}}, 0, {1, 2}},
      {"writes one yet to settle", kAfter, 0, {{0, 1}, {1, 2}, {2, 8}}, 0, {0, 1, 2}},
      {"deletes one settled before", kBefore, 1, {{1, 2}, {2, 3}}, 0, {1, 2}},
      {"deletes one yet to settle", kAfter, 1, {{0, 1}, {1, 2}}, 1, {0, 1}},
      {"destroys one settled before", kBefore, 2, {{1, 2}, {2, 3}}, 1, {1, 2}},
      {"destroys one yet to settle", kAfter, 2, {{0, 1}, {1, 2}}, 1, {0, 1}},
      {"makes one", kBefore, 3, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, 0, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSXStateUndoManager m;
    Objects objects(&m);
    m.BeginCommand(0);
    m.MakeStepBaseline();
    objects.Create(1);
    auto* settler = new SettlingSample(&m, &objects.destroyed);
    settler->State()->value = 2;
    objects.refs.push_back(settler->GetRef());
    objects.Create(3);
    settler->onSettled = [&objects, &c] {
      SampleObject* target = objects.At(c.target);
      if (c.action == 0) target->State()->value = 8;
      if (c.action == 1) target->MarkDeleted();
      if (c.action == 2) delete target;
      if (c.action == 3) objects.Create(4);
    };
    m.EndCommand();
    EXPECT_FALSE(settler->onSettled);
    EXPECT_FALSE(m.CanUndo());
    EXPECT_EQ(objects.Alive(), c.alive);
    EXPECT_EQ(objects.destroyed, c.destroyed);
    for (size_t i : c.settled) {
      EXPECT_EQ(objects.At(i)->GetStateCount(), 1u) << i;
      EXPECT_EQ(objects.At(i)->GetBaseState(), objects.At(i)->PeekCurrentState()) << i;
    }
    // Made after the walk began: not settled by it.
    if (c.action == 3) {
      EXPECT_FALSE(objects.At(3)->GetBaseState());
    }
  }
}

// An object that rests after a baseline step, keeping its value by itself meanwhile.
class RestingSample : public SampleObject {
 public:
  using SampleObject::SampleObject;
  int kept = -1;
  bool TryRest() {
    const int value = Peek(*this);
    if (!EnterRest()) return false;
    kept = value;
    return true;
  }

 protected:
  void OnBaselineSettled() override { TryRest(); }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override {
    auto state = std::make_unique<SampleProp>();
    state->value = kept;
    return state;
  }
};

// Three objects made by a baseline step, holding 1, 2 and 3.
struct RestingObjects {
  CSXStateUndoManager m;
  int destroyed = 0;
  std::vector<SXUndoObjectRef> refs;
  RestingSample* a = nullptr;
  RestingSample* b = nullptr;
  RestingSample* c = nullptr;
  RestingObjects() {
    m.BeginCommand(0);
    m.MakeStepBaseline();
    a = Make(1);
    b = Make(2);
    c = Make(3);
    m.EndCommand();
  }
  RestingSample* Make(int value) {
    auto* o = new RestingSample(&m, &destroyed);
    o->State()->value = value;
    refs.push_back(o->GetRef());
    return o;
  }
  ~RestingObjects() {
    m.ClearHistory();
    for (auto& ref : refs) delete static_cast<RestingSample*>(ref->object);
  }
};

TEST(StateUndoRestTest, ABaselineRestsObjectsThatWakeAsTheyStoodWithoutAStep) {
  RestingObjects p;
  for (RestingSample* o : {p.a, p.b}) {
    EXPECT_TRUE(o->IsResting());
    EXPECT_EQ(o->GetStateCount(), 0u);
    EXPECT_FALSE(p.m.IsNewInStep(o));
  }
  // Woken by a read, in a step or out of one: settled, and the step records nothing.
  EXPECT_TRUE(p.a->WakeFromRest());
  EXPECT_FALSE(p.a->WakeFromRest());
  EXPECT_EQ(p.a->GetStateCount(), 1u);
  EXPECT_EQ(Peek(*p.a), 1);
  p.m.BeginCommand(0);
  EXPECT_TRUE(p.b->WakeFromRest());
  EXPECT_FALSE(p.m.IsNewInStep(p.b));
  p.m.EndCommand();
  EXPECT_EQ(Peek(*p.b), 2);
  EXPECT_FALSE(p.m.CanUndo());
  // Put to rest again, then written: the first access wakes it, the write is the step.
  ASSERT_TRUE(p.a->TryRest());
  p.m.BeginCommand(0);
  p.a->State()->value = 5;
  p.m.EndCommand();
  EXPECT_FALSE(p.a->IsResting());
  ASSERT_TRUE(p.m.CanUndo());
  p.m.Undo();
  EXPECT_EQ(Peek(*p.a), 1);
  p.m.Redo();
  EXPECT_EQ(Peek(*p.a), 5);
}

TEST(StateUndoRestTest, DeletingOrCancellingAtRestIsTakenBackWhole) {
  RestingObjects p;
  p.m.BeginCommand(0);
  p.a->MarkDeleted();
  p.m.EndCommand();
  EXPECT_TRUE(p.a->IsDeleted());
  p.m.Undo();
  EXPECT_FALSE(p.a->IsDeleted());
  EXPECT_EQ(Peek(*p.a), 1);
  // Neither a cancelled write nor a cancelled delete counts an object at rest as new.
  p.m.BeginCommand(0);
  p.b->State()->value = 9;
  p.m.CancelCommand();
  p.m.BeginCommand(0);
  p.c->MarkDeleted();
  p.m.CancelCommand();
  EXPECT_EQ(p.destroyed, 0);
  EXPECT_EQ(Peek(*p.b), 2);
  EXPECT_FALSE(p.c->IsDeleted());
  EXPECT_EQ(Peek(*p.c), 3);
}

// Objects made by an open baseline step (a load) and put to rest before it ends: the end keeps
// them at rest without a step, a cancel destroys them, woken or not.
TEST(StateUndoRestTest, ObjectsRestingInTheBaselineStepThatMadeThem) {
  struct Case {
    const char* name;
    bool wake;    // read again before the step ends
    bool write;   // written after that read
    bool cancel;  // the step is cancelled instead of ended
  };
  const Case cases[] = {
      {"ended", false, false, false},
      {"woken, ended", true, false, false},
      {"woken, written, ended", true, true, false},
      {"cancelled", false, false, true},
      {"woken, cancelled", true, false, true},
      {"woken, written, cancelled", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSXStateUndoManager m;
    int destroyed = 0;
    m.BeginCommand(0);
    m.MakeStepBaseline();
    auto* o = new RestingSample(&m, &destroyed);
    SXUndoObjectRef ref = o->GetRef();
    o->State()->value = 7;
    ASSERT_TRUE(o->TryRest());
    EXPECT_EQ(o->GetStateCount(), 0u);
    if (c.wake) {
      ASSERT_TRUE(o->WakeFromRest());
      EXPECT_EQ(Peek(*o), 7);
      // Made in the open step still, as before it rested.
      EXPECT_TRUE(m.IsNewInStep(o));
    }
    if (c.write) o->State()->value = 8;
    if (c.cancel) {
      m.CancelCommand();
      EXPECT_EQ(destroyed, 1);
      EXPECT_EQ(ref->object, nullptr);
      continue;
    }
    m.EndCommand();
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(o->IsResting());
    EXPECT_FALSE(m.CanUndo());
    EXPECT_FALSE(m.IsNewInStep(o));
    const int expected = c.write ? 8 : 7;
    ASSERT_TRUE(o->WakeFromRest());
    EXPECT_EQ(Peek(*o), expected);
    EXPECT_FALSE(m.IsNewInStep(o));
    // The first step after it records a write against the value the baseline left.
    m.BeginCommand(0);
    o->State()->value = 9;
    m.EndCommand();
    ASSERT_TRUE(m.CanUndo());
    m.Undo();
    EXPECT_EQ(Peek(*o), expected);
    m.Redo();
    EXPECT_EQ(Peek(*o), 9);
    m.ClearHistory();
    delete o;
  }
}

TEST(StateUndoRestTest, OnlyAnObjectWithOneUntouchedSnapshotRests) {
  RestingObjects p;
  p.a->WakeFromRest();
  p.b->WakeFromRest();
  // Touched since the last step ended.
  p.a->State()->value = 3;
  EXPECT_FALSE(p.a->TryRest());
  // With a step in the history that names its snapshots.
  p.m.BeginCommand(0);
  p.m.EndCommand();
  EXPECT_GT(p.a->GetStateCount(), 1u);
  EXPECT_FALSE(p.a->TryRest());
  // Made in the open step.
  p.m.BeginCommand(0);
  RestingSample* fresh = p.Make(4);
  EXPECT_FALSE(fresh->TryRest());
  p.m.EndCommand();
  EXPECT_FALSE(fresh->IsResting());
  // Deleted.
  p.m.BeginCommand(0);
  p.b->MarkDeleted();
  p.m.EndCommand();
  EXPECT_FALSE(p.b->TryRest());
}

}  // namespace
