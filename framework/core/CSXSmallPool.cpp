#include "framework/core/CSXSmallPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>

#include "framework/core/TSXOpenList.h"

#if defined(__SANITIZE_ADDRESS__)
#define SX_SMALL_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SX_SMALL_POOL_BYPASS 1
#endif
#endif
#ifndef SX_SMALL_POOL_BYPASS
#define SX_SMALL_POOL_BYPASS 0
#endif

// Apart from the lock's taking, which the pools' steps take in place.
[[gnu::noinline]] void CSXSpinLock::Wait() {
  for (int spins = 0;; ++spins) {
    if (!locked_.load(std::memory_order_relaxed) &&
        !locked_.exchange(true, std::memory_order_acquire)) {
      return;
    }
    if (spins >= 64) std::this_thread::yield();
  }
}

namespace {
// The slabs by the 32 KB windows of the address space: per window, the slab that starts in it
// and the one that started in the window before and covers this one's start. A slab is a window
// long, so these are the only two a block of the window can lie in, and a free finds its slab
// with one read of the table, before it takes the pool's lock. The table is shared by all pools
// (a window holds the start of one slab at most) and is kept in leaves of their own mapping,
// whose pages the system gives only where slabs lie. A slab it cannot hold (an address beyond
// it, no mapping to be had) is found by a search of its pool's slabs.
constexpr unsigned kWindowBits = 15;
static_assert(size_t{1} << kWindowBits == CSXSmallPool::kSlabBytes);
constexpr unsigned kLeafBits = 15;
constexpr size_t kLeafWindows = size_t{1} << kLeafBits;
constexpr size_t kLeaves = size_t{1} << (47 - kWindowBits - kLeafBits);
struct SWindow {
  std::atomic<uintptr_t> starting;
  std::atomic<uintptr_t> covering;
};
static_assert(std::is_trivially_destructible_v<SWindow>);
std::atomic<SWindow*> g_leaves[kLeaves] = {};

// The entry of `window`, or null when no slab was ever entered in its leaf. An address beyond
// the table reads the leaf of another one: no slab there can hold it, so none is found.
const SWindow* WindowOf(uintptr_t window) {
  const SWindow* leaf =
      g_leaves[(window >> kLeafBits) & (kLeaves - 1)].load(std::memory_order_acquire);
  return leaf ? leaf + (window & (kLeafWindows - 1)) : nullptr;
}

// The entry of `window` for a slab to be entered in, its leaf made if need be; null when none
// can be.
[[gnu::noinline]] SWindow* MakeWindowOf(uintptr_t window) {
  const uintptr_t at = window >> kLeafBits;
  if (at >= kLeaves) return nullptr;
  SWindow* leaf = g_leaves[at].load(std::memory_order_acquire);
  if (!leaf) {
    void* room = mmap(nullptr, kLeafWindows * sizeof(SWindow), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    SWindow* made = static_cast<SWindow*>(room);  // zero pages: every window empty
    if (g_leaves[at].compare_exchange_strong(leaf, made, std::memory_order_acq_rel)) {
      leaf = made;
    } else {
      munmap(room, kLeafWindows * sizeof(SWindow));
    }
  }
  return leaf + (window & (kLeafWindows - 1));
}

// The shared pools once made; ForSize runs for every small block made or freed, so it reads
// them without the guard of a function's static (and without the registers its making needs).
constexpr size_t kSizes = CSXSmallPool::kMaxBlock / 8;
std::atomic<CSXSmallPool*> g_pools[kSizes] = {};

// The slab given back last, empty and still in the table, for the next slab any pool needs: a
// block made and let go by itself in a pool with no other (a topic's drawing reads its fields
// into a block that it drops when they hold the defaults) then costs no slab from the heap.
std::atomic<void*> g_spare{nullptr};
}  // namespace

// A slab: this header, then perSlab_ blocks. Blocks never handed out yet are taken in order
// (fresh_), freed ones from a list threaded through the blocks themselves.
struct CSXSmallPool::Slab {
  void* freed = nullptr;
  uint32_t used = 0;
  uint32_t fresh = 0;
  Slab* prev = nullptr;
  Slab* next = nullptr;
  bool open = false;
  // Whether the table holds the slab.
  bool entered = false;

