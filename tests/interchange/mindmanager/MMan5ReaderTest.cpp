/*
 * Builds small MindManager 5 maps as XML text, runs them through the reader and the importer, and
 * checks what comes out. Map text is written to a temporary directory, either bare or as the
 * Document.xml member of a zip, and from there takes one of two routes: ReadMindManager5Map fills
 * an MMan5MapRecord whose fields are compared, or ImportMindManager5 turns the file into a page of
 * a new document. Other tests call the byte filter for the style pass directly, or start a read
 * ahead that a later import of the same path takes over. The expected values are tied to the
 * literal XML, so a change to a shared map has to be carried into the tests that read it.
 */
#include "interchange/mindmanager/MMan5Reader.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "document/CLMDocument.h"
#include "gtest/gtest.h"
#include "interchange/mindmanager/CMMan5Tags.h"
#include "interchange/platform/IXPrivateFolder.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "tests/document/DocumentFixture.h"
#include "tests/interchange/mindmanager/MMan5Fixtures.h"

namespace {

using namespace mman5test;
namespace fs = std::filesystem;

// Several tests share this map, so it packs in values that are dropped as well as values that are
// kept: an unknown icon, a "#" link and a relation to an id that no topic has. Those must neither
// fail the read nor add a warning, because the import test expects an empty error text.
std::string FullMap() {
  // The unknown icon stands between two known ones, so a reader that stopped at it would lose the
  // second known symbol. The task gives six values, which the present flags are checked against,
  // and the fill colour has an alpha of 80 hex so that transparency can be told from the default.
  const std::string a = Topic(
      "a", "A",
      "<ap:NotesGroup><ap:NotesXhtmlData><xhtml:html xmlns:xhtml=\"http://www.w3.org/1999/xhtml\">"
      "<xhtml:p>Note <xhtml:b>bold</xhtml:b></xhtml:p></xhtml:html></ap:NotesXhtmlData>"
      "</ap:NotesGroup>"
      "<ap:IconsGroup><ap:Icons><ap:Icon xsi:type=\"ap:StockIcon\" IconType=\"urn:x:Check\"/>"
      "<ap:Icon xsi:type=\"ap:StockIcon\" IconType=\"urn:x:NoSuchIcon\"/>"
      "<ap:Icon xsi:type=\"ap:StockIcon\" IconType=\"urn:x:ThumbsDown\"/></ap:Icons>"
      "</ap:IconsGroup>"
      "<ap:Hyperlink Url=\"HTTP://Example.org/X\"/>"
      "<ap:Task TaskPercentage=\"50\" TaskPriority=\"urn:x:Prio3\" "
      "StartDate=\"2007-03-05T08:00:00\" DeadlineDate=\"2007-03-09\" DurationHours=\"16\" "
      "Resources=\"Ann; Bob\"/>"
      "<ap:Color FillColor=\"80ff0000\" LineColor=\"ff0000ff\"/>"
      "<ap:SubTopics>" +
          Topic("a1", "A1",
                "<ap:Hyperlink Url=\"ann@example.org\"/>"
                "<ap:Task TaskPercentage=\"25\" DurationHours=\"4\"/>") +
          "</ap:SubTopics>");
  // The picture's Base64 text has a line break before and after it, so decoding has to cope with
  // white space around the data. The callout is this topic's only child, and the boundary has its
  // own id "bd" so that a relation can end at it.
  const std::string b =
      Topic("b", "B",
            std::string("<ap:OneImage><ap:ImageData><cor:Base64>\n") + kPngBase64 +
                "\n</cor:Base64></ap:ImageData></ap:OneImage>"
                "<ap:FloatingTopics>" +
                Topic("co", "Callout") +
                "</ap:FloatingTopics>"
                "<ap:OneBoundary><ap:Boundary OId=\"bd\"><ap:BoundaryShape "
                "BoundaryShape=\"urn:x:Waves\"/></ap:Boundary></ap:OneBoundary>"
                "<ap:Hyperlink Url=\"#anchor\"/>");
  // Three relations: a to b with all its styling, a to an id that does not exist, and b to the id
  // of b's own boundary. The first gives its line colour an alpha of 00, which shows whether the
  // reader takes that alpha over or makes the colour opaque.
  const std::string relations =
      "<ap:Relationships><ap:Relationship>"
      "<ap:ConnectionGroup Index=\"0\"><ap:Connection><ap:ObjectReference OIdRef=\"a\"/>"
      "</ap:Connection><ap:ConnectionStyle ConnectionShape=\"urn:x:Arrow\"/></ap:ConnectionGroup>"
      "<ap:ConnectionGroup Index=\"1\"><ap:Connection><ap:ObjectReference OIdRef=\"b\"/>"
      "</ap:Connection><ap:ConnectionStyle ConnectionShape=\"urn:x:NoArrow\"/>"
      "</ap:ConnectionGroup>"
      "<ap:Color LineColor=\"0000ff00\"/><ap:LineStyle LineDashStyle=\"urn:x:Dash\" "
      "LineWidth=\"1.5\"/></ap:Relationship><ap:Relationship>"
      "<ap:ConnectionGroup Index=\"0\"><ap:Connection><ap:ObjectReference OIdRef=\"a\"/>"
      "</ap:Connection></ap:ConnectionGroup>"
      "<ap:ConnectionGroup Index=\"1\"><ap:Connection><ap:ObjectReference OIdRef=\"nothing\"/>"
      "</ap:Connection></ap:ConnectionGroup></ap:Relationship>"
      "<ap:Relationship><ap:ConnectionGroup Index=\"0\"><ap:Connection>"
      "<ap:ObjectReference OIdRef=\"b\"/></ap:Connection></ap:ConnectionGroup>"
      "<ap:ConnectionGroup Index=\"1\"><ap:Connection><ap:ObjectReference OIdRef=\"bd\"/>"
      "</ap:Connection></ap:ConnectionGroup></ap:Relationship></ap:Relationships>"
      "<ap:DocumentGroup><ap:Author UserName=\"Ann\"/><ap:Description Subject=\"S\" "
      "Comments=\"C\"/><ap:CreatorCompany Name=\"Co\"/></ap:DocumentGroup>";
  // The label hangs in the floating list of the central topic, while the callout hangs in that of
  // an ordinary topic; the same element is read differently in the two places.
  return Map("<ap:Text PlainText=\"Central\"/><ap:SubTopics>" + a + b +
                 "</ap:SubTopics><ap:FloatingTopics>" +
                 Topic("l", "Label", "<ap:Offset CX=\"20.5\" CY=\"-10\"/>") +
                 "</ap:FloatingTopics>",
             "", relations);
}

// One finished read together with what it needs to stay valid. Members are destroyed in reverse
// order, so the record goes before the temporary directory that holds its input. The constructor
// does the read, and tests look at ok before they use map.
struct Read {
  ideora::test::TempDir dir;
  MMan5MapRecord map;
  std::string error;
  bool ok = false;
  fs::path path;
  // Zipped when `zipped`, else written as it stands.
  Read(const std::string& xml, bool zipped, std::vector<Member> extra = {},
       const IXZipReader::Limits& limits = {}) {
    // The two forms also get different file names, so a zip arrives with the map extension and
    // bare XML under the name that the member has inside an archive.
    path = dir.file(zipped ? "map.mmap" : "Document.xml");
    if (zipped) {
      // Document.xml goes in front of the extra members. For bare XML the extras are ignored,
      // since there is no archive to put them in.
      extra.insert(extra.begin(), Member{"Document.xml", Bytes(xml)});
      // A non-fatal check, because the fatal assertions return from the enclosing function and
      // cannot be used in a constructor. The read below still runs if writing failed.
      EXPECT_TRUE(WriteZip(path, extra));
    } else {
      ideora::test::WriteWholeFile(path, Bytes(xml));
    }
    ok = ReadMindManager5Map(path.string(), map, &error, limits);
  }
};

TEST(MMan5ReaderTest, AZippedMapBringsItsTopicsAndWhatTheyHold) {
  // The same expectations hold for both forms, so the container must make no difference to the
  // record, down to the picture file and the private folder.
  for (const bool zipped : {true, false}) {
    Read r(FullMap(), zipped);
    ASSERT_TRUE(r.ok) << r.error;
    const MMan5MapRecord& m = r.map;
    EXPECT_EQ(m.text, "Central");
    EXPECT_EQ(m.centralTopicText, "Central");
    EXPECT_EQ(m.author, "Ann");
    EXPECT_EQ(m.subject, "S");
    EXPECT_EQ(m.comments, "C");
    EXPECT_EQ(m.company, "Co");
    ASSERT_EQ(m.children.size(), 2u);
    const MMan5TopicRecord& a = *m.children[0];
    const MMan5TopicRecord& b = *m.children[1];
    EXPECT_EQ(a.text, "A");
    // Levels count from zero at the topics directly under the central one, so A is 0 and its
    // sub-topic A1 is 1.
    EXPECT_EQ(a.level, 0);
    EXPECT_EQ(a.note, "Note bold");
    // Three icons give two symbols: the known ones keep their order and the unknown one leaves no
    // gap.
    EXPECT_EQ(a.quickSymbols, (std::vector<int32_t>{12, 69}));
    EXPECT_EQ(a.hyperlink, "HTTP://Example.org/X");  // case kept
    EXPECT_EQ(a.hyperlinkKind, MMan5HyperlinkKind::kWeb);
    EXPECT_EQ(a.task->percentage, 50);
    EXPECT_EQ(a.task->priority, 3);
    // Dates come out as day.month.year whether or not the map gives a time: "2007-03-05T08:00:00"
    // becomes "05.03.2007" and "2007-03-09" becomes "09.03.2007".
    EXPECT_EQ(a.task->startDate, "05.03.2007");
    EXPECT_EQ(a.task->dueDate, "09.03.2007");
    EXPECT_EQ(a.task->duration, 16);
    EXPECT_EQ(a.task->resources, "Ann; Bob");
    // Six task values are given and six bits are set, 95 in all; bit 32 stays clear.
    EXPECT_EQ(a.task->presentFlags, 1 | 2 | 4 | 8 | 16 | 64);
    // "80ff0000" is alpha, red, green, blue. Red ff moves to the low byte, giving 0x0000FF, and
    // alpha 80 hex is 128, so the transparency is (255 - 128) / 255 = 127 / 255. The line colour
    // "ff0000ff" is turned round in the same way, into 0xFF0000.
    EXPECT_EQ(a.style.fillColour, 0x0000FFu);  // red in the low byte
    EXPECT_NEAR(a.style.fillTransparency, 127.0 / 255.0, 1e-9);
    EXPECT_EQ(a.style.lineColour, 0xFF0000u);
    ASSERT_EQ(a.children.size(), 1u);
    EXPECT_EQ(a.children[0]->level, 1);
    // The address has no "mailto:" in front of it, so the kind is worked out from the form of the
    // text.
    EXPECT_EQ(a.children[0]->hyperlinkKind, MMan5HyperlinkKind::kMail);
    // Relations: colours opaque, the one to a missing topic kept with no target for the
    // converter to leave out.
    ASSERT_EQ(a.relations.size(), 2u);
    EXPECT_EQ(a.relations[0].target, &b);
    EXPECT_EQ(a.relations[0].value1, 1);
    EXPECT_EQ(a.relations[0].value2, 0);
    // "0000ff00" has alpha 00 but is read as opaque green: the high byte is FF whatever the map
    // says.
    EXPECT_EQ(a.relations[0].colour, 0xFF00FF00u);
    EXPECT_EQ(a.relations[0].lineStyle, 3);
    EXPECT_DOUBLE_EQ(a.relations[0].lineWidth, 1.5);
    EXPECT_EQ(a.relations[1].target, nullptr);
    ASSERT_EQ(b.relations.size(), 1u);
    EXPECT_EQ(b.relations[0].target, &b);  // ends at b's boundary
    EXPECT_TRUE(b.hyperlink.empty());      // "#" links are dropped
    // A topic without task values carries no task part; its values read as none given.
    EXPECT_TRUE(a.task.IsMade());
    EXPECT_FALSE(b.task.IsMade());
    EXPECT_EQ(b.task->presentFlags, 0);
    // Asked a second time because the line before read through the task pointer; reading a part
    // that was not made must not make it.
    EXPECT_FALSE(b.task.IsMade());
    ASSERT_NE(b.boundary, nullptr);
    EXPECT_EQ(b.boundary->shape, 4);
    ASSERT_EQ(b.children.size(), 1u);
    // A callout sits in the same list of children as sub-topics and is told apart only by its
    // flag.
    EXPECT_TRUE(b.children[0]->calloutFlag);
    EXPECT_EQ(b.children[0]->text, "Callout");
    ASSERT_FALSE(b.pictureFile.empty());
    EXPECT_EQ(fs::path(b.pictureFile).filename(), "rirezaz_0.png");
    EXPECT_EQ(ideora::test::ReadWholeFile(b.pictureFile), PngBytes());
    ASSERT_NE(m.folder, nullptr);
    EXPECT_EQ(fs::path(b.pictureFile).parent_path(), fs::path(m.folder->GetPath()));
    // The private folder keeps the pictures but not the map's XML, so nothing in the record may
    // rely on finding Document.xml there afterwards.
    EXPECT_FALSE(fs::exists(fs::path(m.folder->GetPath()) / "Document.xml"));
    // The floating label topic of the central topic joins the page's own list.
    ASSERT_EQ(m.mainTopics.size(), 1u);
    EXPECT_EQ(m.mainTopics[0]->text, "Label");
    EXPECT_TRUE(m.mainTopics[0]->labelFlag);
    EXPECT_DOUBLE_EQ(m.mainTopics[0]->offsetX, 20.5);
  }
}

// Runs the whole way from file to document. The file is read once by Read, which proves the input
// good, and then again from the same path by the importer, so a failure further down points at the
// conversion.
TEST(MMan5ReaderTest, ImportIntoADocumentMakesThePage) {
  Read r(FullMap(), true);
  ASSERT_TRUE(r.ok) << r.error;
  auto doc = ideora::test::NewDocument();
  const size_t before = ideora::test::Pages(*doc).size();
  SXString error;
  ASSERT_TRUE(ImportMindManager5(*doc, SXFromUtf8(r.path.string()), error)) << SXToUtf8(error);
  // The error text also carries warnings after a success, so it has to be checked apart from the
  // result. Neither the unknown icon nor the relation without a target puts a line into it.
  EXPECT_TRUE(error.empty()) << SXToUtf8(error);  // nothing was passed over
  const auto pages = ideora::test::Pages(*doc);
  ASSERT_EQ(pages.size(), before + 1);
  // The new page is taken to be the last one, which the count just above backs up: exactly one
  // page was added.
  ILMBranchPos* central = ideora::test::Branches(*doc).GetRootBranchPos(pages.back());
  ASSERT_NE(central, nullptr);
  EXPECT_EQ(SXToUtf8(central->GetBranch()->GetTask()->GetName()), "Central");
  ASSERT_EQ(central->GetChildCount(), 2);
  ILMBranch* a = central->GetChildBranchPos(0)->GetBranch();
  ILMBranch* b = central->GetChildBranchPos(1)->GetBranch();
  EXPECT_EQ(SXToUtf8(a->GetTask()->GetName()), "A");
  // A leaf keeps its own task values (a parent's are its sub-topics').
  ILPTask* a1 = central->GetChildBranchPos(0)->GetChildBranchPos(0)->GetBranch()->GetTask();
  // The map's 25 percent becomes the fraction 0.25, and DurationHours="4" stays four units of
  // hours instead of being turned into days.
  EXPECT_DOUBLE_EQ(a1->GetComplete(), 0.25);
  EXPECT_EQ(a1->GetDurationUnit(), LPUnitHours);
  EXPECT_DOUBLE_EQ(a1->GetDurationInUnits(), 4.0);
  auto* relations =
      GetManagerAs<CLMRelationManager>(*doc->GetKernel()->GetObjectManager(), ll_LMRelationManager);
  EXPECT_NE(relations->FindRelation(a, b), nullptr);
  // The label topic stands on the page beside the central topic.
  int32_t floating = 0;
  CLPTreeItem* root = pages.back()->GetTreeItemOf();
  for (int32_t i = 0; i < root->GetChildCount(); ++i) {
    ILMBranchPos* pos = ideora::test::Branches(*doc).FindPos(root->GetChild(i));
    // Children of the page's root that have no branch position are skipped, and so is the central
    // topic, which leaves the topics that stand on their own.
    if (pos && !pos->IsCentralTopic()) {
      ++floating;
      EXPECT_EQ(SXToUtf8(pos->GetBranch()->GetTask()->GetName()), "Label");
    }
  }
  // The name check in the loop runs only when a floating topic is found, so this count is what
  // proves that the label was made at all, and made once.
  EXPECT_EQ(floating, 1);
}

TEST(MMan5ReaderTest, ListsOfSubTopicsAndFloatingTopicsNestInAnyOrder) {
  // A label with sub-topics, the first holding sub-topics and a callout of its own, then a
  // second label: every topic is what its own list makes it, whatever was closed before it.
  const std::string first =
      Topic("l1", "First",
            "<ap:SubTopics>" + Topic("l11", "Deeper") + "</ap:SubTopics><ap:FloatingTopics>" +
                Topic("c", "Callout") + "</ap:FloatingTopics>");
  // Three levels of lists close before the second label opens. A reader that kept a single "in a
  // floating list" state, and reset it whenever any list ended, would misread that second label or
  // the topic "Second".
  const std::string label =
      Topic("l", "Label", "<ap:SubTopics>" + first + Topic("l2", "Second") + "</ap:SubTopics>");
  const std::string xml = Map("<ap:Text PlainText=\"Central\"/><ap:SubTopics>" + Topic("a", "A") +
                              "</ap:SubTopics><ap:FloatingTopics>" + label +
                              Topic("m", "Other label") + "</ap:FloatingTopics>");
  Read r(xml, true);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.map.children.size(), 1u);
  ASSERT_EQ(r.map.mainTopics.size(), 2u);
  const MMan5TopicRecord& l = *r.map.mainTopics[0];
  // Comes after all the nested lists have closed, so its label flag shows that the outer floating
  // list was still remembered.
  const MMan5TopicRecord& m = *r.map.mainTopics[1];
  EXPECT_EQ(l.text, "Label");
  EXPECT_EQ(m.text, "Other label");
  EXPECT_TRUE(m.labelFlag);
  ASSERT_EQ(l.children.size(), 2u);
  struct Case {
    const MMan5TopicRecord* record;
    const char* text;
    bool callout;
  };
  // Sub-topics and callouts share one list in the order of the file, here "Deeper" and then
  // "Callout".
  const MMan5TopicRecord& f = *l.children[0];
  ASSERT_EQ(f.children.size(), 2u);
  for (const Case& c :
       {Case{&f, "First", false}, Case{l.children[1].get(), "Second", false},
        Case{f.children[0].get(), "Deeper", false}, Case{f.children[1].get(), "Callout", true}}) {
    EXPECT_EQ(c.record->text, c.text);
    EXPECT_EQ(c.record->calloutFlag, c.callout) << c.text;
    EXPECT_FALSE(c.record->labelFlag) << c.text;
  }
}

