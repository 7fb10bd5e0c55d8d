// Topics that only move keep their zones (text, buttons, fold button, handles) where a full layout
// of each topic puts them, on whichever side of its parent it ends, and undo and redo bring
// every zone back as it stood.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drawing/drawings/CSXDDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

struct SMovedZone {
  SXPointD origin;
  SXPointD size;
  bool active = false;
  bool operator==(const SMovedZone&) const = default;
};

// Every zone of every topic drawing of the page, by topic name and zone id, as it stands on the
// page: a zone at rest is read from its record.
using MovedZones = std::map<std::string, std::map<int32_t, SMovedZone>>;

class MovedTopicZonesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    central = m.Central(page);
    // Main topics on both sides; below them topics with sub-topics (a fold button each), one
    // with a note and a link (their buttons), one showing its handles.
    right = m.AddTopic(central, u"Right");
    left = m.AddTopic(central, u"Left");
    m.Command([&] {
      const SLMPoint at = central->GetPosition();
      right->MoveTo(at.x + 300, at.y - 120);
      left->MoveTo(at.x - 360, at.y + 140);
    });
    noted = m.AddFinishedTopic(right, u"Noted");
    handled = m.AddFinishedTopic(right, u"Handled");
    for (ILMBranchPos* parent : {noted, handled, left})
      m.AddFinishedTopic(m.AddFinishedTopic(parent, u"Sub"), u"Leaf");
    m.Command([&] {
      noted->GetBranch()->GetTask()->SetNote(u"A note");
      noted->GetBranch()->GetTask()->SetHyperlink(u"https://example.org", -1);
    });
    ASSERT_NE(DrawingOf(handled), nullptr);
    m.Command([&] { DrawingOf(handled)->ShowHandles((1 << 8) - 1); });
  }
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  std::vector<ILMBranchPos*> Topics() const {
    std::vector<ILMBranchPos*> out;
    std::vector<ILMBranchPos*> open{central};
    while (!open.empty()) {
      ILMBranchPos* p = open.back();
      open.pop_back();
      out.push_back(p);
      for (int32_t i = 0; i < p->GetChildCount(); ++i) open.push_back(p->GetChildBranchPos(i));
    }
    return out;
  }
  MovedZones Zones() {
    MovedZones out;
    std::map<std::string, int> seen;
    for (ILMBranchPos* p : Topics()) {
      CLMTopicDrawing* d = DrawingOf(p);
      if (!d) continue;
      // Names repeat ("Leaf"): the n-th topic of a name in the walk's order.
      const std::string name = TopicName(p) + "#" + std::to_string(seen[TopicName(p)]++);
      auto& zones = out[name];
      const SXPointD o = d->GetPosition();
      for (const auto& ref : d->ZoneRefs()) {
        if (CSXDActiveZone* zone = ref.Get()) {
          const SXPointD at = zone->GetOrigin();
          zones[ref.GetID()] = {{o.x + at.x, o.y + at.y}, zone->GetSize(), zone->IsActive()};
        } else if (const auto resting = d->PeekRestingZone(ref.GetID())) {
          const SXPointD at = resting->geometry.origin;
          zones[ref.GetID()] = {{o.x + at.x, o.y + at.y}, resting->geometry.size, resting->active};
        }
      }
    }
    return out;
  }
  static void ExpectSame(const MovedZones& got, const MovedZones& want) {
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [topic, zones] : want) {
      SCOPED_TRACE(topic);
      auto found = got.find(topic);
      ASSERT_NE(found, got.end());
      ASSERT_EQ(found->second.size(), zones.size());
      for (const auto& [id, zone] : zones) {
        SCOPED_TRACE(id);
        auto z = found->second.find(id);
        ASSERT_NE(z, found->second.end());
        EXPECT_EQ(z->second.origin.x, zone.origin.x);
        EXPECT_EQ(z->second.origin.y, zone.origin.y);
        EXPECT_EQ(z->second.size.x, zone.size.x);
        EXPECT_EQ(z->second.size.y, zone.size.y);
        EXPECT_EQ(z->second.active, zone.active);
      }
    }
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* right = nullptr;
  ILMBranchPos* left = nullptr;
  ILMBranchPos* noted = nullptr;
  ILMBranchPos* handled = nullptr;
};

TEST_F(MovedTopicZonesTest, ZonesOfMovedTopicsStandAsAFullLayoutPutsThemAndUndoRestoresThem) {
  struct SCase {
    const char* name;
    std::function<void()> edit;
  };
  const auto moveBy = [](ILMBranchPos* p, double dx, double dy) {
    const SLMPoint at = p->GetPosition();
    p->MoveTo(at.x + dx, at.y + dy);
  };
  const std::vector<SCase> cases = {
      {"a main topic moved on its side carries its subtree", [&] { moveBy(right, 45.5, -31.25); }},
      {"a main topic moved across the central topic turns its subtree over",
       [&] {
         const SLMPoint at = central->GetPosition();
         right->MoveTo(at.x - 700, at.y - 300);
       }},
      {"a sub-topic moved across its parent turns its own sub-topics over",
       [&] {
         const SLMPoint at = right->GetPosition();
         noted->MoveTo(at.x - 260, at.y + 40);
       }},
      {"a main topic of the left moved across to the right",
       [&] {
         const SLMPoint at = central->GetPosition();
         left->MoveTo(at.x + 600, at.y + 260);
       }},
      {"a main topic moved on its side while its sub-topic crosses it, in one step",
       [&] {
         moveBy(right, 30, 55.75);
         const SLMPoint at = right->GetPosition();
         noted->MoveTo(at.x - 240, at.y - 70);
       }},
      {"a topic added beside its siblings pushes them apart",
       [&] { m.Branches().AddBranchPos(right, 0, 0, true, nullptr); }},
      {"a main topic added to the central topic",
       [&] { m.Branches().AddBranchPos(central, 0, 0, true, nullptr); }},
  };
  TempDir dir;
  // Always to one path: the file names where it was saved.
  const auto saved = [&] {
    EXPECT_TRUE(m.doc->SaveToFile(SXFromUtf8(dir.file("map.qvid").string())));
    return ReadWholeFile(dir.file("map.qvid"));
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    const MovedZones before = Zones();
    m.Command([&] { k.edit(); });
    const MovedZones after = Zones();
    ASSERT_NE(after, before);
    const std::vector<uint8_t> file = saved();
    // Laid in full where each topic now stands, no zone goes elsewhere.
    for (ILMBranchPos* p : Topics())
      if (CLMTopicDrawing* d = DrawingOf(p)) d->LayoutHandles();
    ExpectSame(Zones(), after);
    EXPECT_EQ(saved(), file);
    m.Undo().Undo();
    ExpectSame(Zones(), before);
    m.Undo().Redo();
    ExpectSame(Zones(), after);
    m.Undo().Undo();
  }
}

}  // namespace
}  // namespace ideora::test
