/*
 * Saves and loads the kernel's objects followed by the undo limit, with loading split into two
 * phases. Serialize reads the data but leaves the load open when a container owns the item; Finish
 * then commits it, or Abort takes it back.
 */
#include "framework/serialize/CSXSerializationKernelItem.h"

#include "framework/undo/CSXUndoManager.h"

bool CSXSerializationKernelItem::Serialize(CSXArch& ar) {
  CSXObjectManager* objects = kernel_ ? kernel_->GetObjectManager() : nullptr;
  if (!objects) return false;
  if (ar.IsStoring()) {
    // The objects must know the container's version before they write.
    if (GetOwner()) objects->SetWriteVersion(GetOwner()->GetVersion());
    if (!objects->Serialize(ar)) return false;
    ar.WriteInt(undoManager_ ? undoManager_->GetLimit() : 0);
    return !ar.HasError();
  }
  if (!objects->LoadKeepingBracket(ar)) return false;
  int32_t limit = 0;
  ar.ReadInt(limit);
  if (ar.HasError()) {
    // The objects were read but their load is still open, so it is taken back here.
    objects->AbortLoad();
    return false;
  }
  // A negative limit means none.
  loadedLimit_ = limit < 0 ? 0 : limit;
  if (!GetOwner()) Commit();
  return true;
}

void CSXSerializationKernelItem::Commit() {
  CSXObjectManager* objects = kernel_ ? kernel_->GetObjectManager() : nullptr;
  // Without an open load there is nothing to commit, and the undo limit stays untouched.
  if (!objects || !objects->HasOpenLoad()) return;
  objects->CommitLoad();
  if (undoManager_) undoManager_->SetLimit(loadedLimit_);
}

void CSXSerializationKernelItem::Finish(CSXArch& ar) {
  if (ar.IsStoring()) return;
  Commit();
  if (kernel_ && kernel_->GetObjectManager()) kernel_->GetObjectManager()->ClearLoadIdMap();
}

void CSXSerializationKernelItem::Abort(CSXArch& ar) {
  if (ar.IsStoring()) return;
  CSXObjectManager* objects = kernel_ ? kernel_->GetObjectManager() : nullptr;
  if (!objects) return;
  objects->AbortLoad();
  objects->ClearLoadIdMap();
}
