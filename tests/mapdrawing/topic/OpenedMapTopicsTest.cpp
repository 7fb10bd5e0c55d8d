// The topic drawings of a map opened as a document: they rest once the open has read them, what
// the view reads of where they stand leaves them at rest, every other read answers as of topics
// awake, and the opened map stores, steps, undoes and redoes as the same bytes loaded plainly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace {

using ideora::test::BytesDifference;
using ideora::test::DescribeZone;
using ideora::test::StoreCompactKernel;
using ideora::test::StoreReadBack;
using ideora::test::TopicKernel;

constexpr size_t kTopics = 6;

// A root with sub-topics two levels deep, texts of two lengths (two share a layout), one topic
// with a style of its own and symbols, one placed against the root and moved with it since, all
// laid with their text zones.
std::vector<uint8_t> MapBytes() {
  TopicKernel k;
  CLMTopicDrawing* root = k.NewTopic(0, 0, 140, 60);
  CLMTopicDrawing* a = k.NewTopic(300, -80, 120, 50);
  CLMTopicDrawing* b = k.NewTopic(300, 120, 100, 40);
  CLMTopicDrawing* c = k.NewTopic(-260, 30, 90, 30);
  CLMTopicDrawing* d = k.NewTopic(520, -140, 80, 30);
  CLMTopicDrawing* e = k.NewTopic(520, -40, 80, 30);
  k.Link(root, a);
  k.Link(root, b);
  k.Link(root, c);
  k.Link(a, d);
  k.Link(a, e);
  k.Step([&] {
    root->SetText(SXString(u"Central topic"));
    a->SetText(SXString(u"Topic 1"));
    b->SetText(SXString(u"Topic 2"));
    c->SetText(SXString(u"A longer topic text that wraps"));
    d->SetText(SXString(u"Sub 1"));
    e->SetText(SXString(u"Sub 2"));
    c->SetSymbolIds({3, 7});
    c->UpdateSymbolZones();
  });
  // Layouts as a size calculator stores them: d and e share one.
  k.Step([&] {
    double n = 1;
    for (CLMTopicDrawing* t : {root, a, b, c, d, e}) {
      const double w = t == e ? 4 : n++;
      CLMTopicDrawing::Layout l;
      l.textSize = {40 + w, 17};
      l.box = SXRectD(20, 20 + w / 4, 60 + w, 37 + w / 4);
      l.numberOffset = {0, 17 + w};
      l.symbolStripOffset = {w, -3};
      l.pictureOffset = {w / 8, 0.5};
      l.textOffset = {w / 2, 0.25};
      t->StoreLayout(l);
    }
  });
  k.SetLong(b, kLMTopicShape, 4);
  // Laid as a view lays its topics: each gets its text zone.
  k.Step([&] {
    for (CLMTopicDrawing* t : {root, a, b, c, d, e}) t->RefreshLayout();
  });
  k.Step([&] { e->PlaceAgainst(a); });
  k.Step([&] {
    for (CLMTopicDrawing* t : {a, b, c, d, e})
      SXDCast<CLMTopicTail>(t->GetOwnTail())->UpdateGeometry(false);
  });
  // Carries e and its line along unheard: the file holds them where they went.
  k.Step([&] { a->Offset({7.25, -3.5}); });
  return StoreReadBack(*k.kernel);
}

