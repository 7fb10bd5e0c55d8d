/*
 * Builds the planning events from a few class templates stacked on each other. A group at the root
 * holds the object pointer, an optional level adds a shared update id, and a leaf adds the event's
 * own id and its copying. Listeners can ask IsKindOf for a single change, for the updates of a
 * family that has such a level, or for the whole family, because each layer compares its own id
 * and then asks the layer below it. The two macros write the leaves that need no code of their
 * own.
 */
#pragma once
// Planning kernel events: one group class per object family (ids 0x10F00), update classes
// below some groups, and one class per kind of change. An event names the changed object and,
// where listeners need them, the values the change replaced; it owns none of the objects.

#include <cstdint>
#include <vector>

#include "framework/kernel/CSXKernelEvent.h"

// The events keep only pointers to these types, so declarations are enough and the header need not
// include the planning objects.
class ILPResource;
class ILPAssignment;
class ILPLink;
class ILPTask;
class ILPCalendarMS;
class ILPProject;
class ILPTreeItem;

// Ids: 0x10FNN, F the family (1 resources ... 7 tree items), NN 00 for the group.
namespace LPEventID {
// The digits are hexadecimal but count as if decimal: 0x10409 is followed by 0x10410, and 0x1040A
// to 0x1040F are not used. The kind tests never calculate with ids; which event belongs to which
// group is decided by the base classes alone.
enum : CSXEventEnum {
  Resource = 0x10100,
  ResourceAdd = 0x10101,
  ResourceDel = 0x10102,
  ResourceUpdate = 0x10103,
  ResourceUpdateStdCost = 0x10104,
  ResourceUpdateType = 0x10105,
  ResourceUpdateCostAccrual = 0x10106,
  Assignment = 0x10200,
  AssignmentAdd = 0x10201,
  AssignmentDel = 0x10202,
  AssignmentUpdate = 0x10203,
  AssignmentUpdateTask = 0x10204,
  AssignmentUpdateResource = 0x10205,
  AssignmentUpdateUse = 0x10206,
  AssignmentUpdateManHour = 0x10207,
  AssignmentUpdateManHourPeriods = 0x10208,
  Link = 0x10300,
  LinkAdd = 0x10301,
  LinkDel = 0x10302,
  LinkUpdate = 0x10303,
  LinkUpdateFrom = 0x10304,
  LinkUpdateTo = 0x10305,
  LinkUpdateLag = 0x10306,
  LinkUpdateType = 0x10307,
  Task = 0x10400,
  TaskAdd = 0x10401,
  TaskDel = 0x10402,
  // The update id of tasks ends in 08, while resources, assignments, links, calendars and projects
  // have theirs at 03. It can't be worked out from the family digit.
  TaskUpdate = 0x10408,
  TaskUpdateName = 0x10409,
  TaskUpdateNote = 0x10410,
  TaskUpdateStartDate = 0x10411,
  TaskUpdateFinishDate = 0x10412,
  TaskUpdateDuration = 0x10413,
  TaskUpdateDesignStartDate = 0x10414,
  TaskUpdateDesignFinishDate = 0x10415,
  TaskUpdateDesignDuration = 0x10416,
  TaskUpdateComplete = 0x10417,
  TaskUpdateCost = 0x10418,
  TaskUpdateBaseCost = 0x10419,
  TaskUpdateSetMiletone = 0x10420,
  TaskUpdateResetMiletone = 0x10421,
  TaskUpdateDeadline = 0x10422,
  TaskUpdateHyperlink = 0x10423,
  TaskUpdateDesignEarlyStart = 0x10424,
  TaskUpdateDesignEarlyFinish = 0x10425,
  TaskUpdateDesignLateStart = 0x10426,
  TaskUpdateDesignLateFinish = 0x10427,
  TaskUpdateDesignESEFSlack = 0x10428,
  TaskUpdateDesignLSLFSlack = 0x10429,
  TaskUpdateDesignIsCriticalPath = 0x10432,
  CalendarMS = 0x10500,
  CalendarMSAdd = 0x10501,
  CalendarMSDel = 0x10502,
  CalendarMSUpdate = 0x10503,
  Project = 0x10600,
  ProjectAdd = 0x10601,
  ProjectDel = 0x10602,
  ProjectUpdate = 0x10603,
  ProjectUpdateStartDate = 0x10604,
  ProjectUpdateFinishDate = 0x10605,
  ProjectUpdateName = 0x10606,
  ProjectUpdateAutor = 0x10607,
  ProjectUpdateCompany = 0x10608,
  TreeItem = 0x10700,
  TreeItemAdd = 0x10701,
  TreeItemDel = 0x10702,
  TreeItemChangeParent = 0x10703,
  TreeItemMoveUp = 0x10704,
  TreeItemMoveDown = 0x10705,
  TreeItemShiftLeft = 0x10706,
  TreeItemShiftRight = 0x10707,
  TreeItemChangeTreePos = 0x10708,
  TreeItemLinksForDelTreeItems = 0x10709,
  TreeItemLinksForAddTreeItems = 0x10710,
};
}  // namespace LPEventID

