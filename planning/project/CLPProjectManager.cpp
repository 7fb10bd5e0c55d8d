/*
 * Keeps the ordered list of projects and makes the edits to a project's dates, texts and name. The
 * setters test the input and the current value, open an LPChange, fetch the fields again, write,
 * and, except for the name, post an event. A project enters the list through Register, which
 * CreateProject does not call directly. Reading objects adds two later steps: OnObjectsRead
 * announces what arrived, and OnEndLoad prunes the child lists of each project's tree.
 */
#include "planning/project/CLPProjectManager.h"

#include <cmath>
#include <algorithm>
#include <vector>

#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItemManager.h"

bool SLPProjectManagerFields::Equals(const SLPProjectManagerFields& o) const {
  if (!projects.Equals(o.projects, SXSameObjectID())) return false;
  return true;
}

SLPProjectManagerFields* CLPProjectManager::Fields() {
  return LPFieldsOf<CLPProjectManagerProp>(*this);
}

// Casts const away to share one lookup with the writing overload; the object itself is not changed
// by this call.
const SLPProjectManagerFields* CLPProjectManager::Fields() const {
  return const_cast<CLPProjectManager*>(this)->Fields();
}

void CLPProjectManager::Serialize(CSXArch& ar) {
  LPSkipVersion1ObjectList(*this, ar);
}

// The object manager turns a class id into an object through these entries; CreateProject relies
// on the one for ll_LPProject.
void CLPProjectManager::GetCreators(SXCreatorMap& creators) {
  creators.emplace(ll_LPProject, &CLPProject::Create);
  creators.emplace(ll_LPTreeItemManager, &CLPTreeItemManager::Create);
  creators.emplace(ll_LPTreeItem, &CLPTreeItem::Create);
}

int32_t CLPProjectManager::GetListCount() const {
  const SLPProjectManagerFields* f = Fields();
  return f ? static_cast<int32_t>(f->projects.size()) : 0;
}

// Null has two causes: an index outside the list, or an entry whose reference yields no object.
// Callers that loop up to GetListCount must therefore still test the result, as OnEndLoad does.
CLPProject* CLPProjectManager::GetListItem(int32_t index) const {
  const SLPProjectManagerFields* f = Fields();
  if (!f || index < 0 || index >= static_cast<int32_t>(f->projects.size())) return nullptr;
  return f->projects[static_cast<size_t>(index)].Get();
}

IteratorT<ILPProject*> CLPProjectManager::GetProjects() const {
  return IteratorT<ILPProject*>(new CProjectAlgFull(this, 1));
}

IteratorT<ILPProject*> CLPProjectManager::GetProjectsBackward() const {
  return IteratorT<ILPProject*>(new CProjectAlgFull(this, -1));
}

IteratorT<CLPProject*> CLPProjectManager::Projects() const {
  return IteratorT<CLPProject*>(new CLPListAlgT<CLPProject*, CLPProjectManager>(this, 1));
}

// Matches by object id. With three projects an absent one gives 3: Register reads that as leave to
// append, and DeleteProject refuses it because 3 < 3 fails. Without fields the result is 0, which
// equals the count GetListCount then reports, so it still reads as absent.
int32_t CLPProjectManager::IndexOf(const CLPProject* project) const {
  if (!project) return -1;
  const SLPProjectManagerFields* f = Fields();
  if (!f) return 0;
  for (size_t i = 0; i < f->projects.size(); ++i) {
    if (f->projects[i].GetID() == project->GetID()) return static_cast<int32_t>(i);
  }
  return static_cast<int32_t>(f->projects.size());
}

// Registering a project twice leaves one entry, since its index is then below the size. A null
// project gives -1, which equals no size, so it is not added either.
void CLPProjectManager::Register(CLPProject* project) {
  SLPProjectManagerFields* f = Fields();
  if (f && IndexOf(project) == static_cast<int32_t>(f->projects.size())) {
    f->projects.emplace_back(project);
  }
}

