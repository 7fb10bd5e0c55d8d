#include "planning/task/CLPTaskManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "planning/events/CLPEventManager.h"
#include "tests/planning/support/PlanningFixture.h"

using namespace ideora::test;

namespace {

// Counts the strategy runs the task manager asks for; changes nothing.
struct StrategyCalls {
  int runs = 0;
  int32_t lastMode = -1;
  ILPTask* lastTask = nullptr;
  std::string modes;
};
StrategyCalls g_calls;

class CountingStrategy : public CLPTaskRecalcStrategy {
 public:
  using CLPTaskRecalcStrategy::CLPTaskRecalcStrategy;
  void Recalc() override {
    ++g_calls.runs;
    g_calls.lastMode = GetMode();
    g_calls.lastTask = GetTask();
    g_calls.modes += std::to_string(GetMode());
  }
  bool AcceptsTask() const override { return GetTask() != nullptr; }
};

std::unique_ptr<CLPTaskRecalcStrategy> MakeCounting(CSXContext* context) {
  return std::make_unique<CountingStrategy>(context);
}

class TaskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int32_t kind = 0; kind <= 2; ++kind)
      CLPTaskRecalcStrategyFactory::RegisterMaker(kind, &MakeCounting);
  }
  static void TearDownTestSuite() {
    for (int32_t kind = 0; kind <= 2; ++kind) CLPTaskRecalcStrategyFactory::UnregisterMaker(kind);
  }
  void SetUp() override {
    page = f.Projects().CreateProject();
    task = page->GetRootTask()->AddSubtask(0);
    f.Log().Take();
    g_calls = {};
  }
  SLPTaskFields& F() { return *PlanningFixture::Task(task)->Fields(); }

  PlanningFixture f;
  CLPProject* page = nullptr;
  ILPTask* task = nullptr;
};

TEST_F(TaskTest, NewTasksTakeTheWordAndTheCounter) {
  // The page's root task took number 1 before it was renamed.
  EXPECT_EQ(SXToUtf8(task->GetName()), "Topic2");
  EXPECT_EQ(f.Properties().GetInt(273), 3);
  EXPECT_EQ(SXToUtf8(page->GetRootTask()->AddSubtask(-1)->GetName()), "Topic3");
  // A new subtask lasts one working day, shown in days.
  EXPECT_NEAR(task->GetDuration(), 8.0 / 24, 1e-12);
  EXPECT_EQ(task->GetDurationUnit(), 2);
  EXPECT_NEAR(task->GetDurationInUnits(), 1.0, 1e-12);
  EXPECT_EQ(F().Dates().lastChanged, LPMarkStart);
  EXPECT_EQ(F().Dates().changedBefore, LPMarkDuration);
}

TEST_F(TaskTest, StartMovesTheMarksEvenWhenTheDateIsUnchanged) {
  task->SetDuration(2.0, 2);  // marks: duration last, start before
  f.Log().Take();
  g_calls = {};
  const double start = task->GetStartDate();
  task->SetStartDate(start);
  EXPECT_EQ(F().Dates().lastChanged, LPMarkStart);
  EXPECT_EQ(F().Dates().changedBefore, LPMarkDuration);
  EXPECT_EQ(f.Log().Take(), "10411");
  // The setter runs the strategy keeping the assignments (1); the batch end runs it again
  // for the task its event touched, re-planning them (0).
  EXPECT_EQ(g_calls.modes, "10");
  EXPECT_EQ(g_calls.lastTask, task);
  task->SetStartDate(start + 5e-7);
  EXPECT_EQ(f.Log().Take(), "");
  EXPECT_EQ(g_calls.modes, "10");
}

TEST_F(TaskTest, SettersNormaliseTheirArguments) {
  task->SetDuration(-2.0, 2);
  EXPECT_EQ(task->GetDuration(), 0.0);
  task->SetDuration(std::nan(""), 2);
  EXPECT_EQ(task->GetDuration(), 0.0);
  task->SetStartAndFinish(200.0, 150.0);
  EXPECT_EQ(task->GetStartDate(), 200.0);
  EXPECT_EQ(task->GetFinishDate(), 200.0);
  EXPECT_EQ(F().Dates().lastChanged, LPMarkStart);
  EXPECT_EQ(F().Dates().changedBefore, LPMarkFinish);
  task->SetStartAndDuration(210.0, 3.0, 3);
  EXPECT_EQ(F().Dates().lastChanged, LPMarkDuration);
  EXPECT_EQ(F().Dates().changedBefore, LPMarkStart);
  EXPECT_EQ(task->GetDurationUnit(), 3);
  EXPECT_NEAR(task->GetDurationInUnits(), 3.0 * 24 / 40, 1e-12);
}

