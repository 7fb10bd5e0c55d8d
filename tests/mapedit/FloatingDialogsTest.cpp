/*
 * Checks that the floating dialogs are handed the map's selection, in a fixed order and once per
 * change, and that the tips for task information, notes and hyperlinks read as expected. The
 * fixture puts a fake dialog in the shared dialog factory for each key and takes them out again
 * afterwards. All the fakes are given one call list, and each keeps the last selection it
 * received. A test clears the list just before the action it measures, because setting up a
 * selection may already cause calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/values/CSXDateTime.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/CanvasTestSupport.h"

namespace ideora::test {
namespace {

// The counts of 7 in the tests are the length of this list, so a key added here changes them too.
constexpr int32_t kKeys[] = {lmdlg::kTopicFormat, lmdlg::kHyperlink, lmdlg::kLineFormat,
                             lmdlg::kTaskInfo,    lmdlg::kIconView,  lmdlg::kTextNote,
                             lmdlg::kClipartView};

class FloatingDialogsTest : public CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    for (int32_t key : kKeys) {
      dialogs[key] = std::make_unique<FakeSelectionDialog>(key, &calls);
      // The factory gets a plain pointer; the fixture's map owns the dialog.
      CSXDialogFactory::Instance().Register(key, dialogs[key].get());
    }
  }
  void TearDown() override {
    // The factory outlives the fixture, so each key is set back to null before the fakes are
    // destroyed; otherwise it would keep pointers to dead objects.
    for (int32_t key : kKeys) CSXDialogFactory::Instance().Register(key, nullptr);
    CanvasTest::TearDown();
  }
  double Day(int y, int mo, int d) {
    CSXDateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    return t.ToDayNumber();
  }
  std::map<int32_t, std::unique_ptr<FakeSelectionDialog>> dialogs;
  // One list for all the fakes, so that the order between dialogs can be checked and not just the
  // calls to each.
  std::vector<int32_t> calls;
};

TEST_F(FloatingDialogsTest, EveryDialogLearnsTheSelectionInTheProgramsOrder) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  dm->DeselectAll();
  dm->Select(DrawingOf(a));
  dm->Select(DrawingOf(central));
  calls.clear();
  c->UpdateFloatingDialogs();
  // Comparing the whole list checks both the order and that no dialog is told twice.
  EXPECT_EQ(calls, (std::vector<int32_t>{13, 15, 21, 19, 7, 0, 14}));
  const auto& split = dialogs[lmdlg::kTopicFormat]->last;
  // The topics come in the order they were selected, A before the central topic, and not in tree
  // order.
  EXPECT_EQ(split.topics, (std::vector<ILMBranchPos*>{a, central}));
  EXPECT_EQ(split.branches, (std::vector<ILMBranch*>{a->GetBranch(), central->GetBranch()}));
  EXPECT_EQ(split.drawings.size(), 2u);
  // A change of the map's selection by the mouse reaches them too.
  dm->DeselectAll();
  calls.clear();
  ShowAll();
  const SXPointD at = DrawingOf(a)->GetBounds().CenterPoint();
  Hover(at.x, at.y);
  Mouse(CSXNotificationMouse::kLButtonDown, at.x, at.y);
  Mouse(CSXNotificationMouse::kLButtonUp, at.x, at.y);
  // (The press and the release each report the change.)
  EXPECT_FALSE(calls.empty());
  // A multiple of 7 allows for several full rounds, such as 14 calls for two reports, while a
  // round that missed one dialog would give 13 and fail.
  EXPECT_EQ(calls.size() % 7, 0u);
  EXPECT_EQ(dialogs[lmdlg::kHyperlink]->last.topics, (std::vector<ILMBranchPos*>{a}));
}

// The panes ask after everything the user did. A selection changed by keys or commands (a new
// topic, another order, undo) reaches every dialog once; an unchanged one is not handed again;
// another page's controller hands its own even when its list looks alike.
TEST_F(FloatingDialogsTest, FollowingTheSelectionHandsEachChangeOnce) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  dm->DeselectAll();
  dm->Select(DrawingOf(central));
  // The first call brings the follower up to date with the selection made above, so the second has
  // nothing new to hand over.
  LMFollowSelection(*c);
  calls.clear();
  LMFollowSelection(*c);
  EXPECT_TRUE(calls.empty());
  ILMBranchPos* b = nullptr;
  // The expected list is a function because b is still null when the steps are built; it is set by
  // the "a new topic" step and read only after that step has run.
  struct Step {
    const char* name;
    std::function<void()> change;
    std::function<std::vector<ILMBranchPos*>()> shown;
  };
  using List = std::vector<ILMBranchPos*>;
  // The steps build on each other: "one more" adds the central topic to A, and "another primary"
  // puts the same two in the other order. Undoing the new topic leaves nothing selected, and that
  // empty list has to be handed over as well.
  const std::vector<Step> steps = {
      {"another topic", [&] { dm->DeselectAll(), dm->Select(DrawingOf(a)); },
       [&] { return List{a}; }},
      {"one more", [&] { dm->Select(DrawingOf(central)); },
       [&] {
         return List{a, central};
       }},
      {"another primary", [&] { dm->MakePrimary(DrawingOf(central)); },
       [&] {
         return List{central, a};
       }},
      {"a new topic", [&] { b = m.AddFinishedTopic(central, u"B"); }, [&] { return List{b}; }},
      {"undo", [&] { m.Undo().Undo(); }, [&] { return List{}; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    calls.clear();
    step.change();
    LMFollowSelection(*c);
    // (A command that hands its new topic over itself may be followed by one more hand-over.)
    EXPECT_FALSE(calls.empty());
    EXPECT_EQ(calls.size() % 7, 0u);
    EXPECT_EQ(dialogs[lmdlg::kLineFormat]->last.topics, step.shown());
    // Following again without a change must stay silent, whatever kind of change came before.
    calls.clear();
    LMFollowSelection(*c);
    EXPECT_TRUE(calls.empty());
  }
  // A second page with its own controller: switching to it hands its selection over.
  auto* other = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(other, nullptr);
  CLMIdeoraViewController* second = m.Controller(other);
  ASSERT_NE(second, nullptr);
  calls.clear();
  LMFollowSelection(*second);
  EXPECT_EQ(calls.size(), 7u);
  calls.clear();
  // The first page's selection has not changed since it was last followed, but the second page's
  // was handed over in between, so the dialogs need it again.
  LMFollowSelection(*c);
  EXPECT_EQ(calls.size(), 7u);
}

TEST_F(FloatingDialogsTest, TaskInformationTipListsTheMaskedFieldsInOrder) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  ILPTask* task = a->GetBranch()->GetTask();
  m.Command([&] {
    task->SetStartAndFinish(Day(2007, 3, 5), Day(2007, 3, 9));
    task->SetDurationInUnits(5, 2);
    task->SetComplete(0.4);
  });
  // 0x17 is 16 + 4 + 2 + 1, four bits for the four lines expected below. The bit it leaves out,
  // 0x08, is the one that brings up the resources.
  SetTaskInfo(a, 0x17);
  // Lines are joined by \r\n with none after the last, and the completion of 0.4 is shown as 40.
  EXPECT_EQ(c->BuildTaskInfoTip(a->GetBranch()),
            u"Start Date: 05.03.2007\r\nDue Date: 09.03.2007\r\nDuration, day(s): 5\r\n"
            u"Complete, %: 40");
  SetTaskInfo(a, 0x08);
  // The names are set on the fake dialog and not on the task, so this tip depends on the dialog
  // registered in SetUp.
  dialogs[lmdlg::kTaskInfo]->resources = u"Ann, Bob";
  EXPECT_EQ(c->BuildTaskInfoTip(a->GetBranch()), u"Resources: Ann, Bob");
  // The task still has its dates and duration; with no bit set the tip is empty all the same.
  SetTaskInfo(a, 0);
  EXPECT_EQ(c->BuildTaskInfoTip(a->GetBranch()), u"");
}

TEST_F(FloatingDialogsTest, NoteAndHyperlinkTips) {
  ILMBranchPos* a = m.AddTopic(central, u"Linked");
  ILMBranchPos* b = m.AddTopic(central, u"Source");
  EXPECT_EQ(c->BuildNoteTip(b->GetBranch()), u"");  // an empty note shows no tip
  const auto* taskObject = dynamic_cast<const CSXObject*>(a->GetBranch()->GetTask());
  ASSERT_NE(taskObject, nullptr);
  CLMSingleHyperLink topicLink;
  // The link holds the task's ID and not its text, so the topic's name in the tip below has to be
  // found through that ID.
  topicLink.AddLink({MakeTopicLinkTarget(taskObject->GetID()), kLinkTopic, 0});
  CLMSingleHyperLink webLink;
  webLink.AddLink({u"https://example.org/", kLinkUrl, 0});
  m.Command([&] {
    b->GetBranch()->GetTask()->SetNote(u"{\\rtf1 A {\\b short} note}");
    b->GetBranch()->GetTask()->SetHyperlink(topicLink.ToString(), -1);
    central->GetBranch()->GetTask()->SetHyperlink(webLink.ToString(), -1);
  });
  // The note was stored as RTF, and the tip shows its text without the markup.
  EXPECT_EQ(c->BuildNoteTip(b->GetBranch()), u"A short note");
  const SXString tip = c->BuildHyperlinkTip(b->GetBranch());
  // rfind with position 0 matches only at the start, so this asks whether the tip begins with
  // "Topic: ".
  EXPECT_EQ(tip.rfind(u"Topic: ", 0), 0u) << std::string(tip.begin(), tip.end());
  EXPECT_NE(tip.find(u"Linked"), SXString::npos);
  EXPECT_EQ(c->BuildHyperlinkTip(central->GetBranch()), u"URL: https://example.org/");
  // A is the target of a link but has none of its own, so it shows no tip.
  EXPECT_EQ(c->BuildHyperlinkTip(a->GetBranch()), u"");
}

}  // namespace
}  // namespace ideora::test
