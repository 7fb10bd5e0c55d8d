/*
 * Decides whether a new link or a new placement would make something depend on or contain itself.
 * Link checks search a dependency graph taken from one of three places: the copy held by a batch,
 * the dependency manager's live graph, or a temporary one built for a single check. Outside a
 * batch, waiting events are delivered before the search. A batch has to run in order:
 * BeginLinkBatch, then LinkAdded after each accepted link, then EndLinkBatch. Placement checks do
 * not use the graph and compare which projects appear on which pages.
 */
#include "planning/links/CLPLinkCycleCheckerEx.h"

#include <set>

#include "planning/core/LPKernel.h"
#include "planning/links/CLPDependencyManager.h"
#include "planning/links/CLPLink.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/links/LPTaskRelations.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"

CSXObject* CLPLinkCycleCheckerEx::Create(CSXContext* context) {
  CSXObjectManager* om = context ? context->GetObjectManager() : nullptr;
  auto* links = om ? dynamic_cast<CLPLinkManager*>(om->GetManager(ll_LPLinkManager)) : nullptr;
  if (links && links->GetCycleChecker()) return links->GetCycleChecker();
  return new CLPLinkCycleCheckerEx(context);
}

const CLPDependencyGraph& CLPLinkCycleCheckerEx::Graph() {
  // The batch copy comes first because it alone holds the edges of links whose events are still
  // waiting.
  if (batch_) return *batch_;
  if (auto* deps = LPManager<CLPDependencyManager>(*this, ll_LPDependencyManager)) {
    return deps->GetGraph();
  }
  // A map kernel keeps no graph; the check walks one built for it, so a map refuses the same
  // cycles a planning document does.
  if (!transient_) {
    transient_ = std::make_unique<CLPDependencyGraph>();
    LPBuildDependencyGraph(LPManager<CLPTaskManager>(*this, ll_LPTaskManager),
                           LPManager<CLPLinkManager>(*this, ll_LPLinkManager), *transient_);
  }
  return *transient_;
}

int32_t CLPLinkCycleCheckerEx::CheckLink(ILPTask* from, ILPTask* to, int32_t type, ILPLink* link) {
  (void)type;
  (void)link;
  // The graph must reflect every change made so far; a batch's copy does.
  if (CSXKernel* kernel = GetKernelOf(*this); kernel && !batch_)
    kernel->GetKernelEventManager()->DispatchPending();
  if (from == to) return 1;
  // Nesting is tested on the tree, in both directions, before the graph is searched.
  if (LPIsTaskUnder(from, to) || LPIsTaskUnder(to, from)) return 1;
  const int32_t code = CheckTarget(from, to);
  // The temporary graph serves all leaves of one check and is then dropped, since the links may
  // change before the next one.
  transient_.reset();
  return code;
}

bool CLPLinkCycleCheckerEx::BeginLinkBatch() {
  if (batch_) return false;
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->DispatchPending();
  // The copy is taken before the reset because Graph() may return a reference to the temporary
  // graph itself.
  auto copy = std::make_unique<CLPDependencyGraph>(Graph());
  transient_.reset();
  batch_ = std::move(copy);
  return true;
}

void CLPLinkCycleCheckerEx::EndLinkBatch() {
  batch_.reset();
}

void CLPLinkCycleCheckerEx::LinkAdded(CLPTask* from, CLPTask* to, CLPLink* link) {
  // The edges the dependency manager gives the link when its event is delivered.
  if (batch_) LPAddLinkEdges(*batch_, from, to, link);
}

// A link into a phase counts as a link into each leaf below it, so one bad leaf refuses the whole
// link. If A already follows C, a link from A to a phase holding B and C passes for B but fails
// for C, and the answer is 1.
int32_t CLPLinkCycleCheckerEx::CheckTarget(ILPTask* from, ILPTask* to) {
  const int32_t count = to->GetSubtaskCount();
  if (count > 0) {
    for (int32_t i = 0; i < count; ++i) {
      ILPTask* sub = to->GetSubtask(i);
      if (sub && CheckTarget(from, sub) != 0) return 1;
    }
    return 0;
  }
  CLPTask* target = LPTaskImpl(from);
  std::set<CLPTask*> path{target};
  return Graph().FindPath(target, LPTaskImpl(to), path) ? 1 : 0;
}

ILPProject* CLPLinkCycleCheckerEx::GetCommonProject(ILPLink* link) {
  if (!link) return nullptr;
  return LPGetRelatedProject(link->GetFrom(), link->GetTo());
}

// Two tests are made. The first refuses when the parent's task and the placed task already share a
// project. The second looks for a page shown on both sides: if the parent is project P, the task
// belongs to project Q, and the root task of X has an item in both P and Q, the answer is 1.
int32_t CLPLinkCycleCheckerEx::CheckPlacement(const CLPTreeItem* parent, ILPTask* task) {
  if (!parent || !task) return 5;
  CLPTreeItemObject* object = parent->GetItemObject();
  ILPTask* parentTask = object ? object->GetTaskOf() : nullptr;
  if (parentTask && LPGetRelatedProject(parentTask, task)) return 1;
  auto* projects = LPManager<CLPProjectManager>(*this, ll_LPProjectManager);
  if (!projects) return 0;
  // Projects whose root task is shown in the parent's project. It stays empty when the parent is
  // not itself a project.
  std::set<CLPProject*> seen;
  auto* parentProject = dynamic_cast<CLPProject*>(object);
  if (parentProject) {
    for (IteratorT<CLPProject*> it = projects->Projects(); !it.IsEnd(); it.Next()) {
      ILPTask* root = it.Get() ? it.Get()->GetRootTask() : nullptr;
      if (root && root->GetTreeItemInProject(parentProject)) seen.insert(it.Get());
    }
  }
  CLPProject* own = LPProjectOfItem(task->GetTreeItem());
  for (IteratorT<CLPProject*> it = projects->Projects(); !it.IsEnd(); it.Next()) {
    ILPTask* root = it.Get() ? it.Get()->GetRootTask() : nullptr;
    // The insert doubles as the test: it fails when the first pass already recorded this project.
    if (root && own && root->GetTreeItemInProject(own) && !seen.insert(it.Get()).second) return 1;
  }
  return 0;
}
