/*
 * Creates the dialog controllers, stores them in a factory under integer keys and joins them to
 * their windows. LMRegisterDialogs comes first; the other functions look a controller up by key,
 * load it from the document or page, then show its dialog or attach a form. Controllers hold plain
 * pointers to windows, while the windows are owned here, by a pane's parent, or by the stack for
 * one showing. LMReleaseDialogs takes this apart in a fixed order, ending with the controllers.
 */
#include "dialogs/platform/LMDialogRegistration.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "dialogs/background/CLMBackgroundDlgController.h"
#include "dialogs/docprop/CLMDocPropDlgController.h"
#include "dialogs/export/CLMHtmlExportDlgController.h"
#include "dialogs/export/CLMImExportDlgController.h"
#include "dialogs/export/CLMOutlineExportDlgController.h"
#include "dialogs/find/CLMFindDlgController.h"
#include "dialogs/find/CLMFindMatchView.h"
#include "dialogs/hyperlink/CLMHyperLinkDlgController.h"
#include "dialogs/format/CLMFormatTopicDlgController.h"
#include "dialogs/line/CLMLineDlgController.h"
#include "dialogs/platform/CLMDlgBackground.h"
#include "dialogs/platform/CLMDlgDocProp.h"
#include "dialogs/platform/CLMDlgFind.h"
#include "dialogs/platform/CLMDlgHyperlink.h"
#include "dialogs/platform/CLMDlgFormat.h"
#include "dialogs/platform/CLMDlgHtmlExport.h"
#include "dialogs/platform/CLMDlgImExport.h"
#include "dialogs/platform/CLMDlgSort.h"
#include "dialogs/platform/CLMDlgTaskInfoFloat.h"
#include "dialogs/taskinfo/CLMTaskInfoFloatDlgController.h"
#include "dialogs/sort/CLMSortDlgController.h"
#include "dialogs/platform/CLMDlgLineFormat.h"
#include "dialogs/platform/CLMDlgOutlineExport.h"
#include "document/CLMDocument.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "planning/project/CLPProjectManager.h"
#include "mapedit/views/CLMViewManager.h"

