// The outline readers build each page at once: no event is made while its topics are added,
// and everything that follows the page (the tasks' sums, the schedule, the topics' sizes, the
// page's view) is brought up to date once from the finished page. The document they make is the
// one the topic-by-topic way makes (add a topic, name it, give it its note and link, each
// delivered at once, then lay the page out) once two faults of that way are mended (see Mend),
// compared topic by topic, with and without page views, and the import's undo steps take it
// back whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document/import/LMImportEntryPoints.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "interchange/mindmanager/MMan5Reader.h"
#include "interchange/opml/CLMOpmlConverter.h"
#include "interchange/opml/OPMLRecords.h"
#include "interchange/textoutline/CLMTextOutline.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/interchange/InterchangeFixture.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

CLMBranchManager& Branches(CLMDocument& doc) {
  return *GetManagerAs<CLMBranchManager>(*doc.GetKernel()->GetObjectManager(), ll_LMBranchManager);
}

// Every topic, one a line: its texts, flags, size, place and side, and the planning values of its
// task, exactly (the saved bytes differ in object numbers only: the batch makes its objects in
// another order).
void DumpSizes(std::string& out, ILMBranchPos* pos, int level) {
  const SLMSize size = pos->GetBranch()->GetSize();
  const SLMPoint at = pos->GetPosition();
  ILPTask* t = pos->GetBranch()->GetTask();
  char values[400];
  std::snprintf(values, sizeof values,
                " start %.17g finish %.17g dur %.17g plan %.17g %.17g %.17g phase %d ms %d "
                "cost %.17g base %.17g done %.17g",
                t->GetStartDate(), t->GetFinishDate(), t->GetDuration(), t->GetDesignStartDate(),
                t->GetDesignFinishDate(), t->GetDesignDuration(), t->IsPhase(), t->IsMilestone(),
                t->GetCost(), t->GetBaseCost(), t->GetComplete());
  // The marks of the date set last and the one before decide what a later change of dates
  // keeps: a file saves them.
  const SLPTaskFields* fields = dynamic_cast<CLPTask*>(t)->Fields();
  const std::string marks = " unit " + std::to_string(fields->Dates().durationUnit) + " marks " +
                            std::to_string(fields->Dates().lastChanged) + "/" +
                            std::to_string(fields->Dates().changedBefore);
  out += std::string(static_cast<size_t>(level) * 2, ' ') + SXToUtf8(t->GetName()) + " [" +
         SXToUtf8(t->GetNote()) + "] [" + SXToUtf8(t->GetHyperlink()) + "] flags " +
         std::to_string(pos->GetBranch()->GetFlags()) + " " + std::to_string(size.width) + "x" +
         std::to_string(size.height) + " @" + std::to_string(at.x) + "," + std::to_string(at.y) +
         " side " + std::to_string(pos->GetBranch()->GetSide()) + values + " gaps " +
         std::to_string(pos->GetBranch()->GetDistanceFromParent()) + "/" +
         std::to_string(pos->GetBranch()->GetDistanceBetweenSiblings()) + " order " +
         std::to_string(pos->GetBranch()->GetTopicOrdering()) + marks + "\n";
  for (int32_t i = 0; i < pos->GetChildCount(); ++i)
    DumpSizes(out, pos->GetChildBranchPos(i), level + 1);
}

// A phase's planned dates and duration from its subtasks as they end: the earliest start, the
// latest finish, and the sum of the leaves' durations and the phases' (and milestones') planned
// ones. One line per phase that does not hold them.
void PhaseFaults(std::string& out, ILPTask* task) {
  const int32_t count = task->GetSubtaskCount();
  if (count == 0) return;
  double start = 0, finish = 0, duration = 0;
  for (int32_t i = 0; i < count; ++i) {
    ILPTask* sub = task->GetSubtask(i);
    PhaseFaults(out, sub);
    if (i == 0 || sub->GetDesignStartDate() < start) start = sub->GetDesignStartDate();
    if (i == 0 || sub->GetDesignFinishDate() > finish) finish = sub->GetDesignFinishDate();
    duration +=
        sub->IsPhase() || sub->IsMilestone() ? sub->GetDesignDuration() : sub->GetDuration();
  }
  if (std::fabs(task->GetDesignStartDate() - start) > 1e-9 ||
      std::fabs(task->GetDesignFinishDate() - finish) > 1e-9 ||
      std::fabs(task->GetDesignDuration() - duration) > 1e-9)
    out += SXToUtf8(task->GetName()) + ": duration " + std::to_string(task->GetDesignDuration()) +
           ", its subtopics give " + std::to_string(duration) + "\n";
}

std::string PhaseFaults(CLMDocument& doc) {
  std::string out;
  for (int32_t p = 0; p < PageCount(doc); ++p)
    PhaseFaults(out, MainTopic(doc, p)->GetBranch()->GetTask());
  return out;
}

// Sums every phase again from its subtopics, deepest first.
void ResumPhases(CLPTaskManager& tasks, ILPTask* task) {
  for (int32_t i = 0; i < task->GetSubtaskCount(); ++i) ResumPhases(tasks, task->GetSubtask(i));
  if (task->GetSubtaskCount() > 0) tasks.RecalcTask(task, 0);
}

// Measures every topic with its text and stores the size, as a view that shows it would.
void Measure(CLMDocument& doc, ILMBranchPos* pos) {
  SLMBranchSizeQuery query;
  query.object = pos;
  ASSERT_TRUE(doc.GetKernel()->GetMessageBroadcaster()->DispatchToFirstHandler(query));
  const SLMSize size{query.width, query.height};
  Branches(doc).SetBranchSize(pos->GetBranch(), &size);
  for (int32_t i = 0; i < pos->GetChildCount(); ++i) Measure(doc, pos->GetChildBranchPos(i));
}

