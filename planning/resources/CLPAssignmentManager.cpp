/*
 * Keeps the list of assignments, finds them by task or resource, and starts the recalculation of
 * their man-hours. An edit opens a change, posts its event, writes the fields, refiles the
 * assignment in the index if its task or resource changed, and runs a strategy from the factory.
 * The index is a cache outside the recorded state: EnsureIndex must run before it is read, and a
 * rewind of the undo manager makes it stale. Deletions are followed up as their events arrive,
 * while type and calendar changes are collected and recalculated in OnEventsEnd.
 */
#include "planning/resources/CLPAssignmentManager.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "framework/undo/CSXStateUndoManager.h"
#include "planning/calendar/CLPCalendarMS.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/resources/LPFilterAlg.h"
#include "planning/schedule/LPScheduleCalc.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

using CAssignmentFilter = CLPFilterAlgT<ILPAssignment*, CLPAssignmentManager, CLPAssignment>;

}  // namespace

// Only the list is compared. The index is derived from it and takes no part in the state.
bool SLPAssignmentManagerFields::Equals(const SLPAssignmentManagerFields& o) const {
  if (!assignments.Equals(o.assignments, SXSameObjectID())) return false;
  return true;
}

CLPAssignmentManager::CLPAssignmentManager(CSXContext* context) : CSXKernelManager(context) {
  // Heard through the table, so that the many events of other kinds pass this manager by.
  for (CSXEventEnum id : {LPEventID::ResourceDel, LPEventID::TaskDel, LPEventID::ResourceUpdateType,
                          LPEventID::CalendarMSUpdate}) {
    // The ids above and the cases in HandleEvent belong together: a case added there without its
    // id here is not subscribed to.
    Subscribe(id, [this](Event& e) { return HandleEvent(e); });
  }
}

CLPAssignmentManager::~CLPAssignmentManager() = default;

SLPAssignmentManagerFields* CLPAssignmentManager::Fields() {
  return LPFieldsOf<CLPAssignmentManagerProp>(*this);
}

const SLPAssignmentManagerFields* CLPAssignmentManager::Fields() const {
  return const_cast<CLPAssignmentManager*>(this)->Fields();
}

// Nothing is written. Version 1 data holds a list of references, which is read only to move past
// it; the list is filled through RegisterAssignment instead.
void CLPAssignmentManager::Serialize(CSXArch& ar) {
  if (ar.IsStoring() || LPStoredVersion(*this) > 1) return;
  std::vector<int32_t> dropped;
  ar.ReadObjectRefVector(dropped);
}

void CLPAssignmentManager::Attach() {
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->AttachListener(this);
}

void CLPAssignmentManager::GetCreators(SXCreatorMap& creators) {
  creators.emplace(ll_LPAssignment, &CLPAssignment::Create);
}

CLPCalendarManagerMS* CLPAssignmentManager::Calendars() const {
  return LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
}

CLPLinkManager* CLPAssignmentManager::Links() const {
  return LPManager<CLPLinkManager>(*this, ll_LPLinkManager);
}

CLPCalendarMS* CLPAssignmentManager::StandardCalendar() const {
  CLPCalendarManagerMS* c = Calendars();
  return c ? dynamic_cast<CLPCalendarMS*>(c->GetStandardCalendar()) : nullptr;
}

// A work resource's own calendar comes first, and everything else uses the standard one. The
// result is null when there is no standard calendar either, so callers must test it.
const ILPCalendarMSGetData* CLPAssignmentManager::CalendarFor(const CLPResource* resource) const {
  if (resource && resource->IsWork() && resource->GetCalendarMS()) {
    return resource->GetCalendarMS();
  }
  return StandardCalendar();
}

// Without a calendar manager the value comes back unconverted; DaysToUnit does the same.
double CLPAssignmentManager::UnitToDays(double value, int32_t unit) const {
  CLPCalendarManagerMS* c = Calendars();
  return c ? c->UnitToDays(value, unit) : value;
}

double CLPAssignmentManager::DaysToUnit(double days, int32_t unit) const {
  CLPCalendarManagerMS* c = Calendars();
  return c ? c->DaysToUnit(days, unit) : days;
}

int32_t CLPAssignmentManager::GetListCount() const {
  // Read access is enough here, so that counting within a step does not mark the manager as
  // changed.
  const SLPAssignmentManagerFields* f = LPReadFieldsOf<CLPAssignmentManagerProp>(*this);
  return f ? static_cast<int32_t>(f->assignments.size()) : 0;
}

CLPAssignment* CLPAssignmentManager::GetListItem(int32_t index) const {
  const SLPAssignmentManagerFields* f = LPReadFieldsOf<CLPAssignmentManagerProp>(*this);
  if (!f || index < 0 || index >= static_cast<int32_t>(f->assignments.size())) return nullptr;
  return f->assignments[static_cast<size_t>(index)].Get();
}

