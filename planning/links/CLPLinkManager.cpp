/*
 * Owns the ordered list of links and is the place where they are added, changed and deleted. An
 * edit is checked first, then made inside an LPChange step and announced through the event
 * manager. Lookups by task use an index of list positions, rebuilt on demand when its revision
 * differs from that of the current snapshot. The manager also listens to planning events: deleted
 * tasks take their links along, while moved tasks are collected during an event group and the
 * links their move has broken are deleted when the group ends.
 */
#include "planning/links/CLPLinkManager.h"

#include <cmath>
#include <set>

#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/calendar/LPWorkingTime.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/links/CLPDependencyManager.h"
#include "planning/links/CLPLinkCycleCheckerEx.h"
#include "planning/links/LPTaskRelations.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "planning/tree/CLPTreeItemManager.h"

namespace {

using CLinkAlgFull = CLPListAlgT<ILPLink*, CLPLinkManager>;

// The links whose from task (mode 0), to task (1) or either (2) is the given task.
template <class T>
class CLinkAlgByMasterSlaveTaskT : public CLPListAlgT<T, CLPLinkManager> {
 public:
  using Base = CLPListAlgT<T, CLPLinkManager>;
  CLinkAlgByMasterSlaveTaskT(const CLPLinkManager* m, int32_t dir, ILPTask* task, int32_t mode)
      : Base(m, dir), task_(task), mode_(mode) {
    // The first match is sought here and not in the base constructor, where a virtual call would
    // not yet reach this Matches and task_ would not be set.
    this->SkipUnmatched();
  }
  CLinkAlgByMasterSlaveTaskT* Clone() const override {
    return new CLinkAlgByMasterSlaveTaskT(*this);
  }

 protected:
  bool Matches(int32_t index) const override {
    CLPLink* link = this->source_->GetListItem(index);
    if (!link) return false;
    const bool from = link->GetFrom() == task_;
    const bool to = link->GetTo() == task_;
    return mode_ == 0 ? from : mode_ == 1 ? to : (from || to);
  }

 private:
  ILPTask* task_;
  int32_t mode_;
};
using CLinkAlgByMasterSlaveTask = CLinkAlgByMasterSlaveTaskT<ILPLink*>;

}  // namespace

bool SLPLinkManagerFields::Equals(const SLPLinkManagerFields& o) const {
  // The revision also changes when a link gets a new end, which leaves the list of IDs the same.
  if (revision != o.revision) return false;
  if (!links.Equals(o.links, SXSameObjectID())) return false;
  return true;
}

CLPLinkManager::CLPLinkManager(CSXContext* context) : CSXKernelManager(context) {
  using E = CSXEventT<CSXEventEnum>;
  // A deleted task loses its links outright. A deleted tree item may be just one of several places
  // showing the task, so links whose ends still have a project in common survive.
  Subscribe(LPEventID::TaskDel, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventTaskDel*>(&e)) DeleteLinksOf(ev->GetObject(), false);
    return 0;
  });
  Subscribe(LPEventID::TreeItemDel, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventTreeItemDel*>(&e)) DeleteLinksOf(ev->GetTask(), true);
    return 0;
  });
  auto mark = [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventTreeItem*>(&e)) MarkMoved(ev->GetObject());
    return 0;
  };
  Subscribe(LPEventID::TreeItemShiftLeft, mark);
  Subscribe(LPEventID::TreeItemShiftRight, mark);
  Subscribe(LPEventID::TreeItemChangeParent, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventTreeItem*>(&e);
    auto* item = ev ? dynamic_cast<CLPTreeItem*>(ev->GetObject()) : nullptr;
    // An item deleted by the time the event arrives is not marked as moved.
    if (item && !item->IsDeleted()) MarkMoved(item);
    return 0;
  });
}

SLPLinkManagerFields* CLPLinkManager::Fields() {
  return LPFieldsOf<CLPLinkManagerProp>(*this);
}