TEST_F(TaskTest, NoteEditsBetweenTextsAreQuiet) {
  task->SetNote(u"first");
  EXPECT_EQ(f.Log().Take(), "10410");
  task->SetNote(u"second");
  EXPECT_EQ(f.Log().Take(), "");
  EXPECT_EQ(SXToUtf8(task->GetNote()), "second");
  task->SetNote(u"");
  EXPECT_EQ(f.Log().Take(), "10410");
}

TEST_F(TaskTest, EachSetterPostsItsEventOnlyOnChange) {
  struct Row {
    const char* name;
    std::function<void()> set;
    const char* events;
  } rows[] = {
      {"name", [&] { task->SetName(u"N"); }, "10409"},
      {"same name", [&] { task->SetName(u"N"); }, ""},
      {"hyperlink", [&] { task->SetHyperlink(u"http://x", 3); }, "10423"},
      {"hyperlink number", [&] { task->SetHyperlink(u"http://x", 4); }, "10423"},
      {"complete", [&] { task->SetComplete(0.5); }, "10417"},
      {"complete within 1e-6", [&] { task->SetComplete(0.5 + 1e-7); }, ""},
      {"base cost", [&] { task->SetBaseCost(10.0); }, "10419"},
      {"base cost compared exactly", [&] { task->SetBaseCost(10.0 + 1e-9); }, "10419"},
      {"deadline flag", [&] { task->SetHasDeadline(true); }, "10422"},
      {"deadline", [&] { task->SetDeadline(300.0); }, "10422"},
      {"milestone", [&] { EXPECT_TRUE(task->SetMilestone(true)); }, "10420"},
      {"milestone again", [&] { EXPECT_TRUE(task->SetMilestone(true)); }, ""},
      {"milestone off", [&] { task->SetMilestone(false); }, "10421"},
      {"finish", [&] { task->SetFinishDate(400.0); }, "10412"},
  };
  for (const Row& r : rows) {
    r.set();
    EXPECT_EQ(f.Log().Take(), r.events) << r.name;
  }
}

TEST_F(TaskTest, CriticalMarkIsPostedEveryTime) {
  f.Kernel().BeginChange();
  PlanningFixture::Task(task)->SetTaskCritical(false);
  PlanningFixture::Task(task)->SetTaskCritical(false);
  PlanningFixture::Task(task)->SetTaskDesignDuration(2.0);
  PlanningFixture::Task(task)->SetTaskDesignDuration(2.0 + 1e-7);
  f.Kernel().EndChange();
  EXPECT_EQ(f.Log().Take(), "10432 10432 10416");
}

// The setters take a value within 1e-6 for the same, but a snapshot that differs in any bit is
// a change that the end of a step must record, or undo could not take it back.
TEST_F(TaskTest, SnapshotsCompareDoublesByTheirBits) {
  CLPTaskProp a, b;
  b.v.WriteDates().start = 5e-7;
  EXPECT_FALSE(a.IsEqual(b));
  b.v.WriteDates().start = 2e-6;
  EXPECT_FALSE(a.IsEqual(b));
  b.v.WriteDates().start = -0.0;
  EXPECT_FALSE(a.IsEqual(b));
  b.v.WriteDates().start = 0;
  EXPECT_TRUE(a.IsEqual(b));
  b.v.WriteRare().complete = 1e-9;
  EXPECT_FALSE(a.IsEqual(b));
  b.v.WriteRare().complete = 0;
  b.v.WriteRare().baseCost = 1e-9;
  EXPECT_FALSE(a.IsEqual(b));
  b.CopyFrom(a);
  EXPECT_TRUE(a.IsEqual(b));
}

TEST_F(TaskTest, CompletionWithoutAssignmentsUsesTheStandardCalendar) {
  // Monday 3 January 2000, 8:00, two working days.
  const double monday = 36528.0 + 8.0 / 24;
  f.Kernel().BeginChange();
  auto* t = PlanningFixture::Task(task);
  t->SetTaskDesignStart(monday);
  t->SetTaskDesignDuration(16.0 / 24);
  t->SetTaskDesignFinish(monday + 1 + 9.0 / 24);
  f.Kernel().EndChange();
  task->SetCompleteAtDate(monday + 4.0 / 24);  // half a day of the two
  EXPECT_NEAR(task->GetComplete(), 0.25, 1e-9);
  EXPECT_NEAR(task->GetCompleteDate(), monday + 4.0 / 24, 1e-9);
  task->SetCompleteAtDate(monday + 30);
  EXPECT_NEAR(task->GetComplete(), 1.0, 1e-12);

  // A task without duration: defined, not a division by zero.
  f.Kernel().BeginChange();
  t->SetTaskDesignDuration(0.0);
  f.Kernel().EndChange();
  task->SetCompleteAtDate(monday + 1);
  EXPECT_EQ(task->GetComplete(), 0.0);
}