// A group or update class: answers its own id and those of the classes above it. Never posted.
template <CSXEventEnum Id, class Base>
class CLPEventLevelT : public Base {
 public:
  using Base::Base;
  // Gives the id without an instance, for comparing with the GetID of an event. Each layer hides
  // the kID of its base with its own.
  static constexpr CSXEventEnum kID = Id;
  CSXEventEnum GetID() const override { return Id; }
  // Walks up the bases until an id matches. A task name event asked for 0x10400 fails at 0x10409
  // and at 0x10408, then matches in the group.
  bool IsKindOf(CSXEventEnum id) const override { return id == Id || Base::IsKindOf(id); }
};

// The group base of one family: holds the affected object.
template <CSXEventEnum Id, class TObject>
class CLPEventGroupT : public CSXKernelEventBase {
 public:
  using Object = TObject;
  static constexpr CSXEventEnum kID = Id;
  // The object may be null: the link events of the tree item family pass nullptr.
  explicit CLPEventGroupT(TObject* object) : object_(object) {}
  CSXEventEnum GetID() const override { return Id; }
  // The walk ends here, so an id of another family gives false.
  bool IsKindOf(CSXEventEnum id) const override { return id == Id; }
  // Events are delivered at the end of the outermost change, so what a listener reads from the
  // object is its state at that time, not at the time of posting. Values needed from before must
  // travel in the event.
  TObject* GetObject() const { return object_; }

 private:
  // Not owned: copies of the event hold the same pointer, and destroying an event leaves the
  // object alone.
  TObject* object_;
};

// A posted class: its own id, the kind test through its bases, and a copy with its payload.
template <class Self, CSXEventEnum Id, class Base>
class CLPEventLeafT : public Base {
 public:
  using Base::Base;
  static constexpr CSXEventEnum kID = Id;
  CSXEventEnum GetID() const override { return Id; }
  bool IsKindOf(CSXEventEnum id) const override { return id == Id || Base::IsKindOf(id); }
  // The cast needs Self to be the very class that derives from this leaf. The copy is then made by
  // Self's copy constructor, so fields added in Self or in a template between the two are copied
  // as well. A class that passes another class as Self would still compile here, but the cast
  // would be invalid.
  CSXEventT<CSXEventEnum>* Clone() const override {
    return new Self(static_cast<const Self&>(*this));
  }
};

// The generated class inherits the leaf's constructor, so it is made from the object pointer
// alone. Base must be a name without a comma, because the preprocessor would split a template
// argument list; this is why the update levels below have aliases.
#define LP_DECLARE_EVENT(Name, Id, Base)                    \
  class Name final : public CLPEventLeafT<Name, Id, Base> { \
   public:                                                  \
    using CLPEventLeafT::CLPEventLeafT;                     \
  }

