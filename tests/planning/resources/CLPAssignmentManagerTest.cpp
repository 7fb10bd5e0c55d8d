#include "planning/resources/CLPAssignmentManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "planning/calendar/CLPCalendarMS.h"
#include "planning/task/CLPTaskManager.h"
#include "tests/planning/links/LPSchedFixture.h"
#include "tests/planning/schedule/LPTestWeek.h"
#include "tests/support/TestSupport.h"

namespace {

using ideora::test::PlanningFixture;
using lptest::H;
using lptest::kMon;
using lptest::SchedFixture;

// Tasks of one working day from Monday 8:00 (Monday 3 January 2000) under a central topic.
struct Plan {
  explicit Plan(SchedFixture& f, int count = 2) {
    central = f.AddPage()->GetRootTask()->GetSubtask(0);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("T" + std::to_string(i));
    for (CLPTask* t : f.AddChildren(central, names)) {
      t->SetDurationInUnits(1, LPUnitDays);
      t->SetStartDate(kMon + 8 * H);
      tasks.push_back(t);
    }
    f.Log().Take();
  }
  ILPTask* central;
  std::vector<CLPTask*> tasks;
};

std::vector<std::pair<double, double>> Periods(ILPAssignment* a) {
  std::vector<std::pair<double, double>> out;
  for (auto it = a->GetPeriods(); !it.IsEnd(); it.Next()) {
    out.emplace_back(it.Get().start, it.Get().manHours);
  }
  return out;
}

void ExpectPeriods(ILPAssignment* a, const std::vector<std::pair<double, double>>& expected) {
  auto got = Periods(a);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, expected[i].first, 1e-9);
    EXPECT_NEAR(got[i].second, expected[i].second, 1e-9);
  }
}

TEST(CLPAssignmentManager, WorkAssignmentsSpreadOverTheResourceCalendar) {
  SchedFixture f;
  Plan p(f);
  ILPResource* r = f.Resources().AddResource(LPWorkResource, true);
  r->SetStdCost(10.0);
  r->SetStdCostUnit(LPUnitHours);
  f.Log().Take();
  ILPAssignment* full = f.Assignments().AddAssignment(r, p.tasks[0], 100);
  // Adding recalculates without notification: no man-hour events.
  const std::string log = f.Log().Take();
  EXPECT_EQ(log.find("10207"), std::string::npos) << log;
  EXPECT_EQ(log.find("10208"), std::string::npos) << log;
  ExpectPeriods(full, {{kMon + 8 * H, 4 * H}, {kMon + 13 * H, 4 * H}});
  EXPECT_NEAR(full->GetManHours(LPUnitDays), 8 * H, 1e-9);
  EXPECT_NEAR(full->GetManHours(LPUnitHours), 8.0, 1e-9);
  // The task follows its assignment and costs 8 hours at 10.
  EXPECT_NEAR(p.tasks[0]->GetDesignDuration(), 8 * H, 1e-9);
  EXPECT_NEAR(p.tasks[0]->GetCost(), 80.0, 1e-9);

  // At half use the man-hours halve; start and finish stay.
  ILPAssignment* half = f.Assignments().AddAssignment(r, p.tasks[1], 50);
  ExpectPeriods(half, {{kMon + 8 * H, 2 * H}, {kMon + 13 * H, 2 * H}});
  EXPECT_NEAR(half->GetManHours(LPUnitDays), 4 * H, 1e-9);
  EXPECT_NEAR(p.tasks[1]->GetCost(), 40.0, 1e-9);

  // Adding the same pair again hands out the existing assignment.
  EXPECT_EQ(f.Assignments().AddAssignment(r, p.tasks[0], 30), full);
  EXPECT_EQ(full->GetUse(), 100);

  // Man-hours in a window that starts inside a period count in proportion.
  auto* impl = dynamic_cast<CLPAssignment*>(full);
  EXPECT_NEAR(f.Assignments().GetAssignmentManHoursInRange(impl, kMon + 11 * H, kMon + 14 * H),
              2 * H, 1e-9);
  EXPECT_NEAR(r->GetManHours(kMon, kMon + 1), 12 * H, 1e-9);
  EXPECT_NEAR(r->GetCostOnTask(kMon, kMon + 1, p.tasks[1]), 40.0, 1e-9);
}