namespace {

constexpr int32_t kDocPropKey = 3;
constexpr int32_t kBackgroundKey = 4;
constexpr int32_t kImExportKey = 6;
constexpr int32_t kFindKey = 1;
constexpr int32_t kSortKey = 5;

// The Find window belongs to the main window; it goes with it or at exit, whichever comes first.
QPointer<CLMDlgFind>& FindWindow() {
  // A QPointer becomes null by itself when its window is destroyed, so testing it tells whether a
  // Find window must be made, even after a parent has deleted the old one.
  static QPointer<CLMDlgFind> window;
  return window;
}

CLMFindMatchView& FindMatchView() {
  // One object for the whole run: the find controller keeps its address, and LMSetFindPaneHook
  // changes the hook inside it, so the hook may be set before or after registration.
  static CLMFindMatchView view;
  return view;
}

// The windows of the modal dialogs; they have no parent, so that they outlive the main window
// and go at exit before the controllers.
std::vector<std::unique_ptr<QWidget>>& Windows() {
  static std::vector<std::unique_ptr<QWidget>> windows;
  return windows;
}

template <class T>
T* Controller(int32_t key) {
  // Callers test the result for null, so a command run without its controller ends quietly.
  return CSXDialogFactory::Instance().GetControllerAs<T>(key);
}

// A modal window opens over the program's active window.
void PlaceOverActiveWindow(QWidget* dialog) {
  QWidget* owner = QApplication::activeWindow();
  if (!owner || owner == dialog) return;
  // The size has to be settled before it is halved for centring; a window not yet shown may not
  // have its layout's size. With the owner's centre at (800, 500) and a 400 by 300 dialog, the top
  // left corner lands on (600, 350).
  dialog->adjustSize();
  const QPoint centre = owner->frameGeometry().center();
  dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
}

template <class Window, class Ctrl>
void RegisterModal(int32_t key) {
  // The controller gets a plain pointer while Windows() keeps the ownership. The window lives on
  // the heap, so the pointer stays good when the vector grows with later registrations.
  auto window = std::make_unique<Window>();
  auto controller = std::make_unique<Ctrl>();
  controller->SetDialog(window.get());
  Windows().push_back(std::move(window));
  SXRegisterController(key, std::move(controller));
}

class CLMFormatSheetWindow : public CLMDlgFormat {
 public:
  // Centring on each showing follows the active window if it has moved or changed since the last
  // time.
  void Show() override {
    PlaceOverActiveWindow(this);
    CLMDlgFormat::Show();
  }
};

// The Format sheet is made the first time it is shown: its pages, pictures and buttons are a
// good part of the program's start, and every change of the selection would refill it unseen.
// Until then its controller holds this stand-in; a sheet fills itself from the data when shown,
// so the one made late shows what one made early would.
class CLMFormatSheetStandIn final : public CSXDialog {
 public:
  // Nothing was typed into a sheet not yet shown: the data is as it was.
  bool ApplyToData() override {
    const CSXDlgData* data = GetController() ? GetController()->GetData() : nullptr;
    // Only the data's validity is reported, and nothing is written; without a controller or data
    // the answer is false.
    return data && data->IsValid();
  }
  // Succeeds as soon as there is data to show, so an update before the first showing costs no
  // widget work.
  bool UpdateFromController() override { return GetController() && GetController()->GetData(); }
  void EnableControls(bool) override {}
  void FillFromData(CSXDlgData*) override {}
  void Show() override {
    CSXDialogController* controller = GetController();
    if (!controller) return;
    auto sheet = std::make_unique<CLMFormatSheetWindow>();
    CLMFormatSheetWindow* shown = sheet.get();
    // The sheet gets its owner before the controller sees it, so the controller's pointer has a
    // lasting target.
    Windows().push_back(std::move(sheet));
    // From here the controller addresses the real sheet, so its later calls bypass this object and
    // no second sheet is made. This object must survive the swap because its own Show() is still
    // running; it does, being owned by FormatSheetStandIn() and not by the controller.
    controller->SetDialog(shown);
    shown->Show();
  }
};

std::unique_ptr<CLMFormatSheetStandIn>& FormatSheetStandIn() {
  static std::unique_ptr<CLMFormatSheetStandIn> standIn;
  return standIn;
}

}  // namespace

void LMRegisterDialogs() {
  // The floating line form first; its window comes with the main frame's pane.
  SXRegisterController(lmdlg::kLineFormat, std::make_unique<CLMLineDlgController>());
  // Marked invalid at the start, since no selection has supplied any line values yet.
  if (auto* line = Controller<CLMLineDlgController>(lmdlg::kLineFormat))
    line->GetData()->SetValid(false);
  // Made before the controller, which is handed its address two lines below; it stays alive until
  // LMReleaseDialogs.
  FormatSheetStandIn() = std::make_unique<CLMFormatSheetStandIn>();
  auto format = std::make_unique<CLMFormatTopicDlgController>();
  format->SetDialog(FormatSheetStandIn().get());
  SXRegisterController(lmdlg::kTopicFormat, std::move(format));
  SXRegisterController(lmdlg::kHyperlink, std::make_unique<CLMHyperLinkDlgController>());
  if (auto* link = Controller<CLMHyperLinkDlgController>(lmdlg::kHyperlink)) {
    link->GetData()->SetValid(false);
    link->LoadEmails();
  }
  SXRegisterController(lmdlg::kTaskInfo, std::make_unique<CLMTaskInfoFloatDlgController>());
  // Registered without a window: LMShowFind makes one at the first opening. The document
  // properties controller below gets its window per showing, in LMShowDocumentProperties.
  SXRegisterController(kFindKey, std::make_unique<CLMFindDlgController>());
  if (auto* find = Controller<CLMFindDlgController>(kFindKey)) find->SetMatchView(&FindMatchView());
  SXRegisterController(kDocPropKey, std::make_unique<CLMDocPropDlgController>());
  RegisterModal<CLMDlgBackground, CLMBackgroundDlgController>(kBackgroundKey);
  RegisterModal<CLMDlgImExport, CLMImExportDlgController>(kImExportKey);
  RegisterModal<CLMDlgSort, CLMSortDlgController>(kSortKey);
  // The export code gets a plain pointer to a controller the factory owns, so LMReleaseDialogs
  // withdraws it before the controllers go.
  LMSetImageExportDialog(Controller<CLMImExportDlgController>(kImExportKey));
  // The outline and map exports use the same controller class under two keys, so each keeps its
  // own options.
  RegisterModal<CLMDlgHtmlExport, CLMHtmlExportDlgController>(lmdlg::kHtmlExportOutline);
  RegisterModal<CLMDlgHtmlExportAsMap, CLMHtmlExportDlgController>(lmdlg::kHtmlExportMap);
  RegisterModal<CLMDlgHtmlResult, CLMHtmlResultDlgController>(lmdlg::kHtmlResult);
  RegisterModal<CLMDlgOutlineExport, CLMOutlineExportDlgController>(kLMOutlineExportKey);
  RegisterModal<CLMDlgOutlineRTFExport, CLMOutlineRTFExportDlgController>(kLMOutlineRTFExportKey);
}

