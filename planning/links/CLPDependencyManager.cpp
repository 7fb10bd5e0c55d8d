/*
 * Keeps a graph of task precedence in step with edits and feeds it to the schedule calculation.
 * Event handlers change structure edges at once but only record link changes, which the end of the
 * batch applies before it lays missing link edges again. Generation numbers, held both here and in
 * the manager's fields, tell whether the graph still belongs to the current snapshot; if not, it
 * is rebuilt from the tasks and links. Graph edits and events about durations, lags and types
 * collect the tasks whose schedule inputs changed. A recalculation then updates from those tasks
 * alone, or runs in full when there is no valid earlier result.
 */
#include "planning/links/CLPDependencyManager.h"

#include <algorithm>
#include <limits>

#include "framework/kernel/CSXKernelEvent.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEvent.h"
#include "planning/links/CLPLink.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/links/LPTaskRelations.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/schedule/LPScheduleCalc.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"
#include "planning/tree/CLPTreeItemManager.h"

namespace {

CLPTask* TaskOfItem(ILPTreeItem* item) {
  return item ? LPTaskImpl(item->GetTask()) : nullptr;
}

// A null item fails the cast, so callers may pass an absent parent directly.
bool ItemUsable(ILPTreeItem* item) {
  auto* impl = dynamic_cast<CLPTreeItem*>(item);
  return impl && !impl->IsDeleted();
}

// The schedule recalculation writes through the task manager's schedule setters.
class TaskScheduleTarget : public ILPScheduleTarget {
 public:
  explicit TaskScheduleTarget(CLPTaskManager& tasks) : tasks_(tasks) {}
  bool IsPhase(CLPTask* t) const override { return t->IsPhase(); }
  int32_t GetLinkType(CLPLink* l) const override { return l->GetType(); }
  double GetLinkLag(CLPLink* l) const override { return l->GetLag(); }
  double GetDesignDuration(CLPTask* t) const override { return t->GetDesignDuration(); }
  double GetEarlyStart(CLPTask* t) const override { return t->GetDesignEarlyStart(); }
  double GetEarlyFinish(CLPTask* t) const override { return t->GetDesignEarlyFinish(); }
  double GetLateStart(CLPTask* t) const override { return t->GetDesignLateStart(); }
  double GetLateFinish(CLPTask* t) const override { return t->GetDesignLateFinish(); }
  void SetEarlyStart(CLPTask* t, double v) override { tasks_.SetTaskEarlyStart(t, v); }
  void SetEarlyFinish(CLPTask* t, double v) override { tasks_.SetTaskEarlyFinish(t, v); }
  void SetLateStart(CLPTask* t, double v) override { tasks_.SetTaskLateStart(t, v); }
  void SetLateFinish(CLPTask* t, double v) override { tasks_.SetTaskLateFinish(t, v); }
  void SetStartSlack(CLPTask* t, double v) override { tasks_.SetTaskStartSlack(t, v); }
  void SetFinishSlack(CLPTask* t, double v) override { tasks_.SetTaskFinishSlack(t, v); }
  void SetCritical(CLPTask* t, bool v) override { tasks_.SetTaskCritical(t, v); }

 private:
  CLPTaskManager& tasks_;
};

// A task can sit under several parents, through its own item and through its placements, and gets
// an edge to each parent task. Two placements under the same parent still give one edge, because
// AddEdge refuses the second.
void AddStructureEdges(CLPDependencyGraph& g, CLPTask* task) {
  ILPTreeItem* item = task->GetTreeItem();
  if (!item) return;
  if (CLPTask* parent = TaskOfItem(item->GetParent())) g.AddEdge(task, parent, nullptr);
  for (int32_t i = 0; i < item->GetPlacementCount(); ++i) {
    ILPTreeItem* placement = item->GetPlacement(i);
    if (CLPTask* parent = placement ? TaskOfItem(placement->GetParent()) : nullptr) {
      g.AddEdge(task, parent, nullptr);
    }
  }
}

// Up to this many link targets are looked at before climbing the outline above a task.
constexpr size_t kFewLinkTargets = 64;

bool UsableTask(const CLPTask* task) {
  return task && !task->IsDeleted();
}

}  // namespace

