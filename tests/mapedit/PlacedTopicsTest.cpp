// Sub-topics stand against their parent topic's drawing: an edit that shifts whole subtrees
// writes their roots alone, and every drawing still stands, and every branch line still runs,
// where a fresh build puts them, through undo and redo and through the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "drawing/shapes/CSXDShapeDrawing.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

bool Near(const SXPointD& a, const SXPointD& b) {
  return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

class PlacedTopicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    ASSERT_NE(c, nullptr);
    central = m.Central(page);
    // Four main topics, three sub-topics each and three below each of those, added as the
    // map's commands add them.
    std::vector<ILMBranchPos*> topics{central};
    for (int i = 1; i <= 52; ++i) {
      ILMBranchPos* parent = topics[static_cast<size_t>(i <= 4    ? 0
                                                        : i <= 16 ? (i - 5) / 3 + 1
                                                                  : (i - 17) / 3 + 5)];
      topics.push_back(m.AddFinishedTopic(parent, u"A topic"));
      ASSERT_NE(topics.back(), nullptr);
    }
    m.Undo().ClearHistory();
  }

  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  std::vector<ILMBranchPos*> Topics() const {
    std::vector<ILMBranchPos*> out;
    std::vector<ILMBranchPos*> stack{central};
    while (!stack.empty()) {
      ILMBranchPos* p = stack.back();
      stack.pop_back();
      out.push_back(p);
      for (int32_t i = 0; i < p->GetChildCount(); ++i) stack.push_back(p->GetChildBranchPos(i));
    }
    return out;
  }

  // Each topic has its drawing, standing where the topic stands.
  void ExpectEachDrawingOnItsTopic() {
    for (ILMBranchPos* p : Topics()) {
      CLMTopicDrawing* d = DrawingOf(p);
      ASSERT_NE(d, nullptr) << TopicName(p);
      const SLMPoint at = p->GetPosition();
      EXPECT_TRUE(Near(d->GetOrigin(), {at.x, at.y})) << TopicName(p);
    }
  }

  // Where each topic drawing stands, and the origin its snapshot holds.
  struct Place {
    SXPointD at;
    SXPointD stored;
  };
  std::map<ILMBranchPos*, Place> Places() {
    std::map<ILMBranchPos*, Place> out;
    for (ILMBranchPos* p : Topics())
      if (CLMTopicDrawing* d = DrawingOf(p)) out[p] = {d->GetOrigin(), d->GetStoredOrigin()};
    return out;
  }

  // Each branch line's two ends where they run now.
  std::map<ILMBranchPos*, std::pair<SXPointD, SXPointD>> LineEnds() {
    std::map<ILMBranchPos*, std::pair<SXPointD, SXPointD>> out;
    for (ILMBranchPos* p : Topics()) {
      CLMTopicDrawing* d = DrawingOf(p);
      auto* line = d ? dynamic_cast<CLMTopicTail*>(d->GetOwnTail()) : nullptr;
      if (!line || !line->GetDestination() || !line->AreAnchorsValid()) continue;
      const SXPointD shift = line->GetPlacementShift();
      const CLMTopicTailProp* f = line->GetFields();
      out[p] = {{f->parentAnchor.x + shift.x, f->parentAnchor.y + shift.y},
                {f->childAnchor.x + shift.x, f->childAnchor.y + shift.y}};
    }
    return out;
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
};

