/*
 * Runs the main frame with real map documents and checks what the user would see: actions, panes,
 * focus, windows and selection. Most tests build a frame over the fixture's document manager, act
 * through the binder's actions, the command router or Qt events, and read the result back from the
 * widgets and the manager. Prompts are scripted, so an answer has to be queued before the command
 * that asks for it. Layout and activation partly happen in the event loop, which is why events are
 * processed before sizes, scroll positions or the active window are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolBar>

#include "view/text/CSXRtfReader.h"
#include "document/services/ILMAppFunctions.h"
#include "document/startup/LMStartup.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "outline/page/CLMOutlineWidget.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "tests/support/TestSupport.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/brainstorm/CLMBrainStorm.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/LMFileTypes.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CLMActionBinder.h"
#include "shell/platform/CMainFrame.h"
#include "tests/shell/ShellTestSupport.h"
#include "view/platform/CWSXViewWin.h"

namespace {
// Each member takes the address of those before it, so their order is fixed. The frames are locals
// of the tests and are gone before the manager and the application object are destroyed.
class MainFrame : public testing::Test {
 protected:
  void SetUp() override {
    LMDocumentStartup();
    CLMShellSettings::SetApplicationName(QStringLiteral("Quorvane Ideora 5 frame tests"));
  }
  ideora::test::ScriptedPrompts prompts_;
  CWLMDocumentManager manager_{&prompts_};
  CQVIdeoraApp app_{&manager_, &prompts_, LMShellPreferences{}};
};
}  // namespace

TEST_F(MainFrame, PanesToolbarsAndSizeSurviveARestart) {
  {
    // The inner scope ends the first frame completely before the second one is built, as a restart
    // would.
    CMainFrame frame(&manager_, &app_);
    // Restored first, so that a stored placement cannot overwrite the size set next.
    frame.RestoreWindowPlacement();
    frame.resize(900, 640);
    QApplication::processEvents();
    frame.Pane(4002)->close();
    frame.findChild<QToolBar*>(QStringLiteral("DrawingToolbar"))->hide();
    // An explicit close gives the frame its close event, which the destructor alone would not
    // send.
    frame.close();
  }
  CMainFrame again(&manager_, &app_);
  again.RestoreWindowPlacement();
  QApplication::processEvents();
  // Nothing here calls show(). A child is visible only if its parents are, so the true checks
  // below also prove that the frame itself came up.
  EXPECT_EQ(again.size(), QSize(900, 640));
  EXPECT_FALSE(again.Pane(4002)->isVisible());
  // The untouched pane and toolbar must still be there; otherwise a frame that hid everything
  // would pass.
  EXPECT_TRUE(again.Pane(4000)->isVisible());
  EXPECT_FALSE(again.findChild<QToolBar*>(QStringLiteral("DrawingToolbar"))->isVisible());
  EXPECT_TRUE(again.findChild<QToolBar*>(QStringLiteral("MainToolbar"))->isVisible());
}

TEST_F(MainFrame, ActionsFollowTheOpenMapsAndThePanes) {
  CMainFrame frame(&manager_, &app_);
  frame.show();
  CLMActionBinder* binder = frame.Binder();
  // Update passes normally run a little after a change; calling Refresh() brings the states up to
  // date at once.
  binder->Refresh();
  EXPECT_FALSE(binder->Action(lmcmd::kFileSave)->isEnabled());
  EXPECT_TRUE(binder->Action(lmcmd::kFileNew)->isEnabled());
  EXPECT_EQ(binder->Action(lmcmd::kEditRedo)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));

  binder->Action(lmcmd::kFileNew)->trigger();
  // Stops the test here if no map was opened, since the first document is read below.
  ASSERT_EQ(manager_.Documents().size(), 1u);
  CChildFrame* child = frame.ActiveChild();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetDocument(), manager_.Documents()[0].get());
  // No Refresh() comes between the trigger and these checks: the states have to follow the new map
  // by themselves.
  EXPECT_TRUE(binder->Action(lmcmd::kFileSave)->isEnabled());
  EXPECT_TRUE(binder->Action(lmcmd::kTopicAdd)->isEnabled());  // the page's controller is bound
  EXPECT_TRUE(binder->Action(lmcmd::kZoomIn)->isEnabled());

  // Line & Fill shows a check while open; Task Info never does.
  binder->Refresh();
  EXPECT_TRUE(binder->Action(lmcmd::kPaneLineFill)->isChecked());
  EXPECT_FALSE(binder->Action(lmcmd::kPaneTaskInfo)->isChecked());
  // The check mark has to follow the pane straight away, again without a Refresh() in between.
  binder->Action(lmcmd::kPaneLineFill)->trigger();
  EXPECT_FALSE(frame.Pane(4000)->isVisible());
  EXPECT_FALSE(binder->Action(lmcmd::kPaneLineFill)->isChecked());

  // Closing the map's window closes the map (it has no changes, so nothing is asked).
  binder->Action(lmcmd::kWindowClose)->trigger();
  EXPECT_TRUE(manager_.Documents().empty());
  EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());
  EXPECT_EQ(prompts_.saveChangesAsked, 0);
  EXPECT_FALSE(binder->Action(lmcmd::kFileSave)->isEnabled());
}

TEST_F(MainFrame, EditFieldsKeepTheirKeysAndTheSpaceBarScrollsTheMapByHand) {
  CMainFrame frame(&manager_, &app_);
  frame.show();
  frame.activateWindow();
  // Focus and key routing depend on the window being active, so nothing is typed before it is.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  ASSERT_NE(manager_.NewDocument(), nullptr);
  CChildFrame* child = frame.ActiveChild();
  ASSERT_NE(child, nullptr);
  ideora::test::RecordingController controller;
  // The recording controller takes the place of the page's own, so commands that reach the page
  // are noted instead of changing the map.
  child->BindPage(nullptr, nullptr, &controller, nullptr);
  frame.Binder()->Refresh();
  // The field replaces the pane's contents and belongs to the pane, so it is not deleted here.
  auto* field = new QLineEdit(frame.Pane(4000));
  frame.Pane(4000)->setWidget(field);

  // F3 (Map Only) typed into a pane's field stays there.
  const double before = child->GetSplitter()->GetRatio();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_F3);
  EXPECT_DOUBLE_EQ(child->GetSplitter()->GetRatio(), before);
  // From the map it runs the command.
  child->GetMapView()->setFocus();
  QTest::keyClick(child->GetMapView(), Qt::Key_F3);
  EXPECT_NE(child->GetSplitter()->GetRatio(), before);
  // Ctrl keys still reach the keyboard table from a field.
  field->setFocus();
  QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
  // Ctrl+N opened a second map beside the first.
  EXPECT_EQ(manager_.Documents().size(), 2u);

  CChildFrame* second = frame.ActiveChild();
  // The new map has a window and a page of its own, so the recorder is bound to it as well.
  second->BindPage(nullptr, nullptr, &controller, nullptr);
  second->GetMapView()->setFocus();
  // Press and release are sent apart because the hand tool lasts only while the space bar is held;
  // a click would end it before it could be checked.
  QTest::keyPress(second->GetMapView(), Qt::Key_Space);
  EXPECT_EQ(second->GetToolMode(), CChildFrame::kHandScroll);
  EXPECT_TRUE(controller.hand);
  QTest::keyRelease(second->GetMapView(), Qt::Key_Space);
  EXPECT_EQ(second->GetToolMode(), CChildFrame::kSelect);
  EXPECT_FALSE(controller.hand);
  // A text editor opened inside the view (in-place editing) types the space instead.
  auto* editor = new QTextEdit(second->GetMapView());
  editor->show();
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_Space);
  EXPECT_EQ(second->GetToolMode(), CChildFrame::kSelect);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral(" "));
  // Enter and Ins belong to the editor too: no topic is added from the keyboard table.
  controller.executed.clear();
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClick(editor, Qt::Key_Insert);
  EXPECT_TRUE(controller.executed.empty());
  // Return added the line break after the space typed before; Ins added no text.
  EXPECT_EQ(editor->toPlainText(), QStringLiteral(" \n"));
  delete editor;
  // The controller was declared after the frame and is destroyed first, so both windows must let
  // go of it while it still exists.
  second->UnbindPage();
  child->UnbindPage();
}

TEST_F(MainFrame, AnOpenedMapShowsItsTopicsAsOutlineRows) {
  // A map with a few topics, saved the way the program saves.
  ideora::test::TempDir dir;
  const QString path = QString::fromStdString(dir.file("topics.qvid").string());
  {
    // The map is built and saved before there is a frame.
    CWLMDocument* doc = manager_.NewDocument();
    CSXKernel& kernel = *doc->GetLMDocument()->GetKernel();
    auto* branches = GetManagerAs<CLMBranchManager>(*kernel.GetObjectManager(), ll_LMBranchManager);
    auto* pages = GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager);
    ILMBranchPos* central = branches->GetRootBranchPos(pages->GetListItem(0));
    // The edits form one change: Budget and Trip go under the central topic, Rent under Budget.
    kernel.BeginChange();
    ILMBranchPos* a = branches->AddBranchPos(central, 100, 0, false, nullptr);
    a->GetBranch()->GetTask()->SetName(u"Budget");
    branches->AddBranchPos(a, 200, 0, false, nullptr)->GetBranch()->GetTask()->SetName(u"Rent");
    branches->AddBranchPos(central, 100, 50, false, nullptr)
        ->GetBranch()
        ->GetTask()
        ->SetName(u"Trip");
    kernel.EndChange();
    // A new document has no path yet, so saving asks for one and the answer must be waiting.
    prompts_.saveAnswers.push_back({path, 0});
    ASSERT_TRUE(doc->DoFileSave());
    // Closed so that the topics seen later come from the file and not from this document.
    ASSERT_TRUE(manager_.CloseDocument(doc));
  }
  CMainFrame frame(&manager_, &app_);
  frame.show();
  ASSERT_NE(manager_.OpenDocumentFile(path), nullptr);
  CChildFrame* child = frame.ActiveChild();
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->GetOutline(), nullptr);
  ASSERT_NE(child->GetOutline()->GetOutline(), nullptr);
  CLMGridControl& outline = *child->GetOutline()->GetOutline();
  std::vector<SXString> rows;
  // Row 0 is skipped because it holds no topic; the four topics follow it.
  for (int32_t i = 1; i < outline.GetVisibleRowCount(); ++i) {
    // The text as the user reads it: the central topic's is stored with its theme's look.
    rows.push_back(
        RtfToPlainText(SXStringView(outline.GetVisibleRow(i)->GetCell(0)->GetStoredText())));
  }
  // One row per topic; the order of the main topics is the map's.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<SXString>{u"Budget", u"Main Idea", u"Rent", u"Trip"}));
  // The outline is the left pane, the map the right one.
  child->GetSplitter()->SetRatio(0.4);
  EXPECT_EQ(child->GetSplitter()->widget(0), child->GetOutline());
  EXPECT_EQ(child->GetSplitter()->widget(1), child->GetBrainStorm());
  // The map view sits inside the brainstorming widget, which is why the splitter holds that widget
  // and not the view.
  EXPECT_EQ(child->GetMapView()->parentWidget(), child->GetBrainStorm());
  EXPECT_LT(child->GetOutline()->x(), child->GetBrainStorm()->x());
  // The panes are docked on the right of the maps.
  for (int32_t pane : {4000, 4001, 4002, 4003, 4004, 4006}) {
    EXPECT_EQ(frame.dockWidgetArea(frame.Pane(pane)), Qt::RightDockWidgetArea) << pane;
  }
  // QRect::right() is the last column inside the rectangle, so neighbours that just touch satisfy
  // this too.
  EXPECT_LE(frame.MdiArea()->geometry().right(), frame.Pane(4000)->geometry().left());
}

TEST_F(MainFrame, DroppedFilesOpenAsMaps) {
  ideora::test::TempDir dir;
  const QString path = QString::fromStdString(dir.file("dropped.qvid").string());
  CWLMDocument* doc = manager_.NewDocument();
  prompts_.saveAnswers.push_back({path, 0});
  // Saving and closing leaves a file on disk and no open document, so the count after the drop
  // starts from zero.
  ASSERT_TRUE(doc->DoFileSave());
  ASSERT_TRUE(manager_.CloseDocument(doc));

  CMainFrame frame(&manager_, &app_);
  frame.show();
  // The web address comes first on purpose: it must be passed over without an error and without
  // stopping the local file behind it. The events keep a pointer to this object, so it has to
  // outlive them.
  QMimeData data;
  data.setUrls(
      {QUrl(QStringLiteral("https://example.org/remote.qvid")), QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&frame, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&frame, &drop);
  ASSERT_EQ(manager_.Documents().size(), 1u);
  EXPECT_EQ(manager_.Documents()[0]->GetPathName(), path);
  EXPECT_TRUE(prompts_.errors.isEmpty());

  QMimeData remoteOnly;
  remoteOnly.setUrls({QUrl(QStringLiteral("https://example.org/remote.qvid"))});
  QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &remoteOnly, Qt::LeftButton,
                          Qt::NoModifier);
  // The event starts out ignored, so an accepted state could only come from the frame.
  refused.ignore();
  QApplication::sendEvent(&frame, &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(MainFrame, TheMapCanvasShowsThePageItWasGiven) {
  CMainFrame frame(&manager_, &app_);
  frame.resize(1000, 700);
  frame.show();
  CWLMDocument* doc = manager_.NewDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(frame.ActiveChild(), nullptr);
  // The page was drawn before its window existed; binding must hand the window the extent.
  CLMIdeoraDrawManager* canvas = CLMViewManager::Of(*doc->GetLMDocument())->GetDrawManager(-1);
  ASSERT_NE(canvas, nullptr);
  const SXRectD content = canvas->GetContentBounds(false);
  // An empty page would make the comparison of centres meaningless.
  ASSERT_GT(content.Width(), 0);
  // The map can scroll a window past its edges, so the page shows its map in the middle.
  const double scale = canvas->GetZoomRecord()->scaleX;
  EXPECT_NEAR((content.left + content.right) / 2 * scale - canvas->GetScrollPos().x,
              canvas->GetClientRect().Width() / 2, 1.0);
  QWidget* map = frame.findChild<QWidget*>(QStringLiteral("MapPane"));
  ASSERT_NE(map, nullptr);
  const QImage image = map->grab().toImage();
  // Counts the dark pixels, those with a grey value under 128, in what the widget really paints. A
  // blank canvas gives about none.
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  EXPECT_GT(ink, 50);  // the central topic's text and line
}

TEST_F(MainFrame, NoTwoEnabledActionsShareAKeyAndTheMenusShowTheirUsualKeys) {
  CMainFrame frame(&manager_, &app_);
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  CLMActionBinder* binder = frame.Binder();
  // Two maps, so that every window of the frame has its actions.
  binder->Action(lmcmd::kFileNew)->trigger();
  binder->Action(lmcmd::kFileNew)->trigger();
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 2);
  // Whether an action is enabled decides below if it counts, so the states must be current.
  binder->Refresh();
  std::map<QKeySequence, QString> owner;
  for (QAction* action : frame.findChildren<QAction*>()) {
    // Disabled actions may share a key. Qt treats a key as ambiguous, and triggers neither action,
    // when two enabled ones claim it in the same context.
    if (!action->isEnabled()) continue;
    for (const QKeySequence& key : action->shortcuts()) {
      const QString name = action->objectName() + QLatin1Char(' ') + action->text();
      // emplace keeps the first entry when the key is taken, so the message can name both actions.
      auto [it, fresh] = owner.emplace(key, name);
      EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << it->second.toStdString()
                         << " and " << name.toStdString();
    }
  }
  // If no action had the key, operator[] would add an empty name and the check would fail. The
  // space after the object name keeps a longer name with the same beginning from matching.
  EXPECT_TRUE(owner[QKeySequence(QStringLiteral("Ctrl+W"))].startsWith(
      binder->Action(lmcmd::kWindowClose)->objectName() + QLatin1Char(' ')));
  // A menu shows the first key of its action.
  EXPECT_EQ(binder->Action(lmcmd::kEditUndo)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
  EXPECT_EQ(binder->Action(lmcmd::kEditCut)->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
  EXPECT_TRUE(binder->Action(lmcmd::kEditCut)
                  ->shortcuts()
                  .contains(QKeySequence(QStringLiteral("Shift+Del"))));
  EXPECT_TRUE(binder->Action(lmcmd::kEditCopy)
                  ->shortcuts()
                  .contains(QKeySequence(QStringLiteral("Ctrl+Ins"))));
  EXPECT_TRUE(binder->Action(lmcmd::kEditPaste)
                  ->shortcuts()
                  .contains(QKeySequence(QStringLiteral("Shift+Ins"))));
  EXPECT_TRUE(
      binder->Action(lmcmd::kZoomIn)->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+="))));

  // Ctrl+W closes the active map's window, and only that one.
  QTest::keyClick(frame.ActiveChild()->GetMapView(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(manager_.Documents().size(), 1u);
  EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
}

TEST_F(MainFrame, NewBrainstormingOpensAMapThatIsBrainstorming) {
  CMainFrame frame(&manager_, &app_);
  frame.show();
  // The command goes straight to the router, whose result tells whether it was carried out.
  ASSERT_TRUE(frame.Router().Execute(lmcmd::kFileNewBrainstorming));
  ASSERT_EQ(manager_.Documents().size(), 1u);
  CChildFrame* child = frame.ActiveChild();
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->GetBrainStorm()->IsPanelShown());
  EXPECT_TRUE(prompts_.infos.isEmpty());
  // Ending it the usual way leaves the map.
  frame.Router().Execute(lmcmd::kBrainstorming);
  EXPECT_FALSE(child->GetBrainStorm()->IsPanelShown());
}

TEST_F(MainFrame, ClosingOneOfTwoMaximisedMapsLeavesTheOtherMaximisedWhereItWas) {
  CMainFrame frame(&manager_, &app_);
  frame.resize(1000, 700);
  frame.show();
  CLMActionBinder* binder = frame.Binder();
  binder->Action(lmcmd::kFileNew)->trigger();
  CChildFrame* first = frame.ActiveChild();
  ASSERT_NE(first, nullptr);
  // The window reaches its maximised size in the event loop; scroll position and size are worth
  // recording only after that.
  QApplication::processEvents();
  // This view belongs to the first map, which stays open throughout, so the pointer remains valid
  // after the other map closes.
  CWSXViewWin* view = first->GetMapView();
  const QPoint scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
  const QSize size = view->size();
  binder->Action(lmcmd::kFileNew)->trigger();
  // The new map must be in front, since the close command below acts on the active window.
  ASSERT_NE(frame.ActiveChild(), first);
  QApplication::processEvents();
  binder->Action(lmcmd::kWindowClose)->trigger();
  QApplication::processEvents();
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  EXPECT_TRUE(frame.MdiArea()->subWindowList().front()->isMaximized());
  EXPECT_EQ(frame.ActiveChild(), first);
  // The same size and scroll position show that the first map came back without its view having
  // moved.
  EXPECT_EQ(view->size(), size);
  EXPECT_EQ(QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()),
            scroll);
}

// With three maps, closing the active one brings back the one that was active before it, not
// the oldest; it stays maximised.
TEST_F(MainFrame, ClosingTheActiveOfThreeMapsBringsBackTheOneActiveBeforeIt) {
  CMainFrame frame(&manager_, &app_);
  frame.resize(1000, 700);
  frame.show();
  CLMActionBinder* binder = frame.Binder();
  binder->Action(lmcmd::kFileNew)->trigger();
  // The windows are noted in the order they become active: first, second, then a third that is not
  // kept.
  CChildFrame* first = frame.ActiveChild();
  binder->Action(lmcmd::kFileNew)->trigger();
  CChildFrame* second = frame.ActiveChild();
  binder->Action(lmcmd::kFileNew)->trigger();
  ASSERT_NE(frame.ActiveChild(), second);
  QApplication::processEvents();
  binder->Action(lmcmd::kWindowClose)->trigger();
  QApplication::processEvents();
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 2);
  // Going by age would give the first map here, going by last use gives the second.
  EXPECT_EQ(frame.ActiveChild(), second);
  EXPECT_TRUE(frame.MdiArea()->currentSubWindow()->isMaximized());

  // The first map brought forward by hand, then closed: the second one comes back.
  frame.MdiArea()->setActiveSubWindow(frame.MdiArea()->subWindowList().front());
  ASSERT_EQ(frame.ActiveChild(), first);
  binder->Action(lmcmd::kWindowClose)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(frame.ActiveChild(), second);
  EXPECT_TRUE(frame.MdiArea()->currentSubWindow()->isMaximized());
}

// The close button that a maximised map window puts at the right end of the menu bar closes the
// map; the button itself goes with the window only once its click is over.
TEST_F(MainFrame, TheMenuBarsCloseButtonOfAMaximisedMapClosesIt) {
  CMainFrame frame(&manager_, &app_);
  frame.resize(1000, 700);
  frame.show();
  CLMActionBinder* binder = frame.Binder();
  binder->Action(lmcmd::kFileNew)->trigger();
  CChildFrame* first = frame.ActiveChild();
  binder->Action(lmcmd::kFileNew)->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(frame.MdiArea()->currentSubWindow()->isMaximized());
  // While a subwindow is maximised, Qt shows its window buttons as a corner widget of the menu
  // bar.
  QWidget* corner = frame.menuBar()->cornerWidget(Qt::TopRightCorner);
  ASSERT_NE(corner, nullptr);
  ASSERT_TRUE(corner->isVisible());
  // The right-most of its buttons is Close.
  QWidget* close = corner->childAt(corner->width() - 4, corner->height() / 2);
  QWidget* target = close != nullptr ? close : corner;
  // The click needs the target's own coordinates: in a corner 60 wide and 20 high the point is
  // (56, 10), and for a button starting at x = 40 it becomes (16, 10). For the corner itself it
  // stays the same.
  const QPoint at = target->mapFrom(corner, QPoint(corner->width() - 4, corner->height() / 2));
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
  QApplication::processEvents();
  // One window and one document are left: the click closed the active map and did not carry
  // through to the other.
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(manager_.Documents().size(), 1u);
  EXPECT_EQ(frame.ActiveChild(), first);
  EXPECT_TRUE(frame.MdiArea()->currentSubWindow()->isMaximized());
}

// However a menu of the menu bar closes (Esc, a second click on its title, a command chosen
// from it), the keys go back to the view they came from: arrows and typing reach the map, not
// the menu bar.
TEST_F(MainFrame, AfterAMenuClosesTheKeysGoBackToTheMap) {
  CMainFrame frame(&manager_, &app_);
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  frame.Binder()->Action(lmcmd::kFileNew)->trigger();
  CChildFrame* child = frame.ActiveChild();
  ASSERT_NE(child, nullptr);
  QWidget* map = child->GetMapView();
  QMenuBar* bar = frame.menuBar();
  QAction* view = nullptr;
  // The menu is found by its object name, so its title and its place in the bar do not matter.
  for (QAction* a : bar->actions()) {
    if (a->menu() != nullptr && a->menu()->objectName() == QStringLiteral("ViewMenu")) view = a;
  }
  ASSERT_NE(view, nullptr);
  QMenu* menu = view->menu();
  // Clicks the title's centre and reports whether the menu is showing, so each round can stop
  // early if it never opened.
  auto openByClick = [&] {
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(view).center());
    QApplication::processEvents();
    return menu->isVisible();
  };
  // Three things must hold: the menu is hidden, no title in the bar is still active, since an
  // active one would go on taking the arrow keys, and the focus is on the map or a widget inside
  // it.
  auto keysOnMap = [&] {
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    return !menu->isVisible() && bar->activeAction() == nullptr &&
           (focus == map || (focus != nullptr && map->isAncestorOf(focus)));
  };

  // Focus is set once. Each later round relies on the one before having given the keys back.
  map->setFocus();
  ASSERT_TRUE(openByClick());
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_TRUE(keysOnMap()) << "closed by Esc";

  ASSERT_TRUE(openByClick());
  // The same click that opened the menu, sent again, has to close it and not open it anew.
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(view).center());
  EXPECT_TRUE(keysOnMap()) << "closed by a second click on its title";

  ASSERT_TRUE(openByClick());
  QAction* zoomIn = frame.Binder()->Action(lmcmd::kZoomIn);
  // The click below aims at the action's place in this menu, which exists only if the menu holds
  // it.
  ASSERT_TRUE(menu->actions().contains(zoomIn));
  // The zoom before the click shows afterwards that the command ran and the menu did not merely
  // close.
  const int before = child->GetZoom();
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(zoomIn).center());
  EXPECT_TRUE(keysOnMap()) << "closed by a command";
  EXPECT_GT(child->GetZoom(), before);

  // Right in an open menu still moves on to the next menu of the bar, which stays open.
  ASSERT_TRUE(openByClick());
  QTest::keyClick(menu, Qt::Key_Right);
  QApplication::processEvents();
  QAction* next = bar->activeAction();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, view);
  // Moving on must open the neighbour's menu, not just highlight its title.
  EXPECT_TRUE(next->menu() != nullptr && next->menu()->isVisible());
  QTest::keyClick(next->menu(), Qt::Key_Escape);
  // The helper looks at the View menu's visibility, so for this other menu it is the check for an
  // active title that counts.
  EXPECT_TRUE(keysOnMap()) << "the next menu closed by Esc";
}

#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernelSetup.h"
#include "framework/serialize/CSXSerializationKernelItem.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "planning/project/CLPProject.h"

namespace {

// A planning document of one page named "Plan" with one task.
void WritePlanningFile(const std::string& path) {
  // Declared before the kernel that is given its address, so it is destroyed after it.
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> plan = CreatePlanningKernel(&undo);
  auto* pages = GetManagerAs<CLPProjectManager>(*plan->GetObjectManager(), ll_LPProjectManager);
  plan->BeginChange();
  ILPProject* page = pages->AddProject();
  page->SetName(u"Plan");
  page->GetRootTask()->AddSubtask(0)->SetName(u"Dig");
  plan->EndChange();
  CSXArch ar(SXFromUtf8(path), false);
  // The letters are packed with Q in the lowest byte, which gives 0x52505651. The four numbers go
  // in ahead of the kernel's data, in this order.
  ar.WriteLong('Q' | ('V' << 8) | ('P' << 16) | ('R' << 24));
  ar.WriteLong(11);
  ar.WriteLong(1);
  ar.WriteLong(30);
  // The same 11 as in the header above; it is set before Serialize() so that the contents are
  // written to match.
  plan->GetObjectManager()->SetWriteVersion(11);
  CSXSerializationKernelItem item(plan.get(), &undo);
  // A failed ASSERT leaves only this function, so the caller wraps the call to stop its own test.
  ASSERT_TRUE(item.Serialize(ar));
  // Closed here so that the file is complete when the caller opens it.
  ar.Close();
}

}  // namespace

// A planning document opens as a map from File > Open and from the import entry, whichever of
// its two extensions it has; File > Open offers both.
TEST_F(MainFrame, PlanningDocumentsOpenFromFileOpenAndTheImportEntry) {
  ideora::test::TempDir dir;
  CMainFrame frame(&manager_, &app_);
  frame.show();
  bool offered = false;
  // Both patterns must be in the same entry; an entry for each extension would not do.
  for (const QString& entry : LMOpenFilter())
    offered = offered ||
              (entry.contains(QStringLiteral("*.qvp")) && entry.contains(QStringLiteral("*.lpr")));
  EXPECT_TRUE(offered);
  // Two commands by two names make four rounds, and the trace tells which one failed.
  for (int32_t command : {lmcmd::kFileOpen, lmcmd::kImportProjectDocument}) {
    for (const char* name : {"plan.qvp", "plan.lpr"}) {
      SCOPED_TRACE(std::string(name) + " by " + std::to_string(command));
      const std::string path = dir.file(name).string();
      ASSERT_NO_FATAL_FAILURE(WritePlanningFile(path));
      // Counted anew in each round, so the check needs no fixed number of open documents.
      const size_t before = manager_.Documents().size();
      prompts_.openAnswers.push_back(QString::fromStdString(path));
      ASSERT_TRUE(frame.Router().Execute(command));
      EXPECT_TRUE(prompts_.errors.isEmpty()) << prompts_.errors.join(u'\n').toStdString();
      EXPECT_TRUE(prompts_.infos.isEmpty()) << prompts_.infos.join(u'\n').toStdString();
      ASSERT_EQ(manager_.Documents().size(), before + 1);
      CWLMDocument* doc = manager_.Documents().back().get();
      auto* pages = GetManagerAs<CLPProjectManager>(
          *doc->GetLMDocument()->GetKernel()->GetObjectManager(), ll_LPProjectManager);
      bool found = false;
      // The page is looked up by name, as its position among the map's pages is not part of what
      // is tested.
      for (int32_t i = 0; i < pages->GetListCount(); ++i) {
        CLPProject* page = pages->GetListItem(i);
        if (page->GetName() != u"Plan") continue;
        found = true;
        ASSERT_GT(page->GetRootTask()->GetSubtaskCount(), 0);
        EXPECT_EQ(page->GetRootTask()->GetSubtask(0)->GetName(), u"Dig");
      }
      EXPECT_TRUE(found);
      // A freshly opened planning document must not count as changed.
      EXPECT_FALSE(doc->IsModified());
      // The answer is at hand before the close, should it ask about saving.
      prompts_.saveChangesAnswers.push_back(ILMShellPrompts::Answer::kNo);
      manager_.CloseDocument(doc);
    }
  }
}

TEST_F(MainFrame, AFollowedTopicLinkSelectsItsTargetInTheMapWindow) {
  CMainFrame frame(&manager_, &app_);
  frame.show();
  CWLMDocument* doc = manager_.NewDocument();
  ASSERT_NE(doc, nullptr);
  CLMDocument* map = doc->GetLMDocument();
  CSXKernel& kernel = *map->GetKernel();
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel.GetObjectManager(), ll_LMBranchManager);
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager);
  ILPProject* page = pages->GetListItem(0);
  ILMBranchPos* central = branches->GetRootBranchPos(page);
  kernel.BeginChange();
  // Source and target are both main topics, 80 apart, so each has a drawing of its own to select.
  ILMBranchPos* from = branches->AddBranchPos(central, 100, 0, false, nullptr);
  ILMBranchPos* to = branches->AddBranchPos(central, 100, 80, false, nullptr);
  CLMSingleHyperLink link;
  // The link names its target by the id of the topic's task, which is reached through CSXObject,
  // and is stored as text on the source's task.
  link.AddLink({MakeTopicLinkTarget(dynamic_cast<CSXObject*>(to->GetBranch()->GetTask())->GetID()),
                kLinkTopic, 0});
  from->GetBranch()->GetTask()->SetHyperlink(link.ToString(), -1);
  kernel.EndChange();
  QApplication::processEvents();

  // The controller is looked up by the page's id, so it is the one that shows the page holding
  // both topics.
  CLMIdeoraViewController* controller =
      CLMViewManager::Of(*map)->GetController(CLMViewManager::PageIdOf(page));
  ASSERT_NE(controller, nullptr);
  CLMIdeoraDrawManager* canvas = controller->GetDrawManager();
  // Starting with just the source selected means that the selection has to move for the test to
  // pass.
  canvas->DeselectAll();
  canvas->Select(controller->FindTopicDrawing(from)->AsDrawing());
  // Go To Link (and a click on the topic's link button) follows it: the target is selected.
  LMAppFunctions::Instance()->FollowHyperLink(from->GetBranch()->GetTask(), map);
  QApplication::processEvents();
  // The whole selection is compared: the target must be in it and the source must be gone.
  EXPECT_EQ(canvas->GetSelection()->GetSelected(),
            std::vector<CSXDDrawing*>{controller->FindTopicDrawing(to)->AsDrawing()});
}
