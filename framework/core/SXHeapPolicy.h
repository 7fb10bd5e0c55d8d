#pragma once
// How the process's heap gives memory back to the system.
//
// By default the C library returns the top of the heap to the system as soon as more than
// 128 KB of it lies free, and serves larger blocks from mappings of their own that go back on
// free. A store's objects take tens of megabytes in small blocks, so closing a document and
// opening the next one (or a failed load and the next try) faulted every page of the new one
// in again, one fault per page: on a virtual machine that costs more than the load's own work.
// With this policy the heap keeps up to kSXKeptFreeHeap bytes free at its top for the next
// document, and serves blocks up to kSXLargestHeapBlock bytes itself.
//
// The object manager sets it when the first store is made. Heap statistics (blocks in use) are
// the same either way; only the memory the process holds while it has no document grows.

#include <cstddef>

inline constexpr size_t kSXKeptFreeHeap = size_t{256} << 20;
inline constexpr size_t kSXLargestHeapBlock = size_t{32} << 20;

// Sets the policy once per process; later calls do nothing. False when the heap is not the C
// library's (sanitizer builds bring their own allocator) or did not take the setting.
bool SXKeepFreedHeap();
