// The looks of an imported map on its page: the page's level styles start as the map's look of
// each kind of topic, topics hold only what differs from their level, and the saved page shows
// every value the map holds.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "gtest/gtest.h"
#include "interchange/mindmanager/MMan5Reader.h"
#include "interchange/records/CLMMapRecordConverter.h"
#include "interchange/records/MMan5Codings.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/task/CLPTask.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/interchange/mindmanager/MMan5Fixtures.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace mman5test;
using ideora::test::MapEditDoc;

// The attributes an import gives a topic's drawing.
constexpr int32_t kColours[] = {SXDLineColor, SXDFillColor, SXDFillBackColor, SXDShadowColor,
                                SXDShadowBackColor};
constexpr int32_t kNumbers[] = {SXDFillStyle,       kLMTopicShape,      kLMBranchLineKind,
                                kLMSubtopicAnchor,  kLMImportedAttr288, kLMPicturePlacement,
                                kLMPictureAlignment};

// A map whose style group gives the central topic, two levels, callouts and labels a look, and
// whose topics keep it, state it again, or give values of their own; without the style group the
// page's levels keep their own looks.
std::string StyledMap(bool styleGroup = true) {
  const std::string style =
      "<ap:StyleGroup>"
      "<ap:RootTopicDefaultsGroup><ap:DefaultColor FillColor=\"ff112233\"/>"
      "<ap:DefaultSubTopicShape SubTopicShape=\"urn:x:RoundedRectangle\"/>"
      "<ap:DefaultTopicLayout Padding=\"2\"/></ap:RootTopicDefaultsGroup>"
      "<ap:RootSubTopicDefaultsGroup Level=\"0\"><ap:DefaultText TextAlignment=\"urn:x:Center\"/>"
      "<ap:DefaultColor FillColor=\"ff00ff00\" LineColor=\"ff0000ff\"/>"
      "<ap:DefaultSubTopicShape SubTopicShape=\"urn:x:Oval\" "
      "SubTopicsConnectionStyle=\"urn:x:Elbow\"/></ap:RootSubTopicDefaultsGroup>"
      "<ap:RootSubTopicDefaultsGroup Level=\"1\"><ap:DefaultColor FillColor=\"ffff0000\"/>"
      "</ap:RootSubTopicDefaultsGroup>"
      "<ap:CalloutTopicDefaultsGroup><ap:DefaultColor FillColor=\"ff0000aa\"/>"
      "</ap:CalloutTopicDefaultsGroup>"
      "<ap:LabelTopicDefaultsGroup><ap:DefaultColor FillColor=\"ff0000bb\"/>"
      "</ap:LabelTopicDefaultsGroup>"
      "</ap:StyleGroup>";
  // Five levels below A1, so that the deepest share one level style.
  std::string deep = Topic("a6", "A6");
  for (int i = 5; i >= 2; --i)
    deep = Topic("a" + std::to_string(i), "A" + std::to_string(i),
                 "<ap:SubTopics>" + deep + "</ap:SubTopics>");
  const std::string topics =
      "<ap:Text PlainText=\"C\"/><ap:SubTopics>" +
      Topic("a", "A",
            "<ap:SubTopics>" + Topic("a1", "A1", "<ap:SubTopics>" + deep + "</ap:SubTopics>") +
                "</ap:SubTopics><ap:FloatingTopics>" + Topic("co", "Co") + "</ap:FloatingTopics>") +
      Topic("b", "B", "<ap:SubTopicShape SubTopicShape=\"urn:x:Oval\"/>") +
      Topic("d", "D",
            "<ap:SubTopicShape SubTopicShape=\"urn:x:Hexagon\"/>"
            "<ap:Color FillColor=\"ff445566\"/><ap:TopicLayout Padding=\"3\"/>") +
      "</ap:SubTopics><ap:FloatingTopics>" + Topic("l", "L") + "</ap:FloatingTopics>";
  return Map(topics, styleGroup ? style : "");
}

