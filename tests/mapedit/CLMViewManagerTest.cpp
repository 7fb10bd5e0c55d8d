#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/presets/CLMStylePresetManager.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "view/graphics/TKColor.h"
#include <sstream>
#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "outline/grid/CSXGridControlNode.h"
#include "outline/page/CLMGridControl.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

SXString U(const fs::path& p) {
  return SXFromUtf8(p.string());
}

struct Told : CLMPlatformDocumentListener {
  void OnDocumentNotification(int32_t first, int32_t second) override {
    pairs.emplace_back(first, second);
  }
  int32_t GetCurrentPageId() override { return -1; }
  std::vector<std::pair<int32_t, int32_t>> pairs;
};

TEST(ViewManagerTest, UndoingAPageAddReportsItGoneAndRedoBack) {
  MapEditDoc m;
  Told told;
  m.doc->SetPlatformListener(&told);
  ILPProject* page = m.doc->AddPage();
  const int32_t id = CLMViewManager::PageIdOf(page);
  ASSERT_NE(m.views->GetController(id), nullptr);
  EXPECT_EQ(m.views->GetPageIds(), std::vector<int32_t>{id});
  EXPECT_TRUE(told.pairs.empty());
  CLMIdeoraViewController* controller = m.views->GetController(id);
  m.Undo().Undo();
  EXPECT_EQ(m.views->GetController(id), nullptr);
  EXPECT_FALSE(controller->IsListening());
  EXPECT_EQ(told.pairs, (std::vector<std::pair<int32_t, int32_t>>{{id, 3}}));
  m.Undo().Redo();
  EXPECT_EQ(m.views->GetController(id), controller);
  EXPECT_TRUE(controller->IsListening());
  EXPECT_EQ(told.pairs.back(), std::make_pair(id, 1));
  // The view came back with its drawings, without a rebuild.
  EXPECT_NE(controller->FindTopicDrawing(m.Central(dynamic_cast<CLPProject*>(page))), nullptr);
  m.doc->SetPlatformListener(nullptr);
}

// A step that added a page and is cancelled, outright or from a level inside it, leaves the
// pages and their views as they were; the page's view outlives the revert's walk over its
// drawings.
TEST(ViewManagerTest, CancellingAStepThatAddedAPageLeavesThePagesAsTheyWere) {
  for (const bool inner : {false, true}) {
    SCOPED_TRACE(inner ? "inner cancel" : "cancel");
    MapEditDoc m;
    auto* first = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(first, nullptr);
    m.AddFinishedTopic(m.Central(first), u"Kept");
    const std::vector<int32_t> ids = m.views->GetPageIds();
    const std::string shown = DumpPage(*m.Controller(first));
    const bool couldUndo = m.Undo().CanUndo();
    m.Undo().BeginCommand(0);
    if (inner) m.Undo().BeginCommand(0);
    ILPProject* page = m.doc->AddPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(m.views->GetController(CLMViewManager::PageIdOf(page)), nullptr);
    m.AddFinishedTopic(m.Central(dynamic_cast<CLPProject*>(page)), u"Gone");
    m.Undo().CancelCommand();
    if (inner) m.Undo().EndCommand();
    EXPECT_EQ(m.views->GetPageIds(), ids);
    EXPECT_EQ(m.Pages(), std::vector<CLPProject*>{first});
    EXPECT_EQ(m.Undo().CanUndo(), couldUndo);
    EXPECT_EQ(DumpPage(*m.Controller(first)), shown);
    // The document goes on: a page added now comes and goes with its step.
    ILPProject* again = m.doc->AddPage();
    ASSERT_NE(m.views->GetController(CLMViewManager::PageIdOf(again)), nullptr);
    m.Undo().Undo();
    EXPECT_EQ(m.views->GetPageIds(), ids);
  }
}

TEST(ViewManagerTest, FirstPageIsTheDefault) {
  MapEditDoc m;
  ILPProject* first = m.doc->AddPage();
  m.doc->AddPage();
  EXPECT_EQ(m.views->GetController(-1), m.views->GetController(CLMViewManager::PageIdOf(first)));
  EXPECT_NE(m.views->GetDrawManager(-1), nullptr);
  EXPECT_EQ(CLMViewManager::Install(*m.doc), m.views);
}