// The two faults of the topic-by-topic build, mended before the comparison: a topic nobody
// shows keeps the size of its default name (a text change only refreshes a drawing that shows
// it), and a phase summed before one of its subtopics became a phase keeps the old sum.
void Mend(CLMDocument& doc) {
  auto* tasks =
      GetManagerAs<CLPTaskManager>(*doc.GetKernel()->GetObjectManager(), ll_LPTaskManager);
  doc.GetKernel()->BeginChange();
  for (int32_t p = 0; p < PageCount(doc); ++p) {
    ResumPhases(*tasks, MainTopic(doc, p)->GetBranch()->GetTask());
    Measure(doc, MainTopic(doc, p));
  }
  doc.GetKernel()->EndChange();
}

std::string Sizes(CLMDocument& doc) {
  std::string out;
  if (CSXKernelProperty* p = doc.GetProperties())
    out += SXToUtf8(p->GetString(kPropTitle)) + " / " + SXToUtf8(p->GetString(kPropAuthor)) +
           " / numbered " + std::to_string(p->GetBool(kPropAutoNumbering, false)) +
           " / next task " + std::to_string(p->GetInt(kPropTaskCounter, 1)) + "\n";
  for (int32_t p = 0; p < PageCount(doc); ++p) DumpSizes(out, MainTopic(doc, p), 0);
  return out;
}

// The text reader's build as it was, topic by topic, from the entries it reads.
void TextOneByOne(CLMDocument& doc, const std::string& bytes, int32_t dialect) {
  std::vector<TextOutlineEntry> entries;
  CLMTextOutline parser(&doc);
  ASSERT_TRUE(parser.ReadEntries(bytes, dialect, entries));
  CLMBranchManager& branches = Branches(doc);
  CSXKernel* kernel = doc.GetKernel();
  ILPProject* page = doc.AddPage();
  branches.SetSuspendOverlaps(true);
  kernel->BeginChange();
  std::vector<ILMBranchPos*> path{branches.GetRootBranchPos(page)};
  int32_t pageNumber = 1;
  bool first = true;
  for (const TextOutlineEntry& entry : entries) {
    if (entry.kind == TextOutlineEntry::kNewMap) {
      kernel->EndChange();
      page = doc.AddPage();
      kernel->BeginChange();
      path.assign(1, branches.GetRootBranchPos(page));
      first = true;
      continue;
    }
    if (first) {
      first = false;
      path.front()->GetBranch()->GetTask()->SetName(
          SXFromUtf8("Page" + std::to_string(pageNumber++)));
      path.resize(1);
    }
    const size_t level = std::min(static_cast<size_t>(std::max(0, entry.level)), path.size() - 1);
    path.resize(level + 1);
    ILMBranchPos* topic = branches.AddBranchPos(path.back(), 0.0, 0.0, false, nullptr);
    ILPTask* task = topic->GetBranch()->GetTask();
    task->SetName(entry.text);
    if (!entry.note.empty()) task->SetNote(entry.note);
    path.push_back(topic);
  }
  if (doc.GetProperties()->GetBool(kPropAutoNumbering, false) != (dialect == 1))
    doc.GetProperties()->SetBool(kPropAutoNumbering, dialect == 1);
  kernel->EndChange();
  branches.SetSuspendOverlaps(false);
  Mend(doc);
  LMFinishImport(doc);
}

// The OPML conversion's build as it was: the title and owner, the main topic's fields, then the
// outlines level by level, each topic added, then given its note, its name and its link.
void OpmlOneByOne(CLMDocument& doc, const OPMLDocumentRecord& root) {
  CLMBranchManager& branches = Branches(doc);
  CSXKernel* kernel = doc.GetKernel();
  ILPProject* page = doc.AddPage();
  ILMBranchPos* central = branches.GetRootBranchPos(page);
  branches.SetSuspendOverlaps(true);
  kernel->BeginChange();
  doc.GetProperties()->SetString(kPropTitle, SXFromUtf8(root.headTitle));
  doc.GetProperties()->SetString(kPropAuthor, SXFromUtf8(root.ownerName));
  auto fill = [](ILMBranchPos* pos, const OPMLOutlineRecord& record) {
    ILPTask* task = pos->GetBranch()->GetTask();
    task->SetNote(SXFromUtf8(record.note));
    task->SetName(SXFromUtf8(record.text.empty() ? record.title : record.text));
    if (!record.noLink) {
      CLMSingleHyperLink link;
      link.AddLink(HyperLinkRecord{SXFromUtf8(record.link), kLinkUrl, 0});
      task->SetHyperlink(link.ToString(), 0);
    }
  };
  fill(central, root);
  if (ILPTask* task = central->GetBranch()->GetTask(); task->GetName().empty())
    task->SetName(SXFromUtf8(root.headTitle));
  std::vector<std::pair<const OPMLOutlineRecord*, ILMBranchPos*>> work{{&root, central}};
  while (!work.empty()) {
    auto [record, pos] = work.back();
    work.pop_back();
    std::vector<std::pair<const OPMLOutlineRecord*, ILMBranchPos*>> children;
    for (const auto& child : record->children) {
      ILMBranchPos* made = branches.AddBranchPos(pos, 0.0, 0.0, false, nullptr);
      fill(made, *child);
      children.emplace_back(child.get(), made);
    }
    work.insert(work.end(), children.rbegin(), children.rend());
  }
  kernel->EndChange();
  branches.SetSuspendOverlaps(false);
  Mend(doc);
  LMFinishImport(doc);
}