// Checks positions by their relation to each other, not as fixed coordinates, because topic sizes
// enter into the layout.
TEST(MMan5ReaderTest, TheSubTopicsOfAFloatingTopicStandBesideItAsAddedOnesWould) {
  // A floating label topic with two sub-topics, the first with one of its own: none may stay
  // at the page's corner; the first stands to the right of the label, the second below it.
  const std::string label =
      Topic("l", "Label",
            "<ap:Offset CX=\"60\" CY=\"-40\"/><ap:SubTopics>" +
                Topic("l1", "First under label",
                      "<ap:SubTopics>" + Topic("l11", "Deeper") + "</ap:SubTopics>") +
                Topic("l2", "Second under label") + "</ap:SubTopics>");
  const std::string xml =
      Map("<ap:Text PlainText=\"Central\"/><ap:SubTopics>" + Topic("a", "A") +
          "</ap:SubTopics><ap:FloatingTopics>" + label + "</ap:FloatingTopics>");
  ideora::test::TempDir dir;
  const fs::path path = dir.file("floating.mmap");
  ASSERT_TRUE(WriteZip(path, {Member{"Document.xml", Bytes(xml)}}));
  auto doc = ideora::test::NewDocument();
  SXString error;
  ASSERT_TRUE(ImportMindManager5(*doc, SXFromUtf8(path.string()), error)) << SXToUtf8(error);
  CLPTreeItem* root = ideora::test::Pages(*doc).back()->GetTreeItemOf();
  ILMBranchPos* floating = nullptr;
  for (int32_t i = 0; i < root->GetChildCount(); ++i) {
    ILMBranchPos* pos = ideora::test::Branches(*doc).FindPos(root->GetChild(i));
    // Only one floating topic is expected, so the last match is enough; its sub-topics are reached
    // through its branch position.
    if (pos && !pos->IsCentralTopic()) floating = pos;
  }
  ASSERT_NE(floating, nullptr);
  ASSERT_EQ(floating->GetChildCount(), 2);
  ILMBranchPos* first = floating->GetChildBranchPos(0);
  ILMBranchPos* second = floating->GetChildBranchPos(1);
  ASSERT_EQ(first->GetChildCount(), 1);
  ILMBranchPos* deeper = first->GetChildBranchPos(0);
  EXPECT_EQ(SXToUtf8(deeper->GetBranch()->GetTask()->GetName()), "Deeper");
  // The label where its offset puts it, right of and above the central topic.
  const SLMPoint at = floating->GetPosition();
  const SLMPoint central = ideora::test::Branches(*doc)
                               .GetRootBranchPos(ideora::test::Pages(*doc).back())
                               ->GetPosition();
  EXPECT_GT(at.x, central.x);
  // The offset CY="-40" moves the label up, and y grows downwards, so up means a smaller value.
  EXPECT_LT(at.y, central.y);
  const double right = at.x + floating->GetBranch()->GetSize().width;
  const SLMPoint p1 = first->GetPosition();
  const SLMPoint p2 = second->GetPosition();
  const SLMPoint p3 = deeper->GetPosition();
  // The first beside the label, level with it; the second in the same column, below the first;
  // the deeper one beside the first.
  EXPECT_GT(p1.x, right);
  EXPECT_DOUBLE_EQ(p1.y, at.y);
  EXPECT_DOUBLE_EQ(p2.x, p1.x);
  // Touching is allowed here, while the topics to the right must leave a gap after their parent.
  EXPECT_GE(p2.y, p1.y + first->GetBranch()->GetSize().height);
  EXPECT_GT(p3.x, p1.x + first->GetBranch()->GetSize().width);
  EXPECT_DOUBLE_EQ(p3.y, p1.y);
}

