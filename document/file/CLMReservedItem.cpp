/*
 * Writes counts_ zeros when storing; loading reads as many and stops at the first positive one.
 */
#include "document/file/CLMReservedItem.h"

bool CLMReservedItem::Serialize(CSXArch& ar) {
  for (int32_t i = 0; i < counts_; ++i) {
    if (ar.IsStoring()) {
      ar.WriteLong(0);
      continue;
    }
    int32_t count = 0;
    ar.ReadLong(count);
    if (ar.HasError() || count > 0) return false;
  }
  return !ar.HasError();
}