// The bytes loaded into a new page, as a document opens them (the load starts the history and
// the open settles into it) or plainly (the load is a step of its own).
struct LoadedMap : TopicKernel {
  // inOpen: what the rest of the open does to the topics it read, before the view lays them.
  LoadedMap(const std::vector<uint8_t>& bytes, bool opened,
            const std::function<void(LoadedMap&)>& inOpen = {}) {
    Step([&] {
      if (opened) undo.MakeStepBaseline();
      loaded = SXLoadFromBytes(
          bytes, [&](CSXArch& ar) { return kernel->GetObjectManager()->Serialize(ar); });
      restingAfterRead = Resting();
      if (inOpen) inOpen(*this);
      // As the view lays a page it read: every sub-topic placed against its parent, and its
      // line laid.
      {
        CLMTopicTail::CLayOnce once;
        for (CLMTopicDrawing* t : Topics()) {
          auto* line = SXDCast<CLMTopicTail>(t->GetOwnTail());
          if (!line || !line->GetDestination()) continue;
          t->Place(line->GetDestination());
          line->RequestGeometry();
        }
      }
      restingAfterLay = Resting();
    });
  }
  std::vector<CLMTopicDrawing*> Topics() {
    std::vector<CLMTopicDrawing*> all;
    kernel->GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
      if (auto* t = SXDCast<CLMTopicDrawing>(o); t && t->IsAlive() && !t->IsDeleted())
        all.push_back(t);
    });
    return all;
  }
  CLMTopicDrawing* Topic(size_t i) { return Topics().at(i); }
  std::vector<bool> Resting() {
    std::vector<bool> resting;
    for (CLMTopicDrawing* t : Topics()) resting.push_back(t->IsAtRest());
    return resting;
  }
  std::vector<uint8_t> Bytes() { return StoreCompactKernel(*kernel); }
  bool loaded = false;
  std::vector<bool> restingAfterRead;
  std::vector<bool> restingAfterLay;
};

std::string Text(const SXRectD& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom) + ";";
}

std::string Text(const SXPointD& p) {
  return std::to_string(p.x) + "," + std::to_string(p.y) + ";";
}

// The centre, corners and edges of every topic.
std::vector<SXPointD> PointsOf(LoadedMap& m) {
  std::vector<SXPointD> points;
  for (CLMTopicDrawing* t : m.Topics()) {
    const SXRectD r = t->GetBounds();
    for (double fx : {0.0, 0.1, 0.5, 0.9, 1.0})
      for (double fy : {0.0, 0.5, 1.0})
        points.push_back({r.left + fx * (r.right - r.left), r.top + fy * (r.bottom - r.top)});
  }
  return points;
}

// Where every topic stands and what it is placed against: what a page lays and invalidates by.
std::string ReadPlaces(LoadedMap& m) {
  std::string out;
  for (CLMTopicDrawing* t : m.Topics()) {
    out += Text(t->GetBounds()) + Text(t->GetOrigin()) + Text(t->GetSize()) +
           Text(t->GetPosition()) + Text(t->GetPlacementShift()) + Text(t->GetStoredOrigin());
    out += DescribeZone(t->GetPlacementAnchor()) + ";" +
           DescribeZone(SXDCast<CSXDActiveZone>(t->GetParent())) + ";";
    out += std::to_string(t->GetAngle()) + std::to_string(t->IsVisible()) +
           std::to_string(t->IsActive()) + std::to_string(t->GetTag()) +
           std::to_string(t->GetChildCount()) + DescribeZone(t->GetChild(0)) + ";";
  }
  return out;
}

struct SViewQuery {
  const char* name;
  std::function<std::string(LoadedMap&)> ask;
  bool keepsRest;  // the topics stay at rest through it
};

