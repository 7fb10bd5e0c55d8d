#include "outline/grid/CSXGridControlContext.h"

#include "framework/undo/CSXStateUndoManager.h"
#include "outline/grid/CSXGridControlHeaderManager.h"

void CSXUpdaterBase::BeginUpdateLevel() {
  if (busy_) return;
  if (depth_++ != 0) return;
  // A cancel mark belongs to the bracket that set it.
  cancel_ = false;
  OnUpdateBegin();
  if (undo_) undo_->BeginCommand(0);
}

void CSXUpdaterBase::EndUpdateLevel() {
  if (busy_ || depth_ <= 0) return;
  if (--depth_ == 0) Finish();
}

void CSXUpdaterBase::EndUpdateLevelCancel() {
  if (busy_) return;
  if (depth_ <= 0) return;
  cancel_ = true;
  if (--depth_ == 0) Finish();
}

void CSXUpdaterBase::Finish() {
  busy_ = true;
  if (cancel_) {
    if (undo_) undo_->CancelCommand();
  } else {
    OnUpdateCommit();
    if (undo_) undo_->EndCommand();
  }
  cancel_ = false;
  busy_ = false;
}

CSXGridControlContext::CSXGridControlContext(CSXStateUndoManager* undo) : undo_(undo) {
  own_.SetUpdateUndoManager(undo);
}

CSXGridControlHeaderManager* CSXGridControlContext::GetGridControl() const {
  if (!grid_) grid_ = SXGridManager<CSXGridControlHeaderManager>(GetObjectManager());
  return grid_;
}

CSXUpdaterBase& CSXGridControlContext::GetUpdater() {
  auto* updater = dynamic_cast<CSXUpdaterBase*>(GetGridControl());
  if (!updater) return own_;
  if (!updater->GetUpdateUndoManager()) updater->SetUpdateUndoManager(undo_);
  return *updater;
}

void CSXGridControlContext::BeginUpdate() {
  if (!active_) active_ = &GetUpdater();
  active_->BeginUpdateLevel();
}

void CSXGridControlContext::EndUpdate() {
  CSXUpdaterBase* updater = active_ ? active_ : &GetUpdater();
  updater->EndUpdateLevel();
  if (updater->GetUpdateDepth() == 0 && !updater->IsCommitting()) active_ = nullptr;
}

void CSXGridControlContext::EndUpdateCancel() {
  CSXUpdaterBase* updater = active_ ? active_ : &GetUpdater();
  updater->EndUpdateLevelCancel();
  if (updater->GetUpdateDepth() == 0 && !updater->IsCommitting()) active_ = nullptr;
}

bool CSXGridControlContext::GetLayoutFlag(int flag) const {
  return flag >= 0 && flag < 3 && flags_[flag];
}

void CSXGridControlContext::SetLayoutFlag(int flag, bool on) {
  if (flag >= 0 && flag < 3) flags_[flag] = on;
}

void CSXGridControlContext::ClearLayoutFlags() {
  flags_[0] = flags_[1] = flags_[2] = false;
}
