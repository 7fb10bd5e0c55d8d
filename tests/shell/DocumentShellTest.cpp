/*
 * Checks the life of a map as a document: making, opening, importing, saving, exporting and
 * closing it, and what is kept between runs. Tests act through the document manager or a document
 * and answer its questions beforehand through scripted prompts, which also collect the titles,
 * errors and notes the user would see. Files live in a temporary folder, and the topics, the path,
 * the modified flag and the list of open documents are compared afterwards. Answers are queued
 * before the call that asks for them, and a save question with no answer left counts as cancelled.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <map>

#include "document/services/ILMAppShell.h"
#include "document/startup/LMStartup.h"
#include "framework/app/CSXPreferencesArch.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/LMFileTypes.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
using ideora::test::ScriptedPrompts;
using ideora::test::TempDir;
using Answer = ILMShellPrompts::Answer;

// The manager and the prompts take Qt strings, while the temporary folder hands out standard
// paths.
QString Q(const std::filesystem::path& p) {
  return QString::fromStdString(p.string());
}

// Returns -1 when the kernel has no page manager, so that fault cannot be mistaken for a map with
// no pages.
int PageCount(CWLMDocument* doc) {
  auto* pages = GetManagerAs<CLPProjectManager>(
      *doc->GetLMDocument()->GetKernel()->GetObjectManager(), ll_LPProjectManager);
  return pages ? pages->GetListCount() : -1;
}

class DocumentShell : public testing::Test {
 protected:
  // The startup comes first because the tests make documents right away. The application name
  // keeps the settings written here under a name of their own.
  void SetUp() override {
    LMDocumentStartup();
    CLMShellSettings::SetApplicationName(QStringLiteral("Quorvane Ideora 5 tests"));
  }
  // Saves a new map under the name and closes it.
  QString SavedMap(const char* name) {
    CWLMDocument* doc = manager_.NewDocument();
    // An answer is the chosen path and the index of the chosen file kind; 0 saves a map and 1 a
    // template, as the tests below show.
    prompts_.saveAnswers.push_back({Q(dir_.file(name)), 0});
    EXPECT_TRUE(doc->DoFileSave());
    // Copied before the close, since the document must not be used after it.
    const QString path = doc->GetPathName();
    EXPECT_TRUE(manager_.CloseDocument(doc));
    return path;
  }

  // The manager keeps a pointer to the prompts, so it is declared after them and goes first; the
  // folder outlives both.
  TempDir dir_;
  ScriptedPrompts prompts_;
  CWLMDocumentManager manager_{&prompts_};
};
}  // namespace

TEST_F(DocumentShell, NewMapHasOnePageAndNothingToSave) {
  CWLMDocument* a = manager_.NewDocument();
  CWLMDocument* b = manager_.NewDocument();
  ASSERT_TRUE(a && b);
  // The number in the title counts on within one manager, so the second map is QVMap2 while the
  // first is still open.
  EXPECT_EQ(a->GetTitle(), QStringLiteral("QVMap1"));
  EXPECT_EQ(b->GetTitle(), QStringLiteral("QVMap2"));
  EXPECT_EQ(PageCount(a), 1);
  EXPECT_FALSE(a->IsModified());
  EXPECT_TRUE(a->GetPathName().isEmpty());
  EXPECT_EQ(a->GetFileType(), ELMFileTypeCode::kNative);
  // Building the first page must not leave an undo step, or the user could undo a new map into one
  // without a page.
  EXPECT_FALSE(a->GetLMDocument()->CanUndo());
}

TEST_F(DocumentShell, FirstSaveAsksForANameAndAppendsTheExtension) {
  CWLMDocument* doc = manager_.NewDocument();
  doc->SetModifiedFlag(1);
  // The name is given without an extension, so the .qvid in the path below was added by the save.
  prompts_.saveAnswers.push_back({Q(dir_.file("plan")), 0});
  ASSERT_TRUE(doc->DoFileSave());
  ASSERT_EQ(prompts_.saveInitialNames.size(), 1);
  // The central topic still says "Main Idea": the window title is proposed instead.
  EXPECT_EQ(prompts_.saveInitialNames[0], QStringLiteral("QVMap1"));
  EXPECT_EQ(doc->GetPathName(), Q(dir_.file("plan.qvid")));
  EXPECT_EQ(doc->GetTitle(), QStringLiteral("plan.qvid"));
  EXPECT_TRUE(QFileInfo::exists(doc->GetPathName()));
  EXPECT_FALSE(doc->IsModified());
  // A successful save also puts the map first among the recent files.
  EXPECT_EQ(manager_.Recent().At(0), doc->GetPathName());

  // The second save writes in place without asking.
  doc->SetModifiedFlag(1);
  ASSERT_TRUE(doc->DoFileSave());
  // No further answer was queued and the count of questions is still 1, so the stored path alone
  // decided where to write.
  EXPECT_EQ(prompts_.saveInitialNames.size(), 1);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(DocumentShell, FailedSaveKeepsTheMapModifiedAndSaysSo) {
  CWLMDocument* doc = manager_.NewDocument();
  doc->SetModifiedFlag(1);
  // The folder does not exist, so the system refuses with ENOENT, whose text must appear in the
  // message.
  const QString missingFolder = Q(dir_.file("no-such-folder") / "plan.qvid");
  prompts_.saveAnswers.push_back({missingFolder, 0});
  EXPECT_FALSE(doc->DoFileSave());
  EXPECT_TRUE(doc->IsModified());
  // The path is taken over only after a successful write; the next save therefore asks for a name
  // again.
  EXPECT_TRUE(doc->GetPathName().isEmpty());
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].startsWith(QStringLiteral("Failed to save document.")));
  // With the system's reason.
  EXPECT_TRUE(prompts_.errors[0].contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
      << prompts_.errors[0].toStdString();
  EXPECT_TRUE(manager_.Recent().Entries().isEmpty());

  // A saved map whose file became unwritable stays modified too.
  prompts_.saveAnswers.push_back({Q(dir_.file("plan")), 0});
  ASSERT_TRUE(doc->DoFileSave());
  // A directory in place of the file makes writing fail with EISDIR even for a root user, whom
  // file permissions would not stop.
  std::filesystem::remove(dir_.file("plan.qvid"));
  std::filesystem::create_directory(dir_.file("plan.qvid"));  // a folder where the file was
  doc->SetModifiedFlag(1);
  // The path is known by now, so no question is asked and the failure comes from the write in
  // place.
  EXPECT_FALSE(doc->DoFileSave());
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(prompts_.errors.size(), 2);
  EXPECT_TRUE(prompts_.errors[1].contains(QString::fromLocal8Bit(std::strerror(EISDIR))))
      << prompts_.errors[1].toStdString();
}

TEST_F(DocumentShell, SaveAsTemplateKeepsPathAndModifiedFlag) {
  CWLMDocument* doc = manager_.NewDocument();
  prompts_.saveAnswers.push_back({Q(dir_.file("plan")), 0});
  ASSERT_TRUE(doc->DoSaveAs());
  doc->SetModifiedFlag(1);
  // Index 1 turns the same dialog into a template save. It writes a copy, so the document keeps
  // plan.qvid as its path and its unsaved changes.
  prompts_.saveAnswers.push_back({Q(dir_.file("tpl")), 1});
  ASSERT_TRUE(doc->DoSaveAs());
  EXPECT_TRUE(QFileInfo::exists(Q(dir_.file("tpl.qvit"))));
  EXPECT_EQ(doc->GetPathName(), Q(dir_.file("plan.qvid")));
  EXPECT_TRUE(doc->IsModified());
  // The name already ends in the template extension, so nothing is appended even though the
  // letters are capitals.
  prompts_.saveAnswers.push_back({Q(dir_.file("tpl2.QVIT")), 0});
  ASSERT_TRUE(doc->DoSaveAsTemplate());
  EXPECT_TRUE(QFileInfo::exists(Q(dir_.file("tpl2.QVIT"))));  // the extension in capitals counts
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetFileType(), ELMFileTypeCode::kNative);
}

TEST_F(DocumentShell, SavedMapOpensAgainAndATemplateOpensUntitled) {
  const QString path = SavedMap("plan");
  CWLMDocument* doc = manager_.OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr) << prompts_.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_FALSE(doc->IsImported());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(PageCount(doc), 1);
  // Opening it again gives the same document.
  EXPECT_EQ(manager_.OpenDocumentFile(path), doc);
  EXPECT_EQ(manager_.Documents().size(), 1u);

  prompts_.saveAnswers.push_back({Q(dir_.file("tpl")), 1});
  ASSERT_TRUE(doc->DoSaveAs());
  // A template serves only as content: the new document has no path and gets a numbered title.
  CWLMDocument* fromTemplate = manager_.OpenDocumentFile(Q(dir_.file("tpl.qvit")));
  ASSERT_NE(fromTemplate, nullptr);
  EXPECT_TRUE(fromTemplate->GetPathName().isEmpty());
  EXPECT_TRUE(fromTemplate->GetTitle().startsWith(QStringLiteral("QVMap")));
  // Save of a map made from a template asks for a name, never overwrites the template.
  EXPECT_FALSE(fromTemplate->DoFileSave());
  EXPECT_EQ(prompts_.saveTitles.last(), QStringLiteral("Save As"));
}

TEST_F(DocumentShell, BadFilesFailWithTheMessageAndLeaveNothingOpen) {
  const QString saved = SavedMap("good");
  ideora::test::WriteWholeFile(dir_.file("empty.qvid"), {});
  ideora::test::WriteWholeFile(dir_.file("junk.qvid"),
                               {'n', 'o', 't', ' ', 'a', ' ', 'm', 'a', 'p'});
  ideora::test::WriteWholeFile(dir_.file("outline.rtf"), {'{', '\\', 'r', 't', 'f', '1', '}'});
  ideora::test::WriteWholeFile(dir_.file("picture.png"), {0x89, 'P', 'N', 'G', 0x0d, 0x0a});
  // The content is a good map under a foreign extension. It must fail, because the extension and
  // not the content chooses the reader.
  QFile::copy(saved, Q(dir_.file("good.mmap")));
  const char* names[] = {"empty.qvid",  "junk.qvid",    "outline.rtf",
                         "picture.png", "missing.qvid", "good.mmap"};
  for (const char* name : names) {
    // Cleared for each file, so the size check below proves exactly one message per failure.
    prompts_.errors.clear();
    EXPECT_EQ(manager_.OpenDocumentFile(Q(dir_.file(name))), nullptr) << name;
    ASSERT_EQ(prompts_.errors.size(), 1) << name;
    EXPECT_TRUE(prompts_.errors[0].startsWith(QStringLiteral("Failed to open document."))) << name;
    // A document made for a failed open must not stay in the list.
    EXPECT_TRUE(manager_.Documents().empty()) << name;
  }
  // The extension is lowered before the tests: a.QVID is a native map.
  QFile::copy(saved, Q(dir_.file("a.QVID")));
  // The same bytes as the failing good.mmap now open, which leaves the extension as the only
  // difference.
  EXPECT_NE(manager_.OpenDocumentFile(Q(dir_.file("a.QVID"))), nullptr);
}

// A map named at launch is read before the window exists; opening that path takes what was
// read (the file is not read again, so a file replaced meanwhile does not matter), and a map
// that could not be read is told when it is opened, not before. Another path is read as usual.
TEST_F(DocumentShell, AMapReadAheadIsTheOneOpenedAndItsFailureIsToldWhenOpened) {
  const QString path = SavedMap("ahead");
  // Reading ahead shows nothing: no document is listed and no error is told until the path is
  // opened.
  manager_.ReadAhead(path);
  EXPECT_TRUE(manager_.Documents().empty());
  EXPECT_TRUE(prompts_.errors.empty());
  // The file is spoiled between the two calls, so a successful open can only come from what was
  // read before.
  ideora::test::WriteWholeFile(dir_.file("ahead.qvid"), {'g', 'o', 'n', 'e'});
  CWLMDocument* doc = manager_.OpenDocumentFile(path);
  ASSERT_NE(doc, nullptr) << prompts_.errors.join('\n').toStdString();
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(PageCount(doc), 1);
  EXPECT_EQ(manager_.Documents().size(), 1u);
  ASSERT_TRUE(manager_.CloseDocument(doc));

  // Taken once: opened again, the (now broken) file is read.
  EXPECT_EQ(manager_.OpenDocumentFile(path), nullptr);
  ASSERT_EQ(prompts_.errors.size(), 1);
  prompts_.errors.clear();

  ideora::test::WriteWholeFile(dir_.file("junk.qvid"), {'n', 'o', 't'});
  // The failure is kept with the path and told by the open, in the same words as for a file read
  // at that moment.
  manager_.ReadAhead(Q(dir_.file("junk.qvid")));
  EXPECT_TRUE(prompts_.errors.empty());
  EXPECT_EQ(manager_.OpenDocumentFile(Q(dir_.file("junk.qvid"))), nullptr);
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].startsWith(QStringLiteral("Failed to open document.")));
  EXPECT_TRUE(manager_.Documents().empty());

  // Read ahead and never opened (the program ended first): let go with the manager.
  const QString other = SavedMap("other");
  manager_.ReadAhead(other);
}

// An outline named at launch is read on a thread while the window is built. What opens from it
// is what opens from the file read at the import: the same topics, notes and links, the same
// saved bytes, the same message for a file that cannot be read, in either text dialect.
TEST_F(DocumentShell, AnOutlineReadAheadOpensAsTheOneReadWhenOpened) {
  // The dialect goes to textOutlineKind before the open: 0 reads the levels from the indentation,
  // 1 from the numbers in front of the lines.
  struct SCase {
    const char* name;
    std::string bytes;
    int dialect;
  };
  const std::string opml =
      "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Plan</title>"
      "<ownerName>Ann</ownerName></head><body><outline text=\"Main\">"
      "<outline text=\"Alpha\" _note=\"first&#10;note\"><outline text=\"A1\"/></outline>"
      "<outline text=\"Link\" type=\"link\" url=\"http://example.org/x\"/>"
      "<outline title=\"Only a title\"/></outline></body></opml>";
  // Mixes indentation with note, link and new map lines, and gives the note a second line, to see
  // that continued text stays in the note.
  const std::string text =
      "Main\r\n\tAlpha\r\n>>Note: a note\r\n  goes on\r\n\t\tA1\r\n\tBeta\r\n"
      ">>Link: http://example.org\r\n>>New Map Two\r\nSecond\r\n\tUnder\r\n";
  const std::string numbered = "Main\n1 Alpha\n1.1 Beta\n2 Gamma\n";
  // The lengths are given explicitly because the text holds zero bytes, where a plain literal
  // would end.
  const std::string wide = std::string("\xFF\xFE", 2) + std::string("M\0a\0i\0n\0\n\0", 10);
  // Two rows share the same bytes and differ only in the dialect, and some rows are meant to fail,
  // so the comparison covers messages as well as maps.
  const SCase cases[] = {
      {"plan.opml", opml, 0},
      {"plan.txt", text, 0},
      {"numbered.txt", numbered, 1},
      {"numbered-as-indented.txt", numbered, 0},
      {"wide.txt", wide, 0},
      {"long.txt", "A\n" + std::string(5000, 'x') + "\n", 0},
      {"binary.txt", std::string("A\0B", 3), 0},
      {"broken.opml", "<opml><body><outline text=\"a\">", 0},
      {"notopml.opml", "plain words", 0},
  };
  // Each topic with its note and link, page by page; or the message shown.
  auto opened = [&](const QString& path, bool ahead, int dialect) {
    prompts_.errors.clear();
    manager_.textOutlineKind = dialect;
    if (ahead) manager_.ReadAhead(path);
    CWLMDocument* doc = manager_.OpenDocumentFile(path);
    if (!doc)
      return std::make_pair("error: " + prompts_.errors.join('\n').toStdString(),
                            std::vector<uint8_t>{});
    std::string out;
    auto* pages = GetManagerAs<CLPProjectManager>(
        *doc->GetLMDocument()->GetKernel()->GetObjectManager(), ll_LPProjectManager);
    // A std::function, because the lambda has to call itself by name for the subtasks.
    std::function<void(ILPTask*, int)> walk = [&](ILPTask* t, int depth) {
      out += std::string(static_cast<size_t>(depth), '-') + SXToUtf8(t->GetName()) + "|" +
             SXToUtf8(t->GetNote()) + "|" + SXToUtf8(t->GetHyperlink()) + ";";
      for (int32_t i = 0; i < t->GetSubtaskCount(); ++i) walk(t->GetSubtask(i), depth + 1);
    };
    for (int32_t p = 0; p < pages->GetListCount(); ++p)
      walk(pages->GetListItem(p)->GetRootTask(), 0);
    // Saved under one name, so that the stored path is the same.
    EXPECT_TRUE(doc->GetLMDocument()->SaveToFile(SXFromUtf8(dir_.file("saved.qvid").string())));
    std::vector<uint8_t> saved = ideora::test::ReadWholeFile(dir_.file("saved.qvid"));
    EXPECT_TRUE(manager_.CloseDocument(doc));
    return std::make_pair(out, saved);
  };
  // Kept by file name, so the checks after the loop can look at single results again.
  std::map<std::string, std::pair<std::string, std::vector<uint8_t>>> read;
  for (const SCase& c : cases) {
    ideora::test::WriteWholeFile(dir_.file(c.name),
                                 std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    const QString path = Q(dir_.file(c.name));
    // The plain open comes first and sets the measure; the one read ahead must match it in topics
    // and in bytes.
    read[c.name] = opened(path, false, c.dialect);
    const auto ahead = opened(path, true, c.dialect);
    EXPECT_EQ(ahead.first, read[c.name].first) << c.name;
    // Compared inside EXPECT_TRUE, so a difference names the case without printing two whole
    // files.
    EXPECT_TRUE(ahead.second == read[c.name].second) << c.name;
    EXPECT_TRUE(manager_.Documents().empty()) << c.name;
  }
  // The table holds files that open and files that do not.
  EXPECT_EQ(read["plan.opml"].first,
            "Page1||;-Plan||;--Main||;---Alpha|_note: first\nnote|;----A1||;"
            "---Link||http://example.org/x\r1\r0\r\n;---Only a title||;");
  EXPECT_NE(read["plan.txt"].first.find("---Alpha|a note\n  goes on|;"), std::string::npos)
      << read["plan.txt"].first;
  // rfind with position 0 tests only the start of the text, so this asks whether the result is an
  // error.
  EXPECT_EQ(read["long.txt"].first.rfind("error: ", 0), 0u);

  // A read ahead for another path is not what opens; the one not taken is let go.
  manager_.ReadAhead(Q(dir_.file("plan.txt")));
  EXPECT_EQ(opened(Q(dir_.file("plan.opml")), false, 0).first, read["plan.opml"].first);
  // The dialect is still 0 from the call before, yet the open below asks for 1 and must get the
  // numbered result. So the dialect at the time of the open counts, not the one at the read ahead.
  manager_.ReadAhead(Q(dir_.file("numbered.txt")));
  EXPECT_EQ(opened(Q(dir_.file("numbered.txt")), false, 1).first, read["numbered.txt"].first);
  manager_.ReadAhead(Q(dir_.file("plan.opml")));
}

TEST_F(DocumentShell, TextOutlinesOpenInTheChosenDialectAndExportAsCopies) {
  const std::string text = "Main\r\n1 Alpha\r\n1.1 Beta\r\n";
  ideora::test::WriteWholeFile(dir_.file("plan.txt"),
                               std::vector<uint8_t>(text.begin(), text.end()));
  // Lists the topics below the root task, which is itself left out, so its direct subtasks stand
  // without a dash.
  auto topics = [](CWLMDocument* doc) {
    std::string out;
    ILPTask* root = nullptr;
    auto* pages = GetManagerAs<CLPProjectManager>(
        *doc->GetLMDocument()->GetKernel()->GetObjectManager(), ll_LPProjectManager);
    root = pages->GetListItem(0)->GetRootTask();
    std::function<void(ILPTask*, int)> walk = [&](ILPTask* t, int depth) {
      out += std::string(static_cast<size_t>(depth), '-') + SXToUtf8(t->GetName()) + ";";
      for (int32_t i = 0; i < t->GetSubtaskCount(); ++i) walk(t->GetSubtask(i), depth + 1);
    };
    for (int32_t i = 0; i < root->GetSubtaskCount(); ++i) walk(root->GetSubtask(i), 0);
    return out;
  };
  manager_.textOutlineKind = 1;
  CWLMDocument* numbered = manager_.OpenDocumentFile(Q(dir_.file("plan.txt")));
  ASSERT_NE(numbered, nullptr) << prompts_.errors.join('\n').toStdString();
  // In the numbered dialect the numbers are levels and vanish from the names: 1.1 puts Beta below
  // Alpha.
  EXPECT_EQ(topics(numbered), "Page1;-Main;--Alpha;---Beta;");
  EXPECT_TRUE(numbered->IsImported());
  // An import counts as unmodified, so closing it right away asks nothing.
  EXPECT_FALSE(numbered->IsModified());
  EXPECT_TRUE(manager_.CloseDocument(numbered));
  manager_.textOutlineKind = 0;
  CWLMDocument* indented = manager_.OpenDocumentFile(Q(dir_.file("plan.txt")));
  ASSERT_NE(indented, nullptr);
  // The indented dialect keeps the numbers as text, and with no tabs before them both lines land
  // on the same level.
  EXPECT_EQ(topics(indented), "Page1;-Main;--1 Alpha;--1.1 Beta;");

  // Exports write a copy, leave the map's name and type alone and open the written file.
  struct RecordingShell : CLMDesktopAppShell {
    // Records the addresses and reports success, so the exported files are not really opened on
    // the desktop.
    QStringList urls;
    bool OpenUrl(const SXString& url) override {
      urls.append(QString::fromStdString(SXToUtf8(url)));
      return true;
    }
  } shell;
  // The call returns the shell it replaces, which is kept so that it can be put back after the
  // exports.
  ILMAppShell* previous = LMSetAppShell(&shell);
  // OnSaveDocument picks the writer by the file type, so the type is set before each export and
  // returned to native by the test, since the export leaves it as it is.
  indented->SetFileType(ELMFileTypeCode::kTextOutline);
  ASSERT_TRUE(indented->OnSaveDocument(Q(dir_.file("out.txt"))));
  indented->SetFileType(ELMFileTypeCode::kOpml);
  ASSERT_TRUE(indented->OnSaveDocument(Q(dir_.file("out.opml"))));
  indented->SetFileType(ELMFileTypeCode::kNative);
  LMSetAppShell(previous);
  EXPECT_EQ(shell.urls, (QStringList{QUrl::fromLocalFile(Q(dir_.file("out.txt"))).toString(),
                                     QUrl::fromLocalFile(Q(dir_.file("out.opml"))).toString()}));
  // An imported map carries the name of its source without the extension; the exports must not
  // change it to one of theirs.
  EXPECT_EQ(indented->GetPathName(), Q(dir_.file("plan")));
  const auto written = ideora::test::ReadWholeFile(dir_.file("out.txt"));
  // Each level is one tab, so the topics below Main get two, and the lines end in a carriage
  // return and a line feed.
  EXPECT_EQ(std::string(written.begin(), written.end()),
            "\tMain\r\n\t\t1 Alpha\r\n\t\t1.1 Beta\r\n");
  // A failed export says so.
  prompts_.errors.clear();
  indented->SetFileType(ELMFileTypeCode::kOpml);
  // The folder does not exist, so the writer cannot create the file and the export returns false.
  EXPECT_FALSE(indented->OnSaveDocument(Q(dir_.file("no") / "out.opml")));
  indented->SetFileType(ELMFileTypeCode::kNative);
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].startsWith(QStringLiteral("The export was not written.")));

  // The written OPML opens as a map of its own.
  CWLMDocument* opml = manager_.OpenDocumentFile(Q(dir_.file("out.opml")));
  ASSERT_NE(opml, nullptr) << prompts_.errors.join('\n').toStdString();
  // The same list as before the export, so the levels and names survive the way out and back.
  EXPECT_EQ(topics(opml), "Page1;-Main;--1 Alpha;--1.1 Beta;");
  EXPECT_TRUE(manager_.CloseDocument(opml));

  // A line over the reader's limit is reported, and nothing opens.
  const std::string longLine = "A\n" + std::string(5000, 'x') + "\n";
  ideora::test::WriteWholeFile(dir_.file("long.txt"),
                               std::vector<uint8_t>(longLine.begin(), longLine.end()));
  prompts_.errors.clear();
  // The indented map is still open here, so the count is compared with its earlier value and not
  // with zero.
  const size_t open = manager_.Documents().size();
  EXPECT_EQ(manager_.OpenDocumentFile(Q(dir_.file("long.txt"))), nullptr);
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].contains(QStringLiteral("Line 2 is longer than 4195")))
      << prompts_.errors[0].toStdString();
  EXPECT_EQ(manager_.Documents().size(), open);
}

// The modified flag decides whether the manager asks; the document leaves the list only when the
// answer is carried out in full.
TEST_F(DocumentShell, ClosingAModifiedMapAsksFirst) {
  CWLMDocument* doc = manager_.NewDocument();
  doc->SetModifiedFlag(1);
  prompts_.saveChangesAnswers = {Answer::kCancel};
  EXPECT_FALSE(manager_.CloseDocument(doc));
  EXPECT_EQ(manager_.Documents().size(), 1u);
  prompts_.saveChangesAnswers = {Answer::kYes};  // then Save As is cancelled
  // Yes leads to a save, and as no name was queued that save is cancelled, which must also stop
  // the close.
  EXPECT_FALSE(manager_.CloseDocument(doc));
  EXPECT_EQ(manager_.Documents().size(), 1u);
  prompts_.saveChangesAnswers = {Answer::kYes};
  prompts_.saveAnswers.push_back({Q(dir_.file("kept")), 0});
  EXPECT_TRUE(manager_.CloseDocument(doc));
  EXPECT_TRUE(manager_.Documents().empty());
  EXPECT_TRUE(QFileInfo::exists(Q(dir_.file("kept.qvid"))));
  EXPECT_EQ(prompts_.saveChangesAsked, 3);

  CWLMDocument* clean = manager_.NewDocument();
  EXPECT_TRUE(manager_.CloseDocument(clean));
  // The count stays at 3, so an unmodified map closes without a question.
  EXPECT_EQ(prompts_.saveChangesAsked, 3);
}

TEST(LMFileTypes, ExtensionsMapToCodes) {
  const struct {
    const char* ext;
    // The flag matters for xml only, which is read either as a MindManager map or as project data.
    bool xmlAsMindManager;
    ELMFileTypeCode code;
    bool imported;
    bool known;
  } cases[] = {
      {"qvid", false, ELMFileTypeCode::kNative, false, true},
      {"QVIT", false, ELMFileTypeCode::kNative, false, true},
      {"png", false, ELMFileTypeCode::kPicture, true, true},
      {"jpeg", false, ELMFileTypeCode::kPicture, true, true},
      {"icon", false, ELMFileTypeCode::kPicture, true, true},
      {"mmap", false, ELMFileTypeCode::kMindManager, true, true},
      {"xml", true, ELMFileTypeCode::kMindManager, true, true},
      {"xml", false, ELMFileTypeCode::kProjectXml, true, true},
      {"lpr", false, ELMFileTypeCode::kPlanningProject, true, true},
      {"txt", false, ELMFileTypeCode::kTextOutline, true, true},
      {"opml", false, ELMFileTypeCode::kOpml, true, true},
      {"qvp", false, ELMFileTypeCode::kSiblingPlanning, true, true},
      {"qvd", false, ELMFileTypeCode::kSiblingDrawing, true, true},
      {"qvt", false, ELMFileTypeCode::kSiblingDrawingTemplate, true, true},
      {"rtf", false, ELMFileTypeCode::kNative, false, false},
      {"", false, ELMFileTypeCode::kNative, false, false},
  };
  for (const auto& c : cases) {
    const LMFileTypeMatch m =
        LMFileTypeForExtension(QString::fromLatin1(c.ext), c.xmlAsMindManager);
    EXPECT_EQ(m.known, c.known) << c.ext;
    // For an unknown extension the code has no meaning, so it is not compared.
    if (!c.known) continue;
    EXPECT_EQ(m.code, c.code) << c.ext;
    EXPECT_EQ(m.imported, c.imported) << c.ext;
  }
  // The letters are lowered, and the dot in the folder name a.b does not count as the start of an
  // extension.
  EXPECT_EQ(LMExtensionOf(QStringLiteral("/a.b/Map.QvId")), QStringLiteral("qvid"));
  EXPECT_EQ(LMExtensionOf(QStringLiteral("/a.b/noext")), QString());
  // The ending must be the same but for the case of its letters: JPEG is not jpg, so jpg is added,
  // while QVID is left as typed.
  EXPECT_EQ(LMWithExtension(QStringLiteral("x.JPEG"), QStringLiteral("jpg")),
            QStringLiteral("x.JPEG.jpg"));
  EXPECT_EQ(LMWithExtension(QStringLiteral("x.QVID"), QStringLiteral("qvid")),
            QStringLiteral("x.QVID"));
}

TEST(LMFileTypes, OpenFilterOffersOnlyWhatCanBeRead) {
  const QStringList filter = LMOpenFilter();
  ASSERT_FALSE(filter.isEmpty());
  EXPECT_EQ(filter[0], QStringLiteral("All Quorvane Files (*.qvid *.qvit *.qvp *.lpr)"));
  for (const QString& entry : filter) {
    // Takes what follows the last bracket, drops the closing one and splits at the blanks, so
    // "Text Outline (*.txt)" gives *.txt. Picture files have a code of their own but must not be
    // offered here.
    for (const QString& pattern : entry.section(QLatin1Char('('), -1).chopped(1).split(' ')) {
      EXPECT_TRUE(pattern == QLatin1String("*.qvid") || pattern == QLatin1String("*.qvit") ||
                  pattern == QLatin1String("*.mmap") || pattern == QLatin1String("*.txt") ||
                  pattern == QLatin1String("*.opml") || pattern == QLatin1String("*.xml") ||
                  pattern == QLatin1String("*.qvp") || pattern == QLatin1String("*.lpr"))
          << entry.toStdString();
    }
  }
  EXPECT_TRUE(filter.contains(QStringLiteral("MindManager Map Files (*.mmap)")));
  EXPECT_TRUE(filter.contains(QStringLiteral("Text Outline (*.txt)")));
  EXPECT_TRUE(filter.contains(QStringLiteral("Outline Processor Markup Language (*.opml)")));
  EXPECT_TRUE(filter.contains(QStringLiteral("MS Project XML (*.xml)")));
}

TEST_F(DocumentShell, RecentFilesKeepFourMostRecentFirstAsTyped) {
  CLMRecentFiles recent;
  // Adding a again moves it to the front instead of listing it twice. After d the list is d, a, c,
  // B; e pushes B out, and b then pushes out c.
  for (const char* p : {"/m/a.qvid", "/m/B.qvid", "/m/c.qvid", "/m/a.qvid", "/m/d.qvid",
                        "/m/e.qvid", "/m/b.qvid"}) {
    recent.Add(QString::fromLatin1(p));
  }
  const QStringList expected = {"/m/b.qvid", "/m/e.qvid", "/m/d.qvid", "/m/a.qvid"};
  EXPECT_EQ(recent.Entries(), expected);
  recent.Save();
  // A second object loads the list, so the entries and their order must have come from the
  // settings and not from memory.
  CLMRecentFiles loaded;
  loaded.Load();
  EXPECT_EQ(loaded.Entries(), expected);
}

TEST_F(DocumentShell, StartupActionsWithAStoredSetting) {
  const QString recentMap = SavedMap("recent");  // also puts it first in the recent files
  const struct {
    int stored;
    bool recentExists;
    // Row by row: 0 and 1 open one map, 2 opens none while no template is set here, and 3 opens
    // the recent map. With that file gone 3 opens nothing, and the unknown value 7 is treated as
    // 0.
    size_t documents;
  } cases[] = {{0, true, 1}, {1, true, 1}, {2, true, 0}, {3, true, 1}, {3, false, 0}, {7, true, 1}};
  for (const auto& c : cases) {
    CLMShellSettings::WriteInt(QStringLiteral("Preferences"), QStringLiteral("StartupAction"),
                               c.stored);
    // The file stays deleted afterwards, so the rows that need it stand before this one; the last
    // row does not use it.
    if (!c.recentExists) std::filesystem::remove(dir_.file("recent.qvid"));
    // Each row gets its own prompts, manager and application, as a fresh start of the program
    // would, and they share only the stored settings.
    ScriptedPrompts prompts;
    CWLMDocumentManager manager(&prompts);
    manager.Recent().Load();
    CQVIdeoraApp app(&manager, &prompts, LMShellPreferences::Load());
    EXPECT_EQ(app.Preferences().startupAction, c.stored == 7 ? 0 : c.stored);
    app.RunStartupAction();
    EXPECT_EQ(manager.Documents().size(), c.documents) << c.stored;
    // A recent file that no longer exists is passed over at the start without an error.
    EXPECT_TRUE(prompts.errors.isEmpty()) << c.stored;
    if (c.stored == 3 && c.recentExists) {
      EXPECT_EQ(manager.Documents()[0]->GetPathName(), recentMap);
    }
  }
  // Action 2 opens the template the preferences name as a new, untitled map.
  const QString plan = SavedMap("plan");
  // The template path names an ordinary .qvid map, and it still opens without a path, so a later
  // save cannot overwrite it.
  CLMShellSettings::WriteInt(QStringLiteral("Preferences"), QStringLiteral("StartupAction"), 2);
  CLMShellSettings::WriteString(QStringLiteral("Preferences"), QStringLiteral("TemplatePath"),
                                plan);
  ScriptedPrompts prompts;
  CWLMDocumentManager manager(&prompts);
  CQVIdeoraApp app(&manager, &prompts, LMShellPreferences::Load());
  EXPECT_EQ(app.Preferences().templatePath, plan);
  app.RunStartupAction();
  ASSERT_EQ(manager.Documents().size(), 1u);
  EXPECT_TRUE(manager.Documents()[0]->GetPathName().isEmpty());
}

TEST_F(DocumentShell, StoredValuesAreReadWithTheirSizeAndCapped) {
  const QString group = QStringLiteral("Settings");
  const QByteArray small(48, 'x');
  ASSERT_TRUE(CLMShellSettings::WriteBlock(group, QStringLiteral("Small"), small));
  EXPECT_EQ(CLMShellSettings::ReadBlock(group, QStringLiteral("Small")), small);
  // A block past the cap is neither written nor read.
  const QByteArray large(static_cast<qsizetype>(CLMShellSettings::kMaxBlock) + 1, 'y');
  EXPECT_FALSE(CLMShellSettings::WriteBlock(group, QStringLiteral("Large"), large));
  {
    // Writes past the cap through the lower layer, so that the block really is stored and the read
    // has to refuse it by itself.
    CSXPreferencesArch arch(false);
    ASSERT_TRUE(arch.OpenGroup(u"Settings"));
    ASSERT_TRUE(arch.WriteBinary(u"Large", large.constData(), static_cast<uint32_t>(large.size())));
    arch.CloseGroup();
  }
  EXPECT_FALSE(CLMShellSettings::ReadBlock(group, QStringLiteral("Large")).has_value());
  // The string limit works on the read side: the write takes one character too many, and the read
  // then reports the value as missing.
  const QString longText(CLMShellSettings::kMaxString + 1, QLatin1Char('z'));
  ASSERT_TRUE(CLMShellSettings::WriteString(group, QStringLiteral("Long"), longText));
  EXPECT_FALSE(CLMShellSettings::ReadString(group, QStringLiteral("Long")).has_value());
  // A value of another kind reads as missing.
  EXPECT_FALSE(CLMShellSettings::ReadInt(group, QStringLiteral("Small")).has_value());
}

TEST_F(DocumentShell, ImportsWithoutAReaderFailAndLeaveTheNativeFileType) {
  const QString saved = SavedMap("plan");
  // Made directly and not by the manager, so ImportFile can be tried with a file type of the
  // test's choice.
  CWLMDocument doc(&manager_, &prompts_);
  ASSERT_TRUE(doc.NewDocument());
  for (ELMFileTypeCode code : {ELMFileTypeCode::kMindManager, ELMFileTypeCode::kPicture,
                               ELMFileTypeCode::kTextOutline, ELMFileTypeCode::kOpml}) {
    // The saved native map is no valid input for these types. Each refusal must leave the type
    // native, or a later save would pick the writer of a failed import.
    EXPECT_FALSE(doc.ImportFile(saved, code));
    EXPECT_EQ(doc.GetFileType(), ELMFileTypeCode::kNative);
  }
  EXPECT_TRUE(doc.ImportFile(saved, ELMFileTypeCode::kNative));
  EXPECT_EQ(doc.GetFileType(), ELMFileTypeCode::kNative);
}

TEST_F(DocumentShell, AMindManagerMapOpensAsAnImportedMapOrSaysWhyNot) {
  const std::string xml =
      "<?xml version=\"1.0\"?><ap:Map xmlns:ap=\"urn:ap\"><ap:OneTopic><ap:Topic OId=\"c\">"
      "<ap:Text PlainText=\"Trip\"/><ap:SubTopics><ap:Topic OId=\"a\"><ap:Text "
      "PlainText=\"Tickets\"/></ap:Topic></ap:SubTopics></ap:Topic></ap:OneTopic></ap:Map>";
  ideora::test::WriteWholeFile(dir_.file("Document.xml"),
                               std::vector<uint8_t>(xml.begin(), xml.end()));
  // Without this flag an xml file counts as project data. It is set only around the open, so the
  // next call does not inherit it.
  manager_.xmlAsMindManager = true;
  CWLMDocument* doc = manager_.OpenDocumentFile(Q(dir_.file("Document.xml")));
  manager_.xmlAsMindManager = false;
  ASSERT_NE(doc, nullptr) << prompts_.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(doc->IsImported());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(PageCount(doc), 1);
  auto* branches = GetManagerAs<CLMBranchManager>(
      *doc->GetLMDocument()->GetKernel()->GetObjectManager(), ll_LMBranchManager);
  auto* pages = GetManagerAs<CLPProjectManager>(
      *doc->GetLMDocument()->GetKernel()->GetObjectManager(), ll_LPProjectManager);
  // The root branch of the first page is the central topic, so Trip must be found here and Tickets
  // as its only child.
  ILMBranchPos* central = branches->GetRootBranchPos(pages->GetListItem(0));
  ASSERT_NE(central, nullptr);
  EXPECT_EQ(central->GetBranch()->GetTask()->GetName(), u"Trip");
  ASSERT_EQ(central->GetChildCount(), 1);
  EXPECT_EQ(central->GetChildBranchPos(0)->GetBranch()->GetTask()->GetName(), u"Tickets");
  // This file holds nothing the import has to pass over, so no note is shown.
  EXPECT_TRUE(prompts_.infos.isEmpty());
  // What the import passed over is shown once the map is open.
  const std::string odd =
      "<?xml version=\"1.0\"?><ap:Map xmlns:ap=\"urn:ap\"><ap:OneTopic><ap:Topic OId=\"c\">"
      "<ap:Text PlainText=\"Trip\"/></ap:Topic></ap:OneTopic><ap:Offset CX=\"1\"/></ap:Map>";
  ideora::test::WriteWholeFile(dir_.file("odd.xml"), std::vector<uint8_t>(odd.begin(), odd.end()));
  manager_.xmlAsMindManager = true;
  CWLMDocument* warned = manager_.OpenDocumentFile(Q(dir_.file("odd.xml")));
  manager_.xmlAsMindManager = false;
  ASSERT_NE(warned, nullptr) << prompts_.errors.join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(prompts_.infos.size(), 1);
  EXPECT_TRUE(prompts_.infos[0].contains(QStringLiteral("Misplaced tag ap:Offset is ignored.")))
      << prompts_.infos[0].toStdString();
  EXPECT_EQ(prompts_.infos[0].count(QStringLiteral("Misplaced")), 1);  // once for both passes
  // An archive without its document fails with the reason and opens nothing.
  ideora::test::WriteWholeFile(dir_.file("broken.mmap"), {'P', 'K', 3, 4, 0, 0});
  prompts_.errors.clear();
  // The two maps opened above are still in the list, so the failed open is checked by an unchanged
  // count.
  const size_t open = manager_.Documents().size();
  EXPECT_EQ(manager_.OpenDocumentFile(Q(dir_.file("broken.mmap"))), nullptr);
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].contains(QStringLiteral("damaged")))
      << prompts_.errors[0].toStdString();
  EXPECT_EQ(manager_.Documents().size(), open);
}

TEST_F(DocumentShell, ChangingTheMapMarksItModified) {
  const QString path = SavedMap("plan");
  // A new and an opened map both start unmodified. Each is closed at the end of its own round.
  for (CWLMDocument* doc : {manager_.NewDocument(), manager_.OpenDocumentFile(path)}) {
    ASSERT_NE(doc, nullptr);
    int notices = 0;
    // Set before the change, so the count holds what the change itself reports.
    doc->onStateChanged = [&notices] { ++notices; };
    EXPECT_FALSE(doc->IsModified());
    CSXKernel& kernel = *doc->GetLMDocument()->GetKernel();
    auto* branches = GetManagerAs<CLMBranchManager>(*kernel.GetObjectManager(), ll_LMBranchManager);
    auto* pages = GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager);
    // The edit is made between BeginChange and EndChange, and after the pair the document is
    // modified and has sent exactly one notice.
    kernel.BeginChange();
    branches->AddBranchPos(branches->GetRootBranchPos(pages->GetListItem(0)), 100, 0, false,
                           nullptr);
    kernel.EndChange();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(notices, 1);
    // Closing now asks; the answer No discards the change.
    prompts_.saveChangesAnswers = {Answer::kNo};
    // The counter runs on over both rounds, so it is compared with its value just before the
    // close.
    const int asked = prompts_.saveChangesAsked;
    EXPECT_TRUE(manager_.CloseDocument(doc));
    EXPECT_EQ(prompts_.saveChangesAsked, asked + 1);
  }
}