namespace {

// An object without an undo manager always gives 0, so its index is never made stale by a rewind.
uint64_t RewindsOf(const CSXStateUndoObject& object) {
  const CSXStateUndoManager* undo = object.GetOwner();
  return undo ? undo->GetRewindCount() : 0;
}

// Uses the key only as an address to look up and never follows it. A list that becomes empty is
// removed with its key, so the map keeps no entry for a task or resource that nothing names.
template <class Key>
void Unfile(std::unordered_map<const Key*, std::vector<CLPAssignment*>>& index, const Key* key,
            CLPAssignment* assignment) {
  if (!key) return;
  auto it = index.find(key);
  if (it == index.end()) return;
  std::vector<CLPAssignment*>& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), assignment), list.end());
  if (list.empty()) index.erase(it);
}

}  // namespace

// Both parts are needed: the flag tells whether the last build may be kept, and the count tells
// whether the undo manager has rewound since then.
bool CLPAssignmentManager::IndexCurrent() const {
  return indexValid_ && indexRewinds_ == RewindsOf(*this);
}

// Brings the index up to date. A current index only has its newly read assignments refiled; a
// stale one is emptied and built again from the list.
void CLPAssignmentManager::EnsureIndex() const {
  if (IndexCurrent()) {
    if (!readUnsettled_.empty()) SettleReadAssignments();
    return;
  }
  indexedIds_.clear();
  indexed_.clear();
  byTask_.clear();
  byResource_.clear();
  // A full build reads the present references of each assignment, so nothing noted earlier is left
  // to settle.
  readUnsettled_.clear();
  nextOrder_ = 0;
  // Built while an undo, a redo or a cancel is still setting snapshots back, the index answers
  // this once and is built again next time.
  const CSXStateUndoManager* undo = GetOwner();
  indexValid_ = !undo || (undo->GetPhase() != CSXStateUndoManager::kReverting &&
                          !undo->IsUndoing() && !undo->IsRedoing());
  indexRewinds_ = RewindsOf(*this);
  const SLPAssignmentManagerFields* f = LPReadFieldsOf<CLPAssignmentManagerProp>(*this);
  if (!f) return;
  indexed_.reserve(f->assignments.size());
  for (const auto& ref : f->assignments) {
    // The id is kept even when the reference yields no object, so that RegisterAssignment does not
    // list the same id a second time.
    indexedIds_.insert(ref.GetID());
    if (CLPAssignment* a = ref.Get()) IndexAppend(a);
  }
}

// Files an assignment at the end of its two lists. One that names neither a task nor a resource is
// still entered in indexed_, because IndexUpdate can later file only what it finds there.
void CLPAssignmentManager::IndexAppend(CLPAssignment* assignment) const {
  const SLPAssignmentFields* f = assignment->ReadFields();
  SIndexed entry;
  entry.task = f ? f->task.Get() : nullptr;
  entry.resource = f ? f->resource.Get() : nullptr;
  entry.order = nextOrder_++;
  // An assignment already entered keeps its first place. The number just used up leaves a gap,
  // which does not matter because the numbers are only compared.
  if (!indexed_.emplace(assignment, entry).second) return;
  if (entry.task) byTask_[entry.task].push_back(assignment);
  if (entry.resource) byResource_[entry.resource].push_back(assignment);
}

// Compares where the assignment is filed with what its fields name now, and moves it where they
// differ. Call it after the fields are written. A stale index is left alone, as its next build
// reads the fields anyway.
void CLPAssignmentManager::IndexUpdate(CLPAssignment* assignment) const {
  if (!IndexCurrent()) return;
  auto it = indexed_.find(assignment);
  if (it == indexed_.end()) return;
  SIndexed& entry = it->second;
  const SLPAssignmentFields* f = assignment->ReadFields();
  const CLPTask* task = f ? f->task.Get() : nullptr;
  const CLPResAssignObject* resource = f ? f->resource.Get() : nullptr;
  // Filed in list order: by the order each assignment was filed with.
  auto fileIn = [this, assignment, &entry](std::vector<CLPAssignment*>& list) {
    // Finds the first assignment with a higher number. Order 1 entering a list with orders 0 and 2
    // goes between them, so the list stays in the order of the manager's own list.
    auto at = std::upper_bound(list.begin(), list.end(), entry.order,
                               [this](uint64_t order, const CLPAssignment* other) {
                                 return order < indexed_.at(other).order;
                               });
    list.insert(at, assignment);
  };
  if (task != entry.task) {
    // Must come before the entry is overwritten, because the entry holds the old key under which
    // the assignment is filed.
    Unfile(byTask_, entry.task, assignment);
    entry.task = task;
    if (task) fileIn(byTask_[task]);
  }
  if (resource != entry.resource) {
    Unfile(byResource_, entry.resource, assignment);
    entry.resource = resource;
    if (resource) fileIn(byResource_[resource]);
  }
}