TEST(CLPAssignmentManager, MaterialSpreadsTheQuantityOverTheTask) {
  SchedFixture f;
  Plan p(f, 1);
  p.tasks[0]->SetDurationInUnits(2, LPUnitDays);
  ILPResource* m = f.Resources().AddResource(LPMaterialResource, false);
  m->SetStdCost(3.0);
  ILPAssignment* a = f.Assignments().AddAssignment(m, p.tasks[0], 10);
  // 10 units over two working days: four intervals of 2.5.
  ExpectPeriods(a, {{kMon + 8 * H, 2.5},
                    {kMon + 13 * H, 2.5},
                    {kMon + 1 + 8 * H, 2.5},
                    {kMon + 1 + 13 * H, 2.5}});
  EXPECT_NEAR(a->GetManHours(LPUnitDays), 10.0, 1e-9);
  // The whole use at the standard cost; in a window the share of the quantity.
  EXPECT_NEAR(p.tasks[0]->GetCost(), 30.0, 1e-9);
  auto* impl = dynamic_cast<CLPAssignment*>(a);
  EXPECT_NEAR(f.Assignments().GetAssignmentCostInRange(impl, kMon, kMon + 1), 5.0, 1e-9);

  // A task that ends where it starts gives no periods; the man-hours stay.
  p.tasks[0]->SetDuration(0.0, LPUnitDays);
  EXPECT_TRUE(Periods(a).empty());
  EXPECT_NEAR(a->GetManHours(LPUnitDays), 10.0, 1e-9);
  // With no man-hours the cost of a window is 0, not a division by zero.
  impl->Fields()->manHours = 0.0;
  EXPECT_EQ(f.Assignments().GetAssignmentCostInRange(impl, kMon, kMon + 1), 0.0);
}

TEST(CLPAssignmentManager, OverallocationAboveOneByMoreThan1e6) {
  struct Row {
    double a, b;
    bool overloaded;
  };
  for (const Row& row : {Row{60, 50, true}, Row{50, 50, false}}) {
    SCOPED_TRACE(row.a + row.b);
    SchedFixture f;
    Plan p(f);
    ILPResource* r = f.Resources().AddResource(LPWorkResource, true);
    f.Assignments().AddAssignment(r, p.tasks[0], row.a);
    f.Assignments().AddAssignment(r, p.tasks[1], row.b);
    EXPECT_EQ(r->IsOverallocated(kMon, kMon + 1), row.overloaded);
    std::vector<SLPResourceLoadPeriod> loads;
    EXPECT_EQ(r->GetOverallocations(loads), row.overloaded);
    ASSERT_FALSE(loads.empty());
    EXPECT_NEAR(loads.front().start, kMon + 8 * H, 1e-9);
    EXPECT_NEAR(loads.front().load, (row.a + row.b) / 100, 1e-9);
    EXPECT_EQ(loads.front().tasks.size(), 2u);
    // A material resource is never overallocated.
    ILPResource* m = f.Resources().AddResource(LPMaterialResource, false);
    f.Assignments().AddAssignment(m, p.tasks[0], 500);
    EXPECT_FALSE(m->IsOverallocated(kMon, kMon + 1));
  }
}

