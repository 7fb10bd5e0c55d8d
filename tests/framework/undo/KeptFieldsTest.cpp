// An object whose snapshot is a shared field block may rest keeping only that block: reads see
// the block without waking it, the first write wakes it with the values it rested with, undo and
// redo behave as if it had never rested, and the block is let go whenever the object goes.
#include <gtest/gtest.h>

#include <memory>

#include "framework/undo/CSXSharedFieldsT.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {

int g_liveFields = 0;

struct SKeptFields {
  int value = 0;
  SKeptFields() { ++g_liveFields; }
  SKeptFields(const SKeptFields& o) : value(o.value) { ++g_liveFields; }
  SKeptFields& operator=(const SKeptFields&) = default;
  ~SKeptFields() { --g_liveFields; }
  bool Equals(const SKeptFields& o) const { return value == o.value; }
};
using KeptProp = CSXSharedFieldsT<SKeptFields>;

class KeptObject : public CSXStateUndoObject {
 public:
  explicit KeptObject(CSXStateUndoManager* owner) : CSXStateUndoObject(owner) {}
  ~KeptObject() override { ReleaseKeptFields<KeptProp>(); }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<KeptProp>();
  }
  void Set(int value) { static_cast<KeptProp*>(GetCurrentState())->v.value = value; }
  // A read as the kernels read: the kept block at rest, else the current snapshot.
  int Read() const {
    if (const void* kept = GetKeptAtRest()) return KeptProp::KeptFields(kept)->value;
    const auto* state = static_cast<const KeptProp*>(PeekCurrentState());
    return state ? state->v.value : -1;
  }
  bool Rest() { return RestKeepingFields<KeptProp>(); }

 protected:
  void OnBaselineSettled() override { Rest(); }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override {
    return WakeKeptFields<KeptProp>();
  }
};

TEST(KeptFieldsTest, RestsAfterABaselineAndWakesOnWriteWithUndoIntact) {
  g_liveFields = 0;
  {
    CSXStateUndoManager m;
    m.BeginCommand(0);
    m.MakeStepBaseline();
    auto* o = new KeptObject(&m);
    o->Set(4);
    m.EndCommand();

    ASSERT_TRUE(o->IsResting());
    EXPECT_EQ(o->GetStateCount(), 0u);
    EXPECT_EQ(o->Read(), 4);
    EXPECT_EQ(g_liveFields, 1);
    EXPECT_TRUE(o->IsResting());  // reading did not wake it

    m.BeginCommand(0);
    o->Set(9);
    m.EndCommand();
    EXPECT_FALSE(o->IsResting());
    EXPECT_EQ(o->Read(), 9);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(o->Read(), 4);
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(o->Read(), 9);

    m.ClearHistory();
    delete o;
  }
  EXPECT_EQ(g_liveFields, 0);
}

TEST(KeptFieldsTest, RestsInsideTheLoadThatMadeItAndSettlesAgain) {
  for (bool writeAfterRest : {false, true}) {
    g_liveFields = 0;
    {
      CSXStateUndoManager m;
      m.BeginCommand(0);
      m.MakeStepBaseline();
      auto* o = new KeptObject(&m);
      o->Set(2);
      ASSERT_TRUE(o->Rest()) << writeAfterRest;
      EXPECT_EQ(o->Read(), 2);
      if (writeAfterRest) o->Set(3);
      m.EndCommand();

      EXPECT_TRUE(o->IsResting()) << writeAfterRest;
      EXPECT_EQ(o->Read(), writeAfterRest ? 3 : 2);
      EXPECT_FALSE(m.CanUndo());
      EXPECT_EQ(g_liveFields, 1) << writeAfterRest;
      delete o;  // at rest: the block goes with it
    }
    EXPECT_EQ(g_liveFields, 0) << writeAfterRest;
  }
}

// Ordinary steps: whatever rest allows between them, undo and redo see every value.
TEST(KeptFieldsTest, RestingBetweenOrdinaryStepsKeepsTheHistory) {
  g_liveFields = 0;
  {
    CSXStateUndoManager m;
    m.BeginCommand(0);
    auto* o = new KeptObject(&m);
    o->Set(1);
    m.EndCommand();
    o->Rest();
    EXPECT_EQ(o->Read(), 1);
    m.BeginCommand(0);
    o->Set(5);
    m.EndCommand();
    o->Rest();
    EXPECT_EQ(o->Read(), 5);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(o->Read(), 1);
    o->Rest();
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(o->Read(), 5);
    ASSERT_TRUE(m.Undo());
    ASSERT_TRUE(m.Undo());
    EXPECT_TRUE(o->IsDeleted());
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(o->Read(), 1);
    m.ClearHistory();
    delete o;
  }
  EXPECT_EQ(g_liveFields, 0);
}

}  // namespace