// The entry tells which two lists hold the assignment, so it is erased only after both have been
// cleaned.
void CLPAssignmentManager::IndexRemove(CLPAssignment* assignment) {
  if (!IndexCurrent()) return;
  auto it = indexed_.find(assignment);
  if (it == indexed_.end()) return;
  Unfile(byTask_, it->second.task, assignment);
  Unfile(byResource_, it->second.resource, assignment);
  indexed_.erase(it);
  // With the id gone, a later RegisterAssignment of the same object appends it again.
  indexedIds_.erase(assignment->GetID());
}

void CLPAssignmentManager::SettleReadAssignments() const {
  std::vector<CLPAssignment*> read;
  // Emptied before the work starts, so that each noted assignment is settled once. The index is
  // current here, since EnsureIndex calls this only in that case.
  read.swap(readUnsettled_);
  for (CLPAssignment* a : read) IndexUpdate(a);
}

// Notes the assignment for the next EnsureIndex. If it is removed from the index before then,
// IndexUpdate no longer finds it and skips it. With a stale index there is nothing to note,
// because the rebuild reads everything.
void CLPAssignmentManager::NoteAssignmentRead(CLPAssignment* assignment) {
  if (assignment && IndexCurrent()) readUnsettled_.push_back(assignment);
}

// Returns a copy, so callers may delete or reassign assignments while they loop over it;
// HandleEvent and MergePastedResources depend on that. A null task gives an empty list.
std::vector<CLPAssignment*> CLPAssignmentManager::AssignmentsOf(const CLPTask* task) const {
  if (!task) return {};
  EnsureIndex();
  auto it = byTask_.find(task);
  return it == byTask_.end() ? std::vector<CLPAssignment*>() : it->second;
}

std::vector<CLPAssignment*> CLPAssignmentManager::AssignmentsOf(
    const CLPResAssignObject* resource) const {
  if (!resource) return {};
  EnsureIndex();
  auto it = byResource_.find(resource);
  return it == byResource_.end() ? std::vector<CLPAssignment*>() : it->second;
}

IteratorT<ILPAssignment*> CLPAssignmentManager::GetAssignments(int32_t direction) const {
  return IteratorT<ILPAssignment*>(
      new CAssignmentFilter(this, direction, [](const CLPAssignment*) { return true; }));
}

// Tests the assignments of the whole list as it walks and does not use the index. A null task
// matches assignments that name no task.
IteratorT<ILPAssignment*> CLPAssignmentManager::GetTaskAssignments(ILPTask* task,
                                                                   int32_t direction) const {
  return IteratorT<ILPAssignment*>(new CAssignmentFilter(
      this, direction, [task](const CLPAssignment* a) { return a->GetTask() == task; }));
}

IteratorT<ILPAssignment*> CLPAssignmentManager::GetResourceAssignments(ILPResource* resource,
                                                                       int32_t direction) const {
  return IteratorT<ILPAssignment*>(new CAssignmentFilter(
      this, direction,
      [resource](const CLPAssignment* a) { return a->GetResource() == resource; }));
}

// An assignment belongs to the project if its task has a tree item there. Unless includeAll is
// set, that item must also be a main one.
IteratorT<ILPAssignment*> CLPAssignmentManager::GetProjectAssignments(ILPProject* project,
                                                                      bool includeAll,
                                                                      int32_t direction) const {
  return IteratorT<ILPAssignment*>(
      new CAssignmentFilter(this, direction, [project, includeAll](const CLPAssignment* a) {
        CLPTask* task = a->TaskImpl();
        auto* item =
            task ? dynamic_cast<CLPTreeItem*>(task->GetTreeItemInProject(project)) : nullptr;
        return item && (includeAll || item->IsMain());
      }));
}

// Looks through the task's own assignments only. If several name the resource, the first in list
// order is returned.
ILPAssignment* CLPAssignmentManager::FindAssignment(ILPResource* resource, ILPTask* task) const {
  auto* r = dynamic_cast<CLPResAssignObject*>(resource);
  auto* t = dynamic_cast<CLPTask*>(task);
  if (!r || !t) return nullptr;
  for (CLPAssignment* a : AssignmentsOf(t)) {
    const SLPAssignmentFields* f = a->ReadFields();
    if (f && f->resource.Get() == r) return a;
  }
  return nullptr;
}

// Read access and the id test come first, so that registering a listed assignment again does not
// mark the manager as changed. The list, the ids and the index are then extended together and must
// stay in step.
void CLPAssignmentManager::RegisterAssignment(CLPAssignment* assignment) {
  if (!assignment || !LPReadFieldsOf<CLPAssignmentManagerProp>(*this)) return;
  EnsureIndex();
  if (indexedIds_.count(assignment->GetID())) return;
  SLPAssignmentManagerFields* f = Fields();
  if (!f) return;
  f->assignments.emplace_back(assignment);
  indexedIds_.insert(assignment->GetID());
  IndexAppend(assignment);
}

