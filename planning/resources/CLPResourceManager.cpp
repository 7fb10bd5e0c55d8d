/*
 * Keeps the ordered list of resources and carries out each change to one of them. A setter
 * compares first, opens an LPChange, fetches the fields again, writes, and then posts an event
 * that fits the kind of change. Costs and man-hours are not stored here: they are summed on
 * request from the assignment manager's figures for the resource's assignments. Overload is found
 * by handing the periods of those assignments to LPSweepLoad. Loading and copying are supported by
 * hooks that supply missing calendars, add calendars to a set of objects and announce resources
 * that were read.
 */
#include "planning/resources/CLPResourceManager.h"

#include <cmath>

#include "planning/calendar/CLPCalendarMS.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/LPFilterAlg.h"
#include "planning/task/CLPTask.h"

bool SLPResourceManagerFields::Equals(const SLPResourceManagerFields& o) const {
  if (!resources.Equals(o.resources, SXSameObjectID())) return false;
  return true;
}

SLPResourceManagerFields* CLPResourceManager::Fields() {
  return LPFieldsOf<CLPResourceManagerProp>(*this);
}

const SLPResourceManagerFields* CLPResourceManager::Fields() const {
  return const_cast<CLPResourceManager*>(this)->Fields();
}

CLPCalendarManagerMS* CLPResourceManager::Calendars() const {
  return LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
}

CLPAssignmentManager* CLPResourceManager::Assignments() const {
  return LPManager<CLPAssignmentManager>(*this, ll_LPAssignmentManager);
}

void CLPResourceManager::Serialize(CSXArch& ar) {
  // Nothing is stored for the manager itself, since resources enter the list through
  // RegisterResource when they attach. Data of version 1 or older still holds a reference list,
  // which has to be read to move the archive past it and is then dropped.
  if (ar.IsStoring() || LPStoredVersion(*this) > 1) return;
  std::vector<int32_t> dropped;
  ar.ReadObjectRefVector(dropped);
}

void CLPResourceManager::GetCreators(SXCreatorMap& creators) {
  // Links the class ID to its factory, the same ID that AddResource passes to CreateObject.
  creators.emplace(ll_LPResource, &CLPResource::Create);
}

int32_t CLPResourceManager::GetListCount() const {
  const SLPResourceManagerFields* f = Fields();
  return f ? static_cast<int32_t>(f->resources.size()) : 0;
}

CLPResource* CLPResourceManager::GetListItem(int32_t index) const {
  const SLPResourceManagerFields* f = Fields();
  // An index outside the list gives null, and a reference inside it may also resolve to null, so
  // callers test the result in both cases.
  if (!f || index < 0 || index >= static_cast<int32_t>(f->resources.size())) return nullptr;
  return f->resources[static_cast<size_t>(index)].Get();
}

IteratorT<ILPResource*> CLPResourceManager::GetResources() const {
  // The second argument is the step: 1 walks from the first resource to the last, -1 the other
  // way.
  return IteratorT<ILPResource*>(new CLPListAlgT<ILPResource*, CLPResourceManager>(this, 1));
}

IteratorT<ILPResource*> CLPResourceManager::GetResourcesBackward() const {
  return IteratorT<ILPResource*>(new CLPListAlgT<ILPResource*, CLPResourceManager>(this, -1));
}

IteratorT<CLPResource*> CLPResourceManager::Resources() const {
  return IteratorT<CLPResource*>(new CLPListAlgT<CLPResource*, CLPResourceManager>(this, 1));
}

// Called from CLPResource::Attach. A resource whose ID is already listed is left where it is, so
// attaching again creates no duplicate and does not change the order.
void CLPResourceManager::RegisterResource(CLPResource* resource) {
  SLPResourceManagerFields* f = Fields();
  if (!f || !resource) return;
  for (const auto& ref : f->resources) {
    if (ref.GetID() == resource->GetID()) return;
  }
  f->resources.emplace_back(resource);
}

int32_t CLPResourceManager::GetIndex(const CLPResource* resource) const {
  for (int32_t i = 0; i < GetListCount(); ++i) {
    // Compared by ID rather than by address. A null or unlisted resource ends in -1, and entries
    // that resolve to null are passed over but still count as positions.
    if (resource && GetListItem(i) && GetListItem(i)->GetID() == resource->GetID()) return i;
  }
  return -1;
}

