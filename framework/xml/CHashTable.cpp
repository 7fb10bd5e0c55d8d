/*
 * Owns items under the name each one carries, so the key and the item's name agree.
 */
#include "framework/xml/CHashTable.h"

bool CHashTable::Add(std::unique_ptr<CHashItem> item) {
  if (item == nullptr) return false;
  const SXString name = item->GetName();
  return items_.emplace(name, std::move(item)).second;
}

CHashItem* CHashTable::Find(SXStringView name) const {
  const auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second.get();
}