CLPProject* CLPProjectManager::CreateProject() {
  CSXObjectManager* om = GetObjectManager();
  if (!om) return nullptr;
  LPChange change(*this);
  auto* project = dynamic_cast<CLPProject*>(om->CreateObject(ll_LPProject));
  if (!project) return nullptr;
  // Posted ahead of Initialise, so the add event comes before whatever events the initialising
  // posts.
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostProjectAdd(project);
  project->Initialise();
  // Listeners (the map side) build the new page's topics before the call returns.
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->DispatchPending();
  return project;
}

// A null pointer or another implementation of ILPProject fails the cast and nothing happens.
void CLPProjectManager::DeleteProject(ILPProject* project) {
  auto* p = dynamic_cast<CLPProject*>(project);
  if (!p) return;
  const int32_t index = IndexOf(p);
  if (index < GetListCount()) DeleteProjectAt(index);
}

void CLPProjectManager::DeleteProjectAt(int32_t index) {
  SLPProjectManagerFields* f = Fields();
  if (!f || index < 0 || index >= static_cast<int32_t>(f->projects.size())) return;
  LPChange change(*this);
  CLPProject* project = f->projects[static_cast<size_t>(index)].Get();
  // Taken from the reference before the erase, because the event needs the id even when the
  // reference yields no object.
  const int32_t id = f->projects[static_cast<size_t>(index)].GetID();
  if (project) project->MarkDeleted();
  // Fetched again now that the change is open and the project is marked, so the erase works on the
  // state the step records.
  f = Fields();
  f->projects.erase(f->projects.begin() + index);
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostProjectDel(project, id);
}

// The index to is the place the project has afterwards, not a gap between neighbours. Moving 0 to
// 2 in A B C D first leaves B C D, then inserts at 2, giving B C A D. Moving to the last index
// inserts at the end of the shortened list.
bool CLPProjectManager::MoveProject(int32_t from, int32_t to) {
  SLPProjectManagerFields* f = Fields();
  const int32_t count = f ? static_cast<int32_t>(f->projects.size()) : 0;
  if (from < 0 || to < 0 || from >= count || to >= count) return false;
  if (from == to) return true;
  LPChange change(*this);
  f = Fields();
  // The reference is held here while the list does not contain it; the erase would otherwise lose
  // it.
  CSXObjectPtrT<CLPProject> moved = f->projects[static_cast<size_t>(from)];
  f->projects.erase(static_cast<size_t>(from));
  f->projects.insert(static_cast<size_t>(to), std::move(moved));
  return true;
}

// Dates that are not finite are ignored. A date nearly equal to the stored one returns before the
// change opens, so it makes neither a step nor an event.
void CLPProjectManager::SetStartDate(CLPProject* project, double date) {
  SLPProjectFields* f = project ? project->Fields() : nullptr;
  if (!f || !std::isfinite(date) || LPNearlyEqual(f->start, date)) return;
  LPChange change(*this);
  f = project->Fields();
  f->start = date;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostProjectUpdateStartDate(project);
}

void CLPProjectManager::SetFinishDate(CLPProject* project, double date) {
  SLPProjectFields* f = project ? project->Fields() : nullptr;
  if (!f || !std::isfinite(date) || LPNearlyEqual(f->finish, date)) return;
  LPChange change(*this);
  f = project->Fields();
  f->finish = date;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostProjectUpdateFinishDate(project);
}

void CLPProjectManager::SetAuthor(CLPProject* project, const SXString& text) {
  SLPProjectFields* f = project ? project->Fields() : nullptr;
  if (!f || f->author == text) return;
  LPChange change(*this);
  f = project->Fields();
  f->author = text;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostProjectUpdateAutor(project);
}

void CLPProjectManager::SetCompany(CLPProject* project, const SXString& text) {
  SLPProjectFields* f = project ? project->Fields() : nullptr;
  if (!f || f->company == text) return;
  LPChange change(*this);
  f = project->Fields();
  f->company = text;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostProjectUpdateCompany(project);
}

// The root task's name decides whether anything changes, and the field in the project is a copy
// that follows it. Writing only the field would let the two drift apart. No event is posted here.
void CLPProjectManager::SetProjectName(CLPProject* project, const SXString& text) {
  if (!project || !project->Fields()) return;
  ILPTask* task = project->GetRootTask();
  if (!task || task->GetName() == text) return;
  LPChange change(*this);
  task->SetName(text);
  if (SLPProjectFields* f = project->Fields()) f->name = text;
}

