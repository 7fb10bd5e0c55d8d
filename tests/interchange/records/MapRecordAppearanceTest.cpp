// The look an imported map gives its page's drawings: the codings of the records as the map
// drawings' attributes, and what the theme keeps when the import gives nothing.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "document/import/LMImportEntryPoints.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "framework/core/SXPhaseTrace.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "framework/values/CSXImageStore.h"
#include "gtest/gtest.h"
#include "interchange/records/CLMMapRecordConverter.h"
#include "interchange/records/MMan5Codings.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/task/CLPTask.h"
#include "tests/interchange/InterchangeFixture.h"
#include "tests/interchange/mindmanager/MMan5Fixtures.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ideora::test;

// Pixels per millimetre of the converter when the application gives no screen.
constexpr double kPerMm = 96 * 0.03937007874015748;

MMan5TopicRecord* Child(MMan5TopicRecord& parent, const char* text) {
  auto* child = parent.AddChild(std::make_unique<MMan5TopicRecord>(&parent));
  child->text = text;
  return child;
}

struct Imported {
  MapEditDoc m;
  MMan5MapRecord map;
  bool ok = false;
  void Run(int32_t mode = CLMMapRecordConverter::kMindManager) {
    MMan5TopicList list{&map};
    CLMMapRecordConverter converter(*m.doc, list, mode);
    ok = converter.Convert();
  }
  CLMIdeoraViewController* View() { return m.Controller(m.Pages().back()); }
  CLMTopicDrawing* Drawing(const MMan5TopicRecord* r) {
    return dynamic_cast<CLMTopicDrawing*>(View()->FindTopicDrawing(r->createdPosition));
  }
  CSXDStyle* Style(const MMan5TopicRecord* r) {
    CLMTopicDrawing* d = Drawing(r);
    return d ? d->GetStyle(false) : nullptr;
  }
};

TK_COLOR Opaque(uint8_t r, uint8_t g, uint8_t b) {
  return TK_COLOR::FromARGB(255, r, g, b);
}

TEST(MapRecordAppearanceTest, TheCodingsOfTheRecordsMeetTheDialogs) {
  // Shapes None .. Image keep their codes; the balloons follow the dialogs' None of theirs.
  const std::pair<int32_t, int32_t> shapes[] = {{0, 0},
                                                {2, 2},
                                                {7, 7},
                                                {8, 8},
                                                {9, 10},
                                                {10, 11},
                                                {11, 12},
                                                {12, 13},
                                                {13, 14},
                                                {14, 15},
                                                {15, kMMan5NoCode},
                                                {-1, kMMan5NoCode}};
  for (const auto& [from, to] : shapes) EXPECT_EQ(MMan5TopicShapeCode(from), to) << from;
  // Rounded (5) and sheared (6) elbows swap places.
  const std::pair<int32_t, int32_t> lines[] = {{0, 0}, {1, 1}, {4, 4},           {5, 6},
                                               {6, 5}, {7, 7}, {8, kMMan5NoCode}};
  for (const auto& [from, to] : lines) EXPECT_EQ(MMan5LineKindCode(from), to) << from;
  // Attribute 290: picture beside the text reads the vertical alignment, else the horizontal.
  const std::tuple<int32_t, int32_t, int32_t, int32_t> alignments[] = {
      {0, 2, 0, 0},  // top
      {1, 4, 0, 1},  // centre
      {0, 3, 4, 2},  // bottom
      {2, 4, 0, 3},  // left
      {3, 2, 4, 4},  // centre
      {2, 4, 1, 5},  // right
      {0, 0, 0, kMMan5NoCode},
      {2, 4, 2, kMMan5NoCode},
  };
  for (const auto& [placement, vertical, horizontal, code] : alignments)
    EXPECT_EQ(MMan5AlignmentCode(placement, vertical, horizontal), code)
        << placement << " " << vertical << " " << horizontal;
  // Solid is a drawn line (0 draws none); every dash style is a dashed row.
  EXPECT_EQ(MMan5DashStyleCode(0), 1);
  for (int32_t dash = 1; dash < 8; ++dash) EXPECT_GE(MMan5DashStyleCode(dash), 2) << dash;
  EXPECT_EQ(MMan5DashStyleCode(8), kMMan5NoCode);
  const std::pair<int32_t, int32_t> arrows[] = {
      {0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 3}, {5, 2}, {-1, kMMan5NoCode}};
  for (const auto& [from, to] : arrows) EXPECT_EQ(MMan5ArrowCode(from), to) << from;
}

TEST(MapRecordAppearanceTest, OlderLineKindsSplitIntoAKindAndAWidthFactor) {
  const std::tuple<int32_t, int32_t, double> cases[] = {
      {0, 0, 1.0},  {7, 7, 1.0},  {8, 1, 4.0},  {9, 1, 1.0},  {10, 1, 6.0},
      {11, 3, 4.0}, {12, 3, 1.0}, {13, 3, 6.0}, {14, 1, 1.0}, {-5, 1, 1.0},
  };
  for (const auto& [kind, split, factor] : cases) {
    const auto [k, f] = CLMMapRecordConverter::SplitImportLineKind(kind);
    EXPECT_EQ(k, split) << kind;
    EXPECT_DOUBLE_EQ(f, factor) << kind;
  }
}

