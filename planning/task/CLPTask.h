#pragma once
// A task: the planning object behind every topic. It carries what the user enters (name,
// note, hyperlink, dates, duration, completion, costs, milestone, deadline) and the schedule
// the recalculation derives from it. Every change runs through the task manager.

#include <cstdint>
#include <utility>

#include "framework/core/SXString.h"
#include "framework/undo/CSXRareFields.h"
#include "framework/undo/CSXSmallList.h"
#include "framework/undo/TSXCountedBlock.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/TLPSharedBlockRef.h"
#include "planning/task/CLPTreeItemObject.h"

class ILPProject;
class ILPTreeItem;
class CLPTaskManager;

class ILPTask {
 public:
  virtual ~ILPTask() = default;
  virtual SXString GetName() const = 0;
  virtual void SetName(const SXString& name) = 0;
  virtual SXString GetNote() const = 0;
  virtual void SetNote(const SXString& note) = 0;
  virtual SXString GetHyperlink() const = 0;
  virtual int32_t GetHyperlinkNumber() const = 0;
  virtual void SetHyperlink(const SXString& link, int32_t number) = 0;
  virtual void SetStartDate(double date) = 0;
  virtual void SetFinishDate(double date) = 0;
  virtual void SetDuration(double days, int32_t unit) = 0;
  virtual void SetDurationInUnits(double value, int32_t unit) = 0;
  virtual double GetStartDate() const = 0;
  virtual double GetFinishDate() const = 0;
  virtual double GetDuration() const = 0;
  virtual double GetDurationInUnits() const = 0;
  virtual void SetStartAndDuration(double start, double days, int32_t unit) = 0;
  virtual void SetStartAndFinish(double start, double finish) = 0;
  virtual void ShiftDesign(double days) = 0;
  virtual int32_t GetDurationUnit() const = 0;
  virtual double GetDesignStartDate() const = 0;
  virtual double GetDesignFinishDate() const = 0;
  virtual double GetDesignDuration() const = 0;
  virtual double GetDesignDurationInUnits() const = 0;
  virtual int32_t GetSubtaskCount() const = 0;
  virtual ILPTask* GetSubtask(int32_t index) const = 0;
  virtual ILPTask* AddSubtask(int32_t index) = 0;
  virtual int32_t DeleteSubtask(int32_t index) = 0;
  virtual ILPTask* InsertPlacement(int32_t index, ILPTreeItem* target) = 0;
  virtual ILPTreeItem* GetTreeItemInProject(ILPProject* project) const = 0;
  virtual bool SetMilestone(bool milestone) = 0;
  virtual ILPTreeItem* GetTreeItem() const = 0;
  virtual bool IsTask() const = 0;
  virtual bool IsMilestone() const = 0;
  virtual bool IsPhase() const = 0;
  virtual double GetBaseCost() const = 0;
  virtual void SetBaseCost(double cost) = 0;
  virtual double GetCost() const = 0;
  virtual double GetResourceCostInPeriod(double from, double to) const = 0;
  virtual double GetBaseCostInPeriod(double from, double to) const = 0;
  virtual void SetComplete(double complete) = 0;
  virtual double GetComplete() const = 0;
  virtual void SetCompleteAtDate(double date) = 0;
  virtual double GetCompleteDate() const = 0;
  virtual bool HasDeadline() const = 0;
  virtual void SetHasDeadline(bool has) = 0;
  virtual void SetDeadline(double date) = 0;
  virtual double GetDeadline() const = 0;
  virtual double GetDesignEarlyStart() const = 0;
  virtual double GetDesignEarlyFinish() const = 0;
  virtual double GetDesignLateStart() const = 0;
  virtual double GetDesignLateFinish() const = 0;
  virtual double GetDesignESEFSlackInUnits(int32_t unit) const = 0;
  virtual double GetDesignESEFSlack() const = 0;
  virtual double GetDesignLSLFSlackInUnits(int32_t unit) const = 0;
  virtual double GetDesignLSLFSlack() const = 0;
  virtual bool IsCriticalPath() const = 0;
  virtual int32_t GetKind() const = 0;
};

// Which of start, finish and duration the user set.
enum ELPTaskMark : int32_t { LPMarkStart = 1, LPMarkFinish = 2, LPMarkDuration = 3 };
// Task kinds.
enum ELPTaskKind : int32_t { LPKindTask = 0, LPKindPhase = 1, LPKindMilestone = 2 };

