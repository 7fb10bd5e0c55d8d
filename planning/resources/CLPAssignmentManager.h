#pragma once
// The assignment manager owns the assignments of a kernel, creates, changes and deletes them
// with events, keeps them in step with resources, tasks and calendars, answers man-hours and
// costs inside a window, and runs the assignment recalculation.

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXChunkedList.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/IteratorT.h"
#include "planning/hooks/LPHooks.h"
#include "planning/resources/CLPAssignment.h"
#include "planning/resources/CLPAssignmentRecalcStrategy.h"

class CLPCalendarMS;
class CLPCalendarManagerMS;
class CLPResourceManager;
class CLPLinkManager;
class ILPCalendarMSGetData;

class ILPAssignmentManager {
 public:
  virtual ~ILPAssignmentManager() = default;
  virtual ILPAssignment* AddAssignment(ILPResource* resource, ILPTask* task, double use) = 0;
  virtual void DeleteAssignment(ILPResource* resource, ILPTask* task) = 0;
  virtual ILPAssignment* FindAssignment(ILPResource* resource, ILPTask* task) const = 0;
  virtual IteratorT<ILPAssignment*> GetAssignments(int32_t direction) const = 0;
  virtual IteratorT<ILPAssignment*> GetTaskAssignments(ILPTask* task, int32_t direction) const = 0;
  virtual IteratorT<ILPAssignment*> GetResourceAssignments(ILPResource* resource,
                                                           int32_t direction) const = 0;
  virtual IteratorT<ILPAssignment*> GetProjectAssignments(ILPProject* project, bool includeAll,
                                                          int32_t direction) const = 0;
};

struct SLPAssignmentManagerFields {
  CSXChunkedList<CSXObjectPtrT<CLPAssignment>> assignments;
  bool Equals(const SLPAssignmentManagerFields& o) const;
};
using CLPAssignmentManagerProp = CLPStateT<SLPAssignmentManagerFields>;

