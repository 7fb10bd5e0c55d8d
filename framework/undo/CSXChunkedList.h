#pragma once
// CSXChunkedList<T>: the list type for every large list inside an undo snapshot (manager lists
// of objects, tables of rows, anything that grows with the document).
//
// Why: the outermost end of a step copies each changed object's snapshot and compares it with
// the one before. A std::vector in a snapshot makes both cost the size of the document, so one
// keystroke in a big map used to copy every manager's whole list into the history.
//
// How: the entries live in chunks of at most N entries, each one heap block with a count of the
// lists holding it. A list of one chunk (most lists: a topic's children, its references) points
// to it directly; a longer list holds its chunks through a spine, one counted heap block too.
// Copying the list copies one pointer, so a snapshot and its copy share the spine and every
// chunk; blocks come from the small-block pools. A chunk that is shared is never written: a write
// copies that one chunk first (copy on write), so a step keeps new storage only for the chunks it
// changed. Equality skips chunks that the two lists share and compares entries only where they
// differ.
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
#include <atomic>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/CSXSmallPool.h"

template <class T, size_t N = 256>
class CSXChunkedList {
  static_assert(N >= 4 && N < (size_t{1} << 30), "chunks must hold a few entries");
  static_assert(alignof(T) <= 8, "entries are placed in 8-byte aligned pool blocks");