// Notes, a wrapped long text, text beyond ASCII, empty texts, levels that jump and come back,
// a second page.
const char kTextOutline[] =
    "Plan the garden\r\n"
    "\tSoil\r\n"
    ">>Note: Test the pH first\r\nthen lime\r\n"
    "\t\tCompost\r\n"
    "\t\tA longer topic text that wraps over more than one line of the topic box, and on\r\n"
    "\tSeeds \xc3\xa9t\xc3\xa9 \xe6\x98\xa5\r\n"
    "Budget\r\n"
    "\t\t\t\tTools\r\n"
    ">>Link: http://example.org/tools\r\n"
    "\t\t\r\n"
    ">>New Map 2\r\n"
    "Second page\r\n"
    "\tOne\r\n";

const char kNumberedOutline[] =
    "Main\n1 Alpha\n1.1 Beta\n1.1.1 A longer text that wraps over more than one line here\n"
    "2 Gamma\n>>Note: a note\n3 Delta\n";

// A larger outline of random depths (jumps down of several levels, back to the top), notes,
// links, long texts and a second page: many more events than one delivery pass of a few topics.
std::string RandomOutline(uint32_t seed, int32_t topics) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  std::string out;
  for (int32_t i = 0; i < topics; ++i) {
    if (i == topics / 2) out += ">>New Map 2\r\n";
    out += std::string(static_cast<size_t>(pick(0, 6)), '\t') + "Topic " + std::to_string(i);
    if (pick(0, 9) == 0) out += " with a text long enough to wrap over more than one line";
    out += "\r\n";
    if (pick(0, 6) == 0) out += ">>Note: note " + std::to_string(i) + "\r\n";
    if (pick(0, 12) == 0) out += ">>Link: http://example.org/" + std::to_string(i) + "\r\n";
  }
  return out;
}

// Topics of many sub-topics (more than the few whose places are walked), each sub-topic with
// two of its own, on two pages: their rows are made in no order of the tree and put in order
// once per parent.
std::string WideOutline(int32_t wide) {
  std::string out = "Wide\r\n";
  for (int32_t page = 0; page < 2; ++page) {
    if (page == 1) out += ">>New Map 2\r\nSecond\r\n";
    for (int32_t i = 0; i < wide; ++i) {
      out += "\tSub " + std::to_string(page) + "." + std::to_string(i) + "\r\n";
      for (int32_t k = 0; k < 2; ++k)
        out += "\t\tLeaf " + std::to_string(i) + "." + std::to_string(k) + "\r\n";
    }
    out += "Last main topic\r\n";
  }
  return out;
}

TEST(OutlineBatchBuild, TextOutlineMakesTheDocumentTheOneByOneBuildMade) {
  for (const auto& [bytes, dialect] : {std::pair<std::string, int32_t>{kTextOutline, 0},
                                       {kNumberedOutline, 1},
                                       {RandomOutline(7, 1500), 0}}) {
    auto fast = EmptyDocument();
    CLMTextOutline reader(fast.get());
    ASSERT_TRUE(reader.ImportBytes(bytes, dialect)) << SXToUtf8(reader.GetError());
    auto old = EmptyDocument();
    TextOneByOne(*old, bytes, dialect);
    EXPECT_EQ(PhaseFaults(*fast), "") << "dialect " << dialect;
    ASSERT_EQ(PageCount(*fast), PageCount(*old));
    EXPECT_EQ(Sizes(*fast), Sizes(*old)) << "dialect " << dialect;
  }
  // Each topic is as wide as its own text needs, not as its default name.
  auto doc = EmptyDocument();
  CLMTextOutline reader(doc.get());
  ASSERT_TRUE(reader.ImportBytes(kTextOutline, 0));
  ILMBranchPos* soil = MainTopic(*doc, 0)->GetChildBranchPos(0)->GetChildBranchPos(0);
  ILMBranchPos* seeds = MainTopic(*doc, 0)->GetChildBranchPos(0)->GetChildBranchPos(1);
  ASSERT_EQ(SXToUtf8(soil->GetBranch()->GetTask()->GetName()), "Soil");
  ASSERT_EQ(seeds->GetBranch()->GetTask()->GetName().substr(0, 5), u"Seeds");
  EXPECT_GT(seeds->GetBranch()->GetSize().width, soil->GetBranch()->GetSize().width);
}

// Leaves a page build left with the same dates hold them in one block, and a later change of
// one leaf's dates leaves its neighbours' as they were.
TEST(OutlineBatchBuild, LeavesOfTheSameDatesShareThemUntilOneChanges) {
  auto doc = EmptyDocument();
  CLMTextOutline reader(doc.get());
  ASSERT_TRUE(reader.ImportBytes("Beds\n\tSoil\n\tSeeds\n\tWater\n", 0));
  ILMBranchPos* beds = MainTopic(*doc, 0)->GetChildBranchPos(0);
  ASSERT_EQ(beds->GetChildCount(), 3);
  const auto task = [&](int32_t i) {
    return dynamic_cast<CLPTask*>(beds->GetChildBranchPos(i)->GetBranch()->GetTask());
  };
  const auto common = [&](int32_t i) -> const CLPTaskCommonRef& {
    return std::as_const(*task(i)).Fields()->common;
  };
  EXPECT_TRUE(common(0).SharesBlockWith(common(1)));
  EXPECT_TRUE(common(1).SharesBlockWith(common(2)));
  const double start = task(1)->GetStartDate();
  const double finish = task(1)->GetFinishDate();
  doc->GetKernel()->BeginChange();
  task(1)->SetStartDate(start + 7.0);
  doc->GetKernel()->EndChange();
  EXPECT_GT(task(1)->GetStartDate(), start);
  for (int32_t i : {0, 2}) {
    EXPECT_EQ(task(i)->GetStartDate(), start) << i;
    EXPECT_EQ(task(i)->GetFinishDate(), finish) << i;
  }
  EXPECT_FALSE(common(0).SharesBlockWith(common(1)));
}