// A link into a phase becomes edges to its leaves: with subtasks T1 and T2 under P, a link from A
// to P gives A to T1 and A to T2. When LPIsTaskUnder reports from as lying under to, the edge goes
// to the phase itself, as spreading it would lead back into the part that holds from. The test is
// repeated at each level of the recursion.
void LPAddLinkEdges(CLPDependencyGraph& g, CLPTask* from, CLPTask* to, CLPLink* link) {
  if (!from || !to) return;
  const int32_t count = to->GetSubtaskCount();
  if (count > 0 && !LPIsTaskUnder(from, to)) {
    for (int32_t i = 0; i < count; ++i)
      LPAddLinkEdges(g, from, LPTaskImpl(to->GetSubtask(i)), link);
    return;
  }
  g.AddEdge(from, to, link);
}

// Structure edges are laid before link edges. Since the first edge of a pair stays, a link that
// joins a task to its own parent does not replace the structure edge there.
void LPBuildDependencyGraph(const CLPTaskManager* tasks, const CLPLinkManager* links,
                            CLPDependencyGraph& graph) {
  graph.Clear();
  if (tasks) {
    for (IteratorT<CLPTask*> it = tasks->Tasks(); !it.IsEnd(); it.Next()) {
      if (UsableTask(it.Get())) AddStructureEdges(graph, it.Get());
    }
  }
  if (links) {
    for (IteratorT<CLPLink*> it = links->Links(); !it.IsEnd(); it.Next()) {
      CLPLink* link = it.Get();
      if (link && UsableTask(link->FromTask()) && UsableTask(link->ToTask())) {
        LPAddLinkEdges(graph, link->FromTask(), link->ToTask(), link);
      }
    }
  }
}

bool CLPDependencyManagerUndoRedoListener::HandleNotification(CSXBroadcaster* sender,
                                                              CSXNotification* notification) {
  (void)sender;
  auto* n = dynamic_cast<CSXStateUndoNotification*>(notification);
  if (!n || (n->GetId() != 0 && n->GetId() != 1)) return false;
  // Forced, because the restored tasks and links may differ from the graph even where the
  // generation numbers agree.
  owner_->Rebuild(true);
  return true;
}