TEST(MapRecordAppearanceTest, TopicsTakeColoursShapesLinesMarginsAndAlignments) {
  Imported c;
  c.map.text = "Central";
  c.map.style.fillColour = 0x000000FF;  // red
  c.map.style.lineColour = 0x00FF0000;  // blue
  MMan5TopicRecord* a = Child(c.map, "A");
  a->style.topicShape = 11;  // RoundedRectangleBalloon
  a->style.lineKind = 5;     // RoundedElbow
  a->style.connectionPoint = 2;
  a->style.leftMargin = a->style.topMargin = a->style.rightMargin = a->style.bottomMargin = 2.0;
  a->picturePlacement = 2;
  a->horizontalAlignment = 1;  // right
  a->padding = 1.5;
  a->topicWidth = 40.2;
  MMan5TopicRecord* b = Child(c.map, "B");
  b->picturePlacement = 0;
  b->verticalAlignment = 3;  // bottom
  c.Run();
  ASSERT_TRUE(c.ok);

  CSXDStyle* central = c.Style(&c.map);
  ASSERT_NE(central, nullptr);
  EXPECT_EQ(central->ReadColor(SXDFillColor), Opaque(255, 0, 0));
  EXPECT_EQ(central->ReadColor(SXDLineColor), Opaque(0, 0, 255));
  EXPECT_EQ(central->ReadLong(SXDFillStyle), 1);  // a solid fill, or the colour would not show

  CSXDStyle* sa = c.Style(a);
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(sa->ReadLong(kLMTopicShape), 12);
  EXPECT_EQ(sa->ReadLong(kLMBranchLineKind), 6);
  EXPECT_EQ(sa->ReadLong(kLMSubtopicAnchor), 2);
  EXPECT_EQ(sa->ReadLong(kLMPicturePlacement), 2);
  EXPECT_EQ(sa->ReadLong(kLMPictureAlignment), 5);
  auto* margins = dynamic_cast<ISXStyleAttribRect*>(sa->GetAttrib(kLMTopicMargins, false, false));
  ASSERT_NE(margins, nullptr);
  EXPECT_NEAR(margins->GetRect().left, 2.0 * kPerMm, 1e-9);
  EXPECT_NEAR(margins->GetRect().bottom, 2.0 * kPerMm, 1e-9);
  EXPECT_NEAR(sa->ReadDouble(kLMTopicSpacing), 1.5 * kPerMm, 1e-9);
  // 40.2 mm is rounded up to whole millimetres.
  EXPECT_DOUBLE_EQ(c.Drawing(a)->GetTextWidth(), std::trunc(41 * kPerMm));
  CSXDStyle* sb = c.Style(b);
  ASSERT_NE(sb, nullptr);
  EXPECT_EQ(sb->ReadLong(kLMPictureAlignment), 2);

  // A topic whose colours the map leaves open keeps the theme's line colour: the level's, not
  // an opaque white.
  CSXDStyle* level =
      c.Drawing(b)->GetStyle(true) ? c.Drawing(b)->GetStyle(true)->GetBaseStyle() : nullptr;
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(sb->ReadColor(SXDLineColor), level->ReadColor(SXDLineColor));

  // What the import set is the topic's own: styling the levels again keeps it.
  CLMIdeoraViewController* view = c.View();
  EXPECT_TRUE(view->IsStyleAttributeRecorded(a->createdPosition, kLMTopicShape));
  view->ApplyLevelStylesToPage();
  EXPECT_EQ(c.Style(a)->ReadLong(kLMTopicShape), 12);
  EXPECT_EQ(c.Style(a)->ReadLong(kLMBranchLineKind), 6);
  EXPECT_EQ(c.Style(&c.map)->ReadColor(SXDFillColor), Opaque(255, 0, 0));
}

