/*
 * Checks that the sums the task manager keeps for a phase stay bit for bit equal to a fresh sum
 * over all its subtasks, whatever is edited. The fixture builds a page with a phase of 90 subtasks
 * and a second parent to move tasks to. Each table row is a list of edits run in order, and Check
 * runs before the first and after each one, so a stale sum shows up at the edit that caused it.
 */
#include "planning/task/CLPPhaseSums.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "planning/task/CLPTaskManager.h"
#include "tests/planning/links/LPSchedFixture.h"

namespace {

using lptest::SchedFixture;

// The bits of every value: sums kept over the first subtasks must give what a sum from the
// first gives, not a value close to it.
std::vector<uint64_t> Bits(const SLPPhaseSums& s) {
  // Compared as integers, 0.0 and -0.0 differ, and a NaN equals itself if its bits match.
  return {s.any ? 1u : 0u,
          std::bit_cast<uint64_t>(s.start),
          std::bit_cast<uint64_t>(s.finish),
          std::bit_cast<uint64_t>(s.duration),
          std::bit_cast<uint64_t>(s.cost),
          std::bit_cast<uint64_t>(s.baseCost),
          std::bit_cast<uint64_t>(s.weighted),
          std::bit_cast<uint64_t>(s.durations)};
}

class PhaseSums : public ::testing::Test {
 protected:
  // Runs once by the test framework and again for each row. It points phase and other at the new
  // page, while the kernel, its undo history and next carry on.
  void SetUp() override {
    ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
    phase = f.AddChildren(central, {"phase", "other"})[0];
    other = central->GetSubtask(1);
    f.AddChildren(other, {"o1", "o2"});
    // More subtasks than are summed whole, with values whose sums depend on their order.
    f.Kernel().BeginChange();
    for (int i = 0; i < 90; ++i) Fill(phase->AddSubtask(-1), i);
    f.Kernel().EndChange();
  }

  // The 1e9 added to every seventh cost makes rounding depend on the order of addition. For i = 7:
  // 3 days, cost 1e9 + 0.8, completion 0.07.
  void Fill(ILPTask* t, int i) {
    t->SetDurationInUnits(1 + i % 5, LPUnitDays);
    t->SetBaseCost(0.1 * (i + 1) + (i % 7 == 0 ? 1e9 : 0.0));
    t->SetComplete(0.01 * (i % 50));
  }

  // One step, as a command of the map makes it.
  void Step(const std::function<void()>& edit) {
    // All edits of one call fall into one change, so a single undo takes them back together.
    f.Kernel().BeginChange();
    edit();
    f.Kernel().EndChange();
  }

  int32_t Count() const { return phase->GetSubtaskCount(); }
  ILPTask* Sub(int32_t i) const { return phase->GetSubtask(i); }
  ILPTreeItem* SubItem(int32_t i) const { return Sub(i)->GetTreeItem(); }

  // What the recalculation stored, then the kept sums against a sum from the first subtask.
  void Check(const std::string& where) {
    const SLPPhaseSums all = CLPPhaseSums::SumAll(*phase);
    // The base cost must match exactly; the values below may differ by up to 1e-6.
    EXPECT_EQ(std::bit_cast<uint64_t>(phase->GetBaseCost()), std::bit_cast<uint64_t>(all.baseCost))
        << where;
    EXPECT_NEAR(phase->GetDesignDuration(), all.duration, 1e-6) << where;
    EXPECT_NEAR(phase->GetDesignStartDate(), all.start, 1e-6) << where;
    EXPECT_NEAR(phase->GetDesignFinishDate(), all.finish, 1e-6) << where;
    EXPECT_NEAR(phase->GetComplete(), all.weighted / all.durations, 1e-6) << where;
    EXPECT_EQ(Bits(f.Tasks().PhaseSums().Sum(*phase)), Bits(all)) << where;
  }