class PageFileTest : public ::testing::Test {
 protected:
  // Two pages built through controller operations: topics, a relation, an attached drawing,
  // hand-set attributes, a style owner and a theme of the second page's own.
  void Build(MapEditDoc& m) {
    for (int i = 0; i < 2; ++i) {
      if (i == 1) {
        // The second page takes a theme of its own.
        CLMStylePresetManager* presets = m.doc->GetStylePresets();
        ASSERT_GE(presets->AddPreset(u"Second", 1, presets->GetCurrentPreset()->styles), 0);
      }
      auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
      ILMBranchPos* central = m.Central(page);
      ILMBranchPos* a = m.AddFinishedTopic(central, u"A" + SXFromUtf8(std::to_string(i)));
      ILMBranchPos* b = m.AddFinishedTopic(a, u"B" + SXFromUtf8(std::to_string(i)));
      m.Command([&] { m.Relations().AddRelation(central->GetBranch(), b->GetBranch()); });
      CLMIdeoraViewController* c = m.Controller(page);
      m.Undo().BeginCommand(0);
      c->GetDrawKernel()->GetContext()->BeginChange();
      CSXDDrawing* free = c->GetDrawManager()->CreateDrawing(&CSXDShapeDrawing::classID);
      free->SetOriginXY(300 + i, 40);
      CSXDStyle* own = c->GetDrawKernel()->GetStyles()->CreateStyleFrom(true, true);
      c->GetDrawKernel()->GetContext()->EndChange();
      c->AttachDrawing(a, free);
      c->RecordStyleAttribute(b, 286);
      c->RecordStyleAttribute(b, 291);
      c->RecordStyleOwner(own, b->GetBranch());
      m.Undo().EndCommand();
    }
  }

  static std::string PlainName(ILMBranch* branch) {
    return SXToUtf8(RtfToPlainText(SXStringView(branch->GetTask()->GetName())));
  }
  // Every link of every page by kernel ids and drawing texts.
  static std::string Links(MapEditDoc& m) {
    std::ostringstream out;
    for (CLPProject* page : m.Pages()) {
      CLMIdeoraViewController* c = m.Controller(page);
      out << "page " << CLMViewManager::PageIdOf(page) << "\n" << DumpPage(*c);
      const CLMIdeoraViewControllerProp* links = c->GetLinks();
      for (const auto& [p, entry] : links->attachments) {
        out << "attached to " << PlainName(p->GetBranch()) << " at " << entry.x << "," << entry.y
            << ":";
        for (CSXDDrawing* d : entry.drawings)
          out << " " << d->GetOrigin().x << (c->FindDrawingOwner(d) == p ? " owned" : " unowned");
        out << "\n";
      }
      for (const auto& [p, ids] : links->explicitAttributes) {
        out << "attributes of " << PlainName(p->GetBranch()) << ":";
        for (int32_t id : ids) out << " " << id;
        out << "\n";
      }
      for (const auto& [style, branch] : links->styleOwners)
        out << "style owned by " << PlainName(branch) << "\n";
      out << "theme " << c->GetCurrentPresetId() << " with " << c->GetLevelStyles().size()
          << " level styles\n";
    }
    return out.str();
  }

  // A page's map record and view state as item 420 writes them.
  static std::vector<uint8_t> MapBytes(CLMIdeoraViewController& c) {
    CSXArch ar(nullptr, 0, false);
    CSXObjectManager_RTTIObject* objects = c.GetDrawKernel()->GetObjectManager();
    objects->BeginStoreIds();
    objects->Serialize(ar);
    c.SerializeState(ar);
    objects->EndStoreIds();
    auto* file = dynamic_cast<CSXMemoryFile*>(ar.GetFile());
    const auto* b = static_cast<const uint8_t*>(file->GetBuffer());
    return std::vector<uint8_t>(b, b + file->GetPosition());
  }

  TempDir dir_;
};

