/*
 * Works out where a topic stands on its page and answers tree questions about it. A place is not
 * kept as one number: it is the stored point plus however far the anchor has moved since the base
 * point was taken, resolved recursively up the anchors. Parents, children and levels come from the
 * tree item, while branches and neighbouring positions are found through the manager, with ids
 * cached here as hints that are checked at each use. Changes of position or sub-branch visibility
 * are handed to the manager. Const methods read through the const Fields(), since the other
 * overload counts as a write.
 */
#include "mapmodel/branch/CLMBranchPos.h"

#include <cmath>

#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/LMBranchWrites.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

// Coordinates are compared exactly, with no tolerance, so a difference in the last bit counts as a
// change. Tree items are compared by id.
bool SLMBranchPosFields::Equals(const SLMBranchPosFields& o) const {
  for (int i = 0; i < kLMPosCoordinates; ++i) {
    const auto which = static_cast<ELMPosCoordinate>(i);
    if (Coordinate(which) != o.Coordinate(which)) return false;
  }
  return treeItem.GetID() == o.treeItem.GetID() && anchor == o.anchor && mark == o.mark &&
         subBranchesVisible == o.subBranchesVisible && visible == o.visible;
}

namespace {

// A chain of anchors is a path up a tree of topics; the bound only stops a broken one.
constexpr int kMaxAnchorDepth = 4096;

// The fields of the position an anchor names. A deleted anchor is read where it stood when
// deleted: what stood against it stays put.
const SLMBranchPosFields* AnchorFields(const CSXObjectManager* om, int32_t id) {
  CSXObject* o = om ? om->FindObject(id) : nullptr;
  // The class check must come before the static_cast, as an id alone does not tell what kind of
  // object it names.
  if (!o || o->GetClassID() != ll_LMBranchPos) return nullptr;
  const auto* pos = static_cast<const CLMBranchPos*>(o);
  if (const auto* state = static_cast<const CLMBranchPosProp*>(pos->PeekCurrentState())) {
    return &state->v;
  }
  return pos->Fields();
}

SLMPoint PlacedIn(const SLMBranchPosFields& f, const CSXObjectManager* om, int depth) {
  // With no anchor the stored point is already the answer. The same fallback ends a chain that
  // loops, which would otherwise recurse until the stack ran out.
  if (f.anchor < 0 || depth > kMaxAnchorDepth) return {f.StoredX(), f.StoredY()};
  const SLMBranchPosFields* a = AnchorFields(om, f.anchor);
  if (!a) return {f.StoredX(), f.StoredY()};
  const SLMPoint at = PlacedIn(*a, om, depth + 1);
  // Stored x 100 with base x 40 means 60 to the right of the anchor; if the anchor now stands at
  // 70, the topic stands at 100 + (70 - 40) = 130.
  return {f.StoredX() + (at.x - f.BaseX()), f.StoredY() + (at.y - f.BaseY())};
}

}  // namespace

SLMBranchPosFields* CLMBranchPos::Fields() {
  // The count goes up even if the caller then changes nothing, so code that only reads should go
  // through a const object.
  ++LMBranchWrites();
  return LPFieldsOf<CLMBranchPosProp>(*this);
}

const SLMBranchPosFields* CLMBranchPos::Fields() const {
  // Reads leave the snapshot shared with the base and the object out of the step.
  return LPReadFieldsOf<CLMBranchPosProp>(*this);
}

void CLMBranchPos::KnowMade(const CLMBranch* branch, const CLMBranchPos* parent) {
  // A null argument leaves the cached id as it was.
  if (branch) cachedBranchId_ = branch->GetID();
  if (parent) cachedParentId_ = parent->GetID();
}

CLMBranchManager* CLMBranchPos::Manager() const {
  return GetLMBranchManager(*this);
}

void CLMBranchPos::SetPlaced(bool placed) {
  if (placed_ == placed) return;
  placed_ = placed;
  // The flag is already set here, so whatever the manager reads during this call sees the new
  // value.
  if (CLMBranchManager* m = Manager()) m->ForgetExtent(this, true);
}