// A pair that is already assigned gets its existing assignment back unchanged, and the use passed
// in is ignored. For a new pair, a use that is not finite is refused before anything is created.
ILPAssignment* CLPAssignmentManager::AddAssignment(ILPResource* resource, ILPTask* task,
                                                   double use) {
  auto* r = dynamic_cast<CLPResAssignObject*>(resource);
  auto* t = dynamic_cast<CLPTask*>(task);
  if (!r || !t) return nullptr;
  if (ILPAssignment* existing = FindAssignment(resource, task)) return existing;
  if (!std::isfinite(use)) return nullptr;
  CSXObjectManager* om = GetObjectManager();
  if (!om) return nullptr;
  LPChange change(*this);
  auto* a = dynamic_cast<CLPAssignment*>(om->CreateObject(ll_LPAssignment));
  SLPAssignmentFields* f = a ? a->Fields() : nullptr;
  if (!f) return nullptr;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostAssignmentAdd(a);
  f->resource.Set(r);
  f->task.Set(t);
  // The object may have been filed while it still named nothing, so it has to be filed again under
  // its task and resource.
  IndexUpdate(a);
  f->use = use;
  // Needs the resource, task and use set above, since the man-hours are computed from them.
  InitManHours(a);
  RecalcAssignment(a, false, false);
  return a;
}

void CLPAssignmentManager::DeleteAssignment(ILPResource* resource, ILPTask* task) {
  DeleteAssignment(dynamic_cast<CLPAssignment*>(FindAssignment(resource, task)));
}

// Finds the entry by object id and leaves after the first match. An assignment that is not in the
// list is left as it is.
void CLPAssignmentManager::DeleteAssignment(CLPAssignment* assignment) {
  SLPAssignmentManagerFields* f = Fields();
  if (!assignment || !f) return;
  for (size_t i = 0; i < f->assignments.size(); ++i) {
    if (f->assignments[i].GetID() != assignment->GetID()) continue;
    LPChange change(*this);
    // Fetched again inside the step, so that the step records the change.
    f = Fields();
    if (!f) return;
    if (CLPEventManager* ev = LPEvents(*this)) {
      // Posted while the assignment still has its task, resource and use, which go out with the
      // event.
      ev->PostAssignmentDel(assignment, assignment->GetTask(), assignment->GetResource(),
                            assignment->GetUse());
    }
    f->assignments.erase(f->assignments.begin() + static_cast<std::ptrdiff_t>(i));
    IndexRemove(assignment);
    assignment->MarkDeleted();
    return;
  }
}

void CLPAssignmentManager::SetAssignmentUse(CLPAssignment* assignment, double use) {
  SLPAssignmentFields* f = assignment ? assignment->Fields() : nullptr;
  // An equal or non-finite use returns before the change opens, so it leaves no step and no event.
  if (!f || f->use == use || !std::isfinite(use)) return;
  LPChange change(*this);
  f = assignment->Fields();
  if (!f) return;
  // Posted before the write because it carries the old value as well as the new one.
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostAssignmentUpdateUse(assignment, use, f->use);
  f->use = use;
  RecalcAssignment(assignment, true, true);
}

void CLPAssignmentManager::SetAssignmentResource(CLPAssignment* assignment,
                                                 CLPResAssignObject* resource) {
  SLPAssignmentFields* f = assignment ? assignment->Fields() : nullptr;
  if (!f || f->resource.Get() == resource) return;
  LPChange change(*this);
  f = assignment->Fields();
  if (!f) return;
  if (CLPEventManager* ev = LPEvents(*this)) {
    ev->PostAssignmentUpdateResource(assignment, resource, f->resource.Get());
  }
  f->resource.Set(resource);
  // Follows the write, because IndexUpdate takes the new resource from the fields, and comes
  // before the recalculation so that lookups made there find the assignment in its new place.
  IndexUpdate(assignment);
  RecalcAssignment(assignment, true, false);
}

// Keeps the same order as SetAssignmentResource: event with the old task, write, index,
// recalculation.
void CLPAssignmentManager::SetAssignmentTask(CLPAssignment* assignment, CLPTask* task) {
  SLPAssignmentFields* f = assignment ? assignment->Fields() : nullptr;
  if (!f || f->task.Get() == task) return;
  LPChange change(*this);
  f = assignment->Fields();
  if (!f) return;
  if (CLPEventManager* ev = LPEvents(*this)) {
    ev->PostAssignmentUpdateTask(assignment, task, f->task.Get());
  }
  f->task.Set(task);
  IndexUpdate(assignment);
  RecalcAssignment(assignment, true, false);
}