const SViewQuery kViewQueries[] = {
    {"where the topics stand", ReadPlaces, true},
    {"what the lines read of their topics",
     [](LoadedMap& m) {
       std::string out;
       for (CLMTopicDrawing* t : m.Topics()) {
         auto* line = SXDCast<CLMTopicTail>(t->GetOwnTail());
         if (!line) continue;
         out += Text(line->GetBounds()) + Text(line->GetPlacementShift());
         out += DescribeZone(line->GetSource()) + DescribeZone(line->GetDestination()) + ";";
       }
       return out;
     },
     false},
    {"invalidate every topic",
     [](LoadedMap& m) {
       for (CLMTopicDrawing* t : m.Topics()) t->InvalidateAll();
       return std::string();
     },
     true},
    {"paint to a bitmap",
     [](LoadedMap& m) {
       TKBMContext bitmap;
       bitmap.Create(900, 400);
       m.dm->DrawToBitmap(bitmap, SXRectD(-300, -200, 600, 200), false, nullptr, nullptr, nullptr,
                          0);
       const uint8_t* p = bitmap.GetPixels();
       return std::string(p, p + size_t{900} * 400 * 4);
     },
     true},
    {"hit-test over the topics",
     [](LoadedMap& m) {
       std::string out;
       for (const SXPointD& p : PointsOf(m)) out += DescribeZone(m.dm->HitTest(p)) + ";";
       for (CLMTopicDrawing* t : m.Topics())
         for (const SXPointD& p : PointsOf(m)) out += DescribeZone(t->HitTest(p)) + ";";
       return out;
     },
     false},
    {"move the mouse over the map",
     [](LoadedMap& m) {
       for (const SXPointD& p : PointsOf(m)) {
         m.dm->OnMouseMove(p.x, p.y, 0, 0);
         m.dm->OnMouseMove(p.x, p.y, 0, 0);
       }
       return DescribeZone(m.dm->GetHotDrawing());
     },
     false},
    {"collect the zones in the page",
     [](LoadedMap& m) {
       SXDZoneList zones;
       m.dm->CollectInRect(zones, {-1e4, -1e4, 1e4, 1e4});
       std::string out;
       for (CSXDActiveZone* z : zones) out += DescribeZone(z) + ";";
       return out;
     },
     false},
    {"what the open reads to bind and lay the topics",
     [](LoadedMap& m) {
       std::string out;
       for (CLMTopicDrawing* t : m.Topics()) {
         CLMTopicDrawing::StoredText stored;
         if (!t->ReadStoredText(stored)) return std::string("unread");
         const SLMTopicExtraFields& x = *stored.extras;
         out += std::string(stored.text.begin(), stored.text.end()) + ";" + Text(stored.textSize) +
                Text(x.numberSize) + std::to_string(x.textWidth) + std::to_string(x.requestedWrap) +
                ";";
         const SLMTopicBranchFields& b = t->ReadBranch();
         out += std::to_string(b.childLines.size()) + DescribeZone(b.expandButton.Get()) +
                std::to_string(b.spreadMax[0]) + std::to_string(b.spreadMin[3]) + ";";
         out += std::to_string(t->ReadExtras().optionA) + std::to_string(t->GetTopicOptionB()) +
                std::to_string(t->GetPictureId()) + std::to_string(t->GetShapePictureId()) +
                std::to_string(t->GetTextWidth()) + std::to_string(t->GetSymbolIds().size()) +
                std::to_string(t->IsExpanded()) + std::to_string(t->GetChildTails().size()) +
                std::to_string(t->HasPlacedDrawings()) + ";";
         const SXPointD c = t->GetPosition();
         out += std::to_string(t->GetSpreadRatio(c, {c.x + 40, c.y - 25})) +
                std::to_string(t->GetSpreadRatio(c, {c.x - 40, c.y + 25})) + ";";
         auto* line = SXDCast<CLMTopicTail>(t->GetOwnTail());
         auto* parent = line ? SXDCast<CLMTopicDrawing>(line->GetDestination()) : nullptr;
         int32_t kind = -1;
         SXPointD at;
         if (parent && parent->GetChildAttachPoint(t, kind, at))
           out += std::to_string(kind) + Text(at);
         out += ";";
       }
       return out;
     },
     true},
    {"what a topic reads",
     [](LoadedMap& m) {
       std::string out;
       for (CLMTopicDrawing* t : m.Topics()) {
         const SXString& text = t->GetTopicText();
         out += std::string(text.begin(), text.end()) + ";" + Text(t->GetBoxRect());
         out += std::to_string(t->GetTextWidth()) + std::to_string(t->GetTopicOptionA()) +
                std::to_string(t->GetTopicOptionB()) + std::to_string(t->GetPictureId()) +
                std::to_string(t->GetSymbolIds().size()) + std::to_string(t->IsExpanded()) +
                std::to_string(t->GetChildTails().size()) + std::to_string(t->GetTopicShape()) +
                std::to_string(t->GetTextLength()) + ";";
         out += DescribeZone(t->GetTextZone()) + DescribeZone(t->GetOwnTail()) +
                DescribeZone(t->GetPictureDrawing()) + DescribeZone(t->GetParentTopicDrawing()) +
                std::to_string(t->GetStyle(false) ? t->GetStyle(false)->GetID() : -1) + ";";
       }
       return out;
     },
     false},
};

