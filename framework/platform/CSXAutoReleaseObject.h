#pragma once
// Base of process-wide service objects that need no owner: every live one is deleted at exit.

#include <mutex>

#include "framework/core/CSXAlive.h"

class CSXAutoReleaseObject {
 public:
  CSXAutoReleaseObject();
  virtual ~CSXAutoReleaseObject();
  CSXAutoReleaseObject(const CSXAutoReleaseObject&) = delete;
  CSXAutoReleaseObject& operator=(const CSXAutoReleaseObject&) = delete;

  // Deletes every live object, one after the other, until none is left. Runs at exit by itself.
  static void ReleaseAll();
  static bool IsLive(const CSXAutoReleaseObject* object);

 private:
  template <class T>
  friend T* SXProcessWide();
  CSXAliveToken releaseAlive_;
};

// The one process-wide T, a CSXAutoReleaseObject: made on first use, and made again when the last
// one was released (by ReleaseAll or by the sweep at exit, after which a late caller may still
// ask), so that no caller is ever handed a freed object. Its state is never destroyed.
template <class T>
T* SXProcessWide() {
  struct State {
    std::mutex lock;
    T* instance = nullptr;
    CSXAliveWatch alive;
  };
  static State* const state = new State();
  std::lock_guard guard(state->lock);
  if (!state->alive.IsAlive()) {
    state->instance = new T();
    state->alive = static_cast<const CSXAutoReleaseObject*>(state->instance)->releaseAlive_.Watch();
  }
  return state->instance;
}
