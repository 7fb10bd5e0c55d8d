// The main window's workspace themes, brainstorming across its document windows, and the
// clipart menu and page steps through the real panes, under the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <filesystem>

#include "document/CLMDocument.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/brainstorm/CLMBrainStorm.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/document/CWLMDocument.h"
#include "shell/panes/CLLImageListControl.h"
#include "shell/panes/CLMClipartView.h"
#include "shell/panes/CLMPageView.h"
#include "shell/panes/CLMPopupMenus.h"
#include "dialogs/panes/LMPaneActions.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CMainFrame.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "view/platform/CSXClipboard.h"

namespace {
namespace fs = std::filesystem;
using namespace lmcmd;

using ideora::test::WaitFor;

class MainFrameWorkspace : public ideora::test::ShellAppFixture {
 protected:
  void SetUp() override {
    LMResetFrameHooks();
    // The clipart categories are found beside the program.
    UseOwnProgramFolder("Ideora workspace tests");
    for (const char* name : {"cat", "dog"}) {
      const fs::path path = dir_.path() / "Cliparts" / "Animals" / (std::string(name) + ".png");
      fs::create_directories(path.parent_path());
      QImage image(32, 32, QImage::Format_ARGB32);
      image.fill(Qt::darkGreen);
      ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    }
    StartApplication();
    application_->LoadThemes();
    InstallApplication();
    nativeStyle_ = QApplication::style()->name();
    MakeFrame();
  }
  void TearDown() override {
    CWLPPopupMenuController::SetChooser({});
    if (frame_) manager_.CloseAll();
    frame_.reset();
    ShellAppFixture::TearDown();
    LMResetFrameHooks();
  }
  void MakeFrame() {
    frame_ = std::make_unique<CMainFrame>(&manager_, &app_);
    frame_->show();
    GetFrameHooks().showMessage = [](const QString&) {};
  }
  CLMIdeoraViewController* Controller() { return frame_->CurrentPageController(); }
  void Select(std::vector<ILMBranchPos*> topics) {
    CLMIdeoraDrawManager* dm = Controller()->GetDrawManager();
    dm->DeselectAll();
    for (ILMBranchPos* t : topics) dm->Select(Controller()->FindTopicDrawing(t)->AsDrawing());
  }
  // Opens the clipart menu on a thumbnail and picks the entry with that text, as a person
  // would: the entry's command runs while the menu shows.
  bool PickInClipartMenu(int32_t thumbnail, const QString& entry) {
    bool found = false;
    CWLPPopupMenuController::SetChooser([&](QMenu& menu) {
      for (QAction* a : menu.actions()) {
        if (a->text() != entry) continue;
        found = a->isEnabled();
        if (found) a->trigger();
        return a->data().toInt();
      }
      return 0;
    });
    CLLImageListControl* list = frame_->ClipartPane()->List();
    const SXRectD r = list->GetItemRect(thumbnail);
    list->OnRButtonDown(r.left + 4, r.top + 4, 0, 0);
    list->OnRButtonUp(r.left + 4, r.top + 4, 0, 0);
    CWLPPopupMenuController::SetChooser({});
    return found;
  }

  std::unique_ptr<CMainFrame> frame_;
  QString nativeStyle_;
};

struct ThemeRow {
  int32_t theme;
  const char* style;   // empty: the program's own style
  const char* window;  // the frame's colour; empty: the program's own palette
};
const ThemeRow kThemes[] = {
    {0, "fusion", "#d4d0c8"}, {1, "fusion", "#efede6"}, {3, "", ""},
    {2, "fusion", "#c3daf9"}, {2, "fusion", "#c3daf9"},  // the theme in use, again
};
}  // namespace

