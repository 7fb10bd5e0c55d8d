#include "document/file/CLMSerializationDrawKernelItem.h"

bool CLMSerializationDrawKernelItem::Serialize(CSXArch& ar) {
  if (!objects_) return false;
  if (ar.IsStoring()) objects_->SetWriteVersion(kWriteVersion);
  return objects_->Serialize(ar) && !ar.HasError();
}

void CLMSerializationDrawKernelItem::Finish(CSXArch& ar) {
  if (!ar.IsStoring() && objects_) objects_->ClearLoadIdMap();
}