  // A chunk: the count of lists holding it, then its entries, in one heap block.
  struct Chunk {
    std::atomic<uint32_t> holders{1};
    uint32_t size = 0;
    uint32_t capacity = 0;
    T* Items() { return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kAt)); }
    const T* Items() const {
      return std::launder(reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + kAt));
    }
    const T& operator[](size_t i) const { return Items()[i]; }
    T& operator[](size_t i) { return Items()[i]; }
    static constexpr size_t kAt =
        (sizeof(std::atomic<uint32_t>) + 8 + alignof(T) - 1) / alignof(T) * alignof(T);
  };
  // A chunk and the number of entries up to and including it, for finding an index.
  struct Slot {
    Chunk* chunk;
    size_t end;
  };
  // The spine: the count of lists holding it, then its slots, in one heap block.
  struct Spine {
    std::atomic<uint32_t> holders{1};
    uint32_t size = 0;
    uint32_t capacity = 0;
    Slot* Slots() { return reinterpret_cast<Slot*>(reinterpret_cast<char*>(this) + kAt); }
    const Slot* Slots() const {
      return reinterpret_cast<const Slot*>(reinterpret_cast<const char*>(this) + kAt);
    }
    static constexpr size_t kAt = 16;
  };
  static_assert(sizeof(Chunk) <= Chunk::kAt && sizeof(Spine) <= Spine::kAt);
  static_assert(std::is_trivially_copyable_v<Slot>);

  // A read-only view of the slots (never a variable named after them: Qt defines that word). A
  // list without a spine has its one slot made here, so a view is never copied.
  struct SlotView {
    SlotView() = default;
    SlotView(const Slot* slots, size_t n) : first(slots), count(n) {}
    explicit SlotView(Chunk* only) : first(&one), count(1), one{only, only->size} {}
    SlotView(const SlotView&) = delete;
    SlotView& operator=(const SlotView&) = delete;
    const Slot* first = nullptr;
    size_t count = 0;
    Slot one{};
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Slot* begin() const { return first; }
    const Slot* end() const { return first + count; }
    const Slot& operator[](size_t i) const { return first[i]; }
    const Slot& back() const { return first[count - 1]; }
    const Slot& front() const { return first[0]; }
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
    reference operator*() const { return (*list_->ChunkAt(chunk_))[offset_]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() {
      ++index_;
      if (++offset_ == list_->ChunkAt(chunk_)->size) {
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
        offset_ = list_->ChunkAt(chunk_)->size - 1;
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
  // A copy shares the list's spine and every chunk: the cost is one pointer.
  CSXChunkedList(const CSXChunkedList& other) : rep_(other.rep_) {
    if (IsSpine()) {
      GetSpine()->holders.fetch_add(1, std::memory_order_relaxed);
    } else if (rep_) {
      OnlyChunk()->holders.fetch_add(1, std::memory_order_relaxed);
    }
  }
  CSXChunkedList& operator=(const CSXChunkedList& other) {
    CSXChunkedList copy(other);
    swap(copy);
    return *this;
  }
  CSXChunkedList(CSXChunkedList&& other) noexcept : rep_(std::exchange(other.rep_, 0)) {}
  CSXChunkedList& operator=(CSXChunkedList&& other) noexcept {
    if (this != &other) Release(std::exchange(rep_, std::exchange(other.rep_, 0)));
    return *this;
  }
  ~CSXChunkedList() { Release(rep_); }

  size_t size() const {
    if (IsSpine()) {
      const Spine& spine = *GetSpine();
      return spine.size ? spine.Slots()[spine.size - 1].end : 0;
    }
    return rep_ ? OnlyChunk()->size : 0;
  }
  bool empty() const { return size() == 0; }

  const T& operator[](size_t index) const {
    assert(index < size());
    const auto [chunk, offset] = Locate(index);
    return (*ChunkAt(chunk))[offset];
  }
  const T& front() const { return (*ChunkAt(0))[0]; }
  const T& back() const {
    const Chunk& last = *ChunkAt(ChunkCount() - 1);
    return last[last.size - 1];
  }

  const_iterator begin() const { return const_iterator(this, 0, 0, 0); }
  const_iterator end() const { return const_iterator(this, ChunkCount(), 0, size()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // The write accessor: copies the entry's chunk first when another list shares it.
  T& Mutable(size_t index) {
    assert(index < size());
    const auto [chunk, offset] = Locate(index);
    return Own(chunk, 0)[offset];
  }
  void Set(size_t index, T value) { Mutable(index) = std::move(value); }
  // Calls f(T&) on every entry; copies every shared chunk.
  template <class F>
  void ModifyEach(F f) {
    for (size_t c = 0; c < ChunkCount(); ++c) {
      Chunk& owned = Own(c, 0);
      for (uint32_t i = 0; i < owned.size; ++i) f(owned[i]);
    }
  }

  // Calls f(T&) on every entry where it lies, in chunks that other lists share too: only for a
  // change that every list holding the entry wants alike (a reference bound to the object its id
  // names). Equality and sharing stay as they were.
  template <class F>
  void ModifyEachShared(F f) const {
    for (const Slot& slot : Slots()) {
      for (uint32_t i = 0; i < slot.chunk->size; ++i) f((*slot.chunk)[i]);
    }
  }

  void push_back(T value) { emplace_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (!IsSpine()) {
      if (!rep_) {
        // Only a list's first chunk grows from one entry: most lists stay small.
        Chunk* chunk = NewChunk(1);
        try {
          ConstructLast(*chunk, std::forward<Args>(args)...);
        } catch (...) {
          FreeChunk(chunk);
          throw;
        }
        rep_ = reinterpret_cast<uintptr_t>(chunk);
        return (*chunk)[0];
      }
      if (OnlyChunk()->size < N) {
        Chunk& chunk = Own(0, 1);
        return ConstructLast(chunk, std::forward<Args>(args)...);
      }
    }
    const bool newChunk = ChunkAt(ChunkCount() - 1)->size >= N;
    Spine& spine = OwnSpine(newChunk ? 1 : 0);
    if (newChunk) {
      // A list that has filled a chunk is a long one: its next chunk is made whole at once.
      const size_t end = size();
      spine.Slots()[spine.size] = Slot{NewChunk(N), end};
      ++spine.size;
    }
    Chunk& chunk = Own(spine.size - 1, 1);
    T& item = ConstructLast(chunk, std::forward<Args>(args)...);
    ++spine.Slots()[spine.size - 1].end;
    return item;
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
    InsertAt(owned, offset, std::move(value));
    if (IsSpine()) {
      Spine& spine = *GetSpine();
      for (size_t c = chunk; c < spine.size; ++c) ++spine.Slots()[c].end;
    }
    if (owned.size > N) Split(chunk);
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
    if (first == last) return;
    if (!IsSpine()) {
      if (last - first == OnlyChunk()->size) {
        clear();
      } else {
        EraseAt(Own(0, 0), first, last - first);
      }
      return;
    }
    while (first < last) {
      const auto [chunk, offset] = Locate(first);
      Spine& spine = OwnSpine(0);
      const size_t inChunk = spine.Slots()[chunk].chunk->size;
      const size_t count = std::min(last - first, inChunk - offset);
      if (count == inChunk) {
        EraseSlot(chunk);
        for (size_t c = chunk; c < spine.size; ++c) spine.Slots()[c].end -= count;
      } else {
        Chunk& owned = Own(chunk, 0);
        EraseAt(owned, offset, count);
        for (size_t c = chunk; c < spine.size; ++c) spine.Slots()[c].end -= count;
        MergeSmall(chunk);
      }
      last -= count;
    }
    DropSpineOfOne();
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
    const size_t chunks = ChunkCount();
    size_t c = 0;
    size_t first = 0;
    for (; c < chunks; ++c) {
      const Chunk& items = *ChunkAt(c);
      first = 0;
      while (first < items.size && !pred(items[first])) ++first;
      if (first < items.size) break;
    }
    if (c == chunks) return 0;
    if (!IsSpine()) {
      Chunk& owned = Own(0, 0);
      const size_t removed = Compact(owned, first, pred);
      if (owned.size == 0) clear();
      return removed;
    }
    Spine& spine = OwnSpine(0);
    size_t removed = 0;
    auto skipUnmatched = [&] {
      first = 0;
      while (c < spine.size && first < spine.Slots()[c].chunk->size &&
             !pred(std::as_const(*spine.Slots()[c].chunk)[first])) {
        ++first;
      }
    };
    while (c < spine.size) {
      const size_t count = spine.Slots()[c].chunk->size;
      if (first == count) {
        spine.Slots()[c].end -= removed;
        ++c;
        skipUnmatched();
        continue;
      }
      Chunk& owned = Own(c, 0);
      removed += Compact(owned, first, pred);
      spine.Slots()[c].end -= removed;
      if (owned.size == 0) {
        EraseSlot(c);
      } else {
        ++c;
      }
      skipUnmatched();
    }
    DropSpineOfOne();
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
    if (!IsSpine()) {
      const Chunk* only = OnlyChunk();
      for (size_t i = 0; only && i < only->size; ++i) {
        if (pred((*only)[i])) return static_cast<difference_type>(i);
      }
      return -1;
    }
    size_t start = 0;
    for (const Slot& slot : Slots()) {
      const Chunk& items = *slot.chunk;
      for (size_t i = 0; i < items.size; ++i) {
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
    const SlotView view = Slots();
    const Slot* slot = std::partition_point(view.begin(), view.end(), [&](const Slot& s) {
      return less((*s.chunk)[s.chunk->size - 1], key);
    });
    if (slot == view.end()) return end();
    const T* items = slot->chunk->Items();
    const T* at = std::partition_point(items, items + slot->chunk->size,
                                       [&](const T& v) { return less(v, key); });
    const size_t chunk = static_cast<size_t>(slot - view.begin());
    const size_t offset = static_cast<size_t>(at - items);
    const size_t start = chunk ? view[chunk - 1].end : 0;
    // The first entry not less than key is always inside the chunk found.
    return const_iterator(this, chunk, offset, start + offset);
  }

  void clear() { Release(std::exchange(rep_, 0)); }
  template <class It>
  void assign(It first, It last) {
    clear();
    using Category = typename std::iterator_traits<It>::iterator_category;
    if constexpr (std::is_base_of_v<std::forward_iterator_tag, Category>) {
      FillEmpty(static_cast<size_t>(std::distance(first, last)), [&] { return *first++; });
    } else {
      for (; first != last; ++first) emplace_back(*first);
    }
  }
  void assign(size_t count, const T& value) {
    clear();
    FillEmpty(count, [&]() -> const T& { return value; });
  }
  void resize(size_t count, const T& value = T()) {
    if (count < size()) {
      erase(count, size());
    } else {
      while (size() < count) emplace_back(value);
    }
  }
  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }
  void swap(CSXChunkedList& other) noexcept { std::swap(rep_, other.rep_); }

  // Equal sizes and entries equal under eq(const T&, const T&); chunks both lists share are
  // equal without looking at their entries.
  template <class Eq>
  bool Equals(const CSXChunkedList& other, Eq eq) const {
    if (size() != other.size()) return false;
    if (rep_ == other.rep_) return true;
    size_t ca = 0, oa = 0, cb = 0, ob = 0;
    const SlotView mine = Slots();
    const SlotView theirs = other.Slots();
    while (ca < mine.size()) {
      const Chunk& a = *mine[ca].chunk;
      const Chunk& b = *theirs[cb].chunk;
      if (oa == 0 && ob == 0 && &a == &b) {
        ++ca;
        ++cb;
        continue;
      }
      const size_t n = std::min(a.size - oa, b.size - ob);
      for (size_t i = 0; i < n; ++i) {
        if (!eq(a[oa + i], b[ob + i])) return false;
      }
      oa += n;
      ob += n;
      if (oa == a.size) {
        ++ca;
        oa = 0;
      }
      if (ob == b.size) {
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
      f(static_cast<const void*>(slot.chunk), ChunkBytes(slot.chunk->capacity));
    }
  }
  size_t GetChunkCount() const { return ChunkCount(); }
  // The spine's heap (the chunk pointers); lists that share it report the same identity. A
  // list of one chunk has none.
  const void* GetSpineIdentity() const { return IsSpine() ? GetSpine() : nullptr; }
  size_t GetSpineBytes() const { return IsSpine() ? SpineBytes(GetSpine()->capacity) : 0; }

 private:
  static size_t ChunkBytes(size_t capacity) { return Chunk::kAt + capacity * sizeof(T); }
  static size_t SpineBytes(size_t capacity) { return Spine::kAt + capacity * sizeof(Slot); }

  static Chunk* NewChunk(size_t capacity) {
    auto* chunk = ::new (SXSmallAllocate(ChunkBytes(capacity))) Chunk();
    chunk->capacity = static_cast<uint32_t>(capacity);
    return chunk;
  }
  static void FreeChunk(Chunk* chunk) {
    std::destroy_n(chunk->Items(), chunk->size);
    const size_t bytes = ChunkBytes(chunk->capacity);
    chunk->~Chunk();
    SXSmallFree(chunk, bytes);
  }
  static void ReleaseChunk(Chunk* chunk) {
    if (chunk->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeChunk(chunk);
  }
  // A chunk of `capacity` holding copies (or, when `from` is unshared, the moved entries) of
  // `from`'s entries.
  static Chunk* CopyChunk(Chunk& from, size_t capacity, bool move) {
    Chunk* chunk = NewChunk(capacity);
    if (move) {
      std::uninitialized_move_n(from.Items(), from.size, chunk->Items());
    } else {
      std::uninitialized_copy_n(std::as_const(from).Items(), from.size, chunk->Items());
    }
    chunk->size = from.size;
    return chunk;
  }
  static void InsertAt(Chunk& chunk, size_t at, T value) {
    assert(chunk.size < chunk.capacity);
    T* items = chunk.Items();
    if (at == chunk.size) {
      ::new (static_cast<void*>(items + at)) T(std::move(value));
    } else {
      ::new (static_cast<void*>(items + chunk.size)) T(std::move(items[chunk.size - 1]));
      std::move_backward(items + at, items + chunk.size - 1, items + chunk.size);
      items[at] = std::move(value);
    }
    ++chunk.size;
  }
  static void EraseAt(Chunk& chunk, size_t at, size_t count) {
    T* items = chunk.Items();
    std::move(items + at + count, items + chunk.size, items + at);
    std::destroy_n(items + chunk.size - count, count);
    chunk.size -= static_cast<uint32_t>(count);
  }

  static Spine* NewSpine(size_t capacity) {
    auto* spine = ::new (SXSmallAllocate(SpineBytes(capacity))) Spine();
    spine->capacity = static_cast<uint32_t>(capacity);
    return spine;
  }
  static void FreeSpine(Spine* spine) {
    const size_t bytes = SpineBytes(spine->capacity);
    spine->~Spine();
    SXSmallFree(spine, bytes);
  }
  static void ReleaseSpine(Spine* spine) {
    if (spine->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    for (uint32_t i = 0; i < spine->size; ++i) ReleaseChunk(spine->Slots()[i].chunk);
    FreeSpine(spine);
  }
  static void Release(uintptr_t rep) {
    if (rep & kSpineTag) {
      ReleaseSpine(reinterpret_cast<Spine*>(rep & ~kSpineTag));
    } else if (rep) {
      ReleaseChunk(reinterpret_cast<Chunk*>(rep));
    }
  }
  // Makes the entry after the chunk's last one.
  template <class... Args>
  static T& ConstructLast(Chunk& chunk, Args&&... args) {
    assert(chunk.size < chunk.capacity);
    T* item = ::new (static_cast<void*>(chunk.Items() + chunk.size)) T(std::forward<Args>(args)...);
    ++chunk.size;
    return *item;
  }
  // Erases the entries from `first` on for which pred holds (it holds for `first`), asking it
  // once for each in order; answers how many went.
  template <class Pred>
  static size_t Compact(Chunk& chunk, size_t first, Pred& pred) {
    const size_t count = chunk.size;
    size_t kept = first;
    for (size_t i = first + 1; i < count; ++i) {
      if (!pred(std::as_const(chunk[i]))) chunk[kept++] = std::move(chunk[i]);
    }
    EraseAt(chunk, kept, count - kept);
    return count - kept;
  }

  // Fills an empty list with `count` entries made by make(), in chunks of exactly the size
  // they need: a load knows its counts, and a list read whole never grows entry by entry.
  template <class Make>
  void FillEmpty(size_t count, Make&& make) {
    assert(!rep_);
    if (count == 0) return;
    if (count <= N) {
      rep_ = reinterpret_cast<uintptr_t>(FilledChunk(count, make));
      return;
    }
    Spine& spine = OwnSpine((count + N - 1) / N);
    for (size_t end = 0; end < count;) {
      const size_t n = std::min(N, count - end);
      Chunk* chunk;
      try {
        chunk = FilledChunk(n, make);
      } catch (...) {
        DropSpineOfOne();
        throw;
      }
      end += n;
      spine.Slots()[spine.size] = Slot{chunk, end};
      ++spine.size;
    }
  }
  template <class Make>
  static Chunk* FilledChunk(size_t n, Make& make) {
    Chunk* chunk = NewChunk(n);
    try {
      for (; chunk->size < n; ++chunk->size) {
        ::new (static_cast<void*>(chunk->Items() + chunk->size)) T(make());
      }
    } catch (...) {
      FreeChunk(chunk);
      throw;
    }
    return chunk;
  }

  // The list's storage: nothing, one chunk, or a spine (tagged in the lowest bit; pool blocks
  // are 8-byte aligned).
  static constexpr uintptr_t kSpineTag = 1;
  bool IsSpine() const { return (rep_ & kSpineTag) != 0; }
  Spine* GetSpine() const { return reinterpret_cast<Spine*>(rep_ & ~kSpineTag); }
  Chunk* OnlyChunk() const { return reinterpret_cast<Chunk*>(rep_); }
  size_t ChunkCount() const {
    if (IsSpine()) return GetSpine()->size;
    return rep_ ? 1 : 0;
  }
  Chunk* ChunkAt(size_t chunk) const {
    return IsSpine() ? GetSpine()->Slots()[chunk].chunk : OnlyChunk();
  }

  SlotView Slots() const {
    if (IsSpine()) return SlotView(GetSpine()->Slots(), GetSpine()->size);
    if (rep_) return SlotView(OnlyChunk());
    return SlotView();
  }

  std::pair<size_t, size_t> Locate(size_t index) const {
    if (!IsSpine()) return {0, index};
    const SlotView view = Slots();
    // Chunks are mostly full, so the guess index / N is usually right.
    size_t chunk = std::min(index / N, view.size() - 1);
    size_t start = chunk ? view[chunk - 1].end : 0;
    if (index < start || index >= view[chunk].end) {
      chunk =
          static_cast<size_t>(std::upper_bound(view.begin(), view.end(), index,
                                               [](size_t i, const Slot& s) { return i < s.end; }) -
                              view.begin());
      start = chunk ? view[chunk - 1].end : 0;
    }
    return {chunk, index - start};
  }
  const_iterator IteratorAt(size_t index) const {
    if (index >= size()) return end();
    const auto [chunk, offset] = Locate(index);
    return const_iterator(this, chunk, offset, index);
  }

  // The spine for writing, with room for `extra` more slots: a private copy when another list
  // shares it (a list of one chunk gets one around its chunk). Every write takes the spine
  // first, so that a chunk this list alone points to is not shared with anyone.
  Spine& OwnSpine(size_t extra) {
    if (!IsSpine()) {
      Spine* spine = NewSpine(std::max<size_t>(extra + (rep_ ? 1 : 0), 1));
      if (rep_) {
        spine->Slots()[0] = Slot{OnlyChunk(), OnlyChunk()->size};
        spine->size = 1;
      }
      rep_ = reinterpret_cast<uintptr_t>(spine) | kSpineTag;
      return *spine;
    }
    Spine* spine = GetSpine();
    const size_t needed = spine->size + extra;
    const bool shared = spine->holders.load(std::memory_order_acquire) != 1;
    if (shared || needed > spine->capacity) {
      const size_t capacity =
          needed > spine->capacity ? std::max(needed, size_t{spine->capacity} * 2) : needed;
      Spine* grown = NewSpine(capacity);
      grown->size = spine->size;
      std::memcpy(static_cast<void*>(grown->Slots()), spine->Slots(), spine->size * sizeof(Slot));
      if (shared) {
        for (uint32_t i = 0; i < grown->size; ++i) {
          grown->Slots()[i].chunk->holders.fetch_add(1, std::memory_order_relaxed);
        }
        ReleaseSpine(spine);
      } else {
        FreeSpine(spine);
      }
      rep_ = reinterpret_cast<uintptr_t>(grown) | kSpineTag;
      spine = grown;
    }
    return *spine;
  }
  // The chunk for writing: a private copy when another list shares it, with room for `extra`
  // more entries so that an insert does not grow it again.
  Chunk& Own(size_t chunk, size_t extra) {
    Chunk* held = IsSpine() ? OwnSpine(0).Slots()[chunk].chunk : OnlyChunk();
    const size_t needed = held->size + extra;
    Chunk* owned = held;
    if (held->holders.load(std::memory_order_acquire) != 1) {
      owned = CopyChunk(*held, needed, false);
      ReleaseChunk(held);
    } else if (needed > held->capacity) {
      // Appends double a small chunk, as a vector would; a full chunk has room for the one
      // entry an insert adds before it splits.
      const size_t capacity = std::max(needed, std::min<size_t>(size_t{held->capacity} * 2, N));
      owned = CopyChunk(*held, capacity, true);
      FreeChunk(held);
    }
    if (owned != held) {
      if (IsSpine()) {
        GetSpine()->Slots()[chunk].chunk = owned;
      } else {
        rep_ = reinterpret_cast<uintptr_t>(owned);
      }
    }
    return *owned;
  }
  void EraseSlot(size_t chunk) {
    Spine& spine = *GetSpine();
    ReleaseChunk(spine.Slots()[chunk].chunk);
    std::memmove(static_cast<void*>(spine.Slots() + chunk), spine.Slots() + chunk + 1,
                 (spine.size - chunk - 1) * sizeof(Slot));
    --spine.size;
  }
  void InsertSlot(size_t at, Slot slot) {
    Spine& spine = OwnSpine(1);
    std::memmove(static_cast<void*>(spine.Slots() + at + 1), spine.Slots() + at,
                 (spine.size - at) * sizeof(Slot));
    spine.Slots()[at] = slot;
    ++spine.size;
  }
  // An empty list holds nothing, so that it costs nothing and equals a new list at once, and a
  // list of one chunk holds no spine. Only after a write, which took the spine for itself.
  void DropSpineOfOne() {
    if (!IsSpine() || GetSpine()->size > 1) return;
    Spine* spine = GetSpine();
    assert(spine->holders.load(std::memory_order_relaxed) == 1);
    Chunk* only = spine->size ? spine->Slots()[0].chunk : nullptr;
    FreeSpine(spine);
    rep_ = reinterpret_cast<uintptr_t>(only);
  }
  // Splits an overfull chunk in two halves (a list of one chunk gets a spine first).
  void Split(size_t chunk) {
    Spine& spine = OwnSpine(1);
    Chunk& items = *spine.Slots()[chunk].chunk;
    const size_t half = items.size / 2;
    Chunk* tail = NewChunk(N);
    std::uninitialized_move(items.Items() + half, items.Items() + items.size, tail->Items());
    tail->size = static_cast<uint32_t>(items.size - half);
    std::destroy_n(items.Items() + half, items.size - half);
    items.size = static_cast<uint32_t>(half);
    const size_t end = spine.Slots()[chunk].end;
    spine.Slots()[chunk].end = end - tail->size;
    InsertSlot(chunk + 1, Slot{tail, end});
  }
  // Keeps chunks from thinning out after many erases: a chunk under a quarter full joins its
  // next neighbour when both fit in one chunk.
  void MergeSmall(size_t chunk) {
    Spine& spine = OwnSpine(0);
    if (spine.Slots()[chunk].chunk->size >= N / 4 || chunk + 1 >= spine.size) return;
    if (spine.Slots()[chunk].chunk->size + spine.Slots()[chunk + 1].chunk->size > N) return;
    const Chunk& next = *spine.Slots()[chunk + 1].chunk;
    Chunk& owned = Own(chunk, next.size);
    std::uninitialized_copy_n(next.Items(), next.size, owned.Items() + owned.size);
    owned.size += next.size;
    spine.Slots()[chunk].end = spine.Slots()[chunk + 1].end;
    EraseSlot(chunk + 1);
  }

  uintptr_t rep_ = 0;  // never holds an empty chunk
};

template <class T, size_t N, class Pred>
size_t erase_if(CSXChunkedList<T, N>& list, Pred pred) {
  return list.EraseIf(pred);
}
