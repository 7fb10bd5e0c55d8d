#include "view/spelling/SXSpellSettings.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_enabled{false};

// Never destroyed, so that a control closing late at exit still finds it.
struct EngineSlot {
  std::mutex lock;
  std::shared_ptr<CQVSpellCheckerEngine> engine;
};

EngineSlot& Slot() {
  static EngineSlot* const slot = new EngineSlot();
  return *slot;
}

}  // namespace

bool IsSpellCheckEnabled() {
  return g_enabled.load() && GetSpellCheckerEngine() != nullptr;
}

void SetSpellCheckEnabled(bool enabled) {
  g_enabled = enabled;
}

std::shared_ptr<CQVSpellCheckerEngine> GetSpellCheckerEngine() {
  std::lock_guard guard(Slot().lock);
  return Slot().engine;
}

void SetSpellCheckerEngine(std::shared_ptr<CQVSpellCheckerEngine> engine) {
  std::shared_ptr<CQVSpellCheckerEngine> previous;
  std::lock_guard guard(Slot().lock);
  // The previous engine may go with its last user; not while the slot is locked.
  previous.swap(Slot().engine);
  Slot().engine = std::move(engine);
}
