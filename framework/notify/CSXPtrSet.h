#pragma once
// A set of pointers in address order, as small as its use allows: the links between
// broadcasters and listeners. Most objects of a large document hear one or two others and are
// heard by few, so one pointer lives inside the set, a few more in one sorted array, and only a
// set with many members (a style every drawing hears) keeps sorted chunks, which it keeps until
// emptied: a pointer and a little room each, where a tree's node takes five times that.
// Iteration is in address order, as std::set's; any insert or erase ends every iterator.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "framework/core/CSXSmallPool.h"

// The members of a large set, in address order, in chunks of up to kChunk.
template <class T>
class CSXPtrChunks {
 public:
  static constexpr uint32_t kChunk = 254;
  struct Chunk {
    uint32_t size = 0;
    T* items[kChunk];
  };
  // Where a member stands: its chunk and its place in it.
  struct Place {
    size_t chunk;
    uint32_t at;
  };

  CSXPtrChunks(T* const* first, T* const* last) {
    for (; first != last; ++first) Append(*first);
  }
  ~CSXPtrChunks() {
    for (Chunk* chunk : chunks_) delete chunk;
  }
  CSXPtrChunks(const CSXPtrChunks&) = delete;
  CSXPtrChunks& operator=(const CSXPtrChunks&) = delete;

  size_t size() const { return size_; }
  size_t Chunks() const { return chunks_.size(); }
  const Chunk& At(size_t chunk) const { return *chunks_[chunk]; }

  // The first place whose member is not less than item (the end when none is).
  Place LowerBound(T* item) const {
    const auto chunk = std::partition_point(chunks_.begin(), chunks_.end(), [&](const Chunk* c) {
      return std::less<T*>()(c->items[c->size - 1], item);
    });
    if (chunk == chunks_.end()) return {chunks_.size(), 0};
    T* const* items = (*chunk)->items;
    T* const* at = std::lower_bound(items, items + (*chunk)->size, item, std::less<T*>());
    return {static_cast<size_t>(chunk - chunks_.begin()), static_cast<uint32_t>(at - items)};
  }
  bool Holds(const Place& p, T* item) const {
    return p.chunk < chunks_.size() && chunks_[p.chunk]->items[p.at] == item;
  }

  std::pair<Place, bool> Insert(T* item) {
    // Beyond the last member, unsearched: at the end of the last chunk, or in a new one when it
    // is full (members mostly come in rising order, as a load adds them, and chunks so filled
    // stay full).
    if (chunks_.empty() || std::less<T*>()(chunks_.back()->items[chunks_.back()->size - 1], item)) {
      Append(item);
      return {Place{chunks_.size() - 1, chunks_.back()->size - 1}, true};
    }
    if (const auto hit = InsertAtFinger(item)) return {*hit, true};
    Place p = LowerBound(item);
    if (Holds(p, item)) return {p, false};
    if (chunks_[p.chunk]->size == kChunk) {
      // A full chunk splits in halves.
      Chunk* full = chunks_[p.chunk];
      auto* upper = new Chunk();
      const uint32_t keep = kChunk / 2;
      upper->size = kChunk - keep;
      std::memcpy(upper->items, full->items + keep, upper->size * sizeof(T*));
      full->size = keep;
      chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(p.chunk) + 1, upper);
      if (p.at > keep) p = {p.chunk + 1, p.at - keep};
    }
    Chunk* chunk = chunks_[p.chunk];
    std::memmove(chunk->items + p.at + 1, chunk->items + p.at, (chunk->size - p.at) * sizeof(T*));
    chunk->items[p.at] = item;
    ++chunk->size;
    ++size_;
    fingers_[nextFinger_] = {p.chunk, p.at + 1};
    nextFinger_ = (nextFinger_ + 1) % kFingers;
    return {p, true};
  }

  size_t Erase(T* item) {
    const Place p = LowerBound(item);
    if (!Holds(p, item)) return 0;
    Chunk* chunk = chunks_[p.chunk];
    std::memmove(chunk->items + p.at, chunk->items + p.at + 1,
                 (chunk->size - p.at - 1) * sizeof(T*));
    --chunk->size;
    --size_;
    if (chunk->size == 0) {
      delete chunk;
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(p.chunk));
    }
    return 1;
  }

 private:
  // Where the last inserts went, each just after its member. A load adds the drawings of a few
  // classes in turn, each class in rising order from its own pool: the next member of each comes
  // right after the last one, found without a search. A finger is only a guess, checked against
  // its neighbours (a split or an erase since moves members under it).
  static constexpr uint32_t kFingers = 4;
  std::optional<Place> InsertAtFinger(T* item) {
    const std::less<T*> less;
    for (Place& f : fingers_) {
      if (f.chunk >= chunks_.size()) continue;
      Chunk* chunk = chunks_[f.chunk];
      if (chunk->size == kChunk || f.at > chunk->size || f.at == 0) continue;
      if (!less(chunk->items[f.at - 1], item)) continue;
      if (f.at < chunk->size
              ? !less(item, chunk->items[f.at])
              : f.chunk + 1 < chunks_.size() && !less(item, chunks_[f.chunk + 1]->items[0])) {
        continue;
      }
      const Place p = f;
      std::memmove(chunk->items + p.at + 1, chunk->items + p.at, (chunk->size - p.at) * sizeof(T*));
      chunk->items[p.at] = item;
      ++chunk->size;
      ++size_;
      ++f.at;
      return p;
    }
    return std::nullopt;
  }

  void Append(T* item) {
    if (chunks_.empty() || chunks_.back()->size == kChunk) chunks_.push_back(new Chunk());
    Chunk* last = chunks_.back();
    last->items[last->size++] = item;
    ++size_;
  }

  std::vector<Chunk*> chunks_;
  size_t size_ = 0;
  Place fingers_[kFingers] = {};
  uint32_t nextFinger_ = 0;
};