// Each topic reads the values its record gives; only those its level does not give already are
// held in a style of its own, and a topic that differs in none keeps the level's shared style.
TEST(MapRecordAppearanceTest, OnlyValuesTheLevelLacksAreATopicsOwn) {
  // First the level's own values, from a topic that takes every value the import gives.
  Imported probe;
  Child(probe.map, "probe");
  probe.Run();
  ASSERT_TRUE(probe.ok);
  CLMTopicDrawing* probed = probe.Drawing(probe.map.children.front().get());
  ASSERT_NE(probed, nullptr);
  CSXDStyle* level =
      probed->GetStyle(true) ? probed->GetStyle(true)->GetBaseStyle() : probed->GetStyle(false);
  ASSERT_NE(level, nullptr);
  const int32_t shape = level->ReadLong(kLMTopicShape), kind = level->ReadLong(kLMBranchLineKind);
  const int32_t anchor = level->ReadLong(kLMSubtopicAnchor);
  const int32_t attr288 = level->ReadLong(kLMImportedAttr288);
  // The record codes that give the level's shape and line kind.
  int32_t sameShape = -1, sameKind = -1;
  for (int32_t i = 0; i < 64; ++i) {
    if (sameShape < 0 && MMan5TopicShapeCode(i) == shape) sameShape = i;
    if (sameKind < 0 && MMan5LineKindCode(i) == kind) sameKind = i;
  }
  ASSERT_GE(sameShape, 0);
  ASSERT_GE(sameKind, 0);

  struct Case {
    const char* name;
    std::function<void(MMan5TopicRecord&)> make;
    bool ownStyle;
  };
  auto levelValues = [&](MMan5TopicRecord& r) {
    r.style.topicShape = sameShape;
    r.style.lineKind = sameKind;
    r.style.connectionPoint = anchor >= 0 && anchor <= 2 ? anchor : 1;
    r.textAlignment = attr288;
    r.picturePlacement = level->ReadLong(kLMPicturePlacement);
    r.verticalAlignment = 0;  // gives no alignment: the level's stays
  };
  const std::vector<Case> cases = {
      {"the level's values", levelValues, false},
      {"another shape", [&](MMan5TopicRecord& r) { levelValues(r), r.style.topicShape = 11; },
       true},
      {"another anchor",
       [&](MMan5TopicRecord& r) { levelValues(r), r.style.connectionPoint = anchor == 2 ? 0 : 2; },
       true},
      {"a fill colour", [&](MMan5TopicRecord& r) { levelValues(r), r.style.fillColour = 0xFF; },
       true},
      {"margins",
       [&](MMan5TopicRecord& r) {
         levelValues(r);
         r.style.leftMargin = r.style.topMargin = r.style.rightMargin = r.style.bottomMargin = 1;
       },
       true},
      {"no values given", [](MMan5TopicRecord&) {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Imported c;
    MMan5TopicRecord* t = Child(c.map, "T");
    k.make(*t);
    c.Run();
    ASSERT_TRUE(c.ok);
    CLMTopicDrawing* d = c.Drawing(t);
    ASSERT_NE(d, nullptr);
    CSXDStyle* own = d->GetStyle(true);
    // The record's defaults may differ from the level's; what they bring is checked below.
    if (k.ownStyle) {
      EXPECT_NE(own, nullptr);
    }
    if (!k.ownStyle && std::string(k.name) != "no values given") {
      EXPECT_EQ(own, nullptr);
    }
    CSXDStyle* style = d->GetStyle(false);
    const int32_t connection = t->style.connectionPoint;
    EXPECT_EQ(style->ReadLong(kLMTopicShape), MMan5TopicShapeCode(t->style.topicShape));
    EXPECT_EQ(style->ReadLong(kLMBranchLineKind), MMan5LineKindCode(t->style.lineKind));
    EXPECT_EQ(style->ReadLong(kLMSubtopicAnchor), connection);
    EXPECT_EQ(style->ReadLong(kLMImportedAttr288), t->textAlignment);
    EXPECT_EQ(style->ReadLong(kLMPicturePlacement), t->picturePlacement);
    const int32_t alignment =
        MMan5AlignmentCode(t->picturePlacement, t->verticalAlignment, t->horizontalAlignment);
    EXPECT_EQ(style->ReadLong(kLMPictureAlignment),
              alignment == kMMan5NoCode ? level->ReadLong(kLMPictureAlignment) : alignment);
    if (t->style.fillColour != kMMan5NoColour) {
      EXPECT_EQ(style->ReadColor(SXDFillColor), Opaque(255, 0, 0));
    }
    if (!own) continue;
    // Every value the topic holds itself differs from its level's.
    std::vector<int32_t> ids;
    own->GetAttribIds(ids);
    CSXDStyle* base = own->GetBaseStyle();
    ASSERT_NE(base, nullptr);
    for (int32_t id : ids) {
      SCOPED_TRACE(id);
      auto* mine = own->GetOwnAttrib(id);
      auto* theirs = base->GetAttrib(id, false, false);
      ASSERT_NE(mine, nullptr);
      if (!theirs || !mine->AsVariant() || !theirs->AsVariant()) continue;
      EXPECT_NE(mine->AsVariant()->GetValue().GetLong(), theirs->AsVariant()->GetValue().GetLong());
    }
  }
}

TEST(MapRecordAppearanceTest, TopicsThatLookAlikeOrNotEachLookAsWhenImportedAlone) {
  // Topics of two levels met in turns, each look again after others: every topic's style (its
  // own or its level's) reads as when the topic is the map's only one of its level.
  struct Look {
    const char* name;
    std::function<void(MMan5TopicRecord&)> make;
  };
  const Look looks[] = {
      {"as made", [](MMan5TopicRecord&) {}},
      {"another shape", [](MMan5TopicRecord& r) { r.style.topicShape = 11; }},
      {"a fill colour", [](MMan5TopicRecord& r) { r.style.fillColour = 0xFF; }},
      {"shape and fill",
       [](MMan5TopicRecord& r) {
         r.style.topicShape = 11;
         r.style.fillColour = 0xFF00;
       }},
      {"another anchor", [](MMan5TopicRecord& r) { r.style.connectionPoint = 2; }},
  };
  struct Seen {
    bool own = false;
    int32_t shape = 0;
    int32_t anchor = 0;
    TK_COLOR fill{};
  };
  const auto seen = [](Imported& c, const MMan5TopicRecord* r) {
    Seen out;
    CLMTopicDrawing* d = c.Drawing(r);
    if (!d || !d->GetStyle(false)) return out;
    out.own = d->GetStyle(true) != nullptr;
    out.shape = d->GetStyle(false)->ReadLong(kLMTopicShape);
    out.anchor = d->GetStyle(false)->ReadLong(kLMSubtopicAnchor);
    out.fill = d->GetStyle(false)->ReadColor(SXDFillColor);
    return out;
  };
  Seen alone[std::size(looks)][2];
  for (size_t i = 0; i < std::size(looks); ++i) {
    for (int level = 0; level < 2; ++level) {
      Imported c;
      MMan5TopicRecord* t = Child(c.map, "P");
      if (level == 1) t = Child(*t, "T");
      looks[i].make(*t);
      c.Run();
      ASSERT_TRUE(c.ok);
      alone[i][level] = seen(c, t);
    }
  }
  const size_t order[] = {0, 1, 0, 0, 2, 1, 3, 4, 3, 0, 4};
  Imported c;
  struct Made {
    MMan5TopicRecord* record;
    size_t look;
    int level;
  };
  std::vector<Made> made;
  for (size_t k = 0; k < std::size(order); ++k) {
    MMan5TopicRecord* t = Child(c.map, "T");
    looks[order[k]].make(*t);
    made.push_back({t, order[k], 0});
    const size_t next = order[(k + 1) % std::size(order)];
    MMan5TopicRecord* s = Child(*t, "S");
    looks[next].make(*s);
    made.push_back({s, next, 1});
  }
  c.Run();
  ASSERT_TRUE(c.ok);
  for (const Made& m : made) {
    SCOPED_TRACE(std::string(looks[m.look].name) + " at level " + std::to_string(m.level));
    const Seen got = seen(c, m.record);
    const Seen& want = alone[m.look][m.level];
    EXPECT_EQ(got.own, want.own);
    EXPECT_EQ(got.shape, want.shape);
    EXPECT_EQ(got.anchor, want.anchor);
    EXPECT_EQ(got.fill, want.fill);
  }
  // The looks that differ from the level's are a topic's own, the level's are shared.
  EXPECT_FALSE(alone[0][0].own);
  EXPECT_TRUE(alone[1][0].own);
  EXPECT_TRUE(alone[3][1].own);
}

TEST(MapRecordAppearanceTest, TopicsMadeOverManyChangesAllHaveTheirDrawingsAndLooks) {
  // The texts given two topics a change: every topic still has its drawing and its look.
  Imported c;
  c.map.text = "Central";
  std::vector<MMan5TopicRecord*> records{&c.map};
  for (int i = 0; i < 4; ++i) {
    MMan5TopicRecord* main = Child(c.map, ("M" + std::to_string(i)).c_str());
    main->style.fillColour = 0x0000FF00;  // green
    records.push_back(main);
    for (int j = 0; j < 3; ++j) {
      MMan5TopicRecord* sub = Child(*main, ("S" + std::to_string(j)).c_str());
      sub->style.fillColour = 0x00FF0000;  // blue
      records.push_back(sub);
    }
  }
  CSXStateUndoManager* undo = c.m.doc->GetStateUndoManager();
  const int32_t undoBefore = undo->GetUndoCount();
  MMan5TopicList list{&c.map};
  CLMMapRecordConverter converter(*c.m.doc, list, CLMMapRecordConverter::kMindManager);
  converter.SetTopicsPerChange(2);
  ASSERT_TRUE(converter.Convert());
  EXPECT_EQ(undo->GetUndoCount(), undoBefore + 2);
  for (const MMan5TopicRecord* r : records) {
    ASSERT_NE(r->createdPosition, nullptr) << r->text;
    CSXDStyle* style = c.Style(r);
    ASSERT_NE(style, nullptr) << r->text;
    if (r == &c.map) continue;
    EXPECT_EQ(style->ReadColor(SXDFillColor), r->level == 0 ? Opaque(0, 255, 0) : Opaque(0, 0, 255))
        << r->text;
  }
}

// A map with something of everything a topic record holds, for comparing ways of building it.
void FillVariedMap(MMan5MapRecord& map) {
  map.text = "Central";
  map.style.fillColour = 0x000000FF;
  for (int i = 0; i < 3; ++i) {
    MMan5TopicRecord* main = Child(map, ("Main topic " + std::to_string(i)).c_str());
    for (int j = 0; j < 4; ++j) {
      MMan5TopicRecord* sub =
          Child(*main,
                ("Sub " + std::to_string(i) + std::to_string(j) + std::string(j * 9, 'x')).c_str());
      if (j == 1) Child(*sub, "A leaf\nof two lines");
    }
  }
  MMan5TopicRecord* first = map.children[0].get();
  first->note = "a note";
  first->hyperlink = "http://example.org/x";
  first->quickSymbols = {3, 5};
  first->style.distanceFromParent = 44;
  first->style.fillColour = 0x0000FF00;
  MMan5TopicRecord* dated = first->children[0].get();
  dated->task->presentFlags = kMMan5TaskStart | kMMan5TaskDue | kMMan5TaskResources;
  dated->task->startDate = "05.03.2007";
  dated->task->dueDate = "09.03.2007";
  dated->task->resources = "Ann; Bob";
  MMan5TopicRecord* hours = first->children[2].get();
  hours->task->presentFlags = kMMan5TaskDuration | kMMan5TaskPercentage;
  hours->task->duration = 6;
  hours->task->percentage = 40;
  MMan5TopicRecord* moved = map.children[1]->children[0].get();
  moved->offsetX = 12.5;  // placed by hand
  moved->offsetY = -3.25;
  map.children[1]->children[3]->topicWidth = 20;
  // Nothing but a distance of its own besides its texts.
  map.children[2]->children[2]->style.siblingDistance = 17;
  MMan5TopicRecord* callout = Child(*map.children[2], "Callout");
  callout->calloutFlag = true;
  Child(*callout, "Under callout");
  MMan5RelationEntry relation;
  relation.target = map.children[0]->children[3].get();
  map.children[2]->children[1]->relations.push_back(relation);
  auto label = std::make_unique<MMan5TopicRecord>(&map);
  label->text = "Label";
  label->labelFlag = true;
  label->offsetX = 40;
  Child(*label, "Under label");
  map.mainTopics.push_back(std::move(label));
}

std::string Rgb(const TK_COLOR& c) {
  return std::to_string(c.Red()) + "." + std::to_string(c.Green()) + "." + std::to_string(c.Blue());
}

// Every topic the records made, in the records' order: what the model and the drawing hold.
std::vector<std::string> Describe(Imported& c) {
  std::vector<const MMan5TopicRecord*> pending{&c.map};
  for (const auto& t : c.map.mainTopics) pending.push_back(t.get());
  std::vector<std::string> lines;
  auto number = [](double v) { return std::to_string(v); };
  while (!pending.empty()) {
    const MMan5TopicRecord* r = pending.back();
    pending.pop_back();
    for (const auto& child : r->children) pending.push_back(child.get());
    ILMBranchPos* pos = r->createdPosition;
    if (!pos) {
      lines.push_back(r->text + " not made");
      continue;
    }
    ILMBranch* branch = pos->GetBranch();
    ILPTask* task = branch->GetTask();
    const SLMPoint at = pos->GetPosition();
    const SLMSize size = branch->GetSize();
    CLMTopicDrawing* drawing = c.Drawing(r);
    lines.push_back(
        SXToUtf8(task->GetName()) + " at " + number(at.x) + "," + number(at.y) + " size " +
        number(size.width) + "x" + number(size.height) + " side " +
        std::to_string(branch->GetSide()) + " distances " +
        number(branch->GetDistanceFromParent()) + "/" +
        number(branch->GetDistanceBetweenSiblings()) + " symbols " +
        std::to_string(branch->GetQuickSymbolCount()) + " flags " +
        std::to_string(branch->GetFlags()) + " note " + SXToUtf8(task->GetNote()) + " link " +
        SXToUtf8(task->GetHyperlink()) + " dates " + number(task->GetStartDate()) + "-" +
        number(task->GetFinishDate()) + " duration " + number(task->GetDuration()) + " complete " +
        number(task->GetComplete()) + " relations " +
        std::to_string(c.m.Relations().GetRelationsOf(dynamic_cast<CLMBranch*>(branch)).size()) +
        (drawing ? " drawn, fill " + Rgb(drawing->GetStyle(false)->ReadColor(SXDFillColor)) +
                       " text width " + number(drawing->GetTextWidth())
                 : std::string(" not drawn")));
  }
  return lines;
}

TEST(MapRecordAppearanceTest, BuildingTheCentralTopicsTreeAtOnceMakesTheSamePage) {
  // Made as one page build (no event per topic) and as tasks whose topics the events make,
  // two topics a change: every topic, its data and its drawing come out the same, in two undo
  // steps that both take the page away again. The build names its topics from their records
  // alone; the document's next task number moves by one a topic either way.
  std::vector<std::string> pages[2];
  int32_t nextTask[2] = {};
  for (int atOnce = 0; atOnce < 2; ++atOnce) {
    Imported c;
    FillVariedMap(c.map);
    CSXStateUndoManager* undo = c.m.doc->GetStateUndoManager();
    const int32_t undoBefore = undo->GetUndoCount();
    const size_t pagesBefore = c.m.Pages().size();
    MMan5TopicList list{&c.map};
    CLMMapRecordConverter converter(*c.m.doc, list, CLMMapRecordConverter::kMindManager);
    converter.SetPageBuild(atOnce == 1);
    converter.SetTopicsPerChange(2);
    ASSERT_TRUE(converter.Convert());
    pages[atOnce] = Describe(c);
    nextTask[atOnce] = c.m.doc->GetProperties()->GetInt(kPropTaskCounter, 1);
    EXPECT_EQ(undo->GetUndoCount(), undoBefore + 2);
    ASSERT_TRUE(undo->Undo());
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(c.m.Pages().size(), pagesBefore);
  }
  ASSERT_EQ(pages[0].size(), 23u);
  for (size_t i = 0; i < pages[0].size(); ++i) EXPECT_EQ(pages[0][i], pages[1][i]);
  EXPECT_GT(nextTask[0], 23);
  EXPECT_EQ(nextTask[0], nextTask[1]);
}

TEST(MapRecordAppearanceTest, AnOpeningLaidOutByItsBuildMakesThePageItsLooksLayOut) {
  // Opened as a document's first step, a map whose records leave nothing that resizes or moves
  // a topic after the build is laid out by the build: the page saves byte for byte as the one
  // laid out once its looks are given, whether the records are dropped as the import goes or
  // kept. Any other map is laid out after its looks. Either way the page's extent is the one
  // counted afresh from all its drawings, and holds every branch line.
  struct Case {
    const char* name;
    bool byBuild;
    std::function<void(MMan5MapRecord&)> make;
  };
  const auto levelLooks = [](MMan5MapRecord& map) {
    map.styleDefaults = std::make_unique<MMan5StyleDefaults>();
    auto level = std::make_unique<MMan5TopicRecord>();
    level->style.fillColour = 0x0000FF00;
    level->style.topicShape = 3;
    map.styleDefaults->levels.push_back(std::move(level));
    // Every topic below the central one states its level's look again.
    std::vector<MMan5TopicRecord*> pending;
    for (auto& main : map.children) pending.push_back(main.get());
    while (!pending.empty()) {
      MMan5TopicRecord* t = pending.back();
      pending.pop_back();
      t->style.fillColour = 0x0000FF00;
      t->style.topicShape = 3;
      for (auto& child : t->children) pending.push_back(child.get());
    }
  };
  const Case cases[] = {
      {"texts alone", true, [](MMan5MapRecord&) {}},
      {"the looks of their levels", true, levelLooks},
      {"a colour of its own", false,
       [&](MMan5MapRecord& map) {
         levelLooks(map);
         map.children[1]->children[0]->style.fillColour = 0x000000FF;
       }},
      {"a shape of its own", false,
       [](MMan5MapRecord& map) { map.children[2]->style.topicShape = 11; }},
      {"a width of its own", false, [](MMan5MapRecord& map) { map.children[0]->topicWidth = 30; }},
      {"an alignment of its own", false,
       [](MMan5MapRecord& map) { map.children[3]->textAlignment = 4; }},
      {"a padding of its own", false,
       [&](MMan5MapRecord& map) {
         levelLooks(map);
         map.children[4]->children[0]->padding = 2;
       }},
      {"a distance of its own", false,
       [](MMan5MapRecord& map) { map.children[1]->style.distanceFromParent = 70; }},
      {"task values", false,
       [](MMan5MapRecord& map) {
         MMan5TopicRecord* t = map.children[3]->children[1].get();
         t->task->presentFlags = kMMan5TaskDuration;
         t->task->duration = 5;
       }},
      {"a callout", false,
       [](MMan5MapRecord& map) { Child(*map.children[0], "Callout")->calloutFlag = true; }},
  };
  TempDir dir;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<uint8_t> saved[2][2];
    bool laidOutByBuild[2][2] = {};
    for (int run = 0; run < 4; ++run) {
      const int byBuild = run / 2;
      const int drop = run % 2;
      SCOPED_TRACE(testing::Message() << "by build " << byBuild << ", records dropped " << drop);
      Imported c;
      c.map.text = "A central topic";
      for (int i = 0; i < 5; ++i) {
        MMan5TopicRecord* main = Child(c.map, ("Main " + std::string(i * 4, 'w')).c_str());
        for (int j = 0; j < i; ++j) {
          MMan5TopicRecord* sub = Child(*main, j == 1 ? "Two\nlines" : "Sub");
          // Deep enough for the levels below the fifth, which share one style.
          if (i == 4 && j == 0)
            for (int d = 0; d < 6; ++d) sub = Child(*sub, "Deeper");
        }
      }
      test.make(c.map);
      c.m.Undo().ClearHistory();
      MMan5TopicList list{&c.map};
      CLMMapRecordConverter converter(*c.m.doc, list, CLMMapRecordConverter::kMindManager);
      converter.SetLayOutByBuild(byBuild == 1);
      converter.SetDropRecords(drop == 1);
      SXPhaseTrace::SetRecorder([&](std::string_view phase) {
        if (phase == "page build: page laid out") laidOutByBuild[byBuild][drop] = true;
      });
      const bool ok = LMImportAsOpening(*c.m.doc, [&] { return converter.Convert(); });
      SXPhaseTrace::SetRecorder({});
      ASSERT_TRUE(ok);
      CLMIdeoraViewController* view = c.View();
      ASSERT_NE(view, nullptr);
      CSXDDrawManager* dm = view->GetDrawManager();
      ASSERT_NE(dm, nullptr);
      const SXRectD counted = ideora::test::ExpectKeptExtentAsCounted(*dm);
      int lines = 0;
      std::vector<ILMBranchPos*> pending{c.map.createdPosition};
      while (!pending.empty()) {
        ILMBranchPos* p = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < p->GetChildCount(); ++i) pending.push_back(p->GetChildBranchPos(i));
        auto* d = dynamic_cast<CLMTopicDrawing*>(view->FindTopicDrawing(p));
        ASSERT_NE(d, nullptr);
        CSXDConnector* line = d->GetOwnTail();
        if (!line || !d->GetParentTopicDrawing()) continue;
        ++lines;
        EXPECT_TRUE(line->IsVisible());
        const SXPointD at = line->GetPosition();
        const SXPointD size = line->GetSize();
        EXPECT_LE(counted.left, at.x);
        EXPECT_LE(counted.top, at.y);
        EXPECT_GE(counted.right, at.x + size.x);
        EXPECT_GE(counted.bottom, at.y + size.y);
      }
      EXPECT_GE(lines, 16);
      const std::filesystem::path path = dir.file("saved.qvid");
      ASSERT_TRUE(c.m.doc->SaveToFile(SXFromUtf8(path.string())));
      saved[byBuild][drop] = ReadWholeFile(path);
      // An edit that resizes a main topic, and so moves its lines and its siblings', undone:
      // the page is the one the opening made.
      ILMBranchPos* main = c.map.createdPosition->GetChildBranchPos(1);
      ASSERT_NE(main, nullptr);
      c.m.Command(
          [&] { main->GetBranch()->GetTask()->SetName(u"A much longer name than before"); });
      ASSERT_TRUE(c.m.Undo().Undo());
      ASSERT_TRUE(c.m.doc->SaveToFile(SXFromUtf8(path.string())));
      EXPECT_TRUE(ReadWholeFile(path) == saved[byBuild][drop]);
    }
    for (int drop = 0; drop < 2; ++drop) {
      EXPECT_FALSE(laidOutByBuild[0][drop]);
      EXPECT_EQ(laidOutByBuild[1][drop], test.byBuild);
      EXPECT_TRUE(saved[0][0] == saved[0][drop]);
      EXPECT_TRUE(saved[0][0] == saved[1][drop]);
    }
  }
}