// What most tasks of a map never set, in a block of its own made on the first value other than
// the default (see CSXRareFields).
struct SLPTaskRareFields {
  SXString note;
  SXString hyperlink;
  double complete = 0.0;
  double baseCost = 0.0;
  double cost = 0.0;
  double deadline = 0.0;
  int32_t hyperlinkNumber = -1;
  bool hasDeadline = false;
  bool milestone = false;

  bool Equals(const SLPTaskRareFields& o) const;
  bool IsDefault() const;
};

// The critical path the schedule recalculation finds: a map that is never scheduled leaves it at
// the defaults, so it too takes a block only once set.
struct SLPTaskPathFields {
  double earlyStart = 0.0;
  double earlyFinish = 0.0;
  double lateStart = 0.0;
  double lateFinish = 0.0;
  double startSlack = -1.0;
  double finishSlack = -1.0;
  bool critical = false;

  bool Equals(const SLPTaskPathFields& o) const;
  bool IsDefault() const;
};

// The dates and duration the user entered, the unit of the duration and which two of the three
// were set last, and the design the recalculation derived from them.
struct SLPTaskSchedule {
  double start = 0.0;
  double finish = 0.0;
  double duration = 0.0;
  double designStart = 0.0;
  double designFinish = 0.0;
  double designDuration = 0.0;
  int32_t durationUnit = 2;
  int32_t lastChanged = LPMarkStart;
  int32_t changedBefore = LPMarkDuration;

  bool Equals(const SLPTaskSchedule& o) const;
};

// Everything of a task but its name: the dates, and the rarely set fields and the critical path
// in blocks of their own only where they differ from the defaults.
struct SLPTaskCommon {
  SLPTaskSchedule dates;
  CSXRareFields<SLPTaskRareFields> rare;
  CSXRareFields<SLPTaskPathFields> path;

  bool Equals(const SLPTaskCommon& o) const;
};

// A task's fields beside its name in a block that tasks holding the same values share: most
// topics of a map keep the dates they were made with and nothing else, and a large map holds a
// task per topic.
using CLPTaskCommonRef = TLPSharedBlockRef<SLPTaskCommon>;

// Two words: a task at rest keeps them in its list's room, without a block of its own.
struct SLPTaskFields {
  // The name in a block of its exact length: a topic's text rarely fits a string's own room.
  CSXSmallText name;
  CLPTaskCommonRef common;

  // Start, finish, duration, its unit, the marks and the design dates.
  const SLPTaskSchedule& Dates() const { return common.Get().dates; }
  SLPTaskSchedule& WriteDates() { return common.Write().dates; }
  // The note, hyperlink, completion, costs, deadline and milestone mark.
  const SLPTaskRareFields& Rare() const { return common.Get().rare.Get(); }
  SLPTaskRareFields& WriteRare() { return common.Write().rare.Write(); }
  // The early and late dates, slacks and critical mark.
  const SLPTaskPathFields& Path() const { return common.Get().path.Get(); }
  SLPTaskPathFields& WritePath() { return common.Write().path.Write(); }
  bool HasRareBlock() const { return common.Get().rare.HasBlock(); }
  bool HasPathBlock() const { return common.Get().path.HasBlock(); }
  // A block back to the defaults goes (after a write that set them).
  void DropDefaultRare();
  void DropDefaultPath();
  bool Equals(const SLPTaskFields& o) const;
};
using CLPTaskProp = CLPStateT<SLPTaskFields>;