TEST(CLPAssignmentManager, LinkMovesTheWorkAssignmentKeepingItsDuration) {
  SchedFixture f;
  Plan p(f);
  p.tasks[0]->SetDurationInUnits(2, LPUnitDays);  // Monday and Tuesday
  ILPResource* r = f.Resources().AddResource(LPWorkResource, true);
  ILPAssignment* a = f.Assignments().AddAssignment(r, p.tasks[1], 100);
  ASSERT_EQ(f.Links().AddLink(p.tasks[0], p.tasks[1], LPFinishToStart, 0, 2, false), 0);
  // The predecessor ends Tuesday 17:00: the work lies on Wednesday.
  ExpectPeriods(a, {{kMon + 2 + 8 * H, 4 * H}, {kMon + 2 + 13 * H, 4 * H}});
  EXPECT_NEAR(p.tasks[1]->GetDesignStartDate(), kMon + 2 + 8 * H, 1e-9);
  EXPECT_NEAR(p.tasks[1]->GetDesignDuration(), 8 * H, 1e-9);
}

TEST(CLPAssignmentManager, ResourceChangesReachTheAssignments) {
  SchedFixture f;
  Plan p(f, 3);
  ILPResource* r = f.Resources().AddResource(LPWorkResource, true);
  for (CLPTask* t : p.tasks) f.Assignments().AddAssignment(r, t, 100);
  // Material now: use 1 and man-hours 1 on every assignment.
  r->SetType(LPMaterialResource);
  for (CLPTask* t : p.tasks) {
    ILPAssignment* a = f.Assignments().FindAssignment(r, t);
    EXPECT_EQ(a->GetUse(), 1.0);
    EXPECT_NEAR(a->GetManHours(LPUnitDays), 1.0, 1e-9);
  }
  // Deleting the resource deletes its three assignments in the same step; undo brings all.
  f.Log().Take();
  f.Resources().DeleteResource(r);
  const std::string log = f.Log().Take();
  size_t dels = 0;
  for (size_t at = log.find("10202"); at != std::string::npos; at = log.find("10202", at + 1)) {
    ++dels;
  }
  EXPECT_EQ(dels, 3u);
  EXPECT_EQ(f.Assignments().GetListCount(), 0);
  f.Undo().Undo();
  EXPECT_EQ(f.Assignments().GetListCount(), 3);
  EXPECT_EQ(f.Resources().GetListCount(), 1);
}

// A period moved by less than the setters' 1e-6 within a step is still a change that the step
// records, or undo would leave it moved.
TEST(CLPAssignmentManager, SnapshotsComparePeriodsByTheirBits) {
  CLPAssignmentProp a, b;
  a.v.periods[kMon + 8 * H] = {kMon + 12 * H, 4 * H};
  for (auto nudge : {+[](SLPPeriodValue& p) { p.finish += 1e-9; },
                     +[](SLPPeriodValue& p) { p.manHours += 1e-9; }}) {
    b.v.periods = a.v.periods;
    EXPECT_TRUE(a.IsEqual(b));
    nudge(b.v.periods.begin()->second);
    EXPECT_FALSE(a.IsEqual(b));
  }
}

TEST(CLPAssignmentManager, RecordsStoreAndLoad) {
  SchedFixture f;
  Plan p(f);
  ILPResource* r = f.Resources().AddResource(LPWorkResource, true);
  r->SetText2(u"second");
  r->SetStdCost(12.5);
  f.Assignments().AddAssignment(r, p.tasks[0], 50);
  SchedFixture g;
  ASSERT_TRUE(g.Load(f.Store()));
  ASSERT_EQ(g.Resources().GetListCount(), 1);
  CLPResource* loaded = g.Resources().GetListItem(0);
  EXPECT_EQ(SXToUtf8(loaded->GetName()), "Resource1");
  EXPECT_EQ(SXToUtf8(loaded->GetText2()), "second");
  EXPECT_EQ(loaded->GetStdCost(), 12.5);
  ASSERT_NE(loaded->GetCalendarMS(), nullptr);
  EXPECT_EQ(SXToUtf8(loaded->GetCalendarMS()->GetName()), "Resource1");
  ASSERT_EQ(g.Assignments().GetListCount(), 1);
  ILPAssignment* a = g.Assignments().GetListItem(0);
  EXPECT_EQ(a->GetResource(), static_cast<ILPResource*>(loaded));
  EXPECT_EQ(SXToUtf8(a->GetTask()->GetName()), "T0");
  ExpectPeriods(a, {{kMon + 8 * H, 2 * H}, {kMon + 13 * H, 2 * H}});
}

