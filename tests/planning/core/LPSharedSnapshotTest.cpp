// Snapshots of the planning and map objects share one field block between the base and the
// working snapshot and between the two snapshots on each side of a recorded step; a write gives
// the working snapshot a block of its own first.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/undo/CSXStateUndoManager.h"
#include "planning/core/CLPStateT.h"
#include "tests/framework/undo/UndoTestObjects.h"

namespace {

using ideora::test::SharedBlockOf;

struct SSampleFields {
  int value = 0;
  std::string text;
  bool Equals(const SSampleFields& o) const { return value == o.value && text == o.text; }
};
using CSampleProp = CLPStateT<SSampleFields>;

class CSharedSample : public CSXStateUndoObject {
 public:
  explicit CSharedSample(CSXStateUndoManager* owner) : CSXStateUndoObject(owner) {}
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CSampleProp>();
  }
  SSampleFields* Write() { return LPFieldsOf<CSampleProp>(*this); }
  const SSampleFields* Read() const { return LPReadFieldsOf<CSampleProp>(*this); }
  int Value() const { return Read() ? Read()->value : -999; }
  const SSampleFields& Base() const { return static_cast<const CSampleProp*>(GetBaseState())->v; }
};

// An object made in a step of its own, with these values.
CSharedSample* MakeInStep(CSXStateUndoManager& m, int value, const std::string& text = {}) {
  m.BeginCommand(0);
  auto* o = new CSharedSample(&m);
  o->Write()->value = value;
  o->Write()->text = text;
  m.EndCommand();
  return o;
}

TEST(SharedSnapshotTest, AWriteCopiesTheSharedBlockOnceAndLeavesTheBaseAlone) {
  CSXStateUndoManager m;
  auto* o = MakeInStep(m, 1, std::string(100, 'a'));
  const void* shared = SharedBlockOf(o->GetBaseState());
  EXPECT_EQ(SharedBlockOf(o->PeekCurrentState()), shared);

  // Reading keeps the block shared and the object out of the next step.
  EXPECT_EQ(o->Value(), 1);
  EXPECT_EQ(SharedBlockOf(o->PeekCurrentState()), shared);

  m.BeginCommand(0);
  SSampleFields* f = o->Write();
  const void* own = SharedBlockOf(o->PeekCurrentState());
  EXPECT_NE(own, shared);
  EXPECT_EQ(o->PeekCurrentState()->GetNumber(), 2);  // copying the block keeps the number
  f->value = 2;
  EXPECT_EQ(o->Write(), f);  // the second write in the step copies nothing
  EXPECT_EQ(o->Base().value, 1);
  EXPECT_EQ(o->Base().text, std::string(100, 'a'));
  m.EndCommand();

  // The step's two sides, one snapshot each: before it the old block, after it the new.
  EXPECT_EQ(o->GetStateCount(), 2u);
  EXPECT_EQ(SharedBlockOf(o->FindState(1)), shared);
  EXPECT_EQ(SharedBlockOf(o->FindState(2)), own);

  ASSERT_TRUE(m.Undo());
  EXPECT_EQ(o->Value(), 1);
  ASSERT_TRUE(m.Redo());
  EXPECT_EQ(o->Value(), 2);
  m.ClearHistory();
  EXPECT_EQ(o->GetStateCount(), 1u);
  delete o;
}

TEST(SharedSnapshotTest, ACancelledStepGoesBackToTheBaseBlock) {
  CSXStateUndoManager m;
  auto* o = MakeInStep(m, 1);
  const void* shared = SharedBlockOf(o->GetBaseState());
  m.BeginCommand(0);
  o->Write()->value = 5;
  m.CancelCommand();
  EXPECT_EQ(o->Value(), 1);
  EXPECT_EQ(SharedBlockOf(o->PeekCurrentState()), shared);
  delete o;
}

