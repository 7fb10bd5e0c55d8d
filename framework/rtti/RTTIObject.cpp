/*
 * Ends the recursion of the class queries: a cast that reaches this base matches only its own
 * record.
 */
#include "framework/rtti/RTTIObject.h"

const ClassID RTTIObject::classID(0, 0, "RTTIObject");

bool RTTIObject::IsKindOf(const ClassID* record) const {
  const ClassID* own = GetClassID();
  return own == record || (own != nullptr && own->IsDerivedFrom(record));
}

void* RTTIObject::CastTo(const ClassID* record) {
  return record == &classID ? static_cast<void*>(this) : nullptr;
}