// Hand-written records: a resource, then an assignment, at a given kernel version.
ideora::test::Bytes Records(int32_t version) {
  ideora::test::Bytes b;
  b.i32(version).i32(2);
  b.i32(ll_LPResource).i32(40).i32(-1).f64(7.5).i32(1).i32(1);
  b.u32(2).utf16(u"e").u32(2).utf16(u"R").u32(2).utf16(u"x").i32(LPUnitHours);
  if (version >= 10) b.u32(2).utf16(u"y");
  b.i32(ll_LPAssignment).i32(41).i32(-1).i32(40).f64(100);
  return b;
}

TEST(CLPAssignmentManager, OlderAndDamagedRecords) {
  {
    // Version 9: no second text; version 4: no man-hours and no periods.
    SchedFixture f;
    ASSERT_TRUE(f.Load(Records(4).data()));
    CLPResource* r = f.Resources().GetListItem(0);
    EXPECT_EQ(SXToUtf8(r->GetName()), "R");
    EXPECT_EQ(r->GetStdCostUnit(), LPUnitHours);
    EXPECT_TRUE(r->GetText2().empty());
    // Read without a calendar, it gets one named after it.
    ASSERT_NE(r->GetCalendarMS(), nullptr);
    EXPECT_EQ(SXToUtf8(r->GetCalendarMS()->GetName()), "R");
    EXPECT_EQ(f.Assignments().GetListItem(0)->GetUse(), 100);
  }
  auto withPeriods = [](double start, double finish, double manHours) {
    ideora::test::Bytes b = Records(11);
    b.f64(0.5).i32(3);
    b.f64(36528.5).f64(36528.6).f64(0.1);
    b.f64(start).f64(finish).f64(manHours);
    b.f64(36529.5).f64(36529.6).f64(0.1);
    return b;
  };
  {
    // A period of no length is dropped on load.
    SchedFixture f;
    ASSERT_TRUE(f.Load(withPeriods(36529.0, 36529.0, 0.2).data()));
    EXPECT_EQ(Periods(f.Assignments().GetListItem(0)).size(), 2u);
    EXPECT_EQ(SXToUtf8(f.Resources().GetListItem(0)->GetText2()), "y");
  }
  {
    // Values that are not finite fail the load.
    SchedFixture f;
    EXPECT_FALSE(f.Load(withPeriods(36529.0, std::numeric_limits<double>::infinity(), 0.2).data()));
  }
  {
    // A period count beyond the data fails the load before anything is reserved.
    SchedFixture f;
    ideora::test::Bytes b = Records(11);
    b.f64(0.5).i32(1 << 30);
    EXPECT_FALSE(f.Load(b.data()));
  }
}

// The lookups by task and by resource answer what a walk over the whole list answers, in list
// order, after any mix of adds, moves, deletes, undo, redo, cancelled steps and a load.
std::vector<CLPAssignment*> Scan(CLPAssignmentManager& m, const CSXObject* task,
                                 const CSXObject* resource) {
  std::vector<CLPAssignment*> out;
  for (int32_t i = 0; i < m.GetListCount(); ++i) {
    CLPAssignment* a = m.GetListItem(i);
    if (!a || !a->Fields()) continue;
    if ((task && a->TaskImpl() == task) || (resource && a->Fields()->resource.Get() == resource))
      out.push_back(a);
  }
  return out;
}

