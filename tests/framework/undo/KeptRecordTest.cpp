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

}  // namespace