// Runs the options dialog and copies its fields into `choice`. A cancel returns before anything is
// copied, so the caller's values stay. A controller without a dialog still supplies its current
// data, and with no controller `choice` is untouched and the answer is true.
bool LMRunOutlineExportOptions(bool rtf, SLMOutlineExportChoice& choice) {
  auto* c =
      Controller<CLMOutlineExportDlgController>(rtf ? kLMOutlineRTFExportKey : kLMOutlineExportKey);
  CLMOutlineExportDlgData* d = c ? c->Data() : nullptr;
  if (d && c->GetDialog()) {
    // These presets are set before the dialog runs, so they apply anew at each opening: RTF starts
    // with formatting allowed and indents off, plain text with formatting off, whatever was chosen
    // last time.
    if (rtf) {
      d->formattingAllowed.SetValue(1);
      d->useIndents.SetValue(0);
    } else {
      // A text outline has no formatting to keep.
      d->includeFormatting.SetValue(0);
    }
    auto* window = dynamic_cast<QWidget*>(c->GetDialog());
    if (window) PlaceOverActiveWindow(window);
    if (!c->GetDialog()->RunModal()) return false;
  }
  if (d) {
    choice.indent = d->useIndents.GetValue() != 0;
    // Any value other than 1 falls back to 0, so the result stays within the two known characters.
    choice.indentChar = d->indentChar.GetValue() == 1 ? 1 : 0;
    choice.links = d->includeHyperlinks.GetValue() != 0;
    choice.notes = d->includeNotes.GetValue() != 0;
    choice.numbering = d->useNumeration.GetValue() != 0;
    choice.formatting = d->includeFormatting.GetValue() != 0;
  }
  return true;
}

void LMReleaseDialogs() {
  // Withdrawn first, so that no pointer to the export controller is left outside when the factory
  // lets go of it.
  LMSetImageExportDialog(nullptr);
  // The pointer is null if the main window has already taken the Find window with it or if Find
  // was not opened; deleting null does nothing.
  delete FindWindow().data();
  // The addresses are read from the controller, so they must be saved before ReleaseOwned() below.
  if (auto* link = Controller<CLMHyperLinkDlgController>(lmdlg::kHyperlink)) link->SaveEmails();
  // Destroys the modal windows and, if it was ever shown, the Format sheet. The controllers they
  // refer to still exist at this point.
  Windows().clear();
  FormatSheetStandIn().reset();
  CSXDialogFactory::Instance().ReleaseOwned();
}

CLMDlgLineFormat* LMCreateLineFormPane(QWidget* parent) {
  // Qt's parent owns the form; the controller only points to it. It is attached before being
  // filled because the form takes its values through the controller.
  auto* form = new CLMDlgLineFormat(parent);
  if (auto* line = Controller<CLMLineDlgController>(lmdlg::kLineFormat)) {
    line->SetDialog(form);
    form->UpdateFromController();
  }
  return form;
}

