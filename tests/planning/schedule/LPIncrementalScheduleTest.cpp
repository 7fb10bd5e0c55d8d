// The schedule recalculation after an edit only reschedules what the edit reaches, and lands
// on the dates, slacks and critical marks that a full recalculation gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "planning/calendar/CLPCalendarMS.h"
#include "planning/events/CLPEvent.h"
#include "planning/links/LPLinkTypes.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"
#include "tests/planning/links/LPSchedFixture.h"
#include "tests/planning/schedule/LPTestWeek.h"

namespace {

using lptest::H;
using lptest::kMon;
using lptest::SchedFixture;

struct Schedule {
  CLPTask* task;
  double es, ef, ls, lf, startSlack, finishSlack;
  bool critical;
  bool operator==(const Schedule& o) const {
    return task == o.task && es == o.es && ef == o.ef && ls == o.ls && lf == o.lf &&
           startSlack == o.startSlack && finishSlack == o.finishSlack && critical == o.critical;
  }
};

std::vector<Schedule> ScheduleOf(SchedFixture& f) {
  std::vector<Schedule> out;
  for (IteratorT<CLPTask*> it = f.Tasks().Tasks(); !it.IsEnd(); it.Next()) {
    CLPTask* t = it.Get();
    if (!t || t->IsDeleted()) continue;
    out.push_back({t, t->GetDesignEarlyStart(), t->GetDesignEarlyFinish(), t->GetDesignLateStart(),
                   t->GetDesignLateFinish(), t->GetDesignESEFSlack(), t->GetDesignLSLFSlack(),
                   t->IsCriticalPath()});
  }
  return out;
}

std::string Describe(const std::vector<Schedule>& a, const std::vector<Schedule>& b) {
  if (a.size() != b.size())
    return "task count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "task %zu: es %.9f/%.9f ef %.9f/%.9f ls %.9f/%.9f lf %.9f/%.9f crit %d/%d", i,
                  a[i].es, b[i].es, a[i].ef, b[i].ef, a[i].ls, b[i].ls, a[i].lf, b[i].lf,
                  a[i].critical, b[i].critical);
    return buf;
  }
  return "";
}

// What the last recalculation left must be what a full one gives: running one changes nothing.
void ExpectFullRunChangesNothing(SchedFixture& f, int step) {
  const std::vector<Schedule> before = ScheduleOf(f);
  f.Kernel().BeginChange();
  f.Deps()->RecalculateScheduleFully();
  f.Kernel().EndChange();
  const std::vector<Schedule> after = ScheduleOf(f);
  ASSERT_TRUE(before == after) << "step " << step << ": " << Describe(before, after);
}

// Every new level of a deep outline reschedules the new subtask and its parent, not the chain
// above them.
TEST(LPIncrementalSchedule, DeepChainReschedulesOnlyTheNewLevel) {
  SchedFixture f;
  ILPTask* task = f.AddPage()->GetRootTask()->GetSubtask(0);
  task->SetStartDate(kMon + 8 * H);
  // The first level moves the project's start (the page root spans it), which every task
  // depends on.
  task = task->AddSubtask(0);
  for (int level = 0; level < 300; ++level) {
    const size_t partial = f.Deps()->GetPartialScheduleCount();
    task = task->AddSubtask(0);
    ASSERT_EQ(f.Deps()->GetPartialScheduleCount(), partial + 1) << "level " << level;
    EXPECT_LE(f.Deps()->GetScheduleCache().GetLastUpdateSize(), 3u) << "level " << level;
  }
  // Every level spans the one day of the deepest subtask.
  EXPECT_NEAR(task->GetDesignEarlyStart(), kMon + 8 * H, 1e-9);
  EXPECT_NEAR(task->GetDesignEarlyFinish(), kMon + 17 * H, 1e-9);
  EXPECT_TRUE(dynamic_cast<CLPTask*>(task)->IsCriticalPath());
  ExpectFullRunChangesNothing(f, 0);
}

