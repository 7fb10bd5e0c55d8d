#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QToolBar>

#include "document/startup/LMStartup.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/document/CWLMDocument.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CLMActionBinder.h"
#include "shell/platform/CMainFrame.h"
#include "tests/shell/ShellTestSupport.h"

namespace {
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
    CMainFrame frame(&manager_, &app_);
    frame.RestoreWindowPlacement();
    frame.resize(900, 640);
    QApplication::processEvents();
    frame.Pane(4002)->close();
    frame.findChild<QToolBar*>(QStringLiteral("DrawingToolbar"))->hide();
    frame.close();
  }
  CMainFrame again(&manager_, &app_);
  again.RestoreWindowPlacement();
  QApplication::processEvents();
  EXPECT_EQ(again.size(), QSize(900, 640));
  EXPECT_FALSE(again.Pane(4002)->isVisible());
  EXPECT_TRUE(again.Pane(4000)->isVisible());
  EXPECT_FALSE(again.findChild<QToolBar*>(QStringLiteral("DrawingToolbar"))->isVisible());
  EXPECT_TRUE(again.findChild<QToolBar*>(QStringLiteral("MainToolbar"))->isVisible());
}

TEST_F(MainFrame, ActionsFollowTheOpenMapsAndThePanes) {
  CMainFrame frame(&manager_, &app_);
  frame.show();
  CLMActionBinder* binder = frame.Binder();
  binder->Refresh();
  EXPECT_FALSE(binder->Action(lmcmd::kFileSave)->isEnabled());
  EXPECT_TRUE(binder->Action(lmcmd::kFileNew)->isEnabled());
  EXPECT_EQ(binder->Action(lmcmd::kEditRedo)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));

  binder->Action(lmcmd::kFileNew)->trigger();
  ASSERT_EQ(manager_.Documents().size(), 1u);
  CChildFrame* child = frame.ActiveChild();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetDocument(), manager_.Documents()[0].get());
  EXPECT_TRUE(binder->Action(lmcmd::kFileSave)->isEnabled());
  EXPECT_FALSE(binder->Action(lmcmd::kTopicAdd)->isEnabled());  // no controller yet
  EXPECT_TRUE(binder->Action(lmcmd::kZoomIn)->isEnabled());

  // Line & Fill shows a check while open; Task Info never does.
  binder->Refresh();
  EXPECT_TRUE(binder->Action(lmcmd::kPaneLineFill)->isChecked());
  EXPECT_FALSE(binder->Action(lmcmd::kPaneTaskInfo)->isChecked());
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
