#include "mapdrawing/kernel/CLMReleasingPool.h"

#include <sys/mman.h>

#include <mutex>
#include <new>
#include <utility>

#include "framework/core/TSXOpenList.h"

// A chunk: this header, then its blocks. Chunks are mapped on their own size, so that a block
// finds its chunk by rounding its address down.
struct CLMReleasingPool::Chunk {
  void* freed = nullptr;
  uint32_t used = 0;
  uint32_t fresh = 0;
  Chunk* prev = nullptr;
  Chunk* next = nullptr;
  bool open = false;

  char* Blocks() { return reinterpret_cast<char*>(this) + kHeader; }
  static constexpr size_t kHeader = 48;
};

namespace {

// A mapping of kChunkBytes that starts on a multiple of it; null when the system has none.
void* MapAligned() {
  constexpr size_t kSize = CLMReleasingPool::kChunkBytes;
  void* mapped =
      mmap(nullptr, 2 * kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t start = (at + kSize - 1) & ~uintptr_t{kSize - 1};
  if (start > at) munmap(mapped, start - at);
  if (const uintptr_t end = at + 2 * kSize; end > start + kSize)
    munmap(reinterpret_cast<void*>(start + kSize), end - (start + kSize));
#if defined(MADV_POPULATE_WRITE)
  // Filled in one call: its pages faulted in one by one cost ten times as much, and an edit that
  // wakes a few thousand topics at rest takes a fresh chunk for their fields. Where the system
  // cannot, the pages come as they are first written.
  (void)madvise(reinterpret_cast<void*>(start), kSize, MADV_POPULATE_WRITE);
#endif
  return reinterpret_cast<void*>(start);
}

}  // namespace

CLMReleasingPool::CLMReleasingPool(size_t size)
    : size_((size + 7) & ~size_t{7}),
      perChunk_(static_cast<uint32_t>((kChunkBytes - Chunk::kHeader) / size_)) {
  static_assert(sizeof(Chunk) <= Chunk::kHeader);
}

CLMReleasingPool::~CLMReleasingPool() {
  if (spare_) munmap(spare_, kChunkBytes);
}

CLMReleasingPool::Chunk* CLMReleasingPool::ChunkOf(void* block) {
  return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t{kChunkBytes - 1});
}

void* CLMReleasingPool::Allocate() {
  if (!CSXSmallPool::IsPooling()) return ::operator new(size_);
  std::lock_guard<CSXSpinLock> hold(lock_);
  Chunk* chunk = open_;
  if (!chunk) {
    if (spare_) {
      chunk = std::exchange(spare_, nullptr);
    } else {
      void* mapped = MapAligned();
      if (!mapped) throw std::bad_alloc();
      chunk = ::new (mapped) Chunk();
      ++chunks_;
    }
    Open(chunk);
  }
  void* block = nullptr;
  if (chunk->freed) {
    block = chunk->freed;
    chunk->freed = *static_cast<void**>(block);
  } else {
    block = chunk->Blocks() + size_t{chunk->fresh++} * size_;
  }
  ++blocks_;
  if (++chunk->used == perChunk_) Close(chunk);
  return block;
}

void CLMReleasingPool::Free(void* block) {
  if (!block) return;
  if (!CSXSmallPool::IsPooling()) {
    ::operator delete(block);
    return;
  }
  std::lock_guard<CSXSpinLock> hold(lock_);
  Chunk* chunk = ChunkOf(block);
  *static_cast<void**>(block) = chunk->freed;
  chunk->freed = block;
  --blocks_;
  if (--chunk->used == 0) {
    if (chunk->open) Close(chunk);
    // One empty chunk is kept: a block made and freed in turn would map and unmap each time.
    if (!spare_) {
      chunk->freed = nullptr;
      chunk->fresh = 0;
      spare_ = chunk;
      return;
    }
    chunk->~Chunk();
    munmap(chunk, kChunkBytes);
    --chunks_;
  } else if (!chunk->open) {
    Open(chunk);
  }
}

size_t CLMReleasingPool::GetChunkCount() const {
  std::lock_guard<CSXSpinLock> hold(lock_);
  return chunks_;
}

size_t CLMReleasingPool::GetBlockCount() const {
  std::lock_guard<CSXSpinLock> hold(lock_);
  return blocks_;
}

void CLMReleasingPool::Open(Chunk* chunk) {
  SXOpenChunk(open_, chunk);
}

void CLMReleasingPool::Close(Chunk* chunk) {
  SXCloseChunk(open_, chunk);
}
