#pragma once
// A map kernel with its undo manager, an event log on the views' side, a size listener that
// can be switched on, and a canonical dump of every alive map object for undo checks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"

namespace ideora::test {

class MapEventLog : public CSXEventListenerT<CSXEventEnum> {
 public:
  int OnEvent(Event& e) override;
  // The ids delivered since the last call, in hexadecimal, separated by blanks.
  std::string Take();
  // Only the ids of the mind-map kernel (0x2xxxx).
  std::string TakeMap();
  std::function<void(Event&)> onEvent;

 private:
  std::vector<CSXEventEnum> ids_;
};

// Answers size queries with a fixed size while enabled.
class SizeListener : public ISXKernelMessageListener {
 public:
  bool OnKernelMessage(SXKernelMessage& message) override;
  double width = 80;
  double height = 30;
  bool answer = true;
  std::vector<int32_t> modes;
};

class MapFixture {
 public:
  MapFixture();
  ~MapFixture();

  CSXKernel& Kernel() { return *kernel_; }
  CSXObjectManager& Objects() { return *kernel_->GetObjectManager(); }
  CSXStateUndoManager& Undo() { return undo_; }
  CLMBranchManager& Branches() { return *branches_; }
  MapEventLog& Log() { return log_; }

  // A new page; its central topic.
  CLPProject* AddPage(double x = 0, double y = 0);
  CLMBranchPos* Central(CLPProject* page);
  CLMBranchPos* Add(CLMBranchPos* parent, double x, double y, bool autoPlace = false);
  // Places a topic's box without any layout reaction.
  void Put(CLMBranchPos* pos, double x, double y);
  static std::string Name(CLMBranchPos* pos);
  static CLMBranch* Branch(CLMBranchPos* pos) { return pos->GetBranchObject(); }

  // Every alive object of the mind-map and planning tree, one line each.
  std::string Dump();
  // The tree of a page as names, children in brackets.
  static std::string Tree(CLMBranchPos* pos);

  std::vector<uint8_t> Store();
  bool Load(const std::vector<uint8_t>& bytes);

 private:
  CSXStateUndoManager undo_;
  std::unique_ptr<CSXKernel> kernel_;
  CLMBranchManager* branches_ = nullptr;
  MapEventLog log_;
};

}  // namespace ideora::test
