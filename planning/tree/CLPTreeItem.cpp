/*
 * Holds one node of a project's tree: its links to parent, children, main item and placements, and
 * the object it shows. Reads go through the const Fields(), while the other overload announces a
 * write before it hands out the fields, so the constness of the caller decides which one runs.
 * Questions about tasks and projects pass to the item's object, and changes of the tree's shape
 * pass to the item's manager. Without fields, object or manager, the methods answer null, false, 0
 * or -1, or do nothing.
 */
#include "planning/tree/CLPTreeItem.h"

#include <atomic>
#include <utility>

#include "planning/project/CLPProject.h"
#include "planning/core/LPKernel.h"
#include "planning/task/CLPPhaseSums.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItemManager.h"

// References compare by object id, so two snapshots are equal when they name the same items in the
// same order, whatever state those items are in.
bool SLPTreeItemPlacing::Equals(const SLPTreeItemPlacing& o) const {
  return mainItem.GetID() == o.mainItem.GetID() &&
         placements.Equals(o.placements, SXSameObjectID());
}

bool SLPTreeItemFields::Equals(const SLPTreeItemFields& o) const {
  return object.GetID() == o.object.GetID() && parent.GetID() == o.parent.GetID() &&
         children.Equals(o.children, SXSameObjectID()) && placing.Equals(o.placing) &&
         treePosition == o.treePosition;
}

namespace {

// One count for the items of all documents in the process. It is atomic but relaxed: a reader
// learns that the count moved, and gets no ordering with the written data itself.
std::atomic<uint64_t> gWrites{0};

}  // namespace

uint64_t CLPTreeItem::WriteCount() {
  return gWrites.load(std::memory_order_relaxed);
}

// Counts a request for writable fields, not a proven change: the count moves even if the caller
// then alters nothing. The phase sums are told first, while the item still holds its old links,
// and the manager lookup is skipped when no sums are kept. Call this overload just to change
// something; on a non-const item, a read needs std::as_const to stay out of it.
SLPTreeItemFields* CLPTreeItem::Fields() {
  gWrites.fetch_add(1, std::memory_order_relaxed);
  if (CLPPhaseSums::AnyKept()) {
    if (auto* m = LPManager<CLPTaskManager>(*this, ll_LPTaskManager))
      m->PhaseSums().ItemWritten(*this);
  }
  return LPFieldsOf<CLPTreeItemProp>(*this);
}

const SLPTreeItemFields* CLPTreeItem::Fields() const {
  return LPReadFieldsOf<CLPTreeItemProp>(*this);
}

void CLPTreeItem::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  if (ar.IsStoring()) {
    // Storing only reads: the snapshot stays shared and the object stays out of the step.
    const SLPTreeItemFields* f = std::as_const(*this).Fields();
    if (!om || !f) return;
    om->WriteObjectRef(ar, manager_);
    om->WriteObjectRef(ar, f->parent);
    om->WriteObjectRef(ar, f->object);
    om->WriteObjectRef(ar, f->MainRef());
    om->WriteObjectRefVector(ar, f->children);
    om->WriteObjectRefVector(ar, f->Placements());
    // Stores the position the manager gives now, not the field, which may lag behind it; the field
    // read back serves while the item has no manager.
    ar.WriteLong(GetTreePosition());
  } else {
    // The reads below must keep the exact order of the writes above, since the archive calls carry
    // no field names.
    SLPTreeItemFields* f = Fields();
    if (!om || !f) return;
    om->ReadObjectRef(ar, manager_);
    om->ReadObjectRef(ar, f->parent);
    om->ReadObjectRef(ar, f->object);
    // Read aside, and into a block only when the item has one: the load binds the main item
    // where the block keeps it, and the chunks of a list stay where they are as it moves.
    const size_t mark = om->GetPendingRefCount();
    // The main item is the first reference read after the mark, so the mark is the place of its
    // pending entry. Reading anything between the two would make MovePendingRef address another
    // reference.
    SLPTreeItemPlacing placing;
    om->ReadObjectRef(ar, placing.mainItem);
    om->ReadObjectRefVector(ar, f->children);
    om->ReadObjectRefVector(ar, placing.placements);
    ar.ReadLong(f->treePosition);
    // Drops what the item held before, so one read without main item and placements ends up with
    // no block of its own.
    f->placing = {};
    if (!placing.IsDefault()) {
      SLPTreeItemPlacing& kept = f->placing.Write();
      kept.placements = std::move(placing.placements);
      kept.mainItem = placing.mainItem;
      if (placing.mainItem.GetID() != -1) om->MovePendingRef(mark, placing.mainItem, kept.mainItem);
    }
  }
}

