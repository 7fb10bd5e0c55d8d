/*
 * Keeps a view's selection as an ordered list of drawings and mirrors it in each drawing's
 * selected flag. Presses, bands and the draw manager's calls all come down to Add, Remove, Clear
 * and SendToBack, which also advance changes_. The list lives in the undoable snapshot while
 * flagged_ and changes_ do not, so after an undo the list may no longer match the flags. Forget
 * then uses flagged_ to find the flags to drop.
 */
#include "drawing/selection/CSXDSelectionManager.h"

#include <algorithm>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"

SX_IMPLEMENT_RTTI(CSXDSelectionManager, CSXDManager, CSXDDrawingStorage)

bool CSXDSelectionManagerProp::EqualValues(const CSXDObjectProp& other) const {
  return CSXDObjectProp::EqualValues(other) &&
         storage.Equals(static_cast<const CSXDSelectionManagerProp&>(other).storage);
}

void CSXDSelectionManagerProp::CopyValues(const CSXDObjectProp& other) {
  CSXDObjectProp::CopyValues(other);
  storage = static_cast<const CSXDSelectionManagerProp&>(other).storage;
}

CSXDSelectionManager::CSXDSelectionManager(CSXDContextBase* context) : CSXDManager(context) {
  // Without a context or an undo manager nothing is hooked up, and undo then leaves the selection
  // as it is.
  if (CSXDContext* c = GetDContext()) {
    if (CSXStateUndoManager* undo = c->GetUndoManager()) undo->AddListener(&undoWatch_);
  }
}

CSXDSelectionManager::~CSXDSelectionManager() = default;

SXDStorageFields* CSXDSelectionManager::GetStorageState() const {
  CSXDSelectionManagerProp* f = const_cast<CSXDSelectionManager*>(this)->Fields();
  return f ? &f->storage : nullptr;
}

void CSXDSelectionManager::Add(CSXDDrawing* drawing) {
  if (!drawing || drawing->IsSelected()) return;
  ListAppend(drawing);
  ++changes_;
  drawing->SetSelectedFlag(true);
  flagged_.emplace_back(drawing);
  drawing->InvalidateAll();
}

bool CSXDSelectionManager::Remove(CSXDDrawing* drawing) {
  if (!drawing || !drawing->IsSelected()) return false;
  ListErase(drawing);
  ++changes_;
  drawing->SetSelectedFlag(false);
  std::erase_if(flagged_, [&](const SXDRef<CSXDDrawing>& r) { return r.Get() == drawing; });
  drawing->InvalidateAll();
  return true;
}

void CSXDSelectionManager::Clear() {
  if (!IsEmpty()) ++changes_;
  for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
    CSXDDrawing* d = ref.Get();
    // A deleted drawing is passed over, so its entry stays in flagged_ and a later Forget can
    // still reach its flag.
    if (!d || d->IsDeleted()) continue;
    d->SetSelectedFlag(false);
    d->Invalidate();
    std::erase_if(flagged_, [&](const SXDRef<CSXDDrawing>& r) { return r.Get() == d; });
  }
  // A deleted drawing keeps its flag; undo brings it back selected-looking only until the undo
  // itself empties the selection.
  CSXDDrawingStorage::RemoveAll();
}

void CSXDSelectionManager::Forget() {
  ++changes_;
  // Swapped out first, so flagged_ is already empty while the flags are being dropped.
  std::vector<SXDRef<CSXDDrawing>> flagged;
  flagged.swap(flagged_);
  for (const auto& ref : flagged) {
    if (CSXDDrawing* d = ref.Get(); d && d->IsSelected()) {
      d->SetSelectedFlag(false);
      if (!d->IsDeleted()) d->Invalidate();
    }
  }
  // The undo may have brought back a list naming drawings that flagged_ no longer holds; this pass
  // catches those still flagged.
  for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
    if (CSXDDrawing* d = ref.Get(); d && d->IsSelected()) d->SetSelectedFlag(false);
  }
  CSXDDrawingStorage::RemoveAll();
}

bool CSXDSelectionManager::OnUndoNotification(CSXNotification* notification) {
  auto* undo = SXCastTo<CSXStateUndoNotification>(notification);
  if (!undo || (undo->GetId() != CSXStateUndoNotification::kUndo &&
                undo->GetId() != CSXStateUndoNotification::kRedo)) {
    return false;
  }
  const SXStateUndoChanges* changes = undo->GetChanges();
  if (!changes) return false;
  // Only a change to this selection or to some drawing counts; undoing anything else keeps the
  // selection.
  const bool relevant = std::any_of(changes->begin(), changes->end(), [&](const auto& c) {
    return c.object == static_cast<CSXStateUndoObject*>(this) ||
           SXCachedCast<CSXDDrawing>(c.object) != nullptr;
  });
  if (!relevant) return false;
  Forget();
  return true;
}

bool CSXDSelectionManager::ApplyPress(CSXDDrawing* drawing, int32_t modifiers) {
  constexpr int32_t kToggle = 1 | 2;
  if (!drawing) return false;
  if (modifiers & kToggle) {
    if (drawing->IsSelected()) return Remove(drawing);
    Add(drawing);
    return true;
  }
  if (drawing->IsSelected()) {
    // Entry 0 is already primary, so pressing it changes nothing; a drawing at index 2 moves to
    // the front and the answer is true.
    if (IndexOf(drawing) <= 0) return false;
    SendToBack(drawing);
    return true;
  }
  Clear();
  Add(drawing);
  return true;
}

bool CSXDSelectionManager::ApplyBand(const SXDZoneList& touched, bool add) {
  // Taken before Clear, for the comparison at the end. That comparison respects order: banding the
  // same two drawings in the same order answers false although changes_ has grown, in the opposite
  // order true.
  const std::vector<CSXDDrawing*> before = GetSelected();
  if (!add) Clear();
  for (CSXDActiveZone* zone : touched) {
    // Zones that are not drawings fail the cast, and Add ignores a drawing that is already
    // selected.
    if (auto* d = dynamic_cast<CSXDDrawing*>(zone)) Add(d);
  }
  return GetSelected() != before;
}

bool CSXDSelectionManager::SelectDrawing(CSXDDrawing* drawing) {
  if (!drawing || drawing->IsSelected()) return false;
  Add(drawing);
  return true;
}

bool CSXDSelectionManager::ClearSelection() {
  const bool had = !IsEmpty();
  Clear();
  return had;
}

std::vector<CSXDDrawing*> CSXDSelectionManager::GetSelected() const {
  std::vector<CSXDDrawing*> out;
  for (const auto& ref : Children()) {
    if (ref.Get()) out.push_back(ref.Get());
  }
  return out;
}
