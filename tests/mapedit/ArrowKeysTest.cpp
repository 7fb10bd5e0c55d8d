// The arrow keys move the selection to a neighbouring drawing: the answer looked up by place
// must be the one a walk over every drawing in storage order gives, ties and all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

using Direction = CLMIdeoraDrawManager::Direction;

SXPointD Centre(const CSXDDrawing* d) {
  const SXPointD o = d->GetOrigin();
  const SXPointD s = d->GetSize();
  return SXPointD{o.x + s.x / 2, o.y + s.y / 2};
}

bool Candidate(CSXDDrawing* d) {
  return d->IsVisible() && (dynamic_cast<CLMTopicDrawing*>(d) != nullptr ||
                            dynamic_cast<CSXDShapeDrawing*>(d) != nullptr);
}

// Every drawing walked in storage order: the rule the arrow keys have always followed.
CSXDDrawing* WalkEveryDrawing(CLMIdeoraDrawManager& m, CSXDDrawing* current, Direction direction) {
  std::vector<CSXDDrawing*> candidates;
  for (int32_t i = 0; i < m.GetCount(); ++i) {
    CSXDDrawing* d = m.GetAt(i);
    if (d && d != current && Candidate(d)) candidates.push_back(d);
  }
  if (!current) return candidates.empty() ? nullptr : candidates.front();
  const SXPointD c = Centre(current);
  CSXDDrawing* best = nullptr;
  double bestDist = 0;
  for (CSXDDrawing* d : candidates) {
    const SXPointD k = Centre(d);
    const double dx = std::fabs(c.x - k.x);
    const double dy = std::fabs(c.y - k.y);
    const double dist = std::hypot(k.x - c.x, k.y - c.y);
    if (direction == CLMIdeoraDrawManager::kRight || direction == CLMIdeoraDrawManager::kLeft) {
      if (direction == CLMIdeoraDrawManager::kRight ? !(k.x > c.x) : !(k.x < c.x)) continue;
      if (!best) {
        best = d;
        bestDist = dist;
        auto* links = dynamic_cast<ILMTopicDrawingParent*>(d);
        if (dynamic_cast<CLMTopicDrawing*>(current) && dynamic_cast<CLMTopicDrawing*>(d) && links &&
            !links->GetParentTopicDrawing()) {
          auto* own = dynamic_cast<ILMTopicDrawingParent*>(current);
          return own ? own->GetParentTopicDrawing() : nullptr;
        }
      } else if (dist < bestDist && dx >= dy) {
        best = d;
        bestDist = dist;
      }
    } else {
      const bool side = direction == CLMIdeoraDrawManager::kUp ? k.y < c.y : k.y > c.y;
      if (!side || !(dx < dy)) continue;
      if (!best) {
        best = d;
        bestDist = dist;
      } else if (std::fabs(Centre(best).x - c.x) >= dx && dist < bestDist) {
        best = d;
        bestDist = dist;
      }
    }
  }
  return best;
}

std::string Name(CSXDDrawing* d) {
  if (!d) return "none";
  const SXPointD k = Centre(d);
  return std::to_string(k.x) + "," + std::to_string(k.y);
}

bool WalkedHere(const CSXDDrawing* d) {
  return dynamic_cast<const CLMTopicDrawing*>(d) != nullptr ||
         dynamic_cast<const CSXDShapeDrawing*>(d) != nullptr;
}

// The first drawing of the storage whose centre lies beyond each drawing's centre across (and
// a little off it), as the draw manager looks it up by place: the first visible one of the list.
void ExpectFirstBeyondAsListed(CLMIdeoraDrawManager& m, const std::string& stage) {
  std::vector<double> places;
  for (int32_t i = 0; i < m.GetCount(); ++i) {
    const double x = Centre(m.GetAt(i)).x;
    places.insert(places.end(), {x, x - 0.5, x + 0.5});
  }
  for (const double x : places) {
    for (const bool right : {true, false}) {
      CSXDDrawing* expected = nullptr;
      for (int32_t i = 0; i < m.GetCount() && !expected; ++i) {
        CSXDDrawing* d = m.GetAt(i);
        const double c = Centre(d).x;
        if (WalkedHere(d) && d->IsVisible() && (right ? c > x : c < x)) expected = d;
      }
      CSXDDrawing* first = nullptr;
      ASSERT_TRUE(m.FirstInStorageOrderBeyond(&WalkedHere, x, right, first)) << stage;
      ASSERT_EQ(first, expected) << stage << ": " << (right ? "right of " : "left of ") << x << ": "
                                 << Name(first) << " instead of " << Name(expected);
    }
  }
}

