#pragma once
// A chained hash table of narrow (UTF-8) element names with a fixed number of buckets; each
// item stores its full hash so that a chain walk compares names only when the hashes agree.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CIX5HashItem {
 public:
  // Names longer than this are refused by the table.
  static constexpr size_t kMaxName = 63;

  explicit CIX5HashItem(std::string_view name) : name_(name) {}
  // Destroys the rest of the chain behind the item as well.
  virtual ~CIX5HashItem();
  CIX5HashItem(const CIX5HashItem&) = delete;
  CIX5HashItem& operator=(const CIX5HashItem&) = delete;

  CIX5HashItem* GetNext() const { return next_.get(); }
  const std::string& GetName() const { return name_; }
  uint32_t GetFullHash() const { return fullHash_; }

 private:
  friend class CIX5HashTable;
  std::string name_;
  uint32_t fullHash_ = 0;
  std::unique_ptr<CIX5HashItem> next_;
};

class CIX5HashTable {
 public:
  explicit CIX5HashTable(uint16_t bucketCount);
  virtual ~CIX5HashTable();
  CIX5HashTable(const CIX5HashTable&) = delete;
  CIX5HashTable& operator=(const CIX5HashTable&) = delete;

  virtual CIX5HashItem* Find(std::string_view name);
  // A new plain item for the name; false when the name is present, too long or the table has
  // no buckets.
  bool Add(std::string_view name);
  // Links the item under its own name; a refused item is destroyed.
  bool Insert(std::unique_ptr<CIX5HashItem> item);
  // Unlinks and destroys the item of that name.
  virtual bool Remove(std::string_view name);
  virtual void DeleteAll();

  uint16_t GetBucketCount() const { return static_cast<uint16_t>(buckets_.size()); }
  // Moves on whenever an item is linked or unlinked: what was found before may have changed.
  uint32_t GetGeneration() const { return generation_; }
  // Bucket of a name: a 16-bit rotate-and-xor over the bytes taken as signed, modulo the count.
  uint16_t BucketIndex(std::string_view name) const;
  static uint32_t FullHash(std::string_view name);
  static bool Matches(const CIX5HashItem& item, std::string_view name, uint32_t fullHash);
  // The last item of the bucket's chain; null when the bucket is empty or holds the name.
  CIX5HashItem* FindChainTail(uint16_t bucket, std::string_view name) const;

 private:
  std::vector<std::unique_ptr<CIX5HashItem>> buckets_;
  uint32_t generation_ = 0;
};