// Topics a page build measured alike and the arrangement put on the same side share their
// look, whether or not a page view draws them (as the program's does, whose topics report
// their sizes as they are drawn); turning one to the other side leaves its neighbours where
// they were.
TEST(OutlineBatchBuild, TopicsMeasuredAlikeShareTheirLookUntilOneChanges) {
  for (const bool views : {false, true}) {
    MapEditDoc viewed;
    std::unique_ptr<CLMDocument> plain = views ? nullptr : EmptyDocument();
    CLMDocument& doc = views ? *viewed.doc : *plain;
    CLMTextOutline reader(&doc);
    ASSERT_TRUE(reader.ImportBytes("Beds\n\tRow\n\tRow\n\tRow\n", 0));
    ILMBranchPos* beds = MainTopic(doc, 0)->GetChildBranchPos(0);
    ASSERT_EQ(beds->GetChildCount(), 3);
    const auto branch = [&](int32_t i) {
      return dynamic_cast<CLMBranch*>(beds->GetChildBranchPos(i)->GetBranch());
    };
    const auto look = [&](int32_t i) -> const TLPSharedBlockRef<SLMBranchLook>& {
      return std::as_const(*branch(i)).Fields()->look;
    };
    EXPECT_GT(branch(0)->GetSize().width, 0.0) << views;
    EXPECT_TRUE(look(0).SharesBlockWith(look(1))) << views;
    EXPECT_TRUE(look(1).SharesBlockWith(look(2))) << views;
    if (views) {
      // Each topic stands as large as its drawing shows it.
      CLMIdeoraViewController* c = viewed.Controller(viewed.Pages().back());
      ASSERT_NE(c, nullptr);
      for (int32_t i = 0; i < 3; ++i) {
        ILMTopicDrawing* d = c->FindTopicDrawing(beds->GetChildBranchPos(i));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->AsDrawing()->GetSize().x, branch(i)->GetSize().width) << i;
        EXPECT_EQ(d->AsDrawing()->GetSize().y, branch(i)->GetSize().height) << i;
      }
    }
    const int32_t side = branch(1)->GetSide();
    const SLMSize size = branch(1)->GetSize();
    doc.GetKernel()->BeginChange();
    branch(1)->SetSide(side == 1 ? 2 : 1);
    doc.GetKernel()->EndChange();
    EXPECT_NE(branch(1)->GetSide(), side) << views;
    for (int32_t i : {0, 2}) {
      EXPECT_EQ(branch(i)->GetSide(), side) << i;
      EXPECT_EQ(branch(i)->GetSize().width, size.width) << i;
    }
    EXPECT_FALSE(look(0).SharesBlockWith(look(1))) << views;
  }
}

TEST(OutlineBatchBuild, OpmlMakesTheDocumentTheOneByOneBuildMade) {
  OPMLDocumentRecord root;
  root.headTitle = "Garden";
  root.ownerName = "Kim";
  OPMLOutlineRecord* soil = root.AddChild();
  soil->text = "Soil";
  soil->note = "Test the pH first\nthen lime";
  OPMLOutlineRecord* compost = soil->AddChild();
  compost->text = "Compost";
  compost->link = "http://example.org/compost";
  compost->noLink = false;
  soil->AddChild()->text = "A longer topic text that wraps over more than one line of the box";
  OPMLOutlineRecord* titled = root.AddChild();
  titled->title = "Seeds \xc3\xa9t\xc3\xa9";
  root.AddChild();
  root.AddChild()->AddChild()->AddChild()->text = "Deep";

  auto fast = EmptyDocument();
  ASSERT_TRUE(CLMOpmlConverter(fast.get(), &root).ImportToDocument());
  auto old = EmptyDocument();
  OpmlOneByOne(*old, root);
  EXPECT_EQ(PhaseFaults(*fast), "");
  EXPECT_EQ(DumpPage(*fast, 0), DumpPage(*old, 0));
  EXPECT_EQ(Sizes(*fast), Sizes(*old));
  // The comparison sees a one-letter change of a note.
  compost->note = "x";
  auto other = EmptyDocument();
  OpmlOneByOne(*other, root);
  EXPECT_NE(Sizes(*other), Sizes(*old));
}

// What the page views of a document show, page by page.
std::string Views(MapEditDoc& m) {
  std::string out;
  for (CLPProject* page : m.Pages()) {
    CLMIdeoraViewController* c = m.Controller(page);
    out += c ? DumpPage(*c) : std::string("no view\n");
  }
  return out;
}