const SLPLinkManagerFields* CLPLinkManager::Fields() const {
  return const_cast<CLPLinkManager*>(this)->Fields();
}

void CLPLinkManager::Serialize(CSXArch& ar) {
  // Newer versions store nothing here, since links enter the list through RegisterLink when they
  // attach. The list in old files is still read, to move past it, and then discarded.
  if (ar.IsStoring() || LPStoredVersion(*this) > 1) return;
  std::vector<int32_t> dropped;
  ar.ReadObjectRefVector(dropped);
}

void CLPLinkManager::Attach() {
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->AttachListener(this);
}

void CLPLinkManager::GetCreators(SXCreatorMap& creators) {
  creators.emplace(ll_LPLink, &CLPLink::Create);
  creators.emplace(ll_LPLinkCycleCheckerEx, &CLPLinkCycleCheckerEx::Create);
}

void CLPLinkManager::OnRegistered() {
  if (CSXObjectManager* om = GetObjectManager()) {
    om->AddSingleInstanceClass(ll_LPLinkCycleCheckerEx);
    // checker_ is still null during this call, so Create makes a new checker. Later creations find
    // this one through GetCycleChecker.
    checker_ = dynamic_cast<CLPLinkCycleCheckerEx*>(om->CreateObject(ll_LPLinkCycleCheckerEx));
  }
}

bool CLPLinkManager::CheckObjectsRead(const std::vector<int32_t>& ids,
                                      const SXParameterMap& parameters) {
  (void)parameters;
  CSXObjectManager* om = GetObjectManager();
  if (!om) return false;
  // The tasks are gathered in a pass of their own because a link may come before its tasks in the
  // ID list. A link is accepted only if both ends were read in the same set, so one leading to a
  // task outside it fails the whole check.
  std::set<const ILPTask*> tasks;
  for (int32_t id : ids) {
    if (auto* task = dynamic_cast<ILPTask*>(om->FindObject(id))) tasks.insert(task);
  }
  for (int32_t id : ids) {
    auto* link = dynamic_cast<CLPLink*>(om->FindObject(id));
    if (!link) continue;
    ILPTask* from = link->GetFrom();
    ILPTask* to = link->GetTo();
    if (!from || !to || from == to || !tasks.count(from) || !tasks.count(to)) return false;
  }
  return true;
}

void CLPLinkManager::OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) {
  (void)parameters;
  InvalidateLinkIndex();
  CSXObjectManager* om = GetObjectManager();
  CLPEventManager* ev = LPEvents(*this);
  if (!om || !ev) return;
  for (int32_t id : ids) {
    auto* link = dynamic_cast<CLPLink*>(om->FindObject(id, true));
    // Links that were read did not pass through AddLink, so their add events are posted here.
    if (link && link->IsKindOf(ll_LPLink)) ev->PostLinkAdd(link);
  }
}

int32_t CLPLinkManager::GetListCount() const {
  const SLPLinkManagerFields* f = Fields();
  return f ? static_cast<int32_t>(f->links.size()) : 0;
}

CLPLink* CLPLinkManager::GetListItem(int32_t index) const {
  const SLPLinkManagerFields* f = Fields();
  if (!f || index < 0 || index >= static_cast<int32_t>(f->links.size())) return nullptr;
  return f->links[static_cast<size_t>(index)].Get();
}

IteratorT<CLPLink*> CLPLinkManager::Links() const {
  return IteratorT<CLPLink*>(new CLPListAlgT<CLPLink*, CLPLinkManager>(this, 1));
}

