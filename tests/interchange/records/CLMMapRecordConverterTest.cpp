/*
 * Builds trees of topic records by hand, converts them into a new page of a fresh document and
 * inspects that page through the document's own managers. Conversion fills in createdPosition, the
 * link from a record to its branch and task, so it is meaningful only after Convert has run.
 * Parents own their children, while relation targets are plain pointers across the tree. Several
 * tests share a harness that holds the document and the map; one drives the converter itself to
 * set an option first, and two call the static date and text helpers without a document.
 */
#include "interchange/records/CLMMapRecordConverter.h"

#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "framework/values/CSXDateTime.h"
#include "gtest/gtest.h"
#include "mapmodel/branch/CLMBranch.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/project/CLPProject.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"
#include "tests/document/DocumentFixture.h"

namespace {

using namespace ideora::test;

// The parent owns the new record and the returned pointer is borrowed, valid while the parent
// keeps it. The parent appears twice because the constructor takes the link upwards and AddChild
// takes ownership. Labels do not go this way: they are moved into mainTopics.
MMan5TopicRecord* Child(MMan5TopicRecord& parent, const char* text) {
  auto* child = parent.AddChild(std::make_unique<MMan5TopicRecord>(&parent));
  child->text = text;
  return child;
}

// Null means that the record has no position, either because Convert has not run yet or because no
// topic was made for it.
ILPTask* TaskOf(MMan5TopicRecord* record) {
  return record->createdPosition ? record->createdPosition->GetBranch()->GetTask() : nullptr;
}

// Builds the expected day number from calendar fields instead of through ParseDate, so the
// comparison does not rest on the code under test.
double Day(int d, int m, int y) {
  CSXDateTime date;
  date.day = d;
  date.month = m;
  date.year = y;
  return date.ToDayNumber();
}

// Fill map first, then call Run. The page count is taken just before converting, because a new
// document may already hold pages. The document lives as long as this struct, so the positions
// stored in the records can still be followed after the converter is gone.
struct Converted {
  std::unique_ptr<CLMDocument> doc = NewDocument();
  MMan5MapRecord map;
  size_t pagesBefore = 0;
  bool ok = false;
  void Run() {
    pagesBefore = Pages(*doc).size();
    MMan5TopicList list{&map};
    CLMMapRecordConverter converter(*doc, list, CLMMapRecordConverter::kMindManager);
    ok = converter.Convert();
  }
};

TEST(CLMMapRecordConverterTest, TopicsTextsNotesLinksAndSymbolsComeThrough) {
  Converted c;
  c.map.text = "Central";
  MMan5TopicRecord* a = Child(c.map, "A");
  a->note = "a note";
  // No kind is set for this link, yet it is expected as a URL: that is what a record's default
  // kind leads to.
  a->hyperlink = "http://example.org/x";
  MMan5TopicRecord* a1 = Child(*a, "A1");
  a1->hyperlink = "/home/u/plan.txt";
  a1->hyperlinkKind = MMan5HyperlinkKind::kFile;
  a1->calloutFlag = true;
  MMan5TopicRecord* a1x = Child(*a1, "A1x");
  MMan5TopicRecord* b = Child(c.map, "B");
  b->quickSymbols = {3, 5};
  b->hyperlink = "ann@example.org";
  b->hyperlinkKind = MMan5HyperlinkKind::kMail;
  auto label = std::make_unique<MMan5TopicRecord>(&c.map);
  label->text = "Label";
  label->labelFlag = true;
  // Taken before the move, since label is null afterwards while the record keeps its address
  // inside mainTopics.
  MMan5TopicRecord* labelRecord = label.get();
  c.map.mainTopics.push_back(std::move(label));
  c.Run();
  ASSERT_TRUE(c.ok);
  const auto pages = Pages(*c.doc);
  ASSERT_EQ(pages.size(), c.pagesBefore + 1);
  CLPProject* page = pages.back();
  ILMBranchPos* central = Branches(*c.doc).GetRootBranchPos(page);
  ASSERT_NE(central, nullptr);
  EXPECT_EQ(central, c.map.createdPosition);
  EXPECT_EQ(SXToUtf8(central->GetBranch()->GetTask()->GetName()), "Central");
  // Two and not three: the label must not be counted among the central topic's children.
  ASSERT_EQ(central->GetChildCount(), 2);
  EXPECT_EQ(central->GetChildBranchPos(0), a->createdPosition);
  EXPECT_EQ(central->GetChildBranchPos(1), b->createdPosition);
  // The callout and its own sub-topic stand under their topic.
  ASSERT_NE(a1->createdPosition, nullptr);
  EXPECT_EQ(a1->createdPosition->GetParentBranchPos(), a->createdPosition);
  ASSERT_NE(a1x->createdPosition, nullptr);
  EXPECT_EQ(a1x->createdPosition->GetParentBranchPos(), a1->createdPosition);
  EXPECT_EQ(SXToUtf8(TaskOf(a1x)->GetName()), "A1x");
  // The floating label topic stands beside the central topic on the page.
  ASSERT_NE(labelRecord->createdPosition, nullptr);
  EXPECT_EQ(labelRecord->createdPosition->GetParentBranchPos(), central->GetParentBranchPos());
  EXPECT_FALSE(labelRecord->createdPosition->IsCentralTopic());

  EXPECT_EQ(SXToUtf8(TaskOf(a)->GetNote()), "a note");
  struct LinkCase {
    MMan5TopicRecord* record;
    int32_t kind;
    const char* target;
  };
  for (const LinkCase& l :
       {LinkCase{a, kLinkUrl, "http://example.org/x"}, LinkCase{a1, kLinkFile, "/home/u/plan.txt"},
        LinkCase{b, kLinkEmail, "ann@example.org"}}) {
    // The task holds its hyperlink as one string, which has to be parsed back before kind and
    // target can be compared separately.
    CLMSingleHyperLink link;
    ASSERT_TRUE(link.FromString(TaskOf(l.record)->GetHyperlink())) << l.target;
    ASSERT_EQ(link.GetLinkCount(), 1);
    EXPECT_EQ(link.GetLink(0)->kind, l.kind) << l.target;
    EXPECT_EQ(SXToUtf8(link.GetLink(0)->target), l.target);
  }
  ILMBranch* bb = b->createdPosition->GetBranch();
  ASSERT_EQ(bb->GetQuickSymbolCount(), 2);
  EXPECT_EQ(bb->GetQuickSymbol(0), 3);
  EXPECT_EQ(bb->GetQuickSymbol(1), 5);
}

// Every topic of the page with its parent's text, its place and its relations' count, in tree
// order.
std::vector<std::string> Outline(CLMDocument& doc, ILMBranchPos* central) {
  std::vector<std::string> lines;
  // Starting one position above the central topic brings in the floating labels, which are its
  // siblings and would be missed from the centre down.
  std::vector<ILMBranchPos*> pending{central->GetParentBranchPos()};
  while (!pending.empty()) {
    ILMBranchPos* pos = pending.back();
    pending.pop_back();
    // The last child is pushed first, so the stack hands the first one back first and the lines
    // come out in tree order.
    for (int32_t i = pos->GetChildCount() - 1; i >= 0; --i)
      pending.push_back(pos->GetChildBranchPos(i));
    // Tested after the children are pushed: a position without a branch gives no line itself, but
    // its subtree is still walked.
    if (!pos->GetBranch()) continue;
    ILMBranchPos* parent = pos->GetParentBranchPos();
    const SLMPoint at = pos->GetPosition();
    auto* relations = GetManagerAs<CLMRelationManager>(*doc.GetKernel()->GetObjectManager(),
                                                       ll_LMRelationManager);
    const size_t relationCount =
        relations->GetRelationsOf(dynamic_cast<CLMBranch*>(pos->GetBranch())).size();
    lines.push_back(SXToUtf8(pos->GetBranch()->GetTask()->GetName()) + " under " +
                    (parent && parent->GetBranch()
                         ? SXToUtf8(parent->GetBranch()->GetTask()->GetName())
                         : std::string("page")) +
                    " at " + std::to_string(at.x) + "," + std::to_string(at.y) + " relations " +
                    std::to_string(relationCount));
  }
  return lines;
}

TEST(CLMMapRecordConverterTest, DroppingTheRecordsBeforeTheArrangementMakesTheSamePage) {
  // Index 0 keeps the records and index 1 drops them. The outlines are text because each document
  // is gone at the end of its round, so positions could not be compared later.
  std::vector<std::string> outlines[2];
  for (int drop = 0; drop < 2; ++drop) {
    std::unique_ptr<CLMDocument> doc = NewDocument();
    MMan5MapRecord map;
    map.text = "Central";
    for (int i = 0; i < 3; ++i) {
      MMan5TopicRecord* main = Child(map, ("M" + std::to_string(i)).c_str());
      for (int j = 0; j < 3; ++j)
        Child(*main, ("M" + std::to_string(i) + std::to_string(j)).c_str());
    }
    MMan5TopicRecord* moved = map.children[1]->children[0].get();
    moved->offsetX = 12.5;  // placed by hand
    moved->offsetY = -3.25;
    MMan5TopicRecord* callout = Child(*map.children[2], "Callout");
    callout->calloutFlag = true;
    Child(*callout, "Under callout");
    MMan5RelationEntry relation;
    // The relation runs from M21 to M02, across two main topics, so making it needs a record from
    // another subtree. Records can therefore be dropped only once their relations no longer need
    // them.
    relation.target = map.children[0]->children[2].get();
    map.children[2]->children[1]->relations.push_back(relation);
    auto label = std::make_unique<MMan5TopicRecord>(&map);
    label->text = "Label";
    label->labelFlag = true;
    label->offsetX = 40;
    Child(*label, "Under label");
    map.mainTopics.push_back(std::move(label));
    MMan5TopicList list{&map};
    CLMMapRecordConverter converter(*doc, list, CLMMapRecordConverter::kMindManager);
    converter.SetDropRecords(drop == 1);
    ASSERT_TRUE(converter.Convert());
    // In the dropping round, moved, callout and the relation's target no longer point to live
    // records here; the top record is the one still to be read.
    ASSERT_NE(map.createdPosition, nullptr);
    outlines[drop] = Outline(*doc, map.createdPosition);
    // Dropped, only the top record is left; kept, the caller still reads the whole tree.
    EXPECT_EQ(map.children.empty(), drop == 1);
    EXPECT_EQ(map.mainTopics.empty(), drop == 1);
  }
  // The 16 are 3 main topics, their 9 sub-topics, the callout with its child, and the label with
  // its child.
  ASSERT_EQ(outlines[0].size(), 18u);  // the page's own topic, the central topic and 16 more
  EXPECT_EQ(outlines[0], outlines[1]);
}

TEST(CLMMapRecordConverterTest, RelationsToMissingTopicsAreLeftOut) {
  Converted c;
  c.map.text = "Central";
  MMan5TopicRecord* a = Child(c.map, "A");
  MMan5TopicRecord* b = Child(c.map, "B");
  // Has to outlive Run, because the relation entry stores just its address.
  MMan5TopicRecord orphan(nullptr);  // never converted: no position
  MMan5RelationEntry toB;
  toB.target = b;
  MMan5RelationEntry toNothing;
  MMan5RelationEntry toOrphan;
  toOrphan.target = &orphan;
  MMan5RelationEntry toCentral;
  toCentral.target = &c.map;
  // Entries that cannot be used stand before ones that can, so skipping one must not end the work
  // on the rest.
  a->relations = {toNothing, toB, toOrphan, toCentral};
  c.Run();
  ASSERT_TRUE(c.ok);
  auto* relations = GetManagerAs<CLMRelationManager>(*c.doc->GetKernel()->GetObjectManager(),
                                                     ll_LMRelationManager);
  ILMBranch* ab = a->createdPosition->GetBranch();
  EXPECT_NE(relations->FindRelation(ab, b->createdPosition->GetBranch()), nullptr);
  EXPECT_NE(relations->FindRelation(ab, c.map.createdPosition->GetBranch()), nullptr);
}

TEST(CLMMapRecordConverterTest, TaskValuesDatesHoursAndResources) {
  Converted c;
  c.map.text = "Central";
  MMan5TopicRecord* dates = Child(c.map, "dates");
  // The flags mark which task values the record gives; each topic below sets just the ones its
  // case is about.
  dates->task->presentFlags = kMMan5TaskStart | kMMan5TaskDue;
  dates->task->startDate = "05.03.2007";
  dates->task->dueDate = "09.03.2007";
  MMan5TopicRecord* bad = Child(c.map, "bad dates");
  bad->task->presentFlags = kMMan5TaskStart;
  bad->task->startDate = "2007-03-05";  // not the record's form: nothing is set
  MMan5TopicRecord* hours = Child(c.map, "hours");
  hours->task->presentFlags = kMMan5TaskDuration | kMMan5TaskPercentage;
  hours->task->duration = 6;
  hours->task->percentage = 40;
  MMan5TopicRecord* people = Child(c.map, "people");
  people->task->presentFlags = kMMan5TaskResources;
  // Both separators are mixed on purpose. The text splits into Ann, Bob, Ann and empty pieces; the
  // blank before Bob is trimmed, the empty pieces make no resource, and the second Ann is the one
  // already made.
  people->task->resources = "Ann; Bob,Ann;;";
  MMan5TopicRecord* again = Child(c.map, "again");
  again->task->presentFlags = kMMan5TaskResources;
  again->task->resources = "Ann";
  c.Run();
  ASSERT_TRUE(c.ok);

  EXPECT_DOUBLE_EQ(TaskOf(dates)->GetStartDate(), Day(5, 3, 2007));
  const int32_t datesFlags = dates->createdPosition->GetBranch()->GetFlags();
  // With both dates accepted the two lowest bits are set; the unreadable start date below leaves
  // bit 1 clear.
  EXPECT_EQ(datesFlags & 3, 3);
  EXPECT_EQ(bad->createdPosition->GetBranch()->GetFlags() & 1, 0);

  EXPECT_EQ(TaskOf(hours)->GetDurationUnit(), LPUnitHours);
  EXPECT_DOUBLE_EQ(TaskOf(hours)->GetDurationInUnits(), 6.0);
  // The record counts in percent and the task in shares of one, so 40 becomes 0.4.
  EXPECT_DOUBLE_EQ(TaskOf(hours)->GetComplete(), 0.4);

  auto* resources = GetManagerAs<CLPResourceManager>(*c.doc->GetKernel()->GetObjectManager(),
                                                     ll_LPResourceManager);
  std::vector<std::string> names;
  for (IteratorT<ILPResource*> it = resources->GetResources(); !it.IsEnd(); it.Next())
    names.push_back(SXToUtf8(it.Get()->GetName()));
  // The whole list is compared, so a second Ann, from the repeated name or from the other topic,
  // would fail here.
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));
}