void CLMBranchPos::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  if (ar.IsStoring()) {
    // Storing only reads: the snapshot stays shared and the object stays out of the step.
    const SLMBranchPosFields* f = std::as_const(*this).Fields();
    if (!f || !om) return;
    // Where the topic stands: a file read stands on its own.
    const SLMPoint at = GetPosition();
    // The order of these writes is the format: the loading half below must read the same fields in
    // the same order.
    ar.WriteDouble(at.x);
    ar.WriteDouble(at.y);
    om->WriteObjectRef(ar, f->treeItem);
    ar.WriteBool(f->mark);
    ar.WriteBool(f->subBranchesVisible);
    ar.WriteBool(f->visible);
    return;
  }
  SLMBranchPosFields* f = Fields();
  if (!f || !om) return;
  double x = 0;
  double y = 0;
  ar.ReadDouble(x);
  ar.ReadDouble(y);
  // One bad coordinate resets both, and reading goes on with the error set. A NaN let through
  // would spread to every topic anchored to this one.
  if (!std::isfinite(x) || !std::isfinite(y)) {
    ar.SetError();
    x = y = 0;
  }
  f->SetStored(x, y);
  // The point read is already resolved, so the anchor is dropped too; one left over would add its
  // offset a second time.
  f->SetBase(0, 0);
  f->anchor = -1;
  om->ReadObjectRef(ar, f->treeItem);
  ar.ReadBool(f->mark);
  ar.ReadBool(f->subBranchesVisible);
  ar.ReadBool(f->visible);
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
  if (const CSXObjectManager* om = GetObjectManager(); om && cachedBranchId_ >= 0) {
    CSXObject* object = om->FindObject(cachedBranchId_);
    if (object && object->GetClassID() == CLMBranch::kClassID && object->IsAlive()) {
      auto* branch = static_cast<CLMBranch*>(object);
      // The branch must still belong to the item's current task, so a changed task makes the hint
      // fail and the manager is asked again.
      if (static_cast<const ILPTask*>(branch->GetTaskObject()) == task) return branch;
    }
  }
  CLMBranchManager* m = Manager();
  CLMBranch* branch = m ? m->FindBranch(task) : nullptr;
  // A miss stores -1, so the next call searches again rather than remembering the failure.
  cachedBranchId_ = branch ? branch->GetID() : -1;
  return branch;
}

ILMBranch* CLMBranchPos::GetBranch() const {
  return GetBranchObject();
}

CLMBranchPos* CLMBranchPos::GetParentPos() const {
  CLPTreeItem* item = GetItem();
  CLPTreeItem* up = item ? item->ParentItem() : nullptr;
  if (!up) return nullptr;
  if (const CSXObjectManager* om = GetObjectManager(); om && cachedParentId_ >= 0) {
    CSXObject* object = om->FindObject(cachedParentId_);
    if (object && object->GetClassID() == kClassID && object->IsAlive()) {
      auto* parent = static_cast<CLMBranchPos*>(object);
      // Moving the item under another parent needs no cache reset: the old parent's item no longer
      // equals the new one and the search below runs.
      if (parent->GetItem() == up) return parent;
    }
  }
  CLMBranchManager* m = Manager();
  CLMBranchPos* parent = m ? m->FindPos(up) : nullptr;
  cachedParentId_ = parent ? parent->GetID() : -1;
  return parent;
}

ILMBranchPos* CLMBranchPos::GetParentBranchPos() const {
  return GetParentPos();
}

void CLMBranchPos::SetParent(ILMBranchPos* parent, int32_t index) {
  CLPTreeItem* item = GetItem();
  ILPTreeItem* target = parent ? parent->GetTreeItem() : nullptr;
  // Only the tree item is moved here; the anchor and the stored point are not touched.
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
  // Without an item the result is -1, the same value as the page's level.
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
  return f ? PlacedIn(*f, GetObjectManager(), 0) : SLMPoint{};
}

SLMPoint CLMBranchPos::GetStoredPosition() const {
  const SLMBranchPosFields* f = Fields();
  return f ? SLMPoint{f->StoredX(), f->StoredY()} : SLMPoint{};
}

SLMPoint CLMBranchPos::GetPositionUnder(const CLMBranchPos* parent, SLMPoint parentAt) const {
  const SLMBranchPosFields* f = Fields();
  if (!f) return {};
  // The shortcut holds only when the given parent is the anchor; otherwise the full climb is made.
  // The caller must pass the parent's current place, as parentAt is not checked.
  if (!parent || f->anchor != parent->GetID()) return PlacedIn(*f, GetObjectManager(), 0);
  return {f->StoredX() + (parentAt.x - f->BaseX()), f->StoredY() + (parentAt.y - f->BaseY())};
}

bool CLMBranchPos::GetAnchorPosition(SLMPoint& at) const {
  const SLMBranchPosFields* f = Fields();
  CSXObjectManager* om = GetObjectManager();
  const SLMBranchPosFields* a = f && f->anchor >= 0 ? AnchorFields(om, f->anchor) : nullptr;
  if (!a) return false;
  // Depth starts at 1 because the anchor is already one step up, which keeps the bound equal to
  // that of GetPosition(). On failure the output is left unchanged.
  at = PlacedIn(*a, om, 1);
  return true;
}

CLMBranchPos* CLMBranchPos::GetAnchor() const {
  const SLMBranchPosFields* f = Fields();
  CSXObjectManager* om = GetObjectManager();
  CSXObject* o = f && om && f->anchor >= 0 ? om->FindObject(f->anchor) : nullptr;
  // Unlike the cached lookups, this does not ask whether the object is alive.
  return o && o->GetClassID() == ll_LMBranchPos ? static_cast<CLMBranchPos*>(o) : nullptr;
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
    // Central means first child of an item that has no parent itself; the second child, index 1,
    // is not. The answer is kept once decided, even if the item is later reordered.
    central_ = parent && !parent->GetParent() && item->GetIndex() == 0;
    centralKnown_ = true;
  }
  return central_;
}

bool CLMBranchPos::IsPlacementOn(ILPProject* page) const {
  if (!page || !IsAlive()) return false;
  CLMBranch* branch = GetBranchObject();
  // The branch must name this very object as its position on the page; sharing the task is not
  // enough.
  return branch && branch->IsAlive() && branch->GetBranchPos(page) == this;
}
