#include "view/platform/CSXRichEditWnd.h"
#include "shell/platform/CMainFrame.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/app/LMFtpWiring.h"
#include "shell/commands/CLMCommandCatalogue.h"
#include "shell/commands/CLMFrameCommands.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/document/CWLMDocument.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CLMActionBinder.h"
#include "shell/platform/CLMToolbarButtonStates.h"
#include "shell/platform/CLMCommandBarControls.h"
#include "shell/platform/CLMFrameAppShell.h"
#include "shell/panes/CLMPopupMenus.h"
#include "view/platform/CWSXViewWin.h"

namespace {
const QString kSettings = QStringLiteral("Settings");
const QString kLayout = QStringLiteral("NormalLayout");

struct PaneRow {
  int32_t paneId;
  int32_t commandId;
  const char* title;
  bool checked;  // the View > Dialogs entry shows a check while the pane is open
};
constexpr PaneRow kPanes[] = {
    {4000, lmcmd::kPaneLineFill, "Line & Fill", true},
    {4001, lmcmd::kPaneTaskInfo, "Task Info", false},
    {4002, lmcmd::kPaneSymbols, "Symbols", true},
    {4003, lmcmd::kPaneNote, "Note", false},
    {4004, lmcmd::kPaneCliparts, "Cliparts", true},
    {4006, lmcmd::kPaneHyperlink, "Link", true},
};
// Fields the user types into keep their plain keys (Enter, Tab, Del, letters, F-keys).
bool IsTextEntry(const QWidget* w) {
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
      qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
      qobject_cast<const CSXRichEditWnd*>(w)) {
    return true;
  }
  const auto* combo = qobject_cast<const QComboBox*>(w);
  return combo != nullptr && combo->isEditable();
}

// The map and outline views, or a window inside one.
bool InViewHost(const QWidget* w) {
  for (; w != nullptr; w = w->parentWidget()) {
    if (dynamic_cast<const CWSXViewWin*>(w) != nullptr) return true;
  }
  return false;
}

const PaneRow* PaneOfCommand(int32_t id) {
  for (const PaneRow& row : kPanes) {
    if (row.commandId == id) return &row;
  }
  return nullptr;
}
}  // namespace

SX_BEGIN_COMMAND_TABLE(CMainFrame, CSXResponder)
SX_ON_COMMAND(lmcmd::kPaneLineFill, OnTogglePane)
SX_ON_COMMAND(lmcmd::kPaneTaskInfo, OnTogglePane)
SX_ON_COMMAND(lmcmd::kPaneSymbols, OnTogglePane)
SX_ON_COMMAND(lmcmd::kPaneNote, OnTogglePane)
SX_ON_COMMAND(lmcmd::kPaneCliparts, OnTogglePane)
SX_ON_COMMAND(lmcmd::kPaneHyperlink, OnTogglePane)
SX_ON_UPDATE(lmcmd::kPaneLineFill, OnUpdatePane)
SX_ON_UPDATE(lmcmd::kPaneTaskInfo, OnUpdatePane)
SX_ON_UPDATE(lmcmd::kPaneSymbols, OnUpdatePane)
SX_ON_UPDATE(lmcmd::kPaneNote, OnUpdatePane)
SX_ON_UPDATE(lmcmd::kPaneCliparts, OnUpdatePane)
SX_ON_UPDATE(lmcmd::kPaneHyperlink, OnUpdatePane)
SX_ON_COMMAND(lmcmd::kCloseAll, OnCloseAll)
SX_ON_UPDATE(lmcmd::kCloseAll, OnUpdateCloseAll)
SX_ON_COMMAND(lmcmd::kNextWindow, OnNextWindow)
SX_ON_COMMAND(lmcmd::kNextWindowTab, OnNextWindow)
SX_ON_COMMAND(lmcmd::kCloseFrame, OnCloseFrame)
// Workspace themes.
SX_ON_COMMAND_RANGE(lmcmd::kThemeFirst, lmcmd::kThemeLast, OnTheme)
SX_ON_UPDATE_RANGE(lmcmd::kThemeFirst, lmcmd::kThemeLast, OnUpdateTheme)
SX_ON_COMMAND(lmcmd::kPreferences, OnPreferences)
SX_ON_COMMAND(lmcmd::kWindowList, OnWindowList)
SX_END_COMMAND_TABLE()

