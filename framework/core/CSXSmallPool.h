#pragma once
// Fixed-size blocks for the small records a large document keeps per object (liveness records,
// undo handles, snapshot shells and fields, the zones of a drawing). malloc adds a header to each
// block and rounds it up to 16 bytes, so an 8-byte record costs 32: a map of 100,000 topics holds
// over a million of them.
// The pool packs blocks of one size into 32 KB slabs taken from malloc (so that heap statistics
// still see them) and gives a slab back as soon as its last block is freed: the last one given
// back is kept for the next slab any pool needs, so a closed document leaves one slab behind.
//
// Thread-safe (one lock per pool). Under AddressSanitizer every block comes from malloc, so
// that a use after free is still caught.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The pools' lock: a load takes and gives back several blocks per object on one thread, and a
// mutex costs two locked instructions each time where this costs one. Waits spin briefly and
// then give up the core, so that a holder that lost its core gets it back.
class CSXSpinLock {
 public:
  void lock() {
    if (!locked_.exchange(true, std::memory_order_acquire)) return;
    Wait();
  }
  void unlock() { locked_.store(false, std::memory_order_release); }

 private:
  void Wait();
  std::atomic<bool> locked_{false};
};

class CSXSmallPool {
 public:
  // size: the block size, a multiple of 8, at most kMaxBlock.
  explicit CSXSmallPool(size_t size);
  CSXSmallPool(const CSXSmallPool&) = delete;
  CSXSmallPool& operator=(const CSXSmallPool&) = delete;

  void* Allocate();
  void Free(void* block);

  size_t GetBlockSize() const { return size_; }
  // For tests and memory accounting: slabs held, blocks handed out, and whether a block is one
  // of this pool's.
  size_t GetSlabCount() const;
  size_t GetBlockCount() const;
  bool Owns(const void* block) const;
  // False in builds whose blocks all come from malloc (under AddressSanitizer).
  static bool IsPooling();
  static constexpr size_t kSlabBytes = size_t{32} * 1024;

  // The pool for blocks of `size` bytes rounded up to 8, for sizes up to kMaxBlock. Pools are
  // never destroyed: blocks may be freed by static destructors that run after they would be.
  static constexpr size_t kMaxBlock = 256;
  static CSXSmallPool& ForSize(size_t size);

 private:
  struct Slab;

  Slab* FindSlab(const void* block) const;
  void Open(Slab* slab);
  void Close(Slab* slab);

  mutable CSXSpinLock lock_;
  size_t size_;
  uint32_t perSlab_;
  size_t blocks_ = 0;
  Slab* open_ = nullptr;      // slabs with a free block, a doubly linked list
  std::vector<Slab*> slabs_;  // every slab by address, to find a block's slab
};

// Blocks of up to CSXSmallPool::kMaxBlock bytes from the pool of their size, larger ones from
// operator new; free with the size they were allocated with. For class operators new and delete.
void* SXSmallAllocate(size_t size);
void SXSmallFree(void* block, size_t size);
// The size of the pool block `block` is, 0 when no pool holds it (for memory accounting).
size_t SXSmallBlockSize(const void* block);
