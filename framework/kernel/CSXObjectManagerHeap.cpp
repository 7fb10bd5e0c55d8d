#include "framework/kernel/CSXObjectManagerHeap.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

#if defined(__SANITIZE_ADDRESS__)
#define SX_OBJECT_HEAP_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SX_OBJECT_HEAP_BYPASS 1
#endif
#endif
#ifndef SX_OBJECT_HEAP_BYPASS
#define SX_OBJECT_HEAP_BYPASS 0
#endif

namespace {

constexpr size_t kGrain = 16;  // what malloc aligns to, and so what objects may expect
constexpr size_t kClasses = CSXObjectManagerHeap::kMaxBlock / kGrain;

struct SizeClass;

// A slab: this header, then its blocks. Blocks never handed out yet are taken in order
// (fresh), freed ones from a list threaded through the blocks themselves.
struct Slab {
  SizeClass* owner = nullptr;
  void* freed = nullptr;
  Slab* prev = nullptr;  // in the owner's list of slabs with room
  Slab* next = nullptr;
  uint32_t used = 0;
  uint32_t fresh = 0;
  bool open = false;

  static constexpr size_t kHeader = 64;
  char* Blocks() { return reinterpret_cast<char*>(this) + kHeader; }
};
static_assert(sizeof(Slab) <= Slab::kHeader);

struct SizeClass {
  std::mutex lock;
  size_t size = 0;
  uint32_t perSlab = 0;
  Slab* open = nullptr;   // slabs with a free block
  Slab* spare = nullptr;  // one empty slab kept back
  size_t blocks = 0;
  size_t slabs = 0;

  void Open(Slab* slab) {
    slab->open = true;
    slab->prev = nullptr;
    slab->next = open;
    if (open) open->prev = slab;
    open = slab;
  }
  void Close(Slab* slab) {
    slab->open = false;
    if (slab->prev) {
      slab->prev->next = slab->next;
    } else {
      open = slab->next;
    }
    if (slab->next) slab->next->prev = slab->prev;
    slab->prev = slab->next = nullptr;
  }
};

// Every slab held, for the rare free without a size.
struct SlabSet {
  std::mutex lock;
  std::unordered_set<const Slab*> slabs;
};

SlabSet& SlabRegister() {
  static SlabSet& set = *new SlabSet();  // never destroyed, as the classes
  return set;
}

SizeClass& ClassFor(size_t size) {
  // Never destroyed: objects may be freed by static destructors that run after it would be.
  static std::array<SizeClass, kClasses>& classes = *[] {
    auto* made = new std::array<SizeClass, kClasses>();
    for (size_t i = 0; i < kClasses; ++i) {
      (*made)[i].size = (i + 1) * kGrain;
      (*made)[i].perSlab = static_cast<uint32_t>(
          (CSXObjectManagerHeap::kSlabBytes - Slab::kHeader) / (*made)[i].size);
    }
    return made;
  }();
  return classes[(size - 1) / kGrain];
}

Slab* SlabOf(void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) &
                                 ~(uintptr_t{CSXObjectManagerHeap::kSlabBytes} - 1));
}

bool Pooled(size_t size) {
  return !SX_OBJECT_HEAP_BYPASS && size > 0 && size <= CSXObjectManagerHeap::kMaxBlock;
}

}  // namespace

void* CSXObjectManagerHeap::Allocate(size_t size) {
  if (!Pooled(size)) return ::operator new(size);
  SizeClass& c = ClassFor(size);
  std::lock_guard<std::mutex> hold(c.lock);
  Slab* slab = c.open;
  if (!slab) {
    if (c.spare) {
      slab = c.spare;
      c.spare = nullptr;
    } else {
      void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
      if (!memory) throw std::bad_alloc();
      slab = ::new (memory) Slab();
      slab->owner = &c;
      ++c.slabs;
      std::lock_guard<std::mutex> hold(SlabRegister().lock);
      SlabRegister().slabs.insert(slab);
    }
    c.Open(slab);
  }
  void* block = nullptr;
  if (slab->freed) {
    block = slab->freed;
    slab->freed = *static_cast<void**>(block);
  } else {
    block = slab->Blocks() + size_t{slab->fresh++} * c.size;
  }
  ++c.blocks;
  if (++slab->used == c.perSlab) c.Close(slab);
  return block;
}

void CSXObjectManagerHeap::Free(void* block, size_t size) {
  if (!block) return;
  if (!Pooled(size)) {
    ::operator delete(block);
    return;
  }
  Slab* slab = SlabOf(block);
  SizeClass& c = *slab->owner;
  assert(&c == &ClassFor(size));
  std::lock_guard<std::mutex> hold(c.lock);
  *static_cast<void**>(block) = slab->freed;
  slab->freed = block;
  --c.blocks;
  if (--slab->used == 0) {
    if (slab->open) c.Close(slab);
    if (!c.spare) {
      // Kept as new: its blocks are handed out in order again.
      slab->freed = nullptr;
      slab->fresh = 0;
      c.spare = slab;
      return;
    }
    {
      std::lock_guard<std::mutex> hold(SlabRegister().lock);
      SlabRegister().slabs.erase(slab);
    }
    slab->~Slab();
    std::free(slab);
    --c.slabs;
  } else if (!slab->open) {
    c.Open(slab);
  }
}

void CSXObjectManagerHeap::FreeUnsized(void* block) {
  if (!block) return;
  if (SX_OBJECT_HEAP_BYPASS) {
    ::operator delete(block);
    return;
  }
  // The address below a large block is no slab: only the register of slabs can tell.
  Slab* slab = SlabOf(block);
  bool pooled = false;
  {
    std::lock_guard<std::mutex> hold(SlabRegister().lock);
    pooled = SlabRegister().slabs.count(slab) != 0;
  }
  if (!pooled) {
    ::operator delete(block);
    return;
  }
  Free(block, slab->owner->size);
}

size_t CSXObjectManagerHeap::GetBlockCount(size_t size) {
  if (!Pooled(size)) return 0;
  SizeClass& c = ClassFor(size);
  std::lock_guard<std::mutex> hold(c.lock);
  return c.blocks;
}

size_t CSXObjectManagerHeap::GetSlabCount(size_t size) {
  if (!Pooled(size)) return 0;
  SizeClass& c = ClassFor(size);
  std::lock_guard<std::mutex> hold(c.lock);
  return c.slabs;
}

bool CSXObjectManagerHeap::IsPooling() {
  return !SX_OBJECT_HEAP_BYPASS;
}
