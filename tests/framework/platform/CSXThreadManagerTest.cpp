#include "framework/platform/CSXThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "framework/platform/CSXAutoReleaseObject.h"

// Suites named Threads* are the ones the ThreadSanitizer run picks.

namespace {

struct Counter {
  ISXSyncObject* section = nullptr;
  int value = 0;  // guarded by section only: a data race here is what TSan would report
  std::atomic<int> finished{0};
};

unsigned AddMany(void* p) {
  auto* c = static_cast<Counter*>(p);
  for (int i = 0; i < 1000; ++i) {
    CSXSingleLock lock(c->section, true);
    ++c->value;
  }
  c->finished.fetch_add(1);
  return 0;
}

void WaitFor(const std::atomic<int>& n, int target) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (n.load() < target && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(ThreadsManager, WorkersShareACriticalSection) {
  ISXThreadManager* threads = GetThreadManager();
  ASSERT_EQ(threads, GetThreadManager());
  EXPECT_EQ(threads->CreateSyncObject(0), nullptr);
  std::unique_ptr<ISXSyncObject> section(threads->CreateCriticalSection());
  Counter counter;
  counter.section = section.get();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(threads->StartThread(&AddMany, &counter));
  WaitFor(counter.finished, 4);
  ASSERT_EQ(counter.finished.load(), 4);
  CSXSingleLock lock(section.get(), true);
  EXPECT_EQ(counter.value, 4000);
  EXPECT_FALSE(threads->StartThread(nullptr, nullptr));
}

namespace {
struct Handover {
  CWSXCriticalSection* section;
  std::atomic<int> released{0};
};
unsigned ReleaseOnWorker(void* p) {
  auto* h = static_cast<Handover*>(p);
  h->released = h->section->Unlock(1, nullptr) ? 1 : -1;
  return 0;
}
}  // namespace

TEST(ThreadsCriticalSection, AnotherThreadMayRelease) {
  CWSXCriticalSection section;
  ASSERT_TRUE(section.Lock(-1));
  Handover handover{&section};
  ASSERT_TRUE(GetThreadManager()->StartThread(&ReleaseOnWorker, &handover));
  // A second Lock on this thread waits until the worker releases the first.
  ASSERT_TRUE(section.Lock(-1));
  WaitFor(handover.released, 1);
  EXPECT_EQ(handover.released.load(), 1);
  EXPECT_TRUE(section.IsHeld());
  int previous = -1;
  EXPECT_TRUE(section.Unlock(1, &previous));
  EXPECT_EQ(previous, 1);
  EXPECT_FALSE(section.Unlock(1, &previous)) << "releasing a free section is refused";
  EXPECT_EQ(previous, 0);
}

TEST(ThreadsCriticalSection, LockWaitsWhileHeldElsewhere) {
  CWSXCriticalSection section;
  ASSERT_TRUE(section.Lock(-1));
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    section.Lock(0);  // the timeout is ignored: it waits
    acquired = true;
    section.Unlock(1, nullptr);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired.load());
  section.Unlock(1, nullptr);
  waiter.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_FALSE(section.IsHeld());
}

TEST(ThreadsSingleLock, FollowsItsObject) {
  CWSXCriticalSection section;
  {
    CSXSingleLock lock(&section);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock(-1));
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(section.IsHeld());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Unlock()) << "unlocking what is not held answers not-acquired";
    CSXSingleLock now(&section, true);
    EXPECT_TRUE(now.IsLocked());
  }
  EXPECT_FALSE(section.IsHeld()) << "destruction releases a held lock";

  // Files and archives get no object: their locks never block and never claim to hold.
  CSXSingleLock none(nullptr, true);
  EXPECT_FALSE(none.IsLocked());
  EXPECT_FALSE(none.Lock(-1));
  EXPECT_TRUE(none.Unlock());
}

TEST(ThreadsCriticalSection, DestroyedRightAfterItsHandOver) {
  // The taker owns the section once it has it and deletes it at once: the releasing thread must
  // be done with it by then, whether the taker was already waiting or only just arriving.
  for (int round = 0; round < 200; ++round) {
    auto* section = new CWSXCriticalSection();
    ASSERT_TRUE(section->Lock(-1));
    std::thread taker([section] {
      section->Lock(-1);
      delete section;
    });
    if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    section->Unlock(1, nullptr);
    taker.join();
  }
}

TEST(ThreadsProcessWide, NeverHandsOutAReleasedObject) {
  auto live = [](ISXThreadManager* manager) {
    return CSXAutoReleaseObject::IsLive(static_cast<CSXThreadManager*>(manager));
  };
  ASSERT_TRUE(live(GetThreadManager()));
  CSXAutoReleaseObject::ReleaseAll();
  // Callers on several threads at once all get the one new manager.
  std::vector<ISXThreadManager*> seen(4, nullptr);
  std::vector<std::thread> callers;
  for (auto& slot : seen) callers.emplace_back([&slot] { slot = GetThreadManager(); });
  for (auto& caller : callers) caller.join();
  for (ISXThreadManager* manager : seen) {
    EXPECT_EQ(manager, seen.front());
    EXPECT_TRUE(live(manager));
  }
  EXPECT_EQ(GetThreadManager(), seen.front());
}