TEST_F(PageFileTest, TwoPagesSaveAndReloadWithEveryLink) {
  MapEditDoc m;
  Build(m);
  const std::string before = Links(m);
  EXPECT_NE(before.find("attributes of B1: 286 291"), std::string::npos) << before;
  EXPECT_NE(before.find("row"), std::string::npos) << before;
  EXPECT_NE(m.Controller(m.Pages().back())->GetCurrentPresetId(),
            m.Controller(m.Pages().front())->GetCurrentPresetId());
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(m.doc->SaveToFile(U(path)));
  const std::vector<uint8_t> first = ReadWholeFile(path);

  MapEditDoc loaded;
  ASSERT_TRUE(loaded.doc->LoadFromFile(U(path)));
  EXPECT_EQ(Links(loaded), before);
  for (CLPProject* page : loaded.Pages())
    EXPECT_EQ(DumpPage(*loaded.Controller(page)),
              DumpRebuilt(*loaded.doc, page, loaded.Controller(page)));
  ASSERT_TRUE(loaded.doc->SaveToFile(U(path)));
  const std::vector<uint8_t> second = ReadWholeFile(path);
  const auto diff = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
  EXPECT_TRUE(diff.first == first.end() && diff.second == second.end())
      << "first difference at byte " << (diff.first - first.begin()) << " of " << first.size()
      << " / " << second.size();
  // A second round gives the links again.
  MapEditDoc again;
  ASSERT_TRUE(again.doc->LoadFromFile(U(path)));
  EXPECT_EQ(Links(again), before);
  // The loaded page keeps following the kernel.
  CLPProject* page = loaded.Pages().front();
  ILMBranchPos* added = loaded.AddFinishedTopic(loaded.Central(page), u"After load");
  EXPECT_NE(loaded.Controller(page)->FindTopicDrawing(added), nullptr);
  EXPECT_EQ(DumpPage(*loaded.Controller(page)),
            DumpRebuilt(*loaded.doc, page, loaded.Controller(page)));
}

// Opening a file keeps no history of its read, but must leave the document as loading it and
// clearing the history does: the same pages and links, the same bytes when saved, and edits that
// undo and redo as they do there.
TEST_F(PageFileTest, OpeningMatchesLoadingAndForgettingTheHistory) {
  MapEditDoc m;
  Build(m);
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(m.doc->SaveToFile(U(path)));
  const std::vector<uint8_t> saved = ReadWholeFile(path);

  MapEditDoc loaded;
  ASSERT_TRUE(loaded.doc->LoadFromFile(U(path)));
  loaded.doc->ClearUndo();
  MapEditDoc opened;
  ASSERT_TRUE(opened.doc->OpenFromFile(U(path)));
  EXPECT_FALSE(opened.Undo().CanUndo());
  EXPECT_FALSE(opened.Undo().CanRedo());
  auto same = [&](const char* when) {
    EXPECT_EQ(Links(opened), Links(loaded)) << when;
    for (size_t i = 0; i < opened.Pages().size(); ++i)
      EXPECT_EQ(DumpPage(*opened.Controller(opened.Pages()[i])),
                DumpPage(*loaded.Controller(loaded.Pages()[i])))
          << when;
  };
  // Saved where it was read: the file records its path.
  auto bytes = [&](MapEditDoc& d) {
    EXPECT_TRUE(d.doc->SaveToFile(U(path)));
    return ReadWholeFile(path);
  };
  same("opened");
  // The branch lines that join two topics, and how many of them rest: an open lays every line
  // again without waking one, and a save leaves them at rest.
  auto lines = [](MapEditDoc& d) {
    std::pair<int, int> n{0, 0};
    for (CLPProject* page : d.Pages()) {
      d.Controller(page)->GetDrawKernel()->GetObjectManager()->ForEachObject(
          [&](CSXObjectT<SXDClassID>* o) {
            auto* line = SXDCast<CLMTopicTail>(o);
            if (!line || !line->IsAlive() || line->IsDeleted() || !line->GetDestination()) return;
            ++n.first;
            if (line->IsAtRest()) ++n.second;
          });
    }
    return n;
  };
  EXPECT_EQ(lines(opened), std::make_pair(4, 4));
  EXPECT_EQ(lines(loaded), std::make_pair(4, 0));
  EXPECT_EQ(bytes(opened), saved);
  EXPECT_EQ(lines(opened), std::make_pair(4, 4));

  for (MapEditDoc* d : {&opened, &loaded}) {
    CLPProject* page = d->Pages().front();
    ILMBranchPos* added = d->AddFinishedTopic(d->Central(page), u"After open");
    d->RenameFinished(added, u"Renamed after open");
    d->RenameFinished(d->Central(page), u"Central renamed");
  }
  same("edited");
  const std::vector<uint8_t> edited = bytes(opened);
  EXPECT_EQ(bytes(loaded), edited);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(opened.Undo().Undo());
    ASSERT_TRUE(loaded.Undo().Undo());
  }
  EXPECT_FALSE(opened.Undo().CanUndo());
  same("undone");
  EXPECT_EQ(bytes(opened), bytes(loaded));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(opened.Undo().Redo());
    ASSERT_TRUE(loaded.Undo().Redo());
  }
  same("redone");
  EXPECT_EQ(bytes(opened), edited);
}