// Resources.
using CLPEventResource = CLPEventGroupT<LPEventID::Resource, ILPResource>;
LP_DECLARE_EVENT(CLPEventResourceAdd, LPEventID::ResourceAdd, CLPEventResource);
LP_DECLARE_EVENT(CLPEventResourceDel, LPEventID::ResourceDel, CLPEventResource);
// This posted class and the level CLPEventResourceUpdateBase share the id 0x10103 but are
// unrelated as types. A standard cost event answers IsKindOf(ResourceUpdate) with true, yet a cast
// of it to CLPEventResourceUpdate would not fit. Test the id, not the type, to catch all resource
// updates.
class CLPEventResourceUpdate final
    : public CLPEventLeafT<CLPEventResourceUpdate, LPEventID::ResourceUpdate, CLPEventResource> {
 public:
  using CLPEventLeafT::CLPEventLeafT;
};
using CLPEventResourceUpdateBase = CLPEventLevelT<LPEventID::ResourceUpdate, CLPEventResource>;
LP_DECLARE_EVENT(CLPEventResourceUpdateStdCost, LPEventID::ResourceUpdateStdCost,
                 CLPEventResourceUpdateBase);
LP_DECLARE_EVENT(CLPEventResourceUpdateType, LPEventID::ResourceUpdateType,
                 CLPEventResourceUpdateBase);
LP_DECLARE_EVENT(CLPEventResourceUpdateCostAccrual, LPEventID::ResourceUpdateCostAccrual,
                 CLPEventResourceUpdateBase);

// Assignments.
using CLPEventAssignment = CLPEventGroupT<LPEventID::Assignment, ILPAssignment>;
using CLPEventAssignmentUpdate = CLPEventLevelT<LPEventID::AssignmentUpdate, CLPEventAssignment>;
LP_DECLARE_EVENT(CLPEventAssignmentAdd, LPEventID::AssignmentAdd, CLPEventAssignment);

// Carries the task, the resource and the use as the poster gave them, so a listener can update
// both ends without asking the deleted assignment.
class CLPEventAssignmentDel final
    : public CLPEventLeafT<CLPEventAssignmentDel, LPEventID::AssignmentDel, CLPEventAssignment> {
 public:
  // The leaf's constructor is not inherited here, so the event can't be made without these values.
  CLPEventAssignmentDel(ILPAssignment* assignment, ILPTask* task, ILPResource* resource, double use)
      : CLPEventLeafT(assignment), task_(task), resource_(resource), use_(use) {}
  ILPTask* GetTask() const { return task_; }
  ILPResource* GetResource() const { return resource_; }
  double GetUse() const { return use_; }

 private:
  ILPTask* task_;
  ILPResource* resource_;
  double use_;
};

// Update events that carry a new and an old value (or only an old one).
template <class Self, CSXEventEnum Id, class Base, class TValue>
class CLPEventNewOldT : public CLPEventLeafT<Self, Id, Base> {
 public:
  // The new value comes first. Both have the same type, so swapped arguments compile without a
  // warning: with (object, 0.5, 1.0) GetNew gives 0.5 and GetOld gives 1.0.
  CLPEventNewOldT(typename Base::Object* object, TValue newValue, TValue oldValue)
      : CLPEventLeafT<Self, Id, Base>(object), new_(newValue), old_(oldValue) {}
  TValue GetNew() const { return new_; }
  TValue GetOld() const { return old_; }

 private:
  TValue new_;
  TValue old_;
};
// The same payload with the old value first: (object, 0.5, 1.0) makes GetOld 0.5 and GetNew 1.0.
// Check which of the two forms an event uses before writing a posting call.
template <class Self, CSXEventEnum Id, class Base, class TValue>
class CLPEventOldNewT : public CLPEventLeafT<Self, Id, Base> {
 public:
  CLPEventOldNewT(typename Base::Object* object, TValue oldValue, TValue newValue)
      : CLPEventLeafT<Self, Id, Base>(object), old_(oldValue), new_(newValue) {}
  TValue GetOld() const { return old_; }
  TValue GetNew() const { return new_; }

 private:
  TValue old_;
  TValue new_;
};

// Form is one of the two templates above and decides the argument order of the constructor that
// the class inherits. Type is the type of both values.
#define LP_DECLARE_VALUE_EVENT(Name, Id, Base, Form, Type) \
  class Name final : public Form<Name, Id, Base, Type> {   \
   public:                                                 \
    using Form::Form;                                      \
  }

// The assignment updates with two values take the new one first, unlike the links and tree items
// below.
LP_DECLARE_VALUE_EVENT(CLPEventAssignmentUpdateTask, LPEventID::AssignmentUpdateTask,
                       CLPEventAssignmentUpdate, CLPEventNewOldT, ILPTask*);