TEST_F(PlacedTopicsTest, ShiftedSubtreesWriteTheirRootsAndStandWhereAFreshBuildPutsThem) {
  const struct {
    const char* name;
    int topic;  // in the walk of Topics()
    bool add;   // a sub-topic added under it; otherwise it is moved down
  } cases[] = {
      {"a sub-topic added under a main topic", 1, true},
      {"a sub-topic added under a sub-topic", 2, true},
      {"a main topic moved down", 1, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ILMBranchPos* at = Topics()[static_cast<size_t>(k.topic)];
    const std::map<ILMBranchPos*, Place> before = Places();
    const std::string pageBefore = DumpPage(*c);
    if (k.add) {
      m.AddFinishedTopic(at, u"Added");
    } else {
      m.Command([&] { at->MoveTo(at->GetPosition().x, at->GetPosition().y + 400); });
    }
    const std::map<ILMBranchPos*, Place> after = Places();
    // A topic that moved by its parent's offset went along with it: its snapshot kept its
    // origin. At least one whole subtree moved in each case.
    int carried = 0;
    for (const auto& [p, was] : before) {
      ILMBranchPos* parent = p->GetParentBranchPos();
      if (p == central || parent == central || !after.count(p) || !after.count(parent)) continue;
      const Place& now = after.at(p);
      const SXPointD by{now.at.x - was.at.x, now.at.y - was.at.y};
      const SXPointD parentBy{after.at(parent).at.x - before.at(parent).at.x,
                              after.at(parent).at.y - before.at(parent).at.y};
      if ((by.x == 0 && by.y == 0) || !(by == parentBy)) continue;
      ++carried;
      EXPECT_EQ(now.stored, was.stored) << TopicName(p);
      EXPECT_EQ(DrawingOf(p)->GetPlacementAnchor(), DrawingOf(parent));
    }
    EXPECT_GT(carried, 0);
    EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
    // Every line runs where laying it again puts it, those carried along included.
    const auto ends = LineEnds();
    m.Command([&] {
      for (const auto& [p, end] : ends)
        dynamic_cast<CLMTopicTail*>(DrawingOf(p)->GetOwnTail())->UpdateGeometry(false);
    });
    for (const auto& [p, end] : LineEnds()) {
      ASSERT_TRUE(ends.count(p)) << TopicName(p);
      EXPECT_TRUE(Near(end.first, ends.at(p).first)) << TopicName(p);
      EXPECT_TRUE(Near(end.second, ends.at(p).second)) << TopicName(p);
    }
    m.Undo().Undo();
    // Undo takes back the lines' lay, then the edit: every place comes back exactly.
    const std::string pageAfter = DumpPage(*c);
    m.Undo().Undo();
    EXPECT_EQ(DumpPage(*c), pageBefore);
    for (const auto& [p, was] : before) {
      ASSERT_TRUE(DrawingOf(p)) << TopicName(p);
      EXPECT_EQ(DrawingOf(p)->GetOrigin(), was.at) << TopicName(p);
      EXPECT_EQ(DrawingOf(p)->GetStoredOrigin(), was.stored) << TopicName(p);
    }
    m.Undo().Redo();
    EXPECT_EQ(DumpPage(*c), pageAfter);
    m.Undo().Undo();
  }
}

// Whatever the edit, each topic drawing stands where its topic does once the page has followed
// the reports of the edit (a moved subtree reports its root alone), and again after undo and
// redo: the drawings carried along with a moved parent stand where the topics below it went.
TEST_F(PlacedTopicsTest, EveryEditLeavesEachDrawingWhereItsTopicStands) {
  auto main = [&](int i) { return central->GetChildBranchPos(i); };
  auto select = [&](ILMBranchPos* p) {
    c->GetDrawManager()->DeselectAll();
    c->GetDrawManager()->Select(c->FindTopicDrawing(p)->AsDrawing());
  };
  const struct {
    const char* name;
    std::function<void()> edit;
  } cases[] = {
      {"a sub-topic added under a sub-topic",
       [&] { m.AddFinishedTopic(main(0)->GetChildBranchPos(1), u"Added"); }},
      {"a main topic moved down onto the next",
       [&] {
         m.Command([&] {
           const SLMPoint at = main(1)->GetPosition();
           main(1)->MoveTo(at.x, at.y + 400);
         });
       }},
      {"a sub-topic moved across its parent",
       [&] {
         m.Command([&] {
           ILMBranchPos* sub = main(2)->GetChildBranchPos(0);
           sub->MoveTo(main(2)->GetPosition().x - 500, sub->GetPosition().y);
         });
       }},
      {"a sub-topic indented",
       [&] {
         select(main(0)->GetChildBranchPos(2));
         c->IndentTopics();
       }},
      {"a sub-topic outdented",
       [&] {
         select(main(3)->GetChildBranchPos(1)->GetChildBranchPos(0));
         c->OutdentTopics();
       }},
      {"a main topic folded, then another moved over its place",
       [&] {
         m.Command([&] { main(1)->SetSubBranchesVisible(false); });
         m.Command([&] {
           const SLMPoint at = main(0)->GetPosition();
           main(0)->MoveTo(at.x, at.y + 300);
         });
       }},
      {"a subtree deleted", [&] { m.Command([&] { m.Branches().DeleteBranch(main(2)); }); }},
      {"the map arranged",
       [&] { m.Command([&] { m.Branches().ArrangeMap(central, kArrangeRight, 0); }); }},
  };
  auto expectDrawingsOnTopics = [&](const char* when) {
    SCOPED_TRACE(when);
    ExpectEachDrawingOnItsTopic();
    EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t steps = m.Undo().GetUndoCount();
    k.edit();
    expectDrawingsOnTopics("after the edit");
    const int32_t made = m.Undo().GetUndoCount() - steps;
    for (int32_t i = 0; i < made; ++i) m.Undo().Undo();
    expectDrawingsOnTopics("after undo");
    for (int32_t i = 0; i < made; ++i) m.Undo().Redo();
    expectDrawingsOnTopics("after redo");
    for (int32_t i = 0; i < made; ++i) m.Undo().Undo();
  }
}

// A page that attaches no drawing to a topic marks the topics an edit moves without asking
// whether they stand on it, and leaves that to their drawings when the batch is applied: every
// page hears every edit. An edit that moves topics of one page (a subtree turned over to keep
// the sides even among them) moves each of its drawings onto its topic, an attached drawing
// along with its topic, and leaves the other page as it stood, through undo and redo.
TEST_F(PlacedTopicsTest, MovesOnOnePageLeaveAnotherPageAsItStands) {
  auto* other = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(other, nullptr);
  CLMIdeoraViewController* oc = m.Controller(other);
  ASSERT_NE(oc, nullptr);
  for (const char16_t* name : {u"One", u"Two", u"Three"})
    ASSERT_NE(m.AddFinishedTopic(m.Central(other), name), nullptr);
  m.Undo().ClearHistory();
  auto main = [&](int i) { return central->GetChildBranchPos(i); };
  // The side of the central topic each topic stands on.
  auto sides = [&] {
    std::map<ILMBranchPos*, bool> out;
    const double middle = central->GetPosition().x;
    for (ILMBranchPos* p : Topics()) out[p] = p->GetPosition().x < middle;
    return out;
  };
  const struct {
    const char* name;
    std::function<void()> edit;
    bool turns;  // a topic goes over to the other side of the central topic
  } cases[] = {
      {"main topics added to the central topic",
       [&] {
         for (int i = 0; i < 3; ++i) m.AddFinishedTopic(central, u"Added");
       },
       true},
      {"a main topic moved down",
       [&] {
         m.Command([&] {
           const SLMPoint at = main(0)->GetPosition();
           main(0)->MoveTo(at.x, at.y + 400);
         });
       },
       false},
      {"the map arranged",
       [&] { m.Command([&] { m.Branches().ArrangeMap(central, kArrangeRight, 0); }); }, true},
  };
  for (const bool attach : {false, true}) {
    SCOPED_TRACE(attach ? "a drawing attached to a main topic" : "nothing attached");
    CSXDDrawing* attached = nullptr;
    if (attach) {
      m.Undo().BeginCommand(0);
      c->GetDrawKernel()->GetContext()->BeginChange();
      attached = c->GetDrawManager()->CreateDrawing(&CSXDShapeDrawing::classID);
      const SLMPoint at = main(0)->GetPosition();
      attached->SetOriginXY(at.x + 7, at.y + 40);
      c->GetDrawKernel()->GetContext()->EndChange();
      ASSERT_TRUE(c->AttachDrawing(main(0), attached));
      m.Undo().EndCommand();
      m.Undo().ClearHistory();
    }
    const std::string otherBefore = DumpPage(*oc);
    auto expectPages = [&](const char* when) {
      SCOPED_TRACE(when);
      ExpectEachDrawingOnItsTopic();
      EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
      EXPECT_EQ(DumpPage(*oc), otherBefore);
      EXPECT_EQ(DumpPage(*oc), DumpRebuilt(*m.doc, other, oc));
    };
    for (const auto& k : cases) {
      SCOPED_TRACE(k.name);
      const std::map<ILMBranchPos*, bool> before = sides();
      const SLMPoint mainWas = main(0)->GetPosition();
      const SXPointD attachedWas = attached ? attached->GetOrigin() : SXPointD{};
      const int32_t steps = m.Undo().GetUndoCount();
      k.edit();
      const std::map<ILMBranchPos*, bool> after = sides();
      const auto turned = std::count_if(before.begin(), before.end(), [&](const auto& entry) {
        return after.count(entry.first) && after.at(entry.first) != entry.second;
      });
      EXPECT_EQ(turned > 0, k.turns);
      expectPages("after the edit");
      if (attached && !k.turns) {
        const SLMPoint mainNow = main(0)->GetPosition();
        EXPECT_TRUE(Near(attached->GetOrigin(), {attachedWas.x + mainNow.x - mainWas.x,
                                                 attachedWas.y + mainNow.y - mainWas.y}));
      }
      const int32_t made = m.Undo().GetUndoCount() - steps;
      for (int32_t i = 0; i < made; ++i) m.Undo().Undo();
      expectPages("after undo");
      if (attached) EXPECT_TRUE(Near(attached->GetOrigin(), attachedWas));
      for (int32_t i = 0; i < made; ++i) m.Undo().Redo();
      expectPages("after redo");
      for (int32_t i = 0; i < made; ++i) m.Undo().Undo();
    }
  }
}

// Lines and topics carried along are stored where they stand: saving, reading back and saving
// again gives the same bytes, and the copy shows the same page.
TEST_F(PlacedTopicsTest, CarriedDrawingsAreStoredWhereTheyStand) {
  m.AddFinishedTopic(Topics()[1], u"Added");
  m.Command([&] {
    ILMBranchPos* main = central->GetChildBranchPos(0);
    main->MoveTo(main->GetPosition().x + 30, main->GetPosition().y + 250);
  });
  // The file names itself: the copy is saved over it.
  TempDir dir;
  const std::filesystem::path path = dir.file("map.qvid");
  const auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_TRUE(m.doc->SaveToFile(SXFromUtf8(path.string())));
  const std::vector<char> first = bytes();
  MapEditDoc copy;
  ASSERT_TRUE(copy.doc->LoadFromFile(SXFromUtf8(path.string())));
  ASSERT_TRUE(copy.doc->SaveToFile(SXFromUtf8(path.string())));
  const std::vector<char> second = bytes();
  const auto diff = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
  EXPECT_TRUE(diff.first == first.end() && diff.second == second.end())
      << "first difference at byte " << (diff.first - first.begin()) << " of " << first.size()
      << " / " << second.size();
  CLPProject* same = copy.Pages().empty() ? nullptr : copy.Pages().back();
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(DumpPage(*copy.Controller(same)), DumpPage(*c));
  // In the copy read back, a moved subtree still carries its drawings along.
  CLMIdeoraViewController* cc = copy.Controller(same);
  ILMBranchPos* copiedCentral = copy.Central(same);
  ILMBranchPos* main = copiedCentral->GetChildBranchPos(0);
  copy.AddFinishedTopic(main->GetChildBranchPos(0), u"Added after reading");
  copy.Command([&] { main->MoveTo(main->GetPosition().x - 40, main->GetPosition().y + 90); });
  std::vector<ILMBranchPos*> stack{copiedCentral};
  while (!stack.empty()) {
    ILMBranchPos* p = stack.back();
    stack.pop_back();
    for (int32_t i = 0; i < p->GetChildCount(); ++i) stack.push_back(p->GetChildBranchPos(i));
    auto* d = dynamic_cast<CLMTopicDrawing*>(cc->FindTopicDrawing(p));
    ASSERT_NE(d, nullptr) << TopicName(p);
    const SLMPoint at = p->GetPosition();
    EXPECT_TRUE(Near(d->GetOrigin(), {at.x, at.y})) << TopicName(p);
  }
  EXPECT_EQ(DumpPage(*cc), DumpRebuilt(*copy.doc, same, cc));
}

}  // namespace
}  // namespace ideora::test
