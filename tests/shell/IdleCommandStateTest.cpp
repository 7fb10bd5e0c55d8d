// The commands' states on a large map in the main window: one update pass costs what is
// selected, not the size of the map, and with nothing done no pass runs at all.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "framework/undo/CSXUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/document/CWLMDocument.h"
#include "shell/platform/CLMActionBinder.h"
#include "shell/platform/CMainFrame.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

constexpr int kTopics = 10000;

class IdleCommandState : public testing::Test {
 protected:
  void SetUp() override {
    LMDocumentStartup();
    CLMShellSettings::SetApplicationName(QStringLiteral("Quorvane Ideora 5 idle tests"));
    frame_ = std::make_unique<CMainFrame>(&manager_, &app_);
    frame_->show();
    CWLMDocument* doc = manager_.NewDocument();
    ASSERT_NE(doc, nullptr);
    // The central topic, 20 main topics and the rest five to a topic below them: deep and wide.
    CSXKernel& kernel = *doc->GetLMDocument()->GetKernel();
    branches_ = GetManagerAs<CLMBranchManager>(*kernel.GetObjectManager(), ll_LMBranchManager);
    auto* pages = GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager);
    central_ = branches_->GetRootBranchPos(pages->GetListItem(0));
    std::vector<ILPTask*> tasks{central_->GetBranch()->GetTask()};
    kernel.BeginChange();
    for (int i = 1; i < kTopics; ++i) {
      tasks.push_back(tasks[static_cast<size_t>(i < 21 ? 0 : (i - 1) / 5)]->AddSubtask(-1));
    }
    kernel.EndChange();
    doc->GetLMDocument()->GetUndoManager()->ClearHistory();
    leaf_ = branches_->FindBranchPosByTreeItem(tasks.back()->GetTreeItem());
    ASSERT_NE(leaf_, nullptr);
    QApplication::processEvents();
  }
  void TearDown() override {
    manager_.CloseAll();
    frame_.reset();
  }
  CLMIdeoraViewController* Controller() { return frame_->CurrentPageController(); }
  void Select(std::vector<ILMBranchPos*> topics) {
    CLMIdeoraDrawManager* dm = Controller()->GetDrawManager();
    dm->DeselectAll();
    for (ILMBranchPos* t : topics) dm->Select(Controller()->FindTopicDrawing(t)->AsDrawing());
  }
  // The children looked up by one run of every action's update rule.
  uint64_t VisitsOfOnePass() {
    const uint64_t before = CLPTreeItem::ChildVisits();
    frame_->Binder()->Refresh();
    return CLPTreeItem::ChildVisits() - before;
  }
  QMenu* LevelsMenu() {
    for (QMenu* menu : frame_->findChildren<QMenu*>()) {
      for (QAction* a : menu->actions()) {
        if (a->data().toInt() == lmcmd::kLevel1) return menu;
      }
    }
    return nullptr;
  }

  ideora::test::ScriptedPrompts prompts_;
  CWLMDocumentManager manager_{&prompts_};
  CQVIdeoraApp app_{&manager_, &prompts_, LMShellPreferences{}};
  std::unique_ptr<CMainFrame> frame_;
  CLMBranchManager* branches_ = nullptr;
  ILMBranchPos* central_ = nullptr;
  ILMBranchPos* leaf_ = nullptr;
};