template <class T>
class CSXPtrSet {
  using Tree = CSXPtrChunks<T>;
  using Place = typename Tree::Place;

 public:
  using value_type = T*;
  using key_type = T*;
  using size_type = size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T* const&;

    const_iterator() = default;
    reference operator*() const { return tree_ ? tree_->At(place_.chunk).items[place_.at] : *at_; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (tree_) {
        if (++place_.at == tree_->At(place_.chunk).size) place_ = {place_.chunk + 1, 0};
      } else {
        ++at_;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& o) const {
      return tree_ == o.tree_ &&
             (tree_ ? place_.chunk == o.place_.chunk && place_.at == o.place_.at : at_ == o.at_);
    }
    bool operator!=(const const_iterator& o) const { return !(*this == o); }

   private:
    friend class CSXPtrSet;
    explicit const_iterator(T* const* at) : at_(at) {}
    const_iterator(const Tree* tree, Place place) : tree_(tree), place_(place) {}

    T* const* at_ = nullptr;
    const Tree* tree_ = nullptr;
    Place place_{0, 0};
  };
  using iterator = const_iterator;

  CSXPtrSet() = default;
  CSXPtrSet(std::initializer_list<T*> items) {
    for (T* item : items) insert(item);
  }
  template <class It>
  CSXPtrSet(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }
  CSXPtrSet(const CSXPtrSet& o) {
    for (T* item : o) insert(item);
  }
  CSXPtrSet(CSXPtrSet&& o) noexcept { Steal(o); }
  CSXPtrSet& operator=(const CSXPtrSet& o) {
    if (this != &o) {
      CSXPtrSet copy(o);
      swap(copy);
    }
    return *this;
  }
  CSXPtrSet& operator=(CSXPtrSet&& o) noexcept {
    if (this != &o) {
      clear();
      Steal(o);
    }
    return *this;
  }
  ~CSXPtrSet() { clear(); }

