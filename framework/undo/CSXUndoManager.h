/*
 * Declares the interface that callers use for undo, a base that counts running undos and redos and
 * broadcasts, and a manager that owns the history. A step runs from BeginCommand to EndCommand:
 * the commands added in between gather in a macro on open_, which then goes to the enclosing macro
 * or on undo_. Undo moves the back of undo_ to redo_, Redo moves it back, and a new command
 * outside a step empties redo_. The limit covers both stacks together.
 */
#pragma once
// Undo managers: the base (enabled flag, limit, counters, listeners), and the command manager
// with its undo and redo stacks and the open macro commands of nested steps.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/notify/CSXBroadcaster.h"
#include "framework/undo/CSXMacroCommand.h"

// Callers pair a BeginCommand with one EndCommand or CancelCommand; steps may nest.
class ISXUndoManager {
 public:
  virtual ~ISXUndoManager() = default;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  virtual void Enable() = 0;
  virtual void Disable() = 0;
  virtual bool IsEnabled() const = 0;
  virtual bool SetLimit(int32_t limit) = 0;
  virtual int32_t GetLimit() const = 0;
  virtual int32_t GetRedoCount() const = 0;
  virtual void BeginCommand(int32_t commandId) = 0;
  virtual void EndCommand() = 0;
  virtual bool CancelCommand() = 0;
  virtual bool IsInCommand() const = 0;
  virtual bool CanUndo() const = 0;
  virtual bool CanRedo() const = 0;
  bool UndoLast() { return Undo(); }
  bool RedoLast() { return Redo(); }
  virtual bool IsUndoing() const = 0;
  virtual bool IsRedoing() const = 0;
  virtual const char16_t* GetUndoName() const = 0;
  virtual const char16_t* GetRedoName() const = 0;
  // Goes through the virtual clears, so an override of either runs; open steps stay open.
  void ClearHistory() {
    ClearUndo();
    ClearRedo();
  }
  virtual void ClearUndo() = 0;
  virtual void ClearRedo() = 0;
};
using ISXCommandUndoManager = ISXUndoManager;

// Tells its listeners (a null notification) after each undo and redo.
class CSXUndoManager : public ISXUndoManager, public CSXBroadcaster {
  SX_DECLARE_RTTI(CSXUndoManager)

 public:
  CSXUndoManager() = default;
  CSXUndoManager(const CSXUndoManager&) = delete;
  CSXUndoManager& operator=(const CSXUndoManager&) = delete;

  bool Undo() override;
  bool Redo() override;
  void Enable() override { enabled_ = true; }
  void Disable() override { enabled_ = false; }
  bool IsEnabled() const override { return enabled_; }
  bool SetLimit(int32_t limit) override;
  int32_t GetLimit() const override { return limit_; }
  int32_t GetRedoCount() const override { return 0; }
  void BeginCommand(int32_t) override {}
  void EndCommand() override {}
  bool CancelCommand() override { return false; }
  bool IsInCommand() const override { return false; }
  bool CanUndo() const override { return false; }
  bool CanRedo() const override { return false; }
  // A count, not a flag: the command manager raises it to 1 and then calls the base Undo, which
  // raises it to 2 and back to 1, so this stays true until the outer call ends.
  bool IsUndoing() const override { return undoing_ > 0; }
  bool IsRedoing() const override { return redoing_ > 0; }
  const char16_t* GetUndoName() const override { return nullptr; }
  const char16_t* GetRedoName() const override { return nullptr; }
  void ClearUndo() override {}
  void ClearRedo() override {}

 protected:
  void NotifyListeners();

  // While false, undo, redo and new commands are refused, but the history stays.
  bool enabled_ = true;
  int32_t limit_ = 0;  // 0: no limit
  int32_t undoing_ = 0;
  int32_t redoing_ = 0;
};

class CSXCommandUndoManager : public CSXUndoManager {
  SX_DECLARE_RTTI(CSXCommandUndoManager)

 public:
  CSXCommandUndoManager() = default;
  ~CSXCommandUndoManager() override;

  bool Undo() override;
  bool Redo() override;
  bool SetLimit(int32_t limit) override;
  int32_t GetRedoCount() const override { return static_cast<int32_t>(redo_.size()); }
  int32_t GetUndoCount() const { return static_cast<int32_t>(undo_.size()); }
  void BeginCommand(int32_t commandId) override;
  void EndCommand() override;
  bool CancelCommand() override;
  bool IsInCommand() const override { return !open_.empty(); }
  // Looks at the stack alone: a disabled manager with history answers true here though Undo
  // returns false.
  bool CanUndo() const override { return !undo_.empty(); }
  bool CanRedo() const override { return !redo_.empty(); }
  const char16_t* GetUndoName() const override;
  const char16_t* GetRedoName() const override;
  void ClearUndo() override;
  void ClearRedo() override;

  // Outside a step the manager owns the command once this returns true; a disabled manager gives
  // false and leaves the command with the caller, and null gives false too. Inside a step the
  // answer is that of the macro's Add.
  virtual bool AddCommand(ISXCommand* command);
  CSXMacroCommand* GetOpenCommand() const { return open_.empty() ? nullptr : open_.back().get(); }
  // The step an undo would take back next and the one a redo would make again (for accounting).
  const ISXCommand* GetLastUndo() const { return undo_.empty() ? nullptr : undo_.back().get(); }
  const ISXCommand* GetLastRedo() const { return redo_.empty() ? nullptr : redo_.back().get(); }
  int32_t GetOpenCount() const { return static_cast<int32_t>(open_.size()); }

 protected:
  // Deleting a command from the history; the state manager frees what only it could reach.
  virtual void DeleteCommand(std::unique_ptr<ISXCommand> command, bool fromUndoSide);
  // Does not look at enabled_; BeginCommand tests it first.
  void PushOpen() { open_.push_back(std::make_unique<CSXMacroCommand>()); }
  void CloseOpen();
  bool DropOpen();

  // Undo takes from the back, the limit from the front.
  std::deque<std::unique_ptr<ISXCommand>> undo_;        // oldest first
  // Its back is the step undone last, which Redo takes first.
  std::deque<std::unique_ptr<ISXCommand>> redo_;        // oldest first
  std::vector<std::unique_ptr<CSXMacroCommand>> open_;  // innermost last
};