// With page views (as in the program): the views show each new page as the topic-by-topic way
// has them show it.
TEST(OutlineBatchBuild, PageViewsShowTheBuiltPageAsTheOneByOneBuildHasThemShowIt) {
  for (const auto& [bytes, dialect] : {std::pair<std::string, int32_t>{kTextOutline, 0},
                                       {kNumberedOutline, 1},
                                       {RandomOutline(11, 300), 0},
                                       {WideOutline(150), 0}}) {
    MapEditDoc fast;
    CLMTextOutline reader(fast.doc.get());
    ASSERT_TRUE(reader.ImportBytes(bytes, dialect)) << SXToUtf8(reader.GetError());
    MapEditDoc old;
    TextOneByOne(*old.doc, bytes, dialect);
    ASSERT_EQ(fast.Pages().size(), old.Pages().size());
    EXPECT_EQ(Sizes(*fast.doc), Sizes(*old.doc)) << "dialect " << dialect;
    const std::string shown = Views(fast);
    EXPECT_EQ(shown, Views(old)) << "dialect " << dialect;
    EXPECT_NE(shown.find("'Page1' @777,777"), std::string::npos);
  }
}

// Undoing the import's steps takes its pages away whole (with their views); redoing them brings
// back the same pages, shown as before; and the document goes on after it as after any change:
// an added topic is drawn, and an undo of it is undone.
TEST(OutlineBatchBuild, UndoTakesTheImportBackAndRedoBringsItAgain) {
  MapEditDoc m;
  CSXStateUndoManager& undo = m.Undo();
  undo.ClearHistory();
  const size_t pagesBefore = m.Pages().size();
  CLMTextOutline reader(m.doc.get());
  ASSERT_TRUE(reader.ImportBytes(kTextOutline, 0));
  ASSERT_EQ(m.Pages().size(), pagesBefore + 2);
  const std::string model = Sizes(*m.doc);
  const std::string shown = Views(m);
  int steps = 0;
  while (undo.CanUndo()) {
    ASSERT_TRUE(undo.Undo());
    ++steps;
  }
  EXPECT_GE(steps, 2);
  EXPECT_EQ(m.Pages().size(), pagesBefore);
  while (undo.CanRedo()) ASSERT_TRUE(undo.Redo());
  EXPECT_EQ(Sizes(*m.doc), model);
  EXPECT_EQ(Views(m), shown);

  CLPProject* second = m.Pages().back();
  ILMBranchPos* added = m.AddTopic(m.Central(second), u"After the import");
  ASSERT_NE(added, nullptr);
  EXPECT_NE(m.Controller(second)->FindTopicDrawing(added), nullptr);
  ASSERT_TRUE(undo.Undo());
  EXPECT_EQ(Sizes(*m.doc), model);
  EXPECT_EQ(Views(m), shown);
}

// The topics whose branch line, laid again where its topics stand, moves; none when every line
// of every page was laid after its page was laid out.
std::string LinesMovedByALay(MapEditDoc& m) {
  std::string moved;
  for (CLPProject* page : m.Pages()) {
    CLMIdeoraViewController* c = m.Controller(page);
    const CLMIdeoraViewControllerProp* links = c ? c->GetLinks() : nullptr;
    if (!links) continue;
    for (const auto& [placement, drawing] : links->topicDrawings) {
      auto* topic = dynamic_cast<CLMTopicDrawing*>(drawing);
      auto* line = topic ? dynamic_cast<CLMTopicTail*>(topic->GetOwnTail()) : nullptr;
      if (!line || !line->GetDestination()) continue;
      const auto laid = [line] {
        return std::vector<SXPointD>{line->GetParentAnchor(), line->GetChildAnchor(),
                                     line->GetOrigin(), line->GetSize()};
      };
      const std::vector<SXPointD> before = laid();
      c->GetDrawKernel()->GetContext()->BeginChange();
      line->UpdateGeometry(false);
      c->GetDrawKernel()->GetContext()->EndChange();
      if (laid() != before) moved += TopicName(placement) + "\n";
    }
  }
  return moved;
}

