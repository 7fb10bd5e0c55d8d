#include "planning/links/CLPLinkManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "planning/links/CLPDependencyManager.h"
#include "planning/links/LPTaskRelations.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"
#include "tests/planning/links/LPSchedFixture.h"
#include "tests/planning/schedule/LPTestWeek.h"
#include "tests/support/TestSupport.h"

namespace {

using ideora::test::PlanningFixture;
using lptest::H;
using lptest::kMon;
using lptest::SchedFixture;

bool Contains(const std::string& log, const std::string& id) {
  return log.find(id) != std::string::npos;
}

// A page whose central topic C holds A, B and D, and a second page with Z.
struct Pages {
  explicit Pages(SchedFixture& f) {
    CLPProject* page = f.AddPage();
    central = page->GetRootTask()->GetSubtask(0);
    auto tasks = f.AddChildren(central, {"A", "B", "D"});
    a = tasks[0];
    b = tasks[1];
    d = tasks[2];
    z = f.AddPage()->GetRootTask()->GetSubtask(0);
    f.Log().Take();
  }
  ILPTask* central;
  ILPTask* a;
  ILPTask* b;
  ILPTask* d;
  ILPTask* z;
};

TEST(CLPLinkManager, ResultCodes) {
  SchedFixture f;
  Pages p(f);
  CLPLinkManager& links = f.Links();
  struct Row {
    const char* name;
    ILPTask* from;
    ILPTask* to;
    int32_t type;
    int32_t code;
  };
  const Row rows[] = {
      {"accepted", p.a, p.b, LPFinishToStart, LPLinkAccepted},
      {"duplicate, whatever the type", p.a, p.b, LPStartToStart, LPLinkDuplicate},
      {"a task with itself", p.a, p.a, LPFinishToStart, LPLinkCycle},
      {"a task with its ancestor", p.a, p.central, LPFinishToStart, LPLinkCycle},
      {"an ancestor with its task", p.central, p.a, LPFinishToStart, LPLinkCycle},
      {"accepted B -> D", p.b, p.d, LPFinishToStart, LPLinkAccepted},
      {"closes A -> B -> D -> A", p.d, p.a, LPFinishToStart, LPLinkCycle},
      {"no common project", p.a, p.z, LPFinishToStart, LPLinkNoProject},
      {"null task", nullptr, p.a, LPFinishToStart, LPLinkNullTask},
      {"null task", p.a, nullptr, LPFinishToStart, LPLinkNullTask},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(links.AddLink(r.from, r.to, r.type, 0.0, 2, false), r.code);
    const std::string log = f.Log().Take();
    // An accepted link is announced; a refused one changes nothing and posts nothing.
    EXPECT_EQ(Contains(log, "10301"), r.code == LPLinkAccepted) << log;
    if (r.code != LPLinkAccepted) {
      EXPECT_EQ(log, "");
    }
  }
  EXPECT_EQ(links.GetListCount(), 2);

  // Changing the type finds the link itself: code 3, and the type changes.
  ILPLink* ab = links.FindLink(p.a, p.b, 0);
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(ab->SetType(LPStartToStart), LPLinkDuplicate);
  EXPECT_EQ(ab->GetType(), LPStartToStart);
  EXPECT_TRUE(Contains(f.Log().Take(), "10307"));
  EXPECT_EQ(ab->SetType(LPStartToStart), LPLinkAccepted);
  EXPECT_EQ(f.Log().Take(), "");
  // Moving an end is checked like adding.
  ILPLink* bd = links.FindLink(p.b, p.d, 0);
  EXPECT_EQ(bd->SetFrom(p.d), LPLinkCycle);
  EXPECT_EQ(bd->GetFrom(), p.b);
  EXPECT_EQ(bd->SetTo(p.z), LPLinkNoProject);
  EXPECT_EQ(bd->SetTo(p.a), LPLinkCycle);
  EXPECT_EQ(f.Log().Take(), "");
}

TEST(CLPLinkManager, LagsConvertAndOnlyChangesPost) {
  SchedFixture f;
  Pages p(f);
  // 8 hours entered in hours are stored as 8/24 day.
  EXPECT_EQ(f.Links().AddLink(p.a, p.b, LPFinishToStart, 8.0, 1, true), LPLinkAccepted);
  ILPLink* link = f.Links().FindLink(p.a, p.b, 0);
  EXPECT_DOUBLE_EQ(link->GetLag(), 8.0 / 24);
  EXPECT_EQ(link->GetLagUnit(), 1);
  EXPECT_DOUBLE_EQ(link->GetLagInUnit(), 8.0);
  f.Log().Take();
  link->SetLag(8.0 / 24, 1);
  EXPECT_EQ(f.Log().Take(), "");
  // Another unit alone posts the lag event with equal old and new lag.
  link->SetLag(8.0 / 24, 2);
  EXPECT_TRUE(Contains(f.Log().Take(), "10306"));
  EXPECT_DOUBLE_EQ(link->GetLagInUnit(), 1.0);
  // A lag that is not finite is refused.
  link->SetLag(std::numeric_limits<double>::infinity(), 2);
  EXPECT_DOUBLE_EQ(link->GetLag(), 8.0 / 24);
  EXPECT_EQ(f.Links().AddLink(p.b, p.d, 0, std::numeric_limits<double>::quiet_NaN(), 2, false),
            LPLinkBadLag);
  EXPECT_EQ(f.Links().FindLink(p.b, p.d, 0), nullptr);
}

TEST(CLPLinkManager, DeletingATaskDeletesItsLinksInOneStep) {
  SchedFixture f;
  Pages p(f);
  f.Links().AddLink(p.a, p.b, 2, 0, 2, false);
  f.Links().AddLink(p.b, p.d, 2, 0, 2, false);
  f.Log().Take();
  p.central->DeleteSubtask(1);  // B
  const std::string log = f.Log().Take();
  EXPECT_EQ(f.Links().GetListCount(), 0);
  EXPECT_EQ(log.find("10302"), log.rfind("10302") - 6) << log;  // two link deletions
  f.Undo().Undo();
  EXPECT_EQ(f.Links().GetListCount(), 2);
}

TEST(CLPLinkManager, ShiftingLeftCutsLinksAcrossTheMovedSubtree) {
  SchedFixture f;
  Pages p(f);
  // A gets children A1 and A2; links A1 -> A2 (inside), A -> A1 is refused (ancestor), so
  // B -> A1 crosses the subtree border and D -> B lies outside it.
  auto kids = f.AddChildren(p.a, {"A1", "A2"});
  EXPECT_EQ(f.Links().AddLink(kids[0], kids[1], 2, 0, 2, false), LPLinkAccepted);
  EXPECT_EQ(f.Links().AddLink(p.b, kids[0], 2, 0, 2, false), LPLinkAccepted);
  EXPECT_EQ(f.Links().AddLink(p.d, p.b, 2, 0, 2, false), LPLinkAccepted);
  // Promote A1: it takes A2 along as its child.
  PlanningFixture::Item(kids[0])->ShiftLeft();
  EXPECT_EQ(f.Links().FindLink(p.d, p.b, 0) != nullptr, true);
  EXPECT_EQ(f.Links().FindLink(p.b, kids[0], 0), nullptr);
  // A2 moved along under A1: A1 -> A2 now joins a phase with its own child. Kept, its
  // successor would chase its own phase's finish for ever; it is cut.
  EXPECT_EQ(f.Links().FindLink(kids[0], kids[1], 0), nullptr);
  EXPECT_EQ(f.Links().GetListCount(), 1);
}

// The link and the move in one change: the move's events find the link already made and cut
// it; a tree without links is moved (and built) without anything to cut.
TEST(CLPLinkManager, AMoveInTheChangeThatMadeTheLinkStillCutsIt) {
  SchedFixture f;
  Pages p(f);
  auto kids = f.AddChildren(p.a, {"A1", "A2"});
  f.Kernel().BeginChange();
  EXPECT_EQ(f.Links().AddLink(p.b, kids[0], 2, 0, 2, false), LPLinkAccepted);
  PlanningFixture::Item(kids[0])->ShiftLeft();
  f.Kernel().EndChange();
  EXPECT_EQ(f.Links().FindLink(p.b, kids[0], 0), nullptr);
  EXPECT_EQ(f.Links().GetListCount(), 0);
  PlanningFixture::Item(kids[1])->ShiftLeft();
  EXPECT_EQ(f.Links().GetListCount(), 0);
  EXPECT_EQ(PlanningFixture::Item(kids[1])->ParentItem(), PlanningFixture::Item(p.central));
}

// A predecessor P of 3 working days from Monday 8:00 and a successor S of one working day
// entered at Monday 8:00 (Monday 3 January 2000, standard calendar 8-12 and 13-17).
TEST(CLPLinkManager, EachLinkTypeMovesItsSuccessorKeepingItsWorkingDuration) {
  struct Row {
    const char* name;
    int32_t type;
    double lagHours;
    double start, finish;
  };
  const Row rows[] = {
      {"start-to-start + 4 h", LPStartToStart, 4, kMon + 12 * H, kMon + 1 + 12 * H},
      {"start-to-finish + 16 h", LPStartToFinish, 16, kMon + 1 + 8 * H, kMon + 1 + 17 * H},
      {"finish-to-start + 4 h", LPFinishToStart, 4, kMon + 3 + 12 * H, kMon + 4 + 12 * H},
      {"finish-to-finish + 4 h", LPFinishToFinish, 4, kMon + 2 + 13 * H, kMon + 3 + 12 * H},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SchedFixture f;
    Pages p(f);
    p.a->SetDurationInUnits(3, LPUnitDays);
    p.a->SetStartDate(kMon + 8 * H);
    p.b->SetDurationInUnits(1, LPUnitDays);
    p.b->SetStartDate(kMon + 8 * H);
    ASSERT_NEAR(p.a->GetDesignFinishDate(), kMon + 2 + 17 * H, 1e-9);
    ASSERT_NEAR(p.b->GetDesignFinishDate(), kMon + 17 * H, 1e-9);
    ASSERT_EQ(f.Links().AddLink(p.a, p.b, r.type, r.lagHours, LPUnitHours, true), 0);
    EXPECT_NEAR(p.b->GetDesignStartDate(), r.start, 1e-9);
    EXPECT_NEAR(p.b->GetDesignFinishDate(), r.finish, 1e-9);
    EXPECT_NEAR(p.b->GetDesignDuration(), 8 * H, 1e-9);
    // Deleting the link lets the successor go back.
    f.Links().DeleteLink(p.a, p.b, r.type);
    EXPECT_NEAR(p.b->GetDesignStartDate(), kMon + 8 * H, 1e-9);
  }
}

TEST(CLPLinkManager, ScheduleMarksTheCriticalChain) {
  SchedFixture f;
  Pages p(f);
  for (ILPTask* t : {p.a, p.b, p.d}) {
    t->SetDurationInUnits(1, LPUnitDays);
    t->SetStartDate(kMon + 8 * H);
  }
  p.central->GetTreeItem();  // the page's root task starts the project
  f.Links().AddLink(p.a, p.b, LPFinishToStart, 0, 2, false);
  // A then B run two days; D alone has a day of slack.
  EXPECT_TRUE(p.a->IsCriticalPath());
  EXPECT_TRUE(p.b->IsCriticalPath());
  EXPECT_FALSE(p.d->IsCriticalPath());
  EXPECT_NEAR(p.d->GetDesignESEFSlack(), 8 * H, 1e-9);
  EXPECT_NEAR(p.b->GetDesignEarlyStart(), p.a->GetDesignEarlyFinish(), 1e-9);
}

TEST(CLPLinkManager, MapKernelLinksRefuseCyclesButDoNotSchedule) {
  SchedFixture f(true);
  ASSERT_EQ(f.Deps(), nullptr);
  Pages p(f);
  p.b->SetStartDate(kMon + 8 * H);
  const double before = p.b->GetDesignStartDate();
  EXPECT_EQ(f.Links().AddLink(p.a, p.b, LPFinishToStart, 5, LPUnitDays, true), 0);
  EXPECT_EQ(f.Links().AddLink(p.b, p.d, LPFinishToStart, 0, 2, false), 0);
  EXPECT_EQ(f.Links().AddLink(p.d, p.a, LPFinishToStart, 0, 2, false), LPLinkCycle);
  // The successor stays where it was: a map document keeps no dependency graph.
  EXPECT_DOUBLE_EQ(p.b->GetDesignStartDate(), before);
  SLPLinkConstraints k;
  EXPECT_FALSE(f.Links().GetPredecessorConstraints(p.b, k));
}

TEST(CLPLinkManager, LinkRecordsStoreAndLoad) {
  SchedFixture f;
  Pages p(f);
  f.Links().AddLink(p.a, p.b, LPFinishToFinish, 4, LPUnitHours, true);
  const std::vector<uint8_t> bytes = f.Store();
  SchedFixture g;
  ASSERT_TRUE(g.Load(bytes));
  ASSERT_EQ(g.Links().GetListCount(), 1);
  CLPLink* link = g.Links().GetListItem(0);
  EXPECT_EQ(SXToUtf8(link->GetFrom()->GetName()), "A");
  EXPECT_EQ(SXToUtf8(link->GetTo()->GetName()), "B");
  EXPECT_EQ(link->GetType(), LPFinishToFinish);
  EXPECT_DOUBLE_EQ(link->GetLag(), 4.0 / 24);
  EXPECT_EQ(link->GetLagUnit(), LPUnitHours);
}

// An object store written by hand: version, count, then class id, id and record per object.
std::vector<uint8_t> LinkStore(int32_t version, bool withUnit, double lag) {
  ideora::test::Bytes b;
  b.i32(version).i32(2);
  for (int32_t id : {70, 71}) {
    b.i32(ll_LPLink).i32(id).i32(-1).i32(-1).f64(lag);
    if (withUnit) b.i32(LPUnitHours);
    b.i32(id == 70 ? LPStartToFinish : LPFinishToFinish);
  }
  return b.data();
}

TEST(CLPLinkManager, OlderLinkRecordsHaveNoLagUnit) {
  {
    // Version 2: 20 bytes per link; the second record must still line up.
    SchedFixture f;
    ASSERT_TRUE(f.Load(LinkStore(2, false, 0.5)));
    ASSERT_EQ(f.Links().GetListCount(), 2);
    EXPECT_EQ(f.Links().GetListItem(0)->GetLagUnit(), LPUnitDays);
    EXPECT_EQ(f.Links().GetListItem(0)->GetType(), LPStartToFinish);
    EXPECT_EQ(f.Links().GetListItem(1)->GetType(), LPFinishToFinish);
    EXPECT_DOUBLE_EQ(f.Links().GetListItem(1)->GetLag(), 0.5);
  }
  {
    SchedFixture f;
    ASSERT_TRUE(f.Load(LinkStore(3, true, 0.25)));
    EXPECT_EQ(f.Links().GetListItem(1)->GetLagUnit(), LPUnitHours);
    EXPECT_EQ(f.Links().GetListItem(1)->GetType(), LPFinishToFinish);
  }
  {
    // A lag that is not a number fails the load.
    SchedFixture f;
    EXPECT_FALSE(f.Load(LinkStore(11, true, std::numeric_limits<double>::quiet_NaN())));
  }
}

// The links by task as a walk of the whole list finds them.
struct ScannedLinks {
  std::vector<int32_t> into, from;
  std::vector<std::tuple<CLPTask*, int32_t, double>> predecessors;
};

ScannedLinks Scan(CLPLinkManager& links, ILPTask* task) {
  ScannedLinks s;
  for (int32_t i = 0; i < links.GetListCount(); ++i) {
    CLPLink* l = links.GetListItem(i);
    if (!l) continue;
    if (l->GetTo() == task) s.into.push_back(i);
    if (l->GetFrom() == task) s.from.push_back(i);
    CLPTask* to = l->ToTask();
    if (to && l->FromTask() && (to == task || (to->IsPhase() && LPIsBelowPhase(task, to)))) {
      s.predecessors.emplace_back(l->FromTask(), l->GetType(), l->GetLag());
    }
  }
  return s;
}

ScannedLinks Indexed(SchedFixture& f, ILPTask* task) {
  ScannedLinks s;
  f.Links().CollectLinksInto(task, s.into);
  f.Links().CollectLinksFrom(task, s.from);
  std::vector<SLPPredecessorEntry> entries;
  f.Deps()->CollectPredecessorLinks(task, entries);
  for (const auto& e : entries) s.predecessors.emplace_back(e.from, e.type, e.lag);
  return s;
}

// Compares the index with a scan for every task; a message names the first that differs.
std::string IndexMismatch(SchedFixture& f) {
  for (IteratorT<CLPTask*> it = f.Tasks().Tasks(); !it.IsEnd(); it.Next()) {
    if (!it.Get() || it.Get()->IsDeleted()) continue;
    const ScannedLinks a = Scan(f.Links(), it.Get());
    const ScannedLinks b = Indexed(f, it.Get());
    if (a.into != b.into || a.from != b.from || a.predecessors != b.predecessors) {
      return SXToUtf8(it.Get()->GetName());
    }
  }
  return {};
}

// The index by task is kept through edits, undos, redos, cancelled steps and loads; queried
// after every step, so a stale one shows at once.
TEST(CLPLinkManager, LinkIndexAgreesWithAScanThroughUndoRedoCancelAndLoad) {
  SchedFixture f;
  CLPProject* page = f.AddPage();
  std::mt19937 rng(4242);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto phases = f.AddChildren(page->GetRootTask()->GetSubtask(0), {"P", "Q", "a", "b"});
  f.AddChildren(phases[0], {"p1", "p2"});
  f.AddChildren(phases[1], {"q1", "q2", "q3"});
  for (int step = 0; step < 600; ++step) {
    std::vector<CLPTask*> tasks;
    for (IteratorT<CLPTask*> it = f.Tasks().Tasks(); !it.IsEnd(); it.Next()) {
      if (it.Get() && !it.Get()->IsDeleted() && it.Get()->GetTreeItemOf() &&
          it.Get()->GetTreeItemOf()->ParentItem()) {
        tasks.push_back(it.Get());
      }
    }
    if (tasks.size() < 2) {
      f.Undo().Redo();
      continue;
    }
    CLPTask* t = tasks[pick(tasks.size())];
    CLPTask* u = tasks[pick(tasks.size())];
    switch (pick(8)) {
      case 0:
      case 1:
        f.Links().AddLink(t, u, static_cast<int32_t>(pick(4)), 0.25 * static_cast<double>(pick(4)),
                          2, false);
        break;
      case 2:
        if (f.Links().GetListCount() > 0) {
          CLPLink* l = f.Links().GetListItem(static_cast<int32_t>(pick(f.Links().GetListCount())));
          if (pick(2))
            f.Links().DeleteLink(l->GetFrom(), l->GetTo(), l->GetType());
          else
            pick(2) ? l->SetTo(t) : l->SetFrom(t);
        }
        break;
      case 3: {
        // A link added and queried inside a step that is then cancelled.
        f.Kernel().BeginChange();
        f.Links().AddLink(t, u, LPFinishToStart, 0, 2, false);
        std::vector<int32_t> seen;
        f.Links().CollectLinksInto(u, seen);
        f.Kernel().CancelChange();
        break;
      }
      case 4:
        if (tasks.size() < 30) t->AddSubtask(-1);
        break;
      case 5:
        f.Undo().Undo();
        break;
      default:
        f.Undo().Redo();
        break;
    }
    ASSERT_EQ(IndexMismatch(f), "") << "step " << step;
  }
  ASSERT_GT(f.Links().GetListCount(), 3);
  // A kernel that was queried before a load answers for the links it read.
  SchedFixture g;
  std::vector<int32_t> none;
  g.Links().CollectLinksInto(nullptr, none);
  ASSERT_TRUE(g.Load(f.Store()));
  ASSERT_EQ(g.Links().GetListCount(), f.Links().GetListCount());
  EXPECT_EQ(IndexMismatch(g), "");
}

}  // namespace
