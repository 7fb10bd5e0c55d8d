#pragma once
// Map commands whose dialogs are not built yet. Each is an entry of the page controller's command
// table that tells the user so, instead of an entry that does nothing. A dialog that is built
// takes its command over with CLMPageControllerAdapter::Register (which replaces the entry) and
// drops its row from the list.

#include <QString>
#include <cstdint>
#include <span>

#include "shell/document/CLMPageControllerAdapter.h"

struct LMNotBuiltCommand {
  int32_t id;
  // Enabled only when the selection allows the dialog (else whenever a page is shown).
  bool (*enabled)(CLMIdeoraViewController& controller);
};

std::span<const LMNotBuiltCommand> LMNotBuiltCommands();
// "<the command's menu text> is not built yet."
QString LMNotBuiltText(int32_t id);
// Adds the entries to a command table.
void LMAddNotBuiltCommands(CLMPageControllerAdapter::Table& table);