class CLPTask : public ILPTask, public CLPTreeItemObject {
 public:
  explicit CLPTask(CSXContext* context) : CLPTreeItemObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLPTask(context); }

  // Kernel object.
  ll_ClassID GetClassID() const override { return ll_LPTask; }
  bool IsKindOf(ll_ClassID id) const override {
    return id == ll_LPTask || id == ll_LPTreeItemObject;
  }
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPTaskProp>();
  }
  ~CLPTask() override { ReleaseKeptRecord<SLPTaskFields>(); }
  // Read by an open: at rest from here, so that the rest of the open reuses the snapshot.
  void OnLoadRead() override { RestKeepingOwnFields(); }

  // Tree object.
  bool IsTreeObject() const override { return true; }
  bool IsRootTask() const override;
  ILPTask* GetTaskOf() const override { return const_cast<CLPTask*>(this); }
  CLPProject* GetProjectOf() const override;
  CLPTreeItem* GetTreeItemOf() const override { return treeItem_.Get(); }

  // ILPTask.
  SXString GetName() const override;
  void SetName(const SXString& name) override;
  SXString GetNote() const override;
  void SetNote(const SXString& note) override;
  SXString GetHyperlink() const override;
  int32_t GetHyperlinkNumber() const override;
  void SetHyperlink(const SXString& link, int32_t number) override;
  void SetStartDate(double date) override;
  void SetFinishDate(double date) override;
  void SetDuration(double days, int32_t unit) override;
  void SetDurationInUnits(double value, int32_t unit) override;
  double GetStartDate() const override;
  double GetFinishDate() const override;
  double GetDuration() const override;
  double GetDurationInUnits() const override;
  void SetStartAndDuration(double start, double days, int32_t unit) override;
  void SetStartAndFinish(double start, double finish) override;
  void ShiftDesign(double days) override;
  int32_t GetDurationUnit() const override;
  double GetDesignStartDate() const override;
  double GetDesignFinishDate() const override;
  double GetDesignDuration() const override;
  double GetDesignDurationInUnits() const override;
  int32_t GetSubtaskCount() const override;
  ILPTask* GetSubtask(int32_t index) const override;
  ILPTask* AddSubtask(int32_t index) override;
  int32_t DeleteSubtask(int32_t index) override;
  ILPTask* InsertPlacement(int32_t index, ILPTreeItem* target) override;
  ILPTreeItem* GetTreeItemInProject(ILPProject* project) const override;
  bool SetMilestone(bool milestone) override;
  ILPTreeItem* GetTreeItem() const override { return treeItem_.Get(); }
  bool IsTask() const override { return GetKind() == LPKindTask; }
  bool IsMilestone() const override { return GetKind() == LPKindMilestone; }
  bool IsPhase() const override { return GetKind() == LPKindPhase; }
  double GetBaseCost() const override;
  void SetBaseCost(double cost) override;
  double GetCost() const override;
  double GetResourceCostInPeriod(double from, double to) const override;
  double GetBaseCostInPeriod(double from, double to) const override;
  void SetComplete(double complete) override;
  double GetComplete() const override;
  void SetCompleteAtDate(double date) override;
  double GetCompleteDate() const override;
  bool HasDeadline() const override;
  void SetHasDeadline(bool has) override;
  void SetDeadline(double date) override;
  double GetDeadline() const override;
  double GetDesignEarlyStart() const override;
  double GetDesignEarlyFinish() const override;
  double GetDesignLateStart() const override;
  double GetDesignLateFinish() const override;
  double GetDesignESEFSlackInUnits(int32_t unit) const override;
  double GetDesignESEFSlack() const override;
  double GetDesignLSLFSlackInUnits(int32_t unit) const override;
  double GetDesignLSLFSlack() const override;
  bool IsCriticalPath() const override;
  int32_t GetKind() const override;

  // For the recalculation: schedule setters (inside the caller's bracket).
  void SetTaskDesignStart(double v);
  void SetTaskDesignFinish(double v);
  void SetTaskDesignDuration(double v);
  void SetTaskCost(double v);
  void SetTaskEarlyStart(double v);
  void SetTaskEarlyFinish(double v);
  void SetTaskLateStart(double v);
  void SetTaskLateFinish(double v);
  void SetTaskStartSlack(double v);
  void SetTaskFinishSlack(double v);
  void SetTaskCritical(bool v);

  // Binds the task to its tree item and makes it the object of the item and its copies.
  void SetTreeItem(CLPTreeItem* item);
  void RequestRecalc(int32_t mode);

  // The working snapshot; null when deleted.
  SLPTaskFields* Fields();
  const SLPTaskFields* Fields() const;

 protected:
  // A large map holds one per topic: once a step that starts the history has settled it, it
  // keeps only its two words of fields until first written.
  void OnBaselineSettled() override { RestKeepingOwnFields(); }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override;

 private:
  CLPTaskManager* Manager() const;
  // At rest with the fields in the room of its list of snapshots: its block, which no other
  // snapshot reaches once it rests, goes.
  void RestKeepingOwnFields();
};