void CLPProjectManager::AddDependentObjects(SXDependentObjects& record) {
  // The count is fixed before the loop because the loop appends to the same list; the ids added
  // are not examined themselves.
  const size_t listed = record.ids.size();
  for (size_t i = 0; i < listed; ++i) {
    auto* project = dynamic_cast<CLPProject*>(record.objectManager.FindObject(record.ids[i]));
    if (!project) continue;
    CLPTreeItemManager* tm = project->TreeItemManager();
    // The id is added only if the store finds this very manager under it.
    if (tm && record.objectManager.FindObject(tm->GetID()) == tm) record.ids.push_back(tm->GetID());
  }
}

// Runs over the ids twice, so that the add events of projects are posted before those of tree
// items, whatever order the ids came in.
void CLPProjectManager::OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) {
  (void)parameters;
  CSXObjectManager* om = GetObjectManager();
  CLPEventManager* ev = LPEvents(*this);
  if (!om) return;
  for (int32_t id : ids) {
    auto* project = dynamic_cast<CLPProject*>(om->FindObject(id));
    if (project && project->IsAlive() && ev) ev->PostProjectAdd(project);
  }
  // Tree items that came with a whole page keep that page's tree.
  for (int32_t id : ids) {
    auto* item = dynamic_cast<CLPTreeItem*>(om->FindObject(id));
    if (!item || !item->IsAlive() || !item->GetManager()) continue;
    SLPTreeItemFields* f = item->Fields();
    f->placing = {};
    // Points the task back at its item. This happens even without an event manager; only the
    // posting depends on one.
    if (auto* task = dynamic_cast<CLPTask*>(item->GetItemObject())) task->SetTreeItem(item);
    if (ev) ev->PostTreeItemAdd(item);
  }
}

void CLPProjectManager::OnEndLoad() {
  // Damaged files can make a tree that is not a tree (an item listed twice, under two
  // parents, or inside itself). Such entries are dropped so that every walk ends.
  // Marks by object id (ids are dense and never reused): a large tree allocates nothing per item.
  CSXObjectManager* om = GetObjectManager();
  std::vector<uint32_t> seen(om ? static_cast<size_t>(std::max(om->GetNextObjectID(), 0)) : 0);
  uint32_t visit = 0;  // the mark of the walk over the current project
  // Answers true once per item and walk. Marks left by earlier projects differ from the current
  // one, so nothing is cleared between walks.
  auto firstVisit = [&](CLPTreeItem* item) {
    const auto id = static_cast<size_t>(item->GetID());
    if (id >= seen.size()) seen.resize(id + 1);
    if (seen[id] == visit) return false;
    seen[id] = visit;
    return true;
  };
  for (int32_t i = 0; i < GetListCount(); ++i) {
    CLPProject* project = GetListItem(i);
    CLPTreeItem* root = project ? project->GetTreeItemOf() : nullptr;
    if (!root || !root->Fields()) continue;
    // Raised before its first use, so the zeros that fill a new entry never count as a mark.
    ++visit;
    // The root is marked before the walk. If root A lists B and B lists A, the entry for A under B
    // is found marked and dropped.
    firstVisit(root);
    std::vector<CLPTreeItem*> stack{root};
    while (!stack.empty()) {
      CLPTreeItem* item = stack.back();
      stack.pop_back();
      SLPTreeItemFields* f = item->Fields();
      if (!f) continue;
      f->children.EraseIf([&](const LPTreeItemRef& r) {
        CLPTreeItem* child = r.Get();
        if (!child || !child->IsAlive() || !firstVisit(child)) return true;
        if (child->ParentItem() != item) return true;
        return false;
      });
      // The entries left are non-null and newly marked, so no item is pushed twice in a walk and
      // the loop ends. The explicit stack keeps a deep tree from using up the call stack.
      for (const LPTreeItemRef& r : f->children) stack.push_back(r.Get());
    }
  }
}
