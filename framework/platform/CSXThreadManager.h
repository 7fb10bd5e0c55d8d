#pragma once
// Thread service over std::thread; locks over std::mutex and std::condition_variable.

#include <condition_variable>
#include <mutex>

#include "framework/platform/CSXAutoReleaseObject.h"
#include "framework/platform/ISXThreadManager.h"

class CSXThreadManager : public CSXAutoReleaseObject, public ISXThreadManager {
 public:
  bool StartThread(SXThreadProc proc, void* parameter) override;
  ISXSyncObject* CreateSyncObject(int kind) override;
  ISXSyncObject* CreateCriticalSection() override;
};

// Holds a synchronisation object (or none, then it never blocks) and remembers whether it has it.
class CSXSingleLock : public ISXSingleLock {
 public:
  explicit CSXSingleLock(ISXSyncObject* object, bool lockNow = false);
  ~CSXSingleLock() override;
  CSXSingleLock(const CSXSingleLock&) = delete;
  CSXSingleLock& operator=(const CSXSingleLock&) = delete;

  bool Lock(int timeoutMs) override;
  bool Unlock(int count = 1, int* previousCount = nullptr) override;
  bool IsLocked() const override { return acquired_; }

 private:
  ISXSyncObject* object_;
  bool acquired_ = false;
};

// A binary semaphore, not a mutex: the clipart loader takes it on one thread and its worker
// releases it on another. Taking it twice on one thread therefore waits until someone releases.
// The timeout is ignored: Lock waits until the flag is free.
class CWSXCriticalSection : public ISXSyncObject {
 public:
  CWSXCriticalSection() = default;
  ~CWSXCriticalSection() override = default;
  CWSXCriticalSection(const CWSXCriticalSection&) = delete;
  CWSXCriticalSection& operator=(const CWSXCriticalSection&) = delete;

  bool Lock(int timeoutMs) override;
  // False when the section was not held.
  bool Unlock(int count = 1, int* previousCount = nullptr) override;
  bool IsHeld() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};