LP_DECLARE_VALUE_EVENT(CLPEventAssignmentUpdateResource, LPEventID::AssignmentUpdateResource,
                       CLPEventAssignmentUpdate, CLPEventNewOldT, ILPResource*);
LP_DECLARE_VALUE_EVENT(CLPEventAssignmentUpdateUse, LPEventID::AssignmentUpdateUse,
                       CLPEventAssignmentUpdate, CLPEventNewOldT, double);

// Holds the old man hours only; a listener that needs the current ones has to ask the assignment.
class CLPEventAssignmentUpdateManHour final
    : public CLPEventLeafT<CLPEventAssignmentUpdateManHour, LPEventID::AssignmentUpdateManHour,
                           CLPEventAssignmentUpdate> {
 public:
  CLPEventAssignmentUpdateManHour(ILPAssignment* assignment, double oldManHours)
      : CLPEventLeafT(assignment), old_(oldManHours) {}
  double GetOld() const { return old_; }

 private:
  double old_;
};
// Tells only that the periods changed, with neither old nor new values.
LP_DECLARE_EVENT(CLPEventAssignmentUpdateManHourPeriods, LPEventID::AssignmentUpdateManHourPeriods,
                 CLPEventAssignmentUpdate);

// Links.
using CLPEventLink = CLPEventGroupT<LPEventID::Link, ILPLink>;
using CLPEventLinkUpdate = CLPEventLevelT<LPEventID::LinkUpdate, CLPEventLink>;
LP_DECLARE_EVENT(CLPEventLinkAdd, LPEventID::LinkAdd, CLPEventLink);

// Keeps both end tasks, so that listeners can still reach them once the link is deleted.
class CLPEventLinkDel final
    : public CLPEventLeafT<CLPEventLinkDel, LPEventID::LinkDel, CLPEventLink> {
 public:
  // Both tasks have the same type, so only the order of the arguments, from and then to, tells
  // them apart.
  CLPEventLinkDel(ILPLink* link, ILPTask* from, ILPTask* to)
      : CLPEventLeafT(link), from_(from), to_(to) {}
  ILPTask* GetFromTask() const { return from_; }
  ILPTask* GetToTask() const { return to_; }

 private:
  ILPTask* from_;
  ILPTask* to_;
};
// Link updates take the old value first.
LP_DECLARE_VALUE_EVENT(CLPEventLinkUpdateFrom, LPEventID::LinkUpdateFrom, CLPEventLinkUpdate,
                       CLPEventOldNewT, ILPTask*);
LP_DECLARE_VALUE_EVENT(CLPEventLinkUpdateTo, LPEventID::LinkUpdateTo, CLPEventLinkUpdate,
                       CLPEventOldNewT, ILPTask*);
LP_DECLARE_VALUE_EVENT(CLPEventLinkUpdateLag, LPEventID::LinkUpdateLag, CLPEventLinkUpdate,
                       CLPEventOldNewT, double);
LP_DECLARE_VALUE_EVENT(CLPEventLinkUpdateType, LPEventID::LinkUpdateType, CLPEventLinkUpdate,
                       CLPEventOldNewT, int32_t);