CMainFrame::CMainFrame(CWLMDocumentManager* manager, CQVIdeoraApp* app)
    : manager_(manager), app_(app), router_([this] {
        std::vector<CSXResponder*> chain;
        if (CChildFrame* child = ActiveChild()) {
          chain.push_back(child->Commands());
          chain.push_back(child);
          chain.push_back(child->GetDocument());
        }
        chain.push_back(this);
        chain.push_back(controls_);
        chain.push_back(app_);
        return chain;
      }) {
  setObjectName(QStringLiteral("MainFrame"));
  setWindowTitle(QString::fromLatin1(kTitle));
  // The program carries its icon as a resource; the library alone (tests) has none.
  const QString icon = QStringLiteral(":/ideora/icons/ideora.svg");
  if (QFile::exists(icon)) setWindowIcon(QIcon(icon));
  resize(1024, 720);
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("MdiArea"));
  setCentralWidget(mdi_);
  binder_ = new CLMActionBinder(&router_, this);
  // Whether the map is that deep or has folded topics costs a walk over it: asked when the menu
  // that shows these opens.
  binder_->SetMenuOnly({lmcmd::kLevel1, lmcmd::kLevel2, lmcmd::kLevel3, lmcmd::kLevelShowAll});
  binder_->SetShortcuts(CLMCommandCatalogue::ResolveShortcuts([](int32_t id) {
    return CLMCommandRouter::TableHandles(CLMFrameCommands::Table(), id) ||
           CLMCommandRouter::TableHandles(CChildFrame::Table(), id) ||
           CLMCommandRouter::TableHandles(CWLMDocument::Table(), id) ||
           CLMCommandRouter::TableHandles(CMainFrame::Table(), id) ||
           CLMCommandRouter::TableHandles(CLMCommandBarControls::Table(), id) ||
           CLMCommandRouter::TableHandles(CQVIdeoraApp::Table(), id);
  }));
  controls_ = new CLMCommandBarControls(this, &router_, binder_, [this] { return ActiveChild(); });
  BuildMenus();
  BuildToolbars();
  binder_->CreateKeyOnlyActions();
  BuildPanes();
  statusBar()->showMessage(QStringLiteral("Ready"));
  zoomLabel_ = new QLabel(QStringLiteral("100%"), this);
  statusBar()->addPermanentWidget(zoomLabel_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    if (CChildFrame* child = ActiveChild()) {
      zoomLabel_->setText(QStringLiteral("%1%").arg(child->GetZoom()));
    }
    FollowBrainstorming();
    binder_->Refresh();
  });
  qApp->installEventFilter(this);
  setAcceptDrops(true);
  appShell_ = std::make_unique<CLMFrameAppShell>(*this);
  manager_->SetWindows(this);
  manager_->onChanged = [this] { UpdateDocumentState(); };
  app_->onExit = [this] { close(); };
  app_->onStartBrainstorming = [this] { router_.Execute(lmcmd::kBrainstorming); };
  LMInstallFtpCommands(this, app_);
  UpdateDocumentState();
  ApplyTheme(CLMShellSettings::ReadInt(kSettings, QStringLiteral("Theme"), kDefaultTheme));
  if (theme_ < 0) ApplyTheme(kDefaultTheme);  // a stored value out of range
}

CMainFrame::~CMainFrame() {
  // Nothing may route commands into the half-destroyed frame while Qt tears the windows down.
  qApp->removeEventFilter(this);
  appShell_.reset();
  disconnect(mdi_, nullptr, this, nullptr);
  delete binder_;
  binder_ = nullptr;
  for (const auto& doc : manager_->Documents()) doc->onStateChanged = nullptr;
  manager_->onChanged = nullptr;
  manager_->SetWindows(nullptr);
  app_->onExit = nullptr;
  app_->onStartBrainstorming = nullptr;
  LMRemoveFtpCommands(app_);
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    sub->removeEventFilter(this);
    delete sub;
  }
  RestoreNativeLook();
}

void CMainFrame::BuildMenus() {
  for (const LMMenuItem& top : CLMCommandCatalogue::MenuBar()) {
    QMenu* menu = menuBar()->addMenu(QString::fromStdString(top.text));
    menu->setObjectName(QString::fromStdString(top.text).remove(QLatin1Char('&')) +
                        QStringLiteral("Menu"));
    BuildMenu(menu, top.children);
    if (top.documentOnly) documentMenus_.push_back(menu);
    // Checked once the closing is over: moving to the next menu with an arrow opens it first.
    connect(menu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { LeaveMenuBar(); }); });
  }
}