void CLPAssignmentManager::SetAssignmentManHours(CLPAssignment* assignment, double value,
                                                 int32_t unit) {
  SLPAssignmentFields* f = assignment ? assignment->Fields() : nullptr;
  if (!f) return;
  // Only work is measured in time; for material the value is a quantity and the unit is ignored.
  // The test for a finite value follows the conversion, so it covers the converted value too.
  if (assignment->IsWork()) value = UnitToDays(value, unit);
  if (!std::isfinite(value) || f->manHours == value) return;
  LPChange change(*this);
  f = assignment->Fields();
  if (!f) return;
  if (CLPEventManager* ev = LPEvents(*this))
    ev->PostAssignmentUpdateManHour(assignment, f->manHours);
  f->manHours = value;
  RecalcAssignment(assignment, true, true);
}

void CLPAssignmentManager::InitManHours(CLPAssignment* assignment) {
  SLPAssignmentFields* f = assignment ? assignment->Fields() : nullptr;
  if (!f) return;
  CLPResource* r = assignment->ResourceImpl();
  if (!r || !r->IsWork()) {
    f->manHours = f->use;
    return;
  }
  // A work resource without a calendar is given one here; until then CalendarFor answers with the
  // standard calendar for it.
  if (!r->GetCalendarMS() && Calendars()) r->SetCalendar(Calendars()->CreateResourceCalendar());
  CLPTask* task = assignment->TaskImpl();
  f->manHours = (task ? task->GetDesignDuration() : 0.0) * f->use * 0.01;
}

double CLPAssignmentManager::GetAssignmentManHoursInRange(const CLPAssignment* assignment,
                                                          double from, double to) const {
  const SLPAssignmentFields* f = assignment ? assignment->Fields() : nullptr;
  CLPTask* task = assignment ? assignment->TaskImpl() : nullptr;
  // A phase counts as 0 whatever its periods say. An assignment without a task is still measured
  // by its periods.
  if (!f || (task && task->IsPhase())) return 0.0;
  return LPManHoursInRange(f->periods, from, to);
}

double CLPAssignmentManager::GetAssignmentCostInRange(const CLPAssignment* assignment, double from,
                                                      double to) const {
  if (!assignment || !assignment->Fields()) return 0.0;
  CLPResource* r = assignment->ResourceImpl();
  if (!r) return 0.0;
  const double w = GetAssignmentManHoursInRange(assignment, from, to);
  // The man-hours are converted to the unit the cost is quoted in before multiplying: a cost of 20
  // per unit and 3 units in the range give 60.
  if (r->IsWork()) return r->GetStdCost() * DaysToUnit(w, r->GetStdCostUnit());
  return LPMaterialCost(assignment->GetUse(), w, assignment->GetManHours(LPUnitDays));
}

double CLPAssignmentManager::GetAssignmentCost(const CLPAssignment* assignment) const {
  CLPResource* r = assignment ? assignment->ResourceImpl() : nullptr;
  return r ? assignment->GetUse() * r->GetStdCost() : 0.0;
}

// Created at first use and then kept, so every recalculation of this manager draws on the same
// factory.
CLPAssignmentRecalcStrategyFactory& CLPAssignmentManager::GetRecalcStrategyFactory() {
  if (!factory_) factory_ = std::make_unique<CLPAssignmentRecalcStrategyFactory>(this);
  return *factory_;
}

// Does nothing until both task and resource are set, so a half-built assignment can be passed in.
// ResetDecorators comes before the Use calls, so that the settings of an earlier run do not mix
// with these.
void CLPAssignmentManager::RecalcAssignment(CLPAssignment* assignment, bool notify, bool editMode) {
  if (!assignment || !assignment->TaskImpl() || !assignment->ResourceImpl()) return;
  CLPAssignmentRecalcStrategy* s = GetRecalcStrategyFactory().GetStrategy(assignment);
  if (!s) return;
  s->ResetDecorators();
  s->UseGeneral(editMode);
  // Both flags are false, so the two zeros are fillers and not dates to keep to.
  s->UseCheckLink(false, false, 0, 0);
  s->SetNotify(notify);
  s->Recalc();
}

// For work assignments only. The link check is added only when at least one bound is given,
// whereas RecalcAssignment always adds it. True means that a recalculation ran, not that it
// altered anything.
bool CLPAssignmentManager::RecalcAssignmentWithLinks(CLPAssignment* assignment, bool notify,
                                                     double start, bool hasStart, double finish,
                                                     bool hasFinish) {
  if (!assignment || !assignment->IsWork() || !assignment->TaskImpl()) return false;
  CLPAssignmentRecalcStrategy* s = GetRecalcStrategyFactory().GetStrategy(assignment);
  if (!s) return false;
  s->ResetDecorators();
  s->UseGeneral(true);
  if (hasStart || hasFinish) s->UseCheckLink(hasStart, hasFinish, start, finish);
  s->SetNotify(notify);
  s->Recalc();
  return true;
}