// Maps of topics and shapes scattered on a coarse grid (so that distances and columns tie), in
// several sizes and spreads: from every drawing, each key answers as the walk does, also after
// topics moved with what stands against them.
struct ScatteredMap {
  int topics;
  int shapes;
  int spread;  // grid steps down
  unsigned seed;
  int across = -1;  // grid steps across, when not the same
  int names = 1;    // names of that many lengths, so that topics differ in width
};
// The fifth spreads its drawings far wider than the first square the keys look in; the next
// two stand in one and in three tall columns, so that the first drawing above or below in
// storage order often lies far off and many beside it tie. In the last two the topics differ in
// width: in a column their centres tie with some beside them and lie a little apart from
// others, as a map's leaves at its edge do.
const ScatteredMap kMaps[] = {{40, 6, 6, 1},        {120, 10, 12, 2},        {300, 20, 40, 3},
                              {200, 0, 400, 4},     {150, 5, 2000, 5},       {300, 0, 3000, 6, 0},
                              {250, 8, 1500, 7, 1}, {300, 0, 2000, 8, 0, 3}, {250, 6, 40, 9, 2, 4}};

// A spot on the map's grid. Across first, then down, drawn one after the other: the order the
// arguments of one call are worked out in is the compiler's, and every build must lay the same
// map.
SXPointD Spot(const ScatteredMap& k, std::mt19937& random) {
  const int across = k.across < 0 ? k.spread : k.across;
  const double x = std::uniform_int_distribution<int>(-across, across)(random) * 40.0;
  const double y = std::uniform_int_distribution<int>(-k.spread, k.spread)(random) * 40.0;
  return SXPointD{x, y};
}

// Lays the map on the page: its topics scattered, shapes among them, and floating topics with a
// sub-topic each; `topics` gets the topics, the central one first.
void LayScatteredMap(MapEditDoc& m, CLPProject* page, const ScatteredMap& k, std::mt19937& random,
                     std::vector<ILMBranchPos*>& topics) {
  CLMIdeoraViewController* c = m.Controller(page);
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  const auto spot = [&] { return Spot(k, random); };
  topics = {m.Central(page)};
  for (int i = 1; i < k.topics; ++i) {
    ILMBranchPos* parent =
        topics[std::uniform_int_distribution<size_t>(0, topics.size() - 1)(random)];
    topics.push_back(
        m.AddTopic(parent, SXString(static_cast<size_t>(1 + (i % k.names) * 5), u'T')));
  }
  m.Command([&] {
    for (ILMBranchPos* t : topics) {
      const SXPointD at = spot();
      t->MoveTo(at.x, at.y);
    }
  });
  m.Undo().BeginCommand(0);
  c->GetDrawKernel()->GetContext()->BeginChange();
  for (int i = 0; i < k.shapes; ++i) {
    CSXDDrawing* shape = dm->CreateDrawing(&CSXDShapeDrawing::classID);
    ASSERT_NE(shape, nullptr);
    const SXPointD at = spot();
    shape->SetOriginXY(at.x, at.y);
    shape->SetSize(SXPointD{40, 20});
  }
  c->GetDrawKernel()->GetContext()->EndChange();
  m.Undo().EndCommand();
  // Floating topics, each with a sub-topic: trees of placement beside the central topic's.
  ILMBranchPos* root = m.Central(page)->GetParentBranchPos();
  ASSERT_NE(root, nullptr);
  for (int i = 0; i < k.topics / 25; ++i) {
    const SXPointD at = spot();
    c->AddFloatingTopic(&at);
  }
  for (int i = 0; i < root->GetChildCount(); ++i) {
    ILMBranchPos* floating = root->GetChildBranchPos(i);
    if (!floating || floating->IsCentralTopic()) continue;
    topics.push_back(floating);
    topics.push_back(m.AddTopic(floating, u"Sub"));
  }
}