// An edit reschedules, and marks critical or not, only the tasks it reaches; a change of the
// calendar reaches every task, so a full recalculation runs and marks them all.
TEST(LPIncrementalSchedule, CriticalMarksArePostedForTheRescheduledTasks) {
  SchedFixture f;
  ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
  central->SetStartDate(kMon + 8 * H);
  std::vector<CLPTask*> t = f.AddChildren(central, {"a", "b", "c", "d", "e", "f"});
  for (CLPTask* task : t) task->SetDurationInUnits(1, LPUnitDays);
  f.Links().AddLink(t[0], t[1], LPFinishToStart, 0, LPUnitDays, false);
  f.Links().AddLink(t[1], t[2], LPFinishToStart, 0, LPUnitDays, false);
  std::vector<ILPTask*> critical;
  f.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* ev = dynamic_cast<CLPEventTask*>(&e);
        ev && e.GetID() == LPEventID::TaskUpdateDesignIsCriticalPath) {
      critical.push_back(ev->GetObject());
    }
  };
  auto marked = [&](ILPTask* task) { return std::count(critical.begin(), critical.end(), task); };
  // d gets longer but stays within the chain a -> b -> c: only d's own dates and slack change.
  t[3]->SetDurationInUnits(2, LPUnitDays);
  EXPECT_EQ(marked(t[3]), 1);
  for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(marked(t[static_cast<size_t>(i)]), 0) << i;
  EXPECT_TRUE(t[2]->IsCriticalPath());
  EXPECT_FALSE(t[3]->IsCriticalPath());
  critical.clear();
  // A holiday on the Tuesday moves everything after Monday.
  f.Calendars().Standard()->SetExceptedDay(kMon + 1, true);
  for (CLPTask* task : t) EXPECT_EQ(marked(task), 2);  // cleared, then set
  EXPECT_NEAR(t[2]->GetDesignEarlyFinish(), kMon + 3 + 17 * H, 1e-9);
  ExpectFullRunChangesNothing(f, 0);
  f.Log().onEvent = nullptr;
}

// The project finish comes from the latest page: when that page goes, every task's late dates
// follow the finish of the pages left.
TEST(LPIncrementalSchedule, DeletingTheLatestPageMovesTheLateDatesOfTheOthers) {
  SchedFixture f;
  ILPTask* first = f.AddPage()->GetRootTask()->GetSubtask(0);
  first->SetStartDate(kMon + 8 * H);
  CLPTask* a = f.AddChildren(first, {"a"})[0];
  ILPTask* second = f.AddPage()->GetRootTask()->GetSubtask(0);
  second->SetStartDate(kMon + 8 * H);
  CLPTask* b = f.AddChildren(second, {"b"})[0];
  b->SetDurationInUnits(5, LPUnitDays);
  EXPECT_NEAR(a->GetDesignLateFinish(), kMon + 4 + 17 * H, 1e-9);
  EXPECT_FALSE(a->IsCriticalPath());
  const size_t partial = f.Deps()->GetPartialScheduleCount();
  f.Projects().DeleteProjectAt(1);
  EXPECT_EQ(f.Deps()->GetPartialScheduleCount(), partial + 1);
  EXPECT_NEAR(a->GetDesignLateFinish(), kMon + 17 * H, 1e-9);
  EXPECT_TRUE(a->IsCriticalPath());
  ExpectFullRunChangesNothing(f, 0);
}