void CLPLinkManager::StampRevision(CLPLink* appended) {
  SLPLinkManagerFields* f = Fields();
  if (!f) return;
  // A link that got its ends at the end of the list is added to a current index in place, so
  // that adding many links does not rebuild it every time; any other change rebuilds it.
  const bool follow = appended && indexValid_ && indexRevision_ == f->revision;
  // The counter lives outside the snapshot, so an undo does not wind it back. If revision 5 is
  // undone to 4, the next change becomes 6, and an index built for 5 is not mistaken for it.
  f->revision = ++nextRevision_;
  if (!follow) return;
  const int32_t last = GetListCount() - 1;
  if (last < 0 || GetListItem(last) != appended) return;
  auto add = [last](std::vector<int32_t>& positions) {
    // One link can be stamped twice, by RegisterLink and again by AddLink once its ends are set.
    // Comparing with the last position keeps it from being entered twice.
    if (positions.empty() || positions.back() != last) positions.push_back(last);
  };
  if (const ILPTask* to = appended->GetTo()) add(into_[to]);
  if (const ILPTask* from = appended->GetFrom()) add(from_[from]);
  indexRevision_ = f->revision;
}

const std::unordered_map<const ILPTask*, std::vector<int32_t>>& CLPLinkManager::Index(
    bool into) const {
  const SLPLinkManagerFields* f = Fields();
  const int64_t revision = f ? f->revision : -1;
  // An undo brings back an older revision, which also counts as a mismatch: an index at 6 is
  // rebuilt when the snapshot returns to 5. Both maps are rebuilt together because they share one
  // revision. Positions are added in ascending order, so lookups return links in list order. The
  // returned reference should not be held across a change to the links.
  if (!indexValid_ || indexRevision_ != revision) {
    into_.clear();
    from_.clear();
    const int32_t count = GetListCount();
    for (int32_t i = 0; i < count; ++i) {
      CLPLink* link = GetListItem(i);
      if (!link) continue;
      if (const ILPTask* to = link->GetTo()) into_[to].push_back(i);
      if (const ILPTask* from = link->GetFrom()) from_[from].push_back(i);
    }
    indexRevision_ = revision;
    indexValid_ = true;
  }
  return into ? into_ : from_;
}

// Positions are appended and earlier content is kept, so a caller can gather the links of several
// tasks in one vector. A null task adds nothing.
void CLPLinkManager::CollectLinksInto(const ILPTask* task, std::vector<int32_t>& positions) const {
  const auto& index = Index(true);
  auto it = task ? index.find(task) : index.end();
  if (it != index.end()) positions.insert(positions.end(), it->second.begin(), it->second.end());
}

bool CLPLinkManager::MayLinkIntoPhase(size_t limit) const {
  const auto& index = Index(true);
  // The limit bounds the cost of the scan. With a limit of 100 and links into 101 different tasks,
  // the answer is true without looking at any of them. True therefore means "possibly", while
  // false is certain.
  if (index.size() > limit) return true;
  for (const auto& [task, positions] : index) {
    if (task && task->GetSubtaskCount() > 0) return true;
  }
  return false;
}

void CLPLinkManager::CollectLinksFrom(const ILPTask* task, std::vector<int32_t>& positions) const {
  const auto& index = Index(false);
  auto it = task ? index.find(task) : index.end();
  if (it != index.end()) positions.insert(positions.end(), it->second.begin(), it->second.end());
}

IteratorT<ILPLink*> CLPLinkManager::GetLinks() const {
  return IteratorT<ILPLink*>(new CLinkAlgFull(this, 1));
}

IteratorT<ILPLink*> CLPLinkManager::GetLinksBackward() const {
  return IteratorT<ILPLink*>(new CLinkAlgFull(this, -1));
}

IteratorT<ILPLink*> CLPLinkManager::GetTaskLinks(ILPTask* task, int32_t mode) const {
  return IteratorT<ILPLink*>(new CLinkAlgByMasterSlaveTask(this, 1, task, mode));
}

IteratorT<ILPLink*> CLPLinkManager::GetTaskLinksBackward(ILPTask* task, int32_t mode) const {
  return IteratorT<ILPLink*>(new CLinkAlgByMasterSlaveTask(this, -1, task, mode));
}

