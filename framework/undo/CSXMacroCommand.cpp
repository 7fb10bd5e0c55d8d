/*
 * Runs a list of owned commands as one step, in recorded order on redo and in reverse on undo.
 */
#include "framework/undo/CSXMacroCommand.h"

#include <algorithm>

CSXMacroCommand::~CSXMacroCommand() {
  DeleteAll();
}

bool CSXMacroCommand::Redo() {
  for (ISXCommand* command : commands_) {
    // Stops at the first failure; the commands already redone stay redone.
    if (!command->Redo()) return false;
  }
  return true;
}

bool CSXMacroCommand::Undo() {
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) {
    if (!(*it)->Undo()) return false;
  }
  return true;
}

// A pointer must be added once only, since DeleteAll deletes each entry.
bool CSXMacroCommand::Add(ISXCommand* command) {
  if (!command) return false;
  commands_.push_back(command);
  return true;
}

bool CSXMacroCommand::Remove(ISXCommand* command) {
  auto it = std::find(commands_.begin(), commands_.end(), command);
  if (it == commands_.end()) return false;
  // Not deleted: ownership passes back to the caller.
  commands_.erase(it);
  return true;
}

bool CSXMacroCommand::RemoveAll() {
  // Drops the pointers without deleting the commands, unlike DeleteAll.
  commands_.clear();
  return true;
}

bool CSXMacroCommand::DeleteAll() {
  // Detach first: a sub-command's destructor may look at the history.
  std::vector<ISXCommand*> commands;
  commands.swap(commands_);
  for (ISXCommand* command : commands) delete command;
  return true;
}