CLPDependencyManager::CLPDependencyManager(CSXContext* context)
    : CSXKernelManager(context),
      undoListener_(std::make_unique<CLPDependencyManagerUndoRedoListener>(this)) {
  // From here on each edge added to or removed from graph_ leaves its tasks in journal_, so the
  // handlers need not mark them one by one.
  graph_.SetJournal(&journal_);
  using E = CSXEventT<CSXEventEnum>;
  // What the schedule of a task reads besides the graph: its design duration, the types and
  // lags of the links into it, the calendar.
  Subscribe(LPEventID::TaskUpdateDesignDuration, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventTask*>(&e);
    MarkScheduleInput(ev ? LPTaskImpl(ev->GetObject()) : nullptr);
    return 0;
  });
  // A link into a phase has no edge to its own to-task but to the leaves below, so the edges that
  // carry this link are searched as well. A usable from implies a non-null link, which makes the
  // later uses of link valid.
  auto linkInput = [this](E& e) {
    auto* ev = dynamic_cast<CLPEventLink*>(&e);
    auto* link = ev ? dynamic_cast<CLPLink*>(ev->GetObject()) : nullptr;
    CLPTask* from = link ? link->FromTask() : nullptr;
    if (!Usable(from)) return 0;
    MarkScheduleInput(from);
    MarkScheduleInput(link->ToTask());
    graph_.ForEachOutgoing(from, [&](const CLPGraphItem& edge) {
      if (edge.link == link) MarkScheduleInput(edge.to);
    });
    return 0;
  };
  Subscribe(LPEventID::LinkUpdateLag, linkInput);
  Subscribe(LPEventID::LinkUpdateType, linkInput);
  // The calendar bears on the dates of all tasks, so no set of changed tasks would do and the next
  // recalculation runs in full.
  Subscribe(LPEventID::CalendarMSUpdate, [this](E&) {
    schedule_.Invalidate();
    return 0;
  });
  Subscribe(CSXEventUpdateKernelProp::kID, [this](E& e) {
    auto* ev = dynamic_cast<CSXEventUpdateKernelProp*>(&e);
    const int32_t id = ev ? ev->GetPropertyID() : 0;
    // The range test relies on the property ids from HoursPerDay to DaysPerMonth being
    // consecutive; a new id between them would also invalidate the schedule.
    if (id >= LPProp::HoursPerDay && id <= LPProp::DaysPerMonth) schedule_.Invalidate();
    return 0;
  });
  Subscribe(LPEventID::TaskAdd, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventTaskAdd*>(&e);
    CLPTask* task = ev ? LPTaskImpl(ev->GetObject()) : nullptr;
    if (!Usable(task)) return 0;
    if (ILPTreeItem* item = task->GetTreeItem()) {
      // The parent now has a subtask, so links into it belong on its leaves. If A linked to P
      // while P was a leaf, the edge A to P goes here, and the repair at the end of the batch lays
      // A to the new task.
      if (ILPTreeItem* parent = item->GetParent()) RemoveLinkEdgesInto(parent);
    }
    AddTaskStructure(task);
    return 0;
  });
  Subscribe(LPEventID::TaskDel, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventTaskDel*>(&e);
    if (ev) {
      CLPTask* task = LPTaskImpl(ev->GetObject());
      if (CLPDependencyGraph* g = Graph()) g->RemoveTask(task);
      // The task also leaves the repair sets, so RepairLinkEdges does not visit it after its
      // deletion.
      pending_.erase(task);
      touched_.erase(task);
    }
    return 0;
  });
  Subscribe(LPEventID::TreeItemChangeParent, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventTreeItemChangeParent*>(&e)) {
      OnChangeParent(ev->GetObject(), ev->GetOld(), ev->GetNew());
    }
    return 0;
  });
  Subscribe(LPEventID::TreeItemDel, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventTreeItemDel*>(&e);
    ILPTreeItem* parent = ev ? ev->GetParent() : nullptr;
    // A parent that lost its last child is a leaf again, and links into it or into a phase above
    // it must now end at it.
    if (ItemUsable(parent) && parent->GetChildCount() == 0) {
      if (CLPTask* t = TaskOfItem(parent)) pending_.insert(t);
    }
    return 0;
  });
  // Merges all events of one link within a batch into a single entry. linkChanges_ keeps the order
  // in which links first changed, and linkChangeAt_ gives the position of a link's entry in it.
  auto record = [this](E& e, int32_t flag) {
    auto* ev = dynamic_cast<CLPEventLink*>(&e);
    auto* link = ev ? dynamic_cast<CLPLink*>(ev->GetObject()) : nullptr;
    if (!link) return 0;
    auto [at, fresh] = linkChangeAt_.try_emplace(link, linkChanges_.size());
    if (fresh) linkChanges_.emplace_back(link, LinkChange{});
    LinkChange& change = linkChanges_[at->second].second;
    change.flags |= flag;
    if (auto* del = dynamic_cast<CLPEventLinkDel*>(&e)) {
      change.oldFrom = LPTaskImpl(del->GetFromTask());
      change.oldTo = LPTaskImpl(del->GetToTask());
    } else if (auto* from = dynamic_cast<CLPEventLinkUpdateFrom*>(&e)) {
      // Only the first old task is kept, because the graph still holds the edges laid for it. If
      // the from-task goes from A to B and then to C, oldFrom stays A.
      if (!change.oldFrom) change.oldFrom = LPTaskImpl(from->GetOld());
    } else if (auto* to = dynamic_cast<CLPEventLinkUpdateTo*>(&e)) {
      if (!change.oldTo) change.oldTo = LPTaskImpl(to->GetOld());
    }
    return 0;
  };
  // The flags are bits that add up over the batch: 1 for an added link, 2 for a deleted one, 4 for
  // a new from-task and 8 for a new to-task.
  Subscribe(LPEventID::LinkAdd, [record](E& e) { return record(e, 1); });
  Subscribe(LPEventID::LinkDel, [record](E& e) { return record(e, 2); });
  Subscribe(LPEventID::LinkUpdateFrom, [record](E& e) { return record(e, 4); });
  Subscribe(LPEventID::LinkUpdateTo, [record](E& e) { return record(e, 8); });
}

CLPDependencyManager::~CLPDependencyManager() = default;