void CMainFrame::LeaveMenuBar() {
  QMenuBar* bar = menuBar();
  for (QAction* action : bar->actions()) {
    if (action->menu() != nullptr && action->menu()->isVisible()) return;
  }
  // Esc takes the menu bar out of its keyboard mode (after Esc in a menu or a second click on
  // a title it keeps the keys) and gives them back to the widget that had them.
  if (bar->activeAction() != nullptr || bar->hasFocus()) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(bar, &escape);
  }
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus != bar) return;
  if (CChildFrame* child = ActiveChild()) {
    QWidget* map = child->GetMapView();
    QWidget* view = map != nullptr && map->isVisible() ? map : child->GetOutlineHost();
    if (view != nullptr) view->setFocus(Qt::OtherFocusReason);
  }
}

void CMainFrame::BuildMenu(QMenu* menu, const std::vector<LMMenuItem>& items) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { binder_->RefreshMenu(menu); });
  for (const LMMenuItem& item : items) {
    if (item.id == LMMenuItem::kSeparator) {
      menu->addSeparator();
    } else if (item.id == LMMenuItem::kPopup) {
      BuildMenu(menu->addMenu(QString::fromStdString(item.text)), item.children);
    } else if (item.id == LMMenuItem::kRecentFiles) {
      for (int32_t id = lmcmd::kFileMruFirst; id <= lmcmd::kFileMruLast; ++id) {
        menu->addAction(binder_->Action(id));
      }
    } else {
      menu->addAction(binder_->Action(item.id));
    }
  }
}

void CMainFrame::BuildToolbars() {
  const std::map<int32_t, QStyle::StandardPixmap> icons = {
      {lmcmd::kFileNew, QStyle::SP_FileIcon},
      {lmcmd::kFileOpen, QStyle::SP_DialogOpenButton},
      {lmcmd::kFileSave, QStyle::SP_DialogSaveButton},
      {lmcmd::kEditUndo, QStyle::SP_ArrowBack},
      {lmcmd::kEditRedo, QStyle::SP_ArrowForward},
      {lmcmd::kEditDelete, QStyle::SP_TrashIcon},
      {lmcmd::kTopicMovePrevious, QStyle::SP_ArrowUp},
      {lmcmd::kTopicMoveNext, QStyle::SP_ArrowDown},
      {lmcmd::kTopicOutdent, QStyle::SP_ArrowLeft},
      {lmcmd::kTopicIndent, QStyle::SP_ArrowRight},
  };
  toolbarStates_ = new CLMToolbarButtonStates(this);
  for (const auto& bar : CLMCommandCatalogue::Toolbars()) {
    // Three rows: Main and View, Format, then the rest.
    if (bar.objectName == std::string_view("FormatToolbar") ||
        bar.objectName == std::string_view("TimerToolbar")) {
      addToolBarBreak();
    }
    QToolBar* toolbar = addToolBar(QString::fromLatin1(bar.name));
    toolbar->setObjectName(QString::fromLatin1(bar.objectName));
    toolbar->setIconSize(QSize(24, 24));
    for (int32_t id : bar.ids) {
      if (id == 0) {
        toolbar->addSeparator();
        continue;
      }
      if (QWidget* control = controls_->CreateControl(id, toolbar)) {
        toolbar->addWidget(control);
        continue;
      }
      QAction* action = binder_->Action(id);
      auto icon = icons.find(id);
      if (icon != icons.end() && action->icon().isNull()) {
        action->setIcon(style()->standardIcon(icon->second));
      }
      toolbar->addAction(action);
    }
    toolbarStates_->Watch(toolbar);
  }
}

void CMainFrame::BuildPanes() {
  for (const PaneRow& row : kPanes) {
    auto* dock = new QDockWidget(QString::fromLatin1(row.title), this);
    dock->setObjectName(QStringLiteral("Pane%1").arg(row.paneId));
    // The panes' own contents come with their controllers; until then each says what it is
    // and that it is not built yet.
    auto* placeholder = new QLabel(
        QStringLiteral("%1\n\nNot built yet.").arg(QString::fromLatin1(row.title)), dock);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setEnabled(false);
    dock->setWidget(placeholder);
    dock->setMinimumWidth(200);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    panes_[row.paneId] = dock;
  }
  splitDockWidget(panes_[4000], panes_[4001], Qt::Vertical);
  tabifyDockWidget(panes_[4000], panes_[4002]);
  tabifyDockWidget(panes_[4002], panes_[4004]);
  tabifyDockWidget(panes_[4004], panes_[4006]);
  tabifyDockWidget(panes_[4001], panes_[4003]);
  panes_[4000]->raise();
  panes_[4001]->raise();
  InstallPanes();
}