TEST(OpenedMapTopics, RestOnceTheOpenSettlesAndAnswerAsTopicsAwake) {
  const std::vector<uint8_t> bytes = MapBytes();
  ASSERT_FALSE(bytes.empty());
  const std::vector<bool> all(kTopics, true);
  const std::vector<bool> none(kTopics, false);
  for (const SViewQuery& query : kViewQueries) {
    SCOPED_TRACE(query.name);
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    // At rest from the end of the read on, in the open's own step.
    ASSERT_EQ(opened.restingAfterRead, all);
    ASSERT_EQ(plain.restingAfterRead, none);
    // Placed against their parents in the open, they stay at rest.
    EXPECT_EQ(opened.restingAfterLay, all);
    ASSERT_EQ(opened.Resting(), all);
    ASSERT_EQ(plain.Resting(), none);
    // Storing reads them and leaves them at rest.
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
    ASSERT_EQ(opened.Resting(), all);
    EXPECT_EQ(query.ask(opened), query.ask(plain));
    if (query.keepsRest) {
      EXPECT_EQ(opened.Resting(), all);
    }
    EXPECT_EQ(query.ask(opened), query.ask(plain));
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
    EXPECT_FALSE(opened.undo.CanUndo());
  }
}

// The layout a topic holds, as a size calculator would store it again.
CLMTopicDrawing::Layout StoredLayoutOf(const CLMTopicDrawing& t) {
  CLMTopicDrawing::LaidPlaces laid;
  EXPECT_TRUE(t.ReadLaidPlaces(laid));
  const SLMTopicExtraFields& x = t.ReadExtras();
  CLMTopicDrawing::Layout l;
  l.numberSize = x.numberSize;
  l.symbolStripSize = x.symbolStripSize;
  l.textSize = laid.textSize;
  l.box = laid.box;
  l.numberOffset = laid.numberOffset;
  l.symbolStripOffset = laid.symbolStripOffset;
  l.pictureOffset = laid.pictureOffset;
  l.textOffset = laid.textOffset;
  l.numberText = x.numberText;
  return l;
}

// What the rest of an open writes into topics it read at rest: the edit binding goes into what
// they keep; a real change wakes a topic, which rests again at once. Both store, place, step,
// undo and redo as the same writes into the map loaded plainly.
struct SOpenWrite {
  const char* name;
  std::function<void(LoadedMap&)> write;
};

