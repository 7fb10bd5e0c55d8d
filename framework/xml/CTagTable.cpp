/*
 * Keeps an element's attributes, checks which element may stand under which, and finds elements by
 * name. FindWide remembers its last hit, so a repeated lookup of one name does not go to the hash
 * table again.
 */
#include "framework/xml/CTagTable.h"

#include <algorithm>

void CAttributes::Set(const SXString& name, const SXString& value) {
  SXString v = value;
  // Works on the copy, so the caller's string keeps its commas.
  if (name == u"F") std::replace(v.begin(), v.end(), u',', u';');
  for (auto& item : items_) {
    if (item.first == name) {
      item.second = std::move(v);
      return;
    }
  }
  items_.emplace_back(name, std::move(v));
}

const SXString* CAttributes::Find(SXStringView name) const {
  for (const auto& item : items_)
    if (item.first == name) return &item.second;
  return nullptr;
}

bool CTagItem::IsAllowedUnder(const CTagItem* parent) const {
  if (parent == nullptr) return parents_.empty();
  // Parents are compared by item address, not by name.
  return std::find(parents_.begin(), parents_.end(), parent) != parents_.end();
}

CTagItem* CTagTable::AddTag(const SXString& name, int id, ISXTagHandler* handler,
                            std::initializer_list<CTagItem*> parents) {
  auto item = std::make_unique<CTagItem>(name, id, handler);
  // Taken before the move empties `item`, and handed out only if Add accepted the item.
  CTagItem* raw = item.get();
  for (CTagItem* p : parents) raw->AddAllowedParent(p);
  return Add(std::move(item)) ? raw : nullptr;
}

CTagItem* CTagTable::FindWide(SXStringView name) const {
  if (lastFound_ != nullptr) {
    // The archive hands its handlers the item's own name: the same characters at the same place.
    const SXString& last = lastFound_->GetName();
    if ((name.data() == last.data() && name.size() == last.size()) || last == name)
      return lastFound_;
  }
  CTagItem* item = dynamic_cast<CTagItem*>(Find(name));
  // A miss keeps the earlier hit remembered.
  if (item != nullptr) lastFound_ = item;
  return item;
}

int CTagTable::GetTagId(SXStringView name) const {
  const CTagItem* item = FindWide(name);
  return item != nullptr ? item->GetId() : 0;
}
