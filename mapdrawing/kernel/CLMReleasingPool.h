#pragma once
// Blocks of one size in chunks mapped from the system, each chunk given back to it as soon as its
// last block is freed. For records that a load makes for every object of a page and lets go of
// before the load is done: the memory they took is the system's again, so that it does not stand
// under the memory the rest of the load takes (freed heap blocks would, as the heap never shrinks
// and its scattered holes do not fit the large tables a load builds).
//
// Thread-safe (one lock per pool). Where the small pools hand out plain heap blocks (under
// AddressSanitizer) so does this pool.

#include <cstddef>
#include <cstdint>

#include "framework/core/CSXSmallPool.h"

class CLMReleasingPool {
 public:
  // size: the block size, rounded up to 8; a chunk holds many.
  explicit CLMReleasingPool(size_t size);
  CLMReleasingPool(const CLMReleasingPool&) = delete;
  CLMReleasingPool& operator=(const CLMReleasingPool&) = delete;
  // Chunks with blocks still out are left mapped: the blocks may outlive the pool.
  ~CLMReleasingPool();

  void* Allocate();
  void Free(void* block);

  // For tests: chunks mapped (the one kept empty too) and blocks handed out.
  size_t GetChunkCount() const;
  size_t GetBlockCount() const;
  static constexpr size_t kChunkBytes = size_t{1} << 20;

 private:
  struct Chunk;
  static Chunk* ChunkOf(void* block);
  void Open(Chunk* chunk);
  void Close(Chunk* chunk);

  mutable CSXSpinLock lock_;
  size_t size_;
  uint32_t perChunk_;
  size_t chunks_ = 0;
  size_t blocks_ = 0;
  Chunk* open_ = nullptr;   // chunks with a free block, a doubly linked list
  Chunk* spare_ = nullptr;  // one empty chunk kept mapped
};
