#include "framework/platform/CSXThreadManager.h"

#include <system_error>
#include <thread>

bool CSXThreadManager::StartThread(SXThreadProc proc, void* parameter) {
  if (proc == nullptr) return false;
  try {
    std::thread([proc, parameter] { proc(parameter); }).detach();
  } catch (const std::system_error&) {
    return false;  // the system could not create another thread
  }
  return true;
}

ISXSyncObject* CSXThreadManager::CreateSyncObject(int /*kind*/) {
  return nullptr;
}

ISXSyncObject* CSXThreadManager::CreateCriticalSection() {
  return new CWSXCriticalSection();
}

ISXThreadManager* GetThreadManager() {
  // Deleted at exit with the other auto-release objects, and made again when asked for later.
  return SXProcessWide<CSXThreadManager>();
}

CSXSingleLock::CSXSingleLock(ISXSyncObject* object, bool lockNow) : object_(object) {
  if (lockNow && object_ != nullptr) acquired_ = object_->Lock(-1);
}

CSXSingleLock::~CSXSingleLock() {
  if (acquired_) Unlock(1, nullptr);
}

bool CSXSingleLock::Lock(int timeoutMs) {
  if (object_ == nullptr) return acquired_;
  acquired_ = object_->Lock(timeoutMs);
  return acquired_;
}

bool CSXSingleLock::Unlock(int count, int* previousCount) {
  if (object_ != nullptr && acquired_) acquired_ = !object_->Unlock(count, previousCount);
  return !acquired_;
}

bool CWSXCriticalSection::Lock(int /*timeoutMs*/) {
  std::unique_lock guard(mutex_);
  released_.wait(guard, [this] { return !held_; });
  held_ = true;
  return true;
}

bool CWSXCriticalSection::Unlock(int /*count*/, int* previousCount) {
  // Signalled under the mutex: the thread taking the section over may destroy it as soon as it
  // has it, and must not find this thread still inside the condition variable.
  std::lock_guard guard(mutex_);
  if (previousCount != nullptr) *previousCount = held_ ? 1 : 0;
  if (!held_) return false;
  held_ = false;
  released_.notify_one();
  return true;
}

bool CWSXCriticalSection::IsHeld() const {
  std::lock_guard guard(mutex_);
  return held_;
}