TEST(CLMMapRecordConverterTest, DatesAreReadOnlyInTheirOwnForm) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Leading zeros may be left out, but the order has to be day, month, year with dots. Day 32 and
  // month 13 are refused, not carried over into the next month or year.
  const Case cases[] = {{"05.03.2007", true}, {"5.3.2007", true},    {"2007-03-05", false},
                        {"", false},          {"32.01.2007", false}, {"05.13.2007", false}};
  for (const Case& c : cases) {
    double day = 0;
    EXPECT_EQ(CLMMapRecordConverter::ParseDate(c.text, 0, day), c.ok) << c.text;
  }
  double due = 0;
  // The second argument is a time in seconds added to the day. 86399 is 23:59:59, so the result
  // lies 86399 / 86400 past midnight, still within the same day.
  ASSERT_TRUE(CLMMapRecordConverter::ParseDate("05.03.2007", 86399, due));
  EXPECT_DOUBLE_EQ(due, Day(5, 3, 2007) + 86399.0 / 86400.0);
}

TEST(CLMMapRecordConverterTest, ThePageIsTwoUndoStepsAndUndoingBothRemovesIt) {
  Converted c;
  c.map.text = "Central";
  Child(c.map, "A");
  CSXStateUndoManager* undo = c.doc->GetStateUndoManager();
  const int32_t before = undo->GetUndoCount();
  const std::string dumpBefore = Dump(*c.doc);
  c.Run();
  ASSERT_TRUE(c.ok);
  // The later step holds the looks given to the drawings and the earlier one the page with its
  // topics, so a single undo would leave the page standing.
  EXPECT_EQ(undo->GetUndoCount(), before + 2);
  ASSERT_TRUE(undo->Undo());
  ASSERT_TRUE(undo->Undo());
  EXPECT_EQ(Dump(*c.doc), dumpBefore);
}

TEST(CLMMapRecordConverterTest, FormattedTextBecomesRichText) {
  MMan5TopicRecord plain(nullptr);
  plain.text = "plain";
  // Without font runs the text comes back as it is, with no RTF wrapping.
  EXPECT_EQ(SXToUtf8(CLMMapRecordConverter::TextToRtf(plain)), "plain");
  MMan5TopicRecord formatted(nullptr);
  formatted.text = "bold part";
  MMan5FontRun run;
  run.bold = true;
  // The range from 0 to 4 takes in the word "bold" of "bold part".
  run.from = 0;
  run.to = 4;
  formatted.fontRuns.push_back(run);
  // 4 is also the code the reader gives for Center, and it has to appear as \qc, RTF's centred
  // paragraph.
  formatted.textAlignment = 4;
  const std::string rtf = SXToUtf8(CLMMapRecordConverter::TextToRtf(formatted));
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("\\b"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\qc"), std::string::npos) << rtf;
}

}  // namespace