// Counts the notifications of a style's changes that reach a listener.
class StyleChangesHeard : public CSXListener {
 public:
  int count = 0;
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (SXCastTo<CSXDStyleNotification>(n)) ++count;
    return false;
  }
};

TEST(MapRecordAppearanceTest, LevelLooksGivenBeforeTheBuildStandAfterItsDrawingsAndStayHeard) {
  // The page build draws its topics with the level looks the map gives, written before; the
  // attributes that hold them are made again after the drawings, as a page whose looks come
  // after its drawings holds them. Made again unheard, the level styles still tell their
  // drawings of every later change.
  Imported c;
  c.map.text = "A central topic";
  c.map.styleDefaults = std::make_unique<MMan5StyleDefaults>();
  auto level = std::make_unique<MMan5TopicRecord>();
  level->style.fillColour = 0x0000FF00;
  level->style.topicShape = 3;
  c.map.styleDefaults->levels.push_back(std::move(level));
  std::vector<MMan5TopicRecord*> mains;
  for (int i = 0; i < 4; ++i) {
    mains.push_back(Child(c.map, "Main"));
    mains.back()->style.fillColour = 0x0000FF00;
    mains.back()->style.topicShape = 3;
  }
  c.m.Undo().ClearHistory();
  MMan5TopicList list{&c.map};
  CLMMapRecordConverter converter(*c.m.doc, list, CLMMapRecordConverter::kMindManager);
  ASSERT_TRUE(LMImportAsOpening(*c.m.doc, [&] { return converter.Convert(); }));

  CSXDStyle* levelStyle = c.Style(mains.front());
  ASSERT_NE(levelStyle, nullptr);
  ASSERT_NE(c.Drawing(&c.map), nullptr);
  int32_t lastDrawing = -1;
  for (MMan5TopicRecord* main : mains) {
    CLMTopicDrawing* d = c.Drawing(main);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetStyle(true), nullptr);
    EXPECT_EQ(d->GetStyle(false), levelStyle);
    lastDrawing = std::max(lastDrawing, d->GetId());
  }
  EXPECT_EQ(levelStyle->ReadColor(SXDFillColor), Opaque(0, 255, 0));
  // The page's levels were made with its view, before the central topic's drawing; what the
  // import wrote into them after that stands after every topic's drawing.
  const int32_t central = c.Drawing(&c.map)->GetId();
  size_t made = 0;
  for (const auto& [key, style] : c.View()->GetLevelStyles()) {
    EXPECT_LT(style->GetId(), central);
    std::vector<int32_t> ids;
    style->GetAttribIds(ids);
    for (const int32_t id : ids) {
      const int32_t object = style->GetOwnAttrib(id)->GetId();
      if (object < central) continue;
      SCOPED_TRACE(testing::Message() << "level " << key << ", attribute " << id);
      ++made;
      EXPECT_GT(object, lastDrawing);
    }
  }
  EXPECT_GT(made, 0u);

  StyleChangesHeard heard;
  levelStyle->AddListener(&heard);
  const int32_t shape = levelStyle->ReadLong(kLMTopicShape) + 1;
  c.m.Command([&] { levelStyle->GetOwnAttrib(kLMTopicShape)->AsVariant()->SetLong(shape); });
  levelStyle->RemoveListener(&heard);
  EXPECT_GT(heard.count, 0);
  EXPECT_EQ(c.Style(mains.back())->ReadLong(kLMTopicShape), shape);
}