// The map imported into a new document: through the import entry, or with every topic holding
// every value of its look itself.
struct Imported {
  MapEditDoc m;
  bool ok = false;
  Imported(const std::string& xml, bool shared) {
    ideora::test::TempDir dir;
    const auto path = dir.file("Document.xml");
    ideora::test::WriteWholeFile(path, Bytes(xml));
    if (shared) {
      SXString error;
      ok = ImportMindManager5(*m.doc, SXFromUtf8(path.string()), error);
      return;
    }
    MMan5MapRecord map;
    std::string why;
    if (!ReadMindManager5Map(path.string(), map, &why)) return;
    MMan5TopicList list{&map};
    CLMMapRecordConverter converter(*m.doc, list, CLMMapRecordConverter::kMindManager);
    converter.SetShareLevelStyles(false);
    ok = converter.Convert();
  }
};

// Every topic of the document's last page, parents first, with its controller.
void EachTopic(
    MapEditDoc& m,
    const std::function<void(ILMBranchPos*, CLMTopicDrawing*, CLMIdeoraViewController*)>& visit) {
  CLPProject* page = m.Pages().back();
  CLMIdeoraViewController* view = m.Controller(page);
  ILMBranchPos* central = m.Central(page);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(central, nullptr);
  ILMBranchPos* root = central->GetParentBranchPos();
  std::vector<ILMBranchPos*> pending;
  for (int32_t i = root->GetChildCount() - 1; i >= 0; --i)
    pending.push_back(root->GetChildBranchPos(i));
  while (!pending.empty()) {
    ILMBranchPos* p = pending.back();
    pending.pop_back();
    for (int32_t i = p->GetChildCount() - 1; i >= 0; --i)
      pending.push_back(p->GetChildBranchPos(i));
    visit(p, dynamic_cast<CLMTopicDrawing*>(view->FindTopicDrawing(p)), view);
  }
}

std::string Name(ILMBranchPos* p) {
  return ideora::test::TopicName(p);
}

// What each topic shows of the attributes an import gives, one line a topic.
std::string Looks(MapEditDoc& m) {
  std::ostringstream out;
  EachTopic(m, [&](ILMBranchPos* p, CLMTopicDrawing* d, CLMIdeoraViewController*) {
    out << Name(p) << ":";
    CSXDStyle* s = d ? d->GetStyle(false) : nullptr;
    if (!s) {
      out << " no style\n";
      return;
    }
    for (int32_t id : kColours) {
      const TK_COLOR c = s->ReadColor(id);
      out << " " << id << "=" << int(c.Red()) << "," << int(c.Green()) << "," << int(c.Blue())
          << "," << int(c.Alpha());
    }
    for (int32_t id : kNumbers) out << " " << id << "=" << s->ReadLong(id);
    out << " spacing=" << s->ReadDouble(kLMTopicSpacing);
    if (auto* r = dynamic_cast<ISXStyleAttribRect*>(s->GetAttrib(kLMTopicMargins, false, false)))
      out << " margins=" << r->GetRect().left << "," << r->GetRect().top << ","
          << r->GetRect().right << "," << r->GetRect().bottom;
    out << "\n";
  });
  return out.str();
}

std::string SavedAndReopened(MapEditDoc& m) {
  ideora::test::TempDir dir;
  const std::string path = dir.file("imported.qvid").string();
  if (!m.doc->SaveToFile(SXFromUtf8(path))) return "not saved";
  MapEditDoc copy;
  if (!copy.doc->LoadFromFile(SXFromUtf8(path))) return "not read back";
  return Looks(copy);
}

CSXDStyle* LevelStyle(CLMIdeoraViewController* view, ILMBranchPos* p) {
  auto it = view->GetLevelStyles().find(view->GetStyleLevelKey(p));
  return it == view->GetLevelStyles().end() ? nullptr : it->second;
}