  char* Blocks() { return reinterpret_cast<char*>(this) + kHeader; }
  static constexpr size_t kHeader = 48;

  // The slab of a block of any pool's, when the table holds it; null otherwise.
  static Slab* Of(const void* block) {
    const auto at = reinterpret_cast<uintptr_t>(block);
    const SWindow* window = WindowOf(at >> kWindowBits);
    if (!window) return nullptr;
    // A start above the block, or none (0), is more than a slab's length below it.
    uintptr_t start = window->starting.load(std::memory_order_relaxed);
    if (at - start >= kSlabBytes) {
      start = window->covering.load(std::memory_order_relaxed);
      if (at - start >= kSlabBytes) return nullptr;
    }
    return reinterpret_cast<Slab*>(start);
  }

  // Enters the slab in the table: both windows it lies in, or the one when it starts with it.
  [[gnu::noinline]] void Enter() {
    const auto start = reinterpret_cast<uintptr_t>(this);
    const uintptr_t first = start >> kWindowBits;
    const bool spans = (start & (kSlabBytes - 1)) != 0;
    SWindow* starting = MakeWindowOf(first);
    SWindow* covered = spans ? MakeWindowOf(first + 1) : nullptr;
    if (!starting || (spans && !covered)) return;
    starting->starting.store(start, std::memory_order_relaxed);
    if (covered) covered->covering.store(start, std::memory_order_relaxed);
    entered = true;
  }
  [[gnu::noinline]] void Leave() {
    if (!entered) return;
    const auto start = reinterpret_cast<uintptr_t>(this);
    const uintptr_t first = start >> kWindowBits;
    MakeWindowOf(first)->starting.store(0, std::memory_order_relaxed);
    if (start & (kSlabBytes - 1))
      MakeWindowOf(first + 1)->covering.store(0, std::memory_order_relaxed);
  }
};

CSXSmallPool::CSXSmallPool(size_t size)
    : size_(size), perSlab_(static_cast<uint32_t>((kSlabBytes - Slab::kHeader) / size)) {
  static_assert(sizeof(Slab) <= Slab::kHeader);
  assert(size % 8 == 0 && size >= 8 && size <= kMaxBlock);
}

size_t CSXSmallPool::GetSlabCount() const {
  std::lock_guard<CSXSpinLock> hold(lock_);
  return slabs_.size();
}

bool CSXSmallPool::IsPooling() {
  return !SX_SMALL_POOL_BYPASS;
}

size_t CSXSmallPool::GetBlockCount() const {
  std::lock_guard<CSXSpinLock> hold(lock_);
  return blocks_;
}

bool CSXSmallPool::Owns(const void* block) const {
  std::lock_guard<CSXSpinLock> hold(lock_);
  return FindSlab(block) != nullptr;
}

void* CSXSmallPool::Allocate() {
  if (SX_SMALL_POOL_BYPASS) return ::operator new(size_);
  std::lock_guard<CSXSpinLock> hold(lock_);
  Slab* slab = open_;
  if (!slab) {
    // A slab is made seldom: apart, so that taking a block saves no registers for it.
    auto make = [this]() __attribute__((noinline)) {
      auto* made = static_cast<Slab*>(g_spare.exchange(nullptr, std::memory_order_acquire));
      if (!made) {
        made = ::new (::operator new(kSlabBytes)) Slab();
        made->Enter();
      }
      slabs_.insert(std::upper_bound(slabs_.begin(), slabs_.end(), made, std::less<Slab*>()), made);
      Open(made);
      return made;
    };
    slab = make();
  }
  void* block = nullptr;
  if (slab->freed) {
    block = slab->freed;
    slab->freed = *static_cast<void**>(block);
  } else {
    block = slab->Blocks() + size_t{slab->fresh++} * size_;
  }
  ++blocks_;
  if (++slab->used == perSlab_) Close(slab);
  return block;
}

void CSXSmallPool::Free(void* block) {
  if (!block) return;
  if (SX_SMALL_POOL_BYPASS) {
    ::operator delete(block);
    return;
  }
  Slab* slab = Slab::Of(block);
  std::lock_guard<CSXSpinLock> hold(lock_);
  if (!slab) slab = FindSlab(block);
  assert(slab && slab == FindSlab(block));
  *static_cast<void**>(block) = slab->freed;
  slab->freed = block;
  --blocks_;
  if (--slab->used == 0) {
    // Seldom: apart, as the making of a slab.
    [ this, slab ]() __attribute__((noinline)) {
      if (slab->open) Close(slab);
      slabs_.erase(std::lower_bound(slabs_.begin(), slabs_.end(), slab, std::less<Slab*>()));
      // Made as new, so that the pool that takes it lays out blocks of its own size.
      slab->freed = nullptr;
      slab->fresh = 0;
      if (auto* before = static_cast<Slab*>(g_spare.exchange(slab, std::memory_order_acq_rel))) {
        before->Leave();
        before->~Slab();
        ::operator delete(static_cast<void*>(before));
      }
    }
    ();
  } else if (!slab->open) {
    Open(slab);
  }
}

// Exact, for a pointer from anywhere: a slab of this pool's that holds it.
CSXSmallPool::Slab* CSXSmallPool::FindSlab(const void* block) const {
  const auto* at = static_cast<const char*>(block);
  auto it = std::upper_bound(slabs_.begin(), slabs_.end(), at, [](const char* p, Slab* s) {
    return std::less<const char*>()(p, reinterpret_cast<const char*>(s));
  });
  if (it == slabs_.begin()) return nullptr;
  Slab* slab = *--it;
  const char* blocks = slab->Blocks();
  if (std::less<const char*>()(at, blocks) ||
      !std::less<const char*>()(at, blocks + size_t{perSlab_} * size_)) {
    return nullptr;
  }
  return slab;
}

void CSXSmallPool::Open(Slab* slab) {
  SXOpenChunk(open_, slab);
}

void CSXSmallPool::Close(Slab* slab) {
  SXCloseChunk(open_, slab);
}

namespace {
[[gnu::noinline]] CSXSmallPool* MakeSharedPool(size_t index) {
  static const bool made = [] {
    for (size_t i = 0; i < kSizes; ++i) {
      g_pools[i].store(new CSXSmallPool((i + 1) * 8), std::memory_order_release);
    }
    return true;
  }();
  (void)made;
  return g_pools[index].load(std::memory_order_acquire);
}
}  // namespace

CSXSmallPool& CSXSmallPool::ForSize(size_t size) {
  assert(size >= 1 && size <= kMaxBlock);
  const size_t index = (size - 1) / 8;
  if (CSXSmallPool* pool = g_pools[index].load(std::memory_order_acquire)) return *pool;
  return *MakeSharedPool(index);
}

// The pool's steps are taken in place: a load takes and frees blocks by the hundred thousand.
__attribute__((flatten)) void* SXSmallAllocate(size_t size) {
  if (size == 0 || size > CSXSmallPool::kMaxBlock) return ::operator new(size);
  return CSXSmallPool::ForSize(size).Allocate();
}

__attribute__((flatten)) void SXSmallFree(void* block, size_t size) {
  if (size == 0 || size > CSXSmallPool::kMaxBlock) {
    ::operator delete(block);
    return;
  }
  CSXSmallPool::ForSize(size).Free(block);
}

size_t SXSmallBlockSize(const void* block) {
  for (size_t size = 8; size <= CSXSmallPool::kMaxBlock; size += 8) {
    if (CSXSmallPool::ForSize(size).Owns(block)) return size;
  }
  return 0;
}
