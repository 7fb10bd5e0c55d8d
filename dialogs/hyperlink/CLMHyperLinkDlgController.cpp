/*
 * Moves the first selected topic's hyperlink between the model and the Link pane's data, and keeps
 * a short list of e-mail addresses in the preferences. A selection builds fresh data, loads the
 * stored link into it with the listener paused and then refreshes the window. A later change of a
 * value state runs ApplyToModel, which rebuilds the whole link from the data and hands it to
 * WriteLink, the one place that sets the task's hyperlink. Clearing a link takes the same way with
 * an empty text.
 */
#include "dialogs/hyperlink/CLMHyperLinkDlgController.h"

#include <algorithm>

#include "document/CLMDocument.h"
#include "document/services/ILMAppFunctions.h"
#include "framework/app/CSXPreferencesArch.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXObjectManager.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapmodel/branch/ILMBranch.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/text/CSXRtfReader.h"

namespace {

bool IsSchemeChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'+' || c == u'-' || c == u'.';
}

// The index is written as that many dashes: 0 gives "HyperLinkEMails_" and 2 gives
// "HyperLinkEMails_--". Loading and saving must both use this form to find the same values.
SXString EmailValueName(int32_t index) {
  return u"HyperLinkEMails_" + SXString(static_cast<size_t>(index), u'-');
}

int32_t ParseId(const SXString& text) {
  // Nine digits at most keep the sum below within int32_t (999999999 fits). Empty, longer or
  // non-digit text gives -1, the value the data uses for no topic.
  if (text.empty() || text.size() > 9) return -1;
  int32_t id = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return -1;
    id = id * 10 + (c - u'0');
  }
  return id;
}

}  // namespace

SXString LMWebAddressWithScheme(const SXString& typed) {
  if (typed.empty()) return typed;
  const size_t colon = typed.find(u':');
  bool scheme = colon != SXString::npos && colon > 0 &&
                ((typed[0] >= u'a' && typed[0] <= u'z') || (typed[0] >= u'A' && typed[0] <= u'Z'));
  for (size_t i = 0; scheme && i < colon; ++i) scheme = IsSchemeChar(typed[i]);
  // "host:8080" is a host with its port, not a scheme.
  if (scheme && colon + 1 < typed.size() && typed[colon + 1] >= u'0' && typed[colon + 1] <= u'9')
    scheme = false;
  return scheme ? typed : u"http://" + typed;
}

std::unique_ptr<CSXDlgData> CLMHyperLinkDlgController::CreateData() {
  auto data = std::make_unique<CLMHyperLinkDlgData>();
  data->SetListener(this);
  EnableListener(true);
  return data;
}

void CLMHyperLinkDlgController::SetMapSelection(
    const CLMIdeoraViewController::SelectionSplit& selection, CLMIdeoraViewController*,
    CLMDocument* document) {
  std::vector<ILPTask*> tasks;
  for (ILMBranchPos* topic : selection.topics) {
    ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
    // Topics without a branch or task are left out, so the first task may belong to a later topic
    // of the selection.
    if (branch && branch->GetTask()) tasks.push_back(branch->GetTask());
  }
  SetSelection(document, std::move(tasks));
}

void CLMHyperLinkDlgController::SetSelection(CLMDocument* document, std::vector<ILPTask*> tasks) {
  document_ = document;
  tasks_ = std::move(tasks);
  if (!document_) tasks_.clear();
  // Fresh data drops the values of the previous topic's link, because the load below fills only
  // the fields of the kind it finds. CreateData also switches the listener on, so the pause has to
  // come after it.
  ReplaceData(CreateData());
  Data()->SetValid(!tasks_.empty());
  {
    const CSXListenerPause pause(*this);
    if (!tasks_.empty()) LoadFromFirstTopic();
  }
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
}

