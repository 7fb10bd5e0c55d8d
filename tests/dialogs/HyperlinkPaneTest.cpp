/*
 * Follows a hyperlink from the form or the controller's data into the text stored on a task, and
 * parses that text again to see what was kept. Selecting loads the first task's link, and a change
 * of kind is applied at once while the controller is listening. The file and web tests therefore
 * fill in the path or address before they choose the kind, because choosing a kind whose field is
 * empty removes the link. Recent e-mail addresses go a separate way, through a short list and the
 * settings.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/hyperlink/CLMHyperLinkDlgController.h"
#include "dialogs/platform/CLMDlgHyperlink.h"
#include "framework/app/CSXAppProperty.h"
#include "framework/app/CSXPreferencesArch.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

TEST(HyperlinkWebAddress, SchemeIsAddedOnlyWhenTheTextHasNone) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"www.example.org", u"http://www.example.org"},
      {u"HTTP://example.org", u"HTTP://example.org"},
      {u"ftp://files.example.org", u"ftp://files.example.org"},
      {u"https://example.org/a?b", u"https://example.org/a?b"},
      {u"mailto:ann@example.org", u"mailto:ann@example.org"},
      {u"host:8080/path", u"http://host:8080/path"},
      {u"example.org", u"http://example.org"},
      {u":nothing", u"http://:nothing"},
      {u"", u""},
  };
  for (const auto& [typed, stored] : cases)
    EXPECT_EQ(LMWebAddressWithScheme(typed), SXString(stored)) << SXToUtf8(SXString(typed));
}

class HyperlinkPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    central = m.Central(page);
    // The central topic gets a known name because the topic path test spells it out. This runs
    // before the history is cleared, so it leaves no step behind.
    m.Command([&] { Task(central)->SetName(u"Main Idea"); });
    a = m.AddTopic(central, u"A");
    a1 = m.AddTopic(a, u"A one");
    b = m.AddTopic(central, u"B");
    m.Undo().ClearHistory();
    controller.InitData();
    Select({a});
  }
  static ILPTask* Task(ILMBranchPos* p) { return p->GetBranch()->GetTask(); }
  // The task interface is cast across to the object base to reach the ID, which is what a topic
  // link and the path lookup refer to.
  static int32_t Id(ILMBranchPos* p) { return dynamic_cast<CSXObject*>(Task(p))->GetID(); }
  void Select(std::vector<ILMBranchPos*> topics) {
    std::vector<ILPTask*> tasks;
    for (ILMBranchPos* p : topics) tasks.push_back(Task(p));
    controller.SetSelection(m.doc.get(), tasks);
  }
  // Parses the stored text anew on each call, so the tests see what was written and not what the
  // controller remembers. Text that does not parse, or holds no link, gives an empty record. The
  // result is a copy because the parsed link is local.
  HyperLinkRecord Stored(ILMBranchPos* p) {
    CLMSingleHyperLink link;
    if (!link.FromString(SXStringView(Task(p)->GetHyperlink())) || !link.GetLink(0)) return {};
    return *link.GetLink(0);
  }
  CLMHyperLinkDlgData& D() { return *controller.Data(); }

  MapEditDoc m;
  CLPProject* page = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* a1 = nullptr;
  ILMBranchPos* b = nullptr;
  CLMHyperLinkDlgController controller;
};

TEST_F(HyperlinkPaneTest, EveryKindRoundTripsThroughTheStoredText) {
  struct Case {
    int32_t kind;
    std::function<void(CLMHyperLinkDlgData&)> fill;
    HyperLinkRecord stored;
  };
  // A topic link is stored as text made from the target's ID, so the expected text comes from the
  // same helper.
  const SXString topicId = MakeTopicLinkTarget(Id(b));
  const std::vector<Case> cases = {
      {kFormWeb,
       [](auto& d) { d.webAddress.SetValue(u"https://example.org"); },
       {u"https://example.org", kLinkUrl, 0}},
      {kFormTopic, [&](auto& d) { d.topicId.SetValue(Id(b)); }, {topicId, kLinkTopic, 0}},
      {kFormFile,
       [](auto& d) {
         d.storeMode.SetValue(1);
         d.filePath.SetValue(u"/data/plan.txt");
       },
       {u"/data/plan.txt", kLinkFile, 2}},
      {kFormFolder,
       [](auto& d) {
         d.storeMode.SetValue(1);
         d.folderPath.SetValue(u"/data");
       },
       {u"/data", kLinkFolder, 2}},
      {kFormEmail,
       [](auto& d) { d.email.SetValue(u"ann@example.org"); },
       {u"ann@example.org", kLinkEmail, 0}},
  };
  for (const Case& c : cases) {
    Select({a});
    {
      // With the listener on, setting the kind would apply before its field is filled. The pause
      // ends with the block, and the explicit apply below then writes kind and field together.
      const CSXListenerPause pause(controller);
      D().kind.SetValue(c.kind);
      c.fill(D());
    }
    controller.ApplyToModel();
    EXPECT_EQ(Stored(a), c.stored) << c.kind;
    // Loading it again shows what was applied.
    Select({a});
    EXPECT_EQ(D().kind.GetValue(), c.kind);
    EXPECT_TRUE(D().IsValid());
  }
  EXPECT_EQ(D().email.GetValue(), u"ann@example.org");
  // No Link removes it.
  D().kind.SetValue(kFormNoLink);
  // The listener is active again here, so setting the kind was enough to clear the link without an
  // apply call.
  EXPECT_EQ(Task(a)->GetHyperlink(), u"");
  // Loading never writes back; every apply is one undo step.
  EXPECT_TRUE(m.Undo().Undo());
  EXPECT_EQ(Stored(a).target, u"ann@example.org");
}

TEST_F(HyperlinkPaneTest, FilesBesideTheDocumentAreShownRelativeAndStoredAbsolute) {
  TempDir dir;
  const std::string folder = dir.path().string();
  // The document needs a place on disk before a path can be shown relative to it.
  ASSERT_TRUE(m.doc->SaveToFile(SXFromUtf8(folder + "/map.qvid")));
  const SXString file = SXFromUtf8(folder + "/notes/plan.txt");
  CLMDlgHyperlink form;
  controller.SetDialog(&form);
  Select({a});
  form.FilePath()->setText(QString::fromStdString(folder + "/notes/plan.txt"));
  form.Relative()->setChecked(true);
  form.ChooseKind(kFormFile);
  // Relative display does not change the target, which stays absolute; only the last field tells
  // the modes apart, 1 for relative and 2 for absolute.
  EXPECT_EQ(Stored(a), (HyperLinkRecord{file, kLinkFile, 1}));
  EXPECT_NE(form.FilePath()->text().toStdString().find("notes"), std::string::npos);
  EXPECT_EQ(form.FilePath()->text().toStdString().find(folder), std::string::npos)
      << form.FilePath()->text().toStdString();
  form.Absolute()->setChecked(true);
  form.ApplyToData();
  EXPECT_EQ(Stored(a), (HyperLinkRecord{file, kLinkFile, 2}));
  // Loads the form from the stored link, so the full path and the ticked button come from the
  // record and not from what was set above.
  Select({a});
  EXPECT_EQ(form.FilePath()->text().toStdString(), folder + "/notes/plan.txt");
  EXPECT_TRUE(form.Absolute()->isChecked());
  // A kind whose field is empty removes the link at once.
  form.ChooseKind(kFormFolder);
  EXPECT_EQ(Task(a)->GetHyperlink(), u"");
  controller.SetDialog(nullptr);
}

TEST_F(HyperlinkPaneTest, FormAppliesWebAddressesAndOnlyTheFirstTopicChanges) {
  CLMDlgHyperlink form;
  controller.SetDialog(&form);
  Select({a, b});
  form.WebAddress()->setText(QStringLiteral("example.org"));
  form.ChooseKind(kFormWeb);
  EXPECT_EQ(Stored(a).target, u"http://example.org");
  // The completed address is written back into the edit, so the user sees exactly what was stored.
  EXPECT_EQ(form.WebAddress()->text(), QStringLiteral("http://example.org"));
  EXPECT_EQ(Task(b)->GetHyperlink(), u"");
  // Nothing selected: everything disabled, nothing written.
  Select({});
  EXPECT_FALSE(form.WebAddress()->isEnabled());
  EXPECT_FALSE(form.KindButton(kFormNoLink)->isEnabled());
  EXPECT_FALSE(form.ApplyToData());
  controller.SetDialog(nullptr);
}

TEST_F(HyperlinkPaneTest, TopicPathNamesThePageAndEveryTopicAbove) {
  const std::string pageName = SXToUtf8(page->GetName());
  // The path runs from the page name down through the central topic, joined with slashes. An ID
  // that matches no topic gives an empty text.
  EXPECT_EQ(SXToUtf8(controller.GetTopicPathText(Id(a1))), pageName + "/Main Idea/A/A one");
  EXPECT_EQ(SXToUtf8(controller.GetTopicPathText(Id(central))), pageName + "/Main Idea");
  EXPECT_EQ(controller.GetTopicPathText(-1), u"");
  EXPECT_EQ(controller.GetTopicPathText(987654), u"");
}

TEST_F(HyperlinkPaneTest, RecentAddressesKeepFiveNewestFirstAndNoStaleDuplicates) {
  CLMDlgHyperlink form;
  controller.SetDialog(&form);
  Select({a});
  form.ChooseKind(kFormEmail);
  // Six addresses go into a list of five, so "a@x" drops out and the order becomes f, e, d, c, b.
  for (const char* address : {"a@x", "b@x", "c@x", "d@x", "e@x", "f@x"}) {
    form.Email()->setEditText(QString::fromLatin1(address));
    form.ConfirmEmail();
  }
  ASSERT_EQ(controller.GetEmailCount(), 5);
  EXPECT_EQ(controller.GetEmail(0), u"f@x");
  EXPECT_EQ(controller.GetEmail(4), u"b@x");
  EXPECT_EQ(Stored(a).target, u"f@x");
  // Typed first letters of a listed address replace that entry at the top.
  form.Email()->setEditText(QStringLiteral("c"));
  form.ConfirmEmail();
  // "c" matches the start of "c@x", which it replaces and moves to the top: c, f, e, d, b. Without
  // the replacement "c@x" would still stand at index 4 and "b@x" would be gone.
  EXPECT_EQ(controller.GetEmail(0), u"c");
  EXPECT_EQ(controller.GetEmail(3), u"d@x");
  EXPECT_EQ(controller.GetEmail(4), u"b@x");
  controller.SetDialog(nullptr);

  // Settings: a shorter list written after a longer one leaves no old address behind.
  SetAppInfo(1, u"Quorvane Ideora 5");
  // Writes five addresses first, so that the two-entry list saved next has three old ones to clear
  // away.
  controller.SaveEmails();
  CLMHyperLinkDlgController shorter;
  shorter.SetEmail(0, u"one@x");
  shorter.SetEmail(1, u"two@x");
  // Index 7 is outside the five places and is ignored; the list loaded below has no trace of it.
  shorter.SetEmail(7, u"never@x");
  shorter.SaveEmails();
  CLMHyperLinkDlgController next;
  next.LoadEmails();
  EXPECT_EQ(next.Emails(), (std::vector<SXString>{u"one@x", u"two@x"}));
  // Reading past the end or before the start gives an empty text, so callers may probe an index
  // without checking the count.
  EXPECT_EQ(next.GetEmail(5), u"");
  EXPECT_EQ(next.GetEmail(-1), u"");
}

}  // namespace
}  // namespace ideora::test
