#pragma once
// Commands of the undo history; a macro command is one step made of the commands recorded in it.

#include <memory>
#include <vector>

#include "framework/core/SXString.h"

class ISXCommand {
 public:
  virtual ~ISXCommand() = default;
  // Menu text; null when the command has none.
  virtual const char16_t* GetName() const = 0;
  virtual bool Redo() = 0;
  virtual bool Undo() = 0;
  virtual bool IsValid() const { return true; }
};

class CSXMacroCommand : public ISXCommand {
 public:
  CSXMacroCommand() = default;
  ~CSXMacroCommand() override;

  const char16_t* GetName() const override { return nullptr; }
  bool Redo() override;
  bool Undo() override;
  bool IsValid() const override { return HasCommands(); }

  bool HasCommands() const { return !commands_.empty(); }
  bool Add(ISXCommand* command);
  bool Add(std::unique_ptr<ISXCommand> command) { return Add(command.release()); }
  bool Remove(ISXCommand* command);
  bool RemoveAll();
  bool DeleteAll();
  size_t GetCount() const { return commands_.size(); }
  ISXCommand* GetAt(size_t index) const { return commands_[index]; }

 private:
  std::vector<ISXCommand*> commands_;  // owned
};