TEST(MapRecordAppearanceTest, RelationsAreOpaqueWithTheirArrowsDashesAndWidth) {
  Imported c;
  c.map.text = "Central";
  MMan5TopicRecord* a = Child(c.map, "A");
  MMan5TopicRecord* b = Child(c.map, "B");
  MMan5RelationEntry r;
  r.target = b;
  r.value1 = 1;              // Arrow
  r.value2 = 4;              // DiamondArrow
  r.colour = 0x0000FF00;     // green, with the reader's 0 in the top byte
  r.lineStyle = 3;           // Dash
  r.lineWidth = 1.0;         // millimetres
  MMan5RelationEntry plain;  // nothing given: solid, no arrows
  plain.target = &c.map;
  plain.colour = 0x000000FF;
  a->relations = {r, plain};
  c.Run();
  ASSERT_TRUE(c.ok);
  CLMRelationManager& relations = c.m.Relations();
  ILMRelation* made =
      relations.FindRelation(a->createdPosition->GetBranch(), b->createdPosition->GetBranch());
  ASSERT_NE(made, nullptr);
  CLMRelationDrawing* drawing =
      c.View()->FindRelationDrawing(made->GetRelationPos(c.m.Pages().back()));
  ASSERT_NE(drawing, nullptr);
  CSXDStyle* style = drawing->GetStyle(false);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->ReadColor(SXDLineColor), Opaque(0, 255, 0));
  EXPECT_EQ(style->ReadLong(SXDLineStartCap), 1);
  EXPECT_EQ(style->ReadLong(SXDLineEndCap), 3);
  EXPECT_EQ(style->ReadLong(SXDLineStyle), MMan5DashStyleCode(3));
  EXPECT_DOUBLE_EQ(style->ReadDouble(SXDLineWidth), std::trunc(kPerMm));

  ILMRelation* toCentral =
      relations.FindRelation(a->createdPosition->GetBranch(), c.map.createdPosition->GetBranch());
  ASSERT_NE(toCentral, nullptr);
  CLMRelationDrawing* second =
      c.View()->FindRelationDrawing(toCentral->GetRelationPos(c.m.Pages().back()));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetStyle(false)->ReadLong(SXDLineStyle), 1);  // solid, so it shows
  EXPECT_EQ(second->GetStyle(false)->ReadColor(SXDLineColor).Alpha(), 255);
}