void CLPDependencyManager::Attach() {
  CSXKernel* kernel = GetKernelOf(*this);
  if (!kernel) return;
  kernel->GetKernelEventManager()->AttachListener(this);
  if (auto* undo = dynamic_cast<CSXBroadcaster*>(kernel->GetUndoManager())) {
    undo->AddListener(undoListener_.get());
  }
}

SLPDependencyManagerFields* CLPDependencyManager::Fields() {
  return LPFieldsOf<CLPDependencyManagerProp>(*this);
}

// The graph is current when it was built and its number equals the one in the fields. An undo
// brings back the fields of another snapshot, and with them another number.
bool CLPDependencyManager::Current() {
  SLPDependencyManagerFields* f = Fields();
  return f && built_ && graphGeneration_ == f->generation;
}

// Access for callers about to change the graph. A stale graph is rebuilt first, since an edit on
// top of it would mix two snapshots. Then both sides take a new number: if the fields held 5 and
// now hold 6, going back to the snapshot with 5 no longer matches and leads to a rebuild.
CLPDependencyGraph* CLPDependencyManager::Graph() {
  SLPDependencyManagerFields* f = Fields();
  if (!f) return nullptr;
  if (!built_) return &graph_;  // nothing to keep up until the graph is first asked for
  if (graphGeneration_ != f->generation) Rebuild(true);
  f = Fields();
  f->generation = graphGeneration_ = ++nextGeneration_;
  return &graph_;
}

CLPLinkManager* CLPDependencyManager::Links() const {
  return LPManager<CLPLinkManager>(*this, ll_LPLinkManager);
}

CLPTaskManager* CLPDependencyManager::Tasks() const {
  return LPManager<CLPTaskManager>(*this, ll_LPTaskManager);
}

bool CLPDependencyManager::Usable(const CLPTask* task) {
  return UsableTask(task);
}

// Access for readers: the graph is built on first use and taken as it is while current. No new
// generation is given out, unlike in Graph.
const CLPDependencyGraph& CLPDependencyManager::GetGraph() {
  Rebuild(false);
  return graph_;
}

void CLPDependencyManager::Rebuild(bool force) {
  SLPDependencyManagerFields* f = Fields();
  if (!f || (!force && Current())) return;
  // Each edge laid here goes into the journal too, which is why the journal is emptied afterwards
  // instead of being drained into the schedule inputs.
  LPBuildDependencyGraph(Tasks(), Links(), graph_);
  // The schedule has nothing to build on after a rebuild: an undo or a load brought other dates.
  journal_.clear();
  scheduleInputs_.clear();
  schedule_.Invalidate();
  built_ = true;
  // Built from the current tasks and links, the graph is the one of the current snapshot.
  graphGeneration_ = f->generation;
  // Link edges were just laid from the links as they stand, so tasks noted earlier in the batch
  // need no repair.
  pending_.clear();
  touched_.clear();
}

// Builds a separate graph without journal and leaves graph_ and its generation alone, so the two
// can be compared with SameShape.
CLPDependencyGraph CLPDependencyManager::BuildFresh() const {
  CLPDependencyGraph g;
  LPBuildDependencyGraph(Tasks(), Links(), g);
  return g;
}

void CLPDependencyManager::AddTaskStructure(CLPTask* task) {
  CLPDependencyGraph* g = Graph();
  if (!g || !task) return;
  // Marked for repair, because links into the phases above the new task must reach it as well.
  pending_.insert(task);
  AddStructureEdges(*g, task);
}

void CLPDependencyManager::AddLinkEdges(CLPTask* from, CLPTask* to, CLPLink* link) {
  if (CLPDependencyGraph* g = Graph()) LPAddLinkEdges(*g, from, to, link);
}

// Follows the subtasks down to the leaves, as LPAddLinkEdges does when it lays the edges. A
// deleted task loses all its edges instead, since its subtasks are no basis for such a walk.
void CLPDependencyManager::RemoveLinkEdges(CLPTask* from, CLPTask* to) {
  CLPDependencyGraph* g = Graph();
  if (!g || !from || !to) return;
  if (from->IsDeleted() || to->IsDeleted()) {
    if (from->IsDeleted()) g->RemoveTask(from);
    if (to->IsDeleted()) g->RemoveTask(to);
    return;
  }
  const int32_t count = to->GetSubtaskCount();
  if (count == 0) {
    g->RemoveEdge(from, to);
    // Two links may share one edge: links from A to phase P and from A to its leaf T both need A
    // to T. Removing one takes the edge away for both, so the leaf is noted and the repair lays it
    // again for the link that remains.
    touched_.insert(to);
    return;
  }
  for (int32_t i = 0; i < count; ++i) RemoveLinkEdges(from, LPTaskImpl(to->GetSubtask(i)));
}

