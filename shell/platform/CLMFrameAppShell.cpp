/*
 * Carries out on the main window what the application services ask for through the installed
 * shell. The constructor installs this object and keeps the one it displaces, and the destructor
 * puts that one back. Following a link runs from the document to its view manager, the page's
 * controller and its drawing canvas, and ends with the keyboard focus on the map. The choosers
 * turn a cancelled dialog into an empty optional.
 */
#include "shell/platform/CLMFrameAppShell.h"

#include <QDockWidget>
#include <QFileDialog>

#include "dialogs/hyperlink/CLMHyperLinkDlgController.h"
#include "dialogs/platform/CLMDlgHyperlink.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "document/CLMDocument.h"
#include "framework/dialogs/CSXDialogFactory.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CMainFrame.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"

namespace {

// These ids must match the pane rows in CMainFrame.cpp, where 4001 is Task Info and 4003 is Note.
// With an id that has no pane, ShowPane does nothing.
constexpr int32_t kTaskInfoPane = 4001;
constexpr int32_t kNotePane = 4003;

}  // namespace

CLMFrameAppShell::CLMFrameAppShell(CMainFrame& frame)
    : frame_(frame), previous_(LMSetAppShell(this)) {}

CLMFrameAppShell::~CLMFrameAppShell() {
  LMSetAppShell(previous_);
}

// A null topic stands for the page's root branch. The page is shown before its controller is
// looked up, so it stays in front even when a later step finds nothing to select.
void CLMFrameAppShell::ShowTopic(ILMMapDocument& document, ILPProject* page, ILMBranchPos* topic) {
  auto* map = dynamic_cast<CLMDocument*>(&document);
  CLMViewManager* views = map ? CLMViewManager::Of(*map) : nullptr;
  if (!views || !page) return;
  frame_.ShowPage(map, page);
  CLMIdeoraViewController* controller = views->GetController(CLMViewManager::PageIdOf(page));
  CLMIdeoraDrawManager* canvas = controller ? controller->GetDrawManager() : nullptr;
  if (!canvas) return;
  if (!topic) {
    auto* branches =
        GetManagerAs<CLMBranchManager>(*map->GetKernel()->GetObjectManager(), ll_LMBranchManager);
    topic = branches ? branches->GetRootBranchPos(page) : nullptr;
  }
  ILMTopicDrawing* drawing = topic ? controller->FindTopicDrawing(topic) : nullptr;
  // Checked before the selection is touched: a topic with no visible drawing leaves the old
  // selection as it was.
  if (!drawing || !drawing->AsDrawing()->IsVisible()) return;
  canvas->DeselectAll();
  canvas->Select(drawing->AsDrawing());
  canvas->ScrollDrawingIntoView(drawing->AsDrawing(), true);
  controller->SyncOutlineSelection();
  controller->UpdateFloatingDialogs();
  // The keys go on to the map, where the topic now is.
  if (CChildFrame* child = frame_.ActiveChild(); child && child->GetMapView())
    child->GetMapView()->setFocus(Qt::OtherFocusReason);
}

std::optional<SXString> CLMFrameAppShell::ChooseFile() {
  const QString path = QFileDialog::getOpenFileName(&frame_, QStringLiteral("Choose File"),
                                                    QString(), QStringLiteral("All Files (*)"));
  if (path.isEmpty()) return std::nullopt;
  return FromQString(path);
}

std::optional<SXString> CLMFrameAppShell::ChooseFolder() {
  const QString path = QFileDialog::getExistingDirectory(&frame_, QStringLiteral("Choose Folder"));
  if (path.isEmpty()) return std::nullopt;
  return FromQString(path);
}

std::optional<int32_t> CLMFrameAppShell::ChooseTopic(ILMMapDocument& document, int32_t currentId) {
  // A negative result means no choice, so 0 still counts as a topic id.
  const int32_t chosen = LMChooseTopic(document.GetDocumentKernel(), currentId, &frame_);
  if (chosen < 0) return std::nullopt;
  return chosen;
}

void CLMFrameAppShell::RefreshHyperlinkDialog() {
  if (auto* link = CSXDialogFactory::Instance().GetControllerAs<CLMHyperLinkDlgController>(
          lmdlg::kHyperlink))
    link->RefreshFromSelection();
}

void CLMFrameAppShell::ShowTextNotePane() {
  ShowPane(kNotePane);
}

void CLMFrameAppShell::ShowTaskInfoPane() {
  ShowPane(kTaskInfoPane);
}

// Unlike the main window's toggle command, this leaves an open pane open and does not ask for the
// focus. Note and Task Info share one tab group, so show() alone could leave the pane behind the
// other tab; raise() brings it forward.
void CLMFrameAppShell::ShowPane(int32_t paneId) {
  if (QDockWidget* pane = frame_.Pane(paneId)) {
    pane->show();
    pane->raise();
  }
}