TEST(MMan5ImportedLooksTest, TopicsOfAMapWithoutStylesShareTheirLevelsStyles) {
  const std::string topics =
      "<ap:Text PlainText=\"C\"/><ap:SubTopics>" +
      Topic("a", "A",
            "<ap:SubTopics>" + Topic("a1", "A1") + Topic("a2", "A2") + "</ap:SubTopics>") +
      Topic("b", "B") + "</ap:SubTopics>";
  Imported c(Map(topics), true);
  ASSERT_TRUE(c.ok);
  // A record as the reader makes it for a map without styles: its look is every topic's.
  const MMan5TopicRecord plain;
  int32_t topicsSeen = 0;
  EachTopic(c.m, [&](ILMBranchPos* p, CLMTopicDrawing* d, CLMIdeoraViewController* view) {
    SCOPED_TRACE(Name(p));
    ++topicsSeen;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetStyle(true), nullptr);
    CSXDStyle* level = LevelStyle(view, p);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(d->GetBaseStyleId(), level->GetID());
    CSXDStyle* s = d->GetStyle(false);
    EXPECT_EQ(s->ReadLong(kLMTopicShape), MMan5TopicShapeCode(plain.style.topicShape));
    EXPECT_EQ(s->ReadLong(kLMBranchLineKind), MMan5LineKindCode(plain.style.lineKind));
    EXPECT_EQ(s->ReadLong(kLMSubtopicAnchor), plain.style.connectionPoint);
    EXPECT_EQ(s->ReadLong(kLMImportedAttr288), plain.textAlignment);
    EXPECT_EQ(s->ReadLong(kLMPicturePlacement), plain.picturePlacement);
    EXPECT_EQ(s->ReadLong(kLMPictureAlignment),
              MMan5AlignmentCode(plain.picturePlacement, plain.verticalAlignment,
                                 plain.horizontalAlignment));
  });
  EXPECT_EQ(topicsSeen, 5);
}

// Every topic of an imported page stands on the style of its level, however deep it lies and
// whichever branch was drawn before it: two branches seven levels deep with a leaf beside the way
// at each level, and a callout with a sub-topic halfway down the second.
TEST(MMan5ImportedLooksTest, EveryTopicStandsOnItsLevelsStyle) {
  auto branch = [](const std::string& name, const std::string& halfway) {
    std::string inner;
    for (int i = 7; i >= 1; --i) {
      const std::string id = name + std::to_string(i);
      inner = Topic(id, id,
                    "<ap:SubTopics>" + inner + Topic(id + "x", id + "x") + "</ap:SubTopics>" +
                        (i == 4 ? halfway : ""));
    }
    return inner;
  };
  const std::string callout =
      "<ap:FloatingTopics>" +
      Topic("co", "co", "<ap:SubTopics>" + Topic("cs", "cs") + "</ap:SubTopics>") +
      "</ap:FloatingTopics>";
  Imported c(Map("<ap:Text PlainText=\"C\"/><ap:SubTopics>" + branch("a", "") +
                 branch("b", callout) + "</ap:SubTopics>"),
             true);
  ASSERT_TRUE(c.ok);
  const std::map<std::string, int32_t> keys = {
      {"a1", 1},  {"a1x", 2}, {"a2", 2}, {"a3", 3},  {"a4", 4},  {"a4x", 5}, {"a5", 5}, {"a7", 5},
      {"a7x", 5}, {"b1", 1},  {"b3", 3}, {"b3x", 4}, {"b7x", 5}, {"co", 6},  {"cs", 7}};
  std::set<std::string> seen;
  EachTopic(c.m, [&](ILMBranchPos* p, CLMTopicDrawing* d, CLMIdeoraViewController* view) {
    SCOPED_TRACE(Name(p));
    ASSERT_NE(d, nullptr);
    CSXDStyle* level = LevelStyle(view, p);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(d->GetBaseStyleId(), level->GetID());
    if (auto it = keys.find(Name(p)); it != keys.end()) {
      EXPECT_EQ(view->GetStyleLevelKey(p), it->second);
      seen.insert(it->first);
    }
  });
  EXPECT_EQ(seen.size(), keys.size());
}

TEST(MMan5ImportedLooksTest, TheSavedPageShowsEveryValueTheMapHolds) {
  Imported shared(StyledMap(), true);
  Imported own(StyledMap(), false);
  ASSERT_TRUE(shared.ok);
  ASSERT_TRUE(own.ok);
  const std::string looks = Looks(own.m);
  // The map's values came through: the level's fill, the topic's own shape and fill.
  EXPECT_NE(looks.find("A: 1=0,0,255,255 " + std::to_string(SXDFillColor) + "=0,255,0,255"),
            std::string::npos)
      << looks;
  EXPECT_EQ(Looks(shared.m), looks);
  EXPECT_EQ(SavedAndReopened(shared.m), looks);
  EXPECT_EQ(SavedAndReopened(own.m), looks);
  // Only topics that differ from their level hold a style of their own.
  std::vector<std::string> owners;
  EachTopic(shared.m, [&](ILMBranchPos* p, CLMTopicDrawing* d, CLMIdeoraViewController*) {
    if (d && d->GetStyle(true)) owners.push_back(Name(p));
  });
  EXPECT_EQ(owners, std::vector<std::string>{"D"});
}

