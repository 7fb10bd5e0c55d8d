#pragma once
// What the task and tree-item managers ask of the link, dependency and assignment managers.
// Those managers implement these interfaces; a kernel without them (a map kernel has no
// dependency manager) simply answers nothing.

#include <cstdint>
#include <functional>
#include <vector>

class ILPTask;
class ILPLink;
class ILPAssignment;
class ILPResource;
class ILPTreeItem;

// The link manager's side.
class ILPLinkQueries {
 public:
  virtual ~ILPLinkQueries() = default;
  // Every link in the manager's list order: its id and its two tasks.
  virtual void ForEachLink(const std::function<void(int32_t, ILPTask*, ILPTask*)>& visit) const = 0;
  virtual ILPTask* GetFromTask(ILPLink* link) const = 0;
  virtual ILPTask* GetToTask(ILPLink* link) const = 0;
  // Non-zero refuses placing the page of `target` under `task`.
  virtual int32_t CheckPlacement(ILPTreeItem* target, ILPTask* task) = 0;
};

// The dependency manager's side: the edges of the dependency graph.
class ILPDependencyQueries {
 public:
  virtual ~ILPDependencyQueries() = default;
  // The to-task of every edge that leaves `from`, and whether the edge carries a link.
  virtual void ForEachSuccessor(ILPTask* from,
                                const std::function<void(ILPTask*, bool)>& visit) const = 0;
  // Early and late dates, slacks and critical marks of every task.
  virtual void RecalculateSchedule() = 0;
};

// One man-hour period of a work-resource assignment.
struct SLPWorkPeriod {
  double start = 0.0;
  double finish = 0.0;
  double work = 0.0;
};

// The assignment manager's side.
class ILPTaskAssignmentHooks {
 public:
  virtual ~ILPTaskAssignmentHooks() = default;
  // Re-planning of a task's assignments after an edit of its dates; SetAssignmentsStart answers
  // whether it re-planned a work-resource assignment that reports its dates.
  virtual bool SetAssignmentsStart(ILPTask* task, double start) = 0;
  virtual void SetAssignmentsFinish(ILPTask* task, double finish) = 0;
  virtual void SetAssignmentsDuration(ILPTask* task, double days) = 0;
  virtual void SetAssignmentsStartDuration(ILPTask* task, double start, double days) = 0;
  virtual void SetAssignmentsStartFinish(ILPTask* task, double start, double finish) = 0;

  virtual ILPTask* GetTaskOfAssignment(ILPAssignment* assignment) const = 0;
  virtual void ForEachTaskOfResource(ILPResource* resource,
                                     const std::function<void(ILPTask*)>& visit) const = 0;
  virtual bool HasWorkAssignment(ILPTask* task) const = 0;
  // The man-hour periods of the task's work-resource assignments.
  virtual void GetWorkPeriods(ILPTask* task, std::vector<SLPWorkPeriod>& periods) const = 0;
  // The cost of the task's assignments between two dates.
  virtual double GetAssignmentsCostInRange(ILPTask* task, double from, double to) const = 0;

  // Copy and paste: the ids of the task's assignments and of their resources (each resource
  // once) for a copy; and, for a pasted task, moving its assignments onto existing resources
  // equal to the pasted ones and deleting those duplicates.
  virtual void CollectCopyDependencies(ILPTask* task, std::vector<int32_t>& ids) const = 0;
  virtual void MergePastedResources(ILPTask* task) = 0;
};