// Acts only on an item that has children, as a leaf rightly keeps the link edges that end at it.
void CLPDependencyManager::RemoveLinkEdgesInto(ILPTreeItem* item) {
  CLPDependencyGraph* g = Graph();
  CLPTask* task = TaskOfItem(item);
  if (!g || !task || !g->HasIncomingLink(task) || item->GetChildCount() == 0) return;
  // RemoveEdge changes the index that ForEachIncoming walks, so each round finds one link edge,
  // finishes the walk and only then removes it. Structure edges from the children stay.
  for (;;) {
    CLPTask* from = nullptr;
    g->ForEachIncoming(task, [&](const CLPGraphItem& e) {
      if (!from && e.link) from = e.from;
    });
    if (!from) return;
    g->RemoveEdge(from, task);
  }
}

// Takes the moved task and everything below it off the old line of ancestors, then hangs it under
// the new parent. Link edges are only removed here; pending_ and touched_ tell the end of the
// batch where to lay them again.
void CLPDependencyManager::OnChangeParent(ILPTreeItem* item, ILPTreeItem* oldParent,
                                          ILPTreeItem* newParent) {
  CLPDependencyGraph* g = Graph();
  if (!g) return;
  CLPTask* t = ItemUsable(item) ? TaskOfItem(item) : nullptr;
  if (ItemUsable(oldParent)) {
    CLPTask* oldTask = TaskOfItem(oldParent);
    // Without children the old parent is a leaf once more, so the links into it need edges of
    // their own.
    if (oldParent->GetChildCount() == 0 && oldTask) pending_.insert(oldTask);
    if (t && oldTask) {
      // The structure edge goes; a deleted task goes whole.
      if (oldTask->IsDeleted()) {
        g->RemoveTask(oldTask);
      } else {
        g->RemoveEdge(t, oldTask);
      }
    }
    if (t) {
      // Edges that stem from links into former ancestor phases must go; the end of the batch
      // lays the links of the new ancestors (and the task's own ones) again.
      std::vector<CLPTask*> moved{t};
      if (ILPTreeItemManager* tree = item->GetTreeItemManager()) {
        for (IteratorT<ILPTreeItem*> it = tree->GetItems(item, true); !it.IsEnd(); it.Next()) {
          if (CLPTask* below = TaskOfItem(it.Get())) moved.push_back(below);
        }
      }
      for (CLPTask* m : moved) {
        // The sources are gathered before any removal, because removing an edge would disturb the
        // walk over the incoming ones. An edge whose link names m itself does not depend on the
        // ancestors and stays.
        std::vector<CLPTask*> sources;
        g->ForEachIncoming(m, [&](const CLPGraphItem& e) {
          auto* link = e.link;
          if (link && link->ToTask() != m) sources.push_back(e.from);
        });
        for (CLPTask* from : sources) g->RemoveEdge(from, m);
        touched_.insert(m);
      }
    }
  }
  if (t && ItemUsable(newParent)) {
    // The new parent now counts as a phase, so link edges ending at it must go before the repair
    // spreads those links over its leaves, the moved task among them.
    RemoveLinkEdgesInto(newParent);
    if (CLPTask* parentTask = TaskOfItem(newParent)) g->AddEdge(t, parentTask, nullptr);
    pending_.insert(t);
  }
}

// Starts each batch with empty records, so nothing noted outside it or left by an earlier one is
// applied.
int CLPDependencyManager::OnEventsBegin(const Group& group) {
  (void)group;
  linkChanges_.clear();
  linkChangeAt_.clear();
  pending_.clear();
  touched_.clear();
  return 0;
}