void CLPAssignmentManager::ApplyAssignmentDates(CLPAssignment* assignment, bool hasStart,
                                                double start, bool hasFinish, double finish) {
  if (!assignment || !assignment->TaskImpl() || !assignment->ResourceImpl()) return;
  CLPAssignmentRecalcStrategy* s = GetRecalcStrategyFactory().GetStrategy(assignment);
  if (!s) return;
  s->ResetDecorators();
  s->UseSetSFD(hasStart, hasFinish, start, finish);
  // Material takes the dates without the link check.
  if (assignment->IsWork()) s->UseCheckLink(false, false, 0, 0);
  s->SetNotify(true);
  s->Recalc();
}

// Expects the order CollectAssignments produces, with material at the end. It walks from the back
// and stops at the first entry that is not material: W2 W1 M1 M2 handles M2, then M1, and ends at
// W1. A list in another order would be left too early.
void CLPAssignmentManager::RecalcMaterialAssignments(const std::vector<CLPAssignment*>& list) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    CLPResource* r = (*it)->ResourceImpl();
    if (!r || r->GetType() != LPMaterialResource) break;
    CLPAssignmentRecalcStrategy* s = GetRecalcStrategyFactory().GetStrategy(*it);
    if (!s) continue;
    s->ResetDecorators();
    s->UseGeneral(false);
    s->SetNotify(true);
    s->Recalc();
  }
}

// Puts work before material and tells whether there is any work. Work is inserted at the front and
// so comes out reversed, while material keeps its order: W1 M1 W2 M2 becomes W2 W1 M1 M2. An
// assignment without a resource goes with the material.
bool CLPAssignmentManager::CollectAssignments(ILPTask* task,
                                              std::vector<CLPAssignment*>& out) const {
  out.clear();
  bool work = false;
  std::vector<CLPAssignment*> material;
  for (CLPAssignment* a : AssignmentsOf(dynamic_cast<CLPTask*>(task))) {
    if (a->IsWork()) {
      out.insert(out.begin(), a);
      work = true;
    } else {
      material.push_back(a);
    }
  }
  out.insert(out.end(), material.begin(), material.end());
  return work;
}

// A date is tested only when its flag is set, so the unused one may hold anything. False means
// that a date was not finite or that the task has no work assignment; nothing has been changed
// then.
bool CLPAssignmentManager::SetAssignmentsDates(ILPTask* task, bool hasStart, double start,
                                               bool hasFinish, double finish) {
  if ((hasStart && !std::isfinite(start)) || (hasFinish && !std::isfinite(finish))) return false;
  std::vector<CLPAssignment*> list;
  if (!CollectAssignments(task, list)) return false;
  for (CLPAssignment* a : list) {
    if (a->IsWork()) ApplyAssignmentDates(a, hasStart, start, hasFinish, finish);
  }
  return true;
}

bool CLPAssignmentManager::SetAssignmentsStart(ILPTask* task, double start) {
  return SetAssignmentsDates(task, true, start, false, 0);
}

void CLPAssignmentManager::SetAssignmentsFinish(ILPTask* task, double finish) {
  SetAssignmentsDates(task, false, 0, true, finish);
}

void CLPAssignmentManager::SetAssignmentsStartFinish(ILPTask* task, double start, double finish) {
  SetAssignmentsDates(task, true, start, true, finish);
}

// Adds the duration to the start in each work resource's calendar and gives all of them the
// earliest finish found. If two calendars lead from the same start to days 15 and 17, both
// assignments are set to finish on 15. Without work or a calendar nothing happens.
void CLPAssignmentManager::SetAssignmentsStartDuration(ILPTask* task, double start, double days) {
  if (!std::isfinite(start) || !std::isfinite(days)) return;
  bool any = false;
  double earliest = 0.0;
  for (CLPAssignment* a : AssignmentsOf(dynamic_cast<CLPTask*>(task))) {
    if (!a->IsWork()) continue;
    const ILPCalendarMSGetData* cal = CalendarFor(a->ResourceImpl());
    if (!cal) continue;
    const double f = LPAddWork(*cal, start, days);
    // The flag marks the first finish found; comparing with the initial 0.0 instead would discard
    // later dates.
    if (!any || f < earliest) earliest = f;
    any = true;
  }
  if (any) SetAssignmentsDates(task, true, start, true, earliest);
}

void CLPAssignmentManager::SetAssignmentsDuration(ILPTask* task, double days) {
  if (task) SetAssignmentsStartDuration(task, task->GetDesignStartDate(), days);
}

ILPTask* CLPAssignmentManager::GetTaskOfAssignment(ILPAssignment* assignment) const {
  return assignment ? assignment->GetTask() : nullptr;
}

