/*
 * Runs undo and redo over a history of owned commands and broadcasts after each undo and redo.
 * AddCommand puts a command into the innermost open macro, or on undo_ when no step is open;
 * closing a macro sends it through AddCommand again, so a nested step ends up inside its parent.
 * Undo and Redo move a command between the backs of the two stacks, then call the base version,
 * which notifies the listeners.
 */
#include "framework/undo/CSXUndoManager.h"

SX_IMPLEMENT_RTTI(CSXUndoManager, CSXBroadcaster)
SX_IMPLEMENT_RTTI(CSXCommandUndoManager, CSXUndoManager)

bool CSXUndoManager::Undo() {
  if (!enabled_) return false;
  // The counter is up during the broadcast, so a listener that asks IsUndoing gets true.
  ++undoing_;
  NotifyListeners();
  --undoing_;
  return true;
}

bool CSXUndoManager::Redo() {
  if (!enabled_) return false;
  ++redoing_;
  NotifyListeners();
  --redoing_;
  return true;
}

bool CSXUndoManager::SetLimit(int32_t limit) {
  limit_ = limit < 0 ? 0 : limit;
  return true;
}

void CSXUndoManager::NotifyListeners() {
  SendNotification(nullptr);
}

CSXCommandUndoManager::~CSXCommandUndoManager() {
  // Clears directly, not through DeleteCommand: a derived override can no longer be reached from
  // this destructor.
  open_.clear();
  redo_.clear();
  undo_.clear();
}

bool CSXCommandUndoManager::Undo() {
  if (!enabled_ || undo_.empty()) return false;
  ++undoing_;
  std::unique_ptr<ISXCommand> command = std::move(undo_.back());
  undo_.pop_back();
  const bool result = command->Undo();
  // The command moves to redo_ whatever its Undo returned; the result goes to the caller.
  redo_.push_back(std::move(command));
  CSXUndoManager::Undo();
  --undoing_;
  return result;
}

bool CSXCommandUndoManager::Redo() {
  if (!enabled_ || redo_.empty()) return false;
  ++redoing_;
  std::unique_ptr<ISXCommand> command = std::move(redo_.back());
  redo_.pop_back();
  const bool result = command->Redo();
  undo_.push_back(std::move(command));
  CSXUndoManager::Redo();
  --redoing_;
  return result;
}

bool CSXCommandUndoManager::SetLimit(int32_t limit) {
  if (limit <= 0) {
    limit_ = 0;
    return true;
  }
  // Redo steps are kept, so a limit they alone would fill is refused with nothing changed. With 5
  // undo and 2 redo steps, a limit of 4 drops the 3 oldest undo steps, while a limit of 2 returns
  // false.
  if (static_cast<int64_t>(redo_.size()) >= limit) return false;
  while (!undo_.empty() && static_cast<int64_t>(undo_.size() + redo_.size()) > limit) {
    std::unique_ptr<ISXCommand> oldest = std::move(undo_.front());
    undo_.pop_front();
    DeleteCommand(std::move(oldest), true);
  }
  limit_ = limit;
  return true;
}

void CSXCommandUndoManager::BeginCommand(int32_t /*commandId*/) {
  if (enabled_) PushOpen();
}

void CSXCommandUndoManager::EndCommand() {
  CloseOpen();
}

bool CSXCommandUndoManager::CancelCommand() {
  return DropOpen();
}

void CSXCommandUndoManager::CloseOpen() {
  if (open_.empty()) return;
  std::unique_ptr<CSXMacroCommand> macro = std::move(open_.back());
  // Popped before AddCommand, which would otherwise put the macro into itself. A macro without
  // commands is dropped.
  open_.pop_back();
  if (macro->HasCommands()) {
    CSXMacroCommand* raw = macro.release();
    if (!AddCommand(raw)) delete raw;
  }
}

bool CSXCommandUndoManager::DropOpen() {
  if (open_.empty()) return false;
  open_.pop_back();
  return true;
}

const char16_t* CSXCommandUndoManager::GetUndoName() const {
  return undo_.empty() ? nullptr : undo_.back()->GetName();
}

const char16_t* CSXCommandUndoManager::GetRedoName() const {
  return redo_.empty() ? nullptr : redo_.back()->GetName();
}

void CSXCommandUndoManager::ClearUndo() {
  while (!undo_.empty()) {
    std::unique_ptr<ISXCommand> oldest = std::move(undo_.front());
    undo_.pop_front();
    DeleteCommand(std::move(oldest), true);
  }
}

void CSXCommandUndoManager::ClearRedo() {
  while (!redo_.empty()) {
    std::unique_ptr<ISXCommand> oldest = std::move(redo_.front());
    redo_.pop_front();
    DeleteCommand(std::move(oldest), false);
  }
}

bool CSXCommandUndoManager::AddCommand(ISXCommand* command) {
  if (!enabled_ || !command) return false;
  if (!open_.empty()) return open_.back()->Add(command);
  // A new edit ends the redo branch; with redo_ empty, undo_ alone counts against the limit below.
  ClearRedo();
  undo_.emplace_back(command);
  if (limit_ != 0 && static_cast<int64_t>(undo_.size()) > limit_) {
    std::unique_ptr<ISXCommand> oldest = std::move(undo_.front());
    undo_.pop_front();
    DeleteCommand(std::move(oldest), true);
  }
  return true;
}

void CSXCommandUndoManager::DeleteCommand(std::unique_ptr<ISXCommand> command, bool) {
  command.reset();
}