TEST(MMan5ReaderTest, WhatWasPassedOverIsToldOnceAfterASuccessfulImport) {
  // Misplaced elements under the map are met in both passes, and told once each; past a dozen
  // lines the rest are counted.
  std::string odd;
  // The line break in front of each element gives it a line of its own, so the fifteen warnings
  // differ in the place they name.
  for (int i = 0; i < 15; ++i) odd += "\n<ap:Offset CX=\"1\"/>";
  ideora::test::TempDir dir;
  const fs::path p = dir.file("odd.xml");
  ideora::test::WriteWholeFile(p, Bytes(Map("<ap:Text PlainText=\"T\"/>", "", odd)));
  auto doc = ideora::test::NewDocument();
  SXString error;
  ASSERT_TRUE(ImportMindManager5(*doc, SXFromUtf8(p.string()), error)) << SXToUtf8(error);
  const std::string text = SXToUtf8(error);
  size_t lines = 0;
  // Each search starts one character after the last hit, and the loop ends when nothing more is
  // found.
  for (size_t at = 0;
       (at = text.find("Misplaced tag ap:Offset is ignored.", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 12u) << text;
  EXPECT_NE(text.find("Warning [line "), std::string::npos) << text;
  // Fifteen distinct warnings less the twelve shown leave three. If both passes told theirs there
  // would be thirty, and the text would speak of 18 more.
  EXPECT_NE(text.find("and 3 more."), std::string::npos) << text;
}

// One document serves all the cases, and its dump is compared after each one, so a failed import
// that left something behind shows up at the case that caused it.
TEST(MMan5ReaderTest, FailuresSayWhyAndLeaveTheDocumentAsItWas) {
  auto doc = ideora::test::NewDocument();
  const std::string before = ideora::test::Dump(*doc);
  ideora::test::TempDir dir;
  struct Case {
    const char* what;
    std::string name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // Makes the bytes of an archive by writing it to a scratch file and reading that back. The
  // scratch name is used again on every call, which works because the bytes are returned and the
  // file is not needed any more.
  const auto zipped = [&](const std::vector<Member>& members) {
    const fs::path p = dir.file("z.mmap");
    EXPECT_TRUE(WriteZip(p, members));
    return ideora::test::ReadWholeFile(p);
  };
  std::vector<uint8_t> truncated = zipped({{"Document.xml", Bytes(FullMap())}});
  // Cutting the archive in half takes away its end, where a zip keeps the central directory.
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> encrypted = zipped({{"Document.xml", Bytes(FullMap())}});
  // Mark the member encrypted in its local and central headers.
  for (size_t i = 0; i + 4 <= encrypted.size(); ++i) {
    // "PK" 3 4 begins a local file header, whose flag word is at offset 6; "PK" 1 2 begins a
    // central directory entry, where it is at offset 8. Bit 0 of that word marks a member as
    // encrypted. Both are set so that the two headers agree; the data itself is left plain.
    if (encrypted[i] == 'P' && encrypted[i + 1] == 'K' && encrypted[i + 2] == 3 &&
        encrypted[i + 3] == 4)
      encrypted[i + 6] |= 1;
    if (encrypted[i] == 'P' && encrypted[i + 1] == 'K' && encrypted[i + 2] == 1 &&
        encrypted[i + 3] == 2)
      encrypted[i + 8] |= 1;
  }
  // The reason is only a part of the expected message, so the wording around it may change without
  // breaking the test.
  const Case cases[] = {
      {"no map element", "a.xml", Bytes("<?xml version=\"1.0\"?><other/>"), "no MindManager map"},
      {"malformed XML", "b.xml", Bytes(std::string(kHead) + "<ap:OneTopic>"), "Error [Line"},
      {"zip without Document.xml", "c.mmap", zipped({{"other.xml", Bytes("<x/>")}}),
       "no Document.xml"},
      {"truncated zip", "d.mmap", truncated, "damaged"},
      {"encrypted member", "e.mmap", encrypted, "encrypted"},
      {"text that is neither", "f.mmap", Bytes("just some words"), "cannot be read"},
      {"an empty Document.xml", "g.mmap", zipped({{"Document.xml", {}}}), "no MindManager map"},
  };
  for (const Case& c : cases) {
    const fs::path p = dir.file(c.name);
    ideora::test::WriteWholeFile(p, c.bytes);
    SXString error;
    EXPECT_FALSE(ImportMindManager5(*doc, SXFromUtf8(p.string()), error)) << c.what;
    EXPECT_NE(SXToUtf8(error).find(c.reason), std::string::npos)
        << c.what << ": " << SXToUtf8(error);
    EXPECT_EQ(ideora::test::Dump(*doc), before) << c.what;
  }
  SXString error;
  // The test never creates a file at this path; the refusal concerns the format and not a missing
  // file.
  EXPECT_FALSE(ImportOlderFormat(*doc, u"/x/old.map", error));
  EXPECT_NE(SXToUtf8(error).find("not supported"), std::string::npos);
}

// The filter empties the topic trees but leaves their outer tags and each line break inside them,
// so that what follows a tree keeps its line number in the shortened text.
TEST(MMan5ReaderTest, TheStylePassReadsTheMapWithoutItsTopicsButWithEveryLineBreak) {
  const std::string head = "<?xml version=\"1.0\"?>\n<!-- made --><ap:Map xmlns:ap=\"u\">";
  // Tags of names and quoted values of many lengths, the values holding the bytes that end tags.
  std::string varied;
  // Name and value lengths run from 0 to 16 added characters, so tag ends fall at many different
  // offsets. The values hold ">", "<", "/>" and the other kind of quote, none of which may end the
  // tag. Each turn contributes exactly one line break, so seventeen are expected in the result.
  for (size_t n = 0; n < 17; ++n) {
    const std::string name = "t" + std::string(n, 'n');
    varied += "<" + name + " v='>" + std::string(n, '<') + "' w=\"/>" + std::string(n, '\'') +
              "\"\n>" + "</" + name + std::string(n % 3, ' ') + ">";
  }
  struct Case {
    const char* what;
    std::string xml;
    const char* expected;  // null: the document is left as it is
  };
  // In the first case the tree holds "\n", then "\r\n", and exactly "\n\r\n" is left between its
  // outer tags. An end tag inside a comment, CDATA, a quoted value or a processing instruction
  // does not close the tree, and neither does that of a nested tree of the same name. Input that
  // the filter does not take on, such as a document type or an unfinished tag, expects null.
  // There, substr(22) cuts off the XML declaration and its line break so that the document type
  // comes first. The two-byte text is given its length because it holds zero bytes.
  const Case cases[] = {
      {"topics cut to their line breaks",
       head + "<ap:OneTopic a=\"1\"><ap:Topic>\n<ap:Text/>\r\n</ap:Topic></ap:OneTopic>" +
           "<ap:StyleGroup/></ap:Map>",
       "<?xml version=\"1.0\"?>\n<!-- made --><ap:Map xmlns:ap=\"u\"><ap:OneTopic a=\"1\">\n\r\n"
       "</ap:OneTopic><ap:StyleGroup/></ap:Map>"},
      {"the tree's end named in a comment, in text data, in a quoted value",
       head + "<ap:OneTopic><!-- </ap:OneTopic> --><![CDATA[</ap:OneTopic>]]>" +
           "<x v='></ap:OneTopic>' w=\"/>\"><ap:OneTopic></ap:OneTopic></x><?p </ap:OneTopic>?>" +
           "</ap:OneTopic><ap:OneTopic>\n</ap:OneTopic></ap:Map>",
       "<?xml version=\"1.0\"?>\n<!-- made --><ap:Map xmlns:ap=\"u\"><ap:OneTopic></ap:OneTopic>"
       "<ap:OneTopic>\n</ap:OneTopic></ap:Map>"},
      {"line breaks of both kinds in every order, first and last in the tree",
       head + "<ap:OneTopic>\r<t>\n\n\r\r\n</t>x\ry\n</ap:OneTopic><ap:OneTopic>\n\r" +
           "</ap:OneTopic></ap:Map>",
       "<?xml version=\"1.0\"?>\n<!-- made --><ap:Map xmlns:ap=\"u\"><ap:OneTopic>\r\n\n\r\r\n"
       "\r\n</ap:OneTopic><ap:OneTopic>\n\r</ap:OneTopic></ap:Map>"},
      {"names ended by white space of every kind",
       head + "<ap:OneTopic\ta=\"1\"><t\f/><u\v/></ap:OneTopic\r\n><ap:OneTopic\n></ap:OneTopic >" +
           "</ap:Map >",
       "<?xml version=\"1.0\"?>\n<!-- made --><ap:Map xmlns:ap=\"u\"><ap:OneTopic\ta=\"1\">"
       "</ap:OneTopic\r\n><ap:OneTopic\n></ap:OneTopic ></ap:Map >"},
      {"names and quoted values of many lengths",
       head + "<ap:OneTopic>" + varied + "</ap:OneTopic></ap:Map>",
       "<?xml version=\"1.0\"?>\n<!-- made --><ap:Map xmlns:ap=\"u\"><ap:OneTopic>"
       "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n</ap:OneTopic></ap:Map>"},
      {"a quoted value that does not end", head + "<ap:OneTopic><tag v=\"12345678", nullptr},
      {"a name that does not end", head + "<ap:OneTopic><tagtagtagtag", nullptr},
      {"a name without a tag's end before the next tag",
       head + "<ap:OneTopic><tagtagtagtag <t/></ap:OneTopic></ap:Map>", nullptr},
      {"a name the table reads without its colons",
       "<apMap><a:pOneTopic><t/></a:pOneTopic></apMap>",
       "<apMap><a:pOneTopic></a:pOneTopic></apMap>"},
      {"an empty tree and no other", head + "<ap:OneTopic/></ap:Map>", nullptr},
      {"a document type",
       "<!DOCTYPE m [<!ENTITY e \"<ap:OneTopic>\">]>" + head.substr(22) +
           "<ap:OneTopic><t/></ap:OneTopic></ap:Map>",
       nullptr},
      {"another root", "<ap:Other><ap:OneTopic><t/></ap:OneTopic></ap:Other>", nullptr},
      {"a tree that does not end", head + "<ap:OneTopic><t/>", nullptr},
      {"a tree ended under another name", head + "<ap:OneTopic><t/></ap:Two></ap:Map>", nullptr},
      {"a tag that does not end", head + "<ap:OneTopic><t a=\"x></ap:OneTopic></ap:Map>", nullptr},
      {"two bytes a character", std::string("\xFF\xFE<\0a\0>\0", 8), nullptr},
  };
  for (const Case& c : cases) {
    // A marker value, so that a refusal which had already written part of its result would be
    // noticed.
    std::string out = "untouched";
    EXPECT_EQ(MMan5StylePassBytes(c.xml, out), c.expected != nullptr) << c.what;
    EXPECT_EQ(out, c.expected ? c.expected : "untouched") << c.what;
  }
}

TEST(MMan5ReaderTest, AFaultAmongTheTopicsIsToldFirstWhateverFollowsThem) {
  // The style group after the topics holds a fault too: the first one in the file is told.
  const std::string xml =
      std::string(kHead) + "<ap:OneTopic><ap:Topic>\n<ap:Text a=\"1\" a=\"2\"/>" +
      "</ap:Topic></ap:OneTopic>\n\n<ap:StyleGroup><x></y></ap:StyleGroup>" + "</ap:Map>\n";
  for (const bool zipped : {true, false}) {
    Read r(xml, zipped);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("[Line 4]"), std::string::npos) << zipped << ": " << r.error;
  }
}

// Each map tries to reach a picture or text outside its archive. The target is a real PNG, so a
// link that was followed would show up as a picture file in the record.
TEST(MMan5ReaderTest, HostileMapsReadNothingOutsideTheirOwnArchive) {
  ideora::test::TempDir outside;
  const fs::path secret = outside.file("secret.png");
  ideora::test::WriteWholeFile(secret, PngBytes());
  const std::string colons(10000, ':');
  struct Case {
    const char* what;
    std::string xml;
    std::vector<Member> extra;
  };
  // The first link climbs out of the folder by "..", which would reach the other temporary
  // directory if both stand side by side. The link "ab" is shorter than the scheme in front of the
  // other links. For the entity case the map's own XML declaration is cut off, since the document
  // type has to come between the declaration and the root element.
  const Case cases[] = {
      {"link leaving the folder",
       Map("<ap:Text PlainText=\"T\"/><ap:OneImage><ap:ImageData><cor:Uri>"
           "mmarch://bin/../../" +
           secret.parent_path().filename().string() +
           "/secret.png</cor:Uri></ap:ImageData></ap:OneImage>"),
       {}},
      {"absolute link",
       Map("<ap:Text PlainText=\"T\"/><ap:OneImage><ap:ImageData><cor:Uri>"
           "mmarch://bin/" +
           secret.string() + "</cor:Uri></ap:ImageData></ap:OneImage>"),
       {}},
      {"short link",
       Map("<ap:Text PlainText=\"T\"/><ap:OneImage><ap:ImageData><cor:Uri>ab"
           "</cor:Uri></ap:ImageData></ap:OneImage>"),
       {}},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e SYSTEM \"file://" + secret.string() +
           "\">]>" +
           Map("<ap:Text PlainText=\"&e;\"/>")
               .substr(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n").size()),
       {}},
      {"long colon name", Map("<ap:Text PlainText=\"T\"/><" + colons + "apTopic/>"), {}},
  };
  for (const Case& c : cases) {
    for (const bool zipped : {true, false}) {
      Read r(c.xml, zipped, c.extra);
      EXPECT_TRUE(r.map.pictureFile.empty()) << c.what;
      EXPECT_EQ(r.map.text.find("\x89PNG"), std::string::npos) << c.what;
      // A map may be refused or read without its picture, and both are accepted. The entity case
      // can pass only by being refused, since its text is "&e;" and could not be read as "T".
      if (r.ok) {
        EXPECT_EQ(r.map.text, "T") << c.what;
      }
    }
  }
  // A member named to leave the folder lands inside it under its base name.
  Read slip(Map("<ap:Text PlainText=\"T\"/><ap:OneImage><ap:ImageData><cor:Uri>"
                "mmarch://bin/../evil.png</cor:Uri></ap:ImageData></ap:OneImage>"),
            true, {{"../evil.png", PngBytes()}});
  ASSERT_TRUE(slip.ok) << slip.error;
  ASSERT_FALSE(slip.map.pictureFile.empty());
  // The link names the member with the same "../", and still finds the copy inside the folder. The
  // next check makes sure that no second copy was written one level up.
  EXPECT_EQ(fs::path(slip.map.pictureFile).parent_path(), fs::path(slip.map.folder->GetPath()));
  EXPECT_FALSE(fs::exists(fs::path(slip.map.folder->GetPath()).parent_path() / "evil.png"));
}

TEST(MMan5ReaderTest, ArchiveCapsRefuseBombs) {
  const std::vector<uint8_t> zeros(2 * 1024 * 1024, 0);
  IXZipReader::Limits small;
  small.memberBytes = 1024 * 1024;
  // White space after the root element is allowed in XML, so only the size can be the reason for
  // refusal: over 3 MB against a cap of 1 MB for one member.
  Read big(Map("<ap:Text PlainText=\"T\"/>") + std::string(3 * 1024 * 1024, ' '), true, {}, small);
  EXPECT_FALSE(big.ok);
  EXPECT_NE(big.error.find("more data"), std::string::npos) << big.error;
  IXZipReader::Limits few;
  few.members = 3;
  // The three extra members and Document.xml make four, one more than the cap.
  Read many(Map("<ap:Text PlainText=\"T\"/>"), true, {{"1", {1}}, {"2", {2}}, {"3", {3}}}, few);
  EXPECT_FALSE(many.ok);
  EXPECT_NE(many.error.find("too many"), std::string::npos) << many.error;
}

// Compares three outcomes for the same bytes: a plain import, an import of another file while a
// read ahead is pending, and an import that takes the read ahead. Result, message and document
// dump must match, so failures and warnings are handed over as fully as a good map.
TEST(MMan5ReaderTest, AnImportTakesTheMapReadAheadAsIfItReadTheFileItself) {
  ideora::test::TempDir dir;
  std::string odd;
  for (int i = 0; i < 3; ++i) odd += "\n<ap:Offset CX=\"1\"/>";
  std::vector<uint8_t> zipped;
  {
    const fs::path p = dir.file("zipped.mmap");
    ASSERT_TRUE(WriteZip(p, {{"Document.xml", Bytes(FullMap())}}));
    zipped = ideora::test::ReadWholeFile(p);
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"a zipped map with pictures, relations and floating topics", zipped},
      {"a bare map with misplaced elements", Bytes(Map("<ap:Text PlainText=\"T\"/>", "", odd))},
      {"malformed XML", Bytes(std::string(kHead) + "<ap:OneTopic>")},
      {"no map element", Bytes("<?xml version=\"1.0\"?><other/>")},
  };
  struct Outcome {
    bool ok = false;
    std::string error;
    std::string dump;
  };
  // Imports into a new document every time, so that the dumps can be compared with one another.
  const auto import = [](const fs::path& path) {
    auto doc = ideora::test::NewDocument();
    SXString error;
    Outcome out;
    out.ok = ImportMindManager5(*doc, SXFromUtf8(path.string()), error);
    out.error = SXToUtf8(error);
    out.dump = ideora::test::Dump(*doc);
    return out;
  };
  const fs::path other = dir.file("other.xml");
  ideora::test::WriteWholeFile(other, Bytes(Map("<ap:Text PlainText=\"Other\"/>")));
  const Outcome otherAlone = import(other);
  ASSERT_TRUE(otherAlone.ok) << otherAlone.error;
  for (const Case& c : cases) {
    const fs::path path = dir.file("map.mmap");
    ideora::test::WriteWholeFile(path, c.bytes);
    // The reference is made before the read ahead starts; an import of this path afterwards would
    // take the read ahead instead of reading the file.
    const Outcome alone = import(path);
    MMan5ReadAhead ahead(path.string());
    ASSERT_TRUE(ahead.IsStarted()) << c.what;
    // Another file's import waits for the read ahead and leaves it; a second read ahead waits
    // for the first to be taken.
    EXPECT_FALSE(MMan5ReadAhead(other.string()).IsStarted()) << c.what;
    const Outcome another = import(other);
    EXPECT_EQ(another.dump, otherAlone.dump) << c.what;
    // What was read ahead is taken: the file is not read again.
    fs::remove(path);
    const Outcome taken = import(path);
    EXPECT_EQ(taken.ok, alone.ok) << c.what;
    EXPECT_EQ(taken.error, alone.error) << c.what;
    EXPECT_EQ(taken.dump, alone.dump) << c.what;
    // Only once.
    EXPECT_FALSE(import(path).ok) << c.what;
  }
}

TEST(MMan5ReaderTest, OnePrivateFolderPerImportGoesWithTheRecord) {
  std::string first;
  std::string second;
  {
    Read a(FullMap(), true);
    Read b(FullMap(), true);
    ASSERT_TRUE(a.ok && b.ok);
    // The paths are copied into strings that outlive the block, because the records, and their
    // folders with them, end at its closing brace.
    first = a.map.folder->GetPath();
    second = b.map.folder->GetPath();
    EXPECT_NE(first, second);
    // The word struct is needed because stat is also the name of the function called below.
    struct stat st {};
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    // The mask leaves only the permission bits: the owner may do everything, group and others
    // nothing.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

}  // namespace