void CLPLinkManager::ForEachLink(
    const std::function<void(int32_t, ILPTask*, ILPTask*)>& visit) const {
  for (int32_t i = 0; i < GetListCount(); ++i) {
    if (CLPLink* link = GetListItem(i)) visit(link->GetID(), link->GetFrom(), link->GetTo());
  }
}

ILPTask* CLPLinkManager::GetFromTask(ILPLink* link) const {
  return link ? link->GetFrom() : nullptr;
}

ILPTask* CLPLinkManager::GetToTask(ILPLink* link) const {
  return link ? link->GetTo() : nullptr;
}

int32_t CLPLinkManager::CheckPlacement(ILPTreeItem* target, ILPTask* task) {
  if (!checker_) return 0;
  return checker_->CheckPlacement(dynamic_cast<const CLPTreeItem*>(target), task);
}

// The type is ignored, so a second link of another type between the same two tasks counts as a
// duplicate. A link in the opposite direction does not.
ILPLink* CLPLinkManager::FindLink(ILPTask* from, ILPTask* to, int32_t type) const {
  (void)type;
  if (!from || !to) return nullptr;
  std::vector<int32_t> positions;
  CollectLinksFrom(from, positions);
  for (int32_t i : positions) {
    CLPLink* link = GetListItem(i);
    if (link && link->GetFrom() == from && link->GetTo() == to) return link;
  }
  return nullptr;
}

int32_t CLPLinkManager::CheckLink(ILPTask* from, ILPTask* to, int32_t type, CLPLink* link) {
  // The duplicate test must stay first: SetLinkType relies on finding its own link here before the
  // project and cycle tests are reached.
  if (FindLink(from, to, type)) return LPLinkDuplicate;
  bool shared = false;
  if (ILPTreeItem* own = from ? from->GetTreeItem() : nullptr) {
    auto hit = [&](ILPTreeItem* item) {
      return item && to && to->GetTreeItemInProject(LPProjectOfItem(item)) != nullptr;
    };
    // The ends need one project where both appear, and any placement of the predecessor will do.
    // If from lives on page A and is also placed on page B, while to appears only on B, the first
    // test fails and the placement on B succeeds.
    shared = hit(own);
    for (int32_t i = 0; !shared && i < own->GetPlacementCount(); ++i) {
      shared = hit(own->GetPlacement(i));
    }
  }
  if (!shared) return LPLinkNoProject;
  return checker_ ? checker_->CheckLink(from, to, type, link) : LPLinkAccepted;
}

double CLPLinkManager::UnitToDays(double value, int32_t unit) const {
  auto* calendars = LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
  return calendars ? calendars->UnitToDays(value, unit) : value;
}

double CLPLinkManager::DaysToUnit(double days, int32_t unit) const {
  auto* calendars = LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
  return calendars ? calendars->DaysToUnit(days, unit) : days;
}

int32_t CLPLinkManager::AddLink(ILPTask* from, ILPTask* to, int32_t type, double lag, int32_t unit,
                                bool inUnit) {
  if (!from || !to) return LPLinkNullTask;
  CLPTask* fromImpl = LPTaskImpl(from);
  CLPTask* toImpl = LPTaskImpl(to);
  if (!fromImpl || !toImpl) return LPLinkNullTask;
  // Converted first, because both CheckLag and the stored field expect days.
  if (inUnit) lag = UnitToDays(lag, unit);
  if (CheckLag(from, type, lag) != LPLinkAccepted) return LPLinkBadLag;
  const int32_t code = CheckLink(from, to, type, nullptr);
  if (code != LPLinkAccepted) return code;
  CSXObjectManager* om = GetObjectManager();
  if (!om) return LPLinkAccepted;
  // The step is opened after the checks, so a refused link leaves no step behind.
  LPChange change(*this);
  auto* link = dynamic_cast<CLPLink*>(om->CreateObject(ll_LPLink));
  SLPLinkFields* f = link ? link->Fields() : nullptr;
  if (!f) return LPLinkAccepted;
  f->from.Set(fromImpl);
  f->to.Set(toImpl);
  f->type = type;
  f->lag = lag;
  f->lagUnit = unit;
  // The ends must be set by now, since StampRevision reads them to enter the link in the index.
  StampRevision(link);
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostLinkAdd(link);
  // Inside a batch this adds the link's edges to the copied graph, so that the next check sees
  // them. Outside a batch it does nothing.
  if (checker_) checker_->LinkAdded(fromImpl, toImpl, link);
  return LPLinkAccepted;
}

