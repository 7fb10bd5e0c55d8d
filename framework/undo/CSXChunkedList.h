#pragma once
// CSXChunkedList<T>: the list type for every large list inside an undo snapshot (manager lists
// of objects, tables of rows, anything that grows with the document).
//
// Why: the outermost end of a step copies each changed object's snapshot and compares it with
// the one before. A std::vector in a snapshot makes both cost the size of the document, so one
// keystroke in a big map used to copy every manager's whole list into the history.
//
// How: the entries live in chunks of at most N entries, held by shared pointers. Copying the
// list copies only the chunk pointers, so a snapshot and its copy share every chunk. A chunk
// that is shared is never written: a write copies that one chunk first (copy on write), so a
// step keeps new storage only for the chunks it changed. Equality skips chunks that the two
// lists share and compares entries only where they differ.
//
// Use it like this in a manager's snapshot fields:
//   struct SFooManagerFields {
//     CSXChunkedList<CSXObjectPtrT<CFoo>> foos;
//     bool Equals(const SFooManagerFields& o) const {
//       return foos.Equals(o.foos, [](const auto& a, const auto& b) { return a.GetID() ==
//       b.GetID(); });
//     }
//   };
// Read through operator[], iteration, IndexOf/FindIf; write through push_back, insert, erase,
// EraseIf, Set or Mutable(i). Iteration is read-only on purpose: a write through a plain
// reference would reach a chunk another snapshot still holds. Writes invalidate iterators and
// references, as with std::vector.

#include <algorithm>
#include <cassert>
#include <compare>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

template <class T, size_t N = 256>
class CSXChunkedList {
  static_assert(N >= 4, "chunks must hold a few entries");

