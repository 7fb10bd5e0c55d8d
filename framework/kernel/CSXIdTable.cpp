#include "framework/kernel/CSXIdTable.h"

namespace {

// The reach either side of the first entry: a store's objects come from one heap, which a
// large map fills by a few hundred megabytes.
constexpr uintptr_t kHalfReach = uintptr_t{1} << 33;

}  // namespace

void CSXIdTable::clear() {
  std::vector<uint32_t>().swap(slots_);
  far_.clear();
  base_ = kNoBase;
}

uintptr_t CSXIdTable::Far(size_t id) const {
  const auto it = far_.find(id);
  return it == far_.end() ? 0 : it->second;
}

uintptr_t CSXIdTable::FarMade(size_t id) const {
  const uintptr_t entry = Far(id);
  return (entry & kAtRest) != 0 ? 0 : entry;
}

uintptr_t CSXIdTable::FarResting(size_t id) const {
  const uintptr_t entry = Far(id);
  return (entry & kAtRest) != 0 ? entry & ~kAtRest : 0;
}

bool CSXIdTable::HoldsFar(size_t id, uintptr_t entry) const {
  const uint32_t s = slots_[id];
  if (entry == 0) return s == 0;
  return s == kFar && Far(id) == entry;
}

void CSXIdTable::SetFar(size_t id, uintptr_t entry) {
  if (slots_[id] == kFar) DropFar(id);
  if (entry == 0) {
    slots_[id] = 0;
    return;
  }
  if (base_ == kNoBase) {
    // Nothing is encoded yet: the base moves to the first entry.
    const uintptr_t at = entry & ~uintptr_t{7};
    base_ = (at > kHalfReach ? at - kHalfReach : 0) | 4;
  }
  if (const uint64_t d = Distance(entry); InReach(d)) {
    slots_[id] = static_cast<uint32_t>(d >> 2);
    return;
  }
  far_[id] = entry;
  slots_[id] = kFar;
}

void CSXIdTable::DropFar(size_t id) {
  far_.erase(id);
}