CLPLinkManager::LinkBatch::LinkBatch(CLPLinkManager* links)
    : checker_(links ? links->checker_ : nullptr) {
  // An inner batch leaves the outer one to end it.
  if (checker_ && !checker_->BeginLinkBatch()) checker_ = nullptr;
}

CLPLinkManager::LinkBatch::~LinkBatch() {
  if (checker_) checker_->EndLinkBatch();
}

// The type must match here, unlike in FindLink. The first match in list order is deleted, and the
// call does nothing when there is none.
void CLPLinkManager::DeleteLink(ILPTask* from, ILPTask* to, int32_t type) {
  SLPLinkManagerFields* f = Fields();
  if (!from || !to || !f) return;
  for (size_t i = 0; i < f->links.size(); ++i) {
    CLPLink* link = f->links[i].Get();
    if (!link || link->GetFrom() != from || link->GetTo() != to || link->GetType() != type) {
      continue;
    }
    LPChange change(*this);
    // Fetched again inside the step, so that the step records the change.
    f = Fields();
    if (!f) return;
    f->links.erase(f->links.begin() + static_cast<std::ptrdiff_t>(i));
    StampRevision();
    link->MarkDeleted();
    // The ends are passed along because a deleted link no longer has fields to read them from.
    if (CLPEventManager* ev = LPEvents(*this)) ev->PostLinkDel(link, from, to);
    return;
  }
}

void CLPLinkManager::RegisterLink(CLPLink* link) {
  SLPLinkManagerFields* f = Fields();
  if (!f || !link) return;
  for (const auto& ref : f->links) {
    // Compared by ID over the whole list. A repeated registration leaves both the list and the
    // revision as they were.
    if (ref.GetID() == link->GetID()) return;
  }
  f->links.emplace_back(link);
  StampRevision(link);
}

// Gives the link a new predecessor. A null task shares no project with the other end and comes
// back as LPLinkNoProject, so a set end cannot be cleared this way.
int32_t CLPLinkManager::SetLinkFrom(CLPLink* link, ILPTask* task) {
  SLPLinkFields* f = link ? link->Fields() : nullptr;
  if (!f || task == link->GetFrom()) return LPLinkAccepted;
  const int32_t code = CheckLink(task, link->GetTo(), f->type, link);
  if (code != LPLinkAccepted) return code;
  LPChange change(*this);
  f = link->Fields();
  if (!f) return LPLinkAccepted;
  ILPTask* old = link->GetFrom();
  // The event carries both the old and the new task, so the old one is read before the field is
  // overwritten.
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostLinkUpdateFrom(link, old, task);
  f->from.Set(LPTaskImpl(task));
  // Called without the link, which forces an index rebuild: the link may sit anywhere in the list,
  // and its position has to leave the old task's entry.
  StampRevision();
  return LPLinkAccepted;
}

int32_t CLPLinkManager::SetLinkTo(CLPLink* link, ILPTask* task) {
  SLPLinkFields* f = link ? link->Fields() : nullptr;
  if (!f || task == link->GetTo()) return LPLinkAccepted;
  const int32_t code = CheckLink(link->GetFrom(), task, f->type, link);
  if (code != LPLinkAccepted) return code;
  LPChange change(*this);
  f = link->Fields();
  if (!f) return LPLinkAccepted;
  ILPTask* old = link->GetTo();
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostLinkUpdateTo(link, old, task);
  f->to.Set(LPTaskImpl(task));
  // As in SetLinkFrom, a changed end makes the index by task stale.
  StampRevision();
  return LPLinkAccepted;
}