constexpr Direction kEveryKey[] = {CLMIdeoraDrawManager::kLeft, CLMIdeoraDrawManager::kUp,
                                   CLMIdeoraDrawManager::kRight, CLMIdeoraDrawManager::kDown};
constexpr int kEveryWay[] = {CLMIdeoraDrawManager::kPassedBeforeLookUp, 0};

// From every drawing, each of `keys` answers as the walk does: as the look-up answers it alone
// and (in `ways`) with Left and Right looking up the first drawing on their side by place at
// once.
void ExpectAsWalked(CLMIdeoraDrawManager* dm, const ScatteredMap& k, const std::string& stage,
                    std::span<const Direction> keys = kEveryKey,
                    std::span<const int> ways = kEveryWay) {
  for (int passed : ways) {
    CLMIdeoraDrawManager::SetPassedBeforeLookUp(passed);
    size_t answers = 0;
    for (int32_t i = 0; i < dm->GetCount(); ++i) {
      CSXDDrawing* from = dm->GetAt(i);
      if (!from || !Candidate(from)) continue;
      for (Direction direction : keys) {
        CSXDDrawing* expected = WalkEveryDrawing(*dm, from, direction);
        dm->DeselectAll();
        ASSERT_TRUE(dm->Select(from));
        CSXDDrawing* found = dm->FindNeighbour(direction);
        ASSERT_EQ(found, expected) << stage << ", seed " << k.seed << " from " << Name(from)
                                   << " key " << direction << " looked up after " << passed << ": "
                                   << Name(found) << " instead of " << Name(expected);
        answers += expected != nullptr ? 1 : 0;
      }
    }
    // The maps are dense enough that most keys find a neighbour.
    EXPECT_GT(answers * 4, static_cast<size_t>(k.topics) * keys.size()) << stage;
  }
  CLMIdeoraDrawManager::SetPassedBeforeLookUp(CLMIdeoraDrawManager::kPassedBeforeLookUp);
}

// Each map a test of its own, so that the larger ones run side by side.
class ArrowKeys : public ::testing::TestWithParam<ScatteredMap> {};

