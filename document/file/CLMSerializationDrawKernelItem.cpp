#include "document/file/CLMSerializationDrawKernelItem.h"

bool CLMSerializationDrawKernelItem::Serialize(CSXArch& ar) {
  if (!objects_) return false;
  if (ar.IsStoring()) {
    objects_->SetWriteVersion(kWriteVersion);
    return objects_->Serialize(ar) && !ar.HasError();
  }
  // A drawing placed at infinity or NaN would be written again and never open: such a file is
  // refused.
  const bool finiteOnly = ar.IsFiniteOnly();
  ar.SetFiniteOnly(true);
  const bool ok = objects_->Serialize(ar) && !ar.HasError();
  ar.SetFiniteOnly(finiteOnly);
  return ok;
}

void CLMSerializationDrawKernelItem::Finish(CSXArch& ar) {
  if (!ar.IsStoring() && objects_) objects_->ClearLoadIdMap();
}