const SOpenWrite kOpenWrites[] = {
    {"bind the topics' edit data",
     [](LoadedMap& m) {
       for (CLMTopicDrawing* t : m.Topics()) t->SetEditData(m.Topic(0));
     }},
    {"store a layout that differs from the file's",
     [](LoadedMap& m) {
       CLMTopicDrawing::Layout l;
       l.textSize = {70, 34};
       l.box = SXRectD(10, 12, 80, 46);
       l.textOffset = {3, 2.5};
       l.numberText = SXString(u"1.2");
       l.numberSize = {12, 9};
       m.Topic(3)->StoreLayout(l);
       m.Topic(3)->RestAgainWhileOpening();
     }},
    {"change a text and lay the topic",
     [](LoadedMap& m) {
       m.Topic(4)->SetText(SXString(u"Changed while opening"));
       m.Topic(4)->RefreshLayout();
       m.Topic(4)->RestAgainWhileOpening();
     }},
    {"lay every topic again as it is stored",
     [](LoadedMap& m) {
       // No topic wakes: what the lay reads and would write is what each keeps.
       for (CLMTopicDrawing* t : m.Topics()) {
         t->StoreLayout(StoredLayoutOf(*t));
         t->SetSymbolIds(t->GetSymbolIds());
         t->RefreshLayout();
         EXPECT_FALSE(t->Place(t->GetPlacementAnchor()));
       }
     }},
    {"store layouts that differ from the file's in one value each",
     [](LoadedMap& m) {
       const std::function<void(CLMTopicDrawing::Layout&)> changes[] = {
           [](CLMTopicDrawing::Layout& l) { l.textSize.y += 0.5; },
           [](CLMTopicDrawing::Layout& l) { l.box.right += 2; },
           [](CLMTopicDrawing::Layout& l) { l.symbolStripOffset.x = -l.symbolStripOffset.x; },
           [](CLMTopicDrawing::Layout& l) { l.numberText = SXString(u"2.1"); },
           [](CLMTopicDrawing::Layout& l) {
             l.numberSize = {11, 8};
           },
           [](CLMTopicDrawing::Layout& l) { l.pictureOffset.y += 1; },
       };
       for (size_t i = 0; i < std::size(changes); ++i) {
         CLMTopicDrawing* t = m.Topic(i);
         CLMTopicDrawing::Layout l = StoredLayoutOf(*t);
         changes[i](l);
         ASSERT_FALSE(t->IsLayoutStored(l)) << i;
         t->StoreLayout(l);
         EXPECT_TRUE(t->IsLayoutStored(l)) << i;
         t->RestAgainWhileOpening();
         EXPECT_TRUE(t->IsLayoutStored(l)) << i;
       }
     }},
    {"show the expand button of a leaf and collapse it",
     [](LoadedMap& m) {
       m.Topic(5)->ShowExpandButton(true);
       m.Topic(5)->SetExpanded(false);
       m.Topic(5)->RestAgainWhileOpening();
     }},
};

TEST(OpenedMapTopics, WritesOfTheOpenKeepToTheRestOrWakeAndRestAgain) {
  const std::vector<uint8_t> bytes = MapBytes();
  ASSERT_FALSE(bytes.empty());
  for (const SOpenWrite& w : kOpenWrites) {
    SCOPED_TRACE(w.name);
    std::vector<bool> restingAfterWrite;
    LoadedMap opened(bytes, true, [&](LoadedMap& m) {
      w.write(m);
      restingAfterWrite = m.Resting();
    });
    LoadedMap plain(bytes, false, w.write);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    EXPECT_EQ(restingAfterWrite, std::vector<bool>(kTopics, true));
    ASSERT_EQ(opened.Resting(), std::vector<bool>(kTopics, true));
    EXPECT_FALSE(opened.undo.CanUndo());
    for (size_t i = 0; i < kTopics; ++i)
      EXPECT_EQ(opened.Topic(i)->GetEditData() == opened.Topic(0),
                plain.Topic(i)->GetEditData() == plain.Topic(0))
          << i;
    EXPECT_EQ(ReadPlaces(opened), ReadPlaces(plain));
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
    // A step wakes the topic the open wrote into from what it kept.
    StepUndoRedoAlike<LoadedMap>(
        opened, plain,
        [](LoadedMap& m) {
          m.Topic(3)->SetText(SXString(u"Edited after the open"));
          m.Topic(5)->Offset({4.5, 2});
        },
        true, [&] { EXPECT_EQ(ReadPlaces(opened), ReadPlaces(plain)); });
    for (size_t i = 0; i < kTopics; ++i)
      EXPECT_EQ(opened.Topic(i)->GetEditData() == opened.Topic(0),
                plain.Topic(i)->GetEditData() == plain.Topic(0))
          << i;
  }
}

// What a user step does to the topics; the plain load is a step of its own, and only the user's
// step is undone and redone.
struct STopicStep {
  const char* name;
  std::function<void(LoadedMap&)> step;
};

