// The page list in the main frame over real maps, driven by Qt mouse, key and drag events under
// the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QDrag>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <functional>

#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "planning/project/CLPProject.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/document/CWLMDocument.h"
#include "shell/panes/CLLImageListControl.h"
#include "shell/panes/CLMPageView.h"
#include "shell/panes/CLMPopupMenus.h"
#include "dialogs/panes/CLMPaneDlgControllers.h"
#include "dialogs/panes/LMPaneActions.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CMainFrame.h"
#include "tests/support/LayoutWatch.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/CWSXView.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"

namespace {

template <class Condition>
bool WaitFor(Condition condition, int ms = 1000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return condition();
}

void Mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button,
           Qt::MouseButtons held, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QMouseEvent e(type, at, target->mapToGlobal(at), button, held, keys);
  QApplication::sendEvent(target, &e);
}

void Key(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers keys = {}) {
  QKeyEvent e(type, key, keys);
  QApplication::sendEvent(target, &e);
}

void KeyClick(QWidget* target, int key, Qt::KeyboardModifiers keys = {}) {
  Key(target, QEvent::KeyPress, key, keys);
  Key(target, QEvent::KeyRelease, key, keys);
}

// Ends a drag the way Qt's drag loop does: an enter, then a drop when the enter was taken.
bool DropOn(QWidget* target, const QMimeData* data, QPointF at, Qt::DropActions actions) {
  QDragEnterEvent enter(at.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted() || enter.dropAction() == Qt::IgnoreAction) return false;
  QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

class PageList : public ideora::test::ShellAppFixture {
 protected:
  void SetUp() override {
    UseOwnProgramFolder("Ideora page list tests");
    StartApplication();
    InstallApplication();
    // The maps tell the page list of new previews through its dialog controller.
    pageList_.InitData();
    CSXDialogFactory::Instance().Register(lmdlg::kPageView, &pageList_);
    frame_ = std::make_unique<CMainFrame>(&manager_, &app_);
    frame_->resize(1000, 700);
    frame_->show();
    frame_->Pane(CMainFrame::kPagesPane)->show();
    // Map A with three pages, and map B.
    a_ = app_.NewDocument();
    ASSERT_NE(a_, nullptr);
    a_->GetLMDocument()->AddPage();
    a_->GetLMDocument()->AddPage();
    b_ = app_.NewDocument();
    ASSERT_NE(b_, nullptr);
    Activate(a_);
    ASSERT_EQ(Pane()->CurrentDocument(), A());
    ASSERT_EQ(List()->GetItemCount(), 3);
  }
  void TearDown() override {
    CWSXView::SetDragRunner({});
    for (int i = 0; i < 4; ++i) prompts_.saveChangesAnswers.push_back(Answer::kNo);
    manager_.CloseAll();
    frame_.reset();
    CSXDialogFactory::Instance().Register(lmdlg::kPageView, nullptr);
    ShellAppFixture::TearDown();
  }
  using Answer = ILMShellPrompts::Answer;

  CLMPageView* Pane() { return frame_->PagePane(); }
  CLLImageListControl* List() { return Pane()->List(); }
  QWidget* Viewport() { return Pane()->Host()->viewport(); }
  CLMDocument* A() { return a_->GetLMDocument(); }
  CLMDocument* B() { return b_->GetLMDocument(); }
  QMdiSubWindow* WindowOf(CWLMDocument* doc) {
    for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList()) {
      auto* child = dynamic_cast<CChildFrame*>(sub->widget());
      if (child != nullptr && child->GetDocument() == doc) return sub;
    }
    return nullptr;
  }
  CChildFrame* ChildOf(CWLMDocument* doc) {
    QMdiSubWindow* sub = WindowOf(doc);
    return sub != nullptr ? dynamic_cast<CChildFrame*>(sub->widget()) : nullptr;
  }
  void Activate(CWLMDocument* doc) {
    frame_->MdiArea()->setActiveSubWindow(WindowOf(doc));
    frame_->UpdatePanes();
    QApplication::processEvents();
  }
  // The centre of a thumbnail, and of its picture, in the host window.
  QPointF CentreOf(int32_t index) {
    SXRectD r = List()->GetItemRect(index);
    List()->DocToViewRect(r);
    return {(r.left + r.right) / 2, r.top + 20};
  }
  QPointF CaptionOf(int32_t index) {
    SXRectD r = List()->GetCaptionRect(index);
    List()->DocToViewRect(r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Click(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(Viewport(), QEvent::MouseButtonPress, at, button, button);
    Mouse(Viewport(), QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  }
  std::vector<QString> Names(CLMDocument* doc) {
    std::vector<QString> names;
    for (ILPProject* page : lmpane::Pages(doc)) names.push_back(ToQString(page->GetName()));
    return names;
  }
  const TKBMContext* PictureOf(CLLImageListControl* list, int32_t index) {
    return dynamic_cast<const TKBMContext*>(
        list->GetImageStore()->GetPicture(list->GetItem(index)->GetPictureId()));
  }
  bool Undo(CLMDocument* doc) { return doc->GetStateUndoManager()->Undo(); }

  CLMPageViewDlgController pageList_;
  std::unique_ptr<CMainFrame> frame_;
  CWLMDocument* a_ = nullptr;
  CWLMDocument* b_ = nullptr;
};

TEST_F(PageList, EachOpenMapKeepsATabAndAListOfItsOwn) {
  ASSERT_EQ(Pane()->Tabs()->count(), 2);
  CLLImageListControl* listA = Pane()->ListOf(A());
  CLLImageListControl* listB = Pane()->ListOf(B());
  ASSERT_NE(listA, nullptr);
  ASSERT_NE(listB, nullptr);
  EXPECT_NE(listA, listB);
  EXPECT_NE(Pane()->HostOf(A()), Pane()->HostOf(B()));
  EXPECT_EQ(listB->GetItemCount(), 1);
  const TKBMContext* first = PictureOf(listA, 0);

  // Another active window selects its tab; the other map's list stays as it was.
  Activate(b_);
  EXPECT_EQ(Pane()->CurrentDocument(), B());
  EXPECT_EQ(List(), listB);
  EXPECT_EQ(Pane()->ListOf(A()), listA);
  EXPECT_EQ(listA->GetItemCount(), 3);
  EXPECT_EQ(PictureOf(listA, 0), first);

  // A click on the first tab shows that map's current page in its window.
  QTabBar* tabs = Pane()->Tabs();
  Mouse(tabs, QEvent::MouseButtonPress, tabs->tabRect(0).center(), Qt::LeftButton, Qt::LeftButton);
  Mouse(tabs, QEvent::MouseButtonRelease, tabs->tabRect(0).center(), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(frame_->MdiArea()->activeSubWindow(), WindowOf(a_));
  EXPECT_EQ(Pane()->CurrentDocument(), A());
  EXPECT_EQ(List(), listA);

  // Closing a map takes its tab away.
  ASSERT_TRUE(manager_.CloseDocument(b_));
  b_ = nullptr;
  frame_->UpdatePanes();
  EXPECT_EQ(Pane()->Tabs()->count(), 1);
  EXPECT_EQ(Pane()->ListOf(A()), listA);
  // The page steps of the frame count the pages of the list shown, none without a map.
  EXPECT_EQ(GetFrameHooks().pageListCount(), 3);
  prompts_.saveChangesAnswers.push_back(Answer::kNo);
  ASSERT_TRUE(manager_.CloseDocument(a_));
  a_ = nullptr;
  frame_->UpdatePanes();
  EXPECT_EQ(Pane()->Tabs()->count(), 0);
  EXPECT_EQ(Pane()->List(), nullptr);
  EXPECT_EQ(GetFrameHooks().pageListCount(), 0);
}

TEST_F(PageList, MouseAndKeysShowMoveAndRenamePages) {
  const std::vector<ILPProject*> pages = lmpane::Pages(A());
  ChildOf(a_)->activateWindow();
  // A click on a picture shows its page.
  Click(CentreOf(1));
  EXPECT_EQ(ChildOf(a_)->GetPage(), pages[1]);
  EXPECT_EQ(List()->GetCurrent(), 1);
  EXPECT_FALSE(Pane()->RenameEdit()->isVisible());

  // A press on empty space leaves no thumbnail current; the page shown stays.
  const QPointF empty(Viewport()->width() - 3, Viewport()->height() - 3);
  ASSERT_LT(List()->HitTest({empty.x(), empty.y()}), 0);
  Click(empty);
  EXPECT_EQ(List()->GetCurrent(), -1);
  EXPECT_EQ(ChildOf(a_)->GetPage(), pages[1]);
  EXPECT_EQ(lmpane::Pages(A()), pages);

  // Dragging the second thumbnail onto the first moves the page, in one undo step.
  Mouse(Viewport(), QEvent::MouseButtonPress, CentreOf(1), Qt::LeftButton, Qt::LeftButton);
  Mouse(Viewport(), QEvent::MouseMove, CentreOf(0), Qt::NoButton, Qt::LeftButton);
  Mouse(Viewport(), QEvent::MouseButtonRelease, CentreOf(0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(lmpane::Pages(A()), (std::vector<ILPProject*>{pages[1], pages[0], pages[2]}));
  EXPECT_EQ(List()->GetCurrent(), 0);
  ASSERT_TRUE(Undo(A()));
  EXPECT_EQ(lmpane::Pages(A()), pages);
  frame_->UpdatePanes();

  // Ctrl+Right moves the shown page one place on; on the last place it does nothing.
  Click(CentreOf(1));
  KeyClick(Pane()->Host(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(lmpane::Pages(A()), (std::vector<ILPProject*>{pages[0], pages[2], pages[1]}));
  EXPECT_EQ(List()->GetCurrent(), 2);
  KeyClick(Pane()->Host(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(lmpane::Pages(A()), (std::vector<ILPProject*>{pages[0], pages[2], pages[1]}));
  EXPECT_EQ(List()->GetCurrent(), 2);
  KeyClick(Pane()->Host(), Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(lmpane::Pages(A()), pages);

  // F2 opens the rename on the current page; Escape leaves the name.
  const std::vector<QString> before = Names(A());
  KeyClick(Pane()->Host(), Qt::Key_F2);
  ASSERT_TRUE(Pane()->RenameEdit()->isVisible());
  EXPECT_EQ(Pane()->RenameEdit()->parentWidget(), Viewport());
  EXPECT_EQ(Pane()->RenameEdit()->text(), before[1]);
  Pane()->RenameEdit()->setText(QStringLiteral("Never"));
  KeyClick(Pane()->RenameEdit(), Qt::Key_Escape);
  EXPECT_FALSE(Pane()->RenameEdit()->isVisible());
  EXPECT_EQ(Names(A()), before);

  // A click on the caption of the current page renames it; Enter names the page, undoably.
  Click(CaptionOf(1));
  ASSERT_TRUE(Pane()->RenameEdit()->isVisible());
  Pane()->RenameEdit()->setText(QStringLiteral("Budget"));
  KeyClick(Pane()->RenameEdit(), Qt::Key_Return);
  EXPECT_FALSE(Pane()->RenameEdit()->isVisible());
  EXPECT_EQ(Names(A())[1], QStringLiteral("Budget"));
  EXPECT_EQ(List()->GetItem(1)->GetText(), u"Budget");
  ASSERT_TRUE(Undo(A()));
  EXPECT_EQ(Names(A()), before);

  // A double click opens the rename too; a second one ends it.
  Mouse(Viewport(), QEvent::MouseButtonDblClick, CentreOf(2), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(Pane()->RenameEdit()->isVisible());
  Mouse(Viewport(), QEvent::MouseButtonDblClick, CentreOf(2), Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(Pane()->RenameEdit()->isVisible());
}

TEST_F(PageList, TheRightButtonShowsThePageAndAsksForThePageListMenu) {
  const std::vector<ILPProject*> pages = lmpane::Pages(A());
  CWLPPopupMenuController* menus = GetPopupMenuController();
  ASSERT_NE(menus, nullptr);
  bool shown = false;
  CWLPPopupMenuController::SetChooser([&](QMenu&) {
    shown = true;
    return 0;
  });
  Click(CentreOf(2), Qt::RightButton);
  EXPECT_EQ(ChildOf(a_)->GetPage(), pages[2]);
  EXPECT_EQ(menus->GetLastAskedKind(), CLMPageView::kPopupKind);
  // The menu offers New Page; closing it without a choice leaves the pages as they were.
  EXPECT_TRUE(shown);
  EXPECT_EQ(lmpane::Pages(A()), pages);
  // Over empty space the page shown stays.
  const QPointF empty(Viewport()->width() - 3, Viewport()->height() - 3);
  ASSERT_LT(List()->HitTest({empty.x(), empty.y()}), 0);
  Click(empty, Qt::RightButton);
  CWLPPopupMenuController::SetChooser({});
  EXPECT_EQ(ChildOf(a_)->GetPage(), pages[2]);
  EXPECT_EQ(lmpane::Pages(A()), pages);
}

TEST_F(PageList, TheShownPageIsDraggedOutAsAPictureThatAnotherMapTakesAndTheOutlineRefuses) {
  CChildFrame* other = ChildOf(b_);
  CChildFrame* own = ChildOf(a_);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(own, nullptr);
  CLMIdeoraViewController* target =
      CLMViewManager::Of(*B())->GetController(CLMViewManager::PageIdOf(other->GetPage()));
  ASSERT_NE(target, nullptr);
  CLMIdeoraDrawManager* map = target->GetDrawManager();
  const int32_t drawingsBefore = map->GetCount();
  CLMIdeoraDrawManager* ownMap = frame_->CurrentPageController()->GetDrawManager();
  const int32_t ownBefore = ownMap->GetCount();

  QStringList offered;
  bool outlineTook = true;
  bool mapTook = false;
  int drags = 0;
  CWSXView::SetDragRunner([&](QDrag& drag) {
    ++drags;
    offered = drag.mimeData()->formats();
    outlineTook =
        DropOn(own->GetOutlineHost()->viewport(), drag.mimeData(), QPointF(30, 30), Qt::CopyAction);
    mapTook =
        DropOn(other->GetMapView()->viewport(), drag.mimeData(), QPointF(30, 30), Qt::CopyAction);
  });
  // The page shown (the first) leaves the list when the pointer leaves with the button held.
  ASSERT_EQ(own->GetPage(), lmpane::Pages(A())[0]);
  Mouse(Viewport(), QEvent::MouseButtonPress, CentreOf(0), Qt::LeftButton, Qt::LeftButton);
  Mouse(Viewport(), QEvent::MouseMove, QPointF(-5, CentreOf(0).y()), Qt::NoButton, Qt::LeftButton);
  Mouse(Viewport(), QEvent::MouseButtonRelease, QPointF(-5, CentreOf(0).y()), Qt::LeftButton,
        Qt::NoButton);
  ASSERT_EQ(drags, 1);
  // It offers the picture alone.
  EXPECT_EQ(Pane()->ListOf(A())->GetLastDragFormats(),
            (std::vector<int32_t>{GetClipboardFormatManager()->GetImageId()}));
  EXPECT_TRUE(offered.contains(QStringLiteral("application/x-qt-image")) ||
              offered.contains(QStringLiteral("image/png")))
      << offered.join(u',').toStdString();
  // The outline takes no picture; the other map puts it on its page, undoably.
  EXPECT_FALSE(outlineTook);
  EXPECT_EQ(ownMap->GetCount(), ownBefore);
  EXPECT_TRUE(mapTook);
  EXPECT_GT(map->GetCount(), drawingsBefore);
  EXPECT_EQ(lmpane::Pages(A()).size(), 3u);
  ASSERT_TRUE(Undo(B()));
  EXPECT_EQ(map->GetCount(), drawingsBefore);

  // A page no window shows stays in the list.
  Activate(a_);
  Mouse(Viewport(), QEvent::MouseButtonPress, CentreOf(2), Qt::LeftButton, Qt::LeftButton);
  Mouse(Viewport(), QEvent::MouseButtonRelease, CentreOf(2), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(own->GetPage(), lmpane::Pages(A())[2]);
  Mouse(Viewport(), QEvent::MouseButtonPress, CentreOf(0), Qt::LeftButton, Qt::LeftButton);
  Mouse(Viewport(), QEvent::MouseMove, QPointF(-5, CentreOf(0).y()), Qt::NoButton, Qt::LeftButton);
  Mouse(Viewport(), QEvent::MouseButtonRelease, QPointF(-5, CentreOf(0).y()), Qt::LeftButton,
        Qt::NoButton);
  EXPECT_EQ(drags, 1);
}

TEST_F(PageList, AMapJustOpenedIsPicturedAtOnceAndEditsStillWaitForTheDelay) {
  CWLMDocument* opened = app_.NewDocument();
  ASSERT_NE(opened, nullptr);
  Activate(opened);
  CLMIdeoraViewController* controller = frame_->CurrentPageController();
  ASSERT_NE(controller, nullptr);
  // A few passes of the event loop, without waiting for the delay that gathers edits: the
  // window is at rest once it is painted.
  for (int i = 0; i < 3 && controller->IsPagePreviewStale(); ++i) QApplication::processEvents();
  EXPECT_FALSE(controller->IsPagePreviewStale());
  auto* timer = Pane()->findChild<QTimer*>(QStringLiteral("PreviewTimer"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), CLMPageView::kPreviewDelayMs);
  // An edit waits for the delay again.
  controller->AddTopic(false);
  EXPECT_TRUE(controller->IsPagePreviewStale());
  EXPECT_EQ(timer->interval(), CLMPageView::kPreviewDelayMs);
  EXPECT_TRUE(WaitFor([&] { return !controller->IsPagePreviewStale(); }, 3000));
}

TEST_F(PageList, AChangeOfAPageRedrawsItsThumbnailShortlyAfter) {
  CLMIdeoraViewController* controller = frame_->CurrentPageController();
  ASSERT_NE(controller, nullptr);
  WaitFor([] { return false; }, 3 * CLMPageView::kPreviewDelayMs);  // earlier changes settle
  const QImage before = PictureOf(List(), 0)->Image().copy();
  const QImage otherBefore = PictureOf(List(), 1)->Image().copy();
  controller->GetDrawManager()->DeselectAll();
  controller->AddTopic(false);
  controller->AddTopic(false);
  // Well before the panes' own refresh would come round.
  EXPECT_TRUE(WaitFor([&] { return PictureOf(List(), 0)->Image() != before; }, 1000));
  EXPECT_EQ(PictureOf(List(), 1)->Image(), otherBefore);

  // A hidden pane draws the change when it is shown again.
  frame_->Pane(CMainFrame::kPagesPane)->hide();
  const QImage hidden = PictureOf(List(), 0)->Image().copy();
  controller->AddTopic(false);
  WaitFor([&] { return false; }, 2 * CLMPageView::kPreviewDelayMs);
  EXPECT_EQ(PictureOf(List(), 0)->Image(), hidden);
  frame_->Pane(CMainFrame::kPagesPane)->show();
  EXPECT_TRUE(WaitFor([&] { return PictureOf(List(), 0)->Image() != hidden; }, 1000));

  // Undo takes the topic away again, and the thumbnail follows.
  WaitFor([&] { return false; }, 2 * CLMPageView::kPreviewDelayMs);
  const QImage edited = PictureOf(List(), 0)->Image().copy();
  ASSERT_TRUE(Undo(controller->GetDocument()));
  EXPECT_TRUE(WaitFor([&] { return PictureOf(List(), 0)->Image() != edited; }, 1000));
  EXPECT_EQ(PictureOf(List(), 1)->Image(), otherBefore);

  // Without the page list's controller the maps cannot tell the pane: its thumbnails stay.
  CSXDialogFactory::Instance().Register(lmdlg::kPageView, nullptr);
  const QImage untold = PictureOf(List(), 0)->Image().copy();
  controller->AddTopic(false);
  WaitFor([&] { return false; }, 3 * CLMPageView::kPreviewDelayMs);
  EXPECT_EQ(PictureOf(List(), 0)->Image(), untold);
  // Told again, the pane catches up with the change it missed.
  pageList_.RedrawPages();
  EXPECT_TRUE(WaitFor([&] { return PictureOf(List(), 0)->Image() != untold; }, 1000));
}

TEST_F(PageList, APreviewRenderedAgainTheSamePaintsTheListOnlyWhenItsPictureChanged) {
  CLMIdeoraViewController* controller = frame_->CurrentPageController();
  ASSERT_NE(controller, nullptr);
  WaitFor([] { return false; }, 3 * CLMPageView::kPreviewDelayMs);  // earlier changes settle
  struct Case {
    const char* what;
    std::function<void()> change;
    bool paints;
  };
  const Case cases[] = {
      {"stale, the page as it was", [&] { controller->InvalidatePagePreview(); }, false},
      {"a topic added", [&] { controller->AddTopic(false); }, true},
  };
  for (const Case& c : cases) {
    const int32_t renders = controller->GetPreviewRenderCount();
    ideora::test::LayoutWatch watch;
    Viewport()->installEventFilter(&watch);
    c.change();
    ASSERT_TRUE(WaitFor([&] { return controller->GetPreviewRenderCount() > renders; }, 3000))
        << c.what;
    WaitFor([] { return false; }, 100);  // a repaint asked for comes within this
    Viewport()->removeEventFilter(&watch);
    EXPECT_EQ(watch.painted, c.paints) << c.what;
  }
}

}  // namespace
