#include "view/spelling/SXSpellSettings.h"

#include <atomic>

namespace {

std::atomic<bool> g_enabled{false};
std::atomic<CQVSpellCheckerEngine*> g_engine{nullptr};

}  // namespace

bool IsSpellCheckEnabled() {
  return g_enabled.load() && g_engine.load() != nullptr;
}

void SetSpellCheckEnabled(bool enabled) {
  g_enabled = enabled;
}

CQVSpellCheckerEngine* GetSpellCheckerEngine() {
  return g_engine.load();
}

void SetSpellCheckerEngine(CQVSpellCheckerEngine* engine) {
  g_engine = engine;
}
