#include "mapmodel/branch/CLMBranchPos.h"

#include <cmath>
#include <utility>

#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

bool SLMBranchPosFields::Equals(const SLMBranchPosFields& o) const {
  return treeItem.GetID() == o.treeItem.GetID() && x == o.x && y == o.y && mark == o.mark &&
         subBranchesVisible == o.subBranchesVisible && visible == o.visible;
}

SLMBranchPosFields* CLMBranchPos::Fields() {
  return LPFieldsOf<CLMBranchPosProp>(*this);
}

const SLMBranchPosFields* CLMBranchPos::Fields() const {
  // Reads leave the snapshot shared with the base and the object out of the step.
  return LPReadFieldsOf<CLMBranchPosProp>(*this);
}

CLMBranchManager* CLMBranchPos::Manager() const {
  return GetLMBranchManager(*this);
}

void CLMBranchPos::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  if (ar.IsStoring()) {
    // Storing only reads: the snapshot stays shared and the object stays out of the step.
    const SLMBranchPosFields* f = std::as_const(*this).Fields();
    if (!f || !om) return;
    ar.WriteDouble(f->x);
    ar.WriteDouble(f->y);
    om->WriteObjectRef(ar, f->treeItem);
    ar.WriteBool(f->mark);
    ar.WriteBool(f->subBranchesVisible);
    ar.WriteBool(f->visible);
    return;
  }
  SLMBranchPosFields* f = Fields();
  if (!f || !om) return;
  ar.ReadDouble(f->x);
  ar.ReadDouble(f->y);
  om->ReadObjectRef(ar, f->treeItem);
  ar.ReadBool(f->mark);
  ar.ReadBool(f->subBranchesVisible);
  ar.ReadBool(f->visible);
  if (!std::isfinite(f->x) || !std::isfinite(f->y)) ar.SetError();
}

CLPTreeItem* CLMBranchPos::GetItem() const {
  const SLMBranchPosFields* f = Fields();
  return f ? f->treeItem.Get() : nullptr;
}

ILPTreeItem* CLMBranchPos::GetTreeItem() const {
  return GetItem();
}

CLMBranch* CLMBranchPos::GetBranchObject() const {
  CLPTreeItem* item = GetItem();
  const ILPTask* task = item ? item->GetTask() : nullptr;
  if (!task) return nullptr;
  if (task == cachedTask_ && cachedBranch_ && cachedBranch_->IsAlive()) return cachedBranch_;
  CLMBranchManager* m = Manager();
  cachedBranch_ = m ? m->FindBranch(task) : nullptr;
  cachedTask_ = task;
  return cachedBranch_;
}

ILMBranch* CLMBranchPos::GetBranch() const {
  return GetBranchObject();
}

CLMBranchPos* CLMBranchPos::GetParentPos() const {
  CLPTreeItem* item = GetItem();
  CLMBranchManager* m = Manager();
  return (item && m) ? m->FindPos(item->ParentItem()) : nullptr;
}

ILMBranchPos* CLMBranchPos::GetParentBranchPos() const {
  return GetParentPos();
}

void CLMBranchPos::SetParent(ILMBranchPos* parent, int32_t index) {
  CLPTreeItem* item = GetItem();
  ILPTreeItem* target = parent ? parent->GetTreeItem() : nullptr;
  if (item && target) item->ChangeParent(target, index);
}

CLMBranchPos* CLMBranchPos::GetChildPos(int32_t index) const {
  CLPTreeItem* item = GetItem();
  CLMBranchManager* m = Manager();
  if (!item || !m || index < 0 || index >= item->GetChildCount()) return nullptr;
  return m->FindPos(item->ChildItem(index));
}

ILMBranchPos* CLMBranchPos::GetChildBranchPos(int32_t index) const {
  return GetChildPos(index);
}

int32_t CLMBranchPos::GetChildCount() const {
  CLPTreeItem* item = GetItem();
  return item ? item->GetChildCount() : 0;
}

int32_t CLMBranchPos::GetLevel() const {
  CLPTreeItem* item = GetItem();
  return item ? item->GetLevel() : -1;
}

SLMSize CLMBranchPos::GetSize() const {
  CLMBranch* branch = GetBranchObject();
  return branch ? branch->GetSize() : SLMSize{};
}

void CLMBranchPos::SetPosition(double x, double y, bool resolveOverlaps, bool mark,
                               bool noArrange) {
  if (CLMBranchManager* m = Manager()) {
    m->SetPosition(this, x, y, resolveOverlaps, mark, noArrange);
  }
}

void CLMBranchPos::MoveTo(double x, double y) {
  SetPosition(x, y, true, false, true);
}

SLMPoint CLMBranchPos::GetPosition() const {
  const SLMBranchPosFields* f = Fields();
  return f ? SLMPoint{f->x, f->y} : SLMPoint{};
}

bool CLMBranchPos::IsMarked() const {
  const SLMBranchPosFields* f = Fields();
  return f && f->mark;
}

bool CLMBranchPos::IsDescendantOf(const ILMBranchPos* other) const {
  CLPTreeItem* item = GetItem();
  ILPTreeItem* ancestor = other ? other->GetTreeItem() : nullptr;
  return item && ancestor && item->IsDescendantOf(ancestor);
}

bool CLMBranchPos::IsVisible() const {
  const SLMBranchPosFields* f = Fields();
  return f && f->visible;
}

void CLMBranchPos::SetSubBranchesVisible(bool on) {
  if (CLMBranchManager* m = Manager()) m->SetSubBranchesVisible(this, on);
}

bool CLMBranchPos::AreSubBranchesVisible() const {
  const SLMBranchPosFields* f = Fields();
  return f && f->subBranchesVisible;
}

bool CLMBranchPos::IsCentralTopic() const {
  if (!centralKnown_) {
    CLPTreeItem* item = GetItem();
    ILPTreeItem* parent = item ? item->GetParent() : nullptr;
    if (!item) return false;  // not bound yet: decide later
    central_ = parent && !parent->GetParent() && item->GetIndex() == 0;
    centralKnown_ = true;
  }
  return central_;
}

bool CLMBranchPos::IsPlacementOn(ILPProject* page) const {
  if (!page || !IsAlive()) return false;
  CLMBranch* branch = GetBranchObject();
  return branch && branch->IsAlive() && branch->GetBranchPos(page) == this;
}
