/*
 * Drives the shared LMAppFunctions object through its picture lists, link opening, topic links and
 * path conversion. A fake shell records what would reach the desktop, and a headless presenter
 * answers message boxes from a queue, so a test queues its answers before the call that asks.
 * OpenHyperLink returns false when the caller should obtain a new link, and true when the matter
 * is closed, even if nothing opened. FollowHyperLink builds on that: it takes a replacement from
 * the shell and stores it in the task.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "document/services/ILMAppFunctions.h"
#include "document/services/ILMAppShell.h"
#include "document/services/ILMMapDocument.h"
#include "document/startup/LMStartup.h"
#include "framework/platform/SXMessageBox.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/LMMapModel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using ideora::test::TempDir;

// Stands in for the desktop: calls are noted and the choosers return what the test has set. An
// unset optional acts as a cancelled dialog.
class FakeShell : public ILMAppShell {
 public:
  bool OpenUrl(const SXString& url) override {
    urls.push_back(SXToUtf8(url));
    return true;
  }
  // A null topic is a valid argument, passed for a page's root task, so only the counter proves
  // that a call took place.
  void ShowTopic(ILMMapDocument&, ILPProject* page, ILMBranchPos* topic) override {
    shownPage = page;
    shownTopic = topic;
    ++shown;
  }
  std::optional<SXString> ChooseFile() override { return chosenFile; }
  std::optional<SXString> ChooseFolder() override { return std::nullopt; }
  std::optional<int32_t> ChooseTopic(ILMMapDocument&, int32_t) override { return chosenTopic; }
  void RefreshHyperlinkDialog() override { ++refreshed; }
  void ShowTextNotePane() override {}
  void ShowTaskInfoPane() override {}
  uint32_t GetWindowColor() override { return 0x00FFFFFF; }
  int32_t GetScreenDpiX() override { return 96; }
  int32_t GetScreenDpiY() override { return 96; }

  std::vector<std::string> urls;
  ILPProject* shownPage = nullptr;
  ILMBranchPos* shownTopic = nullptr;
  int shown = 0;
  int refreshed = 0;
  std::optional<SXString> chosenFile;
  std::optional<int32_t> chosenTopic;
};

// The current path and the stored save path are separate, so a test can act as a document that was
// moved after saving. The kernel is borrowed and stays null unless a test sets it.
class FakeDocument : public ILMMapDocument {
 public:
  CSXKernel* GetDocumentKernel() const override { return kernel; }
  SXString GetDocumentPath() const override { return path; }
  SXString GetStoredSavePath() const override { return savePath; }
  bool IsFromImport() const override { return fromImport; }
  CSXKernel* kernel = nullptr;
  bool fromImport = false;
  SXString path;
  SXString savePath;
};

SXString U(const fs::path& p) {
  return SXFromUtf8(p.string());
}

// The parent folders are made first because ofstream does not create them. The temporary stream
// closes at the end of the statement, so the file is complete when this returns.
void Touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

class LMAppFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LMDocumentStartup();
    // The shell is global state. The earlier one is put back in TearDown, which runs before shell_
    // is destroyed, so no pointer to a dead fake stays installed.
    previousShell_ = LMSetAppShell(&shell_);
    fns_ = LMAppFunctions::Instance();
    fns_->SetAppFolder(U(app_.path()));
  }
  void TearDown() override { LMSetAppShell(previousShell_); }

  HyperLinkRecord Link(int32_t kind, const SXString& target) {
    HyperLinkRecord r;
    r.kind = kind;
    r.target = target;
    return r;
  }

  TempDir app_;
  FakeShell shell_;
  ILMAppShell* previousShell_ = nullptr;
  LMAppFunctions* fns_ = nullptr;
  CSXHeadlessMessageBoxPresenter boxes_;
  // Must be declared after boxes_: members are destroyed in reverse order, so the scope ends while
  // the presenter it points to still exists.
  CSXMessageBoxPresenterScope scope_{&boxes_};
};

TEST_F(LMAppFunctionsTest, FoldersAndPictureFiles) {
  // Number 003 is left out on purpose. The listing stops at the first gap, so 004.png is not found
  // and two files remain.
  for (const char* name : {"001.png", "002.bmp", "004.png"}) {
    Touch(app_.file("Icons") / "Classic" / name);
  }
  std::vector<SXString> files;
  ASSERT_TRUE(fns_->ListNumberedImages(files, u"Classic"));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1], U(app_.file("Icons") / "Classic" / "002.bmp"));

  std::map<int32_t, SXString> markers;
  fns_->LoadMarkerImages(markers);
  // The test creates no marker pictures, so the entries are paths built from the application
  // folder and do not depend on the files being present.
  ASSERT_EQ(markers.size(), 7u);
  EXPECT_EQ(markers[6], U(app_.path()) + u"/Icons/green_dot.png");

  // The old entry shows that the list is replaced, not appended to. The first result is the
  // application's theme folder; a second one may be absent, so it is checked only when there.
  std::vector<SXString> themes{u"stale"};
  fns_->ListThemeFiles(themes);
  ASSERT_GE(themes.size(), 1u);
  EXPECT_EQ(themes[0], U(app_.path()) + u"/Themes/");
  if (themes.size() > 1) {
    EXPECT_NE(themes[1].find(u"Quorvane IDEORA 5/Themes/"), SXString::npos);
  }

  // Only folders count as clipart sets, so loose.png is passed over. Folder names are listed
  // without ".set", while ListPngFiles is given the name with it.
  Touch(app_.file("Cliparts") / "Animals.set" / "cat.png");
  Touch(app_.file("Cliparts") / "Animals.set" / "notes.txt");
  Touch(app_.file("Cliparts") / "loose.png");
  std::vector<SXString> folders;
  fns_->ListClipartFolders(folders);
  EXPECT_EQ(folders, std::vector<SXString>{u"Animals"});
  std::vector<SXString> pngs;
  fns_->ListPngFiles(pngs, u"Animals.set");
  ASSERT_EQ(pngs.size(), 1u);
  EXPECT_NE(pngs[0].find(u"cat.png"), SXString::npos);
  std::vector<SXString> none;
  EXPECT_TRUE(fns_->ListPngFiles(none, u"Missing"));
  EXPECT_TRUE(none.empty());
}

TEST_F(LMAppFunctionsTest, WebAddressesOpenOnlyForWebSchemes) {
  const struct {
    const char16_t* target;
    const char* opened;  // null: nothing reaches the desktop
  } cases[] = {
      {u"https://example.org/a?b=1", "https://example.org/a?b=1"},
      {u"ftp://files.example.org/x", "ftp://files.example.org/x"},
      {u"www.example.org", "http://www.example.org"},
      {u"file:///etc/passwd", nullptr},
      {u"javascript:alert(1)", nullptr},
      {u"smb://server/share", nullptr},
      {u"x-custom-handler:run", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SXToUtf8(c.target));
    shell_.urls.clear();
    // A web address that cannot be opened is not reported and asks nothing.
    EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkUrl, c.target), nullptr));
    if (c.opened) {
      ASSERT_EQ(shell_.urls.size(), 1u);
      EXPECT_EQ(shell_.urls[0], c.opened);
    } else {
      EXPECT_TRUE(shell_.urls.empty());
    }
  }
  EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(LMAppFunctionsTest, MailAddressesLoseTheirQuery) {
  // Everything from the question mark on is cut off, so a link cannot add an attachment to the
  // mail. The blank becomes %20, and an existing "mailto:" in any case is not doubled.
  EXPECT_TRUE(
      fns_->OpenHyperLink(Link(kLinkEmail, u"ann smith@example.org?attach=/etc/passwd"), nullptr));
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkEmail, u"MAILTO:bob@example.org"), nullptr));
  ASSERT_EQ(shell_.urls.size(), 2u);
  EXPECT_EQ(shell_.urls[0], "mailto:ann%20smith@example.org");
  EXPECT_EQ(shell_.urls[1], "mailto:bob@example.org");
  // An empty address counts as dealt with: it returns true, but no third URL is recorded.
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkEmail, u""), nullptr));
  EXPECT_EQ(shell_.urls.size(), 2u);
}

TEST_F(LMAppFunctionsTest, LinksOfAnImportedDocumentAskBeforeTheyOpen) {
  FakeDocument imported;
  imported.fromImport = true;
  Touch(app_.file("plain.txt"));
  // Declined: nothing opens and nothing more is asked.
  boxes_.QueueAnswer(SXMessageBoxAnswer::No);
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkUrl, u"http://example.org"), &imported));
  boxes_.QueueAnswer(SXMessageBoxAnswer::No);
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkFile, U(app_.file("plain.txt"))), &imported));
  EXPECT_TRUE(shell_.urls.empty());
  ASSERT_EQ(boxes_.Requests().size(), 2u);
  EXPECT_EQ(
      boxes_.Requests()[0].text,
      u"This link comes from an imported file:\n\"http://example.org\"\nDo you want to open it?");
  // Accepted: it opens as any link does.
  boxes_.QueueAnswer(SXMessageBoxAnswer::Yes);
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkEmail, u"ann@example.org"), &imported));
  ASSERT_EQ(shell_.urls.size(), 1u);
  EXPECT_EQ(shell_.urls[0], "mailto:ann@example.org");
  // The program's own documents do not ask.
  FakeDocument own;
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkUrl, u"http://example.org"), &own));
  EXPECT_EQ(shell_.urls.size(), 2u);
  // Two declined links and one accepted link make three questions; the link from the program's own
  // document adds none.
  EXPECT_EQ(boxes_.Requests().size(), 3u);
}

TEST_F(LMAppFunctionsTest, MissingFilesAskForANewLink) {
  const SXString missing = U(app_.file("nowhere.txt"));
  // The answer decides the result: Yes returns false, so that the caller goes on to choose a new
  // target, and No returns true, so that it stops there.
  boxes_.QueueAnswer(SXMessageBoxAnswer::Yes);
  EXPECT_FALSE(fns_->OpenHyperLink(Link(kLinkFile, missing), nullptr));
  boxes_.QueueAnswer(SXMessageBoxAnswer::No);
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkFile, missing), nullptr));
  ASSERT_EQ(boxes_.Requests().size(), 2u);
  EXPECT_EQ(boxes_.Requests()[0].text,
            u"The link to file was not found.\nDo you want to create new link?");
  EXPECT_EQ(boxes_.Requests()[0].caption, u"Quorvane IDEORA 5");
  EXPECT_EQ(boxes_.Requests()[0].buttons, SXMessageBoxButtons::YesNo);

  // A folder link that names a file is a broken folder link.
  Touch(app_.file("plain.txt"));
  boxes_.QueueAnswer(SXMessageBoxAnswer::No);
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkFolder, U(app_.file("plain.txt"))), nullptr));
  EXPECT_EQ(boxes_.Requests().back().text,
            u"The link to folder was not found.\nDo you want to create new link?");
  EXPECT_TRUE(shell_.urls.empty());

  // A topic link without a document fails without asking.
  const size_t asked = boxes_.Requests().size();
  EXPECT_FALSE(fns_->OpenHyperLink(Link(kLinkTopic, u"4"), nullptr));
  EXPECT_EQ(boxes_.Requests().size(), asked);
}

TEST_F(LMAppFunctionsTest, FilesOpenByTheirCanonicalPath) {
  Touch(app_.file("docs") / "report.txt");
  FakeDocument doc;
  doc.path = U(app_.file("maps") / "plan.qvid");
  // Stored relative to the document, with a detour through the folder itself.
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkFile, u"..\\..\\docs\\report.txt"), &doc));
  EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkFolder, U(app_.file("docs")) + u"/../docs"), &doc));
  // The temporary folder may itself be reached through a symbolic link, so the expected URLs must
  // start from its canonical form.
  const std::string root = fs::canonical(app_.path()).string();
  ASSERT_EQ(shell_.urls.size(), 2u);
  EXPECT_EQ(shell_.urls[0], "file://" + root + "/docs/report.txt");
  EXPECT_EQ(shell_.urls[1], "file://" + root + "/docs");
  EXPECT_TRUE(boxes_.Requests().empty());

  // More steps up than the document's path has: a broken link, not a path below the root.
  boxes_.QueueAnswer(SXMessageBoxAnswer::No);
  EXPECT_TRUE(fns_->OpenHyperLink(
      Link(kLinkFile, u"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\x"), &doc));
  EXPECT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(shell_.urls.size(), 2u);
}

TEST_F(LMAppFunctionsTest, ProgramsOpenOnlyAfterTheUserAgrees) {
  // Two things mark a program: the execute permission, as on run.sh, and the ".desktop" ending,
  // which is enough without that permission.
  const fs::path script = app_.file("run.sh");
  Touch(script);
  fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
  const fs::path launcher = app_.file("app.desktop");
  Touch(launcher);
  for (const fs::path& p : {script, launcher}) {
    SCOPED_TRACE(p.string());
    shell_.urls.clear();
    boxes_.Clear();
    boxes_.QueueAnswer(SXMessageBoxAnswer::No);
    // Declining is no broken link: no question about a new one follows.
    EXPECT_TRUE(fns_->OpenHyperLink(Link(kLinkFile, U(p)), nullptr));
    EXPECT_TRUE(shell_.urls.empty());
    ASSERT_EQ(boxes_.Requests().size(), 1u);
    EXPECT_NE(boxes_.Requests()[0].text.find(u"Do you want to run it?"), SXString::npos);
    boxes_.QueueAnswer(SXMessageBoxAnswer::Yes);
    // ShellOpen called directly asks the same question, so the check also covers callers that do
    // not come through a link.
    EXPECT_TRUE(fns_->ShellOpen(U(p)));
    EXPECT_EQ(shell_.urls.size(), 1u);
  }
}

// Builds two pages, the first with a chain of central, child and grandchild topics, and folds the
// child so that the grandchild starts hidden. Tests rely on that fold and on an empty undo
// history.
class TopicLinksTest : public LMAppFunctionsTest {
 protected:
  void SetUp() override {
    LMAppFunctionsTest::SetUp();
    kernel_ = LMCreateMapKernel(&undo_);
    doc_.kernel = kernel_.get();
    page1_ = LMAddMapPage(*kernel_, 0, 0);
    page2_ = LMAddMapPage(*kernel_, 0, 0);
    branches_ = GetManagerAs<CLMBranchManager>(*kernel_->GetObjectManager(), ll_LMBranchManager);
    central_ = branches_->GetRootBranchPos(page1_);
    // Changes to the model are made between BeginChange and EndChange. Clearing the history
    // afterwards keeps these setup steps from making CanUndo true in a test.
    kernel_->BeginChange();
    child_ = branches_->AddBranchPos(central_, 100, 0, false, nullptr);
    grandchild_ = branches_->AddBranchPos(child_, 200, 0, false, nullptr);
    kernel_->EndChange();
    kernel_->BeginChange();
    child_->SetSubBranchesVisible(false);
    kernel_->EndChange();
    undo_.ClearHistory();
  }
  // Topic links name the id of the task behind a branch, not of the branch itself. The cast result
  // is used unchecked, so the task must be a CSXObject.
  static int32_t Id(ILMBranchPos* pos) {
    return dynamic_cast<CSXObject*>(pos->GetBranch()->GetTask())->GetID();
  }

  // Declared before kernel_, which is given its address, so that it is destroyed after the kernel.
  CSXStateUndoManager undo_;
  std::unique_ptr<CSXKernel> kernel_;
  FakeDocument doc_;
  CLPProject* page1_ = nullptr;
  CLPProject* page2_ = nullptr;
  CLMBranchManager* branches_ = nullptr;
  ILMBranchPos* central_ = nullptr;
  ILMBranchPos* child_ = nullptr;
  ILMBranchPos* grandchild_ = nullptr;
};

TEST_F(TopicLinksTest, GoToTopicUnfoldsAndShowsWithoutAnUndoStep) {
  ASSERT_TRUE(fns_->GoToTopic(Id(grandchild_), &doc_));
  EXPECT_TRUE(child_->AreSubBranchesVisible());
  EXPECT_EQ(shell_.shownTopic, grandchild_);
  EXPECT_EQ(shell_.shownPage, page1_);
  EXPECT_FALSE(undo_.CanUndo());

  // The page's root task lies above the central topic and has no branch to show, so the page is
  // shown with a null topic.
  const int32_t rootId = dynamic_cast<CSXObject*>(page1_->GetRootTask())->GetID();
  ASSERT_TRUE(fns_->GoToTopic(rootId, &doc_));
  EXPECT_EQ(shell_.shownTopic, nullptr);

  // Only the first page is searched.
  ILMBranchPos* other = branches_->GetRootBranchPos(page2_);
  EXPECT_FALSE(fns_->GoToTopic(Id(other), &doc_));
  EXPECT_FALSE(fns_->TopicIdExists(Id(other), &doc_));
  EXPECT_TRUE(fns_->TopicIdExists(Id(child_), &doc_));
  EXPECT_FALSE(fns_->GoToTopic(-1, &doc_));
  EXPECT_FALSE(fns_->GoToTopic(Id(child_), nullptr));
}

TEST_F(TopicLinksTest, TopicPathText) {
  kernel_->BeginChange();
  page1_->SetName(u"Plan");
  kernel_->EndChange();
  SXString text;
  // The path runs from the page name down to the topic, joined by backslashes. The page's root
  // task gives the page name alone, and an unknown id empties the text left from the call before.
  fns_->GetTopicText(text, Id(grandchild_), &doc_);
  EXPECT_EQ(text, u"Plan\\Main Idea\\Main Topic\\Subtopic");
  fns_->GetTopicText(text, dynamic_cast<CSXObject*>(page1_->GetRootTask())->GetID(), &doc_);
  EXPECT_EQ(text, u"Plan");
  fns_->GetTopicText(text, 99999, &doc_);
  EXPECT_EQ(text, u"");
}

TEST_F(TopicLinksTest, FollowingABrokenLinkStoresTheNewTarget) {
  ILPTask* task = child_->GetBranch()->GetTask();
  CLMSingleHyperLink link;
  link.AddLink(Link(kLinkFile, U(app_.file("gone.txt"))));
  // The second argument is the older way to link, by task id; -1 means that there is none and the
  // string counts.
  task->SetHyperlink(link.ToString(), -1);
  Touch(app_.file("found.txt"));
  shell_.chosenFile = U(app_.file("found.txt"));
  // Yes makes the opening report a broken link, after which FollowHyperLink takes chosenFile from
  // the shell, writes it to the task and refreshes the dialog once.
  boxes_.QueueAnswer(SXMessageBoxAnswer::Yes);
  fns_->FollowHyperLink(task, &doc_);
  CLMSingleHyperLink stored;
  ASSERT_TRUE(stored.FromString(task->GetHyperlink()));
  EXPECT_EQ(stored.GetLink(0)->target, U(app_.file("found.txt")));
  EXPECT_EQ(stored.GetLink(0)->kind, kLinkFile);
  EXPECT_EQ(shell_.refreshed, 1);

  // A topic link to a topic that is gone; the chosen topic replaces it.
  link.SetLink(0, Link(kLinkTopic, u"99999"));
  task->SetHyperlink(link.ToString(), -1);
  shell_.chosenTopic = Id(grandchild_);
  boxes_.QueueAnswer(SXMessageBoxAnswer::Yes);
  fns_->FollowHyperLink(task, &doc_);
  ASSERT_TRUE(stored.FromString(task->GetHyperlink()));
  EXPECT_EQ(stored.GetLink(0)->target, MakeTopicLinkTarget(Id(grandchild_)));

  // The older topic links by task id.
  task->SetHyperlink(u"", Id(grandchild_));
  shell_.shown = 0;
  fns_->FollowHyperLink(task, &doc_);
  EXPECT_EQ(shell_.shown, 1);
  EXPECT_EQ(shell_.shownTopic, grandchild_);
}

TEST_F(TopicLinksTest, RelativePathsUseTheChosenBase) {
  doc_.path = u"/data/new/plan.qvid";
  doc_.savePath = u"/data/old/plan.qvid";
  SXString out;
  // The last argument picks the base: true takes the stored save path, false the current path. A
  // picture beside the old document thus becomes "..\pics\a.png" and then resolves beside the new
  // one.
  fns_->MakeRelativePath(out, u"/data/old/pics/a.png", &doc_, true);
  EXPECT_EQ(out, u"..\\pics\\a.png");
  // The same string is input and output here, so the input must not be lost before it has been
  // read.
  fns_->MakeAbsolutePath(out, out, &doc_, false);
  EXPECT_EQ(out, u"/data/new/pics/a.png");
  // Without a document there is no base: the relative form comes back empty, while the absolute
  // form returns the input unchanged and reports success.
  fns_->MakeRelativePath(out, u"/data/x", nullptr, false);
  EXPECT_EQ(out, u"");
  EXPECT_TRUE(fns_->MakeAbsolutePath(out, u"..\\x", nullptr, false));
  EXPECT_EQ(out, u"..\\x");
}

}  // namespace