// An import run as the opening step of its document (as the program opens a file) makes the
// document its own steps make, saved byte for byte the same, leaves no step to undo, and the map
// goes on after it as after an open: an added topic is drawn and its undo brings the imported
// page back. A failed import leaves the document as it was.
TEST(OutlineBatchBuild, ImportAsTheOpeningStepMakesTheDocumentItsStepsMake) {
  TempDir dir;
  const std::filesystem::path map = dir.file("map.xml");
  {
    std::ofstream out(map, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ap:Map xmlns:ap=\"urn:ap\"><ap:OneTopic>"
           "<ap:Topic OId=\"a\"><ap:Text PlainText=\"Centre\"/><ap:SubTopics>"
           "<ap:Topic OId=\"b\"><ap:Text PlainText=\"First\"/><ap:SubTopics>"
           "<ap:Topic OId=\"c\"><ap:Text PlainText=\"Under the first\"/></ap:Topic>"
           "</ap:SubTopics><ap:FloatingTopics><ap:Topic OId=\"e\">"
           "<ap:Text PlainText=\"A callout\"/><ap:CalloutFloatingTopicShape/></ap:Topic>"
           "</ap:FloatingTopics></ap:Topic>"
           "<ap:Topic OId=\"d\"><ap:Text PlainText=\"Second, with a longer text\"/>"
           "<ap:Offset CX=\"12.5\" CY=\"30\"/></ap:Topic>"
           "</ap:SubTopics><ap:FloatingTopics><ap:Topic OId=\"f\">"
           "<ap:Text PlainText=\"Floating\"/><ap:Offset CX=\"20.5\" CY=\"-10\"/><ap:SubTopics>"
           "<ap:Topic OId=\"g\"><ap:Text PlainText=\"Under the floating one\"/></ap:Topic>"
           "</ap:SubTopics></ap:Topic></ap:FloatingTopics></ap:Topic></ap:OneTopic></ap:Map>\n";
  }
  // Nothing but topics and texts: the page build lays the tree out before drawing it.
  const std::filesystem::path plain = dir.file("plain.xml");
  {
    std::ofstream out(plain, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ap:Map xmlns:ap=\"urn:ap\"><ap:OneTopic>"
           "<ap:Topic OId=\"c\"><ap:Text PlainText=\"A central topic of some width\"/>"
           "<ap:SubTopics>";
    for (int i = 0; i < 7; ++i) {
      out << "<ap:Topic OId=\"m" << i << "\"><ap:Text PlainText=\"Main " << std::string(i * 3, 'w')
          << "\"/><ap:SubTopics>";
      for (int j = 0; j < i % 4; ++j)
        out << "<ap:Topic OId=\"s" << i << j << "\"><ap:Text PlainText=\"Sub " << j
            << (j == 1 ? "&#10;of two lines" : "") << "\"/></ap:Topic>";
      out << "</ap:SubTopics></ap:Topic>";
    }
    out << "</ap:SubTopics></ap:Topic></ap:OneTopic></ap:Map>\n";
  }
  OPMLDocumentRecord root;
  root.headTitle = "Garden";
  OPMLOutlineRecord* soil = root.AddChild();
  soil->text = "Soil";
  soil->note = "Test the pH first";
  soil->AddChild()->text = "Compost";
  root.AddChild()->text = "Seeds";
  const std::pair<const char*, std::function<bool(CLMDocument&)>> imports[] = {
      {"indented", [](CLMDocument& d) { return CLMTextOutline(&d).ImportBytes(kTextOutline, 0); }},
      {"numbered",
       [](CLMDocument& d) { return CLMTextOutline(&d).ImportBytes(kNumberedOutline, 1); }},
      {"random",
       [](CLMDocument& d) { return CLMTextOutline(&d).ImportBytes(RandomOutline(5, 400), 0); }},
      {"opml", [&root](CLMDocument& d) { return CLMOpmlConverter(&d, &root).ImportToDocument(); }},
      {"mindmanager",
       [&map](CLMDocument& d) {
         SXString error;
         return LMImportByCode(d, kLMImportMindManager5, SXFromUtf8(map.string()), error);
       }},
      {"mindmanager, topics and texts alone",
       [&plain](CLMDocument& d) {
         SXString error;
         return LMImportByCode(d, kLMImportMindManager5, SXFromUtf8(plain.string()), error);
       }},
  };
  IXRegisterImporters();
  const SXString saved = SXFromUtf8(dir.file("saved.qvid").string());
  for (const auto& [name, import] : imports) {
    MapEditDoc steps;
    ASSERT_TRUE(import(*steps.doc)) << name;
    ASSERT_TRUE(steps.doc->SaveToFile(saved)) << name;
    const std::vector<uint8_t> stepBytes = ReadWholeFile(dir.file("saved.qvid"));

    MapEditDoc opened;
    CSXStateUndoManager& undo = opened.Undo();
    undo.ClearHistory();
    ASSERT_TRUE(LMImportAsOpening(*opened.doc, [&, &run = import] { return run(*opened.doc); }))
        << name;
    // No batch of the page's drawings is left open.
    EXPECT_FALSE(undo.IsInStep()) << name;
    EXPECT_FALSE(undo.CanUndo()) << name;
    EXPECT_EQ(Sizes(*opened.doc), Sizes(*steps.doc)) << name;
    const std::string shown = Views(opened);
    EXPECT_EQ(shown, Views(steps)) << name;
    ASSERT_TRUE(opened.doc->SaveToFile(saved)) << name;
    EXPECT_TRUE(ReadWholeFile(dir.file("saved.qvid")) == stepBytes) << name;

    CLPProject* last = opened.Pages().back();
    ILMBranchPos* added = opened.AddTopic(opened.Central(last), u"After the import");
    ASSERT_NE(added, nullptr) << name;
    EXPECT_NE(opened.Controller(last)->FindTopicDrawing(added), nullptr) << name;
    ASSERT_TRUE(undo.Undo()) << name;
    EXPECT_FALSE(undo.CanUndo()) << name;
    EXPECT_EQ(Views(opened), shown) << name;
    // Every line of each page was laid once its page was laid out.
    EXPECT_EQ(LinesMovedByALay(opened), "") << name;
    EXPECT_EQ(LinesMovedByALay(steps), "") << name;
  }

  MapEditDoc failed;
  const size_t pages = failed.Pages().size();
  const std::string before = Sizes(*failed.doc);
  EXPECT_FALSE(LMImportAsOpening(*failed.doc, [&] {
    return CLMTextOutline(failed.doc.get()).ImportBytes(kTextOutline, 0) && false;
  }));
  EXPECT_EQ(failed.Pages().size(), pages);
  EXPECT_EQ(Sizes(*failed.doc), before);
}

// Records the ids of the events delivered to it, kernel property changes aside (making a task
// counts it in a property of the kernel).
class EventRecorder : public CSXEventListenerT<CSXEventEnum> {
 public:
  int OnEvent(Event& event) override {
    if (event.GetID() != CSXEventUpdateKernelProp::kID) ids.push_back(event.GetID());
    return 0;
  }
  std::vector<CSXEventEnum> ids;
};

// A page build makes no event of the planning or map kernel while it runs, and a second build
// cannot open inside it; events flow again once it ended.
TEST(OutlineBatchBuild, PageBuildMakesNoEventsAndDoesNotNest) {
  auto doc = EmptyDocument();
  ILPProject* page = doc->AddPage();
  CLMBranchManager& branches = Branches(*doc);
  ILMBranchPos* central = branches.GetRootBranchPos(page);
  EventRecorder recorder;
  doc->GetKernel()->GetKernelEventManager()->AttachListener(&recorder);
  doc->GetKernel()->BeginChange();
  ASSERT_TRUE(branches.BeginPageBuild(central));
  EXPECT_FALSE(branches.BeginPageBuild(central));
  EXPECT_FALSE(branches.BeginPageBuild(nullptr));
  ILMBranchPos* topic = branches.AddBranchPos(central, 0, 0, false, nullptr);
  ASSERT_NE(topic, nullptr);
  topic->GetBranch()->GetTask()->SetName(u"Quiet");
  branches.AddBranchPos(topic, 0, 0, false, nullptr)->GetBranch()->GetTask()->SetNote(u"n");
  branches.EndPageBuild(true);
  EXPECT_FALSE(branches.IsPageBuild());
  doc->GetKernel()->EndChange();
  EXPECT_TRUE(recorder.ids.empty()) << recorder.ids.size() << " events";
  EXPECT_GT(topic->GetBranch()->GetSize().width, 0);
  EXPECT_TRUE(topic->GetBranch()->GetTask()->IsPhase());
  doc->GetKernel()->BeginChange();
  topic->GetBranch()->GetTask()->SetName(u"Heard");
  doc->GetKernel()->EndChange();
  EXPECT_FALSE(recorder.ids.empty());
}

// Imported as the document's opening, every topic of an outline stands as a full update of its
// drawing lays it (its size, buttons, zones, picture and line), whatever number of sub-topics
// hang on it; and every shown expand button stands where its topic's layout puts it.
TEST(OutlineBatchBuild, TopicsOfAnOpenedOutlineStandAsAFullUpdateLaysThem) {
  for (const std::string& bytes :
       {std::string(kTextOutline), RandomOutline(5, 200), WideOutline(70)}) {
    MapEditDoc m;
    CLMTextOutline reader(m.doc.get());
    ASSERT_TRUE(LMImportAsOpening(*m.doc, [&] { return reader.ImportBytes(bytes, 0); }))
        << SXToUtf8(reader.GetError());
    for (CLPProject* page : m.Pages()) {
      CLMIdeoraViewController* view = m.Controller(page);
      ASSERT_NE(view, nullptr);
      std::vector<ILMBranchPos*> topics;
      ILMBranchPos* central = m.Central(page);
      ASSERT_NE(central, nullptr);
      // From the page's root: the topics standing beside the central topic as well.
      ILMBranchPos* root = central->GetParentBranchPos();
      std::vector<ILMBranchPos*> pending;
      for (int32_t i = 0; i < root->GetChildCount(); ++i)
        pending.push_back(root->GetChildBranchPos(i));
      while (!pending.empty()) {
        ILMBranchPos* p = pending.back();
        pending.pop_back();
        topics.push_back(p);
        for (int32_t i = 0; i < p->GetChildCount(); ++i) pending.push_back(p->GetChildBranchPos(i));
      }
      ASSERT_GE(topics.size(), 2u);
      for (ILMBranchPos* p : topics) {
        auto* d = dynamic_cast<CLMTopicDrawing*>(view->FindTopicDrawing(p));
        ASSERT_NE(d, nullptr);
        // Linked both ways, as a topic drawn alone is.
        EXPECT_EQ(view->FindBranchByDrawing(d), p) << ideora::test::TopicName(p);
        CSXDActiveZone* button = d->ReadBranch().expandButton.Get();
        if (!button || !button->IsActive()) continue;
        const SXPointD origin = button->GetOrigin();
        const SXPointD size = button->GetSize();
        d->LayoutZone(button);
        EXPECT_EQ(button->GetOrigin(), origin) << ideora::test::TopicName(p);
        EXPECT_EQ(button->GetSize(), size) << ideora::test::TopicName(p);
      }
      CSXDrawKernel& drawings = *view->GetDrawKernel();
      const std::vector<uint8_t> opened = StoreKernel(drawings);
      m.Command([&] {
        drawings.GetContext()->BeginChange();
        for (ILMBranchPos* p : topics) view->UpdateTopicDrawing(view->FindTopicDrawing(p), p);
        drawings.GetContext()->EndChange();
      });
      EXPECT_TRUE(StoreKernel(drawings) == opened);
    }
  }
}

// Sizes of an imported page are taken before its topics are drawn: each topic must come out as
// large as its drawing lays it, whatever its text, level, note, link or number, or the page is
// laid out for boxes other than those shown.
TEST(OutlineBatchBuild, ImportedTopicsAreLaidOutWithTheSizesTheirDrawingsLay) {
  const std::string longText =
      "A topic text long enough to wrap over several lines of the box it is laid out in";
  auto opml = [](std::function<void(OPMLDocumentRecord&)> fill) {
    return [fill](CLMDocument& d) {
      OPMLDocumentRecord root;
      root.headTitle = "Sizes";
      fill(root);
      return CLMOpmlConverter(&d, &root).ImportToDocument();
    };
  };
  auto text = [](std::string bytes, int32_t dialect) {
    return
        [bytes, dialect](CLMDocument& d) { return CLMTextOutline(&d).ImportBytes(bytes, dialect); };
  };
  const std::pair<const char*, std::function<bool(CLMDocument&)>> cases[] = {
      {"plain", opml([](OPMLDocumentRecord& r) { r.AddChild()->text = "Soil"; })},
      {"empty", opml([](OPMLDocumentRecord& r) { r.AddChild()->text = ""; })},
      {"long", opml([&](OPMLDocumentRecord& r) { r.AddChild()->text = longText; })},
      {"line breaks", opml([](OPMLDocumentRecord& r) { r.AddChild()->text = "one\ntwo\nthree"; })},
      {"odd characters", opml([](OPMLDocumentRecord& r) {
         r.AddChild()->text = "\xc3\xa9t\xc3\xa9 \xe2\x82\xac <&> \xe4\xb8\xad\xe6\x96\x87 \t x";
       })},
      {"a null inside",
       opml([](OPMLDocumentRecord& r) { r.AddChild()->text = std::string("before\0after", 12); })},
      {"note", opml([](OPMLDocumentRecord& r) {
         OPMLOutlineRecord* o = r.AddChild();
         o->text = "Noted";
         o->note = "Test the pH first\nthen lime";
       })},
      {"link", opml([](OPMLDocumentRecord& r) {
         OPMLOutlineRecord* o = r.AddChild();
         o->text = "Linked";
         o->link = "http://example.org/compost";
         o->noLink = false;
       })},
      {"central note and link", opml([](OPMLDocumentRecord& r) {
         r.note = "The central topic's note";
         r.link = "http://example.org/";
         r.noLink = false;
         r.AddChild()->text = "Under it";
       })},
      {"deep", opml([](OPMLDocumentRecord& r) {
         OPMLOutlineRecord* o = r.AddChild();
         o->text = "Level 1";
         for (int level = 2; level <= 8; ++level) {
           o = o->AddChild();
           o->text = "Level " + std::to_string(level);
         }
       })},
      {"wide", opml([](OPMLDocumentRecord& r) {
         OPMLOutlineRecord* o = r.AddChild();
         o->text = "Parent";
         for (int i = 0; i < 40; ++i) o->AddChild()->text = "Leaf " + std::to_string(i);
       })},
      {"text outline", text(kTextOutline, 0)},
      {"numbered", text(kNumberedOutline, 1)},
      {"random", text(RandomOutline(11, 300), 0)},
  };
  for (const auto& [name, import] : cases) {
    MapEditDoc m;
    ASSERT_TRUE(LMImportAsOpening(*m.doc, [&, &run = import] { return run(*m.doc); })) << name;
    for (CLPProject* page : m.Pages()) {
      CLMIdeoraViewController* view = m.Controller(page);
      ASSERT_NE(view, nullptr) << name;
      std::vector<ILMBranchPos*> pending{m.Central(page)};
      while (!pending.empty()) {
        ILMBranchPos* p = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < p->GetChildCount(); ++i) pending.push_back(p->GetChildBranchPos(i));
        ILMTopicDrawing* drawing = view->FindTopicDrawing(p);
        ASSERT_NE(drawing, nullptr) << name << ": " << TopicName(p);
        const SXPointD laid = drawing->AsDrawing()->GetSize();
        const SLMSize kept = p->GetBranch()->GetSize();
        EXPECT_EQ(kept.width, laid.x) << name << ": " << TopicName(p);
        EXPECT_EQ(kept.height, laid.y) << name << ": " << TopicName(p);
        const std::optional<TSXPoint<double>> measured = view->MeasureUndrawnTopic(p);
        ASSERT_TRUE(measured.has_value()) << name << ": " << TopicName(p);
        EXPECT_EQ(measured->x, laid.x) << name << ": " << TopicName(p);
        EXPECT_EQ(measured->y, laid.y) << name << ": " << TopicName(p);
      }
    }
  }
}

// An imported page's drawings are made and laid in one batch whose end counts the page's extent
// from all of them: the extent is the one counted afresh, every line is shown once its topic
// hangs under a parent, and lies within the extent.
TEST(OutlineBatchBuild, AnImportedPageCountsItsExtentFromEveryDrawing) {
  for (const bool opening : {true, false}) {
    for (const std::string& bytes : {std::string(kTextOutline), RandomOutline(3, 400)}) {
      MapEditDoc m;
      CLMTextOutline reader(m.doc.get());
      const auto import = [&] { return reader.ImportBytes(bytes, 0); };
      ASSERT_TRUE(opening ? LMImportAsOpening(*m.doc, import) : import())
          << SXToUtf8(reader.GetError());
      for (CLPProject* page : m.Pages()) {
        CLMIdeoraViewController* view = m.Controller(page);
        ASSERT_NE(view, nullptr);
        CSXDDrawManager* dm = view->GetDrawManager();
        ASSERT_NE(dm, nullptr);
        const SXRectD counted = ideora::test::ExpectKeptExtentAsCounted(*dm);
        std::vector<ILMBranchPos*> pending{m.Central(page)};
        while (!pending.empty()) {
          ILMBranchPos* p = pending.back();
          pending.pop_back();
          for (int32_t i = 0; i < p->GetChildCount(); ++i)
            pending.push_back(p->GetChildBranchPos(i));
          auto* d = dynamic_cast<CLMTopicDrawing*>(view->FindTopicDrawing(p));
          ASSERT_NE(d, nullptr);
          CSXDConnector* line = d->GetOwnTail();
          ASSERT_NE(line, nullptr);
          const bool hung = d->GetParentTopicDrawing() != nullptr;
          EXPECT_EQ(line->IsVisible(), hung) << TopicName(p);
          if (!hung) continue;
          const SXPointD at = line->GetPosition();
          const SXPointD size = line->GetSize();
          EXPECT_LE(counted.left, at.x) << TopicName(p);
          EXPECT_LE(counted.top, at.y) << TopicName(p);
          EXPECT_GE(counted.right, at.x + size.x) << TopicName(p);
          EXPECT_GE(counted.bottom, at.y + size.y) << TopicName(p);
        }
      }
    }
  }
}

}  // namespace
}  // namespace ideora::test