// Visits once per assignment. The list is a copy, so the visitor may add or delete assignments.
void CLPAssignmentManager::ForEachTaskOfResource(ILPResource* resource,
                                                 const std::function<void(ILPTask*)>& visit) const {
  for (CLPAssignment* a : AssignmentsOf(dynamic_cast<CLPResAssignObject*>(resource))) {
    if (CLPTask* t = a->TaskImpl()) visit(t);
  }
}

bool CLPAssignmentManager::HasWorkAssignment(ILPTask* task) const {
  for (CLPAssignment* a : AssignmentsOf(dynamic_cast<CLPTask*>(task))) {
    if (a->IsWork()) return true;
  }
  return false;
}

// Replaces what out held. The periods are grouped by assignment and ordered by start only within
// each group, so those of different resources can overlap.
void CLPAssignmentManager::GetWorkPeriods(ILPTask* task, std::vector<SLPWorkPeriod>& out) const {
  out.clear();
  for (CLPAssignment* a : AssignmentsOf(dynamic_cast<CLPTask*>(task))) {
    if (!a->IsWork()) continue;
    // The fields need no test: IsWork is true only if a resource was found through them.
    for (const auto& [start, value] : a->Fields()->periods) {
      out.push_back({start, value.finish, value.manHours});
    }
  }
}

double CLPAssignmentManager::GetAssignmentsCostInRange(ILPTask* task, double from,
                                                       double to) const {
  double sum = 0.0;
  for (CLPAssignment* a : AssignmentsOf(dynamic_cast<CLPTask*>(task))) {
    sum += GetAssignmentCostInRange(a, from, to);
  }
  return sum;
}

// Appends to ids without clearing it, so several tasks can be gathered into one list. A resource
// shared by their assignments is added once.
void CLPAssignmentManager::CollectCopyDependencies(ILPTask* task, std::vector<int32_t>& ids) const {
  for (CLPAssignment* a : AssignmentsOf(dynamic_cast<CLPTask*>(task))) {
    ids.push_back(a->GetID());
    CLPResource* r = a->ResourceImpl();
    if (r && std::find(ids.begin(), ids.end(), r->GetID()) == ids.end()) ids.push_back(r->GetID());
  }
}

namespace {

// Two resources count as the same when their texts, standard cost and settings agree.
bool SameResource(const CLPResource* a, const CLPResource* b) {
  return a->GetName() == b->GetName() && a->GetText2() == b->GetText2() &&
         a->GetEMail() == b->GetEMail() && a->GetStdCost() == b->GetStdCost() &&
         a->GetType() == b->GetType() && a->GetCostAccrual() == b->GetCostAccrual() &&
         a->GetStdCostUnit() == b->GetStdCostUnit();
}

}  // namespace

// Works in two passes: first the task's assignments are moved to matching resources, then the
// resources left behind are deleted. Deleting at once would change the resource list during the
// walk over it.
void CLPAssignmentManager::MergePastedResources(ILPTask* task) {
  auto* resources = LPManager<CLPResourceManager>(*this, ll_LPResourceManager);
  if (!resources) return;
  std::vector<CLPResource*> duplicates;
  for (CLPAssignment* a : AssignmentsOf(dynamic_cast<CLPTask*>(task))) {
    CLPResource* own = a->ResourceImpl();
    if (!own) continue;
    for (IteratorT<CLPResource*> it = resources->Resources(); !it.IsEnd(); it.Next()) {
      CLPResource* other = it.Get();
      if (!other || other == own || !SameResource(own, other)) continue;
      SetAssignmentResource(a, other);
      if (std::find(duplicates.begin(), duplicates.end(), own) == duplicates.end()) {
        duplicates.push_back(own);
      }
      // The first match is enough; the assignment no longer names the resource this walk compares
      // with.
      break;
    }
  }
  auto* calendars = LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
  for (CLPResource* r : duplicates) {
    // A resource that another assignment still names, perhaps on a different task, is kept.
    if (!AssignmentsOf(r).empty()) continue;
    // The pasted resource's own calendar goes with it: nothing would ever name it again.
    CLPCalendarMS* own = r->GetCalendarMS();
    resources->DeleteResource(r);
    if (own && calendars && own != calendars->Standard()) calendars->DeleteCalendar(own);
  }
}

// Accepts the set only if each assignment in it comes with both its task and its resource. An
// assignment and its task without the resource give false; a set with no assignments passes.
bool CLPAssignmentManager::CheckObjectsRead(const std::vector<int32_t>& ids,
                                            const SXParameterMap& parameters) {
  (void)parameters;
  CSXObjectManager* om = GetObjectManager();
  if (!om) return false;
  std::set<const CSXObject*> inSet;
  for (int32_t id : ids) inSet.insert(om->FindObject(id));
  for (int32_t id : ids) {
    auto* a = dynamic_cast<CLPAssignment*>(om->FindObject(id));
    if (!a) continue;
    const CSXObject* task = a->TaskImpl();
    const CSXObject* resource = a->ResourceImpl();
    // The null tests come first because the set itself may hold a null, from an id that found no
    // object.
    if (!task || !resource || !inSet.count(task) || !inSet.count(resource)) return false;
  }
  return true;
}