// A null document passes a null kernel and null pictures on to the controllers, so they are told
// that nothing is active instead of keeping the previous document.
void LMActivateDocument(CLMDocument* document) {
  CSXKernel* kernel = document ? document->GetKernel() : nullptr;
  if (auto* props = Controller<CLMDocPropDlgController>(kDocPropKey))
    props->LoadFromDocument(kernel);
  if (auto* background = Controller<CLMBackgroundDlgController>(kBackgroundKey))
    background->LoadFromDocument(kernel);
  if (auto* format = Controller<CLMFormatTopicDlgController>(lmdlg::kTopicFormat))
    format->SetCustomPictures(document ? document->GetCustomPictures() : nullptr);
  if (auto* web = Controller<CLMHtmlExportDlgController>(lmdlg::kHtmlExportMap)) {
    auto* pages =
        kernel ? GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager)
               : nullptr;
    // The preview bar is offered only from two entries up: a count of 1, or no kernel or manager,
    // turns it off.
    web->SetPreviewBar(pages && pages->GetListCount() > 1);
  }
}

bool LMShowFormatTopics(CLMIdeoraViewController& controller) {
  auto* format = Controller<CLMFormatTopicDlgController>(lmdlg::kTopicFormat);
  if (!format) return false;
  // The data is brought up to the current selection before the sheet opens, since the sheet fills
  // itself from that data when shown.
  controller.UpdateFloatingDialogs();
  if (CLMDocument* document = controller.GetDocument())
    format->SetCustomPictures(document->GetCustomPictures());
  format->ShowDialog();
  return true;
}

bool LMShowDocumentProperties(CLMDocument* document) {
  auto* props = Controller<CLMDocPropDlgController>(kDocPropKey);
  if (!props || !document) return false;
  // Reloaded at each opening, so the sheet starts from the document's present properties.
  props->LoadFromDocument(document->GetKernel());
  // The sheet exists while it is shown.
  CLMDlgDocProp sheet(QApplication::activeWindow());
  props->SetDialog(&sheet);
  sheet.RunModal();
  // The sheet is on the stack and dies at the return; the controller's pointer to it must be
  // cleared before that.
  props->SetDialog(nullptr);
  return true;
}

bool LMShowBackground(CLMDocument* document) {
  auto* background = Controller<CLMBackgroundDlgController>(kBackgroundKey);
  if (!background || !document) return false;
  // Loading comes before the window is placed and run, so the dialog opens on this document's
  // background. The result is true once it has been shown, whether or not it was accepted.
  background->LoadFromDocument(document->GetKernel());
  if (auto* window = dynamic_cast<QWidget*>(background->GetDialog())) PlaceOverActiveWindow(window);
  background->RunModal();
  return true;
}

// Runs in three stages: options, export, result dialog. Both dialogs must be registered before
// anything starts, so files are not written without a way to tell the outcome. True means the
// export was run; how it went is told by the result dialog.
bool LMExportWebPages(CLMDocument* document, bool asMap, const SXString& title) {
  auto* options = Controller<CLMHtmlExportDlgController>(asMap ? lmdlg::kHtmlExportMap
                                                               : lmdlg::kHtmlExportOutline);
  auto* result = Controller<CLMHtmlResultDlgController>(lmdlg::kHtmlResult);
  if (!document || !options || !result) return false;
  // The author and e-mail edits are the document's properties.
  if (auto* props = Controller<CLMDocPropDlgController>(kDocPropKey))
    props->LoadFromDocument(document->GetKernel());
  options->SetDefaultName(title);
  if (auto* window = dynamic_cast<QWidget*>(options->GetDialog())) PlaceOverActiveWindow(window);
  if (options->RunModal() != 1) return false;
  const CLMHtmlExportDlgData& data = *options->Data();
  // Override cursors are stacked, so this needs exactly one restore, and it comes before the
  // result dialog, which would otherwise show the wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const SLMWebExportResult written =
      asMap ? LMExportWebPagesAsMap(*document, data.map, data.GetFilePath())
            : LMExportWebPagesAsOutline(*document, data.outline, data.GetFilePath());
  QApplication::restoreOverrideCursor();
  result->SetResult(written);
  // The cast to the exact class is needed for SetUploadFolder; the title serves both as the
  // proposed name above and as the folder here.
  if (auto* window = dynamic_cast<CLMDlgHtmlResult*>(result->GetDialog())) {
    window->SetUploadFolder(title);
    PlaceOverActiveWindow(window);
  }
  result->RunModal();
  return true;
}