TEST(MapRecordAppearanceTest, OlderFormatRecordsKeepTheirOwnCodes) {
  Imported c;
  c.map.text = "Central";
  MMan5TopicRecord* a = Child(c.map, "A");
  a->style.lineWidth = 10;
  a->style.lineKind = 11;
  a->style.topicShape = 5;
  a->style.styleValue7 = 1;
  c.Run(CLMMapRecordConverter::kOlderFormat);
  ASSERT_TRUE(c.ok);
  CSXDStyle* sa = c.Style(a);
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(sa->ReadLong(SXDLineWidth), 12);  // 4.0 times (10 / 4 + 1)
  EXPECT_EQ(sa->ReadLong(kLMBranchLineKind), 3);
  EXPECT_EQ(sa->ReadLong(kLMTopicShape), 5);
  // Colour words left at -1 are opaque white in that format.
  EXPECT_EQ(sa->ReadColor(SXDLineColor), Opaque(255, 255, 255));
  EXPECT_EQ(sa->ReadColor(SXDShadowColor), Opaque(255, 255, 255));
}

TEST(MapRecordAppearanceTest, ADrawingHearsTheLookItsNewStyleWasGivenAndUndoTakesItBack) {
  // The topic's own style is filled before its drawing takes it: the drawing must still follow
  // what the style holds (its repaint margin takes the line width), and undoing the look step
  // leaves the drawing on its level's style again.
  Imported c;
  c.map.text = "Central";
  MMan5TopicRecord* a = Child(c.map, "A");
  a->style.lineWidth = 10;  // 12 pixels
  a->style.lineKind = 11;
  MMan5TopicRecord* plain = Child(c.map, "B");
  c.Run(CLMMapRecordConverter::kOlderFormat);
  ASSERT_TRUE(c.ok);
  CLMTopicDrawing* drawing = c.Drawing(a);
  ASSERT_NE(drawing, nullptr);
  CSXDStyle* own = drawing->GetStyle(true);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->ReadLong(SXDLineWidth), 12);
  EXPECT_GE(drawing->GetInvalidationMargin(), 12.0);
  EXPECT_LT(c.Drawing(plain)->GetInvalidationMargin(), 12.0);
  EXPECT_TRUE(c.View()->IsStyleAttributeRecorded(a->createdPosition, SXDLineWidth));

  CSXStateUndoManager* undo = c.m.doc->GetStateUndoManager();
  ASSERT_TRUE(undo->Undo());
  ASSERT_FALSE(drawing->IsDeleted());
  EXPECT_EQ(drawing->GetStyle(true), nullptr);
  ASSERT_TRUE(undo->Redo());
  ASSERT_NE(drawing->GetStyle(true), nullptr);
  EXPECT_EQ(drawing->GetStyle(true)->ReadLong(SXDLineWidth), 12);
}

TEST(MapRecordAppearanceTest, PicturesAreLoadedIntoTheDocument) {
  TempDir dir;
  const auto png = dir.file("p.png");
  WriteWholeFile(png, mman5test::PngBytes());
  Imported c;
  c.map.text = "Central";
  MMan5TopicRecord* a = Child(c.map, "A");
  a->pictureFile = png.string();
  MMan5TopicRecord* missing = Child(c.map, "B");
  missing->pictureFile = dir.file("gone.png").string();
  c.Run();
  ASSERT_TRUE(c.ok);
  const int32_t id = a->createdPosition->GetBranch()->GetPictureId();
  ASSERT_GE(id, 0);
  EXPECT_NE(c.m.doc->GetDocumentPictures()->GetPicture(id), nullptr);
  EXPECT_EQ(c.Drawing(a)->GetPictureId(), id);
  EXPECT_LT(missing->createdPosition->GetBranch()->GetPictureId(), 0);
}

}  // namespace