// Creates a resource inside one LPChange, which also covers the calendar. Null comes back when
// there is no object manager or the object could not be created with its fields.
ILPResource* CLPResourceManager::AddResource(int32_t type, bool ownCalendar) {
  CSXObjectManager* om = GetObjectManager();
  if (!om) return nullptr;
  LPChange change(*this);
  auto* resource = dynamic_cast<CLPResource*>(om->CreateObject(ll_LPResource));
  SLPResourceFields* f = resource ? resource->Fields() : nullptr;
  if (!f) return nullptr;
  // Set directly and before the add event, so listeners already see the final type and get no
  // separate type change.
  f->type = type;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostResourceAdd(resource);
  if (ownCalendar && Calendars()) {
    // Goes through SetResourceCalendar, so the calendar takes the resource's name and an update
    // event follows the add event. If no calendar was created, null equals the current value and
    // nothing happens.
    resource->SetCalendarMS(dynamic_cast<CLPCalendarMS*>(Calendars()->CreateResourceCalendar()));
  }
  return resource;
}

void CLPResourceManager::DeleteResource(ILPResource* resource) {
  auto* impl = dynamic_cast<CLPResource*>(resource);
  SLPResourceManagerFields* f = Fields();
  if (!impl || !f) return;
  for (size_t i = 0; i < f->resources.size(); ++i) {
    // The list is searched by ID; a resource that is not found leaves everything unchanged and
    // opens no change.
    if (f->resources[i].GetID() != impl->GetID()) continue;
    LPChange change(*this);
    // Fetched again inside the step, so that the step records the change.
    f = Fields();
    if (!f) return;
    f->resources.erase(f->resources.begin() + static_cast<std::ptrdiff_t>(i));
    // Removal from the list and the deletion mark share one LPChange, so neither is recorded
    // without the other. The event comes last and still receives the object.
    impl->MarkDeleted();
    if (CLPEventManager* ev = LPEvents(*this)) ev->PostResourceDel(impl);
    return;
  }
}

void CLPResourceManager::SetResourceCalendar(CLPResource* resource, CLPCalendarMS* calendar) {
  SLPResourceFields* f = resource ? resource->Fields() : nullptr;
  // Setting the same calendar again stops here, before a change is opened, and so does null on a
  // resource that has none.
  if (!f || f->calendar.Get() == calendar) return;
  LPChange change(*this);
  // The first pointer served only for the comparison; after the change is opened, the write has to
  // go through a freshly fetched one.
  f = resource->Fields();
  if (!f) return;
  f->calendar.Set(calendar);
  // A calendar carries the name of its resource. SetResourceName keeps the two equal on later
  // renames.
  if (calendar) calendar->SetName(f->name);
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostResourceUpdate(resource);
}

// Written out instead of using SetValue, because the calendar's name has to follow within the same
// change.
void CLPResourceManager::SetResourceName(CLPResource* resource, const SXString& name) {
  SLPResourceFields* f = resource ? resource->Fields() : nullptr;
  if (!f || f->name == name) return;
  LPChange change(*this);
  f = resource->Fields();
  if (!f) return;
  f->name = name;
  if (CLPCalendarMS* calendar = f->calendar.Get()) calendar->SetName(name);
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostResourceUpdate(resource);
}

namespace {

// The setter rule: nothing when equal; else a bracket, the value and the event.
template <class T, class Post>
void SetValue(CLPResourceManager& m, CLPResource* resource, T SLPResourceFields::*field,
              const T& value, Post post) {
  SLPResourceFields* f = resource ? resource->Fields() : nullptr;
  if (!f || f->*field == value) return;
  LPChange change(m);
  f = resource->Fields();
  if (!f) return;
  f->*field = value;
  if (CLPEventManager* ev = LPEvents(m)) post(*ev, resource);
}

}  // namespace

void CLPResourceManager::SetResourceText1(CLPResource* r, const SXString& text) {
  SetValue(*this, r, &SLPResourceFields::text1, text,
           [](CLPEventManager& ev, CLPResource* x) { ev.PostResourceUpdate(x); });
}

void CLPResourceManager::SetResourceText2(CLPResource* r, const SXString& text) {
  SetValue(*this, r, &SLPResourceFields::text2, text,
           [](CLPEventManager& ev, CLPResource* x) { ev.PostResourceUpdate(x); });
}

void CLPResourceManager::SetResourceEMail(CLPResource* r, const SXString& text) {
  SetValue(*this, r, &SLPResourceFields::email, text,
           [](CLPEventManager& ev, CLPResource* x) { ev.PostResourceUpdate(x); });
}

void CLPResourceManager::SetResourceType(CLPResource* r, int32_t type) {
  // Type, cost and accrual have events of their own, so listeners can tell them from a plain text
  // update.
  SetValue(*this, r, &SLPResourceFields::type, type,
           [](CLPEventManager& ev, CLPResource* x) { ev.PostResourceUpdateType(x); });
}

