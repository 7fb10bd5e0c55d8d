// The main frame's panes that follow the current page and its selection.
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "dialogs/panes/CLMPaneDlgControllers.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "mapedit/views/CLMViewManager.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/LMDialogWiring.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/CWLMDocumentWrap.h"
#include "shell/panes/CLMClipartView.h"
#include "shell/panes/CLMIconView.h"
#include "shell/panes/CLMPageView.h"
#include "shell/panes/CLMPopupMenus.h"
#include "shell/panes/CLMTextNoteView.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CLMActionBinder.h"
#include "shell/platform/CMainFrame.h"
#include "view/platform/CWSXViewWin.h"

namespace {

// The window of a map, or null.
QMdiSubWindow* WindowOf(QMdiArea* mdi, const CLMDocument* document) {
  // The first match wins and subWindowList runs in creation order by default, so a document with
  // several windows is represented by its oldest one, whatever page that window shows.
  for (QMdiSubWindow* sub : mdi->subWindowList()) {
    auto* child = dynamic_cast<CChildFrame*>(sub->widget());
    if (child != nullptr && child->GetDocument()->GetLMDocument() == document) return sub;
  }
  return nullptr;
}

// Takes null, so it can wrap WindowOf directly; a subwindow whose widget is not a CChildFrame
// gives null as well.
CChildFrame* ChildOf(QMdiSubWindow* sub) {
  return sub != nullptr ? dynamic_cast<CChildFrame*>(sub->widget()) : nullptr;
}
}  // namespace

// Looked up afresh on each call, from the active window to its page and then by page id in the
// document's view manager. Nothing is cached, so a caller gets the controller of whatever page is
// shown at that moment.
CLMIdeoraViewController* CMainFrame::CurrentPageController() const {
  CChildFrame* child = ActiveChild();
  if (child == nullptr || child->GetPage() == nullptr) return nullptr;
  CLMDocument* document = child->GetDocument()->GetLMDocument();
  CLMViewManager* views = document != nullptr ? CLMViewManager::Of(*document) : nullptr;
  return views != nullptr ? views->GetController(CLMViewManager::PageIdOf(child->GetPage()))
                          : nullptr;
}

