#pragma once
// Opening a large file grows the heap by hundreds of megabytes, and on the machines we run on the
// system's zeroing of each fresh page, at the first write to it, takes a large part of the open.
// While a warmer lives, the heap grows in larger steps and one or two threads of its own have the
// system fill the new room (without writing to it) before the reading thread gets there. It fills
// no more than the growth the caller expects, so the most memory the process holds stays as it
// would be.

#include <cstddef>
#include <memory>

class SXHeapWarmer {
 public:
  // expected: how much the heap is expected to grow by, an estimate on the low side. Does
  // nothing when that is small, when the heap is not the C library's, or when another warmer
  // is alive.
  explicit SXHeapWarmer(size_t expected);
  ~SXHeapWarmer();

  SXHeapWarmer(const SXHeapWarmer&) = delete;
  SXHeapWarmer& operator=(const SXHeapWarmer&) = delete;

  // Whether threads are filling the heap's new room.
  bool IsWarming() const { return state_ != nullptr; }

  // The growth below which no thread is started.
  static constexpr size_t kSmallest = size_t{32} << 20;
  // How far the heap grows at a time while warming: the most a too-high estimate can leave
  // filled and unused.
  static constexpr size_t kStep = size_t{16} << 20;

 private:
  struct SState;
  std::unique_ptr<SState> state_;
};