TEST_F(TaskTest, PhaseDurationIsTheWorkingTimeOfItsSpan) {
  ILPTask* sub = task->AddSubtask(0);
  ASSERT_TRUE(task->IsPhase());
  const double monday = 36528.0 + 8.0 / 24;
  f.Kernel().BeginChange();
  auto* t = PlanningFixture::Task(task);
  t->SetTaskDesignStart(monday);
  t->SetTaskDesignFinish(monday + 4 + 9.0 / 24);  // Monday 8:00 to Friday 17:00
  t->SetTaskDesignDuration(0.5);                  // not what a phase reports
  f.Kernel().EndChange();
  EXPECT_NEAR(task->GetDesignDurationInUnits(), 5.0, 1e-9);
  EXPECT_NE(sub, nullptr);
}

TEST_F(TaskTest, BaseCostSpreadsOverWorkingTime) {
  const double monday = 36528.0 + 8.0 / 24;
  auto* t = PlanningFixture::Task(task);
  f.Kernel().BeginChange();
  t->SetTaskDesignStart(monday);
  t->SetTaskDesignDuration(16.0 / 24);
  t->SetTaskDesignFinish(monday + 1 + 9.0 / 24);
  f.Kernel().EndChange();
  task->SetBaseCost(100.0);
  EXPECT_NEAR(task->GetBaseCostInPeriod(monday, monday + 4.0 / 24), 25.0, 1e-6);
  EXPECT_EQ(task->GetBaseCostInPeriod(monday + 5, monday + 6), 0.0);
  EXPECT_EQ(task->GetResourceCostInPeriod(monday, monday + 4), 0.0);
}

TEST_F(TaskTest, WorkingHourSettingsDriveTheUnitsAndCannotDivideByZero) {
  EXPECT_NEAR(f.Calendars().DaysToUnit(1.0, 2), 3.0, 1e-12);
  EXPECT_NEAR(f.Calendars().UnitToDays(1.0, 3), 40.0 / 24, 1e-12);
  EXPECT_EQ(f.Calendars().DaysToUnit(4.5, 7), 4.5);
  f.Properties().SetInt(258, 6);
  EXPECT_NEAR(f.Calendars().DaysToUnit(1.0, 2), 4.0, 1e-12);
  f.Properties().SetDouble(258, 7.9);  // read as a whole number of hours
  EXPECT_NEAR(f.Calendars().UnitToDays(1.0, 2), 7.0 / 24, 1e-12);
  f.Properties().SetInt(258, 0);
  f.Properties().SetInt(260, 0);
  for (int32_t unit = 0; unit <= 4; ++unit) {
    EXPECT_TRUE(std::isfinite(f.Calendars().DaysToUnit(1.0, unit))) << unit;
  }
  // Changing the hours re-runs every task's strategy, leaving assignments alone.
  g_calls = {};
  f.Properties().SetInt(259, 30);
  EXPECT_GE(g_calls.runs, 2);
  EXPECT_EQ(g_calls.lastMode, 1);
}

TEST_F(TaskTest, UndoRestoresTaskFields) {
  const std::vector<uint8_t> before = f.Store();
  const int32_t n0 = f.Undo().GetUndoCount();
  task->SetStartAndDuration(250.0, 1.5, 2);
  const int32_t n1 = f.Undo().GetUndoCount();
  task->SetName(u"Renamed");
  const int32_t n2 = f.Undo().GetUndoCount();
  EXPECT_EQ(n1, n0 + 1);
  EXPECT_EQ(n2, n0 + 2);
  ASSERT_TRUE(f.Undo().Undo());
  ASSERT_TRUE(f.Undo().Undo());
  EXPECT_EQ(f.Store(), before);
  EXPECT_EQ(SXToUtf8(task->GetName()), "Topic2");
}