// Random edits of tasks, phases, links of all four types with lags, the calendar and resource
// assignments, with undos and redos: after each one the schedule equals a full recalculation's.
TEST(LPIncrementalSchedule, RandomEditsMatchAFullRecalculation) {
  SchedFixture f;
  CLPProject* page = f.AddPage();
  // Both pages start in the week whose days the calendar edits below change.
  f.AddPage()->GetRootTask()->GetSubtask(0)->SetStartDate(kMon + 8 * H);
  ILPTask* central = page->GetRootTask()->GetSubtask(0);
  central->SetStartDate(kMon + 8 * H);
  f.AddChildren(central, {"a", "b", "c", "d", "e"});
  CLPCalendarMS* calendar = f.Calendars().Standard();
  ILPResource* worker = f.Resources().AddResource(LPWorkResource, false);
  ILPResource* material = f.Resources().AddResource(LPMaterialResource, false);
  std::mt19937 rng(20261212);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto liveTasks = [&] {
    std::vector<CLPTask*> out;
    for (IteratorT<CLPTask*> it = f.Tasks().Tasks(); !it.IsEnd(); it.Next()) {
      if (it.Get() && !it.Get()->IsDeleted() && it.Get()->GetTreeItemOf() &&
          it.Get()->GetTreeItemOf()->ParentItem()) {
        out.push_back(it.Get());
      }
    }
    return out;
  };
  const int32_t types[] = {LPStartToStart, LPStartToFinish, LPFinishToStart, LPFinishToFinish};
  auto lagHours = [&] { return static_cast<double>(static_cast<int>(pick(41)) - 12); };
  size_t partialRuns = 0;
  size_t runs = 0;
  for (int step = 0; step < 1200; ++step) {
    std::vector<CLPTask*> tasks = liveTasks();
    if (tasks.empty()) {
      f.Undo().Redo();
      continue;
    }
    const size_t partialBefore = f.Deps()->GetPartialScheduleCount();
    const size_t fullBefore = f.Deps()->GetFullScheduleCount();
    CLPTask* t = tasks[pick(tasks.size())];
    CLPTask* other = tasks[pick(tasks.size())];
    CLPTreeItem* item = t->GetTreeItemOf();
    switch (pick(19)) {
      case 0:
      case 1:
        if (tasks.size() < 45) t->AddSubtask(static_cast<int32_t>(pick(3)) - 1);
        break;
      case 2:
        if (item->ParentItem()->GetTask() && item->GetLevel() > 0) {
          item->ParentItem()->GetTask()->DeleteSubtask(item->GetIndex());
        }
        break;
      case 3:
      case 4:
        f.Links().AddLink(t, other, types[pick(4)], lagHours(), LPUnitHours, pick(2) != 0);
        break;
      case 5:
      case 6:
        if (f.Links().GetListCount() > 0) {
          CLPLink* l = f.Links().GetListItem(static_cast<int32_t>(pick(f.Links().GetListCount())));
          switch (pick(5)) {
            case 0:
              f.Links().DeleteLink(l->GetFrom(), l->GetTo(), l->GetType());
              break;
            case 1:
              l->SetLag(lagHours() * H, LPUnitHours);
              break;
            case 2:
              l->SetType(types[pick(4)]);
              break;
            case 3:
              l->SetTo(t);
              break;
            default:
              l->SetFrom(t);
              break;
          }
        }
        break;
      case 7:
        t->SetDurationInUnits(static_cast<double>(pick(24)), LPUnitHours);
        break;
      case 8:
        t->SetStartDate(kMon + static_cast<double>(pick(10)) + static_cast<double>(pick(24)) * H);
        break;
      case 9:
        t->SetMilestone(!t->IsMilestone());
        break;
      case 10:
        if (item->GetLevel() > 0) pick(2) ? item->ShiftLeft() : item->ShiftRight();
        break;
      case 11:
        // A holiday on one of the first working days of the plan, or a working Saturday.
        calendar->SetExceptedDay(kMon + static_cast<double>(pick(12)), pick(2) != 0);
        break;
      case 12:
        if (!f.Assignments().FindAssignment(worker, t)) {
          f.Assignments().AddAssignment(pick(2) ? worker : material, t, 1.0);
        } else {
          f.Assignments().DeleteAssignment(worker, t);
        }
        break;
      case 13:
        central->SetStartDate(kMon + static_cast<double>(pick(3)) + 8 * H);
        break;
      case 14:
        // Pages come and go; a page's root task is one of the tasks the project finish
        // comes from.
        if (f.Projects().GetProjectCount() < 4) {
          f.AddPage()->GetRootTask()->GetSubtask(0)->SetStartDate(
              kMon + static_cast<double>(pick(5)) + 8 * H);
        } else {
          f.Projects().DeleteProjectAt(1 + static_cast<int32_t>(pick(3)));
        }
        break;
      case 15:
      case 16:
        f.Undo().Undo();
        break;
      default:
        f.Undo().Redo();
        break;
    }
    const size_t partial = f.Deps()->GetPartialScheduleCount() - partialBefore;
    runs += partial + (f.Deps()->GetFullScheduleCount() - fullBefore);
    partialRuns += partial;
    ExpectFullRunChangesNothing(f, step);
    if (HasFatalFailure()) return;
    if (step == 600) {
      // The edits reached the calendar's week: the plan starts there.
      EXPECT_LT(central->GetDesignEarlyStart(), kMon + 7);
    }
  }
  // Most edits took the partial path; otherwise this compared full runs with full runs.
  EXPECT_GT(partialRuns * 2, runs);
  EXPECT_GT(f.Links().GetListCount(), 3);
}

}  // namespace
