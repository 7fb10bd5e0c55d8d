/*
 * Keeps each docked pane's data in step with the selected topics and sends the panes' edits to the
 * model through the lmpane functions. A selection comes in through SetMapSelection, is read into
 * the controller's data, and the attached dialog, if there is one, is then refreshed. A note edit
 * travels through the value's listener, while symbols and cliparts call lmpane directly. Loading
 * must not pass for an edit, so the note and clipart loaders pause the listener while they set
 * values. Registration hands the controllers to the dialog factory and gives the symbol controller
 * its library.
 */
#include "dialogs/panes/CLMPaneDlgControllers.h"

#include <algorithm>

#include "document/symbols/CLMQSymbolLibrary.h"
#include "framework/app/CSXPreferencesArch.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/task/CLPTask.h"

namespace {

// The constructor and WriteCollection must use the same key, or the collection is not found again
// at the next start.
constexpr char16_t kCollectionValue[] = u"CurrentClipartCollection";

// Null for a null topic, a topic without a branch or a branch without a task; the callers read
// that as having no note.
ILPTask* TaskOf(ILMBranchPos* topic) {
  ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
  return branch ? branch->GetTask() : nullptr;
}

}  // namespace

// ---- text note

std::unique_ptr<CSXDlgData> CLMTextNoteDlgController::CreateData() {
  auto data = std::make_unique<CLMTextNoteDlgData>();
  data->SetListener(this);
  // Stays invalid until SetSelection receives at least one topic.
  data->SetValid(false);
  EnableListener(true);
  return data;
}

void CLMTextNoteDlgController::SetMapSelection(
    const CLMIdeoraViewController::SelectionSplit& selection, CLMIdeoraViewController* controller,
    CLMDocument*) {
  SetSelection(controller, selection.topics);
}

void CLMTextNoteDlgController::SetSelection(CLMIdeoraViewController* controller,
                                            std::vector<ILMBranchPos*> topics) {
  // A selection may arrive before any data exists, and the data is dereferenced below without a
  // check.
  if (!GetData()) InitData();
  controller_ = controller;
  // Topics are dropped without a controller, so a non-empty topics_ implies a controller to write
  // through.
  topics_ = controller ? std::move(topics) : std::vector<ILMBranchPos*>{};
  CLMTextNoteDlgData* d = Data();
  {
    // Without the pause, loading would reach OnValueStateChanged and write the first topic's note
    // to every selected topic. The pause ends with this block, before the dialog refreshes.
    const CSXListenerPause pause(*this);
    d->SetValid(!topics_.empty());
    ILPTask* first = topics_.empty() ? nullptr : TaskOf(topics_.front());
    d->note.SetValue(first ? first->GetNote() : SXString(), kSXValueStateCompute);
    // The value stays the first topic's note: "a", "a", "b" shows "a" marked mixed. Topics without
    // a task are skipped, and nothing is compared when the first topic has none.
    for (size_t i = 1; first && i < topics_.size(); ++i) {
      ILPTask* other = TaskOf(topics_[i]);
      if (other && other->GetNote() != first->GetNote()) d->note.SetState(kSXValueStateMixed);
    }
  }
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
}

void CLMTextNoteDlgController::ResetData() {
  // Going through CreateData restores the listener and the invalid mark along with the empty note.
  ReplaceData(CreateData());
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
  controller_ = nullptr;
  topics_.clear();
}

void CLMTextNoteDlgController::WriteNote(const SXString& note) {
  CLMTextNoteDlgData* d = Data();
  if (!d || topics_.empty()) return;
  if (d->note.GetValue() != note) {
    d->SetNote(note);  // the listener writes it
  } else {
    // The value would not change here, so the listener method is called by hand. With notes "a"
    // and "b" loaded as "a", writing "a" comes this way and changes just the second topic.
    OnValueStateChanged(&d->note, 0);
  }
}

void CLMTextNoteDlgController::OnValueStateChanged(CSXBaseValueState*, int32_t id) {
  CLMTextNoteDlgData* d = Data();
  // 0 is the id given to the note value. The write goes to the topics stored by the last
  // SetSelection, not to a freshly read selection.
  if (id != 0 || !d || !controller_) return;
  lmpane::SetNote(controller_, topics_, d->note.GetValue());
}

// ---- quick symbols

std::unique_ptr<CSXDlgData> CLMIconViewDlgController::CreateData() {
  auto data = std::make_unique<CLMIconViewDlgData>();
  data->SetListener(this);
  EnableListener(true);
  return data;
}

void CLMIconViewDlgController::SetMapSelection(
    const CLMIdeoraViewController::SelectionSplit& selection, CLMIdeoraViewController* controller,
    CLMDocument* document) {
  SetSelection(selection.topics, document, controller);
}

void CLMIconViewDlgController::SetSelection(std::vector<ILMBranchPos*> topics,
                                            CLMDocument* document,
                                            CLMIdeoraViewController* controller) {
  if (!GetData()) InitData();
  // Without a document the controller is dropped as well, so a later toggle takes the early exit.
  controller_ = document ? controller : nullptr;
  SetDocument(document);
  UpdateFromSelection(document ? topics : std::vector<ILMBranchPos*>{});
}

void CLMIconViewDlgController::UpdateFromSelection(const std::vector<ILMBranchPos*>& topics) {
  if (!GetData()) InitData();
  std::vector<int32_t> symbols;
  for (ILMBranchPos* topic : topics) {
    ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
    for (int32_t i = 0; branch && i < branch->GetQuickSymbolCount(); ++i) {
      const int32_t symbol = branch->GetQuickSymbol(i);
      // Builds the union, unlike lmpane::CommonSymbols: topics with symbols 3, 5 and 5, 7 give 3,
      // 5, 7.
      if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
        symbols.push_back(symbol);
    }
  }
  // The flag tells selected topics that carry no symbols apart from no selection at all.
  Data()->SetSymbols(std::move(symbols), !topics.empty());
  Refresh();
}

