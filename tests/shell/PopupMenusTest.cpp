/*
 * Checks the popup menus by their kind number, first as plain entry lists and then as Qt menus.
 * The first two tests turn the static lists into texts and compare those, so they need no widget.
 * The last one sends kinds through a controller with a real binder and router, and a chooser
 * callback picks the entry in place of a user. That chooser is static state of the controller
 * class, so the test sets it and clears it again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "shell/commands/CLMCommandRouter.h"
#include "shell/panes/CLMPopupMenus.h"
#include "shell/platform/CLMActionBinder.h"

namespace {

// The texts of a menu's entries, popups by their title, separators left out.
std::vector<std::string> Texts(const std::vector<LMMenuItem>& items) {
  // The brackets keep a popup apart from a command with the same words, so a search for "[Task
  // Info]" can only match the submenu.
  std::vector<std::string> texts;
  for (const LMMenuItem& item : items) {
    if (item.id == LMMenuItem::kSeparator) continue;
    texts.push_back(item.id == LMMenuItem::kPopup ? "[" + item.text + "]"
                                                  : std::string(CLMPopupMenus::TextOf(item.id)));
  }
  return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(PopupMenus, TopicLikeMenusKeepTheNoteAndTaskEntriesOfTheirOffset) {
  struct Row {
    int32_t offset;
    bool addNote, noteMenu, addTask, taskMenu;
  };
  // A kind is the first number of its group plus the offset: 5 + 2 = 7 is the second group's menu
  // for a topic with a note only.
  const Row rows[] = {
      {0, false, true, false, true},  // note and task information
      {1, true, false, true, false},  // neither
      {2, false, true, true, false},  // a note only
      {3, true, false, false, true},  // task information only
  };
  for (int32_t first : {0, 5, 12, 16}) {
    for (const Row& row : rows) {
      const auto entries = CLMPopupMenus::EntriesOfKind(first + row.offset);
      // Fatal, because the next line dereferences the optional.
      ASSERT_TRUE(entries.has_value()) << first + row.offset;
      const auto texts = Texts(*entries);
      EXPECT_EQ(Has(texts, "Add Text Note"), row.addNote) << first + row.offset;
      EXPECT_EQ(Has(texts, "[Text Note]"), row.noteMenu) << first + row.offset;
      EXPECT_EQ(Has(texts, "Add Task Info"), row.addTask) << first + row.offset;
      EXPECT_EQ(Has(texts, "[Task Info]"), row.taskMenu) << first + row.offset;
    }
  }
  // One kind from each group. The resource numbers do not rise with the kind: 7 gives 265 but 13
  // gives 261.
  EXPECT_EQ(CLMPopupMenus::ResourceOfKind(2), 260);
  EXPECT_EQ(CLMPopupMenus::ResourceOfKind(7), 265);
  EXPECT_EQ(CLMPopupMenus::ResourceOfKind(13), 261);
  EXPECT_EQ(CLMPopupMenus::ResourceOfKind(19), 264);
}

TEST(PopupMenus, ClipartMenusAndKindsWithoutMenu) {
  EXPECT_EQ(Texts(*CLMPopupMenus::EntriesOfKind(22)),
            (std::vector<std::string>{"Insert as picture", "Copy"}));
  EXPECT_EQ(Texts(*CLMPopupMenus::EntriesOfKind(23)),
            (std::vector<std::string>{"Add to Topic", "Insert as picture", "Copy"}));
  // The page list's menu adds a page.
  EXPECT_EQ(Texts(*CLMPopupMenus::EntriesOfKind(11)), (std::vector<std::string>{"New Page"}));
  // Kind 24 is one past the last clipart menu. Such kinds give an empty optional, not an empty
  // list.
  for (int32_t kind : {-1, 24, 100}) {
    EXPECT_FALSE(CLMPopupMenus::EntriesOfKind(kind).has_value()) << kind;
  }
}

TEST(PopupMenus, TheControllerBuildsEachMenuOnceAndAnswersTheChoice) {
  QWidget owner;
  CLMCommandRouter router([] { return std::vector<CSXResponder*>{}; });
  CLMActionBinder binder(&router, &owner);
  CWLPPopupMenuController controller(&binder, &owner);
  QMenu* topic = controller.GetMenu(1);
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(controller.GetMenu(1), topic);
  EXPECT_EQ(controller.GetMenu(24), nullptr);

  int asked = 0;
  CWLPPopupMenuController::SetChooser([&](QMenu& menu) {
    ++asked;
    for (QAction* a : menu.actions()) {
      // The action's data holds the command id, which becomes the result of ShowPopupMenu.
      if (a->text() == QStringLiteral("Insert as picture")) return a->data().toInt();
    }
    return 0;
  });
  EXPECT_EQ(controller.ShowPopupMenu(22), lmpopup::kClipartInsertPicture);
  EXPECT_EQ(controller.ShowPopupMenu(24), 0);
  // Still one call: kind 24 has no menu, so it answered 0 without asking the chooser.
  EXPECT_EQ(asked, 1);
  // The callback holds a reference to the local counter and must not outlive this test.
  CWLPPopupMenuController::SetChooser({});
  // The first entry of the clipart menu without a topic is "Insert as picture".
  EXPECT_EQ(controller.GetMenu(22)->actions().front()->text(), QStringLiteral("Insert as picture"));
}

}  // namespace