// Restores link edges that the handlers removed or that a changed outline now calls for. It only
// adds, so edges that no longer belong must be gone before it runs.
void CLPDependencyManager::RepairLinkEdges() {
  CLPLinkManager* links = Links();
  // Without links nothing is laid again, and climbing a deep outline costs its depth.
  if (!links || links->GetListCount() == 0 || (pending_.empty() && touched_.empty())) return;
  const bool climb = links->MayLinkIntoPhase(kFewLinkTargets);
  // Every link into one of these tasks or into a phase above one of them is laid again;
  // AddEdge keeps the edges that are there already.
  std::set<CLPTask*> targets;
  auto addLine = [&](CLPTask* task) {
    if (!Usable(task) || !task->GetTreeItem()) return;
    targets.insert(task);
    ILPTreeItem* own = task->GetTreeItem();
    std::vector<ILPTreeItem*> items{own};
    for (int32_t i = 0; i < own->GetPlacementCount(); ++i) items.push_back(own->GetPlacement(i));
    for (ILPTreeItem* item : items) {
      if (!climb) break;
      for (ILPTreeItem* p = item ? item->GetParent() : nullptr; p; p = p->GetParent()) {
        // A phase that is already a target ends the climb. Among 1000 changed siblings the first
        // climbs the whole line and each other one stops at the shared parent.
        if (CLPTask* pt = TaskOfItem(p); pt && !targets.insert(pt).second) break;
      }
    }
  };
  for (CLPTask* t : pending_) addLine(t);
  for (CLPTask* t : touched_) addLine(t);
  for (IteratorT<CLPLink*> it = links->Links(); !it.IsEnd(); it.Next()) {
    CLPLink* link = it.Get();
    if (!link || !targets.count(link->ToTask())) continue;
    if (Usable(link->FromTask()) && Usable(link->ToTask())) {
      AddLinkEdges(link->FromTask(), link->ToTask(), link);
    }
  }
}

// Brings the link edges up to date once the outline has settled, so that phases are spread over
// their final leaves.
int CLPDependencyManager::OnEventsEnd(const Group& group) {
  (void)group;
  // Until the graph is first asked for there is nothing to maintain, as the first build reads the
  // current links anyway.
  if (!built_) {
    linkChanges_.clear();
    linkChangeAt_.clear();
    DrainJournal();
    return 0;
  }
  // Deleted links go first, in a pass of their own. Otherwise removing one could take away an edge
  // just laid for another link between the same tasks.
  for (auto& [link, change] : linkChanges_) {
    if ((change.flags & 2) && Usable(change.oldFrom) && Usable(change.oldTo)) {
      RemoveLinkEdges(change.oldFrom, change.oldTo);
    }
  }
  for (auto& [link, change] : linkChanges_) {
    if (change.flags & 2) continue;
    CLPTask* from = link->FromTask();
    CLPTask* to = link->ToTask();
    if ((change.flags & 4) && Usable(change.oldFrom) && Usable(to)) {
      RemoveLinkEdges(change.oldFrom, to);
    }
    if ((change.flags & 8) && Usable(from) && Usable(change.oldTo)) {
      RemoveLinkEdges(from, change.oldTo);
    }
    if (Usable(from) && Usable(to)) AddLinkEdges(from, to, link);
  }
  // Runs after both passes, since RemoveLinkEdges adds to touched_, and before the sets are
  // cleared.
  RepairLinkEdges();
  linkChanges_.clear();
  linkChangeAt_.clear();
  pending_.clear();
  touched_.clear();
  // Drained last, so the tasks of edges laid by the repair also count as changed inputs.
  DrainJournal();
  return 0;
}

void CLPDependencyManager::MarkScheduleInput(CLPTask* task) {
  // Keyed by id, so a task marked several times is held once and Recalculate can look up whether
  // it still exists.
  if (Usable(task)) scheduleInputs_.emplace(task->GetID(), task);
}

// Deleted tasks are kept on purpose, because the schedule must also learn which tasks are gone.
// The id is read through the pointer, so journaled tasks must still exist at this point.
void CLPDependencyManager::DrainJournal() {
  for (CLPTask* task : journal_) {
    if (task) scheduleInputs_.emplace(task->GetID(), task);
  }
  journal_.clear();
}

void CLPDependencyManager::OnEndLoad() {
  Rebuild(true);
  // Data stored with a version from 0 to 9 gets its schedule computed anew; version 10 and later,
  // or a negative one, keeps the loaded dates.
  if (LPStoredVersion(*this) >= 0 && LPStoredVersion(*this) < 10) RecalculateSchedule();
}

