// An object may rest keeping a small record of its own in its snapshot list's room: reads see
// the record without waking, the first write wakes the object with the snapshot it rested with,
// undo and redo behave as if it had never rested, and the record is let go exactly once whether
// the object wakes, is destroyed at rest, or goes with a cancelled step.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "framework/undo/CSXSharedFieldsT.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {

int g_liveRecords = 0;

struct SValue {
  int value = 0;
  bool Equals(const SValue& o) const { return value == o.value; }
};
using ValueProp = CSXSharedFieldsT<SValue>;

// Two words, one of them owned: a record that is copied, lost or let go twice shows in the count.
struct SKept {
  explicit SKept(int v) : value(new int(v)) { ++g_liveRecords; }
  SKept(SKept&& o) noexcept : value(std::exchange(o.value, nullptr)), spare(o.spare) {}
  SKept(const SKept&) = delete;
  SKept& operator=(const SKept&) = delete;
  ~SKept() {
    if (value) --g_liveRecords;
    delete value;
  }
  int* value;
  void* spare = nullptr;
};

class RecordObject : public CSXStateUndoObject {
 public:
  explicit RecordObject(CSXStateUndoManager* owner) : CSXStateUndoObject(owner) {}
  ~RecordObject() override { ReleaseKeptRecord<SKept>(); }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<ValueProp>();
  }
  void Set(int value) { static_cast<ValueProp*>(GetCurrentState())->v.value = value; }
  int Read() const {
    if (const SKept* kept = KeptRecord<SKept>()) return *kept->value;
    const auto* state = static_cast<const ValueProp*>(PeekCurrentState());
    return state ? state->v.value : -1;
  }
  bool Rest() {
    const auto* state = static_cast<const ValueProp*>(PeekCurrentState());
    return state && GetStateCount() == 1 && RestKeepingRecord(SKept(state->v.value));
  }

 protected:
  void OnBaselineSettled() override { Rest(); }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override {
    SKept kept = TakeKeptRecord<SKept>();
    auto state = std::make_unique<ValueProp>();
    state->v.value = *kept.value;
    return state;
  }
};

TEST(KeptRecordTest, RestsAfterABaselineAndWakesOnWriteWithUndoIntact) {
  g_liveRecords = 0;
  {
    CSXStateUndoManager m;
    m.BeginCommand(0);
    m.MakeStepBaseline();
    auto* o = new RecordObject(&m);
    o->Set(4);
    m.EndCommand();

    ASSERT_TRUE(o->IsResting());
    EXPECT_EQ(o->GetStateCount(), 0u);
    EXPECT_EQ(o->Read(), 4);
    EXPECT_TRUE(o->IsResting());
    EXPECT_EQ(g_liveRecords, 1);

    m.BeginCommand(0);
    o->Set(9);
    m.EndCommand();
    EXPECT_FALSE(o->IsResting());
    EXPECT_EQ(g_liveRecords, 0);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(o->Read(), 4);
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(o->Read(), 9);
    m.ClearHistory();
    delete o;
  }
  EXPECT_EQ(g_liveRecords, 0);
}

// Made and put to rest inside a load: kept when the load commits, destroyed with its record when
// the load is cancelled, and let go when destroyed at rest.
TEST(KeptRecordTest, ALoadThatMadeItKeepsOrTakesItBack) {
  for (bool cancel : {false, true}) {
    g_liveRecords = 0;
    {
      CSXStateUndoManager m;
      m.BeginCommand(0);
      m.MakeStepBaseline();
      auto* o = new RecordObject(&m);
      o->Set(2);
      ASSERT_TRUE(o->Rest()) << cancel;
      EXPECT_EQ(o->Read(), 2);
      if (cancel) {
        m.CancelCommand();
        EXPECT_EQ(g_liveRecords, 0);
        continue;
      }
      m.EndCommand();
      EXPECT_TRUE(o->IsResting());
      EXPECT_EQ(o->Read(), 2);
      EXPECT_EQ(g_liveRecords, 1);
      delete o;
    }
    EXPECT_EQ(g_liveRecords, 0) << cancel;
  }
}

// An object a step still reaches does not rest, and keeps no record.
TEST(KeptRecordTest, AnObjectTheHistoryReachesKeepsNoRecord) {
  g_liveRecords = 0;
  CSXStateUndoManager m;
  m.BeginCommand(0);
  auto* o = new RecordObject(&m);
  o->Set(1);
  EXPECT_FALSE(o->Rest());
  m.EndCommand();
  m.BeginCommand(0);
  o->Set(5);
  EXPECT_FALSE(o->Rest());
  m.EndCommand();
  EXPECT_EQ(g_liveRecords, 0);
  EXPECT_EQ(o->Read(), 5);
  ASSERT_TRUE(m.Undo());
  EXPECT_EQ(o->Read(), 1);
  m.ClearHistory();
  delete o;
}

// A step's one snapshot of an object is the one the step names, even when the object holds no
// other: it never rests while the history reaches it, after whichever way there.
TEST(KeptRecordTest, AStepsOnlySnapshotIsNotLetGo) {
  struct SCase {
    const char* name;
    int changes;   // steps changing it after the one that made it
    bool deleted;  // then a step deleting it
    int undo;      // steps undone after those
    bool cut;      // then a step on another object drops the undone ones
  };
  // Each leaves the object holding one snapshot, which a step of the history names.
  const SCase cases[] = {
      {"made by the last step", 0, false, 0, false},
      {"its changes undone and cut off", 2, false, 2, true},
      {"its deletion undone", 0, true, 1, false},
      {"its deletion undone and cut off", 0, true, 1, true},
  };
  for (const SCase& c : cases) {
    g_liveRecords = 0;
    CSXStateUndoManager m;
    RecordObject* o = nullptr;
    RecordObject* other = nullptr;
    m.BeginCommand(0);
    o = new RecordObject(&m);
    other = new RecordObject(&m);
    o->Set(1);
    other->Set(1);
    m.EndCommand();
    for (int value = 2; value < 2 + c.changes; ++value) {
      m.BeginCommand(0);
      o->Set(value);
      m.EndCommand();
    }
    if (c.deleted) {
      m.BeginCommand(0);
      o->MarkDeleted();
      m.EndCommand();
    }
    for (int i = 0; i < c.undo; ++i) ASSERT_TRUE(m.Undo()) << c.name;
    if (c.cut) {
      m.BeginCommand(0);
      other->Set(5);
      m.EndCommand();
    }
    ASSERT_EQ(o->GetStateCount(), 1u) << c.name;
    const int value = o->Read();
    EXPECT_FALSE(o->Rest()) << c.name;
    EXPECT_FALSE(o->IsResting()) << c.name;
    EXPECT_EQ(g_liveRecords, 0) << c.name;
    // Every step still undoes, down to the value it was made with, and redoes to where it was.
    int last = value;
    while (m.CanUndo()) {
      ASSERT_TRUE(m.Undo()) << c.name;
      if (!o->IsDeleted()) last = o->Read();
    }
    EXPECT_TRUE(o->IsDeleted()) << c.name;
    EXPECT_EQ(last, 1) << c.name;
    const int32_t redo = m.GetRedoCount();
    for (int32_t i = 0; i < redo - (c.cut ? 0 : c.undo); ++i) ASSERT_TRUE(m.Redo()) << c.name;
    EXPECT_FALSE(o->IsDeleted()) << c.name;
    EXPECT_EQ(o->Read(), value) << c.name;
    m.ClearHistory();
    delete o;
    delete other;
  }
}

}  // namespace
