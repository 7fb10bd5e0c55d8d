/*
 * Keeps temporary clones of drawings as its own children, paints them, and later deletes them with
 * what their cloning created. AddDrawing finds those by-products by object id, takes them out of
 * the undo history and records them in made_, where Free looks them up to delete them. The child
 * list and made_ are separate: the list decides what is painted, made_ what is still to be
 * deleted, and Remove shortens only the list. AddDrawing and RemoveAll run inside an update batch
 * of the parent when that is a draw manager.
 */
#include "drawing/manager/CSXDWYSIWYGManager.h"

#include <algorithm>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/undo/CSXStateUndoManager.h"

SX_IMPLEMENT_RTTI(CSXDWYSIWYGManager, CSXDManager, CSXDDrawingStorage)

bool CSXDWYSIWYGManagerProp::EqualValues(const CSXDObjectProp& other) const {
  return CSXDObjectProp::EqualValues(other) &&
         storage.Equals(static_cast<const CSXDWYSIWYGManagerProp&>(other).storage);
}

void CSXDWYSIWYGManagerProp::CopyValues(const CSXDObjectProp& other) {
  CSXDObjectProp::CopyValues(other);
  storage = static_cast<const CSXDWYSIWYGManagerProp&>(other).storage;
}

// Copies still held belong to the object store, which frees them with the kernel.
CSXDWYSIWYGManager::~CSXDWYSIWYGManager() = default;

// Const callers get writable fields, hence the cast; null when there is no property object, which
// RemoveAll checks for.
SXDStorageFields* CSXDWYSIWYGManager::GetStorageState() const {
  CSXDWYSIWYGManagerProp* f = const_cast<CSXDWYSIWYGManager*>(this)->Fields();
  return f ? &f->storage : nullptr;
}

void CSXDWYSIWYGManager::Reset() {
  CSXDContext* c = GetDContext();
  if (CSXStateUndoManager* undo = c ? c->GetUndoManager() : nullptr) undo->UnregisterObject(this);
}

CSXDDrawManager* CSXDWYSIWYGManager::GetDrawManager() const {
  return dynamic_cast<CSXDDrawManager*>(GetParent());
}

void CSXDWYSIWYGManager::AddDrawing(CSXDDrawing* drawing) {
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!drawing || !om || drawing->GetParent() == this) return;
  CSXDDrawManager* dm = GetDrawManager();
  // Whatever the copy makes (zones, a text child, a private style) is made inside one batch and
  // taken out of the history before the batch can end.
  if (dm) dm->BeginUpdate();
  // Read before Clone, so the ids from here up to the next free one afterwards cover what it made:
  // with 40 here and 43 after, the loop looks up 40, 41 and 42.
  const int32_t firstId = om->GetNextObjectID();
  CSXDDrawing* copy = drawing->Clone();
  if (copy) {
    Made made;
    made.copy.Set(copy);
    CSXStateUndoManager* undo = GetDContext() ? GetDContext()->GetUndoManager() : nullptr;
    for (int32_t id = firstId; id < om->GetNextObjectID(); ++id) {
      auto* object = dynamic_cast<CSXDObject*>(om->FindObject(id));
      if (!object) continue;
      if (undo) undo->UnregisterObject(object);
      made.objects.emplace_back(object);
    }
    // A copy that Clone left in another storage leaves it before joining this list, so that it is
    // not listed in both.
    if (CSXDDrawingStorage* storage = copy->GetParentStorage()) storage->Remove(copy);
    ListAppend(copy);
    copy->SetDragging(true);
    copy->SetParent(this);
    made_.push_back(std::move(made));
  }
  if (dm) dm->EndUpdate();
}

// Unlinks without deleting: the entry in made_ stays, so the copy is still this manager's to
// delete.
bool CSXDWYSIWYGManager::Remove(CSXDDrawing* drawing) {
  if (!drawing || drawing->GetParent() != this) return false;
  ListErase(drawing);
  drawing->SetParent(nullptr);
  drawing->SetFollowParent(0);
  return true;
}

bool CSXDWYSIWYGManager::DeleteChild(CSXDDrawing* drawing) {
  if (!drawing || drawing->GetParent() != this) return false;
  Remove(drawing);
  Free(drawing);
  return true;
}

void CSXDWYSIWYGManager::Free(CSXDDrawing* copy) {
  const auto it =
      std::find_if(made_.begin(), made_.end(), [&](const Made& m) { return m.copy.Get() == copy; });
  if (it == made_.end()) return;
  // Moved out first because erasing destroys the entry, while its objects are still needed below.
  const Made made = std::move(*it);
  made_.erase(it);
  copy->InvalidateAll();
  // A private style copy sits in the style manager's list, which is in the history: it leaves
  // the list within the same batch it entered it.
  CSXDStyleManager* sm = GetDContext() ? GetDContext()->GetStyleManager() : nullptr;
  for (const auto& ref : made.objects) {
    if (auto* style = dynamic_cast<CSXDStyle*>(ref.Get()); style && sm) sm->RemoveStyle(style);
  }
  // Newest first, so an object goes before those made earlier; a reference that reads null is
  // harmless to delete.
  for (auto it2 = made.objects.rbegin(); it2 != made.objects.rend(); ++it2) {
    delete it2->Get();
  }
}

void CSXDWYSIWYGManager::RemoveAll() {
  CSXDDrawManager* dm = GetDrawManager();
  if (dm) dm->BeginUpdate();
  while (CSXDDrawing* first = GetAt(0)) {
    // DeleteChild refuses a drawing whose parent is not this manager; erasing it from the list
    // keeps GetAt(0) from returning it forever.
    if (!DeleteChild(first)) ListErase(first);
  }
  if (SXDStorageFields* s = GetStorageState()) {
    s->children.clear();
    s->DropIndex();
  }
  // Copies taken out with Remove are freed with the rest.
  while (!made_.empty()) {
    CSXDDrawing* copy = made_.front().copy.Get();
    if (copy) {
      Free(copy);
    } else {
      made_.erase(made_.begin());
    }
  }
  if (dm) dm->EndUpdate();
}

void CSXDWYSIWYGManager::PaintAll(ITKGraphics& graphics, const SXRectD& area) {
  // Walks a copy of the list, so a change to the children during Paint does not upset the loop.
  for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
    if (CSXDDrawing* d = ref.Get()) d->Paint(graphics, &area);
  }
}

void CSXDWYSIWYGManager::InvalidateAll() {
  for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
    if (CSXDDrawing* d = ref.Get()) d->InvalidateAll();
  }
}
