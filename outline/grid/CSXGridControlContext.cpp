/*
 * Nests update brackets so that a run of changes ends in one commit and one undo command. The
 * updater counts levels: the first opens the undo command, and the last commits or cancels. The
 * context forwards its calls to the grid manager's updater or, failing that, its own, and keeps to
 * that choice until the bracket closes.
 */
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
  // The mark outlasts this level: after two begins, an inner cancel followed by a plain end still
  // cancels the whole command, since depth goes 2, 1, 0 with the mark set.
  cancel_ = true;
  if (--depth_ == 0) Finish();
}

void CSXUpdaterBase::Finish() {
  const CSXAliveWatch self = alive_.Watch();
  CSXStateUndoManager* undo = undo_;
  // Begin and end calls made from the commit or the undo listeners now return at once, so they
  // cannot reopen or finish the bracket again.
  busy_ = true;
  // Closing the command tells the undo listeners, which may end the owner as well.
  if (cancel_) {
    if (undo) undo->CancelCommand();
  } else {
    OnUpdateCommit();
    // An owner that went during the commit took its kernel, and maybe the undo manager, along.
    if (!self.IsAlive()) return;
    if (undo) undo->EndCommand();
  }
  if (!self.IsAlive()) return;
  cancel_ = false;
  busy_ = false;
}

CSXGridControlContext::CSXGridControlContext(CSXStateUndoManager* undo) : undo_(undo) {
  own_.SetUpdateUndoManager(undo);
}

CSXGridControlHeaderManager* CSXGridControlContext::GetGridControl() const {
  // A null result is not kept, so the lookup is repeated on the next call.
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
  // Held so that a grid found midway cannot receive the end of a level begun on another updater.
  if (!active_) active_ = &GetUpdater();
  active_->BeginUpdateLevel();
}

void CSXGridControlContext::AfterLevelClosed(CSXUpdaterBase* updater,
                                             const CSXAliveWatch& bracket) {
  if (!bracket.IsAlive()) {
    active_ = nullptr;
    return;
  }
  // A nested end during the commit also sees depth 0, so the updater is kept until the commit is
  // over.
  if (updater->GetUpdateDepth() == 0 && !updater->IsCommitting()) active_ = nullptr;
}

void CSXGridControlContext::EndUpdate() {
  CSXUpdaterBase* updater = active_ ? active_ : &GetUpdater();
  const CSXAliveWatch self = alive_.Watch();
  const CSXAliveWatch bracket = updater->WatchUpdater();
  updater->EndUpdateLevel();
  // The commit may have ended the kernel, and this context with it.
  if (self.IsAlive()) AfterLevelClosed(updater, bracket);
}

void CSXGridControlContext::EndUpdateCancel() {
  CSXUpdaterBase* updater = active_ ? active_ : &GetUpdater();
  const CSXAliveWatch self = alive_.Watch();
  const CSXAliveWatch bracket = updater->WatchUpdater();
  updater->EndUpdateLevelCancel();
  if (self.IsAlive()) AfterLevelClosed(updater, bracket);
}

bool CSXGridControlContext::GetLayoutFlag(int flag) const {
  // Flags outside 0 to 3 read as false.
  return flag >= 0 && flag < 4 && flags_[flag];
}

void CSXGridControlContext::SetLayoutFlag(int flag, bool on) {
  if (flag >= 0 && flag < 4) flags_[flag] = on;
}

void CSXGridControlContext::ClearLayoutFlags() {
  flags_[0] = flags_[1] = flags_[2] = flags_[3] = false;
}
