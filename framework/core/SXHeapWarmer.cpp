#include "framework/core/SXHeapWarmer.h"

#include "framework/core/SXHeapPolicy.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
#define SX_HEAP_WARMER 1
#else
#define SX_HEAP_WARMER 0
#endif

struct SXHeapWarmer::SState {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  uintptr_t from = 0;
  uintptr_t limit = 0;
  pthread_t thread{};
};

#if SX_HEAP_WARMER
namespace {

constexpr uintptr_t kPage = 4096;
// The C library's own top pad, put back when warming ends.
constexpr int kDefaultTopPad = 128 * 1024;
// Slices of the fill, so that a stop never waits long.
constexpr uintptr_t kSlice = uintptr_t{2} << 20;
constexpr size_t kStack = 64 * 1024;

std::atomic<bool> g_warming{false};

// Asked of the system rather than the C library, whose copy is the reading thread's.
uintptr_t HeapEnd() {
  return static_cast<uintptr_t>(syscall(SYS_brk, 0));
}

// The thread allocates nothing: its first allocation or free would give it a heap of its own,
// whose first page alone is as large as what the warming is to save.
template <class State>
void Fill(State& state) {
  const uintptr_t limit = state.limit;
  uintptr_t done = (state.from + kPage - 1) & ~(kPage - 1);
  std::unique_lock<std::mutex> lock(state.mutex);
  while (!state.stop && done < limit) {
    const uintptr_t end = std::min(HeapEnd() & ~(kPage - 1), limit);
    if (end <= done) {
      state.wake.wait_for(lock, std::chrono::microseconds(200));
      continue;
    }
    const uintptr_t to = std::min(end, done + kSlice);
    lock.unlock();
    // Faults the pages in as a write would, and writes nothing: the reading thread may already
    // hold blocks there. Fails on a system without it, or when the heap shrank under us.
    const bool filled = madvise(reinterpret_cast<void*>(done), to - done, MADV_POPULATE_WRITE) == 0;
    lock.lock();
    if (!filled) break;
    done = to;
  }
}

}  // namespace
#endif

SXHeapWarmer::SXHeapWarmer(size_t expected) {
#if SX_HEAP_WARMER
  if (!SXKeepFreedHeap()) return;
  // Free room the heap has already is used first, and its pages were written before.
  const size_t room = mallinfo2().fordblks;
  if (expected < room + kSmallest) return;
  if (g_warming.exchange(true)) return;
  const uintptr_t start = HeapEnd();
  const uintptr_t limit = start + (expected - room);
  if (mallopt(M_TOP_PAD, static_cast<int>(kStep)) != 1) {
    g_warming = false;
    return;
  }
  state_ = std::make_unique<SState>();
  state_->from = start;
  state_->limit = limit;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStack);
  const int made = pthread_create(
      &state_->thread, &attributes,
      [](void* state) -> void* {
        Fill(*static_cast<SState*>(state));
        return nullptr;
      },
      state_.get());
  pthread_attr_destroy(&attributes);
  if (made != 0) {
    state_.reset();
    mallopt(M_TOP_PAD, kDefaultTopPad);
    g_warming = false;
  }
#else
  (void)expected;
#endif
}

SXHeapWarmer::~SXHeapWarmer() {
#if SX_HEAP_WARMER
  if (!state_) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_one();
  pthread_join(state_->thread, nullptr);
  mallopt(M_TOP_PAD, kDefaultTopPad);
  g_warming = false;
#endif
}
