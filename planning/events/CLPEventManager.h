#pragma once
// The manager that posts the planning events: one posting operation per posted event class,
// each building the event and handing it to the kernel event manager for delivery at the end
// of the outermost change. It owns no objects and stores an empty record.

#include "framework/kernel/CSXObjectManager.h"
#include "planning/core/CLPStateT.h"
#include "planning/events/CLPEvent.h"

class CLPEventManager : public CSXKernelManager {
 public:
  explicit CLPEventManager(CSXContext* context) : CSXKernelManager(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLPEventManager(context); }

  ll_ClassID GetClassID() const override { return ll_LPEventManager; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPEventManager; }
  void Serialize(CSXArch& ar) override { (void)ar; }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPStateT<SLPNoFields>>();
  }

  // While held, every event is dropped unmade: a builder of many objects (a whole page read
  // from a file) brings each listener up to date itself once it is done, as a load does.
  void SetHeld(bool held) { held_ = held; }
  bool IsHeld() const { return held_; }

  // Posts an event built from the arguments; the kernel event manager owns it afterwards.
  // False when no kernel is reachable. (The event itself is not handed back: a manager that
  // refuses it deletes it at once.)
  template <class E, class... Args>
  bool Post(Args&&... args) {
    if (held_) return true;
    return Dispatch(new E(std::forward<Args>(args)...));
  }

#define LP_POST(Name)                                         \
  template <class... Args>                                    \
  bool Post##Name(Args&&... args) {                           \
    return Post<CLPEvent##Name>(std::forward<Args>(args)...); \
  }
  LP_POST(ResourceAdd)
  LP_POST(ResourceDel)
  LP_POST(ResourceUpdate)
  LP_POST(ResourceUpdateStdCost)
  LP_POST(ResourceUpdateType)
  LP_POST(ResourceUpdateCostAccrual)
  LP_POST(AssignmentAdd)
  LP_POST(AssignmentDel)
  LP_POST(AssignmentUpdateTask)
  LP_POST(AssignmentUpdateResource)
  LP_POST(AssignmentUpdateUse)
  LP_POST(AssignmentUpdateManHour)
  LP_POST(AssignmentUpdateManHourPeriods)
  LP_POST(LinkAdd)
  LP_POST(LinkDel)
  LP_POST(LinkUpdateFrom)
  LP_POST(LinkUpdateTo)
  LP_POST(LinkUpdateLag)
  LP_POST(LinkUpdateType)
  LP_POST(TaskAdd)
  LP_POST(TaskDel)
  LP_POST(TaskUpdate)
  LP_POST(TaskUpdateName)
  LP_POST(TaskUpdateNote)
  LP_POST(TaskUpdateStartDate)
  LP_POST(TaskUpdateFinishDate)
  LP_POST(TaskUpdateDuration)
  LP_POST(TaskUpdateDesignStartDate)
  LP_POST(TaskUpdateDesignFinishDate)
  LP_POST(TaskUpdateDesignDuration)
  LP_POST(TaskUpdateComplete)
  LP_POST(TaskUpdateCost)
  LP_POST(TaskUpdateBaseCost)
  LP_POST(TaskUpdateSetMiletone)
  LP_POST(TaskUpdateResetMiletone)
  LP_POST(TaskUpdateDeadline)
  LP_POST(TaskUpdateHyperlink)
  LP_POST(TaskUpdateDesignEarlyStart)
  LP_POST(TaskUpdateDesignEarlyFinish)
  LP_POST(TaskUpdateDesignLateStart)
  LP_POST(TaskUpdateDesignLateFinish)
  LP_POST(TaskUpdateDesignESEFSlack)
  LP_POST(TaskUpdateDesignLSLFSlack)
  LP_POST(TaskUpdateDesignIsCriticalPath)
  LP_POST(CalendarMSAdd)
  LP_POST(CalendarMSDel)
  LP_POST(CalendarMSUpdate)
  LP_POST(ProjectAdd)
  LP_POST(ProjectDel)
  LP_POST(ProjectUpdateStartDate)
  LP_POST(ProjectUpdateFinishDate)
  LP_POST(ProjectUpdateName)
  LP_POST(ProjectUpdateAutor)
  LP_POST(ProjectUpdateCompany)
  LP_POST(TreeItemAdd)
  LP_POST(TreeItemDel)
  LP_POST(TreeItemChangeParent)
  LP_POST(TreeItemMoveUp)
  LP_POST(TreeItemMoveDown)
  LP_POST(TreeItemShiftLeft)
  LP_POST(TreeItemShiftRight)
  LP_POST(TreeItemChangeTreePos)
  LP_POST(TreeItemLinksForDelTreeItems)
  LP_POST(TreeItemLinksForAddTreeItems)
#undef LP_POST

 private:
  // Hands the event on (dispatch now off); deletes it when no kernel is reachable.
  bool Dispatch(CSXKernelEventBase* event);

  bool held_ = false;
};