void ExpectIndexMatchesScan(CLPAssignmentManager& m, const std::vector<CLPTask*>& tasks,
                            const std::vector<CLPResource*>& resources, const std::string& when) {
  for (CLPTask* t : tasks) {
    EXPECT_EQ(m.AssignmentsOf(t), Scan(m, t, nullptr)) << when;
    for (CLPResource* r : resources) {
      // A move can make a second assignment of one pair: the first in the list is found.
      CLPAssignment* expected = nullptr;
      for (CLPAssignment* a : Scan(m, t, nullptr)) {
        if (!expected && a->Fields()->resource.Get() == r) expected = a;
      }
      EXPECT_EQ(m.FindAssignment(r, t), static_cast<ILPAssignment*>(expected)) << when;
    }
  }
  for (CLPResource* r : resources) EXPECT_EQ(m.AssignmentsOf(r), Scan(m, nullptr, r)) << when;
}

TEST(CLPAssignmentManager, IndexFollowsEveryChangeUndoRedoAndLoad) {
  SchedFixture f;
  Plan p(f, 6);
  CLPAssignmentManager& m = f.Assignments();
  std::vector<CLPResource*> resources;
  for (int i = 0; i < 4; ++i) {
    resources.push_back(
        dynamic_cast<CLPResource*>(f.Resources().AddResource(LPWorkResource, true)));
  }
  // Undo goes back no further than the tasks and resources above.
  f.Undo().ClearUndo();
  std::mt19937 random(20240611);
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  auto someAssignment = [&]() -> CLPAssignment* {
    const int32_t n = m.GetListCount();
    return n > 0 ? m.GetListItem(static_cast<int32_t>(pick(static_cast<size_t>(n)))) : nullptr;
  };
  std::string history;
  for (int step = 0; step < 400; ++step) {
    const size_t op = pick(8);
    history += std::to_string(op);
    switch (op) {
      case 0:
      case 1:
        m.AddAssignment(resources[pick(resources.size())], p.tasks[pick(p.tasks.size())], 100);
        break;
      case 2:
        m.DeleteAssignment(someAssignment());
        break;
      case 3:
        if (CLPAssignment* a = someAssignment()) a->SetTask(p.tasks[pick(p.tasks.size())]);
        break;
      case 4:
        if (CLPAssignment* a = someAssignment()) a->SetResource(resources[pick(resources.size())]);
        break;
      case 5:
        f.Undo().Undo();
        break;
      case 6:
        f.Undo().Redo();
        break;
      case 7: {
        // A step of several changes that is cancelled sets them all back.
        f.Kernel().BeginChange();
        m.AddAssignment(resources[pick(resources.size())], p.tasks[pick(p.tasks.size())], 50);
        m.DeleteAssignment(someAssignment());
        if (CLPAssignment* a = someAssignment()) a->SetTask(p.tasks[pick(p.tasks.size())]);
        ExpectIndexMatchesScan(m, p.tasks, resources, "inside a step after " + history);
        f.Kernel().CancelChange();
        break;
      }
    }
    ExpectIndexMatchesScan(m, p.tasks, resources, "after " + history);
    if (HasFailure()) return;
  }
  // The walk ends with assignments, so that the load below has some to file.
  ASSERT_GT(m.GetListCount(), 3);

  // A loaded kernel answers its own lookups.
  SchedFixture g;
  ASSERT_TRUE(g.Load(f.Store()));
  std::vector<CLPTask*> loadedTasks;
  for (auto it = g.Tasks().Tasks(); !it.IsEnd(); it.Next()) loadedTasks.push_back(it.Get());
  std::vector<CLPResource*> loadedResources;
  for (int32_t i = 0; i < g.Resources().GetListCount(); ++i)
    loadedResources.push_back(g.Resources().GetListItem(i));
  ASSERT_EQ(g.Assignments().GetListCount(), m.GetListCount());
  ExpectIndexMatchesScan(g.Assignments(), loadedTasks, loadedResources, "after the load");
  size_t found = 0;
  for (CLPTask* t : loadedTasks) found += g.Assignments().AssignmentsOf(t).size();
  EXPECT_EQ(found, static_cast<size_t>(m.GetListCount()));
}

}  // namespace
