/*
 * Keeps a project's dates and texts in its state fields and reaches its tree by one chain: tree
 * manager, root item, root task. Getters read the fields directly, except for the name, while
 * setters hand the change to the project manager and do nothing without one. Attach has to run
 * before Initialise, because Initialise copies the start date that Attach took from the defaults
 * into the new root task.
 */
#include "planning/project/CLPProject.h"

#include <cmath>

#include "planning/core/LPKernel.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItemManager.h"

SLPProjectFields* CLPProject::Fields() {
  return LPFieldsOf<CLPProjectProp>(*this);
}

const SLPProjectFields* CLPProject::Fields() const {
  return const_cast<CLPProject*>(this)->Fields();
}

CLPProjectManager* CLPProject::Manager() const {
  return LPManager<CLPProjectManager>(*this, ll_LPProjectManager);
}

void CLPProject::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  SLPProjectFields* f = Fields();
  if (!om || !f) return;
  if (ar.IsStoring()) {
    // Reading must follow this order exactly: the manager reference, finish before start, then
    // author, company and name.
    om->WriteObjectRef(ar, treeManager_);
    ar.WriteDouble(f->finish);
    ar.WriteDouble(f->start);
    ar.WriteWString(f->author);
    ar.WriteWString(f->company);
    ar.WriteWString(f->name);
  } else {
    om->ReadObjectRef(ar, treeManager_);
    ar.ReadDouble(f->finish);
    ar.ReadDouble(f->start);
    // A NaN never equals itself, so with one in the fields Equals would report a difference even
    // between identical states.
    if (!std::isfinite(f->finish) || !std::isfinite(f->start)) ar.SetError();
    f->author.clear();
    f->company.clear();
    f->name.clear();
    ar.ReadWString(f->author);
    ar.ReadWString(f->company);
    ar.ReadWString(f->name);
  }
}

void CLPProject::Attach() {
  if (CLPProjectManager* m = Manager()) m->Register(this);
  if (SLPProjectFields* f = Fields()) {
    // Without the default property the start is 0.0. Start and finish begin equal, so a new
    // project has no length.
    const double start = LPGetDoubleProperty(*this, LPProp::DefaultStart).value_or(0.0);
    f->start = start;
    f->finish = start;
  }
}

void CLPProject::OnDelete() {
  // The root task is found through the tree manager, so it is deleted before the manager is marked
  // as deleted.
  if (auto* task = dynamic_cast<CLPTask*>(GetTaskOf())) {
    if (CLPTaskManager* tm = LPManager<CLPTaskManager>(*this, ll_LPTaskManager)) {
      tm->DeleteTask(task);
    }
  }
  if (CLPTreeItemManager* tm = treeManager_.Get()) tm->MarkDeleted();
}

CLPTreeItem* CLPProject::GetTreeItemOf() const {
  CLPTreeItemManager* tm = treeManager_.Get();
  return tm ? tm->Root() : nullptr;
}

ILPTask* CLPProject::GetTaskOf() const {
  CLPTreeItem* root = GetTreeItemOf();
  return root ? root->GetTask() : nullptr;
}

CLPTreeItemManager* CLPProject::TreeItemManager() const {
  return treeManager_.Get();
}

ILPTreeItemManager* CLPProject::GetTreeItemManager() const {
  return treeManager_.Get();
}

void CLPProject::SetStartDate(double date) {
  if (CLPProjectManager* m = Manager()) m->SetStartDate(this, date);
}

double CLPProject::GetStartDate() const {
  const SLPProjectFields* f = Fields();
  return f ? f->start : 0.0;
}

void CLPProject::SetFinishDate(double date) {
  if (CLPProjectManager* m = Manager()) m->SetFinishDate(this, date);
}

double CLPProject::GetFinishDate() const {
  const SLPProjectFields* f = Fields();
  return f ? f->finish : 0.0;
}

void CLPProject::SetName(const SXString& name) {
  if (CLPProjectManager* m = Manager()) m->SetProjectName(this, name);
}

// Reads the root task's name, not the copy in the fields that Serialize stores; without a root
// task the result is empty.
SXString CLPProject::GetName() const {
  ILPTask* task = GetTaskOf();
  return task ? task->GetName() : SXString();
}

void CLPProject::SetAuthor(const SXString& author) {
  if (CLPProjectManager* m = Manager()) m->SetAuthor(this, author);
}

SXString CLPProject::GetAuthor() const {
  const SLPProjectFields* f = Fields();
  return f ? f->author : SXString();
}

void CLPProject::SetCompany(const SXString& company) {
  if (CLPProjectManager* m = Manager()) m->SetCompany(this, company);
}

SXString CLPProject::GetCompany() const {
  const SLPProjectFields* f = Fields();
  return f ? f->company : SXString();
}

int32_t CLPProject::GetIndex() const {
  CLPProjectManager* m = Manager();
  return m ? m->IndexOf(this) : -1;
}

void CLPProject::Initialise() {
  CSXObjectManager* om = GetObjectManager();
  auto* tm =
      om ? dynamic_cast<CLPTreeItemManager*>(om->CreateObject(ll_LPTreeItemManager)) : nullptr;
  if (!tm) return;
  // Set before the root item is created, so that GetTreeItemOf can already reach the manager
  // during the steps below.
  treeManager_.Set(tm);
  CLPTreeItem* root = tm->CreateRootItem();
  tm->SetProject(this);
  auto* tasks = LPManager<CLPTaskManager>(*this, ll_LPTaskManager);
  CLPTask* task = (tasks && root) ? tasks->AddTask(root) : nullptr;
  // Leaving here keeps the project counter as it was, so a failed creation uses up no number.
  if (!task) return;
  task->SetStartDate(GetStartDate());
  if (std::optional<SXString> word = LPGetStringProperty(*this, LPProp::ProjectName)) {
    // The counter holds the number for this project and is stored one higher for the next. With
    // the word "Plan" and a counter of 4, the task is named "Plan4" and 5 is stored; a missing
    // counter counts as 1. Without the word, neither name nor counter is touched.
    const int32_t counter = LPGetIntProperty(*this, LPProp::ProjectCounter).value_or(1);
    LPSetIntProperty(*this, LPProp::ProjectCounter, counter + 1);
    task->SetName(*word + SXFromUtf8(std::to_string(counter)));
  }
}