TEST_P(ArrowKeys, AnswerAsAWalkOverEveryDrawingInStorageOrder) {
  const ScatteredMap& k = GetParam();
  MapEditDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(page, nullptr);
  CLMIdeoraViewController* c = m.Controller(page);
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  std::mt19937 random(k.seed);
  const auto spot = [&] { return Spot(k, random); };
  std::vector<ILMBranchPos*> topics;
  LayScatteredMap(m, page, k, random, topics);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // The index is made as a paint makes it.
  std::vector<CSXDDrawing*> near;
  ASSERT_TRUE(dm->CollectNear(dm->GetContentBounds(false), near));
  const auto expectAsWalked = [&](const char* stage) { ExpectAsWalked(dm, k, stage); };
  expectAsWalked("made");
  // Left and Right look up by place in a list of centres across, which a batch that moves
  // nothing keeps: drawings moved and back (what stands against them carried away and back),
  // then moved for good.
  const auto movedInBatch = [&](double by, bool back) {
    m.Undo().BeginCommand(0);
    c->GetDrawKernel()->GetContext()->BeginChange();
    for (int32_t i = 0; i < dm->GetCount(); i += 4) {
      CSXDDrawing* d = dm->GetAt(i);
      if (!d || !Candidate(d)) continue;
      const SXPointD at = d->GetOrigin();
      d->SetOriginXY(at.x + by, at.y);
      if (back) d->SetOriginXY(at.x, at.y);
    }
    c->GetDrawKernel()->GetContext()->EndChange();
    m.Undo().EndCommand();
    dm->DeselectAll();
  };
  movedInBatch(40.0, true);
  expectAsWalked("moved and back");
  movedInBatch(40.0, false);
  expectAsWalked("moved in a batch");
  // A few topics near the root moved, what stands against them carried along unheard.
  m.Command([&] {
    for (size_t i = 1; i < topics.size() && i < 12; i += 3) {
      const SXPointD at = spot();
      topics[i]->MoveTo(at.x + 20.0, at.y + 20.0);
    }
  });
  dm->DeselectAll();
  expectAsWalked("moved");
  // Topics added at spots of their own (appended to the storage), then some taken away with
  // what hangs from them, and both undone and redone: the keys' order follows the list.
  m.Command([&] {
    for (int i = 0; i < 6; ++i) {
      ILMBranchPos* parent =
          topics[std::uniform_int_distribution<size_t>(0, topics.size() - 1)(random)];
      ILMBranchPos* added = m.Branches().AddBranchPos(parent, 0, 0, false, nullptr);
      const SXPointD at = spot();
      added->MoveTo(at.x, at.y);
    }
  });
  dm->DeselectAll();
  expectAsWalked("added");
  m.Command([&] {
    for (size_t i = topics.size() - 1; i > 0 && i + 8 > topics.size(); i -= 2)
      m.Branches().DeleteBranch(topics[i]);
  });
  dm->DeselectAll();
  expectAsWalked("deleted");
  ASSERT_TRUE(m.Undo().Undo());
  ASSERT_TRUE(m.Undo().Undo());
  dm->DeselectAll();
  expectAsWalked("undone");
  ASSERT_TRUE(m.Undo().Redo());
  dm->DeselectAll();
  expectAsWalked("redone");
  // Subtrees folded away and shown again: hidden topics are no neighbours.
  m.Command([&] {
    for (size_t i = topics.size() / 3; i + 8 < topics.size(); i += 7)
      topics[i]->SetSubBranchesVisible(false);
  });
  dm->DeselectAll();
  expectAsWalked("folded");
  ASSERT_TRUE(m.Undo().Undo());
  dm->DeselectAll();
  expectAsWalked("unfolded");
  // Drawings put elsewhere in the storage: shapes to the back or the front as their keys
  // put them, and some topics moved to other places in the list.
  m.Undo().BeginCommand(0);
  c->GetDrawKernel()->GetContext()->BeginChange();
  for (int32_t i = 0, n = dm->GetCount(); i < n; i += 5) {
    CSXDDrawing* d = dm->GetAt(i);
    if (dynamic_cast<CSXDShapeDrawing*>(d)) {
      i % 2 ? dm->SendToBack(d) : dm->BringToFront(d);
    } else if (dynamic_cast<CLMTopicDrawing*>(d)) {
      dm->MoveTo(d, (i * 7) % n);
    }
  }
  c->GetDrawKernel()->GetContext()->EndChange();
  m.Undo().EndCommand();
  dm->DeselectAll();
  expectAsWalked("reordered");
  // Opened from its file, beside the document's other page: the topics rest, and the centres
  // across are read down each tree of placement from where each anchor stands.
  TempDir dir;
  const SXString file = SXFromUtf8(dir.file("arrows.qvid").string());
  ASSERT_TRUE(m.doc->SaveToFile(file));
  const std::vector<CLPProject*> pages = m.Pages();
  const auto at = std::find(pages.begin(), pages.end(), page) - pages.begin();
  MapEditDoc loaded;
  ASSERT_TRUE(loaded.doc->OpenFromFile(file));
  ASSERT_EQ(loaded.Pages().size(), pages.size());
  CLMIdeoraViewController* reopened = loaded.Controller(loaded.Pages()[static_cast<size_t>(at)]);
  ASSERT_NE(reopened, nullptr);
  dm = reopened->GetDrawManager();
  ASSERT_TRUE(dm->CollectNear(dm->GetContentBounds(false), near));
  expectAsWalked("reopened");
  ExpectFirstBeyondAsListed(*dm, "reopened");
}

// Every topic of the page, floating ones and their sub-topics included, the central one first.
std::vector<ILMBranchPos*> TopicsOf(MapEditDoc& m, CLPProject* page) {
  ILMBranchPos* central = m.Central(page);
  std::vector<ILMBranchPos*> out{central};
  std::vector<ILMBranchPos*> open{central};
  ILMBranchPos* root = central->GetParentBranchPos();
  for (int32_t i = 0; root && i < root->GetChildCount(); ++i) {
    if (ILMBranchPos* floating = root->GetChildBranchPos(i); floating && floating != central) {
      out.push_back(floating);
      open.push_back(floating);
    }
  }
  while (!open.empty()) {
    ILMBranchPos* p = open.back();
    open.pop_back();
    for (int32_t i = 0; i < p->GetChildCount(); ++i) {
      if (ILMBranchPos* child = p->GetChildBranchPos(i)) {
        out.push_back(child);
        open.push_back(child);
      }
    }
  }
  return out;
}

