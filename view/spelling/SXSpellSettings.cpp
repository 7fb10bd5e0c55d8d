#include "view/spelling/SXSpellSettings.h"

#include <atomic>
#include <mutex>

#include "framework/core/SXPhaseTrace.h"

namespace {

std::atomic<bool> g_enabled{false};

// Never destroyed, so that a control closing late at exit still finds it.
struct EngineSlot {
  std::mutex lock;
  std::shared_ptr<CQVSpellCheckerEngine> engine;
  std::future<std::shared_ptr<CQVSpellCheckerEngine>> building;
};

EngineSlot& Slot() {
  static EngineSlot* const slot = new EngineSlot();
  return *slot;
}

}  // namespace

bool IsSpellCheckEnabled() {
  if (!g_enabled.load()) return false;
  // An engine being built is one there will be: not waited for here.
  std::lock_guard guard(Slot().lock);
  return Slot().engine != nullptr || Slot().building.valid();
}

void SetSpellCheckEnabled(bool enabled) {
  g_enabled = enabled;
}

std::shared_ptr<CQVSpellCheckerEngine> GetSpellCheckerEngine() {
  std::lock_guard guard(Slot().lock);
  if (Slot().building.valid()) {
    SXPhaseTrace::Mark("spelling engine waited for");
    Slot().engine = Slot().building.get();
  }
  return Slot().engine;
}

void SetSpellCheckerEngine(std::shared_ptr<CQVSpellCheckerEngine> engine) {
  std::shared_ptr<CQVSpellCheckerEngine> previous;
  std::future<std::shared_ptr<CQVSpellCheckerEngine>> building;
  std::lock_guard guard(Slot().lock);
  // The previous engine may go with its last user, and a build still running is waited for
  // as its future goes: neither while the slot is locked.
  previous.swap(Slot().engine);
  building = std::move(Slot().building);
  Slot().engine = std::move(engine);
}

void SetSpellCheckerEngineWhenBuilt(std::future<std::shared_ptr<CQVSpellCheckerEngine>> engine) {
  std::shared_ptr<CQVSpellCheckerEngine> previous;
  std::future<std::shared_ptr<CQVSpellCheckerEngine>> building;
  std::lock_guard guard(Slot().lock);
  previous.swap(Slot().engine);
  building = std::move(Slot().building);
  Slot().building = std::move(engine);
}