TEST_F(MainFrameWorkspace, ThemesSwitchTheLookAreCheckedAsRadiosAndKeptInTheSettings) {
  // A first start takes Office 2003.
  EXPECT_EQ(frame_->GetTheme(), CMainFrame::kDefaultTheme);
  const QColor nativeWindow = QColor(QStringLiteral("#c3daf9"));
  CLMCommandRouter& router = frame_->Router();
  for (const ThemeRow& row : kThemes) {
    SCOPED_TRACE(row.theme);
    router.Execute(kThemeFirst + row.theme);
    EXPECT_EQ(frame_->GetTheme(), row.theme);
    for (int32_t id = kThemeFirst; id <= kThemeLast; ++id) {
      const LMCommandState s = router.Update(id);
      EXPECT_TRUE(s.enabled) << id;
      EXPECT_EQ(s.check, id == kThemeFirst + row.theme ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked)
          << id;
    }
    EXPECT_EQ(QApplication::style()->name(),
              *row.style ? QString::fromLatin1(row.style) : nativeStyle_);
    if (*row.window) {
      EXPECT_EQ(QApplication::palette().color(QPalette::Window).name(),
                QString::fromLatin1(row.window));
      // What the user types keeps the style's own colours.
      EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
    } else {
      EXPECT_NE(QApplication::palette().color(QPalette::Window), nativeWindow);
    }
    EXPECT_EQ(CLMShellSettings::ReadInt(QStringLiteral("Settings"), QStringLiteral("Theme"), -1),
              row.theme);
  }
  // The next start comes back with it; the program's own look returns when the frame goes.
  router.Execute(kThemeFirst + 1);
  frame_.reset();
  EXPECT_EQ(QApplication::style()->name(), nativeStyle_);
  MakeFrame();
  EXPECT_EQ(frame_->GetTheme(), 1);
  // A stored theme out of range gives the default.
  frame_.reset();
  CLMShellSettings::WriteInt(QStringLiteral("Settings"), QStringLiteral("Theme"), 7);
  MakeFrame();
  EXPECT_EQ(frame_->GetTheme(), CMainFrame::kDefaultTheme);
  frame_->ApplyTheme(-1);
  EXPECT_EQ(frame_->GetTheme(), CMainFrame::kDefaultTheme);
}

TEST_F(MainFrameWorkspace, BrainstormingFollowsItsWindowAndClosingTheFrameEndsItFirst) {
  ASSERT_NE(app_.NewDocument(), nullptr);
  QMdiSubWindow* first = frame_->MdiArea()->currentSubWindow();
  ASSERT_NE(app_.NewDocument(), nullptr);
  QMdiSubWindow* second = frame_->MdiArea()->currentSubWindow();
  ASSERT_NE(first, second);
  auto* a = dynamic_cast<CChildFrame*>(first->widget());
  frame_->MdiArea()->setActiveSubWindow(first);
  QApplication::processEvents();
  ASSERT_TRUE(frame_->Pane(4000)->isVisible());

  frame_->Router().Execute(kBrainstorming);
  ASSERT_TRUE(a->GetBrainStorm()->IsPanelShown());
  EXPECT_FALSE(frame_->Pane(4000)->isVisible());

  // Another window: the panes come back; the session stays with its own window.
  frame_->MdiArea()->setActiveSubWindow(second);
  QApplication::processEvents();
  EXPECT_TRUE(frame_->Pane(4000)->isVisible());
  EXPECT_EQ(frame_->Router().Update(kBrainstorming).check, CSXCmdUI::kUnchecked);
  EXPECT_TRUE(a->GetBrainStorm()->IsPanelShown());
  EXPECT_TRUE(a->GetSplitter()->Ratio().IsLocked());
  // Back to it: the panes go again and the idea field has the focus.
  frame_->MdiArea()->setActiveSubWindow(first);
  QApplication::processEvents();
  EXPECT_FALSE(frame_->Pane(4000)->isVisible());
  EXPECT_EQ(frame_->Router().Update(kBrainstorming).check, CSXCmdUI::kChecked);
  EXPECT_EQ(a->GetBrainStorm()->focusWidget(),
            static_cast<QWidget*>(a->GetBrainStorm()->IdeaEdit()));

  // Closing the main window ends the session and keeps the program; a second close closes.
  EXPECT_FALSE(frame_->close());
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_FALSE(a->GetBrainStorm()->IsPanelShown());
  EXPECT_FALSE(a->GetSplitter()->Ratio().IsLocked());
  EXPECT_TRUE(frame_->Pane(4000)->isVisible());
  EXPECT_EQ(manager_.Documents().size(), 2u);
  prompts_.saveChangesAnswers.assign(4, ILMShellPrompts::Answer::kNo);
  EXPECT_TRUE(frame_->close());
  EXPECT_TRUE(manager_.Documents().empty());
}