void CLPAssignmentManager::OnEndLoad() {
  // The references read are bound by now.
  ForgetIndex();
  const int32_t version = LPStoredVersion(*this);
  // Data before version 5 has no stored man-hours, so they are derived here, after loading, when
  // duration and use can both be read. From version 5 on the stored values stand.
  if (version < 0 || version >= 5) return;
  for (int32_t i = 0; i < GetListCount(); ++i) {
    CLPAssignment* a = GetListItem(i);
    if (!a) continue;
    InitManHours(a);
    RecalcAssignment(a, false, false);
  }
}

// Both sets belong to one group of events and start empty, so nothing from an earlier group is
// recalculated again.
int CLPAssignmentManager::OnEventsBegin(const Group& group) {
  (void)group;
  changedCalendars_.clear();
  toRecalc_.clear();
  return 0;
}

int CLPAssignmentManager::HandleEvent(Event& event) {
  switch (event.GetID()) {
    case LPEventID::ResourceDel:
    case LPEventID::TaskDel: {
      const bool byResource = event.GetID() == LPEventID::ResourceDel;
      auto* resource = byResource ? dynamic_cast<CLPResAssignObject*>(
                                        static_cast<CLPEventResourceDel&>(event).GetObject())
                                  : nullptr;
      auto* task = byResource
                       ? nullptr
                       : dynamic_cast<CLPTask*>(static_cast<CLPEventTaskDel&>(event).GetObject());
      // Asks for the list again after each deletion, because a deletion changes it. A null object
      // gives an empty list and ends the loop at once.
      for (;;) {
        std::vector<CLPAssignment*> left =
            byResource ? AssignmentsOf(resource) : AssignmentsOf(task);
        if (left.empty()) break;
        const size_t before = left.size();
        DeleteAssignment(left.front());
        // Stops unless the count has fallen. From 2 to 1 the loop goes on; if it stays at 2 the
        // deletion had no effect, and going on would never end.
        if ((byResource ? AssignmentsOf(resource) : AssignmentsOf(task)).size() >= before) break;
      }
      break;
    }
    case LPEventID::ResourceUpdateType: {
      auto* resource =
          dynamic_cast<CLPResource*>(static_cast<CLPEventResourceUpdateType&>(event).GetObject());
      if (!resource) break;
      for (CLPAssignment* a : AssignmentsOf(resource)) {
        // A percentage and a quantity cannot be carried over into each other, so the use starts
        // afresh: 100 percent for work, 1 for material.
        a->SetUse(resource->IsWork() ? 100.0 : 1.0);
        // Follows SetUse because it computes from the new use. It is needed even when the use was
        // already at that value and SetUse did nothing.
        InitManHours(a);
        // The set holds an assignment once, however often it is added in the group, and
        // OnEventsEnd does the recalculation.
        toRecalc_.insert(a);
      }
      break;
    }
    case LPEventID::CalendarMSUpdate: {
      auto* cal =
          dynamic_cast<CLPCalendarMS*>(static_cast<CLPEventCalendarMSUpdate&>(event).GetObject());
      // Only noted here; which assignments it touches is worked out once, at the end of the group.
      if (cal) changedCalendars_.insert(cal);
      break;
    }
    default:
      break;
  }
  return 0;
}

// Turns the collected calendars into assignments, adds them to those waiting after a type change,
// and recalculates each once.
int CLPAssignmentManager::OnEventsEnd(const Group& group) {
  (void)group;
  if (!changedCalendars_.empty()) {
    CLPCalendarMS* standard = StandardCalendar();
    for (int32_t i = 0; i < GetListCount(); ++i) {
      CLPAssignment* a = GetListItem(i);
      CLPResource* r = a ? a->ResourceImpl() : nullptr;
      CLPCalendarMS* cal = r && r->IsWork() ? r->GetCalendarMS() : nullptr;
      if (!cal) continue;
      // A change to the standard calendar also reaches resource calendars directly based on it,
      // although they posted no event of their own.
      const bool viaStandard =
          standard && changedCalendars_.count(standard) && cal->GetBaseCalendar() == standard;
      if (viaStandard || changedCalendars_.count(cal)) toRecalc_.insert(a);
    }
  }
  std::set<CLPAssignment*> run;
  // Moved to a local set, so that an assignment added while these run does not alter the set being
  // walked.
  run.swap(toRecalc_);
  for (CLPAssignment* a : run) {
    // An assignment may have been noted and then deleted within the same group, so it is tested
    // before use.
    if (!a->IsDeleted()) RecalcAssignment(a, true, true);
  }
  changedCalendars_.clear();
  return 0;
}