  size_t size() const { return IsTree() ? tree_->size() : size_; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const {
    return IsTree() ? const_iterator(tree_, Place{0, 0}) : const_iterator(Items());
  }
  const_iterator end() const {
    return IsTree() ? const_iterator(tree_, Place{tree_->Chunks(), 0})
                    : const_iterator(Items() + size_);
  }
  size_t count(T* item) const {
    if (IsTree()) return tree_->Holds(tree_->LowerBound(item), item) ? 1 : 0;
    T* const* items = Items();
    T* const* at = std::lower_bound(items, items + size_, item);
    return at != items + size_ && *at == item ? 1 : 0;
  }

  std::pair<const_iterator, bool> insert(T* item) {
    if (IsTree()) {
      auto [place, fresh] = tree_->Insert(item);
      return {const_iterator(tree_, place), fresh};
    }
    T** items = Items();
    T** at = std::lower_bound(items, items + size_, item);
    if (at != items + size_ && *at == item) return {const_iterator(at), false};
    if (size_ == kTreeAt) {
      auto* tree = new Tree(items, items + size_);
      auto [place, fresh] = tree->Insert(item);
      FreeArray();
      tree_ = tree;
      capacity_ = kTreeMark;
      size_ = 0;
      return {const_iterator(tree, place), fresh};
    }
    const size_t index = static_cast<size_t>(at - items);
    if (size_ == capacity_) Grow();
    items = Items();
    std::memmove(items + index + 1, items + index, (size_ - index) * sizeof(T*));
    items[index] = item;
    ++size_;
    return {const_iterator(items + index), true};
  }

  size_t erase(T* item) {
    if (IsTree()) {
      const size_t erased = tree_->Erase(item);
      if (tree_->size() == 0) clear();
      return erased;
    }
    T** items = Items();
    T** at = std::lower_bound(items, items + size_, item);
    if (at == items + size_ || *at != item) return 0;
    std::memmove(at, at + 1, static_cast<size_t>(items + size_ - at - 1) * sizeof(T*));
    --size_;
    if (size_ == 0) clear();
    return 1;
  }

  void clear() {
    if (IsTree()) {
      delete tree_;
    } else {
      FreeArray();
    }
    one_ = nullptr;
    size_ = 0;
    capacity_ = 1;
  }

  void swap(CSXPtrSet& o) noexcept {
    CSXPtrSet held(std::move(o));
    o.Steal(*this);
    Steal(held);
  }

  friend bool operator==(const CSXPtrSet& a, const CSXPtrSet& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const CSXPtrSet& a, const CSXPtrSet& b) { return !(a == b); }

 private:
  // More members than this move into chunks: inserting into and erasing from a long array
  // would cost its length each time.
  static constexpr uint32_t kTreeAt = 32;
  static constexpr uint8_t kTreeMark = UINT8_MAX;

  bool IsTree() const { return capacity_ == kTreeMark; }
  T** Items() { return capacity_ == 1 ? &one_ : array_; }
  T* const* Items() const { return capacity_ == 1 ? &one_ : array_; }
  // Arrays come from the small pools: a large document holds hundreds of thousands of them, of
  // two to eight pointers each, where malloc would add a header to each.
  void FreeArray() {
    if (capacity_ > 1 && !IsTree()) SXSmallFree(array_, capacity_ * sizeof(T*));
  }
  void Grow() {
    const auto capacity = static_cast<uint8_t>(capacity_ * 2);
    static_assert(kTreeAt * sizeof(T*) <= CSXSmallPool::kMaxBlock);
    T** grown = static_cast<T**>(SXSmallAllocate(capacity * sizeof(T*)));
    std::memcpy(grown, Items(), size_ * sizeof(T*));
    FreeArray();
    array_ = grown;
    capacity_ = capacity;
  }
  // Takes o's members; o is left empty. This set must hold nothing of its own.
  void Steal(CSXPtrSet& o) noexcept {
    // The whole union, whichever member it holds: the inline pointer, the array or the tree.
    std::memcpy(static_cast<void*>(&one_), static_cast<const void*>(&o.one_), sizeof(one_));
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.one_ = nullptr;
    o.size_ = 0;
    o.capacity_ = 1;
  }

  union {
    T* one_ = nullptr;
    T** array_;
    Tree* tree_;
  };
  static_assert(sizeof(T*) == sizeof(T**) && sizeof(T*) == sizeof(Tree*));
  uint32_t size_ = 0;
  // 1: the inline pointer; kTreeMark: the chunks. An array never holds more than kTreeAt, so one
  // byte is enough, and an owner that declares the set [[no_unique_address]] keeps its own small
  // members in the bytes after it.
  uint8_t capacity_ = 1;
  static_assert(kTreeAt < kTreeMark);
};