QDockWidget* CMainFrame::Pane(int32_t paneId) const {
  auto it = panes_.find(paneId);
  return it == panes_.end() ? nullptr : it->second;
}

void CMainFrame::RestoreWindowPlacement() {
  // Qt's geometry restore keeps the window on a screen that exists.
  if (auto geometry = CLMShellSettings::ReadBlock(kSettings, QStringLiteral("Window Position"))) {
    restoreGeometry(*geometry);
  }
  if (auto state = CLMShellSettings::ReadBlock(kLayout, QStringLiteral("State"))) {
    restoreState(*state);
  }
  show();
}

void CMainFrame::SaveWindowPlacement() {
  CLMShellSettings::WriteBlock(kSettings, QStringLiteral("Window Position"), saveGeometry());
  CLMShellSettings::WriteBlock(kLayout, QStringLiteral("State"), saveState());
}

CChildFrame* CMainFrame::ActiveChild() const {
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  if (sub == nullptr) {
    const auto list = mdi_->subWindowList();
    if (!list.isEmpty()) sub = list.last();
  }
  return sub != nullptr ? dynamic_cast<CChildFrame*>(sub->widget()) : nullptr;
}

void CMainFrame::UpdateWindowTitle(QMdiSubWindow* sub, CChildFrame* child) {
  CWLMDocument* doc = child->GetDocument();
  sub->setWindowTitle(doc->GetTitle() + QStringLiteral("[*]"));
  sub->setWindowModified(doc->IsModified());
}

ILMPageWindow* CMainFrame::CreateDocumentWindow(CWLMDocument* document) {
  auto* child = new CChildFrame(document, app_->Preferences().defaultView);
  child->setObjectName(QStringLiteral("DocumentWindow"));
  QMdiSubWindow* sub = mdi_->addSubWindow(child);
  // The keyboard table binds the window keys (Ctrl+W, Ctrl+F4 close through it); the same keys
  // on the window's own menu would make them ambiguous, so that neither fired.
  if (QMenu* system = sub->systemMenu()) {
    for (QAction* action : system->actions()) action->setShortcuts({});
  }
  sub->installEventFilter(this);
  UpdateWindowTitle(sub, child);
  document->onStateChanged = [this, sub, child] {
    UpdateWindowTitle(sub, child);
    if (ActiveChild() == child) setWindowFilePath(child->GetDocument()->GetPathName());
  };
  child->onZoomText = [this, child](const QString& text) {
    if (ActiveChild() == child) zoomLabel_->setText(text);
  };
  // Closing the window closes its map, after the question for unsaved changes; the document
  // takes its windows with it.
  child->onCloseRequest = [this, child] { manager_->CloseDocument(child->GetDocument()); };
  sub->showMaximized();
  mdi_->setActiveSubWindow(sub);
  return child;
}

void CMainFrame::DestroyDocumentWindows(CWLMDocument* document) {
  // The window to come forward is the one that was active before, read while the history still
  // has it: deleting the active window lets the area pick one of its own.
  auto ofDocument = [document](QMdiSubWindow* sub) {
    auto* child = dynamic_cast<CChildFrame*>(sub->widget());
    return child != nullptr && child->GetDocument() == document;
  };
  QPointer<QMdiSubWindow> next;
  for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::ActivationHistoryOrder)) {
    if (!ofDocument(sub)) next = sub;
  }
  bool maximized = false;
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (!ofDocument(sub)) continue;
    auto* child = static_cast<CChildFrame*>(sub->widget());
    maximized = maximized || sub->isMaximized();
    sub->removeEventFilter(this);
    document->onStateChanged = nullptr;
    child->UnbindPage();
    delete sub;
  }
  // The window that comes forward takes the closed one's maximised state, as it does when it is
  // activated by hand.
  if (next != nullptr) {
    if (maximized && !next->isMaximized()) next->showMaximized();
    mdi_->setActiveSubWindow(next);
  }
  binder_->Refresh();
}

void CMainFrame::ActivateDocumentWindow(CWLMDocument* document) {
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    auto* child = dynamic_cast<CChildFrame*>(sub->widget());
    if (child != nullptr && child->GetDocument() == document) mdi_->setActiveSubWindow(sub);
  }
}

