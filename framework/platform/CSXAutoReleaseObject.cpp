#include "framework/platform/CSXAutoReleaseObject.h"

#include <mutex>
#include <set>

namespace {

// The registry outlives every object that registers: it is built on first use, and its own
// destructor (at exit) deletes what is still live before it goes.
class LiveObjects {
 public:
  ~LiveObjects() { DeleteAll(); }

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

LiveObjects& Live() {
  static LiveObjects live;
  return live;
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