// An open keeps the layout a topic was stored with only while the topic is as its record holds
// and its stored text size is trusted: a file whose drawings disagree with the map or with the
// measured texts opens laid out as a plain load lays it.
TEST_F(PageFileTest, TopicsThatDisagreeWithTheirRecordOpenLaidOutAsLoaded) {
  struct SCase {
    const char* name;
    // Makes the first page's first topic disagree with what it stores, before the save.
    void (*spoil)(MapEditDoc& m, ILMBranchPos* topic, CLMTopicDrawing* drawing);
  };
  const SCase cases[] = {
      {"renamed while its page did not hear",
       [](MapEditDoc& m, ILMBranchPos* topic, CLMTopicDrawing*) {
         CLMIdeoraViewController* c = m.ControllerOf(topic);
         c->SetListening(false);
         m.Command(
             [&] { topic->GetBranch()->GetTask()->SetName(u"A much longer name than before"); });
         c->SetListening(true);
       }},
      {"stored with a text size the texts do not measure",
       [](MapEditDoc& m, ILMBranchPos* topic, CLMTopicDrawing* drawing) {
         CSXDContextBase* context = m.ControllerOf(topic)->GetDrawKernel()->GetContext();
         m.Undo().BeginCommand(0);
         context->BeginChange();
         drawing->MutableTopicFields()->textSize = {400.0, 90.0};
         drawing->TrustStoredTextSize();
         drawing->RefreshLayout();
         context->EndChange();
         m.Undo().EndCommand();
       }},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    MapEditDoc m;
    Build(m);
    CLPProject* page = m.Pages().front();
    ILMBranchPos* topic = m.Central(page)->GetChildBranchPos(0);
    auto* drawing = dynamic_cast<CLMTopicDrawing*>(m.Controller(page)->FindTopicDrawing(topic));
    ASSERT_NE(drawing, nullptr);
    k.spoil(m, topic, drawing);
    const SXPointD spoilt = drawing->GetSize();
    const fs::path path = dir_.file("spoilt.qvid");
    ASSERT_TRUE(m.doc->SaveToFile(U(path)));

    MapEditDoc loaded;
    ASSERT_TRUE(loaded.doc->LoadFromFile(U(path)));
    MapEditDoc opened;
    ASSERT_TRUE(opened.doc->OpenFromFile(U(path)));
    for (size_t i = 0; i < opened.Pages().size(); ++i)
      EXPECT_EQ(DumpPage(*opened.Controller(opened.Pages()[i])),
                DumpPage(*loaded.Controller(loaded.Pages()[i])));
    // The topic is laid out anew, not as stored.
    CLPProject* first = opened.Pages().front();
    auto* reopened = dynamic_cast<CLMTopicDrawing*>(
        opened.Controller(first)->FindTopicDrawing(opened.Central(first)->GetChildBranchPos(0)));
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened->GetSize(), spoilt);
    // Its outline row shows the topic's name, whatever the row was stored with.
    ILMBranchPos* placed = opened.Central(first)->GetChildBranchPos(0);
    CSXGridControlNode* node = opened.Controller(first)->FindGridRow(placed);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->CSXGridControlRowContainer::GetRow()->GetCellText(CLMGridControl::kTopicColumn),
              placed->GetBranch()->GetTask()->GetName());
  }
}