const STopicStep kTopicSteps[] = {
    {"edit a topic's text", [](LoadedMap& m) { m.Topic(2)->SetText(SXString(u"Edited text")); }},
    {"resize a topic",
     [](LoadedMap& m) {
       m.Topic(1)->SetSize({210, 75});
     }},
    {"change the wrap width", [](LoadedMap& m) { m.Topic(3)->SetTextWidthWhole(60); }},
    {"move a topic (its sub-topics and lines follow)",
     [](LoadedMap& m) {
       CLMTopicTail::CLayOnce once;
       m.Topic(1)->Offset({13.5, -4.25});
     }},
    {"move the root",
     [](LoadedMap& m) {
       m.Topic(0)->Offset({-9.5, 6});
     }},
    {"change a topic's shape",
     [](LoadedMap& m) {
       CSXDStyle* own = m.Topic(4)->MakeOwnStyle();
       auto* a = dynamic_cast<ISXStyleAttribVariant*>(own->GetAttrib(kLMTopicShape, true, true));
       if (!a) {
         a = dynamic_cast<ISXStyleAttribVariant*>(
             own->AddAttrib(kLMTopicShape, &CSXDStyleAttribVariant::classID));
       }
       a->SetLong(5);
       m.Topic(4)->RefreshLayout();
     }},
    {"set symbols",
     [](LoadedMap& m) {
       m.Topic(5)->SetSymbolIds({1});
       m.Topic(5)->UpdateSymbolZones();
       m.Topic(5)->RefreshLayout();
     }},
    {"hide a topic", [](LoadedMap& m) { m.Topic(5)->Hide(); }},
    {"delete a topic", [](LoadedMap& m) { m.Topic(4)->Delete(); }},
    {"clone a topic", [](LoadedMap& m) { m.dm->AddDrawing(m.Topic(3)->Clone()); }},
};

TEST(OpenedMapTopics, StepsUndoAndRedoStoreAsOnTheMapLoadedPlainly) {
  const std::vector<uint8_t> bytes = MapBytes();
  ASSERT_FALSE(bytes.empty());
  for (const STopicStep& s : kTopicSteps) {
    SCOPED_TRACE(s.name);
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    // The place read first, as a page does before the user does anything.
    EXPECT_EQ(ReadPlaces(opened), ReadPlaces(plain));
    ASSERT_EQ(opened.Resting(), std::vector<bool>(kTopics, true));
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
    StepUndoRedoAlike<LoadedMap>(opened, plain, s.step, true,
                                 [&] { EXPECT_EQ(ReadPlaces(opened), ReadPlaces(plain)); });
  }
}

// A chain of topics deeper than a walk keeps in one go, each a child of the one before at an
// uneven offset, the root moved since: every topic read at rest stands exactly where the same
// topic read awake does, whatever the depth.
TEST(OpenedMapTopics, ADeepChainAtRestStandsWhereItStandsAwake) {
  std::vector<uint8_t> bytes;
  {
    TopicKernel k;
    std::vector<CLMTopicDrawing*> chain{k.NewTopic(0, 0, 140, 60)};
    for (int i = 1; i < 45; ++i) {
      chain.push_back(k.NewTopic(37.3 * i, 0.1 * i * i - 11.7 * i, 80 + i % 5, 30));
      k.Link(chain[chain.size() - 2], chain.back());
    }
    k.Step([&] {
      for (size_t i = 1; i < chain.size(); ++i) chain[i]->PlaceAgainst(chain[i - 1]);
    });
    k.Step([&] { chain.front()->Offset({3.1, -0.7}); });
    bytes = StoreReadBack(*k.kernel);
  }
  ASSERT_FALSE(bytes.empty());
  LoadedMap opened(bytes, true);
  LoadedMap plain(bytes, false);
  ASSERT_TRUE(opened.loaded && plain.loaded);
  const std::vector<CLMTopicDrawing*> atRest = opened.Topics();
  const std::vector<CLMTopicDrawing*> awake = plain.Topics();
  ASSERT_EQ(atRest.size(), 45u);
  ASSERT_EQ(awake.size(), atRest.size());
  for (size_t i = 0; i < atRest.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(atRest[i]->IsAtRest());
    ASSERT_FALSE(awake[i]->IsAtRest());
    const SXPointD a = atRest[i]->GetPlacedOrigin();
    const SXPointD b = awake[i]->GetPlacedOrigin();
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
  }
  EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
}