TEST_F(MainFrameWorkspace, TheClipartMenuActsOnThePictureItWasOpenedOn) {
  ASSERT_NE(app_.NewDocument(), nullptr);
  frame_->Pane(4004)->show();
  frame_->Pane(4004)->raise();
  CLMClipartView* pane = frame_->ClipartPane();
  ASSERT_NE(pane, nullptr);
  pane->ChooseCategory(QStringLiteral("Animals"));
  ASSERT_TRUE(WaitFor([&] { return pane->List()->GetItemCount() == 2; }));
  const int32_t dog = pane->GlobalIndexOf(1);
  ASSERT_GE(dog, 0);

  // With a topic selected: "Add to Topic" gives it the picture, as one undo step.
  ILMBranchPos* central = Controller()->GetCentralTopic();
  Select({central});
  EXPECT_TRUE(PickInClipartMenu(1, QStringLiteral("Add to Topic")));
  EXPECT_EQ(central->GetBranch()->GetPictureId(), dog);
  EXPECT_EQ(pane->MenuPicture(), -1);  // only while the menu shows
  ASSERT_TRUE(frame_->ActiveChild()->GetDocument()->GetLMDocument()->GetStateUndoManager()->Undo());
  EXPECT_EQ(central->GetBranch()->GetPictureId(), -1);

  // Without one the menu has no "Add to Topic"; "Insert as picture" puts it on the map alone.
  Select({});
  EXPECT_FALSE(PickInClipartMenu(1, QStringLiteral("Add to Topic")));
  // One drawing more, and no topic took the picture.
  CLMIdeoraDrawManager* dm = Controller()->GetDrawManager();
  const int32_t before = dm->GetCount();
  EXPECT_TRUE(PickInClipartMenu(1, QStringLiteral("Insert as picture")));
  EXPECT_EQ(dm->GetCount(), before + 1);
  EXPECT_EQ(central->GetBranch()->GetPictureId(), -1);

  // "Copy" puts the index and the picture on the clipboard.
  QApplication::clipboard()->clear();
  EXPECT_TRUE(PickInClipartMenu(0, QStringLiteral("Copy")));
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  ASSERT_NE(clip, nullptr);
  const QByteArray bytes = clip->data(CSXClpBrdFormatManager::MimeTypeForName(u"CBF_LM_CLIPART"));
  ASSERT_EQ(bytes.size(), 4);
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes.constData()), pane->GlobalIndexOf(0));
  EXPECT_TRUE(clip->hasImage());
}

TEST_F(MainFrameWorkspace, NextAndPreviousPageStepThroughThePageListAndStopAtItsEnds) {
  CWLMDocument* doc = app_.NewDocument();
  ASSERT_NE(doc, nullptr);
  CLMDocument* map = doc->GetLMDocument();
  map->AddPage();
  map->AddPage();
  const std::vector<ILPProject*> pages = lmpane::Pages(map);
  ASSERT_EQ(pages.size(), 3u);
  CChildFrame* child = frame_->ActiveChild();
  ASSERT_EQ(child->GetPage(), pages[0]);
  CLMCommandRouter& router = frame_->Router();

  EXPECT_FALSE(router.Update(kPagePrevious).enabled);
  router.Execute(kPagePrevious);
  EXPECT_EQ(child->GetPage(), pages[0]);
  for (size_t i = 1; i < pages.size(); ++i) {
    EXPECT_TRUE(router.Update(kPageNext).enabled) << i;
    router.Execute(kPageNext);
    EXPECT_EQ(child->GetPage(), pages[i]) << i;
    EXPECT_NE(child->GetController(), nullptr);
  }
  EXPECT_FALSE(router.Update(kPageNext).enabled);
  router.Execute(kPageNext);
  EXPECT_EQ(child->GetPage(), pages[2]);
  router.Execute(kPagePrevious);
  EXPECT_EQ(child->GetPage(), pages[1]);
  EXPECT_EQ(frame_->PagePane()->List()->GetCurrent(), 1);
}