bool LMShowFind(CLMIdeoraViewController& controller) {
  auto* find = Controller<CLMFindDlgController>(kFindKey);
  if (!find) return false;
  if (!FindWindow()) {
    QWidget* owner = QApplication::activeWindow();
    // The active window may itself be a child, so its top-level window becomes the parent. With no
    // active window there is no parent, and LMReleaseDialogs deletes the Find window.
    FindWindow() = new CLMDlgFind(owner ? owner->window() : nullptr);
    find->SetDialog(FindWindow().data());
  }
  // Set at every call, since the window is reused and may last have searched another document or
  // page.
  find->SetContext(controller.GetDocument(), CLMViewManager::PageIdOf(controller.GetPage()));
  find->ShowDialog();
  return true;
}

void LMFindFollowPage(CLMIdeoraViewController* controller) {
  auto* find = Controller<CLMFindDlgController>(kFindKey);
  if (!find) return;
  CLMDocument* document = controller ? controller->GetDocument() : nullptr;
  const int32_t page = controller ? CLMViewManager::PageIdOf(controller->GetPage()) : -1;
  // Being told of the same page again must not restart a search in progress, so only a real change
  // gets as far as Reset(). No controller counts as a null document with page -1.
  if (document == find->GetDocument() && page == find->GetCurrentPageId()) return;
  find->SetContext(document, page);
  find->Reset();
}

void LMSetFindPaneHook(std::function<bool(int32_t, int32_t, int32_t)> hook) {
  FindMatchView().showInPane = std::move(hook);
}

CLMDlgHyperlink* LMCreateHyperlinkPane(QWidget* parent) {
  auto* form = new CLMDlgHyperlink(parent);
  if (auto* link = Controller<CLMHyperLinkDlgController>(lmdlg::kHyperlink)) {
    // Attach, then fill, as for the line form: the form reads its values through the controller.
    link->SetDialog(form);
    form->UpdateFromController();
  }
  return form;
}

bool LMShowSortTopics(CLMIdeoraViewController& controller) {
  auto* sort = Controller<CLMSortDlgController>(kSortKey);
  if (!sort) return false;
  if (auto* window = dynamic_cast<QWidget*>(sort->GetDialog())) PlaceOverActiveWindow(window);
  if (sort->RunModal() != 1) return false;
  // The dialog's data is turned into plain arguments only after acceptance; any answer but 1
  // leaves the page as it was.
  const SLMSortArguments args = LMSortArguments(*sort->Data());
  controller.SortTopics(args.kind, args.levels, args.backwards);
  return true;
}

CLMDlgTaskInfoFloat* LMCreateTaskInfoPane(QWidget* parent) {
  auto* form = new CLMDlgTaskInfoFloat(parent);
  if (auto* info = Controller<CLMTaskInfoFloatDlgController>(lmdlg::kTaskInfo)) {
    info->SetDialog(form);
    form->UpdateFromController();
  }
  return form;
}

void LMDeleteTaskInfo(CLMIdeoraViewController& controller) {
  auto* info = Controller<CLMTaskInfoFloatDlgController>(lmdlg::kTaskInfo);
  if (!info) return;
  // The controller's data must describe the current selection before ClearTaskInfo() works on it.
  controller.UpdateFloatingDialogs();
  info->ClearTaskInfo();
}

void LMRemoveSymbols(CLMIdeoraViewController& controller) {
  auto* info = Controller<CLMTaskInfoFloatDlgController>(lmdlg::kTaskInfo);
  // A named local lasts to the end of the function, so the completion reset and the symbol removal
  // fall inside the same command frame and are undone together. An unnamed temporary would end on
  // this line.
  const CLMCommandFrame step(controller.GetDocument());
  if (info) {
    controller.UpdateFloatingDialogs();
    // A progress symbol stands for the completion: it goes with the symbol.
    info->ResetCompletion();
  }
  // Runs even without the task information controller; then only the symbols go and the completion
  // is left alone.
  controller.RemoveSymbols();
}
