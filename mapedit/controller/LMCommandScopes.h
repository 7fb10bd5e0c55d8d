#pragma once
// Brackets of one map command: one undo step, and one kernel batch inside it, so the page's
// drawings are brought into line once at the end.
#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"

class CLMCommandFrame {
 public:
  explicit CLMCommandFrame(CLMDocument* document)
      : undo_(document ? document->GetStateUndoManager() : nullptr) {
    if (undo_) undo_->BeginCommand(0);
  }
  ~CLMCommandFrame() {
    if (undo_) undo_->EndCommand();
  }
  CLMCommandFrame(const CLMCommandFrame&) = delete;
  CLMCommandFrame& operator=(const CLMCommandFrame&) = delete;

 private:
  CSXStateUndoManager* undo_;
};

class CLMKernelChange {
 public:
  explicit CLMKernelChange(CLMDocument* document)
      : kernel_(document ? document->GetKernel() : nullptr) {
    if (kernel_) kernel_->BeginChange();
  }
  ~CLMKernelChange() {
    if (kernel_) kernel_->EndChange();
  }
  CLMKernelChange(const CLMKernelChange&) = delete;
  CLMKernelChange& operator=(const CLMKernelChange&) = delete;

 private:
  CSXKernel* kernel_;
};
