#include "planning/schedule/LPScheduleCalc.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "planning/links/LPLinkTypes.h"
#include "tests/planning/schedule/LPTestWeek.h"

namespace {

using lptest::H;
using lptest::kMon;

struct FakeTask {
  std::string name;
  double duration = 0;  // design duration in days of 24 hours
  bool phase = false;
  double es = -1, ef = -1, ls = -1, lf = -1, startSlack = -1, finishSlack = -1;
  bool critical = false;
  int criticalWrites = 0;
};

struct FakeLink {
  int32_t type;
  double lag;
};

CLPTask* Key(FakeTask& t) {
  return reinterpret_cast<CLPTask*>(&t);
}
FakeTask& Of(CLPTask* t) {
  return *reinterpret_cast<FakeTask*>(t);
}

class Target : public ILPScheduleTarget {
 public:
  bool IsPhase(CLPTask* t) const override { return Of(t).phase; }
  int32_t GetLinkType(CLPLink* l) const override { return reinterpret_cast<FakeLink*>(l)->type; }
  double GetLinkLag(CLPLink* l) const override { return reinterpret_cast<FakeLink*>(l)->lag; }
  double GetDesignDuration(CLPTask* t) const override { return Of(t).duration; }
  double GetEarlyStart(CLPTask* t) const override { return Of(t).es; }
  double GetEarlyFinish(CLPTask* t) const override { return Of(t).ef; }
  double GetLateStart(CLPTask* t) const override { return Of(t).ls; }
  double GetLateFinish(CLPTask* t) const override { return Of(t).lf; }
  void SetEarlyStart(CLPTask* t, double v) override { Of(t).es = v; }
  void SetEarlyFinish(CLPTask* t, double v) override { Of(t).ef = v; }
  void SetLateStart(CLPTask* t, double v) override { Of(t).ls = v; }
  void SetLateFinish(CLPTask* t, double v) override { Of(t).lf = v; }
  void SetStartSlack(CLPTask* t, double v) override { Of(t).startSlack = v; }
  void SetFinishSlack(CLPTask* t, double v) override { Of(t).finishSlack = v; }
  void SetCritical(CLPTask* t, bool c) override {
    Of(t).critical = c;
    ++Of(t).criticalWrites;
  }
};

// A project whose root R (a phase) holds six tasks, on a week of Monday to Friday with
// 8:00-12:00 and 13:00-17:00 (8 working hours = 1/3 of a model day). Durations in working
// hours: A 16, B 24, C 8, D 16, E 8, F 4. Links:
//   A -> B finish-to-start, lag 0       A -> C finish-to-start, lag 8 h
//   C -> D start-to-start, lag 4 h      B -> D finish-to-start, lag 0
//   D -> E finish-to-finish, lag 0      C -> F start-to-finish, lag 8 h
// Week 1 starts Monday kMon; the project starts Monday 8:00.
//
// Forward pass (early dates):
//   A  Mon 8:00 + 16 h                    = Tue 17:00
//   B  starts at A's finish, Tue 17:00 (a lag of 0 adds nothing, so no move to Wednesday);
//      + 24 h = Wed, Thu, Fri                                  -> Fri 17:00
//   C  Tue 17:00 + 8 h = Wed 17:00; + 8 h                       -> Thu 17:00
//   D  the later of C's start + 4 h (Thu 12:00) and B's finish (Fri 17:00) = Fri 17:00;
//      + 16 h over the weekend                                  -> Tue (week 2) 17:00
//   E  finish no earlier than D's finish: Tue 17:00; start 8 h before = Tue 8:00
//   F  finish no earlier than C's start + 8 h = Thu 17:00; start 4 h before = Thu 13:00
//   R  spans its children: Mon 8:00 .. Tue (week 2) 17:00; the project finish is R's.
// Backward pass (late dates), from R's finish Tue (week 2) 17:00:
//   E, D  finish Tue 17:00; D starts 16 h before: Mon (week 2) 8:00
//   B  must finish by D's late start: Mon (week 2) 8:00; start 24 h before: Wed 8:00
//   C  must start by D's late start - 4 h = Fri 13:00 (F only asks for Tue 8:00 of week 2);
//      finish 8 h later: Mon (week 2) 12:00
//   F  only R bounds it: finish Tue 17:00, start Tue 13:00 (week 2)
//   A  the earlier of B's late start (Wed 8:00) and C's late start - 8 h (Thu 13:00):
//      Wed 8:00; start 16 h before: Mon 8:00
// Slacks are working time between early and late dates:
//   C  Wed 17:00 -> Fri 13:00 = Thu 8 h + Fri 4 h = 12 h; finish Thu 17:00 -> Mon 12:00 = 12 h
//   F  Thu 13:00 -> Tue 13:00 = 4 + 8 + 8 + 4 = 24 h; finish likewise 24 h
//   A, B, D, E, R have 0 (B: Tue 17:00 -> Wed 8:00 holds no working time) and are critical.
TEST(LPRecalculateSchedule, HandComputedNetwork) {
  FakeTask a{"A", 16 * H}, b{"B", 24 * H}, c{"C", 8 * H}, d{"D", 16 * H}, e{"E", 8 * H},
      f{"F", 4 * H}, r{"R", 0, true};
  FakeLink ab{LPFinishToStart, 0}, ac{LPFinishToStart, 8 * H}, cd{LPStartToStart, 4 * H},
      bd{LPFinishToStart, 0}, de{LPFinishToFinish, 0}, cf{LPStartToFinish, 8 * H};
  auto L = [](FakeLink& l) { return reinterpret_cast<CLPLink*>(&l); };

  // Built as a rebuild does: the structure edges of the tasks first, then the links.
  CLPDependencyGraph g;
  for (FakeTask* t : {&a, &b, &c, &d, &e, &f}) g.AddEdge(Key(*t), Key(r), nullptr);
  g.AddEdge(Key(a), Key(b), L(ab));
  g.AddEdge(Key(a), Key(c), L(ac));
  g.AddEdge(Key(c), Key(d), L(cd));
  g.AddEdge(Key(b), Key(d), L(bd));
  g.AddEdge(Key(d), Key(e), L(de));
  g.AddEdge(Key(c), Key(f), L(cf));

  lptest::Week week;
  Target target;
  std::vector<CLPTask*> tasks{Key(r), Key(a), Key(b), Key(c), Key(d), Key(e), Key(f)};
  const double monday8 = kMon + 8 * H;
  SLPScheduleResult res = LPRecalculateSchedule(g, tasks, week, monday8, target);

  EXPECT_EQ(res.startTasks, (std::vector<CLPTask*>{Key(a)}));
  EXPECT_EQ(res.endTasks, (std::vector<CLPTask*>{Key(r)}));
  EXPECT_NEAR(res.projectFinish, kMon + 8 + 17 * H, 1e-9);

  struct Expect {
    FakeTask* t;
    double es, ef, ls, lf, slack;
    bool critical;
  };
  const Expect table[] = {
      {&a, kMon + 8 * H, kMon + 1 + 17 * H, kMon + 8 * H, kMon + 2 + 8 * H, 0, true},
      {&b, kMon + 1 + 17 * H, kMon + 4 + 17 * H, kMon + 2 + 8 * H, kMon + 7 + 8 * H, 0, true},
      {&c, kMon + 2 + 17 * H, kMon + 3 + 17 * H, kMon + 4 + 13 * H, kMon + 7 + 12 * H, 12 * H,
       false},
      {&d, kMon + 4 + 17 * H, kMon + 8 + 17 * H, kMon + 7 + 8 * H, kMon + 8 + 17 * H, 0, true},
      {&e, kMon + 8 + 8 * H, kMon + 8 + 17 * H, kMon + 8 + 8 * H, kMon + 8 + 17 * H, 0, true},
      {&f, kMon + 3 + 13 * H, kMon + 3 + 17 * H, kMon + 8 + 13 * H, kMon + 8 + 17 * H, 24 * H,
       false},
      {&r, kMon + 8 * H, kMon + 8 + 17 * H, kMon + 8 * H, kMon + 8 + 17 * H, 0, true},
  };
  for (const Expect& x : table) {
    SCOPED_TRACE(x.t->name);
    EXPECT_NEAR(x.t->es, x.es, 1e-9);
    EXPECT_NEAR(x.t->ef, x.ef, 1e-9);
    EXPECT_NEAR(x.t->ls, x.ls, 1e-9);
    EXPECT_NEAR(x.t->lf, x.lf, 1e-9);
    EXPECT_NEAR(x.t->startSlack, x.slack, 1e-9);
    EXPECT_NEAR(x.t->finishSlack, x.slack, 1e-9);
    EXPECT_EQ(x.t->critical, x.critical);
    // Cleared first, then set: two writes per task and run.
    EXPECT_EQ(x.t->criticalWrites, 2);
  }
}

TEST(LPRecalculateSchedule, LateStartBeforeEarlyStartGivesZeroSlack) {
  // Two unrelated tasks: the short one ends early, so the project finish (the long one's)
  // gives it slack; a task whose late start lies before its early start is critical.
  FakeTask lng{"long", 16 * H}, shrt{"short", 8 * H};
  CLPDependencyGraph g;
  lptest::Week week;
  Target target;
  std::vector<CLPTask*> tasks{Key(lng), Key(shrt)};
  LPRecalculateSchedule(g, tasks, week, kMon + 8 * H, target);
  EXPECT_NEAR(shrt.startSlack, 8 * H, 1e-9);
  EXPECT_FALSE(shrt.critical);
  EXPECT_TRUE(lng.critical);

  // The working time from a later to an earlier date is none: slack 0, critical.
  FakeTask late{"late", 8 * H};
  FakeLink ss{LPStartToStart, -16 * H};
  CLPDependencyGraph g2;
  g2.AddEdge(Key(lng), Key(late), reinterpret_cast<CLPLink*>(&ss));
  std::vector<CLPTask*> tasks2{Key(lng), Key(late)};
  LPRecalculateSchedule(g2, tasks2, week, kMon + 8 * H, target);
  // The negative lag pulls "late" a week back, so the project finish comes before "long"'s
  // own finish and its late start (the Friday before) lies before its early start.
  EXPECT_LT(lng.ls, lng.es);
  EXPECT_EQ(lng.startSlack, 0.0);
  EXPECT_TRUE(lng.critical);
}

TEST(LPRecalculateSchedule, LongChainNeedsNoDeepRecursion) {
  std::vector<FakeTask> chain(50000);
  std::vector<FakeLink> links(chain.size(), FakeLink{LPFinishToStart, 0});
  CLPDependencyGraph g;
  std::vector<CLPTask*> tasks;
  for (size_t i = 0; i < chain.size(); ++i) {
    chain[i].duration = 1 * H;
    tasks.push_back(Key(chain[i]));
    if (i > 0) g.AddEdge(Key(chain[i - 1]), Key(chain[i]), reinterpret_cast<CLPLink*>(&links[i]));
  }
  lptest::Week week;
  Target target;
  LPRecalculateSchedule(g, tasks, week, kMon + 8 * H, target);
  // 50000 working hours = 6250 working days = 1250 weeks.
  EXPECT_NEAR(chain.back().ef, kMon + 1249 * 7 + 4 + 17 * H, 1e-6);
  EXPECT_TRUE(chain[25000].critical);
}

}  // namespace