CLPTreeItemObject* CLPTreeItem::GetItemObject() const {
  const SLPTreeItemFields* f = Fields();
  return f ? f->object.Get() : nullptr;
}

void CLPTreeItem::SetItemObject(CLPTreeItemObject* object) {
  if (SLPTreeItemFields* f = Fields()) f->object.Set(object);
}

// Gives the object to this item and to the placements in its own list. Called on an item whose
// list is empty, it changes that item alone.
void CLPTreeItem::SetItemObjectEverywhere(CLPTreeItemObject* object) {
  SLPTreeItemFields* f = Fields();
  if (!f) return;
  f->object.Set(object);
  for (const LPTreeItemRef& p : f->Placements()) {
    if (p.Get()) p.Get()->SetItemObject(object);
  }
}

bool CLPTreeItem::IsTreeObject() const {
  CLPTreeItemObject* o = GetItemObject();
  return o && o->IsTreeObject();
}

bool CLPTreeItem::IsProjectRoot() const {
  CLPTreeItemObject* o = GetItemObject();
  return o && o->IsRootTask();
}

ILPTask* CLPTreeItem::GetTask() const {
  CLPTreeItemObject* o = GetItemObject();
  return o ? o->GetTaskOf() : nullptr;
}

ILPProject* CLPTreeItem::GetRootProject() const {
  CLPTreeItemObject* o = GetItemObject();
  return o ? o->GetProjectOf() : nullptr;
}

CLPTreeItem* CLPTreeItem::ParentItem() const {
  const SLPTreeItemFields* f = Fields();
  return f ? f->parent.Get() : nullptr;
}

CLPTreeItem* CLPTreeItem::MainItem() const {
  const SLPTreeItemFields* f = Fields();
  return f ? f->MainRef().Get() : nullptr;
}

namespace {

// Counts per thread, so a caller can take the difference around its own work without seeing the
// visits of other threads.
thread_local uint64_t tChildVisits = 0;

}  // namespace

uint64_t CLPTreeItem::ChildVisits() {
  return tChildVisits;
}

// A visit is counted before the index is checked, so a call that returns null counts too.
CLPTreeItem* CLPTreeItem::ChildItem(int32_t index) const {
  ++tChildVisits;
  const SLPTreeItemFields* f = Fields();
  if (!f || index < 0 || index >= static_cast<int32_t>(f->children.size())) return nullptr;
  return f->children[static_cast<size_t>(index)].Get();
}

CLPTreeItem* CLPTreeItem::PlacementItem(int32_t index) const {
  const SLPTreeItemFields* f = Fields();
  if (!f || index < 0 || index >= static_cast<int32_t>(f->Placements().size())) return nullptr;
  return f->Placements()[static_cast<size_t>(index)].Get();
}

int32_t CLPTreeItem::GetChildCount() const {
  const SLPTreeItemFields* f = Fields();
  return f ? static_cast<int32_t>(f->children.size()) : 0;
}

int32_t CLPTreeItem::GetPlacementCount() const {
  const SLPTreeItemFields* f = Fields();
  return f ? static_cast<int32_t>(f->Placements().size()) : 0;
}

// Searches the parent's children from the front, so the cost grows with the position. A root, or
// an item its parent doesn't list, gives -1.
int32_t CLPTreeItem::GetIndex() const {
  CLPTreeItem* parent = ParentItem();
  // The parent pointer is non-const; without as_const this lookup would count as a write and
  // disturb the phase sums.
  const SLPTreeItemFields* pf = parent ? std::as_const(*parent).Fields() : nullptr;
  if (!pf) return -1;
  for (size_t i = 0; i < pf->children.size(); ++i) {
    if (pf->children[i].GetID() == GetID()) return static_cast<int32_t>(i);
  }
  return -1;
}