// Reloads into the existing data object, unlike SetSelection, so fields that belong to other link
// kinds keep what they held.
void CLMHyperLinkDlgController::RefreshFromSelection() {
  {
    const CSXListenerPause pause(*this);
    if (!tasks_.empty()) LoadFromFirstTopic();
  }
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
}

void CLMHyperLinkDlgController::ResetData() {
  document_ = nullptr;
  tasks_.clear();
  ReplaceData(CreateData());
  Data()->SetValid(false);
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
}

void CLMHyperLinkDlgController::LoadFromFirstTopic() {
  CLMHyperLinkDlgData* d = Data();
  ILPTask* task = FirstTask();
  if (!d || !task) return;
  const int32_t keep = kSXValueStateCompute;
  CLMSingleHyperLink link;
  const HyperLinkRecord* record =
      link.FromString(SXStringView(task->GetHyperlink())) ? link.GetLink(0) : nullptr;
  // Text that cannot be parsed is shown as no link; the stored text itself is left alone.
  if (!record) {
    d->kind.SetValue(kFormNoLink, keep);
    return;
  }
  SXString shown = record->target;
  if ((record->kind == kLinkFile || record->kind == kLinkFolder) && record->option == 1)
    LMAppFunctions::Instance()->MakeRelativePath(shown, record->target, document_, false);
  switch (record->kind) {
    case kLinkUrl:
      d->webAddress.SetValue(record->target, keep);
      d->kind.SetValue(kFormWeb, keep);
      break;
    case kLinkTopic:
      d->topicId.SetValue(ParseId(record->target), keep);
      d->kind.SetValue(kFormTopic, keep);
      break;
    case kLinkFile:
      d->filePath.SetValue(shown, keep);
      d->kind.SetValue(kFormFile, keep);
      break;
    case kLinkFolder:
      d->folderPath.SetValue(shown, keep);
      d->kind.SetValue(kFormFolder, keep);
      break;
    case kLinkEmail:
      d->email.SetValue(record->target, keep);
      d->kind.SetValue(kFormEmail, keep);
      break;
    default:
      d->kind.SetValue(kFormNoLink, keep);
      break;
  }
  // Option 2 is the absolute form and becomes mode 1; any other option becomes mode 0.
  // ApplyToModel maps the modes back to 2 and 1.
  d->storeMode.SetValue(record->option == 2 ? 1 : 0, keep);
}

// Which value changed does not matter, since the link is rebuilt from all of them. Loads therefore
// have to hold the listener off, or they would write back to the model.
void CLMHyperLinkDlgController::OnValueStateChanged(CSXBaseValueState*, int32_t) {
  ApplyToModel();
}

void CLMHyperLinkDlgController::WriteLink(const SXString& text) {
  ILPTask* task = FirstTask();
  // An unchanged text returns before the command frame opens, so applying the same link again
  // makes no undo step.
  if (!task || task->GetHyperlink() == text) return;
  const CLMCommandFrame step(document_);
  const CLMKernelChange change(document_);
  task->SetHyperlink(text, -1);
}

void CLMHyperLinkDlgController::ApplyToModel() {
  const CLMHyperLinkDlgData* d = Data();
  if (!d || !FirstTask() || !document_) return;
  // A branch that leaves this record unfilled, such as a topic id of -1 or an empty path, ends in
  // ClearLink below.
  HyperLinkRecord record;
  switch (d->kind.GetValue()) {
    case kFormWeb:
      record = {d->webAddress.GetValue(), kLinkUrl, 0};
      break;
    case kFormTopic:
      if (d->topicId.GetValue() >= 0)
        record = {MakeTopicLinkTarget(d->topicId.GetValue()), kLinkTopic, 0};
      break;
    case kFormFile:
    case kFormFolder: {
      const SXString& shown =
          d->kind.GetValue() == kFormFile ? d->filePath.GetValue() : d->folderPath.GetValue();
      if (shown.empty()) break;
      SXString target = shown;
      // In mode 0 the pane holds a path relative to the document, so it is made absolute before it
      // is stored; in mode 1 it is stored as shown.
      if (d->storeMode.GetValue() == 0)
        LMAppFunctions::Instance()->MakeAbsolutePath(target, shown, document_, false);
      record = {target, d->kind.GetValue() == kFormFile ? kLinkFile : kLinkFolder,
                d->storeMode.GetValue() == 1 ? 2 : 1};
      break;
    }
    case kFormEmail:
      record = {d->email.GetValue(), kLinkEmail, 0};
      break;
    default:
      break;
  }
  if (record.kind == kLinkNone || record.target.empty()) {
    ClearLink();
    return;
  }
  CLMSingleHyperLink link;
  link.AddLink(record);
  WriteLink(link.ToString());
}

