#pragma once
// TSXPointerTable<K, V>: entries (key, value) of two pointers, found by the key's address, in one
// array of 16-byte slots (open addressing, linear probing, at most four fifths full). A node-based
// hash map costs a heap block and a bucket per entry, some 40 bytes for the same two pointers:
// tables that hold an entry per topic of a large map use this one instead.
//
// A key may hold several entries (Add) or one (Set). Keys are never null. Entries come in no
// particular order; the table must not change while ForEach walks it.
//
// TSXPointerSet<K>: the keys alone in 8-byte slots, for a table whose value would repeat its key.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace sx_pointer_table {

// At most four fifths full.
inline bool Fits(size_t count, size_t capacity) {
  return count * 5 <= capacity * 4;
}
inline size_t CapacityFor(size_t count) {
  return count * 5 / 4 + 8;
}
inline size_t Home(const void* key, size_t capacity) {
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<size_t>(h % capacity);
}

}  // namespace sx_pointer_table

template <class K, class V>
class TSXPointerTable {
  static_assert(std::is_pointer_v<K> && std::is_pointer_v<V>, "a table of pointers");

 public:
  TSXPointerTable() = default;
  TSXPointerTable(const TSXPointerTable&) = delete;
  TSXPointerTable& operator=(const TSXPointerTable&) = delete;

  void swap(TSXPointerTable& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(capacity_, other.capacity_);
    std::swap(count_, other.count_);
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() {
    slots_.reset();
    capacity_ = 0;
    count_ = 0;
  }
  // Room for `count` entries without growing.
  void reserve(size_t count) {
    if (count > count_ && !Fits(count)) Rehash(CapacityFor(count));
  }

  // The value of an entry of the key; null when there is none.
  V Find(K key) const {
    for (size_t i = capacity_ ? Home(key) : 0; capacity_ && slots_[i].key; i = Next(i)) {
      if (slots_[i].key == key) return slots_[i].value;
    }
    return nullptr;
  }
  // Gives the key's entry the value, made when missing (for keys of at most one entry: a map).
  void Set(K key, V value) {
    for (size_t i = capacity_ ? Home(key) : 0; capacity_ && slots_[i].key; i = Next(i)) {
      if (slots_[i].key == key) {
        slots_[i].value = value;
        return;
      }
    }
    Add(key, value);
  }
  // One more entry of the key.
  void Add(K key, V value) {
    if (!Fits(count_ + 1)) Rehash(CapacityFor(count_ + 1 + count_ / 2));
    size_t i = Home(key);
    while (slots_[i].key) i = Next(i);
    slots_[i] = {key, value};
    ++count_;
  }
  // Removes the entry (key, value); false when there is none.
  bool Erase(K key, V value) {
    for (size_t i = capacity_ ? Home(key) : 0; capacity_ && slots_[i].key; i = Next(i)) {
      if (slots_[i].key == key && slots_[i].value == value) {
        RemoveAt(i);
        return true;
      }
    }
    return false;
  }
  // Removes every entry of the key.
  void EraseAll(K key) {
    if (!capacity_) return;
    size_t i = Home(key);
    while (slots_[i].key) {
      if (slots_[i].key == key) {
        RemoveAt(i);  // the next entry may have moved into this slot
      } else {
        i = Next(i);
      }
    }
  }
  // f(value) for every entry of the key.
  template <class F>
  void ForEachOf(K key, F f) const {
    for (size_t i = capacity_ ? Home(key) : 0; capacity_ && slots_[i].key; i = Next(i)) {
      if (slots_[i].key == key) f(slots_[i].value);
    }
  }
  // f(key, value) for every entry.
  template <class F>
  void ForEach(F f) const {
    for (size_t i = 0; i < capacity_; ++i) {
      if (slots_[i].key) f(slots_[i].key, slots_[i].value);
    }
  }

 private:
  struct Slot {
    K key = nullptr;
    V value = nullptr;
  };

  bool Fits(size_t count) const { return sx_pointer_table::Fits(count, capacity_); }
  static size_t CapacityFor(size_t count) { return sx_pointer_table::CapacityFor(count); }
  size_t Home(K key) const { return sx_pointer_table::Home(key, capacity_); }
  size_t Next(size_t i) const { return i + 1 == capacity_ ? 0 : i + 1; }
  // Whether `home` lies in the cyclic range (from, to].
  bool Between(size_t from, size_t home, size_t to) const {
    return from <= to ? (from < home && home <= to) : (from < home || home <= to);
  }
  // Empties slot i and moves back the entries after it that could not stand in their home slot,
  // so that every entry stays reachable from its home without marks for removed slots.
  void RemoveAt(size_t i) {
    for (size_t j = Next(i); slots_[j].key; j = Next(j)) {
      if (!Between(i, Home(slots_[j].key), j)) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = {};
    --count_;
  }
  void Rehash(size_t capacity) {
    std::unique_ptr<Slot[]> old = std::exchange(slots_, std::make_unique<Slot[]>(capacity));
    const size_t oldCapacity = std::exchange(capacity_, capacity);
    for (size_t i = 0; i < oldCapacity; ++i) {
      if (!old[i].key) continue;
      size_t at = Home(old[i].key);
      while (slots_[at].key) at = Next(at);
      slots_[at] = old[i];
    }
  }

  std::unique_ptr<Slot[]> slots_;
  size_t capacity_ = 0;
  size_t count_ = 0;
};

template <class K>
class TSXPointerSet {
  static_assert(std::is_pointer_v<K>, "a set of pointers");

 public:
  TSXPointerSet() = default;
  TSXPointerSet(const TSXPointerSet&) = delete;
  TSXPointerSet& operator=(const TSXPointerSet&) = delete;
  void swap(TSXPointerSet& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(capacity_, other.capacity_);
    std::swap(count_, other.count_);
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() {
    slots_.reset();
    capacity_ = 0;
    count_ = 0;
  }
  // Room for `count` keys without growing.
  void reserve(size_t count) {
    if (count > count_ && !sx_pointer_table::Fits(count, capacity_))
      Rehash(sx_pointer_table::CapacityFor(count));
  }
  bool Contains(K key) const {
    for (size_t i = capacity_ ? sx_pointer_table::Home(key, capacity_) : 0; capacity_ && slots_[i];
         i = Next(i)) {
      if (slots_[i] == key) return true;
    }
    return false;
  }
  // Adds the key; false when it is in the set already.
  bool Insert(K key) {
    if (Contains(key)) return false;
    if (!sx_pointer_table::Fits(count_ + 1, capacity_))
      Rehash(sx_pointer_table::CapacityFor(count_ + 1 + count_ / 2));
    size_t i = sx_pointer_table::Home(key, capacity_);
    while (slots_[i]) i = Next(i);
    slots_[i] = key;
    ++count_;
    return true;
  }

 private:
  size_t Next(size_t i) const { return i + 1 == capacity_ ? 0 : i + 1; }
  void Rehash(size_t capacity) {
    std::unique_ptr<K[]> old = std::exchange(slots_, std::make_unique<K[]>(capacity));
    const size_t oldCapacity = std::exchange(capacity_, capacity);
    for (size_t i = 0; i < oldCapacity; ++i) {
      if (!old[i]) continue;
      size_t at = sx_pointer_table::Home(old[i], capacity_);
      while (slots_[at]) at = Next(at);
      slots_[at] = old[i];
    }
  }

  std::unique_ptr<K[]> slots_;
  size_t capacity_ = 0;
  size_t count_ = 0;
};