TEST(MMan5ImportedLooksTest, AValueTheMapStatesAsItsLevelsFollowsTheLevelWhenRestyled) {
  Imported c(StyledMap(), true);
  ASSERT_TRUE(c.ok);
  ILMBranchPos* central = c.m.Central(c.m.Pages().back());
  CLMIdeoraViewController* view = c.m.Controller(c.m.Pages().back());
  ASSERT_EQ(central->GetChildCount(), 3);
  ILMBranchPos* a = central->GetChildBranchPos(0);  // keeps the level's shape
  ILMBranchPos* b = central->GetChildBranchPos(1);  // states the level's shape again
  ILMBranchPos* d = central->GetChildBranchPos(2);  // a shape and a fill of its own
  CSXDStyle* level = LevelStyle(view, a);
  ASSERT_NE(level, nullptr);
  // The level is restyled: a circle with a grey fill.
  const TK_COLOR grey = TK_COLOR::FromARGB(255, 128, 128, 128);
  c.m.Undo().BeginCommand(0);
  auto* shape = dynamic_cast<ISXStyleAttribVariant*>(level->GetAttrib(kLMTopicShape, true, true));
  auto* fill = dynamic_cast<ISXStyleAttribColor*>(level->GetAttrib(SXDFillColor, true, true));
  ASSERT_NE(shape, nullptr);
  ASSERT_NE(fill, nullptr);
  shape->SetLong(6);
  fill->SetColor(grey);
  c.m.Undo().EndCommand();
  auto style = [&](ILMBranchPos* p) {
    auto* drawing = dynamic_cast<CLMTopicDrawing*>(view->FindTopicDrawing(p));
    return drawing ? drawing->GetStyle(false) : nullptr;
  };
  for (ILMBranchPos* p : {a, b}) {
    SCOPED_TRACE(Name(p));
    ASSERT_NE(style(p), nullptr);
    EXPECT_EQ(style(p)->ReadLong(kLMTopicShape), 6);
    EXPECT_EQ(style(p)->ReadColor(SXDFillColor), grey);
  }
  ASSERT_NE(style(d), nullptr);
  EXPECT_EQ(style(d)->ReadLong(kLMTopicShape), MMan5TopicShapeCode(4));  // Hexagon
  EXPECT_EQ(style(d)->ReadColor(SXDFillColor), TK_COLOR::FromARGB(255, 0x44, 0x55, 0x66));
  // Styling the page's levels again, as a theme change does, keeps the topic's own values.
  view->ApplyLevelStylesToPage();
  EXPECT_EQ(style(d)->ReadLong(kLMTopicShape), MMan5TopicShapeCode(4));
  EXPECT_EQ(style(a)->ReadLong(kLMTopicShape), 6);
}

// Undoing the import's steps and doing them again gives the page back as the import left it:
// every topic with the look of its level or its own, and the page saves the same.
TEST(MMan5ImportedLooksTest, AnImportUndoneAndRedoneLooksAsItWasImported) {
  Imported c(StyledMap(), true);
  ASSERT_TRUE(c.ok);
  const std::string looks = Looks(c.m);
  const int32_t steps = c.m.Undo().GetUndoCount();
  ASSERT_GE(steps, 2);
  for (int32_t i = 0; i < steps; ++i) ASSERT_TRUE(c.m.Undo().Undo());
  for (int32_t i = 0; i < steps; ++i) ASSERT_TRUE(c.m.Undo().Redo());
  EXPECT_EQ(Looks(c.m), looks);
  EXPECT_EQ(SavedAndReopened(c.m), looks);
  // The second step alone, undone and done again, as well.
  ASSERT_TRUE(c.m.Undo().Undo());
  ASSERT_TRUE(c.m.Undo().Redo());
  EXPECT_EQ(Looks(c.m), looks);
}