// A map opened from its file as the program opens one: its walk order waits for the first
// arrow key, and the list of centres across for the first Left or Right that looks up by place.
// Edits before either (added, deleted, undone, folded, floating topics) must leave the same
// answers as edits the made order followed.
TEST_P(ArrowKeys, AnswerAsAWalkWhenEditsComeBeforeTheFirstKey) {
  const ScatteredMap& k = GetParam();
  std::mt19937 random(k.seed);
  TempDir dir;
  const SXString file = SXFromUtf8(dir.file("edited.qvid").string());
  size_t at = 0;
  {
    MapEditDoc m;
    auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    std::vector<ILMBranchPos*> laid;
    LayScatteredMap(m, page, k, random, laid);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(m.doc->SaveToFile(file));
    const std::vector<CLPProject*> pages = m.Pages();
    at = static_cast<size_t>(std::find(pages.begin(), pages.end(), page) - pages.begin());
  }
  MapEditDoc m;
  ASSERT_TRUE(m.doc->OpenFromFile(file));
  ASSERT_GT(m.Pages().size(), at);
  CLPProject* page = m.Pages()[at];
  CLMIdeoraViewController* c = m.Controller(page);
  ASSERT_NE(c, nullptr);
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  std::vector<ILMBranchPos*> topics = TopicsOf(m, page);
  ASSERT_GT(topics.size(), 1u);
  const auto any = [&] {
    return topics[std::uniform_int_distribution<size_t>(0, topics.size() - 1)(random)];
  };
  // The page painted, then edited with no arrow key yet.
  std::vector<CSXDDrawing*> near;
  ASSERT_TRUE(dm->CollectNear(dm->GetContentBounds(false), near));
  m.Command([&] {
    for (int i = 0; i < 6; ++i) {
      ILMBranchPos* added = m.Branches().AddBranchPos(any(), 0, 0, false, nullptr);
      const SXPointD spot = Spot(k, random);
      added->MoveTo(spot.x, spot.y);
    }
  });
  m.Command([&] {
    for (size_t i = topics.size() - 1; i > 0 && i + 8 > topics.size(); i -= 2)
      m.Branches().DeleteBranch(topics[i]);
  });
  ASSERT_TRUE(m.Undo().Undo());
  m.Command([&] {
    for (size_t i = topics.size() / 3; i + 8 < topics.size(); i += 7)
      topics[i]->SetSubBranchesVisible(false);
  });
  const SXPointD floatingAt = Spot(k, random);
  c->AddFloatingTopic(&floatingAt);
  dm->DeselectAll();
  // Up and Down make the order; Left and Right may not yet look up by place.
  constexpr Direction kUpAndDown[] = {CLMIdeoraDrawManager::kUp, CLMIdeoraDrawManager::kDown};
  constexpr int kWalkFirst[] = {CLMIdeoraDrawManager::kPassedBeforeLookUp};
  ExpectAsWalked(dm, k, "edited before the first key", kUpAndDown, kWalkFirst);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // Edited again, the order followed, before any look-up by place: moved, deleted and back,
  // unfolded.
  topics = TopicsOf(m, page);
  m.Command([&] {
    for (int i = 0; i < 4; ++i) {
      const SXPointD spot = Spot(k, random);
      any()->MoveTo(spot.x + 20.0, spot.y + 20.0);
    }
  });
  m.Command([&] { m.Branches().DeleteBranch(topics[topics.size() / 2]); });
  ASSERT_TRUE(m.Undo().Undo());
  ASSERT_TRUE(m.Undo().Redo());
  m.Command([&] {
    for (ILMBranchPos* t : topics) {
      if (!t->AreSubBranchesVisible()) t->SetSubBranchesVisible(true);
    }
  });
  dm->DeselectAll();
  ExpectAsWalked(dm, k, "edited after the first key");
  ExpectFirstBeyondAsListed(*dm, "edited after the first key");
}

INSTANTIATE_TEST_SUITE_P(Maps, ArrowKeys, ::testing::ValuesIn(kMaps),
                         [](const ::testing::TestParamInfo<ScatteredMap>& info) {
                           return "seed" + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace ideora::test