// Needs binder_, mdi_ and the docks 4000 to 4004 and 4006 in place, since their pointers are used
// unchecked. Run it once per frame: a second run would add another refresh listener and another
// activation handler.
void CMainFrame::InstallPanes() {
  popupMenus_ = std::make_unique<CWLPPopupMenuController>(binder_, this);
  SetPopupMenuController(popupMenus_.get());
  CLMApplication* application = GetLMApplication();
  // Leaving here also skips the Pages dock, the refresh listener and the activation handler. The
  // pane pointers then stay null, which is why UpdatePanes tests each one.
  if (application == nullptr) return;  // the panes keep their placeholders
  LMControllerSource source = [this] { return CurrentPageController(); };

  notePane_ = new CLMTextNoteView(application, source);
  Pane(4003)->setWidget(notePane_);
  symbolPane_ = new CLMIconView(application, source);
  // The picture store gets the new set first, then the viewport of each open map is scheduled for
  // repainting. OnPreferences calls this same hook when the symbol style changes there.
  symbolPane_->onSetChanged = [this, application](int32_t set) {
    application->GetPictures().SetSymbolSet(set);
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
      if (auto* child = dynamic_cast<CChildFrame*>(sub->widget())) {
        if (child->GetMapView() != nullptr) child->GetMapView()->viewport()->update();
      }
    }
  };
  Pane(4002)->setWidget(symbolPane_);
  clipartPane_ = new CLMClipartView(application, source);
  Pane(4004)->setWidget(clipartPane_);
  LMInstallLineFormPane(Pane(4000));
  LMInstallHyperlinkPane(Pane(4006));
  LMInstallTaskInfoPane(Pane(4001));
  // Place 2 is the text note, 3 the hyperlink pane and 4 the task info pane; another place returns
  // false. For the note the order matters: UpdatePanes skips a hidden pane, so its text is loaded
  // here before start and end are selected in it.
  LMSetFindPanes([this](int32_t place, int32_t start, int32_t end) {
    if (place == 3) return LMShowHyperlinkMatch(Pane(4006), start, end);
    if (place == 4) return LMShowTaskInfoMatch(Pane(4001), start, end);
    if (place != 2 || notePane_ == nullptr) return false;
    Pane(4003)->show();
    Pane(4003)->raise();
    notePane_->UpdateFromController();
    return notePane_->SetTextSelection(start, end);
  });

  CLMPageView::Hooks hooks;
  hooks.documents = [this] {
    std::vector<std::pair<CLMDocument*, QString>> list;
    for (const auto& doc : manager_->Documents()) {
      if (doc->GetLMDocument() != nullptr) {
        list.emplace_back(doc->GetLMDocument(), doc->GetTitleWithoutExtension());
      }
    }
    return list;
  };
  hooks.active = [this]() -> CLMDocument* {
    CChildFrame* child = ActiveChild();
    return child != nullptr ? child->GetDocument()->GetLMDocument() : nullptr;
  };
  // Reports the page of the one window WindowOf finds. isPageOpen below asks the document's wrap
  // instead, so a page can count as open without being the one reported here.
  hooks.shownPage = [this](CLMDocument* document) -> ILPProject* {
    CChildFrame* child = ChildOf(WindowOf(mdi_, document));
    return child != nullptr ? child->GetPage() : nullptr;
  };
  hooks.showPage = [this](CLMDocument* document, ILPProject* page) { ShowPage(document, page); };
  hooks.isPageOpen = [this](CLMDocument* document, ILPProject* page) {
    CChildFrame* child = ChildOf(WindowOf(mdi_, document));
    return child != nullptr && child->GetDocument()->GetWrap()->FindWindowOfPage(
                                   CLMViewManager::PageIdOf(page)) != nullptr;
  };
  pagePane_ = new CLMPageView(std::move(hooks));
  if (auto* pageList =
          CSXDialogFactory::Instance().GetControllerAs<CLMPageViewDlgController>(lmdlg::kPageView))
    pageList->SetRedraw([pane = QPointer<CLMPageView>(pagePane_)] {
      // The callback is held by the dialog factory's controller and may outlast the pane. QPointer
      // turns null when the pane is deleted, and the redraw then does nothing.
      if (pane) pane->RedrawPages();
    });
  auto* pages = new QDockWidget(QStringLiteral("Pages"), this);
  // Gives "Pane4005". QMainWindow's saveState and restoreState match docks by object name, so a
  // changed name would no longer match a stored layout.
  pages->setObjectName(QStringLiteral("Pane%1").arg(kPagesPane));
  pages->setWidget(pagePane_);
  pages->setMinimumWidth(250);  // one thumbnail of 200 with its margins
  addDockWidget(Qt::LeftDockWidgetArea, pages);
  panes_[kPagesPane] = pages;

  // The panes follow the selection and the active window after what the user did.
  binder_->AddRefreshListener([this] { UpdatePanes(); });
  // The signal passes null when no subwindow is active, and the dialogs are then told there is no
  // document. They switch document before UpdatePanes hands them the page.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    CChildFrame* child = ChildOf(sub);
    LMDialogsFollowDocument(child != nullptr ? child->GetDocument()->GetLMDocument() : nullptr);
    UpdatePanes();
  });
}

// Reuses the document's existing window instead of opening another, and does nothing when the
// document has no window or the page is null.
void CMainFrame::ShowPage(CLMDocument* document, ILPProject* page) {
  QMdiSubWindow* sub = WindowOf(mdi_, document);
  CChildFrame* child = ChildOf(sub);
  if (child == nullptr || page == nullptr) return;
  if (mdi_->activeSubWindow() != sub) mdi_->setActiveSubWindow(sub);
  // The page is already on screen, and if the window had to be activated, the activation handler
  // has refreshed the panes.
  if (child->GetPage() == page) return;
  CWLMDocumentWrap* wrap = child->GetDocument()->GetWrap();
  // The wrap drops the child's tie to its old page before the child is attached under the new
  // page's id. The reverse order would have ForgetWindow act on the new tie.
  wrap->ForgetWindow(child);
  wrap->AttachPageWindow(CLMViewManager::PageIdOf(page), page, child);
  // Swapping the page inside a window raises no activation signal, and a refresh from the
  // activation above still saw the old page.
  UpdatePanes();
}

void CMainFrame::UpdatePanes() {
  // Called with null too, so the dialogs learn that no page is current; LMFollowSelection takes a
  // reference and is called only when there is a controller.
  LMDialogsFollowPage(CurrentPageController());
  // The Line & Fill pane and the other floating forms learn of the selection from the map.
  if (CLMIdeoraViewController* controller = CurrentPageController()) LMFollowSelection(*controller);
  // Hidden panes are skipped to save work, so they keep their old contents until an update finds
  // them visible.
  if (notePane_ != nullptr && notePane_->isVisible()) notePane_->UpdateFromController();
  if (symbolPane_ != nullptr && symbolPane_->isVisible()) symbolPane_->UpdateFromController();
  if (clipartPane_ != nullptr && clipartPane_->isVisible()) clipartPane_->UpdateFromController();
  // The thumbnails follow the pages' changes by themselves.
  if (pagePane_ != nullptr && pagePane_->isVisible()) pagePane_->UpdateFromController();
}