int32_t CLPLinkManager::SetLinkType(CLPLink* link, int32_t type) {
  SLPLinkFields* f = link ? link->Fields() : nullptr;
  if (!f || f->type == type) return LPLinkAccepted;
  // The link itself is found as a duplicate: that answer is the normal one here.
  const int32_t code = CheckLink(link->GetFrom(), link->GetTo(), type, link);
  if (code != LPLinkAccepted && code != LPLinkDuplicate) return code;
  LPChange change(*this);
  f = link->Fields();
  if (!f) return LPLinkAccepted;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostLinkUpdateType(link, f->type, type);
  // No new revision is stamped, because the index depends on the ends and not on the type.
  f->type = type;
  // This is usually LPLinkDuplicate although the type has been changed, so callers must not read
  // that code as a failure here.
  return code;
}

int32_t CLPLinkManager::CheckLag(ILPTask* from, int32_t type, double lag) const {
  if (!std::isfinite(lag)) return LPLinkBadLag;
  // Zero needs no walk and is accepted even when there is no calendar or predecessor.
  if (lag == 0.0) return LPLinkAccepted;
  auto* calendars = LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
  CLPCalendarMS* standard = calendars ? calendars->Standard() : nullptr;
  if (!standard || !from) return LPIsWalkableDuration(lag) ? LPLinkAccepted : LPLinkBadLag;
  // The walk the scheduler makes: a lag it cannot walk would silently count as none.
  const bool fromStart = type == LPStartToStart || type == LPStartToFinish;
  // The walk starts at the predecessor's date that the link type refers to. A start-to-start link
  // with a lag of 2 walks two days from its start, while a finish-to-start link walks them from
  // its finish. The date reached is not used, only whether the walk succeeded.
  const double anchor = fromStart ? from->GetStartDate() : from->GetFinishDate();
  double end = anchor;
  return LPAddWorkingTime(*standard, anchor, lag, end) ? LPLinkAccepted : LPLinkBadLag;
}

// A lag that cannot be walked leaves the link unchanged, and the caller gets no answer about it.
void CLPLinkManager::SetLinkLag(CLPLink* link, double days, int32_t unit) {
  SLPLinkFields* f = link ? link->Fields() : nullptr;
  if (!f || CheckLag(link->GetFrom(), f->type, days) != LPLinkAccepted) return;
  // Both values must match to skip the step. Changing the unit alone still records a step and
  // posts a lag event, with equal old and new days.
  if (f->lag == days && f->lagUnit == unit) return;
  LPChange change(*this);
  f = link->Fields();
  if (!f) return;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostLinkUpdateLag(link, f->lag, days);
  f->lag = days;
  f->lagUnit = unit;
}

bool CLPLinkManager::GetPredecessorConstraints(ILPTask* task,
                                               SLPLinkConstraints& constraints) const {
  // Cleared first, so a false result leaves no constraints from an earlier call.
  constraints = SLPLinkConstraints();
  auto* deps = LPManager<CLPDependencyManager>(*this, ll_LPDependencyManager);
  auto* calendars = LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
  CLPCalendarMS* standard = calendars ? calendars->Standard() : nullptr;
  if (!deps || !standard || !task) return false;
  std::vector<SLPPredecessorEntry> entries;
  // This includes links into the phases above the task, so a phase's predecessors also limit its
  // children.
  deps->CollectPredecessorLinks(task, entries);
  std::vector<SLPPredecessorLink> links;
  links.reserve(entries.size());
  for (const SLPPredecessorEntry& e : entries) {
    links.push_back({e.from->GetDesignStartDate(), e.from->GetDesignFinishDate(), e.type, e.lag});
  }
  constraints = LPComputeConstraints(*standard, links);
  return constraints.Any();
}

