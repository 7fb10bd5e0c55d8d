#pragma once
// The task manager: every change of a task goes through it. It brackets the change, writes the
// task's snapshot, posts the event, tells the assignment manager and runs the task's
// recalculation strategy; it also listens to the planning events and re-runs the strategies
// of the tasks they touched at the end of each batch.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXChunkedList.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/IteratorT.h"
#include "planning/task/CLPPhaseSums.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskRecalcStrategy.h"

class ILPTaskAssignmentHooks;
class ILPLinkQueries;
class ILPDependencyQueries;
class CLPCalendarMS;

class ILPTaskManager {
 public:
  virtual ~ILPTaskManager() = default;
  virtual IteratorT<ILPTask*> GetTasks(bool taskOnly) const = 0;
  virtual IteratorT<ILPTask*> GetTasksBackward(bool taskOnly) const = 0;
};

struct SLPTaskManagerFields {
  CSXChunkedList<CSXObjectPtrT<CLPTask>> tasks;
  std::set<int32_t> startTasks;
  std::set<int32_t> endTasks;
  bool Equals(const SLPTaskManagerFields& o) const;
};
using CLPTaskManagerProp = CLPStateT<SLPTaskManagerFields>;

class CLPTaskManager : public ILPTaskManager,
                       public CSXKernelManager,
                       public CSXEventListenerT<CSXEventEnum> {
 public:
  explicit CLPTaskManager(CSXContext* context);
  static CSXObject* Create(CSXContext* context) { return new CLPTaskManager(context); }

  ll_ClassID GetClassID() const override { return ll_LPTaskManager; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPTaskManager; }
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPTaskManagerProp>();
  }
  void GetCreators(SXCreatorMap& creators) override;
  void AddDependentObjects(SXDependentObjects& record) override;
  // A pasted set must hang together: whole pages with their trees, a live tree item as the
  // target of loose topics, trees without cycles, every task in an item of the set.
  bool CheckObjectsRead(const std::vector<int32_t>& ids, const SXParameterMap& parameters) override;
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override;

  IteratorT<ILPTask*> GetTasks(bool taskOnly) const override;
  IteratorT<ILPTask*> GetTasksBackward(bool taskOnly) const override;
  IteratorT<CLPTask*> Tasks() const;
  int32_t GetListCount() const;
  CLPTask* GetListItem(int32_t index) const;

  // Task operations (doubles equal within 1e-6).
  void SetTaskName(ILPTask* task, const SXString& name);
  void SetTaskNote(ILPTask* task, const SXString& note);
  void SetTaskHyperlink(ILPTask* task, const SXString& link, int32_t number);
  void SetTaskStart(ILPTask* task, double date);
  void SetTaskFinish(ILPTask* task, double date);
  void SetTaskDuration(ILPTask* task, double days, int32_t unit);
  void SetTaskDurationInUnits(ILPTask* task, double value, int32_t unit);
  void SetTaskStartAndDuration(ILPTask* task, double start, double days, int32_t unit);
  void SetTaskStartAndFinish(ILPTask* task, double start, double finish);
  void ShiftTask(ILPTask* task, double days);
  void SetTaskComplete(ILPTask* task, double complete);
  void SetTaskCompleteAtDate(ILPTask* task, double date);
  double GetTaskCompleteDate(ILPTask* task);
  void SetTaskBaseCost(ILPTask* task, double cost);
  void SetTaskCost(ILPTask* task, double cost);
  bool SetTaskMilestone(ILPTask* task, bool milestone);
  void SetTaskHasDeadline(ILPTask* task, bool has);
  void SetTaskDeadline(ILPTask* task, double date);
  // Schedule setters: inside the caller's bracket.
  void SetTaskDesignStart(ILPTask* task, double v);
  void SetTaskDesignFinish(ILPTask* task, double v);
  void SetTaskDesignDuration(ILPTask* task, double v);
  void SetTaskEarlyStart(ILPTask* task, double v);
  void SetTaskEarlyFinish(ILPTask* task, double v);
  void SetTaskLateStart(ILPTask* task, double v);
  void SetTaskLateFinish(ILPTask* task, double v);
  void SetTaskStartSlack(ILPTask* task, double v);
  void SetTaskFinishSlack(ILPTask* task, double v);
  void SetTaskCritical(ILPTask* task, bool v);
  double GetTaskCostInPeriod(ILPTask* task, double from, double to, bool fixedPart);

  CLPTask* AddTask(ILPTreeItem* item);
  ILPTask* AddSubtask(ILPTask* parent, int32_t index);
  // A builder that names every task it makes and leaves the calendars as they are (an outline
  // read into a page built at once) makes its tasks inside one of these: no task takes a
  // numbered default name only to lose it (the document's task counter still moves by one a
  // task, once at the end), and the walks of their first dates, the same for all, are made
  // once. Scopes do not nest.
  class SLPNamedBuild {
   public:
    explicit SLPNamedBuild(CLPTaskManager* tasks);
    ~SLPNamedBuild();
    SLPNamedBuild(const SLPNamedBuild&) = delete;
    SLPNamedBuild& operator=(const SLPNamedBuild&) = delete;

   private:
    CLPTaskManager* tasks_;
  };
  // The same scope for a caller that keeps it open across its own calls (a page build adding
  // topics it names): false, opening nothing, while one is open already.
  bool OpenNamedBuild();
  void CloseNamedBuild();
  bool IsNamedBuild() const { return namedBuilt_ >= 0; }
  // Inside a named build: counts a task being made and says that its builder names it.
  bool TakeBuilderName();
  // A leaf of a page being built, about to take its first subtask, recalculated ahead as
  // AddSubtask would recalculate it; the AddSubtask that follows then leaves it as it is. Inside
  // a named build, one whose own dates alone steer it (`alone`: no assignment, no incoming link)
  // comes out as RecalcBuiltLeaf has it: most parents of an outline start alike.
  void RecalcBeforeFirstSubtask(ILPTask* task, bool alone);
  void DeleteSubtask(ILPTask* parent, int32_t index);
  void DeleteTask(ILPTask* task);
  ILPTask* InsertPlacement(ILPTask* task, int32_t index, ILPTreeItem* target);
  bool CollectTaskProjects(ILPTask* task, std::vector<CLPProject*>& projects) const;
  bool CollectCommonProjects(ILPTask* a, ILPTask* b, std::vector<CLPProject*>& projects) const;
  void RecalcTask(ILPTask* task, int32_t mode);
  bool MarkLastChanged(ILPTask* task, int32_t which);
  // Gives a task's fields beside its name the values, in the block of a task read or made lately
  // that holds the same where there is one.
  void AssignCommon(CLPTaskCommonRef& common, SLPTaskCommon&& values);
  // The task's fields beside its name move to the block of a task read or made lately that holds
  // the same, its own block going; otherwise its block is remembered for the next.
  void ShareCommon(ILPTask* task);
  // The leaves of a page just built, recalculated in turn as RecalcTask(task, 0) then
  // ShareCommon do. Most leaves of a page start alike: a leaf whose own dates alone steer it
  // (`alone`: no assignment, no incoming link) and that holds the same block as the leaf before
  // it, of the same kind, comes out as that one did, and takes its block without the work.
  struct SLPBuiltLeaves {
    CLPTaskCommonRef in, out;
    int32_t kind = -1;
  };
  void RecalcBuiltLeaf(ILPTask* task, bool alone, SLPBuiltLeaves& last);
  // Early and late dates over the dependency graph; nothing without a dependency manager.
  void RecalculateSchedule();
  // What the phases sum over their subtasks, kept between recalculations.
  CLPPhaseSums& PhaseSums() { return phaseSums_; }

  // Listener.
  int OnEventsBegin(const Group& group) override;
  int OnEventsEnd(const Group& group) override;
  int OnDispatchBegin() override;
  int OnDispatchEnd() override;

 private:
  SLPTaskManagerFields* Fields();
  const SLPTaskManagerFields* Fields() const;
  void RemoveFromList(const CLPTask* task);
  // A task just added while the events are held: the dates a duration of a day and `start`
  // give it, without recalculating it.
  void GiveFirstDates(CLPTask* task, double start);
  void MarkTaskForRecalc(ILPTask* task, int32_t mode);
  // Marks the link's successor, and every leaf below it when it is a phase.
  void MarkLinkTarget(ILPTask* task);
  void MarkSuccessors(ILPTask* task, bool linkedOnly);
  void RecalcHeldPhases();
  bool MoreEventsComing() const;
  void BuildWorkRateMap(ILPTask* task, std::map<double, double>& rates, double& totalWork) const;
  CLPCalendarMS* StandardCalendar() const;
  ILPTaskAssignmentHooks* Assignments() const;
  ILPLinkQueries* Links() const;
  ILPDependencyQueries* Dependencies() const;

  // Pending recalculations of this batch, by task id (a stable order).
  std::map<int32_t, std::pair<CLPTask*, int32_t>> pending_;
  // Phases marked during this dispatch and held back while other tasks are still recalculated.
  std::map<int32_t, std::pair<CLPTask*, int32_t>> heldPhases_;
  bool calendarChanged_ = false;
  bool scheduleNeeded_ = false;
  std::unique_ptr<CLPTaskRecalcStrategyFactory> factory_;
  // The blocks last assigned (AssignCommon), one share each: a few, since the tasks of a
  // map mostly hold the same.
  std::array<CLPTaskCommonRef, 4> recentCommon_;
  size_t nextRecentCommon_ = 0;
  // A task whose recalculation after a change of its duration is left to the change of its
  // start that follows at once (AddSubtask); whichever recalculation comes next settles it.
  // While events are held the change of its start leaves it too, to the one holding them.
  CLPTask* recalcOwed_ = nullptr;
  // The tasks made in the named build under way, or -1 outside one.
  int32_t namedBuilt_ = -1;
  // The first dates' walks of a named build, as (start, days) -> walkable.
  struct SLPWalk {
    double start = 0, days = 0;
    bool walkable = false, known = false;
  };
  std::array<SLPWalk, 2> firstWalks_;
  double firstDays_ = 0;
  bool firstDaysKnown_ = false;
  // The first dates given last in a named build: the block the task held, the start, and the
  // block it came out with. Nothing else steers them there.
  struct SLPFirstDates {
    CLPTaskCommonRef in, out;
    double start = 0;
  };
  SLPFirstDates lastFirstDates_;
  // The leaves recalculated ahead of their first subtask in the named build under way, and the
  // one the next AddSubtask finds settled.
  SLPBuiltLeaves firstSubtaskLeaves_;
  CLPTask* settledParent_ = nullptr;
  bool deferDurationRecalc_ = false;
  bool deferStartRecalc_ = false;
  CLPPhaseSums phaseSums_;
};

using CTaskAlgorithm = CLPListAlgT<ILPTask*, CLPTaskManager>;