  struct Chunk {
    std::vector<T> items;
  };
  // A chunk and the number of entries up to and including it, for finding an index.
  struct Slot {
    std::shared_ptr<Chunk> chunk;
    size_t end;
  };

 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;
  static constexpr size_t kChunkSize = N;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    reference operator*() const { return list_->Slots()[chunk_].chunk->items[offset_]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() {
      ++index_;
      if (++offset_ == list_->Slots()[chunk_].chunk->items.size()) {
        ++chunk_;
        offset_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    const_iterator& operator--() {
      --index_;
      if (offset_ == 0) {
        --chunk_;
        offset_ = list_->Slots()[chunk_].chunk->items.size() - 1;
      } else {
        --offset_;
      }
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator old = *this;
      --*this;
      return old;
    }
    const_iterator& operator+=(difference_type n) {
      *this = list_->IteratorAt(static_cast<size_t>(static_cast<difference_type>(index_) + n));
      return *this;
    }
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.index_ == b.index_;
    }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.index_ <=> b.index_;
    }
    // The position in the list.
    size_t Index() const { return index_; }

   private:
    friend class CSXChunkedList;
    const_iterator(const CSXChunkedList* list, size_t chunk, size_t offset, size_t index)
        : list_(list), chunk_(chunk), offset_(offset), index_(index) {}
    const CSXChunkedList* list_ = nullptr;
    size_t chunk_ = 0;
    size_t offset_ = 0;
    size_t index_ = 0;
  };
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  CSXChunkedList() = default;
  CSXChunkedList(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
  template <class It>
  CSXChunkedList(It first, It last) {
    assign(first, last);
  }
  // A copy shares the list's spine (its chunk pointers) and every chunk: the cost is one pointer.
  CSXChunkedList(const CSXChunkedList&) = default;
  CSXChunkedList& operator=(const CSXChunkedList&) = default;
  CSXChunkedList(CSXChunkedList&& other) noexcept : spine_(std::move(other.spine_)) {}
  CSXChunkedList& operator=(CSXChunkedList&& other) noexcept {
    if (this != &other) {
      spine_ = std::move(other.spine_);
      other.spine_.reset();
    }
    return *this;
  }

  size_t size() const { return Slots().empty() ? 0 : Slots().back().end; }
  bool empty() const { return Slots().empty(); }

  const T& operator[](size_t index) const {
    assert(index < size());
    const auto [chunk, offset] = Locate(index);
    return Slots()[chunk].chunk->items[offset];
  }
  const T& front() const { return Slots().front().chunk->items.front(); }
  const T& back() const { return Slots().back().chunk->items.back(); }

  const_iterator begin() const { return const_iterator(this, 0, 0, 0); }
  const_iterator end() const { return const_iterator(this, Slots().size(), 0, size()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // The write accessor: copies the entry's chunk first when another list shares it.
  T& Mutable(size_t index) {
    assert(index < size());
    const auto [chunk, offset] = Locate(index);
    return Own(chunk, 0).items[offset];
  }
  void Set(size_t index, T value) { Mutable(index) = std::move(value); }
  // Calls f(T&) on every entry; copies every shared chunk.
  template <class F>
  void ModifyEach(F f) {
    for (size_t c = 0; c < Slots().size(); ++c) {
      for (T& item : Own(c, 0).items) f(item);
    }
  }

  void push_back(T value) { emplace_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    std::vector<Slot>& spine = OwnSlots();
    if (spine.empty() || spine.back().chunk->items.size() >= N) {
      spine.push_back(Slot{std::make_shared<Chunk>(), size()});
    }
    Slot& last = spine.back();
    Chunk& chunk = Own(spine.size() - 1, 1);
    chunk.items.emplace_back(std::forward<Args>(args)...);
    ++last.end;
    return chunk.items.back();
  }
  void pop_back() { erase(size() - 1); }

  // Inserts before index (index == size() appends).
  void insert(size_t index, T value) {
    assert(index <= size());
    if (index == size()) {
      push_back(std::move(value));
      return;
    }
    auto [chunk, offset] = Locate(index);
    Chunk& owned = Own(chunk, 1);
    owned.items.insert(owned.items.begin() + static_cast<difference_type>(offset),
                       std::move(value));
    std::vector<Slot>& spine = OwnSlots();
    for (size_t c = chunk; c < spine.size(); ++c) ++spine[c].end;
    if (owned.items.size() > N) Split(chunk);
  }
  const_iterator insert(const_iterator pos, T value) {
    const size_t index = pos.Index();
    insert(index, std::move(value));
    return IteratorAt(index);
  }

  void erase(size_t index) { erase(index, index + 1); }
  // Erases [first, last).
  void erase(size_t first, size_t last) {
    assert(first <= last && last <= size());
    while (first < last) {
      const auto [chunk, offset] = Locate(first);
      std::vector<Slot>& spine = OwnSlots();
      const size_t inChunk = spine[chunk].chunk->items.size();
      const size_t count = std::min(last - first, inChunk - offset);
      if (count == inChunk) {
        spine.erase(spine.begin() + static_cast<difference_type>(chunk));
        for (size_t c = chunk; c < spine.size(); ++c) spine[c].end -= count;
      } else {
        Chunk& owned = Own(chunk, 0);
        const auto from = owned.items.begin() + static_cast<difference_type>(offset);
        owned.items.erase(from, from + static_cast<difference_type>(count));
        for (size_t c = chunk; c < spine.size(); ++c) spine[c].end -= count;
        MergeSmall(chunk);
      }
      last -= count;
    }
  }
  const_iterator erase(const_iterator pos) {
    const size_t index = pos.Index();
    erase(index);
    return IteratorAt(index);
  }
  const_iterator erase(const_iterator first, const_iterator last) {
    const size_t index = first.Index();
    erase(index, last.Index());
    return IteratorAt(index);
  }
  // Erases every entry for which pred(const T&) holds, asking pred once per entry in order (as
  // std::erase_if does); copies only the chunks it changes.
  template <class Pred>
  size_t EraseIf(Pred pred) {
    // Entries before the first match are asked through the shared storage, so that a list
    // without a match keeps sharing everything.
    size_t c = 0;
    size_t first = 0;
    for (; c < Slots().size(); ++c) {
      const std::vector<T>& items = Slots()[c].chunk->items;
      first = 0;
      while (first < items.size() && !pred(items[first])) ++first;
      if (first < items.size()) break;
    }
    if (c == Slots().size()) return 0;
    std::vector<Slot>& spine = OwnSlots();
    size_t removed = 0;
    while (c < spine.size()) {
      const size_t count = spine[c].chunk->items.size();
      if (first == count) {
        spine[c].end -= removed;
        ++c;
        first = 0;
        while (c < spine.size() && first < spine[c].chunk->items.size() &&
               !pred(std::as_const(spine[c].chunk->items[first]))) {
          ++first;
        }
        continue;
      }
      std::vector<T>& owned = Own(c, 0).items;
      size_t kept = first;
      for (size_t i = first + 1; i < count; ++i) {
        if (!pred(std::as_const(owned[i]))) owned[kept++] = std::move(owned[i]);
      }
      owned.erase(owned.begin() + static_cast<difference_type>(kept), owned.end());
      removed += count - kept;
      spine[c].end -= removed;
      if (owned.empty()) {
        spine.erase(spine.begin() + static_cast<difference_type>(c));
      } else {
        ++c;
      }
      first = 0;
      while (c < spine.size() && first < spine[c].chunk->items.size() &&
             !pred(std::as_const(spine[c].chunk->items[first]))) {
        ++first;
      }
    }
    return removed;
  }

  // Erases the first entry equal to value; false when there is none.
  bool Remove(const T& value) {
    const difference_type at = IndexOf(value);
    if (at < 0) return false;
    erase(static_cast<size_t>(at));
    return true;
  }

  // Index of the first entry for which pred(const T&) holds, -1 for none.
  template <class Pred>
  difference_type FindIndexIf(Pred pred) const {
    size_t start = 0;
    for (const Slot& slot : Slots()) {
      const std::vector<T>& items = slot.chunk->items;
      for (size_t i = 0; i < items.size(); ++i) {
        if (pred(items[i])) return static_cast<difference_type>(start + i);
      }
      start = slot.end;
    }
    return -1;
  }
  difference_type IndexOf(const T& value) const {
    return FindIndexIf([&](const T& v) { return v == value; });
  }
  bool Contains(const T& value) const { return IndexOf(value) >= 0; }
  template <class Pred>
  const_iterator FindIf(Pred pred) const {
    const difference_type at = FindIndexIf(pred);
    return at < 0 ? end() : IteratorAt(static_cast<size_t>(at));
  }
  const_iterator find(const T& value) const {
    return FindIf([&](const T& v) { return v == value; });
  }

  // For a list sorted by less(entry, key): the first entry not less than key, in O(log n).
  template <class K, class Less>
  const_iterator LowerBound(const K& key, Less less) const {
    const auto slot = std::partition_point(Slots().begin(), Slots().end(), [&](const Slot& s) {
      return less(s.chunk->items.back(), key);
    });
    if (slot == Slots().end()) return end();
    const std::vector<T>& items = slot->chunk->items;
    const auto at =
        std::partition_point(items.begin(), items.end(), [&](const T& v) { return less(v, key); });
    const size_t chunk = static_cast<size_t>(slot - Slots().begin());
    const size_t offset = static_cast<size_t>(at - items.begin());
    const size_t start = chunk ? Slots()[chunk - 1].end : 0;
    // The first entry not less than key is always inside the chunk found.
    return const_iterator(this, chunk, offset, start + offset);
  }

  void clear() { spine_.reset(); }
  template <class It>
  void assign(It first, It last) {
    clear();
    for (; first != last; ++first) emplace_back(*first);
  }
  void assign(size_t count, const T& value) {
    clear();
    for (size_t i = 0; i < count; ++i) emplace_back(value);
  }
  void resize(size_t count, const T& value = T()) {
    if (count < size()) {
      erase(count, size());
    } else {
      while (size() < count) emplace_back(value);
    }
  }
  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }
  void swap(CSXChunkedList& other) noexcept { spine_.swap(other.spine_); }

  // Equal sizes and entries equal under eq(const T&, const T&); chunks both lists share are
  // equal without looking at their entries.
  template <class Eq>
  bool Equals(const CSXChunkedList& other, Eq eq) const {
    if (size() != other.size()) return false;
    if (spine_ == other.spine_) return true;
    size_t ca = 0, oa = 0, cb = 0, ob = 0;
    while (ca < Slots().size()) {
      const Chunk& a = *Slots()[ca].chunk;
      const Chunk& b = *other.Slots()[cb].chunk;
      if (oa == 0 && ob == 0 && &a == &b) {
        ++ca;
        ++cb;
        continue;
      }
      const size_t n = std::min(a.items.size() - oa, b.items.size() - ob);
      for (size_t i = 0; i < n; ++i) {
        if (!eq(a.items[oa + i], b.items[ob + i])) return false;
      }
      oa += n;
      ob += n;
      if (oa == a.items.size()) {
        ++ca;
        oa = 0;
      }
      if (ob == b.items.size()) {
        ++cb;
        ob = 0;
      }
    }
    return true;
  }
  bool operator==(const CSXChunkedList& other) const { return Equals(other, std::equal_to<T>()); }

  // Storage, for tests and memory accounting: f(const void* chunkIdentity, size_t heapBytes)
  // for every chunk; lists that share a chunk report the same identity.
  template <class F>
  void ForEachChunk(F f) const {
    for (const Slot& slot : Slots()) {
      f(static_cast<const void*>(slot.chunk.get()),
        sizeof(Chunk) + slot.chunk->items.capacity() * sizeof(T));
    }
  }
  size_t GetChunkCount() const { return Slots().size(); }
  // The spine's heap (the chunk pointers); lists that share it report the same identity.
  const void* GetSpineIdentity() const { return spine_.get(); }
  size_t GetSpineBytes() const { return spine_ ? Slots().capacity() * sizeof(Slot) : 0; }

 private:
  std::pair<size_t, size_t> Locate(size_t index) const {
    // Chunks are mostly full, so the guess index / N is usually right.
    size_t chunk = std::min(index / N, Slots().size() - 1);
    size_t start = chunk ? Slots()[chunk - 1].end : 0;
    if (index < start || index >= Slots()[chunk].end) {
      chunk =
          static_cast<size_t>(std::upper_bound(Slots().begin(), Slots().end(), index,
                                               [](size_t i, const Slot& s) { return i < s.end; }) -
                              Slots().begin());
      start = chunk ? Slots()[chunk - 1].end : 0;
    }
    return {chunk, index - start};
  }
  const_iterator IteratorAt(size_t index) const {
    if (index >= size()) return end();
    const auto [chunk, offset] = Locate(index);
    return const_iterator(this, chunk, offset, index);
  }
  // The chunk for writing: a private copy when another list shares it, with room for `extra`
  // more entries so that an insert does not grow it again.
  Chunk& Own(size_t chunk, size_t extra) {
    std::shared_ptr<Chunk>& held = OwnSlots()[chunk].chunk;
    if (held.use_count() != 1) {
      auto copy = std::make_shared<Chunk>();
      copy->items.reserve(held->items.size() + extra);
      copy->items.assign(held->items.begin(), held->items.end());
      held = std::move(copy);
    }
    return *held;
  }
  void Split(size_t chunk) {
    std::vector<Slot>& spine = OwnSlots();
    std::vector<T>& items = spine[chunk].chunk->items;
    const size_t half = items.size() / 2;
    auto tail = std::make_shared<Chunk>();
    tail->items.reserve(N);
    tail->items.assign(std::make_move_iterator(items.begin() + static_cast<difference_type>(half)),
                       std::make_move_iterator(items.end()));
    items.erase(items.begin() + static_cast<difference_type>(half), items.end());
    const size_t end = spine[chunk].end;
    spine[chunk].end = end - tail->items.size();
    spine.insert(spine.begin() + static_cast<difference_type>(chunk) + 1,
                 Slot{std::move(tail), end});
  }
  // Keeps chunks from thinning out after many erases: a chunk under a quarter full joins its
  // next neighbour when both fit in one chunk.
  void MergeSmall(size_t chunk) {
    std::vector<Slot>& spine = OwnSlots();
    if (spine[chunk].chunk->items.size() >= N / 4 || chunk + 1 >= spine.size()) return;
    if (spine[chunk].chunk->items.size() + spine[chunk + 1].chunk->items.size() > N) return;
    const std::vector<T>& next = spine[chunk + 1].chunk->items;
    Chunk& owned = Own(chunk, next.size());
    owned.items.insert(owned.items.end(), next.begin(), next.end());
    spine[chunk].end = spine[chunk + 1].end;
    spine.erase(spine.begin() + static_cast<difference_type>(chunk) + 1);
  }

  const std::vector<Slot>& Slots() const {
    static const std::vector<Slot> kNone;
    return spine_ ? *spine_ : kNone;
  }
  // The spine for writing: a private copy when another list shares it. Every write takes the
  // spine first, so that a chunk this list alone points to is not shared with anyone.
  std::vector<Slot>& OwnSlots() {
    if (!spine_) {
      spine_ = std::make_shared<std::vector<Slot>>();
    } else if (spine_.use_count() != 1) {
      spine_ = std::make_shared<std::vector<Slot>>(*spine_);
    }
    return *spine_;
  }

  std::shared_ptr<std::vector<Slot>> spine_;  // never holds an empty chunk
};

template <class T, size_t N, class Pred>
size_t erase_if(CSXChunkedList<T, N>& list, Pred pred) {
  return list.EraseIf(pred);
}