void CLMIconViewDlgController::ToggleSymbolOnSelection(int32_t symbol) {
  if (!document_ || !controller_ || !library_) {
    UpdateFromSelection({});
    return;
  }
  // The selection is read anew from the controller, and the same topics are read back after the
  // toggle, so the pane shows what the model now holds.
  const std::vector<ILMBranchPos*> topics = lmpane::SelectedTopics(controller_);
  lmpane::ToggleSymbol(controller_, *library_, topics, symbol);
  UpdateFromSelection(topics);
}

void CLMIconViewDlgController::Reload() {
  if (!GetData()) InitData();
  std::vector<SXString> names;
  // The position in the list is the symbol's number. Without a library the list ends up empty.
  for (int32_t i = 0; library_ && i < CLMQSymbolLibrary::kSymbolCount; ++i)
    names.push_back(library_->GetSymbolName(i));
  Data()->names = std::move(names);
  Refresh();
}

void CLMIconViewDlgController::Refresh() {
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
}

// ---- cliparts

CLMClipartViewDlgController::CLMClipartViewDlgController() {
  CSXPreferencesArch ar(true);
  int value = -1;
  // A missing or negative entry leaves storedCollection_ at -1, and CreateData then keeps the
  // default collection.
  if (ar.OpenGroup(u"Preferences") && ar.ReadInt(kCollectionValue, value) && value >= 0)
    storedCollection_ = value;
}

CLMClipartViewDlgController::~CLMClipartViewDlgController() {
  // The base class still holds the data while this body runs.
  WriteCollection();
}

void CLMClipartViewDlgController::WriteCollection() const {
  const CLMClipartViewDlgData* d = Data();
  // If the pane's data was never made, the stored preference is left as it was.
  if (!d) return;
  CSXPreferencesArch ar(false);
  if (ar.OpenGroup(u"Preferences")) ar.WriteInt(kCollectionValue, d->collection.GetValue());
}

std::unique_ptr<CSXDlgData> CLMClipartViewDlgController::CreateData() {
  auto data = std::make_unique<CLMClipartViewDlgData>();
  data->SetListener(this);
  EnableListener(true);
  if (storedCollection_ >= 0) {
    const CSXListenerPause pause(*this);
    data->collection.SetValue(storedCollection_, kSXValueStateCompute);
  }
  return data;
}

void CLMClipartViewDlgController::SetMapSelection(
    const CLMIdeoraViewController::SelectionSplit& selection, CLMIdeoraViewController* controller,
    CLMDocument*) {
  SetSelection(controller, selection.topics);
}

void CLMClipartViewDlgController::SetSelection(CLMIdeoraViewController* controller,
                                               std::vector<ILMBranchPos*> topics) {
  if (!GetData()) InitData();
  controller_ = controller;
  topics_ = controller ? std::move(topics) : std::vector<ILMBranchPos*>{};
  ILMBranch* first = topics_.empty() ? nullptr : topics_.front()->GetBranch();
  {
    const CSXListenerPause pause(*this);
    // The index is -1 when nothing is selected or the first topic has no branch. The first topic
    // is used without a null check, so callers must not pass null topics.
    Data()->SetPictureIndex(first ? first->GetPictureId() : -1, !topics_.empty());
  }
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
}

void CLMClipartViewDlgController::ApplyToSelection(int32_t index) {
  if (!controller_) return;
  // Acts on the current selection, not on topics_, which dates from the last SetSelection.
  const std::vector<ILMBranchPos*> topics = lmpane::SelectedTopics(controller_);
  lmpane::SetPicture(controller_, topics, index);
  if (!topics.empty()) controller_->UpdateFloatingDialogs();
}

bool CLMClipartViewDlgController::InsertAsPicture(ISXPicture* picture) {
  // Refuses while topics are selected; ApplyToSelection serves that case.
  if (!picture || !controller_ || !lmpane::SelectedTopics(controller_).empty()) return false;
  return lmpane::InsertPicture(controller_, picture);
}

// ---- pages

std::unique_ptr<CSXDlgData> CLMPageViewDlgController::CreateData() {
  auto data = std::make_unique<CSXDlgData>();
  data->SetValid(false);
  return data;
}

void CLMPageViewDlgController::RedrawPages() {
  if (redraw_) redraw_();
}

void LMRegisterPaneControllers(const CLMQSymbolLibrary* library) {
  CSXDialogFactory& factory = CSXDialogFactory::Instance();
  SXRegisterController(lmdlg::kIconView, std::make_unique<CLMIconViewDlgController>());
  // Registering gives away ownership, so the controller is fetched back from the factory.
  // SetLibrary must come before Reload, which reads the names from it; the library must outlive
  // the controller, which keeps the bare pointer.
  if (auto* icons = factory.GetControllerAs<CLMIconViewDlgController>(lmdlg::kIconView)) {
    icons->SetLibrary(library);
    icons->Reload();
  }
  SXRegisterController(lmdlg::kTextNote, std::make_unique<CLMTextNoteDlgController>());
  SXRegisterController(lmdlg::kClipartView, std::make_unique<CLMClipartViewDlgController>());
  SXRegisterController(lmdlg::kPageView, std::make_unique<CLMPageViewDlgController>());
}
