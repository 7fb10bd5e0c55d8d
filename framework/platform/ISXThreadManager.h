#pragma once
// The thread service and the lock interfaces of the framework.

class ISXSyncObject;

// A worker's entry point; it owns what it does with its parameter.
using SXThreadProc = unsigned (*)(void* parameter);

class ISXThreadManager {
 public:
  virtual ~ISXThreadManager() = default;
  // Starts a worker running proc(parameter) at once; true when it started.
  virtual bool StartThread(SXThreadProc proc, void* parameter) = 0;
  // Files and archives ask for kind 0; the service hands out no such object.
  virtual ISXSyncObject* CreateSyncObject(int kind) = 0;
  // A new lock that any thread may release, owned by the caller.
  virtual ISXSyncObject* CreateCriticalSection() = 0;
};

class ISXSyncObject {
 public:
  virtual ~ISXSyncObject() = default;
  // timeoutMs -1: no limit.
  virtual bool Lock(int timeoutMs) = 0;
  virtual bool Unlock(int count, int* previousCount) = 0;
};

class ISXSingleLock {
 public:
  virtual ~ISXSingleLock() = default;
  virtual bool Lock(int timeoutMs) = 0;
  virtual bool Unlock(int count, int* previousCount) = 0;
  virtual bool IsLocked() const = 0;
};

// The process-wide thread service, created on first use and released at exit.
ISXThreadManager* GetThreadManager();
