// What the history keeps of each object: one snapshot per step that changed it, snapshots that
// no step names freed when steps leave the history (all at once as one by one), and a working
// snapshot that a write split off dropped when no step will name it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/undo/CSXMacroCommand.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "tests/framework/undo/UndoTestObjects.h"

using ideora::test::SampleObject;

namespace {

// The history's steps on both sides, for checking what they name.
class ListedUndoManager : public CSXStateUndoManager {
 public:
  template <class F>
  void ForEachStep(F f) const {
    for (const auto* side : {&undo_, &redo_}) {
      for (const auto& command : *side) Walk(command.get(), f);
    }
  }

 private:
  template <class F>
  static void Walk(const ISXCommand* command, F& f) {
    if (const auto* macro = dynamic_cast<const CSXMacroCommand*>(command)) {
      for (size_t i = 0; i < macro->GetCount(); ++i) Walk(macro->GetAt(i), f);
    } else if (const auto* step = dynamic_cast<const CSXStateUndoCommand*>(command)) {
      f(*step);
    }
  }
};

template <class F>
void StepIn(CSXStateUndoManager& m, F f) {
  m.BeginCommand(0);
  f();
  m.EndCommand();
}

// A history of random steps over a few objects: creations, changes (some writing a value back
// to what it was) and deletions, so that some objects are changed by most of the steps.
struct SHistoryCase {
  const char* name;
  int steps;
  int objects;   // made in the first step
  int creating;  // one step in this many also makes an object (0: none)
  int deleting;  // one step in this many also deletes one (0: none)
  int undone;    // steps undone at the end, left on the redo side
};

class RecordedHistory {
 public:
  RecordedHistory(const SHistoryCase& c, unsigned seed) : rng_(seed) {
    StepIn(m_, [&] {
      for (int i = 0; i < c.objects; ++i) Make();
    });
    for (int s = 1; s < c.steps; ++s) {
      StepIn(m_, [&] {
        if (c.creating && s % c.creating == 0) Make();
        std::vector<SampleObject*> alive = Alive();
        if (c.deleting && s % c.deleting == 0 && alive.size() > 1) {
          alive[rng_() % alive.size()]->MarkDeleted();
          alive = Alive();
        }
        // The first object changes in every step; a few others now and then.
        alive.front()->State()->value = s;
        for (int k = 0; k < 2; ++k) {
          SampleObject* o = alive[rng_() % alive.size()];
          o->State()->value = rng_() % 4 == 0 ? o->Value() : static_cast<int>(rng_() % 1000);
        }
      });
    }
    for (int i = 0; i < c.undone; ++i) EXPECT_TRUE(m_.Undo());
  }
  ~RecordedHistory() {
    m_.ClearHistory();
    for (auto& ref : objects_) delete ref->object;
  }

  ListedUndoManager& Manager() { return m_; }

  // Per object: gone, or deleted, value, base, current and every snapshot number it holds; and
  // how many objects were destroyed.
  std::string Dump() const {
    std::string out = "destroyed " + std::to_string(destroyed_) + "\n";
    for (const auto& ref : objects_) {
      auto* o = static_cast<SampleObject*>(ref->object);
      if (!o) {
        out += "gone\n";
        continue;
      }
      auto number = [](const CSXStateUndoObjectData* s) { return s ? s->GetNumber() : -1; };
      // Peeked: a write access would split a working snapshot off.
      const auto* current = static_cast<const ideora::test::SampleProp*>(o->PeekCurrentState());
      out += (o->IsDeleted() ? std::string("deleted")
                             : "value " + std::to_string(current ? current->value : -1)) +
             " base " + std::to_string(number(o->GetBaseState())) + " current " +
             std::to_string(number(o->PeekCurrentState())) + " holds";
      o->ForEachState(
          [&](const CSXStateUndoObjectData& s) { out += " " + std::to_string(s.GetNumber()); });
      out += "\n";
    }
    return out;
  }

