#include "framework/core/CSXSmallPool.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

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

void CSXSpinLock::Wait() {
  for (int spins = 0;; ++spins) {
    if (!locked_.load(std::memory_order_relaxed) &&
        !locked_.exchange(true, std::memory_order_acquire)) {
      return;
    }
    if (spins >= 64) std::this_thread::yield();
  }
}

namespace {
// For the shared pools (ForSize), the slabs blocks were last found in, by the 32 KB window of
// the address: a closing document frees its objects in the order it made them, and the blocks of
// one object lie in a few slabs of each size, which then costs no search. Read and written under
// the pool's lock; a slab leaves it before it is freed.
constexpr size_t kSizes = CSXSmallPool::kMaxBlock / 8;
constexpr size_t kFound = 256;
const void* g_found[kSizes][kFound] = {};
size_t FoundSlot(const void* at) {
  return (reinterpret_cast<uintptr_t>(at) / CSXSmallPool::kSlabBytes) % kFound;
}
// The shared pools once made; ForSize runs for every small block made or freed, so it reads
// them without the guard of a function's static (and without the registers its making needs).
std::atomic<CSXSmallPool*> g_pools[kSizes] = {};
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

  char* Blocks() { return reinterpret_cast<char*>(this) + kHeader; }
  static constexpr size_t kHeader = 48;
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
      Slab* made = ::new (::operator new(kSlabBytes)) Slab();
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
  std::lock_guard<CSXSpinLock> hold(lock_);
  Slab* slab = FindSlab(block);
  assert(slab);
  *static_cast<void**>(block) = slab->freed;
  slab->freed = block;
  --blocks_;
  if (--slab->used == 0) {
    if (slab->open) Close(slab);
    slabs_.erase(std::lower_bound(slabs_.begin(), slabs_.end(), slab, std::less<Slab*>()));
    // A slab is found through the windows of its blocks: its first and the next.
    const void** found = g_found[size_ / 8 - 1];
    for (const char* at = reinterpret_cast<const char*>(slab);
         at < reinterpret_cast<const char*>(slab) + 2 * kSlabBytes; at += kSlabBytes) {
      if (found[FoundSlot(at)] == slab) found[FoundSlot(at)] = nullptr;
    }
    slab->~Slab();
    ::operator delete(static_cast<void*>(slab));
  } else if (!slab->open) {
    Open(slab);
  }
}

CSXSmallPool::Slab* CSXSmallPool::FindSlab(const void* block) const {
  const auto* at = static_cast<const char*>(block);
  const size_t index = size_ / 8 - 1;
  const bool shared = g_pools[index].load(std::memory_order_relaxed) == this;
  const void** found = shared ? &g_found[index][FoundSlot(at)] : nullptr;
  if (const auto* cached = found ? static_cast<const char*>(*found) : nullptr;
      cached && !std::less<const char*>()(at, cached) &&
      std::less<const char*>()(at, cached + kSlabBytes)) {
    return reinterpret_cast<Slab*>(const_cast<char*>(cached));
  }
  auto it = std::upper_bound(slabs_.begin(), slabs_.end(), at, [](const char* p, Slab* s) {
    return std::less<const char*>()(p, reinterpret_cast<const char*>(s));
  });
  if (it == slabs_.begin()) return nullptr;
  Slab* slab = *--it;
  if (!(at < reinterpret_cast<const char*>(slab) + kSlabBytes)) return nullptr;
  if (found) *found = slab;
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

void* SXSmallAllocate(size_t size) {
  if (size == 0 || size > CSXSmallPool::kMaxBlock) return ::operator new(size);
  return CSXSmallPool::ForSize(size).Allocate();
}

void SXSmallFree(void* block, size_t size) {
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