// A step whose edits leave a task within 1e-6 of where it began (a value written away and back)
// still changed it: undo, and a cancelled step, give back every bit, not only what the setters
// count as equal. Each case on a kernel of its own, since a change left behind would move
// what the next undo lands on.
TEST_F(TaskTest, EditsEndingWithinToleranceAreTakenBackBitForBit) {
  struct Case {
    const char* name;
    std::function<void(ILPTask* t, double start, double duration)> edit;
  } cases[] = {
      {"duration",
       [](ILPTask* t, double, double duration) {
         t->SetDuration(2 * duration, LPUnitDays);
         t->SetDuration(duration + 1e-9, LPUnitDays);
       }},
      {"start",
       [](ILPTask* t, double start, double) {
         t->SetStartDate(start + 5);
         t->SetStartDate(start + 1e-9);
       }},
      {"completion",
       [](ILPTask* t, double, double) {
         t->SetComplete(0.5);
         t->SetComplete(1e-9);
       }},
  };
  for (const Case& c : cases) {
    for (const bool cancel : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (cancel ? ", cancelled" : ", undone"));
      PlanningFixture g;
      ILPTask* t = g.Projects().CreateProject()->GetRootTask()->AddSubtask(0);
      const double start = t->GetStartDate();
      const double duration = t->GetDuration();
      // Each edit is of the value set last, so that the marks stay as they are.
      if (c.name == std::string("duration")) t->SetDuration(duration, LPUnitDays);
      const std::vector<uint8_t> before = g.Store();
      const int32_t steps = g.Undo().GetUndoCount();
      g.Kernel().BeginChange();
      c.edit(t, start, duration);
      if (cancel) {
        g.Kernel().CancelChange();
      } else {
        g.Kernel().EndChange();
        ASSERT_EQ(g.Undo().GetUndoCount(), steps + 1);
        ASSERT_TRUE(g.Undo().Undo());
      }
      EXPECT_EQ(g.Store(), before);
    }
  }
}

// The note, hyperlink, completion, costs and deadline take a block of their own only once one
// of them holds something: defaults cost a task nothing, compare equal to a block of defaults,
// and a store and a load keep the block where it was and every byte as it was.
TEST_F(TaskTest, RarelySetFieldsTakeABlockOnlyWhenSet) {
  auto hasBlock = [](ILPTask* t) {
    return std::as_const(*PlanningFixture::Task(t)).Fields()->HasRareBlock();
  };
  ILPTask* plain = page->GetRootTask()->AddSubtask(-1);
  task->SetBaseCost(0.0);
  task->SetNote(u"");
  task->SetHasDeadline(false);
  EXPECT_FALSE(hasBlock(task));
  task->SetNote(u"Call the printer");
  task->SetBaseCost(12.5);
  task->SetHyperlink(u"http://x", 3);
  EXPECT_TRUE(hasBlock(task));
  EXPECT_FALSE(hasBlock(plain));

  const std::vector<uint8_t> stored = f.Store();
  PlanningFixture loaded;
  ASSERT_TRUE(loaded.Load(stored));
  EXPECT_EQ(loaded.Store(), stored);
  int withBlock = 0;
  int noted = 0;
  loaded.Objects().ForEachObject([&](CSXObject* o) {
    auto* t = dynamic_cast<CLPTask*>(o);
    if (!t) return;
    withBlock += hasBlock(t) ? 1 : 0;
    if (t->GetNote() == u"Call the printer" && t->GetBaseCost() == 12.5 &&
        t->GetHyperlink() == u"http://x" && t->GetHyperlinkNumber() == 3) {
      ++noted;
    }
  });
  EXPECT_EQ(withBlock, 1);
  EXPECT_EQ(noted, 1);

  ASSERT_TRUE(f.Undo().Undo());
  EXPECT_EQ(task->GetHyperlinkNumber(), -1);
  EXPECT_EQ(task->GetBaseCost(), 12.5);

  CLPTaskProp a, b;
  b.v.WriteRare();
  EXPECT_TRUE(a.IsEqual(b));
  b.v.WriteRare().deadline = 1.0;
  EXPECT_FALSE(a.IsEqual(b));
  // A negative zero is not a default: it must come back from a file as it went in.
  SLPTaskRareFields r;
  r.cost = -0.0;
  EXPECT_FALSE(r.IsDefault());
  EXPECT_TRUE(SLPTaskRareFields().IsDefault());
}