  // Every snapshot an object holds is its base, its current one or one that a step of the
  // history names; and every snapshot a step names is there.
  void ExpectHoldsWhatTheHistoryNames(const std::string& trace) const {
    std::map<const CSXStateUndoObject*, std::set<int32_t>> named;
    m_.ForEachStep([&](const CSXStateUndoCommand& step) {
      step.ForEachEntry([&](const CSXStateUndoCommand::SEntry& e) {
        const CSXStateUndoObject* o = step.GetObject(e);
        ASSERT_NE(o, nullptr) << trace;
        for (int32_t n : {e.baseBefore, e.currentBefore, e.baseAfter, e.currentAfter}) {
          if (n > 0) named[o].insert(n);
        }
      });
    });
    for (const auto& ref : objects_) {
      const auto* o = static_cast<const SampleObject*>(ref->object);
      if (!o) continue;
      std::set<int32_t> expected = named[o];
      if (const CSXStateUndoObjectData* base = o->GetBaseState())
        expected.insert(base->GetNumber());
      if (const CSXStateUndoObjectData* current = o->PeekCurrentState())
        expected.insert(current->GetNumber());
      std::set<int32_t> held;
      o->ForEachState([&](const CSXStateUndoObjectData& s) { held.insert(s.GetNumber()); });
      EXPECT_EQ(held, expected) << trace;
    }
  }

 private:
  void Make() {
    auto* o = new SampleObject(&m_, &destroyed_);
    o->State()->value = static_cast<int>(rng_() % 1000);
    objects_.push_back(o->GetRef());
  }
  std::vector<SampleObject*> Alive() const {
    std::vector<SampleObject*> alive;
    for (const auto& ref : objects_) {
      auto* o = static_cast<SampleObject*>(ref->object);
      if (o && !o->IsDeleted()) alive.push_back(o);
    }
    return alive;
  }