bool CLPDependencyManager::GetSuccessors(ILPTask* task, std::vector<Entry>& out) {
  out.clear();
  GetGraph().ForEachOutgoing(LPTaskImpl(task), [&](const CLPGraphItem& e) {
    out.push_back({e.to, e.link});
  });
  return !out.empty();
}

bool CLPDependencyManager::GetPredecessors(ILPTask* task, std::vector<Entry>& out) {
  out.clear();
  GetGraph().ForEachIncoming(LPTaskImpl(task), [&](const CLPGraphItem& e) {
    out.push_back({e.from, e.link});
  });
  return !out.empty();
}

bool CLPDependencyManager::GetStartTasks(std::vector<ILPTask*>& out) {
  out.clear();
  const CLPDependencyGraph& g = GetGraph();
  if (CLPTaskManager* tasks = Tasks()) {
    for (IteratorT<CLPTask*> it = tasks->Tasks(); !it.IsEnd(); it.Next()) {
      CLPTask* t = it.Get();
      // The edge from each subtask to its phase enters the phase, so a phase with subtasks is not
      // a start task. Tasks without a parent item are left out as well.
      if (t && t->GetTreeItem() && t->GetTreeItem()->GetParent() && !g.HasIncoming(t)) {
        out.push_back(t);
      }
    }
  }
  return !out.empty();
}

bool CLPDependencyManager::GetEndTasks(std::vector<ILPTask*>& out) {
  out.clear();
  const CLPDependencyGraph& g = GetGraph();
  if (CLPTaskManager* tasks = Tasks()) {
    for (IteratorT<CLPTask*> it = tasks->Tasks(); !it.IsEnd(); it.Next()) {
      // A task under a parent task has a structure edge leaving it, so what remains are tasks with
      // neither a parent task nor a successor.
      if (it.Get() && !g.HasOutgoing(it.Get())) out.push_back(it.Get());
    }
  }
  return !out.empty();
}

void CLPDependencyManager::ForEachSuccessor(
    ILPTask* from, const std::function<void(ILPTask*, bool)>& visit) const {
  // Reading may have to build the graph first, which changes members although the interface is
  // const.
  auto* self = const_cast<CLPDependencyManager*>(this);
  self->GetGraph().ForEachOutgoing(LPTaskImpl(from),
                                   [&](const CLPGraphItem& e) { visit(e.to, e.link != nullptr); });
}

// Reads the link list and not the graph, so a link into a phase comes out once with its own type
// and lag. Entries are appended, and the result counts those that were in out before.
int32_t CLPDependencyManager::CollectPredecessorLinks(ILPTask* task,
                                                      std::vector<SLPPredecessorEntry>& out) const {
  CLPLinkManager* links = Links();
  if (!links || !task || links->GetListCount() == 0) return static_cast<int32_t>(out.size());
  // The tasks above this one are phases; when no link leads into a phase, climbing a deep
  // outline to find their links costs its depth for nothing.
  const bool climb = links->MayLinkIntoPhase(kFewLinkTargets);
  // Only links into the task or into a task above one of its items can count; their list
  // positions, merged in list order, give the order a walk of the whole list would. A task
  // met on two climbs gives its positions twice; the merge drops the copies.
  std::vector<int32_t> positions;
  links->CollectLinksInto(task, positions);
  if (ILPTreeItem* own = climb ? task->GetTreeItem() : nullptr) {
    auto climbFrom = [&](ILPTreeItem* item) {
      for (ILPTreeItem* p = item ? item->GetParent() : nullptr; p; p = p->GetParent()) {
        ILPTask* t = p->GetTask();
        if (t && t != task) links->CollectLinksInto(t, positions);
      }
    };
    climbFrom(own);
    for (int32_t i = 0; i < own->GetPlacementCount(); ++i) climbFrom(own->GetPlacement(i));
  }
  std::sort(positions.begin(), positions.end());
  // Positions 7, 2, 7 become 2, 7, so a link found by two climbs is reported once.
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (int32_t position : positions) {
    CLPLink* link = links->GetListItem(position);
    CLPTask* to = link ? link->ToTask() : nullptr;
    CLPTask* from = link ? link->FromTask() : nullptr;
    if (!to || !from) continue;
    // A link found on the climb counts only if its to-task is a phase with this task below it; the
    // climb merely supplies candidates.
    if (to == task || (to->IsPhase() && LPIsBelowPhase(task, to))) {
      out.push_back({from, link->GetType(), link->GetLag()});
    }
  }
  return static_cast<int32_t>(out.size());
}