// Tasks that hold the same dates share one block of them (most topics of a map keep the dates
// they were made with). A write to one task's dates must leave the others' as they were, and a
// store, a load, an undo and a redo give back every bit.
TEST_F(TaskTest, TasksWithTheSameDatesShareThemUntilOneIsWritten) {
  auto dates = [](ILPTask* t) -> const CLPTaskCommonRef& {
    return std::as_const(*PlanningFixture::Task(t)).Fields()->common;
  };
  ILPTask* root = page->GetRootTask();
  ILPTask* a = root->AddSubtask(-1);
  ILPTask* b = root->AddSubtask(-1);
  ILPTask* c = root->AddSubtask(-1);
  for (ILPTask* t : {a, b}) t->SetStartAndDuration(100.5, 2.25, LPUnitDays);
  c->SetStartAndDuration(200.25, 1.5, 3);
  const std::vector<uint8_t> stored = f.Store();

  PlanningFixture g;
  ASSERT_TRUE(g.Load(stored));
  ILPTask* groot = g.Projects().GetListItem(0)->GetRootTask();
  ASSERT_EQ(groot->GetSubtaskCount(), 4);
  ILPTask* ga = groot->GetSubtask(1);
  ILPTask* gb = groot->GetSubtask(2);
  ILPTask* gc = groot->GetSubtask(3);
  EXPECT_TRUE(dates(ga).SharesBlockWith(dates(gb)));
  EXPECT_FALSE(dates(ga).SharesBlockWith(dates(gc)));
  for (auto [mine, theirs] : {std::pair{ga, a}, {gb, b}, {gc, c}}) {
    EXPECT_TRUE(
        PlanningFixture::Task(mine)->Fields()->Equals(*PlanningFixture::Task(theirs)->Fields()));
  }

  ga->SetStartDate(300.0);
  EXPECT_EQ(ga->GetStartDate(), 300.0);
  EXPECT_FALSE(dates(ga).SharesBlockWith(dates(gb)));
  EXPECT_EQ(gb->GetStartDate(), 100.5);
  EXPECT_TRUE(PlanningFixture::Task(gb)->Fields()->Equals(*PlanningFixture::Task(b)->Fields()));
  ASSERT_TRUE(g.Undo().Undo());
  EXPECT_EQ(g.Store(), stored);
  EXPECT_EQ(ga->GetStartDate(), 100.5);
  ASSERT_TRUE(g.Undo().Redo());
  EXPECT_EQ(ga->GetStartDate(), 300.0);
  EXPECT_EQ(gb->GetStartDate(), 100.5);
  EXPECT_EQ(gc->GetStartDate(), 200.25);
  EXPECT_EQ(gc->GetDurationUnit(), 3);
}