// The branch lines of an imported map stand where the topics ended: laid after the topics took
// their looks (which resize them) and the arrangement placed them, laying one again moves
// nothing, at every level; and so they stand again after the import is undone and redone.
TEST(MMan5ImportedLooksTest, BranchLinesAreLaidWhereTheArrangedTopicsStand) {
  struct SLaid {
    SXPointD parent, child, origin, size;
    int32_t kind;
  };
  auto laid = [](const CLMTopicTail& line) {
    return SLaid{line.GetParentAnchor(), line.GetChildAnchor(), line.GetOrigin(), line.GetSize(),
                 line.GetKind()};
  };
  auto expectLaid = [&](MapEditDoc& m) {
    int32_t lines = 0;
    EachTopic(m, [&](ILMBranchPos* p, CLMTopicDrawing* d, CLMIdeoraViewController* view) {
      SCOPED_TRACE(Name(p));
      ASSERT_NE(d, nullptr);
      auto* line = dynamic_cast<CLMTopicTail*>(d->GetOwnTail());
      if (!line || !line->GetDestination()) return;
      ++lines;
      const SLaid before = laid(*line);
      view->GetDrawKernel()->GetContext()->BeginChange();
      line->UpdateGeometry(false);
      view->GetDrawKernel()->GetContext()->EndChange();
      const SLaid after = laid(*line);
      EXPECT_EQ(before.parent, after.parent);
      EXPECT_EQ(before.child, after.child);
      EXPECT_EQ(before.origin, after.origin);
      EXPECT_EQ(before.size, after.size);
      EXPECT_EQ(before.kind, after.kind);
    });
    EXPECT_GT(lines, 8);
  };
  {
    Imported c(StyledMap(), true);
    ASSERT_TRUE(c.ok);
    expectLaid(c.m);
  }
  Imported c(StyledMap(), true);
  ASSERT_TRUE(c.ok);
  const int32_t steps = c.m.Undo().GetUndoCount();
  ASSERT_GT(steps, 0);
  for (int32_t i = 0; i < steps; ++i) ASSERT_TRUE(c.m.Undo().Undo());
  for (int32_t i = 0; i < steps; ++i) ASSERT_TRUE(c.m.Undo().Redo());
  expectLaid(c.m);
}

}  // namespace

// Every topic of an imported map stands as a full update of its drawing lays it: its size,
// buttons, zones, picture and line, and the size its topic holds. The import lays each topic
// once its looks are given, and leaves out the updates that would lay it to the same size.
TEST(MMan5ImportedLooksTest, TopicsStandAsAFullUpdateLaysThem) {
  const std::pair<bool, bool> cases[] = {
      {true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& [styleGroup, shared] : cases) {
    SCOPED_TRACE(styleGroup ? "levels restyled by the map" : "levels as the page has them");
    SCOPED_TRACE(shared ? "through the import entry" : "each topic holding its values");
    Imported c(StyledMap(styleGroup), shared);
    ASSERT_TRUE(c.ok);
    CLMIdeoraViewController* view = c.m.Controller(c.m.Pages().back());
    ASSERT_NE(view, nullptr);
    CSXDrawKernel& drawings = *view->GetDrawKernel();
    int32_t topics = 0;
    EachTopic(c.m, [&](ILMBranchPos* p, CLMTopicDrawing* d, CLMIdeoraViewController*) {
      SCOPED_TRACE(Name(p));
      ASSERT_NE(d, nullptr);
      ++topics;
      const SLMSize size = p->GetBranch()->GetSize();
      EXPECT_EQ(d->GetSize(), (SXPointD{size.width, size.height}));
    });
    EXPECT_GT(topics, 10);
    const std::vector<uint8_t> imported = ideora::test::StoreKernel(drawings);
    c.m.Command([&] {
      drawings.GetContext()->BeginChange();
      EachTopic(c.m, [&](ILMBranchPos* p, CLMTopicDrawing* d, CLMIdeoraViewController* v) {
        v->UpdateTopicDrawing(d, p);
      });
      drawings.GetContext()->EndChange();
    });
    EXPECT_TRUE(ideora::test::StoreKernel(drawings) == imported);
  }
}