void CLPDependencyManager::RecalculateSchedule() {
  Recalculate(false);
}

void CLPDependencyManager::RecalculateScheduleFully() {
  Recalculate(true);
}

// Tries the partial update first and falls back to a full run when the earlier result is invalid
// or Update declines. Without a task manager or a standard calendar it does nothing and keeps the
// collected inputs.
void CLPDependencyManager::Recalculate(bool full) {
  CLPTaskManager* tasks = Tasks();
  auto* calendars = LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
  auto* standard =
      calendars ? dynamic_cast<CLPCalendarMS*>(calendars->GetStandardCalendar()) : nullptr;
  if (!tasks || !standard) return;
  // The graph is fetched before the journal is drained, because a rebuild empties the journal and
  // invalidates the schedule.
  const CLPDependencyGraph& g = GetGraph();
  DrainJournal();
  double start = 0.0;
  bool any = false;
  if (auto* projects = LPManager<CLPProjectManager>(*this, ll_LPProjectManager)) {
    for (IteratorT<CLPProject*> it = projects->Projects(); !it.IsEnd(); it.Next()) {
      ILPTask* root = it.Get() ? it.Get()->GetRootTask() : nullptr;
      if (!root) continue;
      const double s = root->GetDesignStartDate();
      // The earliest root start counts: 120 and 95 give 95. The flag any lets the first root
      // replace the initial 0, which would otherwise stay the smallest value; without projects
      // start remains 0.
      if (!any || s < start) start = s;
      any = true;
    }
  }
  // An undo, a redo or a cancelled step brings back the snapshot of another recalculation.
  SLPDependencyManagerFields* f = Fields();
  if (!f || f->schedule != scheduleNumber_) schedule_.Invalidate();
  TaskScheduleTarget target(*tasks);
  bool done = false;
  if (!full && schedule_.IsValid()) {
    std::vector<CLPTask*> changed;
    std::vector<CLPTask*> gone;
    CSXObjectManager* om = GetObjectManager();
    // The stored pointer may belong to a task that no longer exists, so it is only compared with
    // the object found under the id and not dereferenced.
    for (const auto& [id, task] : scheduleInputs_) {
      auto* live = om ? dynamic_cast<CLPTask*>(om->FindObject(id)) : nullptr;
      if (live == task && Usable(live))
        changed.push_back(live);
      else
        gone.push_back(task);
    }
    done = schedule_.Update(g, changed, gone, *standard, start, target);
  }
  // Cleared on both paths, as a full run covers all usable tasks and needs no list of changes.
  scheduleInputs_.clear();
  if (done) {
    ++partialSchedules_;
  } else {
    std::vector<CLPTask*> list;
    for (IteratorT<CLPTask*> it = tasks->Tasks(); !it.IsEnd(); it.Next()) {
      if (Usable(it.Get())) list.push_back(it.Get());
    }
    schedule_.Full(g, list, *standard, start, target);
    ++fullSchedules_;
  }
  if (schedule_.LastRunFailed()) {
    // A date would leave the supported range: counting the walk as none would store a wrong
    // schedule, so the change that caused it is refused as a whole.
    schedule_.Invalidate();
    CSXKernel* kernel = GetKernelOf(*this);
    CSXObjectManager* om = GetObjectManager();
    // The refusal applies only while the kernel dispatches a change and no load is open. In the
    // other cases the method just returns, and the invalidated schedule makes the next
    // recalculation a full one.
    if (kernel && kernel->IsDispatching() && !(om && om->HasOpenLoad())) {
      kernel->RefuseChange(
          u"The change could not be made because it would move a task's dates outside the "
          u"supported dates (1 January 100 to 31 December 9999).");
    }
    return;
  }
  // The same new number goes into the fields and into this object. If it rises from 3 to 4 and an
  // undo restores fields with 3, the next recalculation sees the difference and does not build on
  // results of the other snapshot.
  if ((f = Fields())) f->schedule = scheduleNumber_ = ++nextScheduleNumber_;
}