// An opened map's tasks rest with their two words of fields in their own room, no field block of
// their own, and the plain ones share one block of the rest. Every read answers from there, a
// store writes every byte as it was read, and each kind of write wakes its task alone: undo gives
// back the stored bytes and redo the written value, and the tasks that shared its block keep
// their values.
TEST_F(TaskTest, OpenedTasksRestWithTheirFieldsInTheirOwnRoom) {
  ILPTask* root = page->GetRootTask();
  root->AddSubtask(-1);  // plain: holds what a new task holds
  ILPTask* noted = root->AddSubtask(-1);
  ILPTask* dated = root->AddSubtask(-1);
  ILPTask* scheduled = root->AddSubtask(-1);
  noted->SetNote(u"Call the printer");
  noted->SetHyperlink(u"http://x", 3);
  dated->SetStartAndDuration(200.25, 1.5, 3);
  f.Kernel().BeginChange();
  PlanningFixture::Task(scheduled)->SetTaskLateFinish(7.0);
  PlanningFixture::Task(scheduled)->SetTaskCritical(true);
  f.Kernel().EndChange();
  scheduled->SetMilestone(true);
  const std::vector<uint8_t> stored = f.Store();

  // The tasks of the page in tree order: root, then its subtasks.
  auto tasksOf = [](PlanningFixture& g) {
    ILPTask* r = g.Projects().GetListItem(0)->GetRootTask();
    std::vector<CLPTask*> tasks{PlanningFixture::Task(r)};
    for (int32_t i = 0; i < r->GetSubtaskCount(); ++i)
      tasks.push_back(PlanningFixture::Task(r->GetSubtask(i)));
    return tasks;
  };
  auto readAll = [](ILPTask* t) {
    return SXToUtf8(t->GetName()) + "|" + SXToUtf8(t->GetNote()) + "|" +
           SXToUtf8(t->GetHyperlink()) + "|" + std::to_string(t->GetHyperlinkNumber()) + "|" +
           std::to_string(t->GetStartDate()) + "|" + std::to_string(t->GetDuration()) + "|" +
           std::to_string(t->GetDurationUnit()) + "|" + std::to_string(t->GetDesignLateFinish()) +
           "|" + std::to_string(t->IsCriticalPath()) + "|" + std::to_string(t->GetKind());
  };
  std::vector<std::string> before;
  for (CLPTask* t : tasksOf(f)) before.push_back(readAll(t));
  ASSERT_EQ(before.size(), 6u);

  auto open = [&](PlanningFixture& g) {
    g.Kernel().BeginChange();
    g.Undo().MakeStepBaseline();
    const bool loaded = g.Load(stored);
    g.Kernel().EndChange();
    return loaded;
  };
  {
    PlanningFixture g;
    ASSERT_TRUE(open(g));
    const std::vector<CLPTask*> tasks = tasksOf(g);
    ASSERT_EQ(tasks.size(), before.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
      EXPECT_TRUE(tasks[i]->IsResting()) << before[i];
      EXPECT_EQ(tasks[i]->GetStateCount(), 0u) << before[i];
      EXPECT_EQ(readAll(tasks[i]), before[i]);
    }
    // The central topic and the plain one hold what a new task holds beside their names.
    EXPECT_TRUE(std::as_const(*tasks[1]).Fields()->common.SharesBlockWith(
        std::as_const(*tasks[2]).Fields()->common));
    EXPECT_TRUE(std::as_const(*tasks[3]).Fields()->HasRareBlock());
    EXPECT_TRUE(std::as_const(*tasks[5]).Fields()->HasPathBlock());
    EXPECT_EQ(g.Store(), stored);
    for (CLPTask* t : tasks) EXPECT_TRUE(t->IsResting());
  }

  struct Case {
    const char* name;
    size_t task;  // in tasksOf
    std::function<void(CLPTask*)> write;
    std::function<std::string(CLPTask*)> read;
    std::string written;
  };
  const Case cases[] = {
      {"name", 2, [](CLPTask* t) { t->SetName(u"Renamed"); },
       [](CLPTask* t) { return SXToUtf8(t->GetName()); }, "Renamed"},
      {"start of a shared block", 2, [](CLPTask* t) { t->SetStartDate(300.0); },
       [](CLPTask* t) { return std::to_string(t->GetStartDate()); }, std::to_string(300.0)},
      {"note where there was none", 1, [](CLPTask* t) { t->SetNote(u"New note"); },
       [](CLPTask* t) { return SXToUtf8(t->GetNote()); }, "New note"},
      {"note taken away", 3, [](CLPTask* t) { t->SetNote(u""); },
       [](CLPTask* t) { return SXToUtf8(t->GetNote()) + SXToUtf8(t->GetHyperlink()); }, "http://x"},
      {"duration of dates of its own", 4, [](CLPTask* t) { t->SetDuration(4.0, LPUnitDays); },
       [](CLPTask* t) { return std::to_string(t->GetDurationUnit()); }, std::to_string(LPUnitDays)},
      {"milestone mark off", 5, [](CLPTask* t) { t->SetMilestone(false); },
       [](CLPTask* t) { return std::to_string(t->GetKind()); }, std::to_string(LPKindTask)},
      {"critical path", 5,
       [](CLPTask* t) {
         t->SetTaskCritical(false);
         t->SetTaskLateFinish(0.0);
       },
       [](CLPTask* t) { return std::to_string(t->GetDesignLateFinish()); }, std::to_string(0.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanningFixture g;
    ASSERT_TRUE(open(g));
    const std::vector<CLPTask*> tasks = tasksOf(g);
    CLPTask* t = tasks[c.task];
    g.Kernel().BeginChange();
    c.write(t);
    g.Kernel().EndChange();
    EXPECT_EQ(c.read(t), c.written);
    EXPECT_FALSE(t->IsResting());
    for (size_t i = 0; i < tasks.size(); ++i) {
      if (i == c.task) continue;
      EXPECT_EQ(readAll(tasks[i]), before[i]);
      EXPECT_TRUE(tasks[i]->IsResting()) << before[i];
    }
    const std::vector<uint8_t> written = g.Store();
    EXPECT_NE(written, stored);
    ASSERT_TRUE(g.Undo().Undo());
    EXPECT_EQ(g.Store(), stored);
    for (size_t i = 0; i < tasks.size(); ++i) EXPECT_EQ(readAll(tasks[i]), before[i]);
    ASSERT_TRUE(g.Undo().Redo());
    EXPECT_EQ(c.read(t), c.written);
    EXPECT_EQ(g.Store(), written);
  }
}

// The critical path the schedule writes and the milestone mark take a block only while set: each
// schedule setter makes the path block, setting every value back gives it up, a store and a load
// keep it where it was, and undo takes the values back.
TEST_F(TaskTest, CriticalPathTakesABlockOnlyWhileSet) {
  CLPTask* t = PlanningFixture::Task(task);
  auto hasPath = [](CLPTask* x) { return std::as_const(*x).Fields()->HasPathBlock(); };
  struct Case {
    const char* name;
    std::function<void(double)> set;
    double value;
    double reset;
    std::function<double()> get;
  };
  const Case cases[] = {
      {"early start", [&](double v) { t->SetTaskEarlyStart(v); }, 101.0, 0.0,
       [&] { return t->GetDesignEarlyStart(); }},
      {"early finish", [&](double v) { t->SetTaskEarlyFinish(v); }, 102.0, 0.0,
       [&] { return t->GetDesignEarlyFinish(); }},
      {"late start", [&](double v) { t->SetTaskLateStart(v); }, 103.0, 0.0,
       [&] { return t->GetDesignLateStart(); }},
      {"late finish", [&](double v) { t->SetTaskLateFinish(v); }, 104.0, 0.0,
       [&] { return t->GetDesignLateFinish(); }},
      {"start slack", [&](double v) { t->SetTaskStartSlack(v); }, 0.0, -1.0,
       [&] { return t->GetDesignESEFSlack(); }},
      {"finish slack", [&](double v) { t->SetTaskFinishSlack(v); }, 2.5, -1.0,
       [&] { return t->GetDesignLSLFSlack(); }},
      {"critical mark", [&](double v) { t->SetTaskCritical(v != 0); }, 1.0, 0.0,
       [&] { return t->IsCriticalPath() ? 1.0 : 0.0; }},
  };
  EXPECT_FALSE(hasPath(t));
  for (const Case& c : cases) {
    const double before = c.get();
    f.Kernel().BeginChange();
    c.set(c.value);
    f.Kernel().EndChange();
    EXPECT_EQ(c.get(), c.value) << c.name;
    EXPECT_TRUE(hasPath(t)) << c.name;
    ASSERT_TRUE(f.Undo().Undo()) << c.name;
    EXPECT_EQ(c.get(), before) << c.name;
    EXPECT_FALSE(hasPath(t)) << c.name;
    ASSERT_TRUE(f.Undo().Redo()) << c.name;
    EXPECT_EQ(c.get(), c.value) << c.name;
    f.Kernel().BeginChange();
    c.set(c.reset);
    f.Kernel().EndChange();
    EXPECT_FALSE(hasPath(t)) << c.name;
  }

  ILPTask* plain = page->GetRootTask()->AddSubtask(-1);
  f.Kernel().BeginChange();
  t->SetTaskLateFinish(7.0);
  t->SetTaskCritical(true);
  f.Kernel().EndChange();
  EXPECT_TRUE(task->SetMilestone(true));
  EXPECT_TRUE(std::as_const(*t).Fields()->HasRareBlock());
  const std::vector<uint8_t> stored = f.Store();
  PlanningFixture loaded;
  ASSERT_TRUE(loaded.Load(stored));
  EXPECT_EQ(loaded.Store(), stored);
  int withPath = 0;
  int scheduled = 0;
  loaded.Objects().ForEachObject([&](CSXObject* o) {
    auto* x = dynamic_cast<CLPTask*>(o);
    if (!x) return;
    withPath += hasPath(x) ? 1 : 0;
    if (x->GetDesignLateFinish() == 7.0 && x->IsCriticalPath() && x->IsMilestone()) ++scheduled;
  });
  EXPECT_EQ(withPath, 1);
  EXPECT_EQ(scheduled, 1);
  EXPECT_FALSE(hasPath(PlanningFixture::Task(plain)));
  task->SetMilestone(false);
  EXPECT_FALSE(std::as_const(*t).Fields()->HasRareBlock());

  CLPTaskProp a, b;
  b.v.WritePath();
  EXPECT_TRUE(a.IsEqual(b));
  b.v.WritePath().finishSlack = -0.0;
  EXPECT_FALSE(a.IsEqual(b));
  EXPECT_FALSE(b.v.Path().IsDefault());
  EXPECT_TRUE(SLPTaskPathFields().IsDefault());
}

TEST_F(TaskTest, TaskIteratorsFollowTheList) {
  ILPTask* second = page->GetRootTask()->AddSubtask(-1);
  std::vector<ILPTask*> forward;
  for (auto it = f.Tasks().GetTasks(false); !it.IsEnd(); it.Next()) forward.push_back(it.Get());
  ASSERT_EQ(forward.size(), 3u);
  EXPECT_EQ(forward[0], page->GetRootTask());
  EXPECT_EQ(forward[2], second);
  auto back = f.Tasks().GetTasksBackward(true);
  EXPECT_EQ(back.Get(), second);
}

// A deleted task leaves the list with everything below it, the other tasks keeping their order,
// and the undo brings the list back as it stood: a leaf, a task with a subtree, and one whose
// subtree holds the list's last task.
TEST_F(TaskTest, DeletingATaskTakesItsSubtreeOutOfTheList) {
  ILPTask* root = page->GetRootTask();
  ILPTask* a = root->AddSubtask(-1);
  ILPTask* a1 = a->AddSubtask(-1);
  ILPTask* a11 = a1->AddSubtask(-1);
  ILPTask* a2 = a->AddSubtask(-1);
  ILPTask* b = root->AddSubtask(-1);
  ILPTask* b1 = b->AddSubtask(-1);
  const auto list = [&] {
    std::vector<ILPTask*> out;
    for (auto it = f.Tasks().GetTasks(false); !it.IsEnd(); it.Next()) out.push_back(it.Get());
    return out;
  };
  const std::vector<ILPTask*> all = list();
  ASSERT_EQ(all.size(), 8u);
  const std::vector<uint8_t> before = f.Store();
  struct Case {
    ILPTask* parent;
    int32_t index;
    std::vector<ILPTask*> gone;
  };
  const Case cases[] = {{a, 1, {a2}}, {root, 1, {a, a1, a11, a2}}, {root, 2, {b, b1}}};
  for (const Case& c : cases) {
    std::vector<ILPTask*> kept;
    for (ILPTask* t : all)
      if (std::find(c.gone.begin(), c.gone.end(), t) == c.gone.end()) kept.push_back(t);
    c.parent->DeleteSubtask(c.index);
    EXPECT_EQ(list(), kept) << c.gone.size() << " tasks gone";
    ASSERT_TRUE(f.Undo().Undo());
    EXPECT_EQ(list(), all);
    EXPECT_EQ(f.Store(), before);
  }
}

// Tasks made in a named build (while the events are held, as a page build holds them) come out
// as the tasks made one by one there come out once their builder has named them: the same dates
// and stored bytes, and the document's task counter where numbering each would have left it,
// moved when the build ends (an inner build changes nothing). Each build takes the length of
// a day from the settings it starts with.
TEST(NamedBuildTest, MakesTheTasksTheNumberedWayMakesOnceNamed) {
  const auto build = [](PlanningFixture& f, bool named, int32_t hoursPerDay) {
    f.Properties().SetInt(258, hoursPerDay);
    CLPProject* page = f.AddPage();
    ILPTask* central = page->GetRootTask()->GetSubtask(0);
    auto* events = GetManagerAs<CLPEventManager>(f.Objects(), ll_LPEventManager);
    const int32_t counter = f.Properties().GetInt(273);
    std::vector<ILPTask*> made;
    f.Kernel().BeginChange();
    events->SetHeld(true);
    {
      std::optional<CLPTaskManager::SLPNamedBuild> scope;
      if (named) scope.emplace(&f.Tasks());
      ILPTask* phase = central->AddSubtask(-1);
      made = {phase, phase->AddSubtask(-1)};
      {
        std::optional<CLPTaskManager::SLPNamedBuild> inner;
        if (named) inner.emplace(&f.Tasks());
        made.push_back(phase->AddSubtask(-1));
      }
      made.push_back(central->AddSubtask(-1));
      if (named) {
        EXPECT_EQ(f.Properties().GetInt(273), counter);
        for (ILPTask* t : made) EXPECT_EQ(SXToUtf8(t->GetName()), "");
      }
    }
    EXPECT_EQ(f.Properties().GetInt(273), counter + 4);
    for (size_t i = 0; i < made.size(); ++i)
      made[i]->SetName(SXFromUtf8("Built " + std::to_string(i)));
    events->SetHeld(false);
    f.Kernel().EndChange();
    return made;
  };
  PlanningFixture numbered, named;
  for (int32_t hours : {8, 6}) {
    const std::vector<ILPTask*> one = build(numbered, false, hours);
    const std::vector<ILPTask*> other = build(named, true, hours);
    ASSERT_EQ(one.size(), other.size());
    for (size_t i = 0; i < one.size(); ++i) {
      EXPECT_TRUE(PlanningFixture::Task(one[i])->Fields()->Equals(
          *PlanningFixture::Task(other[i])->Fields()))
          << hours << " hours, task " << i;
    }
    EXPECT_NEAR(other.back()->GetDuration(), hours / 24.0, 1e-12);
    EXPECT_EQ(named.Store(), numbered.Store()) << hours << " hours";
  }
  // A task made after the build is numbered on from there.
  ILPTask* after = named.Projects().GetListItem(0)->GetRootTask()->AddSubtask(-1);
  EXPECT_EQ(SXToUtf8(after->GetName()),
            "Topic" + std::to_string(named.Properties().GetInt(273) - 1));
}

}  // namespace
