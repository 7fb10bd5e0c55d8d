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
// to it directly; a longer list holds its chunks through a spine in two levels: pages of up to
// 32 chunk pointers (a full page splits in two), and above them one block of page pointers,
// each block counted too. Copying
// the list copies one pointer, so a snapshot and its copy share the spine and every chunk; blocks
// come from the small-block pools. A block that is shared is never written: a write copies the
// top block, the one page and the one chunk it changes first (copy on write), so a step on a list
// of 100,000 entries keeps about a kilobyte of spine instead of all its chunk pointers. Equality
// skips chunks that the two lists share and compares entries only where they differ.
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

// Entries per chunk unless a list says otherwise: about a kilobyte of them, whatever an entry's
// size, since a write copies its chunk into the undo history; from 16 to 256.
template <class T>
constexpr size_t SXChunkEntries() {
  return std::clamp<size_t>(1024 / sizeof(T), 16, 256);
}

template <class T, size_t N = SXChunkEntries<T>()>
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
  // A chunk and the number of entries of its page up to and including it, for finding an index.
  struct Slot {
    Chunk* chunk;
    size_t end;
  };
  // A block of up to kPageSlots slots: the count of spines holding it, then its slots. A chunk's
  // place in the list is its page's number times kPageSlots plus its slot: places rise along
  // the list, with gaps where a page is not full.
  struct Page {
    std::atomic<uint32_t> holders{1};
    uint32_t size = 0;
    uint32_t capacity = 0;
    Slot* Slots() { return reinterpret_cast<Slot*>(reinterpret_cast<char*>(this) + kAt); }
    const Slot* Slots() const {
      return reinterpret_cast<const Slot*>(reinterpret_cast<const char*>(this) + kAt);
    }
    static constexpr size_t kAt = 16;
  };
  // A page and the number of entries of the list up to and including it.
  struct PageSlot {
    Page* page;
    size_t end;
  };
  // The spine's top: the count of lists holding it, its pages and how many chunks they hold.
  struct Spine {
    std::atomic<uint32_t> holders{1};
    uint32_t size = 0;  // pages
    uint32_t capacity = 0;
    uint32_t chunks = 0;
    PageSlot* Pages() { return reinterpret_cast<PageSlot*>(reinterpret_cast<char*>(this) + kAt); }
    const PageSlot* Pages() const {
      return reinterpret_cast<const PageSlot*>(reinterpret_cast<const char*>(this) + kAt);
    }
    static constexpr size_t kAt = 16;
  };
  static constexpr size_t kPageBits = 5;
  static constexpr size_t kPageSlots = size_t{1} << kPageBits;
  static_assert(sizeof(Chunk) <= Chunk::kAt && sizeof(Spine) <= Spine::kAt &&
                sizeof(Page) <= Page::kAt);
  static_assert(std::is_trivially_copyable_v<Slot> && std::is_trivially_copyable_v<PageSlot>);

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
    reference operator*() const { return (*at_)[offset_]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() {
      ++index_;
      if (++offset_ == at_->size) {
        offset_ = 0;
        chunk_ = list_->NextChunk(chunk_);
        at_ = chunk_ != list_->EndChunk() ? list_->ChunkAt(chunk_) : nullptr;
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
        chunk_ = list_->PrevChunk(chunk_);
        at_ = list_->ChunkAt(chunk_);
        offset_ = at_->size - 1;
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
        : list_(list),
          at_(chunk != list->EndChunk() ? list->ChunkAt(chunk) : nullptr),
          chunk_(chunk),
          offset_(offset),
          index_(index) {}
    const CSXChunkedList* list_ = nullptr;
    // The chunk the iterator stands in (null at the end), so that a step finds it at once.
    const Chunk* at_ = nullptr;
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
      return spine.size ? spine.Pages()[spine.size - 1].end : 0;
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
    const Chunk& last = *ChunkAt(LastChunk());
    return last[last.size - 1];
  }

  const_iterator begin() const { return const_iterator(this, 0, 0, 0); }
  const_iterator end() const { return const_iterator(this, EndChunk(), 0, size()); }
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
    for (size_t c = 0; c != EndChunk(); c = NextChunk(c)) {
      Chunk& owned = Own(c, 0);
      for (uint32_t i = 0; i < owned.size; ++i) f(owned[i]);
    }
  }

  // Calls f(T&) on every entry where it lies, in chunks that other lists share too: only for a
  // change that every list holding the entry wants alike (a reference bound to the object its id
  // names). Equality and sharing stay as they were.
  template <class F>
  void ModifyEachShared(F f) const {
    for (size_t c = 0; c != EndChunk(); c = NextChunk(c)) {
      Chunk& chunk = *ChunkAt(c);
      for (uint32_t i = 0; i < chunk.size; ++i) f(chunk[i]);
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
    // A list that has filled a chunk is a long one: its next chunk is made whole at once.
    if (ChunkAt(LastChunk())->size >= N) AppendSlot(NewChunk(N), 2);
    const size_t last = LastChunk();
    Chunk& chunk = Own(last, 1);
    T& item = ConstructLast(chunk, std::forward<Args>(args)...);
    AddToEnds(last, 1);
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
    if (IsSpine()) AddToEnds(chunk, 1);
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
      const size_t inChunk = ChunkAt(chunk)->size;
      const size_t count = std::min(last - first, inChunk - offset);
      if (count == inChunk) {
        EraseSlot(chunk);
      } else {
        Chunk& owned = Own(chunk, 0);
        EraseAt(owned, offset, count);
        AddToEnds(chunk, -static_cast<std::ptrdiff_t>(count));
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
    size_t c = 0;
    size_t first = 0;
    for (; c != EndChunk(); c = NextChunk(c)) {
      const Chunk& items = *ChunkAt(c);
      first = 0;
      while (first < items.size && !pred(items[first])) ++first;
      if (first < items.size) break;
    }
    if (c == EndChunk()) return 0;
    if (!IsSpine()) {
      Chunk& owned = Own(0, 0);
      const size_t removed = Compact(owned, first, pred);
      if (owned.size == 0) clear();
      return removed;
    }
    size_t removed = 0;
    auto skipUnmatched = [&] {
      first = 0;
      while (c != EndChunk() && first < ChunkAt(c)->size &&
             !pred(std::as_const(*ChunkAt(c))[first])) {
        ++first;
      }
    };
    while (c != EndChunk()) {
      if (first == ChunkAt(c)->size) {
        c = NextChunk(c);
        skipUnmatched();
        continue;
      }
      Chunk& owned = Own(c, 0);
      const size_t gone = Compact(owned, first, pred);
      removed += gone;
      if (owned.size == 0) {
        c = EraseSlot(c);
      } else {
        AddToEnds(c, -static_cast<std::ptrdiff_t>(gone));
        c = NextChunk(c);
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
    for (size_t c = 0; c != EndChunk(); c = NextChunk(c)) {
      const Chunk& items = *ChunkAt(c);
      for (size_t i = 0; i < items.size; ++i) {
        if (pred(items[i])) return static_cast<difference_type>(start + i);
      }
      start += items.size;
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
    // The first chunk whose last entry is not less than key: its page first.
    const auto lastLess = [&](const Chunk* c) { return less((*c)[c->size - 1], key); };
    size_t chunk = 0;
    if (!IsSpine()) {
      if (!rep_ || lastLess(OnlyChunk())) return end();
    } else {
      const Spine& spine = *GetSpine();
      const PageSlot* page = std::partition_point(
          spine.Pages(), spine.Pages() + spine.size,
          [&](const PageSlot& e) { return lastLess(e.page->Slots()[e.page->size - 1].chunk); });
      if (page == spine.Pages() + spine.size) return end();
      const Slot* slots = page->page->Slots();
      const Slot* slot = std::partition_point(slots, slots + page->page->size,
                                              [&](const Slot& e) { return lastLess(e.chunk); });
      chunk = (static_cast<size_t>(page - spine.Pages()) << kPageBits) +
              static_cast<size_t>(slot - slots);
    }
    const Chunk& found = *ChunkAt(chunk);
    const T* items = found.Items();
    const T* at =
        std::partition_point(items, items + found.size, [&](const T& v) { return less(v, key); });
    const size_t offset = static_cast<size_t>(at - items);
    const size_t start = StartOf(chunk);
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
    const size_t endA = EndChunk();
    while (ca != endA) {
      // A page both lists share holds the same entries.
      if (oa == 0 && ob == 0 && (ca & (kPageSlots - 1)) == 0 && (cb & (kPageSlots - 1)) == 0 &&
          IsSpine() && other.IsSpine() && PageAt(ca) == other.PageAt(cb)) {
        ca = ((ca >> kPageBits) + 1) << kPageBits;
        cb = ((cb >> kPageBits) + 1) << kPageBits;
        continue;
      }
      const Chunk& a = *ChunkAt(ca);
      const Chunk& b = *other.ChunkAt(cb);
      if (oa == 0 && ob == 0 && &a == &b) {
        ca = NextChunk(ca);
        cb = other.NextChunk(cb);
        continue;
      }
      const size_t n = std::min(a.size - oa, b.size - ob);
      for (size_t i = 0; i < n; ++i) {
        if (!eq(a[oa + i], b[ob + i])) return false;
      }
      oa += n;
      ob += n;
      if (oa == a.size) {
        ca = NextChunk(ca);
        oa = 0;
      }
      if (ob == b.size) {
        cb = other.NextChunk(cb);
        ob = 0;
      }
    }
    return true;
  }
  bool operator==(const CSXChunkedList& other) const { return Equals(other, std::equal_to<T>()); }

  // What changed from `before`, another version of this list that shares its unchanged chunks
  // (an undo snapshot of it, or the list a snapshot was copied from): f(at, removed, added) for
  // each stretch that differs, first to last, where `removed` entries of `before` became the
  // `added` entries of this list from index `at` on (indexes of this list: the stretches before
  // are already counted as they are here). Chunks both lists hold are passed over unread, so the
  // cost follows the chunk count and the entries changed. False, with f never called, when more
  // than `limit` entries were removed and added in all.
  template <class Eq, class F>
  bool ForEachChange(const CSXChunkedList& before, size_t limit, Eq eq, F f) const {
    if (rep_ == before.rep_) return true;
    struct Stretch {
      size_t from, fromEnd, at, atEnd;  // [from, fromEnd) of before, [at, atEnd) of this list
    };
    std::vector<Stretch> stretches;
    size_t changed = 0;
    // Trims the entries alike at both ends of a stretch, and keeps what is left.
    const auto keep = [&](Stretch s) {
      while (s.from < s.fromEnd && s.at < s.atEnd && eq(before[s.from], (*this)[s.at])) {
        ++s.from;
        ++s.at;
      }
      while (s.from < s.fromEnd && s.at < s.atEnd &&
             eq(before[s.fromEnd - 1], (*this)[s.atEnd - 1])) {
        --s.fromEnd;
        --s.atEnd;
      }
      if (s.from == s.fromEnd && s.at == s.atEnd) return true;
      changed += (s.fromEnd - s.from) + (s.atEnd - s.at);
      if (changed > limit) return false;
      stretches.push_back(s);
      return true;
    };
    // Every chunk of each list with the index of its first entry.
    struct Run {
      const Chunk* chunk;
      size_t start;
    };
    const auto runs = [](const CSXChunkedList& list) {
      std::vector<Run> out;
      out.reserve(list.ChunkCount());
      size_t start = 0;
      for (size_t c = 0; c != list.EndChunk(); c = list.NextChunk(c)) {
        const Chunk* chunk = list.ChunkAt(c);
        out.push_back({chunk, start});
        start += chunk->size;
      }
      return out;
    };
    const std::vector<Run> was = runs(before);
    const std::vector<Run> now = runs(*this);
    // A chunk both hold stands in both at the same distance from their starts before the first
    // change and from their ends after the last; in between, a shared chunk is found by a sorted
    // look-up of before's chunks, and shared chunks must come in the same order.
    size_t head = 0;
    while (head < was.size() && head < now.size() && was[head].chunk == now[head].chunk) ++head;
    size_t tail = 0;
    while (tail < was.size() - head && tail < now.size() - head &&
           was[was.size() - 1 - tail].chunk == now[now.size() - 1 - tail].chunk) {
      ++tail;
    }
    std::vector<std::pair<const Chunk*, size_t>> sorted;
    sorted.reserve(was.size() - head - tail);
    for (size_t i = head; i < was.size() - tail; ++i) sorted.emplace_back(was[i].chunk, i);
    std::sort(sorted.begin(), sorted.end());
    const auto startOf = [](const std::vector<Run>& list, size_t i, size_t total) {
      return i < list.size() ? list[i].start : total;
    };
    const size_t wasSize = before.size();
    const size_t nowSize = size();
    // The next chunk of before not yet passed, and the same for this list.
    size_t w = head;
    size_t n = head;
    for (size_t i = head; i < now.size() - tail; ++i) {
      const auto found =
          std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(now[i].chunk, size_t{0}));
      if (found == sorted.end() || found->first != now[i].chunk || found->second < w) continue;
      if (!keep({startOf(was, w, wasSize), was[found->second].start, startOf(now, n, nowSize),
                 now[i].start})) {
        return false;
      }
      w = found->second + 1;
      n = i + 1;
    }
    if (!keep({startOf(was, w, wasSize), startOf(was, was.size() - tail, wasSize),
               startOf(now, n, nowSize), startOf(now, now.size() - tail, nowSize)})) {
      return false;
    }
    for (const Stretch& s : stretches) f(s.at, s.fromEnd - s.from, s.atEnd - s.at);
    return true;
  }

  // Storage, for tests and memory accounting: f(const void* chunkIdentity, size_t heapBytes)
  // for every chunk; lists that share a chunk report the same identity.
  template <class F>
  void ForEachChunk(F f) const {
    for (size_t c = 0; c != EndChunk(); c = NextChunk(c)) {
      const Chunk* chunk = ChunkAt(c);
      f(static_cast<const void*>(chunk), ChunkBytes(chunk->capacity));
    }
  }
  size_t GetChunkCount() const { return ChunkCount(); }
  // The spine's top block; lists that share it report the same identity. A list of one chunk
  // has no spine.
  const void* GetSpineIdentity() const { return IsSpine() ? GetSpine() : nullptr; }
  // f(const void* blockIdentity, size_t heapBytes) for the spine's top and every page of it;
  // lists that share a block report the same identity.
  template <class F>
  void ForEachSpineBlock(F f) const {
    if (!IsSpine()) return;
    const Spine& spine = *GetSpine();
    f(static_cast<const void*>(&spine), SpineBytes(spine.capacity));
    for (uint32_t p = 0; p < spine.size; ++p) {
      const Page* page = spine.Pages()[p].page;
      f(static_cast<const void*>(page), PageBytes(page->capacity));
    }
  }
  // The heap of the spine's blocks (the chunk pointers).
  size_t GetSpineBytes() const {
    size_t bytes = 0;
    ForEachSpineBlock([&](const void*, size_t each) { bytes += each; });
    return bytes;
  }

 private:
  static size_t ChunkBytes(size_t capacity) { return Chunk::kAt + capacity * sizeof(T); }
  static size_t SpineBytes(size_t capacity) { return Spine::kAt + capacity * sizeof(PageSlot); }
  static size_t PageBytes(size_t capacity) { return Page::kAt + capacity * sizeof(Slot); }
  static size_t PagesFor(size_t chunks) { return (chunks + kPageSlots - 1) >> kPageBits; }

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
    for (uint32_t i = 0; i < spine->size; ++i) ReleasePage(spine->Pages()[i].page);
    FreeSpine(spine);
  }
  static Page* NewPage(size_t capacity) {
    auto* page = ::new (SXSmallAllocate(PageBytes(capacity))) Page();
    page->capacity = static_cast<uint32_t>(capacity);
    return page;
  }
  // Frees the block alone: its chunks have gone elsewhere.
  static void FreePage(Page* page) {
    const size_t bytes = PageBytes(page->capacity);
    page->~Page();
    SXSmallFree(page, bytes);
  }
  static void ReleasePage(Page* page) {
    if (page->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    for (uint32_t i = 0; i < page->size; ++i) ReleaseChunk(page->Slots()[i].chunk);
    FreePage(page);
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
    const size_t chunks = (count + N - 1) / N;
    OwnSpine(PagesFor(chunks));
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
      AppendSlot(chunk, std::min(chunks, kPageSlots));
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
    if (IsSpine()) return GetSpine()->chunks;
    return rep_ ? 1 : 0;
  }
  // Chunks are named by their places (see Page): the first is 0, EndChunk is the place after
  // the last.
  size_t EndChunk() const {
    if (IsSpine()) return size_t{GetSpine()->size} << kPageBits;
    return rep_ ? 1 : 0;
  }
  size_t NextChunk(size_t chunk) const {
    if (!IsSpine()) return chunk + 1;
    const size_t p = chunk >> kPageBits;
    if ((chunk & (kPageSlots - 1)) + 1 < GetSpine()->Pages()[p].page->size) return chunk + 1;
    return (p + 1) << kPageBits;
  }
  size_t PrevChunk(size_t chunk) const {
    if (!IsSpine() || (chunk & (kPageSlots - 1)) != 0) return chunk - 1;
    const size_t p = (chunk >> kPageBits) - 1;
    return (p << kPageBits) + GetSpine()->Pages()[p].page->size - 1;
  }
  size_t LastChunk() const { return PrevChunk(EndChunk()); }
  // The page of a chunk of a spine.
  const Page* PageAt(size_t chunk) const { return GetSpine()->Pages()[chunk >> kPageBits].page; }
  Chunk* ChunkAt(size_t chunk) const {
    return IsSpine() ? PageAt(chunk)->Slots()[chunk & (kPageSlots - 1)].chunk : OnlyChunk();
  }
  // The entries before a chunk of a spine, and up to and including it.
  size_t StartOf(size_t chunk) const {
    if (!IsSpine()) return 0;
    const size_t p = chunk >> kPageBits;
    const size_t s = chunk & (kPageSlots - 1);
    const size_t before = p ? GetSpine()->Pages()[p - 1].end : 0;
    return before + (s ? PageAt(chunk)->Slots()[s - 1].end : 0);
  }

  std::pair<size_t, size_t> Locate(size_t index) const {
    if (!IsSpine()) return {0, index};
    const Spine& spine = *GetSpine();
    const PageSlot* pages = spine.Pages();
    // Pages and chunks are mostly full, so the guesses are usually right.
    size_t p = std::min(index / (N * kPageSlots), size_t{spine.size} - 1);
    if (index < (p ? pages[p - 1].end : 0) || index >= pages[p].end) {
      p = static_cast<size_t>(
          std::upper_bound(pages, pages + spine.size, index,
                           [](size_t i, const PageSlot& e) { return i < e.end; }) -
          pages);
    }
    const size_t within = index - (p ? pages[p - 1].end : 0);
    const Page& page = *pages[p].page;
    const Slot* slots = page.Slots();
    size_t s = std::min(within / N, size_t{page.size} - 1);
    if (within < (s ? slots[s - 1].end : 0) || within >= slots[s].end) {
      s = static_cast<size_t>(std::upper_bound(slots, slots + page.size, within,
                                               [](size_t i, const Slot& e) { return i < e.end; }) -
                              slots);
    }
    return {(p << kPageBits) + s, within - (s ? slots[s - 1].end : 0)};
  }
  const_iterator IteratorAt(size_t index) const {
    if (index >= size()) return end();
    const auto [chunk, offset] = Locate(index);
    return const_iterator(this, chunk, offset, index);
  }

  // The spine's top for writing, with room for `extra` more pages: a private copy when another
  // list shares it (a list of one chunk gets one around its chunk). Every write
  // takes the top first, then the page it writes, so that a page or chunk that this list alone
  // points to is not shared with anyone.
  Spine& OwnSpine(size_t extra) {
    if (!IsSpine()) {
      Spine* spine = NewSpine(std::max<size_t>((rep_ ? 1 : 0) + extra, 1));
      if (rep_) {
        Page* page = NewPage(2);
        page->Slots()[0] = Slot{OnlyChunk(), OnlyChunk()->size};
        page->size = 1;
        spine->Pages()[0] = PageSlot{page, OnlyChunk()->size};
        spine->size = 1;
        spine->chunks = 1;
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
      grown->chunks = spine->chunks;
      std::memcpy(static_cast<void*>(grown->Pages()), spine->Pages(),
                  spine->size * sizeof(PageSlot));
      if (shared) {
        for (uint32_t i = 0; i < grown->size; ++i) {
          grown->Pages()[i].page->holders.fetch_add(1, std::memory_order_relaxed);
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
  // Page p of the top (which this list owns) for writing, with room for `extra` more slots: a
  // private copy when another top shares it.
  Page& OwnPage(size_t p, size_t extra) {
    PageSlot& entry = GetSpine()->Pages()[p];
    Page* page = entry.page;
    const size_t needed = page->size + extra;
    assert(needed <= kPageSlots);
    const bool shared = page->holders.load(std::memory_order_acquire) != 1;
    if (shared || needed > page->capacity) {
      const size_t capacity =
          needed > page->capacity
              ? std::max(needed, std::min<size_t>(page->capacity * 2, kPageSlots))
              : page->capacity;
      Page* fresh = NewPage(capacity);
      fresh->size = page->size;
      std::memcpy(static_cast<void*>(fresh->Slots()), page->Slots(), page->size * sizeof(Slot));
      if (shared) {
        for (uint32_t i = 0; i < fresh->size; ++i) {
          fresh->Slots()[i].chunk->holders.fetch_add(1, std::memory_order_relaxed);
        }
        ReleasePage(page);
      } else {
        FreePage(page);
      }
      entry.page = fresh;
      page = fresh;
    }
    return *page;
  }
  // The chunk for writing: a private copy when another list shares it, with room for `extra`
  // more entries so that an insert does not grow it again.
  Chunk& Own(size_t chunk, size_t extra) {
    Slot* slot = nullptr;
    if (IsSpine()) {
      OwnSpine(0);
      slot = &OwnPage(chunk >> kPageBits, 0).Slots()[chunk & (kPageSlots - 1)];
    }
    Chunk* held = slot ? slot->chunk : OnlyChunk();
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
      if (slot) {
        slot->chunk = owned;
      } else {
        rep_ = reinterpret_cast<uintptr_t>(owned);
      }
    }
    return *owned;
  }
  // Moves the ends of a chunk (whose page this list owns) and of every one after it by delta.
  void AddToEnds(size_t chunk, std::ptrdiff_t delta) {
    Spine& spine = *GetSpine();
    const size_t p = chunk >> kPageBits;
    Page& page = *spine.Pages()[p].page;
    const auto step = static_cast<size_t>(delta);  // wraps as the sum wants
    for (size_t s = chunk & (kPageSlots - 1); s < page.size; ++s) page.Slots()[s].end += step;
    for (size_t q = p; q < spine.size; ++q) spine.Pages()[q].end += step;
  }
  // Adds a chunk after the last one; a new first page gets room for `firstPage` slots.
  void AppendSlot(Chunk* chunk, size_t firstPage) {
    Spine& spine = OwnSpine(1);
    const size_t before = spine.size ? spine.Pages()[spine.size - 1].end : 0;
    Page* page;
    if (spine.size == 0 || spine.Pages()[spine.size - 1].page->size == kPageSlots) {
      // A list that has filled a page is a long one: its next page is made whole at once.
      page = NewPage(spine.size == 0 ? std::clamp<size_t>(firstPage, 1, kPageSlots) : kPageSlots);
      spine.Pages()[spine.size] = PageSlot{page, before};
      ++spine.size;
    } else {
      page = &OwnPage(spine.size - 1, 1);
    }
    PageSlot& entry = spine.Pages()[spine.size - 1];
    const size_t s = page->size;
    const size_t end = (s ? page->Slots()[s - 1].end : 0) + chunk->size;
    page->Slots()[s] = Slot{chunk, end};
    ++page->size;
    entry.end = (spine.size > 1 ? spine.Pages()[spine.size - 2].end : 0) + end;
    ++spine.chunks;
  }
  // Counts the ends of page p (which this list owns) again from its chunks' sizes, and moves
  // the ends of the pages after it by what its own end moved.
  void Recount(size_t p) {
    Spine& spine = *GetSpine();
    Page& page = *spine.Pages()[p].page;
    size_t end = 0;
    for (uint32_t i = 0; i < page.size; ++i) {
      end += page.Slots()[i].chunk->size;
      page.Slots()[i].end = end;
    }
    const size_t was = spine.Pages()[p].end;
    const size_t now = (p ? spine.Pages()[p - 1].end : 0) + end;
    for (size_t q = p; q < spine.size; ++q) spine.Pages()[q].end += now - was;
  }
  // Takes the slot of a chunk out (releasing the chunk) and answers the place of the chunk that
  // followed it. A page left empty goes; a page under a quarter full takes in the next one when
  // both fit in one page, so that the top stays short.
  size_t EraseSlot(size_t chunk) {
    Spine& spine = OwnSpine(0);
    const size_t p = chunk >> kPageBits;
    const size_t s = chunk & (kPageSlots - 1);
    Page* page = &OwnPage(p, 0);
    ReleaseChunk(page->Slots()[s].chunk);
    std::memmove(static_cast<void*>(page->Slots() + s), page->Slots() + s + 1,
                 (page->size - s - 1) * sizeof(Slot));
    --page->size;
    --spine.chunks;
    if (page->size == 0) {
      // Its entries leave the count of every page after it.
      const size_t before = p ? spine.Pages()[p - 1].end : 0;
      const size_t gone = spine.Pages()[p].end - before;
      FreePage(page);
      std::memmove(static_cast<void*>(spine.Pages() + p), spine.Pages() + p + 1,
                   (spine.size - p - 1) * sizeof(PageSlot));
      --spine.size;
      for (size_t q = p; q < spine.size; ++q) spine.Pages()[q].end -= gone;
      return p < spine.size ? p << kPageBits : EndChunk();
    }
    Recount(p);
    if (page->size < kPageSlots / 4 && p + 1 < spine.size &&
        page->size + spine.Pages()[p + 1].page->size <= kPageSlots) {
      Page& next = OwnPage(p + 1, 0);
      const size_t moved = next.size;
      page = &OwnPage(p, moved);
      std::memcpy(static_cast<void*>(page->Slots() + page->size), next.Slots(),
                  moved * sizeof(Slot));
      page->size += static_cast<uint32_t>(moved);
      FreePage(&next);
      spine.Pages()[p].end = spine.Pages()[p + 1].end;
      std::memmove(static_cast<void*>(spine.Pages() + p + 1), spine.Pages() + p + 2,
                   (spine.size - p - 2) * sizeof(PageSlot));
      --spine.size;
      Recount(p);
    }
    if (s < page->size) return chunk;
    return p + 1 < spine.size ? (p + 1) << kPageBits : EndChunk();
  }
  // Puts a chunk (whose hold this list owns) right after another; a full page splits in two.
  void InsertSlotAfter(size_t chunk, Chunk* inserted) {
    Spine& spine = OwnSpine(1);
    size_t p = chunk >> kPageBits;
    size_t s = (chunk & (kPageSlots - 1)) + 1;
    if (spine.Pages()[p].page->size == kPageSlots) {
      Page& full = OwnPage(p, 0);
      constexpr size_t kHalf = kPageSlots / 2;
      Page* upper = NewPage(kPageSlots);
      std::memcpy(static_cast<void*>(upper->Slots()), full.Slots() + kHalf,
                  (kPageSlots - kHalf) * sizeof(Slot));
      upper->size = static_cast<uint32_t>(kPageSlots - kHalf);
      full.size = static_cast<uint32_t>(kHalf);
      std::memmove(static_cast<void*>(spine.Pages() + p + 2), spine.Pages() + p + 1,
                   (spine.size - p - 1) * sizeof(PageSlot));
      spine.Pages()[p + 1] = PageSlot{upper, spine.Pages()[p].end};
      ++spine.size;
      Recount(p);
      Recount(p + 1);
      if (s > kHalf) {
        ++p;
        s -= kHalf;
      }
    }
    Page& page = OwnPage(p, 1);
    std::memmove(static_cast<void*>(page.Slots() + s + 1), page.Slots() + s,
                 (page.size - s) * sizeof(Slot));
    page.Slots()[s] = Slot{inserted, 0};
    ++page.size;
    ++spine.chunks;
    Recount(p);
  }
  // An empty list holds nothing, so that it costs nothing and equals a new list at once, and a
  // list of one chunk holds no spine. Only after a write, which took the top for itself.
  void DropSpineOfOne() {
    if (!IsSpine() || GetSpine()->chunks > 1) return;
    Spine* spine = GetSpine();
    assert(spine->holders.load(std::memory_order_relaxed) == 1);
    Chunk* only = nullptr;
    if (spine->size) {
      Page* page = spine->Pages()[0].page;
      if (page->size) {
        only = page->Slots()[0].chunk;
        // The page's hold on the chunk becomes the list's.
        only->holders.fetch_add(1, std::memory_order_relaxed);
      }
      ReleasePage(page);
    }
    FreeSpine(spine);
    rep_ = reinterpret_cast<uintptr_t>(only);
  }
  // Splits an overfull chunk (which this list owns) in two halves (a list of one chunk gets a
  // spine).
  void Split(size_t chunk) {
    Chunk& items = *ChunkAt(chunk);
    const size_t half = items.size / 2;
    Chunk* tail = NewChunk(N);
    std::uninitialized_move(items.Items() + half, items.Items() + items.size, tail->Items());
    tail->size = static_cast<uint32_t>(items.size - half);
    std::destroy_n(items.Items() + half, items.size - half);
    items.size = static_cast<uint32_t>(half);
    InsertSlotAfter(chunk, tail);
  }
  // Keeps chunks from thinning out after many erases: a chunk under a quarter full joins its
  // next neighbour when both fit in one chunk.
  void MergeSmall(size_t chunk) {
    const size_t after = NextChunk(chunk);
    if (ChunkAt(chunk)->size >= N / 4 || after == EndChunk()) return;
    const Chunk& next = *ChunkAt(after);
    if (ChunkAt(chunk)->size + next.size > N) return;
    Chunk& owned = Own(chunk, next.size);
    std::uninitialized_copy_n(next.Items(), next.size, owned.Items() + owned.size);
    owned.size += next.size;
    // The next chunk's page first: the place of this one stays.
    EraseSlot(after);
    Recount(chunk >> kPageBits);
  }

  uintptr_t rep_ = 0;  // never holds an empty chunk
};

template <class T, size_t N, class Pred>
size_t erase_if(CSXChunkedList<T, N>& list, Pred pred) {
  return list.EraseIf(pred);
}