ILMPageWindow* CMainFrame::ActivePageWindow() {
  return ActiveChild();
}

bool CMainFrame::FilterKey(QKeyEvent* event) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus->window() != this) return false;
  const bool inView = InViewHost(focus);
  if (event->type() == QEvent::ShortcutOverride) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // F2 ends an in-place edit from a rich-text field, so it still reaches the keyboard table.
    const bool richF2 = event->key() == Qt::Key_F2 && qobject_cast<QTextEdit*>(focus) != nullptr;
    // An in-place editor inside a view keeps its keys too: Enter stores the topic's text
    // instead of adding a topic.
    if (IsTextEntry(focus) && plain && !richF2) {
      event->accept();
      return true;
    }
    return false;
  }
  // The space bar held over a map or outline view scrolls with the hand; an in-place editor
  // inside the view types it.
  if (inView && !IsTextEntry(focus) && event->key() == Qt::Key_Space && !event->isAutoRepeat() &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    if (CChildFrame* child = ActiveChild()) {
      child->SetHandScroll(event->type() == QEvent::KeyPress);
      return true;
    }
  }
  return false;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress ||
      event->type() == QEvent::KeyRelease) {
    // Each key event reaches the filter once per object on its way up; only the first counts.
    if (watched == QApplication::focusWidget() || watched == QApplication::focusObject()) {
      if (FilterKey(static_cast<QKeyEvent*>(event))) return true;
    }
    return false;
  }
  if (event->type() == QEvent::Close) {
    auto* sub = qobject_cast<QMdiSubWindow*>(watched);
    auto* child = sub != nullptr ? dynamic_cast<CChildFrame*>(sub->widget()) : nullptr;
    if (child != nullptr) {
      // The window's own close buttons (its title bar, the menu bar's corner while maximised)
      // send this from their click, and they go with the window: the map is closed once the
      // click is over, once however often the button was hit.
      event->ignore();
      if (!sub->property("closing").toBool()) {
        sub->setProperty("closing", true);
        QTimer::singleShot(0, sub, [this, window = QPointer<QMdiSubWindow>(sub), child] {
          manager_->CloseDocument(child->GetDocument());
          if (window) window->setProperty("closing", false);  // the closing was cancelled
        });
      }
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateDocumentState() {
  const bool open = !manager_->Documents().empty();
  for (QMenu* menu : documentMenus_) menu->menuAction()->setVisible(open);
  const QStringList& recent = manager_->Recent().Entries();
  for (int i = 0; i < CLMRecentFiles::kSize; ++i) {
    QAction* action = binder_->Action(lmcmd::kFileMruFirst + i);
    const bool used = i < recent.size();
    action->setVisible(used);
    if (used) {
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(recent[i]).fileName()));
      action->setStatusTip(recent[i]);
    }
  }
  binder_->Refresh();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr || !data->hasUrls()) return;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr) return;
  // Only local files, each by its full path; anything else in the drop is ignored.
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) app_->OpenFile(url.toLocalFile());
  }
  event->acceptProposedAction();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (EndBrainstormingOnClose()) {
    event->ignore();
    return;
  }
  if (!manager_->CloseAll()) {
    event->ignore();
    return;
  }
  SaveWindowPlacement();
  event->accept();
}

void CMainFrame::OnTogglePane(int32_t id) {
  const PaneRow* row = PaneOfCommand(id);
  QDockWidget* dock = row != nullptr ? Pane(row->paneId) : nullptr;
  if (dock == nullptr) return;
  if (dock->isVisible()) {
    dock->close();
  } else {
    dock->show();
    dock->raise();
    dock->setFocus();
  }
}

void CMainFrame::OnUpdatePane(CSXCmdUI* ui) {
  const PaneRow* row = PaneOfCommand(ui->GetId());
  QDockWidget* dock = row != nullptr ? Pane(row->paneId) : nullptr;
  ui->Enable(dock != nullptr);
  ui->SetCheck(row != nullptr && row->checked && dock != nullptr && dock->isVisible()
                   ? CSXCmdUI::kChecked
                   : CSXCmdUI::kUnchecked);
}

void CMainFrame::OnCloseAll() {
  manager_->CloseAll();
}

void CMainFrame::OnUpdateCloseAll(CSXCmdUI* ui) {
  ui->Enable(ActiveChild() != nullptr);
}

void CMainFrame::OnNextWindow() {
  mdi_->activateNextSubWindow();
}

void CMainFrame::OnCloseFrame() {
  close();
}