class CLPAssignmentManager : public ILPAssignmentManager,
                             public ILPTaskAssignmentHooks,
                             public CSXKernelManager,
                             public CSXEventListenerT<CSXEventEnum> {
 public:
  explicit CLPAssignmentManager(CSXContext* context);
  ~CLPAssignmentManager() override;
  static CSXObject* Create(CSXContext* context) { return new CLPAssignmentManager(context); }

  ll_ClassID GetClassID() const override { return ll_LPAssignmentManager; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPAssignmentManager; }
  // Empty; version 1 carried the list of assignments, which is read and dropped.
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPAssignmentManagerProp>();
  }
  void GetCreators(SXCreatorMap& creators) override;
  void OnEndLoad() override;
  // A pasted assignment must join a task and a resource of the set.
  bool CheckObjectsRead(const std::vector<int32_t>& ids, const SXParameterMap& parameters) override;

  // ILPAssignmentManager.
  ILPAssignment* AddAssignment(ILPResource* resource, ILPTask* task, double use) override;
  void DeleteAssignment(ILPResource* resource, ILPTask* task) override;
  ILPAssignment* FindAssignment(ILPResource* resource, ILPTask* task) const override;
  IteratorT<ILPAssignment*> GetAssignments(int32_t direction) const override;
  IteratorT<ILPAssignment*> GetTaskAssignments(ILPTask* task, int32_t direction) const override;
  IteratorT<ILPAssignment*> GetResourceAssignments(ILPResource* resource,
                                                   int32_t direction) const override;
  IteratorT<ILPAssignment*> GetProjectAssignments(ILPProject* project, bool includeAll,
                                                  int32_t direction) const override;

  // ILPTaskAssignmentHooks.
  bool SetAssignmentsStart(ILPTask* task, double start) override;
  void SetAssignmentsFinish(ILPTask* task, double finish) override;
  void SetAssignmentsDuration(ILPTask* task, double days) override;
  void SetAssignmentsStartDuration(ILPTask* task, double start, double days) override;
  void SetAssignmentsStartFinish(ILPTask* task, double start, double finish) override;
  ILPTask* GetTaskOfAssignment(ILPAssignment* assignment) const override;
  void ForEachTaskOfResource(ILPResource* resource,
                             const std::function<void(ILPTask*)>& visit) const override;
  bool HasWorkAssignment(ILPTask* task) const override;
  void GetWorkPeriods(ILPTask* task, std::vector<SLPWorkPeriod>& periods) const override;
  double GetAssignmentsCostInRange(ILPTask* task, double from, double to) const override;
  // A copy of a task carries its assignments and their resources (the resource manager adds
  // the resources' calendars).
  void CollectCopyDependencies(ILPTask* task, std::vector<int32_t>& ids) const override;
  // A pasted resource equal to one the kernel has already is merged into it.
  void MergePastedResources(ILPTask* task) override;

  // Operations.
  void DeleteAssignment(CLPAssignment* assignment);
  // Values that are not finite are refused.
  void SetAssignmentUse(CLPAssignment* assignment, double use);
  void SetAssignmentResource(CLPAssignment* assignment, CLPResAssignObject* resource);
  void SetAssignmentTask(CLPAssignment* assignment, CLPTask* task);
  void SetAssignmentManHours(CLPAssignment* assignment, double value, int32_t unit);
  void InitManHours(CLPAssignment* assignment);
  void RegisterAssignment(CLPAssignment* assignment);
  double GetAssignmentManHoursInRange(const CLPAssignment* assignment, double from,
                                      double to) const;
  double GetAssignmentCostInRange(const CLPAssignment* assignment, double from, double to) const;
  // A material assignment's whole cost: its use times the standard cost.
  double GetAssignmentCost(const CLPAssignment* assignment) const;

  // Recalculation entry points.
  void RecalcAssignment(CLPAssignment* assignment, bool notify, bool editMode);
  bool RecalcAssignmentWithLinks(CLPAssignment* assignment, bool notify, double start,
                                 bool hasStart, double finish, bool hasFinish);
  void ApplyAssignmentDates(CLPAssignment* assignment, bool hasStart, double start, bool hasFinish,
                            double finish);
  void RecalcMaterialAssignments(const std::vector<CLPAssignment*>& list);
  bool SetAssignmentsDates(ILPTask* task, bool hasStart, double start, bool hasFinish,
                           double finish);
  // Work assignments first (in reverse walking order), material ones last; true when there
  // is a work assignment.
  bool CollectAssignments(ILPTask* task, std::vector<CLPAssignment*>& out) const;
  CLPAssignmentRecalcStrategyFactory& GetRecalcStrategyFactory();

  // The calendar a resource's assignments are planned on: a work resource's own calendar, or
  // the standard one (also for a work resource whose calendar was cleared).
  const ILPCalendarMSGetData* CalendarFor(const CLPResource* resource) const;
  CLPCalendarMS* StandardCalendar() const;
  CLPCalendarManagerMS* Calendars() const;
  CLPLinkManager* Links() const;
  double UnitToDays(double value, int32_t unit) const;
  double DaysToUnit(double days, int32_t unit) const;

  int32_t GetListCount() const;
  CLPAssignment* GetListItem(int32_t index) const;
  // In list order; each costs its answer, not the list.
  std::vector<CLPAssignment*> AssignmentsOf(const CLPTask* task) const;
  std::vector<CLPAssignment*> AssignmentsOf(const CLPResAssignObject* resource) const;
  // A load or a paste read the assignment's fields; its references may bind later.
  void NoteAssignmentRead(CLPAssignment* assignment);

  // Listener.
  int OnEventsBegin(const Group& group) override;
  int OnEventsEnd(const Group& group) override;

 private:
  int HandleEvent(Event& event);
  SLPAssignmentManagerFields* Fields();
  const SLPAssignmentManagerFields* Fields() const;

  // The index of the list by task and by resource. It is derived from the list and the
  // assignments' fields: kept in step by the operations here, and built again from the list when
  // an undo, a redo or a cancelled step moved the snapshots, or a load ended.
  struct SIndexed {
    const CLPTask* task = nullptr;
    const CLPResAssignObject* resource = nullptr;
    uint64_t order = 0;  // grows along the list
  };
  // True when the index answers for the list as it stands now.
  bool IndexCurrent() const;
  void EnsureIndex() const;
  void ForgetIndex() { indexValid_ = false; }
  // Files the assignment (just added at the list's end) under its task and resource.
  void IndexAppend(CLPAssignment* assignment) const;
  // Moves the assignment to the task and resource its fields name now.
  void IndexUpdate(CLPAssignment* assignment) const;
  void IndexRemove(CLPAssignment* assignment);
  void SettleReadAssignments() const;

  std::unique_ptr<CLPAssignmentRecalcStrategyFactory> factory_;
  std::set<CLPCalendarMS*> changedCalendars_;
  std::set<CLPAssignment*> toRecalc_;

  mutable bool indexValid_ = false;
  mutable uint64_t indexRewinds_ = 0;
  mutable uint64_t nextOrder_ = 0;
  mutable std::unordered_set<int32_t> indexedIds_;
  mutable std::unordered_map<const CLPAssignment*, SIndexed> indexed_;
  mutable std::unordered_map<const CLPTask*, std::vector<CLPAssignment*>> byTask_;
  mutable std::unordered_map<const CLPResAssignObject*, std::vector<CLPAssignment*>> byResource_;
  // Read by a load or a paste and not filed again since.
  mutable std::vector<CLPAssignment*> readUnsettled_;
};
