/*
 * Keeps uniquely named items in chains hung on a fixed number of buckets. A 16-bit hash picks the
 * bucket; a separate 32-bit hash, stored in the item when it is inserted, spares name comparisons
 * on the walk. New items go to the end of their chain, and a generation counter tells callers that
 * a pointer found earlier may be stale.
 */
#include "interchange/xml/IX5HashTable.h"

CIX5HashItem::~CIX5HashItem() {
  // Unchain iteratively so that a long chain cannot exhaust the stack.
  std::unique_ptr<CIX5HashItem> rest = std::move(next_);
  while (rest) rest = std::move(rest->next_);
}

CIX5HashTable::CIX5HashTable(uint16_t bucketCount) : buckets_(bucketCount) {}

CIX5HashTable::~CIX5HashTable() = default;

// With 7 buckets "ab" gives 97, then 194 ^ 98 = 160, and 160 % 7 = 6. Bytes from 0x80 up flip the
// high half of the hash too, whether or not the platform's char is signed.
uint16_t CIX5HashTable::BucketIndex(std::string_view name) const {
  uint16_t h = 0;
  for (const char c : name) {
    const auto extended = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(c)));
    h = static_cast<uint16_t>(static_cast<uint16_t>((h << 1) | (h >> 15)) ^ extended);
  }
  return buckets_.empty() ? 0 : static_cast<uint16_t>(h % buckets_.size());
}

uint32_t CIX5HashTable::FullHash(std::string_view name) {
  uint32_t h = 0;
  for (const char c : name) {
    const auto extended = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    h = ((h >> 11) | (h << 3)) ^ extended;
  }
  // Changes one value only: 0xFFFFFFFF becomes 0.
  return h % 4294967295u;
}

bool CIX5HashTable::Matches(const CIX5HashItem& item, std::string_view name, uint32_t fullHash) {
  return item.fullHash_ == fullHash && item.name_ == name;
}

CIX5HashItem* CIX5HashTable::FindChainTail(uint16_t bucket, std::string_view name) const {
  if (bucket >= buckets_.size() || !buckets_[bucket]) return nullptr;
  const uint32_t hash = FullHash(name);
  CIX5HashItem* item = buckets_[bucket].get();
  for (;;) {
    if (Matches(*item, name, hash)) return nullptr;
    if (!item->next_) return item;
    item = item->next_.get();
  }
}

CIX5HashItem* CIX5HashTable::Find(std::string_view name) {
  if (buckets_.empty()) return nullptr;
  const uint32_t hash = FullHash(name);
  for (CIX5HashItem* item = buckets_[BucketIndex(name)].get(); item; item = item->next_.get())
    if (Matches(*item, name, hash)) return item;
  return nullptr;
}

bool CIX5HashTable::Add(std::string_view name) {
  return Insert(std::make_unique<CIX5HashItem>(name));
}

bool CIX5HashTable::Insert(std::unique_ptr<CIX5HashItem> item) {
  if (!item || buckets_.empty() || item->name_.size() > CIX5HashItem::kMaxName) return false;
  const uint16_t bucket = BucketIndex(item->name_);
  // Set before linking, since later searches compare this hash first.
  item->fullHash_ = FullHash(item->name_);
  // Counted before the duplicate check, so a refused duplicate moves the generation on as well.
  ++generation_;
  if (!buckets_[bucket]) {
    buckets_[bucket] = std::move(item);
    return true;
  }
  CIX5HashItem* tail = FindChainTail(bucket, item->name_);
  if (!tail) return false;  // the name is taken; `item` goes here
  tail->next_ = std::move(item);
  return true;
}

bool CIX5HashTable::Remove(std::string_view name) {
  if (buckets_.empty()) return false;
  const uint16_t bucket = BucketIndex(name);
  const uint32_t hash = FullHash(name);
  // Points at the owning pointer, so the head of a bucket and an item further down are unlinked
  // the same way.
  std::unique_ptr<CIX5HashItem>* link = &buckets_[bucket];
  while (*link) {
    if (Matches(**link, name, hash)) {
      // The item is held here while its successor moves into the link; destroyed with next_ still
      // set, it would take the rest of the chain along.
      std::unique_ptr<CIX5HashItem> removed = std::move(*link);
      *link = std::move(removed->next_);
      ++generation_;
      return true;
    }
    link = &(*link)->next_;
  }
  return false;
}

void CIX5HashTable::DeleteAll() {
  ++generation_;
  for (auto& head : buckets_) head.reset();
}
