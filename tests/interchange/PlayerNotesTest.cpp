/*
 * Checks the text export for portable players against real files in a temporary folder.
 * CLMIPodTextWriter is driven directly with Open, then Write, then Close, to pin how pieces are
 * spread over files and which names are refused. CWLMIPodExporter is run on a small document built
 * by Map and Add, and its outline and notes output is compared byte for byte through Utf16File.
 * The last test covers how LMFindPlayerNotesFolders picks players out of a list of mounted
 * volumes.
 */
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "gtest/gtest.h"
#include "interchange/ipod/CWLMIPodExporter.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "tests/support/TestSupport.h"

using ideora::test::ReadWholeFile;
using ideora::test::TempDir;

namespace {
// Builds the expected file bytes: the mark FF FE, then each code unit with its low byte first. For
// example, u"a" becomes FF FE 61 00, whatever the byte order of the host.
std::vector<uint8_t> Utf16File(const std::u16string& text) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (const char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

CLMBranchManager& Branches(CLMDocument& doc) {
  return *GetManagerAs<CLMBranchManager>(*doc.GetKernel()->GetObjectManager(), ll_LMBranchManager);
}

// The new topic and its texts go in as one change, between BeginChange and EndChange. An empty
// note is not set at all, so the topic counts as one without a note, which the notes export test
// relies on.
ILMBranchPos* Add(CLMDocument& doc, ILMBranchPos* parent, const SXString& name,
                  const SXString& note = {}) {
  doc.GetKernel()->BeginChange();
  ILMBranchPos* pos = Branches(doc).AddBranchPos(parent, 10, 20, false, nullptr);
  pos->GetBranch()->GetTask()->SetName(name);
  if (!note.empty()) pos->GetBranch()->GetTask()->SetNote(note);
  doc.GetKernel()->EndChange();
  return pos;
}

struct Map {
  std::unique_ptr<CLMDocument> doc = std::make_unique<CLMDocument>();
  ILMBranchPos* central = nullptr;
  Map() {
    // A static initialiser runs the startup once per process, however many Maps are built, and
    // before the first InitDocument.
    static const bool started = [] {
      LMDocumentStartup();
      return true;
    }();
    (void)started;
    doc->InitDocument();
    doc->AddPage();
    // The page must be added first, since the central topic is looked up from item 0 of the page
    // list.
    auto* pages =
        GetManagerAs<CLPProjectManager>(*doc->GetKernel()->GetObjectManager(), ll_LPProjectManager);
    central = Branches(*doc).GetRootBranchPos(pages->GetListItem(0));
    doc->GetKernel()->BeginChange();
    central->GetBranch()->GetTask()->SetName(u"Plan");
    doc->GetKernel()->EndChange();
  }
};
}  // namespace

TEST(PlayerNotesTest, PiecesSplitAtTheLimitIntoNumberedFiles) {
  TempDir dir;
  const std::u16string a(1000, u'a'), b(1000, u'b'), c(1000, u'c'), d(1951, u'd');
  CLMIPodTextWriter writer(dir.path().string(), "notes");
  ASSERT_TRUE(writer.Open());
  // The limit is 1950 characters. Here a + b would be 2000, so b opens a new file, and c does the
  // same. At 1951, d is over the limit by itself and still goes out uncut. The first file keeps
  // the bare name and later ones get _1, _2 and _3.
  for (const auto* piece : {&a, &b, &c, &d}) ASSERT_TRUE(writer.Write(*piece));
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(writer.Files().size(), 4u);
  EXPECT_EQ(ReadWholeFile(dir.file("notes")), Utf16File(a));
  EXPECT_EQ(ReadWholeFile(dir.file("notes_1")), Utf16File(b));
  EXPECT_EQ(ReadWholeFile(dir.file("notes_2")), Utf16File(c));
  EXPECT_EQ(ReadWholeFile(dir.file("notes_3")), Utf16File(d)) << "too long: whole, on its own";

  // Pieces that fit stay together: 950 + 1000 is exactly the limit.
  CLMIPodTextWriter fit(dir.path().string(), "fit");
  ASSERT_TRUE(fit.Open());
  fit.Write(std::u16string(950, u'x'));
  fit.Write(a);
  fit.Close();
  EXPECT_EQ(fit.Files().size(), 1u);
  EXPECT_EQ(ReadWholeFile(dir.file("fit")), Utf16File(std::u16string(950, u'x') + a));
}

TEST(PlayerNotesTest, NamesWithSeparatorsAreRefusedAndNothingIsWritten) {
  TempDir dir;
  // The writer is pointed at a subfolder so that "../escape" would land in dir itself, where the
  // entry count below would rise above 1.
  std::filesystem::create_directory(dir.file("Notes"));
  for (const char* bad : {"../escape", "a/b", "a\\b", "..", ".", "", "a\nb"}) {
    CLMIPodTextWriter writer(dir.file("Notes").string(), bad);
    EXPECT_FALSE(writer.Open()) << bad;
    EXPECT_FALSE(writer.Write(u"x"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("Notes")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // A link planted under the name is not written through.
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("Notes/plan").c_str()), 0);
  CLMIPodTextWriter writer(dir.file("Notes").string(), "plan");
  EXPECT_FALSE(writer.Open());
  EXPECT_FALSE(std::filesystem::exists(dir.file("target")));
}

TEST(PlayerNotesTest, OutlineIndentsByLevelAndNotesSkipTopicsWithoutOne) {
  Map map;
  // Topics come out depth first, with one space per level: Deep is a child of Alpha and so is
  // listed before Beta. In the notes file only Alpha appears, as its name, the note after ">>",
  // and a blank line.
  ILMBranchPos* a = Add(*map.doc, map.central, u"Alpha", u"first note");
  Add(*map.doc, a, u"Deep");
  Add(*map.doc, map.central, u"Beta");
  TempDir dir;
  CWLMIPodExporter exporter(*map.doc);
  ASSERT_TRUE(exporter.ExportOutline(dir.path().string(), "outline"));
  EXPECT_EQ(ReadWholeFile(dir.file("outline")),
            Utf16File(u"Plan\r\n Alpha\r\n  Deep\r\n Beta\r\n"));
  ASSERT_TRUE(exporter.ExportNotes(dir.path().string(), "notes"));
  EXPECT_EQ(ReadWholeFile(dir.file("notes")), Utf16File(u"Alpha\r\n>>first note\r\n\r\n"));
  EXPECT_FALSE(exporter.ExportNotes((dir.path() / "missing").string(), "notes"));
}

TEST(PlayerNotesTest, PlayersAreTheVolumesHoldingTheirControlFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("player/iPod_Control"));
  std::filesystem::create_directories(dir.file("stick/Music"));
  // Both volumes exist, but only one holds iPod_Control. The returned Notes path is derived from
  // the volume path, as no such folder was created, and the label is passed through unchanged.
  const auto found = LMFindPlayerNotesFolders(
      {{dir.file("stick").string(), "STICK"}, {dir.file("player").string(), "Anna's"}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].notesFolder, dir.file("player/Notes").string());
  EXPECT_EQ(found[0].label, "Anna's");
}