// Tasks.
using CLPEventTask = CLPEventGroupT<LPEventID::Task, ILPTask>;
using CLPEventTaskUpdateBase = CLPEventLevelT<LPEventID::TaskUpdate, CLPEventTask>;
LP_DECLARE_EVENT(CLPEventTaskAdd, LPEventID::TaskAdd, CLPEventTask);
LP_DECLARE_EVENT(CLPEventTaskDel, LPEventID::TaskDel, CLPEventTask);
// Derives from the group itself and not from CLPEventTaskUpdateBase, which has the same id. As
// with resources, only the id test catches this event together with the detailed updates below.
LP_DECLARE_EVENT(CLPEventTaskUpdate, LPEventID::TaskUpdate, CLPEventTask);
// The detailed task updates carry no values: the id says what changed and the task gives the
// current state. Each also answers to TaskUpdate and Task.
LP_DECLARE_EVENT(CLPEventTaskUpdateName, LPEventID::TaskUpdateName, CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateNote, LPEventID::TaskUpdateNote, CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateStartDate, LPEventID::TaskUpdateStartDate,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateFinishDate, LPEventID::TaskUpdateFinishDate,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDuration, LPEventID::TaskUpdateDuration, CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignStartDate, LPEventID::TaskUpdateDesignStartDate,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignFinishDate, LPEventID::TaskUpdateDesignFinishDate,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignDuration, LPEventID::TaskUpdateDesignDuration,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateComplete, LPEventID::TaskUpdateComplete, CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateCost, LPEventID::TaskUpdateCost, CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateBaseCost, LPEventID::TaskUpdateBaseCost, CLPEventTaskUpdateBase);
// Setting and resetting have separate ids, so the event needs no flag for the direction.
LP_DECLARE_EVENT(CLPEventTaskUpdateSetMiletone, LPEventID::TaskUpdateSetMiletone,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateResetMiletone, LPEventID::TaskUpdateResetMiletone,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDeadline, LPEventID::TaskUpdateDeadline, CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateHyperlink, LPEventID::TaskUpdateHyperlink,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignEarlyStart, LPEventID::TaskUpdateDesignEarlyStart,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignEarlyFinish, LPEventID::TaskUpdateDesignEarlyFinish,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignLateStart, LPEventID::TaskUpdateDesignLateStart,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignLateFinish, LPEventID::TaskUpdateDesignLateFinish,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignESEFSlack, LPEventID::TaskUpdateDesignESEFSlack,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignLSLFSlack, LPEventID::TaskUpdateDesignLSLFSlack,
                 CLPEventTaskUpdateBase);
LP_DECLARE_EVENT(CLPEventTaskUpdateDesignIsCriticalPath, LPEventID::TaskUpdateDesignIsCriticalPath,
                 CLPEventTaskUpdateBase);

// Calendars.
using CLPEventCalendarMS = CLPEventGroupT<LPEventID::CalendarMS, ILPCalendarMS>;
LP_DECLARE_EVENT(CLPEventCalendarMSAdd, LPEventID::CalendarMSAdd, CLPEventCalendarMS);
LP_DECLARE_EVENT(CLPEventCalendarMSDel, LPEventID::CalendarMSDel, CLPEventCalendarMS);
// Calendars have one update event for all changes and no level below the group.
LP_DECLARE_EVENT(CLPEventCalendarMSUpdate, LPEventID::CalendarMSUpdate, CLPEventCalendarMS);

// Projects.
using CLPEventProject = CLPEventGroupT<LPEventID::Project, ILPProject>;
using CLPEventProjectUpdate = CLPEventLevelT<LPEventID::ProjectUpdate, CLPEventProject>;
LP_DECLARE_EVENT(CLPEventProjectAdd, LPEventID::ProjectAdd, CLPEventProject);

// Carries the project's id as a number, so a listener can find its own records of the project
// without reading the deleted object.
class CLPEventProjectDel final
    : public CLPEventLeafT<CLPEventProjectDel, LPEventID::ProjectDel, CLPEventProject> {
 public:
  CLPEventProjectDel(ILPProject* project, int32_t projectId)
      : CLPEventLeafT(project), projectId_(projectId) {}
  int32_t GetProjectID() const { return projectId_; }

 private:
  int32_t projectId_;
};
// The update id of projects is only a level: no class is posted with 0x10603 itself, but the
// project updates here answer to it. Assignments and links work the same way.
LP_DECLARE_EVENT(CLPEventProjectUpdateStartDate, LPEventID::ProjectUpdateStartDate,
                 CLPEventProjectUpdate);
LP_DECLARE_EVENT(CLPEventProjectUpdateFinishDate, LPEventID::ProjectUpdateFinishDate,
                 CLPEventProjectUpdate);
LP_DECLARE_EVENT(CLPEventProjectUpdateName, LPEventID::ProjectUpdateName, CLPEventProjectUpdate);
LP_DECLARE_EVENT(CLPEventProjectUpdateAutor, LPEventID::ProjectUpdateAutor, CLPEventProjectUpdate);
LP_DECLARE_EVENT(CLPEventProjectUpdateCompany, LPEventID::ProjectUpdateCompany,
                 CLPEventProjectUpdate);