void CLMHyperLinkDlgController::ClearLink() {
  WriteLink(SXString());
}

void CLMHyperLinkDlgController::GoToLink() {
  ILPTask* task = FirstTask();
  if (!task || !document_) return;
  // Applied first so that the link followed is the one the pane describes, not an older one in the
  // model.
  ApplyToModel();
  LMAppFunctions::Instance()->FollowHyperLink(task, document_);
}

SXString CLMHyperLinkDlgController::GetTopicPathText(int32_t topicId) const {
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  if (!kernel || topicId < 0) return {};
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
  ILPProject* page = pages && pages->GetListCount() > 0 ? pages->GetListItem(0) : nullptr;
  auto* task = dynamic_cast<ILPTask*>(kernel->GetObjectManager()->FindObject(topicId));
  ILPTreeItem* item = page && task ? task->GetTreeItemInProject(page) : nullptr;
  if (!item) return {};
  // Built from the topic upwards by putting each name in front. For topic B under A on page "Plan"
  // it grows from "/B" to "/A/B", and the result is "Plan/A/B". Items without a task add nothing.
  SXString path;
  // The page's own root item is named by the page.
  for (; item && item->GetParent(); item = item->GetParent())
    if (ILPTask* owner = item->GetTask())
      path = u"/" + RtfToPlainText(SXStringView(owner->GetName())) + path;
  return page->GetName() + path;
}

SXString CLMHyperLinkDlgController::GetEmail(int32_t index) const {
  return index >= 0 && index < GetEmailCount() && index < kMaxEmails
             ? emails_[static_cast<size_t>(index)]
             : SXString();
}

// Replaces an existing entry or appends directly behind the last one. With two addresses, index 2
// appends and index 3 is ignored, so the list has no gaps and does not grow past kMaxEmails here.
void CLMHyperLinkDlgController::SetEmail(int32_t index, const SXString& text) {
  if (index >= 0 && index < GetEmailCount() && index < kMaxEmails) {
    emails_[static_cast<size_t>(index)] = text;
  } else if (index == GetEmailCount() && index < kMaxEmails) {
    emails_.push_back(text);
  }
}

void CLMHyperLinkDlgController::LoadEmails() {
  // Cleared before the preferences are opened, so a failed open leaves an empty list rather than
  // the earlier one.
  emails_.clear();
  CSXPreferencesArch arch(true);
  if (!arch.OpenGroup(u"Preferences")) return;
  for (int32_t i = 0; i < kMaxEmails; ++i) {
    SXString value;
    // Empty values are names emptied when a shorter list was written.
    if (arch.ReadString(EmailValueName(i), value) && !value.empty()) emails_.push_back(value);
  }
  arch.CloseGroup();
}

void CLMHyperLinkDlgController::SaveEmails() const {
  CSXPreferencesArch arch(false);
  if (!arch.OpenGroup(u"Preferences")) return;
  // Writes all kMaxEmails names; GetEmail answers an empty string past the end of the list, which
  // is what empties the unused ones.
  for (int32_t i = 0; i < kMaxEmails; ++i) arch.WriteString(EmailValueName(i), GetEmail(i));
  arch.CloseGroup();
}