  SchedFixture f;
  CLPTask* phase = nullptr;
  ILPTask* other = nullptr;
  int next = 100;  // values for new subtasks
};

TEST_F(PhaseSums, KeptSumsFollowEditsAnywhere) {
  struct Row {
    const char* name;
    std::vector<std::function<void()>> edits;
  };
  // The inner lambda copies the index, because the parameter of the outer one is gone by the time
  // the edit runs.
  auto add = [&](int32_t at) {
    return [=, this] { Step([&] { Fill(phase->AddSubtask(at), next++); }); };
  };
  // A negative index means the last subtask, looked up when the edit runs, since earlier edits
  // change the count.
  auto del = [&](int32_t at) {
    return [=, this] { Step([&] { phase->DeleteSubtask(at < 0 ? Count() - 1 : at); }); };
  };
  auto cost = [&](int32_t at, double v) {
    return [=, this] { Step([&] { Sub(at < 0 ? Count() - 1 : at)->SetBaseCost(v); }); };
  };
  // Undo and redo act on whole steps, so they are not wrapped in Step. The row using them never
  // undoes more steps than it has made, or it would start taking back the set-up.
  auto undo = [&] { return [this] { f.Undo().Undo(); }; };
  auto redo = [&] { return [this] { f.Undo().Redo(); }; };
  const std::vector<Row> rows = {
      {"typed on at the end",
       {add(-1), add(-1), add(-1), add(-1), add(-1), add(-1), add(-1), add(-1), add(-1), add(-1),
        add(-1), add(-1), add(-1), add(-1), add(-1), add(-1), add(-1), add(-1), add(-1), add(-1)}},
      {"added in the middle", {add(-1), add(10), add(-1), add(0)}},
      {"deleted in the middle", {add(-1), del(5), add(-1), del(0)}},
      {"last deleted, then one added", {add(-1), del(-1), add(-1), del(-1), del(-1), add(-1)}},
      {"last written, deleted, the new last written",
       {add(-1), cost(-1, 7.25), del(-1), cost(-1, 3.5), add(-1), cost(-2, 1e-3),
        [this] {
          // One step deletes the last subtask, writes the new last one and appends another, so the
          // count ends where it began although the contents differ.
          Step([&] {
            phase->DeleteSubtask(Count() - 1);
            Sub(Count() - 1)->SetBaseCost(0.3);
            Fill(phase->AddSubtask(-1), next++);
          });
        }}},
      {"one deleted and one added before it",
       {add(-1),
        [this] {
          // The count stays the same and old subtasks from index 4 on keep their places, while old
          // 0 to 2 move to 1 to 3.
          Step([&] {
            phase->DeleteSubtask(3);
            Fill(phase->AddSubtask(0), next++);
          });
        }}},
      {"values changed in the middle",
       {add(-1), cost(7, 123.456), add(-1),
        [this] { Step([&] { Sub(20)->SetDurationInUnits(9, LPUnitDays); }); }, add(-1),
        [this] { Step([&] { Sub(30)->SetComplete(0.99); }); }}},
      {"one in the middle becomes a phase, then a milestone in the middle",
       {add(-1), [this] { Step([&] { Fill(Sub(30)->AddSubtask(-1), next++); }); }, add(-1),
        [this] { Step([&] { Sub(40)->SetMilestone(true); }); }, add(-1)}},
      {"moved within the phase and out of it and back",
       {add(-1), [this] { Step([&] { SubItem(6)->MoveDown(); }); }, add(-1),
        [this] { Step([&] { SubItem(6)->ChangeParent(other->GetTreeItem(), 0); }); }, add(-1),
        [this] {
          // Child 0 of other is the task moved there two edits before, so the same task comes
          // back.
          Step([&] { other->GetTreeItem()->GetChild(0)->ChangeParent(phase->GetTreeItem(), 2); });
        },
        [this] { Step([&] { SubItem(Count() - 1)->ChangeParent(phase->GetTreeItem(), 0); }); }}},
      {"undone and redone",
       {add(-1), add(-1), undo(), add(-1), undo(), undo(), redo(), cost(9, 2.5), undo(), redo(),
        del(12), undo(), add(-1)}},
  };
  for (const Row& row : rows) {
    // The edits capture this and read phase and other only when run, so rows built earlier work on
    // the new page.
    SetUp();  // each row on a page of its own
    Check(std::string(row.name) + ", before");
    for (size_t i = 0; i < row.edits.size(); ++i) {
      row.edits[i]();
      Check(std::string(row.name) + ", after edit " + std::to_string(i + 1));
    }
  }
}

}  // namespace