void CLPResourceManager::SetResourceStdCost(CLPResource* r, double cost) {
  // NaN is unequal even to itself, so the equality test in SetValue would let it through each
  // time. An infinite or NaN cost would also make the saved resource fail on loading.
  if (!std::isfinite(cost)) return;
  SetValue(*this, r, &SLPResourceFields::stdCost, cost,
           [](CLPEventManager& ev, CLPResource* x) { ev.PostResourceUpdateStdCost(x); });
}

void CLPResourceManager::SetResourceStdCostUnit(CLPResource* r, int32_t unit) {
  // The unit shares the event of the standard cost, as the cost figure can only be read together
  // with its unit.
  SetValue(*this, r, &SLPResourceFields::stdCostUnit, unit,
           [](CLPEventManager& ev, CLPResource* x) { ev.PostResourceUpdateStdCost(x); });
}

void CLPResourceManager::SetResourceCostAccrual(CLPResource* r, int32_t accrual) {
  SetValue(*this, r, &SLPResourceFields::costAccrual, accrual,
           [](CLPEventManager& ev, CLPResource* x) { ev.PostResourceUpdateCostAccrual(x); });
}

// Gives a calendar to each listed resource that came out of loading without one. The type is not
// tested, so material resources get one as well. Existing calendars are left alone.
void CLPResourceManager::OnEndLoad() {
  CLPCalendarManagerMS* calendars = Calendars();
  if (!calendars) return;
  for (int32_t i = 0; i < GetListCount(); ++i) {
    CLPResource* r = GetListItem(i);
    if (r && !r->GetCalendarMS()) {
      r->SetCalendarMS(dynamic_cast<CLPCalendarMS*>(calendars->CreateResourceCalendar()));
    }
  }
}

void CLPResourceManager::AddDependentObjects(SXDependentObjects& record) {
  // The count is taken before the loop because the loop appends to the same vector: with 3 ids at
  // the start, only those 3 are visited and the calendars added behind them are not. Access by
  // index also stays valid when push_back moves the storage.
  const size_t count = record.ids.size();
  for (size_t i = 0; i < count; ++i) {
    auto* r = dynamic_cast<CLPResource*>(record.objectManager.FindObject(record.ids[i]));
    // Only resources that belong to the record's own object manager contribute their calendar.
    if (!r || r->GetObjectManager() != &record.objectManager) continue;
    if (CLPCalendarMS* calendar = r->GetCalendarMS()) record.ids.push_back(calendar->GetID());
  }
}

void CLPResourceManager::OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) {
  (void)parameters;
  CSXObjectManager* om = GetObjectManager();
  CLPEventManager* ev = LPEvents(*this);
  if (!om || !ev) return;
  for (int32_t id : ids) {
    // IDs of other kinds of object fail the cast and are skipped, so the list may be mixed.
    // Listeners get the same event as for a resource made by AddResource.
    if (auto* r = dynamic_cast<CLPResource*>(om->FindObject(id))) ev->PostResourceAdd(r);
  }
}

namespace {

// Adds up f over the assignments; an empty list gives 0.
template <class F>
double SumOver(const std::vector<CLPAssignment*>& list, F f) {
  double sum = 0.0;
  for (CLPAssignment* a : list) sum += f(a);
  return sum;
}

// Tells whether an assignment counts for a project. Its task needs a tree item there, and unless
// includeAll is set that item must be the main one. A task shown in projects A and B with its main
// item in A therefore counts for B only with includeAll.
bool InProject(const CLPAssignment* a, ILPProject* project, bool includeAll) {
  CLPTask* task = a->TaskImpl();
  ILPTreeItem* item = task ? task->GetTreeItemInProject(project) : nullptr;
  if (!item) return false;
  auto* impl = dynamic_cast<CLPTreeItem*>(item);
  return includeAll || (impl && impl->IsMain());
}

}  // namespace

double CLPResourceManager::GetResourceCostInProject(const CLPResource* r, double from, double to,
                                                    ILPProject* project, bool includeAll) const {
  CLPAssignmentManager* am = Assignments();
  if (!am || !project) return 0.0;
  return SumOver(am->AssignmentsOf(r), [&](CLPAssignment* a) {
    // An assignment outside the project adds 0 instead of being filtered out, so one pass over the
    // list is enough.
    return InProject(a, project, includeAll) ? am->GetAssignmentCostInRange(a, from, to) : 0.0;
  });
}

double CLPResourceManager::GetResourceCostOnTask(const CLPResource* r, double from, double to,
                                                 ILPTask* task) const {
  CLPAssignmentManager* am = Assignments();
  // The const_cast is there only because FindAssignment takes a non-const resource. No manager or
  // no assignment between the two leaves a null pointer, and the result is 0.
  auto* a = am ? dynamic_cast<CLPAssignment*>(am->FindAssignment(const_cast<CLPResource*>(r), task))
               : nullptr;
  return a ? am->GetAssignmentCostInRange(a, from, to) : 0.0;
}