// Parent walks stop after as many steps as the store has objects, so damaged data with a
// parent cycle cannot hang them.
size_t CLPTreeItem::WalkLimit() const {
  // Without an object manager the limit is 0, so the walks take no step: GetLevel gives -1 and
  // IsDescendantOf false for a non-null item.
  CSXObjectManager* om = GetObjectManager();
  return om ? om->GetObjectCount() + 1 : 0;
}

// Counts ancestors less one: a root has none and gives -1, its child gives 0, and a grandchild
// gives 1.
int32_t CLPTreeItem::GetLevel() const {
  int32_t level = -1;
  size_t steps = WalkLimit();
  for (CLPTreeItem* p = ParentItem(); p && steps > 0; p = p->ParentItem(), --steps) ++level;
  return level;
}

int32_t CLPTreeItem::GetTreePosition() const {
  if (CLPTreeItemManager* m = GetManager()) return m->NumberOf(this);
  const SLPTreeItemFields* f = Fields();
  return f ? f->treePosition : -1;
}

// A null item counts as above everything and gives true. The walk starts at the parent, so in a
// sound tree an item isn't its own descendant.
bool CLPTreeItem::IsDescendantOf(const ILPTreeItem* item) const {
  if (!item) return true;
  size_t steps = WalkLimit();
  for (CLPTreeItem* p = ParentItem(); p && steps > 0; p = p->ParentItem(), --steps) {
    if (p == item) return true;
  }
  return false;
}

CLPTreeItemManager* CLPTreeItem::GetManager() const {
  return manager_.Get();
}

// The manager is kept outside the fields, so setting it neither moves the write count nor reaches
// the phase sums.
void CLPTreeItem::SetManager(CLPTreeItemManager* manager) {
  manager_.Set(manager);
}

ILPTreeItemManager* CLPTreeItem::GetTreeItemManager() const {
  return manager_.Get();
}

CLPProject* CLPTreeItem::GetProject() const {
  CLPTreeItemManager* m = manager_.Get();
  return m ? m->Project() : nullptr;
}

void CLPTreeItem::ShiftLeft() {
  if (CLPTreeItemManager* m = GetManager()) m->ShiftLeft(this);
}

void CLPTreeItem::ShiftRight() {
  if (CLPTreeItemManager* m = GetManager()) m->ShiftRight(this);
}

void CLPTreeItem::MoveUp() {
  if (CLPTreeItemManager* m = GetManager()) m->MoveUp(this);
}

void CLPTreeItem::MoveDown() {
  if (CLPTreeItemManager* m = GetManager()) m->MoveDown(this);
}

ILPTreeItem* CLPTreeItem::ChangeParent(ILPTreeItem* newParent, int32_t index) {
  CLPTreeItemManager* m = GetManager();
  // The cast turns away a null parent as well as an ILPTreeItem of another class; both return null
  // with the tree untouched.
  auto* parent = dynamic_cast<CLPTreeItem*>(newParent);
  if (!m || !parent) return nullptr;
  return m->ChangeParent(this, parent, index);
}

CLPTreeItem* CLPTreeItem::AddChild(int32_t index) {
  CLPTreeItemManager* m = GetManager();
  return m ? m->AddChild(this, index) : nullptr;
}

void CLPTreeItem::DeleteChild(int32_t index) {
  if (CLPTreeItemManager* m = GetManager()) m->DeleteChild(this, index);
}

void CLPTreeItem::DeleteItem() {
  if (CLPTreeItemManager* m = GetManager()) m->DeleteItem(this);
}

void CLPTreeItem::DeleteChildEverywhere(int32_t index) {
  if (CLPTreeItemManager* m = GetManager()) m->DeleteChildEverywhere(this, index);
}

// Accepts as rootItem just an item that is both a root and a main item. The new placement goes
// below this item's main item, or below the item itself if it is the main one, and that parent's
// manager does the work, since a placement may have a different manager from its main item.
CLPTreeItem* CLPTreeItem::InsertPlacement(int32_t index, CLPTreeItem* rootItem) {
  if (!rootItem || !rootItem->IsRoot() || !rootItem->IsMain()) return nullptr;
  CLPTreeItem* parent = GetMainOrSelf();
  CLPTreeItemManager* m = parent ? parent->GetManager() : nullptr;
  return m ? m->InsertPlacement(parent, index, rootItem) : nullptr;
}