  std::mt19937 rng_;
  ListedUndoManager m_;
  int destroyed_ = 0;
  std::vector<SXUndoObjectRef> objects_;
};

const SHistoryCase kHistories[] = {
    {"one object changed by every step", 300, 1, 0, 0, 0},
    {"a few objects, long", 600, 4, 0, 0, 0},
    {"objects made and deleted", 200, 3, 5, 7, 0},
    {"with undone steps", 200, 3, 6, 9, 40},
    {"all undone but one", 80, 2, 4, 5, 79},
};

// Clearing the undo side at once frees what dropping its oldest steps one by one frees, leaves
// exactly the snapshots the rest of the history names, and undo and redo still find them.
TEST(StateUndoHistoryTest, ClearingAllAtOnceLeavesWhatDroppingOneByOneLeaves) {
  for (const SHistoryCase& c : kHistories) {
    for (unsigned seed : {1u, 2u}) {
      const std::string trace = std::string(c.name) + " seed " + std::to_string(seed);
      RecordedHistory atOnce(c, seed);
      RecordedHistory oneByOne(c, seed);
      ASSERT_EQ(atOnce.Dump(), oneByOne.Dump()) << trace;
      atOnce.ExpectHoldsWhatTheHistoryNames(trace + " before");

      atOnce.Manager().ClearUndo();
      // The limit drops the oldest step as each new one comes; here it comes down step by step.
      CSXStateUndoManager& m = oneByOne.Manager();
      while (m.GetUndoCount() > 0) {
        const int32_t limit = m.GetUndoCount() - 1 + m.GetRedoCount();
        if (limit == 0 || m.GetRedoCount() >= limit) {
          // No limit can drop the last step before the redo side: it goes alone with a clear.
          m.ClearUndo();
          break;
        }
        ASSERT_TRUE(m.SetLimit(limit)) << trace;
      }
      m.SetLimit(0);
      EXPECT_EQ(atOnce.Dump(), oneByOne.Dump()) << trace;
      atOnce.ExpectHoldsWhatTheHistoryNames(trace + " undo side cleared");
      EXPECT_FALSE(atOnce.Manager().CanUndo()) << trace;

      // What is left on the redo side still redoes, and goes at once too.
      const std::string before = atOnce.Dump();
      const int32_t redo = atOnce.Manager().GetRedoCount();
      for (int32_t i = 0; i < redo; ++i) ASSERT_TRUE(atOnce.Manager().Redo()) << trace;
      for (int32_t i = 0; i < redo; ++i) ASSERT_TRUE(atOnce.Manager().Undo()) << trace;
      EXPECT_EQ(atOnce.Dump(), before) << trace;
      atOnce.Manager().ClearRedo();
      atOnce.ExpectHoldsWhatTheHistoryNames(trace + " both sides cleared");
    }
  }
}

// Undone steps cut off by a new step free what only they named, and the steps before still undo.
TEST(StateUndoHistoryTest, ACutRedoSideLeavesWhatTheRestNames) {
  for (const SHistoryCase& c : kHistories) {
    const std::string trace = c.name;
    RecordedHistory h(c, 3);
    ListedUndoManager& m = h.Manager();
    if (!m.Undo()) continue;
    // A new object's step cuts the redo side off.
    SampleObject* fresh = nullptr;
    StepIn(m, [&] {
      fresh = new SampleObject(&m);
      fresh->State()->value = 1;
    });
    EXPECT_EQ(m.GetRedoCount(), 0) << trace;
    h.ExpectHoldsWhatTheHistoryNames(trace);
    while (m.CanUndo()) ASSERT_TRUE(m.Undo()) << trace;
    h.ExpectHoldsWhatTheHistoryNames(trace + " all undone");
    // Its creation, undone, leaves with the redo side and takes it along.
    const SXUndoObjectRef kept = fresh->GetRef();
    m.ClearHistory();
    EXPECT_EQ(kept->object, nullptr) << trace;
    delete kept->object;
  }
}

// A step keeps one snapshot per object it changed: its before and after share no shell, and
// the object holds one more snapshot for each step that can reach it.
TEST(StateUndoHistoryTest, EachStepAddsOneSnapshotPerChangedObject) {
  CSXStateUndoManager m;
  SampleObject* o = nullptr;
  StepIn(m, [&] {
    o = new SampleObject(&m);
    o->State()->value = 1;
  });
  EXPECT_EQ(o->GetStateCount(), 1u);
  EXPECT_EQ(o->GetBaseState(), o->PeekCurrentState());
  for (int i = 2; i <= 10; ++i) {
    StepIn(m, [&] { o->State()->value = i; });
    EXPECT_EQ(o->GetStateCount(), static_cast<size_t>(i)) << i;
    EXPECT_EQ(o->GetBaseState(), o->PeekCurrentState()) << i;
  }
  // A step that writes the value it found records nothing; the working snapshot it split off
  // stays for whoever still holds it, until an undo drops it.
  StepIn(m, [&] { o->State()->value = 10; });
  EXPECT_EQ(m.GetUndoCount(), 10);
  EXPECT_EQ(o->GetStateCount(), 11u);
  for (int i = 9; i >= 1; --i) {
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(o->Value(), i);
  }
  m.ClearHistory();
  delete o;
}

// A write between steps splits a working snapshot off the base; an undo, a redo, a cancel or a
// deletion drops it, and the object holds what it held before.
TEST(StateUndoHistoryTest, ASplitOffSnapshotThatNoStepNamesIsDropped) {
  struct SCase {
    const char* name;
    std::function<void(CSXStateUndoManager&, SampleObject*)> then;
    int value;          // the object's value afterwards
    size_t snapshots;   // what it holds afterwards
    int32_t undoCount;  // steps left to undo
  };
  // The object's history: made with 1, changed to 2, that change undone; then written with 7
  // outside any step.
  const SCase cases[] = {
      {"undo", [](CSXStateUndoManager& m, SampleObject*) { m.Undo(); }, -1, 2, 0},
      {"redo", [](CSXStateUndoManager& m, SampleObject*) { m.Redo(); }, 2, 2, 2},
      {"a cancelled step",
       [](CSXStateUndoManager& m, SampleObject* o) {
         m.BeginCommand(0);
         o->State()->value = 8;
         m.CancelCommand();
       },
       1, 2, 1},
      {"a deletion",
       [](CSXStateUndoManager& m, SampleObject* o) { StepIn(m, [&] { o->MarkDeleted(); }); }, -999,
       1, 2},
      // Records nothing and keeps the working snapshot for whoever holds it; not named, so
      // the undo below drops it.
      {"a step writing it back",
       [](CSXStateUndoManager& m, SampleObject* o) { StepIn(m, [&] { o->State()->value = 1; }); },
       1, 3, 1},
  };
  for (const SCase& c : cases) {
    CSXStateUndoManager m;
    SampleObject* o = nullptr;
    StepIn(m, [&] {
      o = new SampleObject(&m);
      o->State()->value = 1;
    });
    StepIn(m, [&] { o->State()->value = 2; });
    ASSERT_TRUE(m.Undo());
    ASSERT_EQ(o->GetStateCount(), 2u) << c.name;
    o->State()->value = 7;
    ASSERT_EQ(o->GetStateCount(), 3u) << c.name;
    c.then(m, o);
    EXPECT_EQ(o->GetStateCount(), c.snapshots) << c.name;
    EXPECT_EQ(m.GetUndoCount(), c.undoCount) << c.name;
    if (c.value == -1) {
      EXPECT_TRUE(o->IsDeleted()) << c.name;
    } else {
      EXPECT_EQ(o->Value(), c.value) << c.name;
    }
    // Every step still undoes to its value and redoes again.
    while (m.CanUndo()) ASSERT_TRUE(m.Undo()) << c.name;
    EXPECT_TRUE(o->IsDeleted()) << c.name;
    while (m.CanRedo()) ASSERT_TRUE(m.Redo()) << c.name;
    // A deletion that leaves the history takes the object along.
    const SXUndoObjectRef kept = o->GetRef();
    m.ClearHistory();
    delete kept->object;
  }
}

// Entries keep any snapshot numbers, however far apart, and any order of objects.
TEST(StateUndoHistoryTest, StepEntriesKeepTheirNumbers) {
  CSXStateUndoManager m;
  std::vector<std::unique_ptr<SampleObject>> objects;
  m.BeginCommand(0);
  for (int i = 0; i < 3; ++i) objects.push_back(std::make_unique<SampleObject>(&m));
  const struct {
    size_t object;
    int32_t baseBefore, currentBefore, baseAfter, currentAfter;
  } entries[] = {
      {0, -1, -1, 1, 1},
      {2, 5, 5, 6, 6},
      {1, 1, 1, -1, -1},
      {0, 127, 128, 16383, 16384},
      {2, INT32_MAX, INT32_MAX, -1, -1},
      {0, -1, -1, INT32_MAX, INT32_MAX},
      {1, INT32_MAX, 0, INT32_MAX, -1},
      {1, 0, INT32_MAX, -1, INT32_MAX},
  };
  CSXStateUndoCommand step(&m);
  for (const auto& e : entries) {
    step.Add(objects[e.object].get(), e.baseBefore, e.currentBefore, e.baseAfter, e.currentAfter);
  }
  const std::vector<CSXStateUndoCommand::SEntry> read = step.GetEntries();
  ASSERT_EQ(read.size(), std::size(entries));
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(step.GetObject(read[i]), objects[entries[i].object].get()) << i;
    EXPECT_EQ(read[i].baseBefore, entries[i].baseBefore) << i;
    EXPECT_EQ(read[i].currentBefore, entries[i].currentBefore) << i;
    EXPECT_EQ(read[i].baseAfter, entries[i].baseAfter) << i;
    EXPECT_EQ(read[i].currentAfter, entries[i].currentAfter) << i;
  }
  m.EndCommand();
  m.ClearHistory();
}

}  // namespace