// A tree four levels deep, each sub-topic placed against its parent at an uneven offset: the
// places of the anchors read at rest are kept between reads, so each change is made after every
// place was read, and the topics and their lines must stand where those of the map loaded
// plainly stand, through the change, its undo and its redo.
TEST(OpenedMapTopics, PlacesKeptAtRestFollowEveryChangeOfTheirChains) {
  std::vector<uint8_t> bytes;
  {
    TopicKernel k;
    std::vector<CLMTopicDrawing*> tree{k.NewTopic(0, 0, 140, 60)};
    for (size_t i = 1; i < 15; ++i) {
      const double level = i < 3 ? 1 : i < 7 ? 2 : 3;
      tree.push_back(k.NewTopic(230.5 * level, 41.25 * static_cast<double>(i) - 300, 90, 30));
      k.Link(tree[(i - 1) / 2], tree.back());
    }
    k.Step([&] {
      for (size_t i = 1; i < tree.size(); ++i) tree[i]->PlaceAgainst(tree[(i - 1) / 2]);
    });
    k.Step([&] {
      for (size_t i = 1; i < tree.size(); ++i)
        SXDCast<CLMTopicTail>(tree[i]->GetOwnTail())->UpdateGeometry(false);
    });
    k.Step([&] { tree[0]->Offset({3.1, -0.7}); });
    bytes = StoreReadBack(*k.kernel);
  }
  ASSERT_FALSE(bytes.empty());
  // Where each topic and each line stands.
  const auto places = [](LoadedMap& m) {
    std::string out = ReadPlaces(m);
    for (CLMTopicDrawing* t : m.Topics()) {
      if (auto* line = SXDCast<CLMTopicTail>(t->GetOwnTail()))
        out += Text(line->GetBounds()) + Text(line->GetPlacementShift());
    }
    return out;
  };
  const STopicStep steps[] = {
      {"move a topic halfway down",
       [](LoadedMap& m) {
         CLMTopicTail::CLayOnce once;
         m.Topic(2)->Offset({13.5, -4.25});
       }},
      {"move the root",
       [](LoadedMap& m) {
         m.Topic(0)->Offset({-9.5, 6.125});
       }},
      {"move a topic and then its parent",
       [](LoadedMap& m) {
         m.Topic(4)->Offset({1.5, 2.5});
         m.Topic(1)->Offset({-7, 0.75});
       }},
      {"fold a topic: its sub-topics hide",
       [](LoadedMap& m) {
         m.Topic(1)->SetExpanded(false);
         for (size_t i : {3, 4, 7, 8, 9, 10}) m.Topic(i)->Hide();
       }},
      {"restyle a topic and lay it again",
       [](LoadedMap& m) {
         CSXDStyle* own = m.Topic(1)->MakeOwnStyle();
         auto* a = dynamic_cast<ISXStyleAttribVariant*>(
             own->AddAttrib(kLMTopicShape, &CSXDStyleAttribVariant::classID));
         ASSERT_NE(a, nullptr);
         a->SetLong(5);
         m.Topic(1)->RefreshLayout();
         m.Topic(1)->SetSize({180.5, 72});
       }},
      {"place a topic against another and move that one",
       [](LoadedMap& m) {
         m.Topic(9)->PlaceAgainst(m.Topic(2));
         m.Topic(2)->Offset({-2.25, 11});
       }},
      {"delete a topic halfway down", [](LoadedMap& m) { m.Topic(5)->Delete(); }},
  };
  for (const STopicStep& s : steps) {
    SCOPED_TRACE(s.name);
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    ASSERT_EQ(opened.Resting(), std::vector<bool>(15, true));
    EXPECT_EQ(places(opened), places(plain));
    StepUndoRedoAlike<LoadedMap>(opened, plain, s.step, true, [&] {
      EXPECT_EQ(places(opened), places(plain));
      // Read again: what the first read kept answers the same.
      EXPECT_EQ(places(opened), places(plain));
    });
  }
  // Placed against other topics while the open still writes into what they keep: read first,
  // then each topic of the second level placed against the root, then the root moved.
  const auto replace = [](LoadedMap& m) {
    (void)ReadPlaces(m);
    for (size_t i : {3, 4, 5, 6}) m.Topic(i)->Place(m.Topic(0));
  };
  LoadedMap opened(bytes, true, replace);
  LoadedMap plain(bytes, false, replace);
  ASSERT_TRUE(opened.loaded && plain.loaded);
  EXPECT_EQ(places(opened), places(plain));
  StepUndoRedoAlike<LoadedMap>(
      opened, plain,
      [](LoadedMap& m) {
        m.Topic(0)->Offset({5.5, -3});
      },
      true, [&] { EXPECT_EQ(places(opened), places(plain)); });
}