// Topics moved while their page did not hear are stored where they stood before; opened, each
// drawing stands where its topic does, whether the topic stands against a moved parent, moved
// itself beside a sibling that did not, or stands alone.
TEST_F(PageFileTest, TopicsMovedUnheardOpenWhereTheirTopicsStand) {
  struct SCase {
    const char* name;
    // Path of child indexes from the central topic to the topic moved.
    std::vector<int32_t> moved;
  };
  const SCase cases[] = {
      {"a main topic and the sub-topics standing against it", {0}},
      {"a sub-topic beside one that stays", {0, 1}},
      {"the last sub-topic of a sub-topic", {0, 0, 1}},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    MapEditDoc m;
    Build(m);
    CLPProject* page = m.Pages().front();
    ILMBranchPos* central = m.Central(page);
    // Two sub-topics under the first one and two under its first: siblings share a parent.
    ILMBranchPos* a = central->GetChildBranchPos(0);
    m.AddFinishedTopic(a, u"B2");
    ILMBranchPos* b = a->GetChildBranchPos(0);
    m.AddFinishedTopic(b, u"C1");
    m.AddFinishedTopic(b, u"C2");
    ILMBranchPos* topic = central;
    for (int32_t i : k.moved) topic = topic->GetChildBranchPos(i);
    ASSERT_NE(topic, nullptr);
    CLMIdeoraViewController* c = m.Controller(page);
    c->SetListening(false);
    const SLMPoint was = topic->GetPosition();
    m.Command([&] { topic->MoveTo(was.x + 40.0, was.y + 25.0); });
    c->SetListening(true);
    const fs::path path = dir_.file("moved.qvid");
    ASSERT_TRUE(m.doc->SaveToFile(U(path)));

    MapEditDoc opened;
    ASSERT_TRUE(opened.doc->OpenFromFile(U(path)));
    CLPProject* first = opened.Pages().front();
    CLMIdeoraViewController* oc = opened.Controller(first);
    size_t checked = 0;
    std::vector<ILMBranchPos*> walk{opened.Central(first)};
    while (!walk.empty()) {
      ILMBranchPos* p = walk.back();
      walk.pop_back();
      for (int32_t i = 0; i < p->GetChildCount(); ++i) walk.push_back(p->GetChildBranchPos(i));
      auto* d = dynamic_cast<CLMTopicDrawing*>(oc->FindTopicDrawing(p));
      ASSERT_NE(d, nullptr);
      const SLMPoint at = p->GetPosition();
      EXPECT_EQ(d->GetOrigin().x, at.x) << SXToUtf8(p->GetBranch()->GetTask()->GetName());
      EXPECT_EQ(d->GetOrigin().y, at.y) << SXToUtf8(p->GetBranch()->GetTask()->GetName());
      ++checked;
    }
    EXPECT_EQ(checked, 6u);
  }
}

// A document opened for a window counts its first page for looking up by place from the load
// on, instead of a union that the first look-up would count again; what it counts and finds is
// the same, and the pages no window shows yet keep the plain union.
TEST_F(PageFileTest, FirstPageShownIsCountedForLookUpsFromTheOpen) {
  MapEditDoc m;
  Build(m);
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(m.doc->SaveToFile(U(path)));
  MapEditDoc plain;
  ASSERT_TRUE(plain.doc->OpenFromFile(U(path)));
  MapEditDoc shown;
  shown.views->ExpectFirstPageShown();
  ASSERT_TRUE(shown.doc->OpenFromFile(U(path)));
  ASSERT_EQ(shown.Pages().size(), plain.Pages().size());
  ASSERT_GE(shown.Pages().size(), 2u);
  for (size_t i = 0; i < shown.Pages().size(); ++i) {
    CSXDDrawManager* told = shown.Controller(shown.Pages()[i])->GetDrawManager();
    CSXDDrawManager* untold = plain.Controller(plain.Pages()[i])->GetDrawManager();
    EXPECT_EQ(told->KeepsExtentTrees(), i == 0) << "page " << i;
    EXPECT_FALSE(untold->KeepsExtentTrees()) << "page " << i;
    const SXRectD bounds = untold->GetKeptContentBounds();
    EXPECT_EQ(told->GetKeptContentBounds(), bounds) << "page " << i;
    EXPECT_EQ(bounds, untold->GetContentBounds(false)) << "page " << i;
    // The same drawings are found near any place, in the same order.
    const SXRectD areas[] = {
        bounds,
        {bounds.left, bounds.top, bounds.left + 1, bounds.top + 1},
        {bounds.right + 500, bounds.bottom + 500, bounds.right + 600, bounds.bottom + 600}};
    for (const SXRectD& area : areas) {
      std::vector<CSXDDrawing*> a;
      std::vector<CSXDDrawing*> b;
      ASSERT_TRUE(told->CollectNear(area, a));
      ASSERT_TRUE(untold->CollectNear(area, b));
      ASSERT_EQ(a.size(), b.size()) << "page " << i;
      for (size_t k = 0; k < a.size(); ++k)
        EXPECT_EQ(a[k]->GetOrigin(), b[k]->GetOrigin()) << "page " << i << " drawing " << k;
    }
  }
  // Saved again, the two give the same bytes.
  const fs::path again = dir_.file("again.qvid");
  ASSERT_TRUE(shown.doc->SaveToFile(U(again)));
  const std::vector<uint8_t> told = ReadWholeFile(again);
  ASSERT_TRUE(plain.doc->SaveToFile(U(again)));
  EXPECT_EQ(told, ReadWholeFile(again));
}