double CLPResourceManager::GetResourceCost(const CLPResource* r, double from, double to) const {
  CLPAssignmentManager* am = Assignments();
  if (!am) return 0.0;
  // Sums over the resource's assignments in whatever project their tasks lie, with no main-item
  // test.
  return SumOver(am->AssignmentsOf(r),
                 [&](CLPAssignment* a) { return am->GetAssignmentCostInRange(a, from, to); });
}

double CLPResourceManager::GetResourceManHoursInProject(const CLPResource* r, double from,
                                                        double to, ILPProject* project,
                                                        bool includeAll) const {
  CLPAssignmentManager* am = Assignments();
  if (!am || !project) return 0.0;
  return SumOver(am->AssignmentsOf(r), [&](CLPAssignment* a) {
    // Uses the same membership rule as the cost query, so cost and hours for one project cover the
    // same assignments.
    return InProject(a, project, includeAll) ? am->GetAssignmentManHoursInRange(a, from, to) : 0.0;
  });
}

double CLPResourceManager::GetResourceManHoursOnTask(const CLPResource* r, double from, double to,
                                                     ILPTask* task) const {
  CLPAssignmentManager* am = Assignments();
  auto* a = am ? dynamic_cast<CLPAssignment*>(am->FindAssignment(const_cast<CLPResource*>(r), task))
               : nullptr;
  return a ? am->GetAssignmentManHoursInRange(a, from, to) : 0.0;
}

double CLPResourceManager::GetResourceManHours(const CLPResource* r, double from, double to) const {
  CLPAssignmentManager* am = Assignments();
  if (!am) return 0.0;
  return SumOver(am->AssignmentsOf(r),
                 [&](CLPAssignment* a) { return am->GetAssignmentManHoursInRange(a, from, to); });
}

// Collects the load sources of one resource and lets LPSweepLoad judge them between from and to. A
// null or material resource, or a missing assignment manager, gives false and leaves points
// untouched.
bool CLPResourceManager::Sweep(const CLPResource* r, double from, double to,
                               std::map<double, SLPLoadPoint>* points) const {
  CLPAssignmentManager* am = Assignments();
  if (!r || !r->IsWork() || !am) return false;
  std::vector<SLPLoadSource> sources;
  for (CLPAssignment* a : am->AssignmentsOf(r)) {
    CLPTask* task = a->TaskImpl();
    // Phases add nothing to the load here, although the cost and man-hour sums above do not leave
    // them out.
    if (!task || task->IsPhase()) continue;
    // Holds the address of the assignment's periods, not a copy, so the assignments must not
    // change until the sweep is done.
    sources.push_back({task, &a->Fields()->periods});
  }
  return LPSweepLoad(sources, from, to, points);
}

bool CLPResourceManager::IsResourceOverallocated(const CLPResource* r, double from,
                                                 double to) const {
  // Without a point map only the yes-or-no answer is wanted.
  return Sweep(r, from, to, nullptr);
}

// Builds the load list over the span of all projects: the earliest design start to the latest
// design finish of their root tasks. Projects from 10 to 20 and from 15 to 30 give a sweep from 10
// to 30.
bool CLPResourceManager::GetResourceOverallocations(const CLPResource* r,
                                                    std::vector<SLPResourceLoadPeriod>& out) const {
  out.clear();
  if (!r || !r->IsWork()) return false;
  double from = 0.0;
  double to = 0.0;
  if (auto* projects = LPManager<CLPProjectManager>(*this, ll_LPProjectManager)) {
    for (IteratorT<CLPProject*> it = projects->Projects(); !it.IsEnd(); it.Next()) {
      ILPTask* root = it.Get() ? it.Get()->GetRootTask() : nullptr;
      if (!root) continue;
      const double s = root->GetDesignStartDate();
      const double f = root->GetDesignFinishDate();
      // Both bounds at 0 mean that no range has been taken yet. Without this case the initial 0
      // would win each std::min and pull the start down to 0.
      if (from == 0.0 && to == 0.0) {
        from = s;
        to = f;
      } else {
        from = std::min(from, s);
        to = std::max(to, f);
      }
    }
  }
  std::map<double, SLPLoadPoint> points;
  const bool overloaded = Sweep(r, from, to, &points);
  // Points are keyed by time, so each period ends where the next begins and the last one ends at
  // the end of the range. Points at 10 and 12 with an end of 30 become 10 to 12 and 12 to 30.
  for (auto it = points.begin(); it != points.end(); ++it) {
    auto next = std::next(it);
    out.push_back(
        {it->first, next == points.end() ? to : next->first, it->second.load, it->second.active});
  }
  // The answer comes from the sweep, not from the list, which also takes in points whose load is
  // within the limit if the sweep reports them.
  return overloaded;
}
