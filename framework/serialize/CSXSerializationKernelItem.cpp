#include "framework/serialize/CSXSerializationKernelItem.h"

#include "framework/undo/CSXUndoManager.h"

bool CSXSerializationKernelItem::Serialize(CSXArch& ar) {
  CSXObjectManager* objects = kernel_ ? kernel_->GetObjectManager() : nullptr;
  if (!objects) return false;
  if (ar.IsStoring()) {
    if (GetOwner()) objects->SetWriteVersion(GetOwner()->GetVersion());
    if (!objects->Serialize(ar)) return false;
    ar.WriteInt(undoManager_ ? undoManager_->GetLimit() : 0);
    return !ar.HasError();
  }
  if (!objects->Serialize(ar)) return false;
  int32_t limit = 0;
  ar.ReadInt(limit);
  if (ar.HasError()) return false;
  // A negative limit means none.
  if (undoManager_) undoManager_->SetLimit(limit < 0 ? 0 : limit);
  return true;
}

void CSXSerializationKernelItem::Finish(CSXArch& ar) {
  if (!ar.IsStoring() && kernel_ && kernel_->GetObjectManager()) {
    kernel_->GetObjectManager()->ClearLoadIdMap();
  }
}
