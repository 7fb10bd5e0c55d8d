/*
 * Finds the responder for a command id by searching command tables, then dispatches to it or reads
 * its state. Execute, Update and HasHandler share one cached lookup, RowKinds, while TableHandles
 * searches a given table directly. UpdatePass objects count themselves in the router, so that a
 * batch of Update calls reuses one copy of the chain.
 */
#include "shell/commands/CLMCommandRouter.h"

#include "framework/notify/CSXResponder.h"

namespace {
constexpr uint8_t kRuns = 1;     // a handler with or without the id
constexpr uint8_t kUpdates = 2;  // an update handler
}  // namespace

uint8_t CLMCommandRouter::RowKinds(const CSXResponder& r, int32_t id) {
  const CSXCommandTable* table = r.GetCommandTable();
  // The slot is reserved with 0 first, so an id that no row matches is remembered too and not
  // searched for again.
  const auto [at, added] = kinds_.try_emplace({table, id}, 0);
  if (!added) return at->second;
  uint8_t kinds = 0;
  for (const CSXCommandTable* t = table; t != nullptr; t = t->base) {
    for (const CSXCommandRow& row : t->rows) {
      if (row.kind != kSXCommandHandler && row.kind != kSXCommandIdHandler &&
          row.kind != kSXCommandUpdateHandler) {
        // A row of any other kind ends the scan of this table; the search goes on with its base.
        break;
      }
      if (row.firstId <= id && id <= row.lastId)
        kinds |= row.kind == kSXCommandUpdateHandler ? kUpdates : kRuns;
    }
  }
  at->second = kinds;
  return kinds;
}

bool CLMCommandRouter::Execute(int32_t id) {
  for (CSXResponder* r : chain_()) {
    // A responder with only an update row is passed over. The first with a run row is final, even
    // if its dispatch returns false.
    if (r == nullptr || !(RowKinds(*r, id) & kRuns)) continue;
    CSXNotification command(id);
    // The handler may close the window or the document of the chain: nothing is touched after.
    return r->DispatchCommand(&command);
  }
  return false;
}

CLMCommandRouter::UpdatePass::UpdatePass(CLMCommandRouter& router) : router_(router) {
  // Only the outermost pass fetches the chain; nested ones share it until the last ends.
  if (router_.passes_++ == 0) router_.held_ = router_.chain_();
}

CLMCommandRouter::UpdatePass::~UpdatePass() {
  if (--router_.passes_ == 0) router_.held_.clear();
}

LMCommandState CLMCommandRouter::Update(int32_t id) {
  return passes_ > 0 ? UpdateIn(held_, id) : UpdateIn(chain_(), id);
}

LMCommandState CLMCommandRouter::UpdateIn(const std::vector<CSXResponder*>& chain, int32_t id) {
  LMCommandState state;
  for (CSXResponder* r : chain) {
    if (r == nullptr) continue;
    const uint8_t kinds = RowKinds(*r, id);
    // Checked before kRuns, so a responder with both rows lets its update handler decide the
    // state.
    if (kinds & kUpdates) {
      CSXCmdUI ui(id);
      r->DispatchCommand(&ui);
      state.enabled = ui.IsEnabled();
      state.check = ui.GetCheck();
      state.hasText = ui.HasText();
      state.text = ui.GetText();
      return state;
    }
    if (kinds & kRuns) {
      state.enabled = true;
      return state;
    }
  }
  return state;
}

bool CLMCommandRouter::HasHandler(int32_t id) {
  for (CSXResponder* r : chain_()) {
    if (r != nullptr && (RowKinds(*r, id) & kRuns)) return true;
  }
  return false;
}

bool CLMCommandRouter::TableHandles(const CSXCommandTable& table, int32_t id) {
  for (const CSXCommandTable* t = &table; t != nullptr; t = t->base) {
    for (const CSXCommandRow& row : t->rows) {
      if (row.kind != kSXCommandHandler && row.kind != kSXCommandIdHandler &&
          row.kind != kSXCommandUpdateHandler) {
        break;
      }
      if (row.kind != kSXCommandUpdateHandler && row.firstId <= id && id <= row.lastId) {
        return true;
      }
    }
  }
  return false;
}