// Tree items.
using CLPEventTreeItem = CLPEventGroupT<LPEventID::TreeItem, ILPTreeItem>;
LP_DECLARE_EVENT(CLPEventTreeItemAdd, LPEventID::TreeItemAdd, CLPEventTreeItem);

// Keeps the item's task and parent, so a listener can tell where the item was after it has left
// the tree.
class CLPEventTreeItemDel final
    : public CLPEventLeafT<CLPEventTreeItemDel, LPEventID::TreeItemDel, CLPEventTreeItem> {
 public:
  CLPEventTreeItemDel(ILPTreeItem* item, ILPTask* task, ILPTreeItem* parent)
      : CLPEventLeafT(item), task_(task), parent_(parent) {}
  ILPTask* GetTask() const { return task_; }
  ILPTreeItem* GetParent() const { return parent_; }

 private:
  ILPTask* task_;
  ILPTreeItem* parent_;
};
// Takes the old parent first. Tree items have no update level, so this event and the moves below
// answer only to their own id and to TreeItem.
LP_DECLARE_VALUE_EVENT(CLPEventTreeItemChangeParent, LPEventID::TreeItemChangeParent,
                       CLPEventTreeItem, CLPEventOldNewT, ILPTreeItem*);
LP_DECLARE_EVENT(CLPEventTreeItemMoveUp, LPEventID::TreeItemMoveUp, CLPEventTreeItem);
LP_DECLARE_EVENT(CLPEventTreeItemMoveDown, LPEventID::TreeItemMoveDown, CLPEventTreeItem);
LP_DECLARE_EVENT(CLPEventTreeItemShiftLeft, LPEventID::TreeItemShiftLeft, CLPEventTreeItem);
LP_DECLARE_EVENT(CLPEventTreeItemShiftRight, LPEventID::TreeItemShiftRight, CLPEventTreeItem);

// Carries the old position only; the new one has to come from the item.
class CLPEventTreeItemChangeTreePos final
    : public CLPEventLeafT<CLPEventTreeItemChangeTreePos, LPEventID::TreeItemChangeTreePos,
                           CLPEventTreeItem> {
 public:
  CLPEventTreeItemChangeTreePos(ILPTreeItem* item, int32_t oldPosition)
      : CLPEventLeafT(item), old_(oldPosition) {}
  int32_t GetOldPosition() const { return old_; }

 private:
  int32_t old_;
};

// The links whose two tasks were deleted (or added) together; the object field is null.
template <class Self, CSXEventEnum Id>
class CLPEventTreeItemLinksT : public CLPEventLeafT<Self, Id, CLPEventTreeItem> {
 public:
  // The ids are taken by value and moved into the event, so a caller that passes a temporary or a
  // moved vector avoids a copy. GetObject gives null for these events, so a listener for the whole
  // TreeItem group must check it before use.
  explicit CLPEventTreeItemLinksT(std::vector<int32_t> linkIds)
      : CLPEventLeafT<Self, Id, CLPEventTreeItem>(nullptr), linkIds_(std::move(linkIds)) {}
  // The reference is into the event and ends with it; a listener that needs the ids for longer
  // must copy them.
  const std::vector<int32_t>& GetLinkIDs() const { return linkIds_; }

 private:
  std::vector<int32_t> linkIds_;
};
// Self is passed on through the shared template to the leaf, so a clone has this type and its own
// copy of the ids.
class CLPEventTreeItemLinksForDelTreeItems final
    : public CLPEventTreeItemLinksT<CLPEventTreeItemLinksForDelTreeItems,
                                    LPEventID::TreeItemLinksForDelTreeItems> {
 public:
  using CLPEventTreeItemLinksT::CLPEventTreeItemLinksT;
};
// Differs from the deletion event above only in type and id, which tell a listener whether the
// links went or came.
class CLPEventTreeItemLinksForAddTreeItems final
    : public CLPEventTreeItemLinksT<CLPEventTreeItemLinksForAddTreeItems,
                                    LPEventID::TreeItemLinksForAddTreeItems> {
 public:
  using CLPEventTreeItemLinksT::CLPEventTreeItemLinksT;
};

#undef LP_DECLARE_EVENT
#undef LP_DECLARE_VALUE_EVENT
