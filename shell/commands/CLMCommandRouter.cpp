#include "shell/commands/CLMCommandRouter.h"

#include "framework/notify/CSXResponder.h"

namespace {
bool Handles(const CSXResponder& r, int32_t id) {
  return r.HasCommandRow(id, kSXCommandHandler) || r.HasCommandRow(id, kSXCommandIdHandler);
}
}  // namespace

bool CLMCommandRouter::Execute(int32_t id) {
  for (CSXResponder* r : chain_()) {
    if (r == nullptr || !Handles(*r, id)) continue;
    CSXNotification command(id);
    // The handler may close the window or the document of the chain: nothing is touched after.
    return r->DispatchCommand(&command);
  }
  return false;
}

LMCommandState CLMCommandRouter::Update(int32_t id) {
  LMCommandState state;
  for (CSXResponder* r : chain_()) {
    if (r == nullptr) continue;
    if (r->HasCommandRow(id, kSXCommandUpdateHandler)) {
      CSXCmdUI ui(id);
      r->DispatchCommand(&ui);
      state.enabled = ui.IsEnabled();
      state.check = ui.GetCheck();
      state.hasText = ui.HasText();
      state.text = ui.GetText();
      return state;
    }
    if (Handles(*r, id)) {
      state.enabled = true;
      return state;
    }
  }
  return state;
}

bool CLMCommandRouter::HasHandler(int32_t id) {
  for (CSXResponder* r : chain_()) {
    if (r != nullptr && Handles(*r, id)) return true;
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