TEST_F(PageFileTest, DamagedPageViewsLeaveTheDocumentAsItWas) {
  MapEditDoc m;
  Build(m);
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(m.doc->SaveToFile(U(path)));
  const std::vector<uint8_t> bytes = ReadWholeFile(path);

  MapEditDoc target;
  target.doc->AddPage();
  const std::string before = Links(target);
  const fs::path cut = dir_.file("cut.qvid");
  // Truncations all through the file, the page views included.
  for (size_t size = 16; size < bytes.size(); size += std::max<size_t>(1, bytes.size() / 97)) {
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    ASSERT_FALSE(target.doc->LoadFromFile(U(cut))) << size;
    ASSERT_EQ(Links(target), before) << size;
  }
}

// The background of a page: a payload is read and dropped with its kind, so that the page is
// written back as a page without background that reads again.
TEST(PageStateTest, BackgroundPayloadIsDroppedWithItsKind) {
  MapEditDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  CLMIdeoraViewController* c = m.Controller(page);
  auto store = [&] {
    CSXArch ar(nullptr, 0, false);
    c->SerializeState(ar);
    auto* file = dynamic_cast<CSXMemoryFile*>(ar.GetFile());
    const auto* b = static_cast<const uint8_t*>(file->GetBuffer());
    return std::vector<uint8_t>(b, b + file->GetPosition());
  };
  const std::vector<uint8_t> plain = store();
  ASSERT_GE(plain.size(), 20u);
  const std::vector<uint8_t> head(plain.begin(), plain.end() - 20);
  struct Case {
    int32_t kind;
    std::vector<int32_t> payload;
    bool accepted;
  };
  const Case cases[] = {{2, {1}, true}, {3, {}, true}, {7, {}, false}, {-1, {}, false}};
  for (const Case& k : cases) {
    std::vector<uint8_t> bytes = head;
    auto put = [&](int32_t v) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(k.kind);
    for (int32_t v : k.payload) put(v);
    if (k.kind == 3) {
      // A colour record as the colour writes it.
      CSXArch colour(nullptr, 0, false);
      TK_COLOR().Serialize(colour);
      auto* file = dynamic_cast<CSXMemoryFile*>(colour.GetFile());
      const auto* b = static_cast<const uint8_t*>(file->GetBuffer());
      bytes.insert(bytes.end(), b, b + file->GetPosition());
    }
    for (int i = 0; i < 4; ++i) put(0);
    CSXArch ar(bytes.data(), bytes.size(), true);
    EXPECT_EQ(c->SerializeState(ar), k.accepted) << k.kind;
    EXPECT_EQ(store(), plain) << k.kind;
  }
}

}  // namespace
}  // namespace ideora::test

namespace ideora::test {
namespace {

TEST(ViewManagerTest, PagesThereBeforeInstallingAreDrawn) {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  auto* page = dynamic_cast<CLPProject*>(doc->AddPage());
  CLMViewManager* views = CLMViewManager::Install(*doc);
  CLMIdeoraViewController* c = views->GetController(CLMViewManager::PageIdOf(page));
  ASSERT_NE(c, nullptr);
  auto* branches =
      GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
  EXPECT_NE(c->FindTopicDrawing(branches->GetRootBranchPos(page)), nullptr);
}

}  // namespace
}  // namespace ideora::test
