/*
 * Runs the registered items through one save or load: Prepare on each, then the header and
 * payloads, then Finish on each in reverse id order. A load is driven by the ids in the file,
 * while a save follows the sorted list. Items and manager point at each other without ownership,
 * and both destructors cut the link, so either may go first.
 */
#include "framework/serialize/CSXSerializationManager.h"

#include <algorithm>
#include <string>

#include "framework/core/SXPhaseTrace.h"

ISXSerializationItem::~ISXSerializationItem() {
  if (owner_) owner_->RemoveItem(this);
}

CSXSerializationManager::~CSXSerializationManager() {
  for (ISXSerializationItem* item : items_) item->owner_ = nullptr;
}

void CSXSerializationManager::AddItem(ISXSerializationItem* item) {
  // Adding an item twice has no effect. One owned elsewhere leaves that manager first, so it is
  // never in two lists.
  if (!item || item->owner_ == this) return;
  if (item->owner_) item->owner_->RemoveItem(item);
  items_.push_back(item);
  item->owner_ = this;
}

void CSXSerializationManager::RemoveItem(ISXSerializationItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->owner_ = nullptr;
}

ISXSerializationItem* CSXSerializationManager::FindItem(int32_t id) const {
  for (ISXSerializationItem* item : items_) {
    if (item->GetId() == id) return item;
  }
  return nullptr;
}

bool CSXSerializationManager::Serialize(CSXArch& ar) {
  // Sorting a copy leaves the registration order alone; items with equal ids keep it.
  std::vector<ISXSerializationItem*> items = items_;
  std::stable_sort(items.begin(), items.end(),
                   [](auto* a, auto* b) { return a->GetId() < b->GetId(); });
  for (ISXSerializationItem* item : items) item->Prepare(ar);

  if (ar.IsStoring()) {
    ar.WriteInt(GetFormatId());
    ar.WriteLong(GetVersion());
    ar.WriteLong(static_cast<int32_t>(items.size()));
    for (ISXSerializationItem* item : items) {
      ar.WriteLong(item->GetId());
      // A failed save ends here, with neither Finish nor Abort called.
      if (!item->Serialize(ar) || ar.HasError()) return false;
    }
  } else if (!Load(ar)) {
    // Abort also reaches items the load never got to, so an item must cope with having read
    // nothing.
    for (auto it = items.rbegin(); it != items.rend(); ++it) (*it)->Abort(ar);
    return false;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    (*it)->Finish(ar);
    if (SXPhaseTrace::IsOn()) SXPhaseTrace::Mark("finish item " + std::to_string((*it)->GetId()));
  }
  return true;
}

bool CSXSerializationManager::Load(CSXArch& ar) {
  int32_t tag = 0;
  ar.ReadInt(tag);
  if (ar.HasError() || !AcceptsId(tag)) return false;
  int32_t version = 0;
  ar.ReadLong(version);
  if (ar.HasError()) return false;
  // Kept before the check below, so a caller can still see the version of a refused file, such as
  // 5 when the manager's is 4.
  loadedVersion_ = version;
  if (version > GetVersion()) return false;
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError()) return false;
  // Each item takes at least its 4-byte id, so a count of 10 needs 40 bytes.
  if (count > 0 && !ar.CheckCount(static_cast<uint64_t>(count), 4)) return false;
  std::set<int32_t> read;
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    ar.ReadLong(id);
    if (ar.HasError()) return false;
    ISXSerializationItem* item = FindItem(id);
    // Payloads carry no length: an unknown item cannot be skipped, and an item read twice
    // would read over what the first pass bound.
    if (!item || !read.insert(id).second) return false;
    if (!item->Serialize(ar) || ar.HasError()) return false;
    if (SXPhaseTrace::IsOn()) SXPhaseTrace::Mark("read item " + std::to_string(id));
  }
  return true;
}