// Every state the toolbars and keys follow, with nothing, the central topic (the whole map
// below it), a main topic, a leaf and several topics selected: a few hundred look-ups at most,
// where a walk over the map would make tens of thousands.
TEST_F(IdleCommandState, OneUpdatePassVisitsWhatIsSelectedNotTheMap) {
  ASSERT_NE(Controller(), nullptr);
  ILMBranchPos* main = central_->GetChildBranchPos(0);
  ILMBranchPos* last = central_->GetChildBranchPos(19);
  const std::vector<std::pair<const char*, std::vector<ILMBranchPos*>>> selections = {
      {"nothing", {}},
      {"central topic", {central_}},
      {"first main topic", {main}},
      {"last main topic", {last}},
      {"deepest leaf", {leaf_}},
      {"main topics and a leaf", {main, last, leaf_}},
  };
  for (const auto& [name, topics] : selections) {
    SCOPED_TRACE(name);
    Select(topics);
    EXPECT_LT(VisitsOfOnePass(), 500u);
  }
  // The states are right, all the same.
  Select({main});
  QAction* previous = frame_->Binder()->Action(lmcmd::kTopicMovePrevious);
  QAction* next = frame_->Binder()->Action(lmcmd::kTopicMoveNext);
  QAction* indent = frame_->Binder()->Action(lmcmd::kTopicIndent);
  frame_->Binder()->Refresh();
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_TRUE(next->isEnabled());
  EXPECT_FALSE(indent->isEnabled());
  Select({last});
  frame_->Binder()->Refresh();
  EXPECT_TRUE(previous->isEnabled());
  EXPECT_FALSE(next->isEnabled());
  EXPECT_TRUE(indent->isEnabled());
  // Every main topic selected: no unselected sibling to trade places with or go under.
  std::vector<ILMBranchPos*> mains;
  for (int32_t i = 0; i < central_->GetChildCount(); ++i) {
    mains.push_back(central_->GetChildBranchPos(i));
  }
  Select(mains);
  frame_->Binder()->Refresh();
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_FALSE(next->isEnabled());
  EXPECT_FALSE(indent->isEnabled());
}

// The level commands ask how deep the map goes and whether anything is folded: answered when
// their menu opens, and right then.
TEST_F(IdleCommandState, LevelCommandsAreAnsweredWhenTheirMenuOpens) {
  QMenu* levels = LevelsMenu();
  ASSERT_NE(levels, nullptr);
  QAction* level3 = frame_->Binder()->Action(lmcmd::kLevel3);
  QAction* showAll = frame_->Binder()->Action(lmcmd::kLevelShowAll);
  Select({leaf_});
  frame_->Binder()->RefreshMenu(levels);
  EXPECT_FALSE(level3->isEnabled());
  EXPECT_FALSE(showAll->isEnabled());
  Select({central_});
  frame_->Binder()->RefreshMenu(levels);
  EXPECT_TRUE(level3->isEnabled());
  EXPECT_FALSE(showAll->isEnabled());
  // A topic deep down folded: Show All Topics is offered for the central topic.
  ILMBranchPos* parent = leaf_->GetParentBranchPos();
  frame_->Binder()->Action(lmcmd::kLevelCollapse);
  Select({parent});
  frame_->Binder()->Action(lmcmd::kLevelCollapse)->trigger();
  Select({central_});
  frame_->Binder()->RefreshMenu(levels);
  EXPECT_TRUE(showAll->isEnabled());
}

// With nothing done the program rests: no update pass runs, whatever time goes by. A key, a
// click or a focus change brings one pass, shortly after.
TEST_F(IdleCommandState, NothingRunsUntilTheUserDoesSomething) {
  CLMActionBinder* binder = frame_->Binder();
  ASSERT_TRUE(ideora::test::WaitFor([&] { return !binder->IsRefreshPending(); }, 5000));
  const int64_t rested = binder->RefreshCount();
  QTest::qWait(3 * CLMActionBinder::kRefreshMs);
  EXPECT_EQ(binder->RefreshCount(), rested);
  EXPECT_FALSE(binder->IsRefreshPending());

  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame_.get();
  QTest::keyClick(target, Qt::Key_Shift);
  EXPECT_TRUE(binder->IsRefreshPending());
  ASSERT_TRUE(ideora::test::WaitFor([&] { return binder->RefreshCount() > rested; }, 5000));
  const int64_t once = binder->RefreshCount();
  QTest::qWait(3 * CLMActionBinder::kRefreshMs);
  EXPECT_EQ(binder->RefreshCount(), once);

  binder->MarkChanged();
  ASSERT_TRUE(ideora::test::WaitFor([&] { return binder->RefreshCount() > once; }, 5000));
}

}  // namespace
