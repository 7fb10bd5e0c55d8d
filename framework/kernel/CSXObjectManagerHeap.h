#pragma once
// The heap of kernel objects. A large map holds hundreds of thousands of them, and a load makes
// them all at once: from malloc each costs a search through bins that earlier documents left
// fragmented, and lands wherever a hole was. Here objects of one size class are cut in order
// from 64 KB slabs, so a load takes a pointer bump per object and keeps the objects of one class
// next to each other for the walks over them that follow (binding references, the managers'
// end of load, the undo step). A block finds its slab by its address (slabs are aligned to their
// size), so freeing costs no search either; a slab goes back to malloc when its last block is
// freed, keeping one spare per size class so that a make-and-delete loop at a slab boundary does
// not thrash.
//
// Thread-safe (one lock per size class). Under AddressSanitizer every block comes from operator
// new, so that a use after free is still caught.

#include <cstddef>

class CSXObjectManagerHeap {
 public:
  // Blocks above this size come from operator new.
  static constexpr size_t kMaxBlock = 1024;
  static constexpr size_t kSlabBytes = size_t{64} * 1024;

  static void* Allocate(size_t size);
  // `size` is the one the block was allocated with.
  static void Free(void* block, size_t size);
  // Without the size (rare: a constructor that threw after a nothrow new).
  static void FreeUnsized(void* block);

  // For tests and accounting: blocks handed out and slabs held (spares included) of the class
  // that serves `size`; false in builds whose blocks all come from operator new.
  static size_t GetBlockCount(size_t size);
  static size_t GetSlabCount(size_t size);
  static bool IsPooling();
};
