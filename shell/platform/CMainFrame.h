#pragma once
// The main window: menus and toolbars bound to the command router, the docking panes, the
// status bar, one document window per open map in the multi-document area, and the window
// geometry and layout kept in the settings between runs.

#include <QMainWindow>
#include <cstdint>
#include <map>
#include <memory>

#include "framework/notify/CSXResponder.h"
#include "shell/commands/CLMCommandRouter.h"
#include "shell/document/CWLMDocumentManager.h"

class CChildFrame;
class CLMCommandBarControls;
class CLMToolbarButtonStates;
class CLMClipartView;
class CLMIconView;
class CLMIdeoraViewController;
class CLMPageView;
class CLMTextNoteView;
class CWLPPopupMenuController;
class CLMActionBinder;
class CQVIdeoraApp;
class QDockWidget;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class CLMDocument;
class CLMFrameAppShell;
class ILPProject;
class QMenu;
class QPalette;
struct LMMenuItem;

class CMainFrame : public QMainWindow, public CSXResponder, public ILMDocumentWindows {
  SX_DECLARE_COMMAND_TABLE()

 public:
  static constexpr const char* kTitle = "Quorvane IDEORA 5";

  CMainFrame(CWLMDocumentManager* manager, CQVIdeoraApp* app);
  ~CMainFrame() override;

  static const CSXCommandTable& Table() { return StaticCommandTable(); }

  // Applies the stored geometry and layout, then shows the window.
  void RestoreWindowPlacement();
  void SaveWindowPlacement();

  CChildFrame* ActiveChild() const;
  CLMCommandRouter& Router() { return router_; }
  CLMActionBinder* Binder() const { return binder_; }
  QDockWidget* Pane(int32_t paneId) const;
  QMdiArea* MdiArea() const { return mdi_; }

  // ILMDocumentWindows.
  ILMPageWindow* CreateDocumentWindow(CWLMDocument* document) override;
  void DestroyDocumentWindows(CWLMDocument* document) override;
  void ActivateDocumentWindow(CWLMDocument* document) override;
  ILMPageWindow* ActivePageWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Files dropped on the window open as maps.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  // Once a menu of the menu bar has closed, however it closed, the menu bar lets go of the keys:
  // they go back to where they were, or to the active map.
  void LeaveMenuBar();
  void BuildMenu(QMenu* menu, const std::vector<LMMenuItem>& items);
  void BuildToolbars();
  void BuildPanes();
  void UpdateDocumentState();
  void UpdateWindowTitle(QMdiSubWindow* sub, CChildFrame* child);

  // Keys: edit fields keep their plain keys; the space bar over a view scrolls by hand.
  bool FilterKey(QKeyEvent* event);

  void OnTogglePane(int32_t id);
  void OnUpdatePane(CSXCmdUI* ui);
  void OnCloseAll();
  void OnUpdateCloseAll(CSXCmdUI* ui);
  void OnNextWindow();
  void OnCloseFrame();

  // ---- the panes that follow the selection: text note, quick symbols, cliparts, pages
 public:
  static constexpr int32_t kPagesPane = 4005;
  // The controller of the page the active document window shows; null without one.
  CLMIdeoraViewController* CurrentPageController() const;
  CLMTextNoteView* NotePane() const { return notePane_; }
  CLMIconView* SymbolPane() const { return symbolPane_; }
  CLMClipartView* ClipartPane() const { return clipartPane_; }
  CLMPageView* PagePane() const { return pagePane_; }
  // Brings every shown pane up to date with the current page and selection.
  void UpdatePanes();
  // Activates the document's window and shows the page there.
  void ShowPage(CLMDocument* document, ILPProject* page);

 private:
  void InstallPanes();
  // The application services reach the windows through it while the frame lives.
  std::unique_ptr<CLMFrameAppShell> appShell_;
  CLMTextNoteView* notePane_ = nullptr;
  CLMIconView* symbolPane_ = nullptr;
  CLMClipartView* clipartPane_ = nullptr;
  CLMPageView* pagePane_ = nullptr;
  std::unique_ptr<CWLPPopupMenuController> popupMenus_;

  // ---- workspace theme and brainstorming (CMainFrameWorkspace.cpp)
  // Workspace themes: 0 "Office 2000", 1 "Office XP", 2 "Office 2003", 3 the platform's own
 public:
  static constexpr int32_t kDefaultTheme = 2;
  // Applies the look to the whole program and keeps it in "Settings"/"Theme"; others ignored.
  void ApplyTheme(int32_t theme);
  int32_t GetTheme() const { return theme_; }

 private:
  void OnTheme(int32_t id);
  // Tools > Preferences and Window > Windows (CMainFrameTools.cpp).
  void OnPreferences();
  void OnWindowList();
  void OnUpdateTheme(CSXCmdUI* ui);
  // The look the program had before the first theme, given back when the frame goes.
  void RestoreNativeLook();
  int32_t theme_ = -1;
  QString nativeStyle_;
  std::unique_ptr<QPalette> nativePalette_;

  // ---- brainstorming across the document windows
  // The panes follow the active window: hidden while it brainstorms, back when it does not.
  void FollowBrainstorming();
  // Ends the active window's session instead of closing; true when there was one.
  bool EndBrainstormingOnClose();

  CWLMDocumentManager* manager_;
  CQVIdeoraApp* app_;
  CLMCommandRouter router_;
  CLMActionBinder* binder_ = nullptr;
  CLMCommandBarControls* controls_ = nullptr;  // the toolbars' controls and their commands
  CLMToolbarButtonStates* toolbarStates_ = nullptr;
  QMdiArea* mdi_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  std::map<int32_t, QDockWidget*> panes_;  // by pane id 4000 ...
  std::vector<QMenu*> documentMenus_;
  bool closing_ = false;
};