// Deletes the links at either end of the task. With keepShared, a link stays while its two tasks
// still have a project in common: a task removed from one page but still shown on another keeps
// its links to tasks there.
void CLPLinkManager::DeleteLinksOf(ILPTask* task, bool keepShared) {
  if (!task) return;
  std::set<CLPLink*> kept;
  // The scan starts again after each deletion, because erasing a link shifts the positions behind
  // it. Links found worth keeping are remembered, so they are not examined again.
  for (;;) {
    CLPLink* doomed = nullptr;
    for (int32_t i = 0; i < GetListCount() && !doomed; ++i) {
      CLPLink* link = GetListItem(i);
      if (!link || kept.count(link) || (link->GetFrom() != task && link->GetTo() != task)) {
        continue;
      }
      if (keepShared && checker_ && checker_->GetCommonProject(link)) {
        kept.insert(link);
        continue;
      }
      doomed = link;
    }
    if (!doomed) return;
    DeleteLink(doomed->GetFrom(), doomed->GetTo(), doomed->GetType());
  }
}

void CLPLinkManager::MarkMoved(ILPTreeItem* item) {
  // Only links can cross a move; the links a change made are in the list by the time its events
  // arrive, so a page without any has nothing to collect (a whole imported tree, say).
  if (GetListCount() == 0) return;
  ILPTask* task = item ? item->GetTask() : nullptr;
  if (!task) return;
  movedTasks_.insert(task);
  // A task belongs to one set at most, and having moved itself outweighs lying below a moved one.
  // Together with the test in the loop below, this gives the same sets whichever of a parent and
  // its child is marked first.
  subtreeTasks_.erase(task);
  ILPTreeItemManager* tree = item->GetTreeItemManager();
  if (!tree) return;
  for (IteratorT<ILPTreeItem*> it = tree->GetItems(item, true); !it.IsEnd(); it.Next()) {
    ILPTask* below = it.Get() ? it.Get()->GetTask() : nullptr;
    if (below && !movedTasks_.count(below)) subtreeTasks_.insert(below);
  }
}

int CLPLinkManager::OnEventsBegin(const Group& group) {
  (void)group;
  // The sets describe one group of events, so leftovers from an earlier group must not count as
  // moves in this one.
  movedTasks_.clear();
  subtreeTasks_.clear();
  return 0;
}

int CLPLinkManager::OnEventsEnd(const Group& group) {
  (void)group;
  if (movedTasks_.empty()) return 0;
  std::vector<CLPLink*> doomed;
  for (int32_t i = 0; i < GetListCount(); ++i) {
    CLPLink* link = GetListItem(i);
    if (!link) continue;
    ILPTask* from = link->GetFrom();
    ILPTask* to = link->GetTo();
    // A link is cut when just one end is in a set. If phase P moves with children C and D, then P
    // is in the first set and C and D are in the second. A link from C to D stays, while one from
    // C to an outside task goes. Two tasks that both moved keep their link unless one now lies
    // under the other.
    const bool movedCross = movedTasks_.count(from) != movedTasks_.count(to);
    const bool subtreeCross = subtreeTasks_.count(from) != subtreeTasks_.count(to);
    // Tasks moved together can end up one below the other (a promoted task takes its
    // following siblings along as children). Such a link would make the successor's dates
    // depend on themselves through its phase, so it goes too, as it would be refused anew.
    const bool touched = movedTasks_.count(from) || movedTasks_.count(to) ||
                         subtreeTasks_.count(from) || subtreeTasks_.count(to);
    const bool inLine = touched && (LPIsTaskUnder(from, to) || LPIsTaskUnder(to, from));
    if (movedCross || subtreeCross || inLine) doomed.push_back(link);
  }
  // Deleted after the scan, since DeleteLink erases from the list being walked.
  for (CLPLink* link : doomed) DeleteLink(link->GetFrom(), link->GetTo(), link->GetType());
  return 0;
}
