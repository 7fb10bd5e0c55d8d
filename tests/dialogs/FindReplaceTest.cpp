/*
 * Tests find and replace at three levels: the plain text search, the controller's walk over the
 * topics of a page, and the window on top of it. The walk goes through topics in tree order and,
 * inside each topic, through text, note, hyperlink and resources as far as these are switched on.
 * SetContext and then Reset must come before a search; each FindNext moves to one match and hands
 * it to the match view. A recording view turns these into strings, so a test can compare a whole
 * walk at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "dialogs/find/CLMFindDlgController.h"
#include "dialogs/platform/CLMDlgFind.h"
#include "dialogs/taskinfo/LMResourceText.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {
namespace {

TEST(FindInText, WholeWordsAndCase) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    bool matchCase;
    bool wholeWords;
    int32_t expected;
  };
  // Expected is the index of the match, or -1. In "cats cat" the occurrence at 0 is followed by a
  // letter and refused as a whole word, so the search goes on to 5. Commas, brackets, full stops
  // and the ends of the text count as word limits.
  const Case cases[] = {
      {u"the cat.", u"cat", false, true, 4},     {u"cat", u"cat", false, true, 0},
      {u"concatenate", u"cat", false, true, -1}, {u"concatenate", u"cat", false, false, 3},
      {u"the CAT", u"cat", false, true, 4},      {u"the CAT", u"cat", true, true, -1},
      {u"cat,cat", u"cat", true, true, 0},       {u"(cat)", u"cat", true, true, 1},
      {u"cats cat", u"cat", false, true, 5},     {u"", u"cat", false, false, -1},
      {u"ca", u"cat", false, false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LMFindInText(c.text, c.pattern, 0, c.matchCase, c.wholeWords, false), c.expected)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

TEST(FindInText, BackwardsStartsAtOrBeforeTheStart) {
  // Backwards finds the last occurrence starting at or before the start; -1 means the end.
  EXPECT_EQ(LMFindInText(u"abcabc", u"abc", -1, true, false, true), 3);
  // The occurrence at 3 starts behind the start 2, so the one at 0 is taken; with start 3 it is
  // allowed.
  EXPECT_EQ(LMFindInText(u"abcabc", u"abc", 2, true, false, true), 0);
  EXPECT_EQ(LMFindInText(u"abcabc", u"abc", 3, true, false, true), 3);
  // A rejected whole-word occurrence at 0 ends the search.
  EXPECT_EQ(LMFindInText(u"abcd", u"abc", -1, true, true, true), -1);
  // A start beyond the text is its end.
  EXPECT_EQ(LMFindInText(u"abc", u"c", 99, true, false, true), 2);
  // Forwards, a start cut back to the end of the text leaves nothing to search.
  EXPECT_EQ(LMFindInText(u"abc", u"c", 99, true, false, false), -1);
}

// Records what the window was asked to show.
class RecordingView : public ILMFindMatchView {
 public:
  bool ShowMatch(CLMIdeoraViewController*, ILMBranchPos* topic, int32_t place, int32_t start,
                 int32_t end) override {
    // Written as topic:place:start-end with the end exclusive. Place 1 is the topic text, 2 the
    // note, 3 the hyperlink and 4 the resources.
    shown.push_back(TopicName(topic) + ":" + std::to_string(place) + ":" + std::to_string(start) +
                    "-" + std::to_string(end));
    return true;
  }
  void HideMatch(CLMIdeoraViewController*, int32_t) override { ++hidden; }
  std::vector<std::string> shown;
  int hidden = 0;
};

class FindReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    central = m.Central(page);
    // A fixed name for the central topic, which is searched too. It contains none of the patterns
    // used below, so it adds no matches to the counts.
    m.Command([&] { central->GetBranch()->GetTask()->SetName(u"Centre"); });
    controller.InitData();
    controller.SetMatchView(&view);
  }
  ILPTask* Task(ILMBranchPos* p) { return p->GetBranch()->GetTask(); }
  // Searches the fixture's page unless another is given. The context is set first because Reset
  // checks it and fails for a page the document does not have.
  void Start(CLPProject* on = nullptr) {
    controller.SetContext(m.doc.get(), CLMViewManager::PageIdOf(on ? on : page));
    ASSERT_TRUE(controller.Reset());
  }
  CLMFindDlgData& D() { return *controller.Data(); }
  // Every match of a full walk, as the view was asked to show them.
  std::vector<std::string> Walk(const SXString& pattern, bool backwards) {
    view.shown.clear();
    // The body is empty because FindNext itself reports each match to the view. The loop ends when
    // the walk runs out of topics.
    while (controller.FindNext(pattern, false, false, backwards)) {
    }
    // Puts the walk back to its start, so that changed settings or another direction begin from a
    // clean position.
    controller.Reset();
    return view.shown;
  }
  // Builds the stored form of a link list with a single URL, since a task keeps its hyperlink as
  // text.
  static SXString Link(const SXString& target) {
    CLMSingleHyperLink link;
    link.AddLink({target, kLinkUrl, 0});
    return link.ToString();
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  ILMBranchPos* central = nullptr;
  CLMFindDlgController controller;
  RecordingView view;
};

TEST_F(FindReplaceTest, OverlappingOccurrencesAreFoundOneCharacterApart) {
  m.AddTopic(central, u"aaa");
  Start();
  ASSERT_TRUE(controller.FindNext(u"aa", false, false, false));
  EXPECT_EQ(controller.Position(), 0);
  ASSERT_TRUE(controller.FindNext(u"aa", false, false, false));
  // The next search starts one character behind the start of the last match, not behind its end,
  // so 0-2 is followed by 1-3.
  EXPECT_EQ(controller.Position(), 1);
  EXPECT_FALSE(controller.FindNext(u"aa", false, false, false));
  // Stays true after the failed search, which tells a finished walk from one that never found a
  // match.
  EXPECT_TRUE(controller.FoundAny());
  EXPECT_EQ(view.shown, (std::vector<std::string>{"aaa:1:0-2", "aaa:1:1-3"}));
}

TEST_F(FindReplaceTest, WalksEveryPlaceInTreeOrderBothWays) {
  ILMBranchPos* a = m.AddTopic(central, u"x one");
  ILMBranchPos* a1 = m.AddTopic(a, u"nothing");
  ILMBranchPos* b = m.AddTopic(central, u"two");
  m.Command([&] {
    Task(a1)->SetNote(u"note x");
    Task(b)->SetHyperlink(Link(u"http://x.org"), 1);
    LMApplyResourceText(*m.doc->GetKernel(), Task(b), u"Ann;Rex");
  });
  Start();
  D().notes.SetValue(true);
  D().hyperlinks.SetValue(true);
  D().resources.SetValue(true);
  const std::vector<std::string> forwards{"x one:1:0-1", "nothing:2:5-6", "two:3:7-8", "two:4:6-7"};
  EXPECT_EQ(Walk(u"x", false), forwards);
  // Backwards: the last topic first; inside a topic the places still go from text to resources.
  EXPECT_EQ(Walk(u"x", true),
            (std::vector<std::string>{"two:3:7-8", "two:4:6-7", "nothing:2:5-6", "x one:1:0-1"}));
  // Switched-off places are not searched.
  D().topicText.SetValue(false);
  D().hyperlinks.SetValue(false);
  EXPECT_EQ(Walk(u"x", false), (std::vector<std::string>{"nothing:2:5-6", "two:4:6-7"}));
}

TEST_F(FindReplaceTest, AWalkThatReachesTheEndStartsOverAtTheFirstTopic) {
  m.AddTopic(central, u"cat");
  m.AddTopic(central, u"dog");
  Start();
  ASSERT_TRUE(controller.FindNext(u"cat", false, true, false));
  // Running out of topics returns false once; the search after that begins again at the first
  // topic and finds the same match.
  EXPECT_FALSE(controller.FindNext(u"cat", false, true, false));
  ASSERT_TRUE(controller.FindNext(u"cat", false, true, false));
  EXPECT_EQ(TopicName(controller.ShownTopic()), "cat");
  EXPECT_FALSE(controller.FindNext(u"bird", false, true, false));
}

TEST_F(FindReplaceTest, ReplaceAllReplacesEveryOccurrenceAsOneUndoStep) {
  ILMBranchPos* a = m.AddTopic(central, u"a a a a a");
  ILMBranchPos* b = m.AddTopic(central, u"b");
  ILMBranchPos* c = m.AddTopic(central, u"A");
  m.Command([&] { Task(b)->SetNote(u"a"); });
  // Cleared after the topics are made, so that CanUndo at the end speaks only of the replacement.
  m.Undo().ClearHistory();
  Start();
  D().notes.SetValue(true);
  // More occurrences than topics on the page: every one goes.
  EXPECT_EQ(controller.ReplaceAll(u"a", u"aa", false, false), 7);
  EXPECT_EQ(TopicName(a), "aa aa aa aa aa");
  EXPECT_EQ(Task(b)->GetNote(), u"aa");
  EXPECT_EQ(TopicName(c), "aa");
  // A single undo must bring back all three topics, names and note alike.
  EXPECT_TRUE(m.Undo().Undo());
  EXPECT_EQ(TopicName(a), "a a a a a");
  EXPECT_EQ(Task(b)->GetNote(), u"a");
  EXPECT_EQ(TopicName(c), "A");
  EXPECT_FALSE(m.Undo().CanUndo());
  // Nothing to replace changes nothing and leaves no step.
  EXPECT_EQ(controller.ReplaceAll(u"zebra", u"x", false, false), 0);
  EXPECT_FALSE(m.Undo().CanUndo());
}

TEST_F(FindReplaceTest, ReplaceWritesTheShownMatchAndGoesOnBehindIt) {
  ILMBranchPos* a = m.AddTopic(central, u"cat cat");
  ILMBranchPos* b = m.AddTopic(central, u"cat");
  m.Undo().ClearHistory();
  Start();
  // Replace works on the match being shown, so one has to be found first.
  ASSERT_TRUE(controller.FindNext(u"cat", false, false, false));
  // An empty replacement deletes the occurrence and shows the next one.
  ASSERT_TRUE(controller.Replace(u"cat", u"", false, false));
  EXPECT_EQ(TopicName(a), " cat");
  // Removing 0-3 from "cat cat" leaves " cat", where the next match starts at 1.
  EXPECT_EQ(controller.Position(), 1);
  // A replacement that holds the pattern is not found again.
  ASSERT_TRUE(controller.Replace(u"cat", u"cats", false, false));
  EXPECT_EQ(TopicName(a), " cats");
  EXPECT_EQ(TopicName(controller.ShownTopic()), "cat");
  // The replacement is written, as the next check shows; false only says that no further match
  // follows.
  EXPECT_FALSE(controller.Replace(u"cat", u"dog", false, false));
  EXPECT_EQ(TopicName(b), "dog");
  // One undo step per replace.
  EXPECT_TRUE(m.Undo().Undo());
  EXPECT_EQ(TopicName(b), "cat");
  EXPECT_TRUE(m.Undo().Undo());
  // Two undo steps take back "dog" and "cats". The deletion made first is a step of its own and
  // stays.
  EXPECT_EQ(TopicName(a), " cat");
}

TEST_F(FindReplaceTest, ReplaceKeepsRichTextAndWritesLinksAndResources) {
  ILMBranchPos* a = m.AddTopic(central, u"x");
  // The word to replace sits inside a bold run. The first space after \b0 ends the control word
  // and the second belongs to the text.
  const SXString rich = u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b bold old\\b0  plain}";
  m.Command([&] {
    Task(a)->SetName(rich);
    Task(a)->SetHyperlink(Link(u"http://old.example"), 1);
    LMApplyResourceText(*m.doc->GetKernel(), Task(a), u"old;Ann");
  });
  Start();
  D().hyperlinks.SetValue(true);
  D().resources.SetValue(true);
  // One each in the name, the link and the resources. The search is for whole words, so the "old"
  // inside "bold" is left alone.
  EXPECT_EQ(controller.ReplaceAll(u"old", u"new", true, true), 3);
  EXPECT_TRUE(CSXRtfReader::IsRtf(SXStringView(Task(a)->GetName())));
  // Only the first 14 characters are compared, the length of "bold new plain", so anything the
  // reader adds at the end does not matter.
  EXPECT_EQ(RtfToPlainText(SXStringView(Task(a)->GetName())).substr(0, 14), u"bold new plain");
  CLMSingleHyperLink link;
  ASSERT_TRUE(link.FromString(SXStringView(Task(a)->GetHyperlink())));
  EXPECT_EQ(link.GetLink(0)->target, u"http://new.example");
  // The resources read back with Ann first, although the replaced name stood in front before.
  EXPECT_EQ(LMGetResourceText(*m.doc->GetKernel(), Task(a)), u"Ann;new");
}

TEST_F(FindReplaceTest, VisibleTopicsOnlySkipsCollapsedBranches) {
  ILMBranchPos* a = m.AddTopic(central, u"hit");
  m.AddTopic(a, u"hit below");
  Start();
  EXPECT_EQ(Walk(u"hit", false).size(), 2u);
  // Collapsing hides the lower topic, which the same walk still found while the branch was open.
  m.Command([&] { a->SetSubBranchesVisible(false); });
  D().visibleOnly.SetValue(true);
  EXPECT_EQ(Walk(u"hit", false), (std::vector<std::string>{"hit:1:0-3"}));
}

TEST_F(FindReplaceTest, AllPagesWalksOnAcrossPagesAndAPageGoneStopsTheWindow) {
  m.AddTopic(central, u"first");
  auto* second = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(second, nullptr);
  m.AddTopic(m.Central(second), u"first too");
  Start();
  // The second page has a match as well, but without allPages the walk stays on the page of the
  // context.
  EXPECT_EQ(Walk(u"first", false).size(), 1u);
  D().allPages.SetValue(true);
  ASSERT_TRUE(controller.Reset());
  EXPECT_EQ(Walk(u"first", false).size(), 2u);
  // Another document's page is not one of this document's.
  controller.SetContext(m.doc.get(), 987654);
  EXPECT_FALSE(controller.Reset());
  EXPECT_EQ(controller.ShowDialog(), 0);
}

TEST_F(FindReplaceTest, ADeletedTopicIsPassedOver) {
  ILMBranchPos* a = m.AddTopic(central, u"word");
  m.AddTopic(central, u"word again");
  Start();
  ASSERT_TRUE(controller.FindNext(u"word", false, false, false));
  EXPECT_EQ(TopicName(controller.ShownTopic()), "word");
  // Deletes the topic the walk is standing on. The next search must go on from that place without
  // using the deleted topic.
  m.Command([&] { m.Branches().DeleteBranch(a); });
  ASSERT_TRUE(controller.FindNext(u"word", false, false, false));
  EXPECT_EQ(TopicName(controller.ShownTopic()), "word again");
}

TEST_F(FindReplaceTest, WindowKeepsTenRecentTextsAndSaysHowTheSearchEnded) {
  m.AddTopic(central, u"cat");
  Start();
  CLMDlgFind window;
  controller.SetDialog(&window);
  std::vector<QString> told;
  // Takes the messages in place of the window's own display, so the test can read them.
  window.onMessage = [&](const QString& text) { told.push_back(text); };
  window.UpdateFromController();
  EXPECT_TRUE(window.TopicText()->isChecked());
  // Empty texts disable what needs them.
  EXPECT_FALSE(window.FindNextButton()->isEnabled());
  window.FindWhat()->setEditText(QStringLiteral("cat"));
  EXPECT_TRUE(window.FindNextButton()->isEnabled());
  // Replace All needs a replacement text as well, and that box is still empty.
  EXPECT_FALSE(window.ReplaceAllButton()->isEnabled());
  window.FindNext(false);
  EXPECT_TRUE(told.empty());
  window.FindNext(false);
  // The first search found the topic in silence. The second reaches the end and gives the short
  // message, because this walk had a match; the longer one is for a walk without any.
  EXPECT_EQ(told, (std::vector<QString>{QStringLiteral("Search complete")}));
  window.FindWhat()->setEditText(QStringLiteral("bird"));
  window.FindNext(true);
  EXPECT_EQ(told.back(), QStringLiteral("Search complete. The search item was not found"));
  for (int i = 0; i < 12; ++i) {
    window.FindWhat()->setEditText(QStringLiteral("t%1").arg(i));
    window.FindNext(false);
  }
  // The newest text comes first and the list stops at ten. After t0 to t11 it runs from t11 down
  // to t2, and t1, t0, bird and cat have dropped out.
  ASSERT_EQ(window.FindWhat()->count(), 10);
  EXPECT_EQ(window.FindWhat()->itemText(0), QStringLiteral("t11"));
  EXPECT_EQ(window.FindWhat()->itemText(9), QStringLiteral("t2"));
  // A text already listed keeps its place.
  window.FindWhat()->setEditText(QStringLiteral("t5"));
  window.FindNext(false);
  EXPECT_EQ(window.FindWhat()->itemText(0), QStringLiteral("t11"));
  // Replace All says how many it replaced.
  window.FindWhat()->setEditText(QStringLiteral("cat"));
  window.ReplaceWith()->setEditText(QStringLiteral("dog"));
  EXPECT_TRUE(window.ReplaceAllButton()->isEnabled());
  window.ReplaceEverything();
  EXPECT_EQ(told.back(), QStringLiteral("Search complete. 1 occurrence was replaced"));
  // The text typed in the window has also reached the controller's data.
  EXPECT_EQ(controller.Data()->replaceText.GetValue(), u"dog");
  // The window is local and goes before the fixture's controller, so it is detached here.
  controller.SetDialog(nullptr);
}

}  // namespace
}  // namespace ideora::test