TEST(SharedSnapshotTest, CopiesAndEqualityOfStandAloneSnapshots) {
  CSampleProp a, b;
  b.v.value = 3;
  EXPECT_FALSE(a.IsEqual(b));
  a.CopyFrom(b);
  EXPECT_EQ(a.GetSharedBlock(), b.GetSharedBlock());
  EXPECT_TRUE(a.IsEqual(b));
  a.SetNumber(7);
  a.MakeWritable();
  EXPECT_NE(a.GetSharedBlock(), b.GetSharedBlock());
  EXPECT_EQ(a.GetNumber(), 7);
  a.v.value = 4;
  EXPECT_EQ(b.v.value, 3);
  std::unique_ptr<CSXStateUndoObjectData> c = b.ShareCopy();
  EXPECT_EQ(c->GetSharedBlock(), b.GetSharedBlock());
  EXPECT_TRUE(c->IsEqual(b));
}

// Random steps (creations, writes, deletions, cancelled steps), undo, redo and limits: every
// undo and redo gives back the values the model expects, and no write inside a step reaches the
// base snapshot that the other snapshots share.
TEST(SharedSnapshotTest, RandomHistoriesNeverWriteIntoASharedBlock) {
  using State = std::map<size_t, int>;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    CSXStateUndoManager m;
    std::vector<SXUndoObjectRef> objects;
    auto at = [&](size_t i) { return static_cast<CSharedSample*>(objects[i]->object); };
    auto state = [&] {
      State s;
      for (size_t i = 0; i < objects.size(); ++i) {
        if (at(i) && !at(i)->IsDeleted()) s[i] = at(i)->Value();
      }
      return s;
    };
    auto bases = [&] {
      State s;
      for (size_t i = 0; i < objects.size(); ++i) {
        if (at(i) && at(i)->GetBaseState()) s[i] = at(i)->Base().value;
      }
      return s;
    };
    ideora::test::ExpectedHistory<State> h;
    auto& past = h.past;
    auto& future = h.future;
    for (int op = 0; op < 150; ++op) {
      const unsigned kind = rng() % 10;
      if (kind < 5) {
        const State basesBefore = bases();
        m.BeginCommand(0);
        for (size_t n = 1 + pick(3); n > 0; --n) {
          State alive = state();
          const unsigned what = alive.empty() ? 0 : rng() % 4;
          auto it = alive.empty() ? alive.end() : std::next(alive.begin(), pick(alive.size()));
          if (what == 0) {
            auto* o = new CSharedSample(&m);
            o->Write()->value = static_cast<int>(rng() % 5);
            objects.push_back(o->GetRef());
          } else if (what == 1) {
            at(it->first)->MarkDeleted();
          } else {
            at(it->first)->Write()->value = static_cast<int>(rng() % 5);
          }
        }
        for (const auto& [i, value] : basesBefore) {
          if (at(i) && at(i)->GetBaseState()) {
            ASSERT_EQ(at(i)->Base().value, value) << seed << " " << op;
          }
        }
        if (rng() % 6 == 0) {
          m.CancelCommand();
        } else {
          m.EndCommand();
          h.Stepped(state());
        }
      } else if (kind < 7) {
        const bool expected = h.Undo();
        ASSERT_EQ(m.Undo(), expected);
      } else if (kind < 9) {
        const bool expected = h.Redo();
        ASSERT_EQ(m.Redo(), expected);
      } else if (!past.empty()) {
        const int32_t keep = static_cast<int32_t>(past.size() / 2);
        if (m.SetLimit(keep + static_cast<int32_t>(future.size()))) {
          if (keep + future.size() > 0) {
            past.erase(past.begin(), past.end() - keep);
          }
        }
        m.SetLimit(0);
      }
      ASSERT_EQ(state(), h.now) << "seed " << seed << " op " << op;
    }
    m.ClearHistory();
    for (auto& ref : objects) delete ref->object;
  }
}

}  // namespace
