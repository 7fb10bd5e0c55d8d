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
#include <thread>

#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
#define SX_HEAP_WARMER 1
#else
#define SX_HEAP_WARMER 0
#endif

struct SXHeapWarmer::SState {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  // Filled up to here, or being filled by one of the threads.
  uintptr_t done = 0;
  uintptr_t limit = 0;
  int threads = 0;
  pthread_t thread[2]{};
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

// The threads allocate nothing: a thread's first allocation or free would give it a heap of its
// own, whose first page alone is as large as what the warming is to save.
template <class State>
void Fill(State& state) {
  std::unique_lock<std::mutex> lock(state.mutex);
  while (!state.stop && state.done < state.limit) {
    const uintptr_t end = std::min(HeapEnd() & ~(kPage - 1), state.limit);
    if (end <= state.done) {
      state.wake.wait_for(lock, std::chrono::microseconds(200));
      continue;
    }
    const uintptr_t from = state.done;
    const uintptr_t to = std::min(end, from + kSlice);
    state.done = to;
    lock.unlock();
    // Faults the pages in as a write would, and writes nothing: the reading thread may already
    // hold blocks there. Fails on a system without it, or when the heap shrank under us.
    const bool filled = madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
    lock.lock();
    if (!filled) state.stop = true;
  }
}

}  // namespace
#endif

SXHeapWarmer::SXHeapWarmer(size_t expected) {
#if SX_HEAP_WARMER
  if (!SXKeepFreedHeap()) return;
  // Another allocator put in place of the C library's (a preloaded one) leaves the C library's
  // heap unused: its end never moves, and the threads would wait on it for nothing.
  if (mallinfo2().arena == 0) return;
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
  state_->done = (start + kPage - 1) & ~(kPage - 1);
  state_->limit = limit;
  // A second thread when the machine has a core to spare for it: while the map's first parts
  // are read the heap grows about as fast as one thread fills it.
  const int wanted = std::thread::hardware_concurrency() > 2 ? 2 : 1;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStack);
  for (int i = 0; i < wanted; ++i) {
    const int made = pthread_create(
        &state_->thread[state_->threads], &attributes,
        [](void* state) -> void* {
          Fill(*static_cast<SState*>(state));
          return nullptr;
        },
        state_.get());
    if (made != 0) break;
    ++state_->threads;
  }
  pthread_attr_destroy(&attributes);
  if (state_->threads == 0) {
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
  state_->wake.notify_all();
  for (int i = 0; i < state_->threads; ++i) pthread_join(state_->thread[i], nullptr);
  mallopt(M_TOP_PAD, kDefaultTopPad);
  g_warming = false;
#endif
}