// Topics laid alike, each with a style of its own (some with the same values): each rests with
// its own style, paints as awake, and keeps it while the others wake in any order.
TEST(OpenedMapTopics, TopicsLaidAlikeWithStylesOfTheirOwnRestApart) {
  constexpr int kAlike = 48;
  TopicKernel k;
  CLMTopicDrawing* root = k.NewTopic(0, 0, 140, 60);
  std::vector<CLMTopicDrawing*> alike;
  for (int i = 0; i < kAlike; ++i) {
    alike.push_back(k.NewTopic(200 + 110.0 * (i % 8), 50.0 * (i / 8), 90, 30));
    k.Link(root, alike.back());
  }
  k.Step([&] {
    root->SetText(SXString(u"Central topic"));
    for (CLMTopicDrawing* t : alike) t->SetText(SXString(u"Same text"));
  });
  for (int i = 0; i < kAlike; ++i) k.SetLong(alike[i], kLMTopicShape, 1 + i % 3);
  k.Step([&] {
    CLMTopicDrawing::Layout l;
    l.textSize = {60, 17};
    l.box = SXRectD(10, 6, 80, 24);
    l.textOffset = {2, 1};
    for (CLMTopicDrawing* t : alike) t->StoreLayout(l);
    root->RefreshLayout();
    for (CLMTopicDrawing* t : alike) t->RefreshLayout();
  });
  const std::vector<uint8_t> bytes = StoreReadBack(*k.kernel);
  ASSERT_FALSE(bytes.empty());

  LoadedMap opened(bytes, true);
  LoadedMap plain(bytes, false);
  ASSERT_TRUE(opened.loaded && plain.loaded);
  ASSERT_EQ(opened.Resting(), std::vector<bool>(kAlike + 1, true));
  auto styles = [](LoadedMap& m) {
    std::string out;
    for (CLMTopicDrawing* t : m.Topics()) {
      CSXDStyle* own = t->GetStyle(true);
      out +=
          std::to_string(own ? own->GetID() : -1) + ":" + std::to_string(t->GetTopicShape()) + ";";
    }
    return out;
  };
  auto paint = [](LoadedMap& m) {
    TKBMContext bitmap;
    bitmap.Create(1200, 400);
    m.dm->DrawToBitmap(bitmap, SXRectD(-50, -50, 1150, 350), false, nullptr, nullptr, nullptr, 0);
    const uint8_t* p = bitmap.GetPixels();
    return std::string(p, p + size_t{1200} * 400 * 4);
  };
  EXPECT_EQ(paint(opened), paint(plain));
  EXPECT_EQ(opened.Resting(), std::vector<bool>(kAlike + 1, true));
  EXPECT_EQ(styles(opened), styles(plain));
  // Woken from the middle out, one at a time: those still at rest keep their own styles.
  for (int step = 0; step < kAlike; step += 7) {
    const size_t i = 1 + static_cast<size_t>((kAlike / 2 + step * 5) % kAlike);
    for (LoadedMap* m : {&opened, &plain}) {
      CLMTopicDrawing* t = m->Topic(i);
      m->Step([&] { t->SetText(SXString(u"Woken")); });
    }
    ASSERT_FALSE(opened.Topic(i)->IsAtRest());
    EXPECT_EQ(styles(opened), styles(plain));
  }
  EXPECT_EQ(paint(opened), paint(plain));
  EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
}

}  // namespace
