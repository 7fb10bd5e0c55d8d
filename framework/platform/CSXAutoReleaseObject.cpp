#include "framework/platform/CSXAutoReleaseObject.h"

#include <mutex>
#include <set>

namespace {

// The registry is never destroyed, so objects made during or after the sweep at exit (a late
// caller of a process-wide accessor) still register safely; they are merely not swept.
class LiveObjects {
 public:
  void Insert(CSXAutoReleaseObject* object) {
    std::lock_guard guard(mutex_);
    live_.insert(object);
  }
  void Erase(CSXAutoReleaseObject* object) {
    std::lock_guard guard(mutex_);
    live_.erase(object);
  }
  bool Contains(const CSXAutoReleaseObject* object) {
    std::lock_guard guard(mutex_);
    return live_.count(const_cast<CSXAutoReleaseObject*>(object)) != 0;
  }
  void DeleteAll() {
    for (;;) {
      CSXAutoReleaseObject* next = nullptr;
      {
        std::lock_guard guard(mutex_);
        if (live_.empty()) return;
        next = *live_.begin();
      }
      delete next;  // its destructor erases it; a destructor may create or delete others
    }
  }

 private:
  std::mutex mutex_;
  std::set<CSXAutoReleaseObject*> live_;
};

// Deletes what is still live when static objects are destroyed at exit.
struct ExitSweep {
  explicit ExitSweep(LiveObjects& live) : live_(live) {}
  ~ExitSweep() { live_.DeleteAll(); }
  LiveObjects& live_;
};

LiveObjects& Live() {
  static LiveObjects* const live = new LiveObjects();
  static ExitSweep sweep(*live);
  return *live;
}

}  // namespace

CSXAutoReleaseObject::CSXAutoReleaseObject() {
  Live().Insert(this);
}

CSXAutoReleaseObject::~CSXAutoReleaseObject() {
  Live().Erase(this);
}

void CSXAutoReleaseObject::ReleaseAll() {
  Live().DeleteAll();
}

bool CSXAutoReleaseObject::IsLive(const CSXAutoReleaseObject* object) {
  return Live().Contains(object);
}
