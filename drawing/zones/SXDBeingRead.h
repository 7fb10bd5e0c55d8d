#pragma once
// Whether a load attaches `object` to read its record into it at once (CSXReadingRecord): its
// defaults then leave alone what the record sets.

#include "drawing/kernel/CSXDObject.h"
#include "framework/kernel/CSXReadingRecord.h"

inline bool SXDBeingRead(const CSXDObject* object) {
  return CSXReadingRecord::Is(static_cast<const CSXObjectT<SXDClassID>*>(object));
}
