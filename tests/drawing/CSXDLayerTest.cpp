// Layers and the layer manager of the draw manager.
#include "drawing/layers/CSXDLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "tests/drawing/DrawingTestSupport.h"

using namespace ideora::test;

namespace {

TEST(LayerTest, TheLastLayerStaysAndDeletingALayerIsUndoneWithItsDrawings) {
  DrawKernelFixture f;
  CSXDLayer* first = f.dm->GetCurrentLayer();
  EXPECT_FALSE(f.dm->DeleteLayer(first));
  EXPECT_EQ(f.dm->GetLayerCount(), 1);

  CSXDLayer* second = nullptr;
  f.Step([&] { second = f.dm->AddLayer(); });
  EXPECT_EQ(f.dm->GetCurrentLayer(), first);  // a new layer does not become current
  EXPECT_TRUE(f.dm->SetCurrentLayer(second));
  CSXDConnector* a = f.NewDrawing(0, 0, 10, 10);
  CSXDConnector* b = f.NewDrawing(5, 5, 10, 10);
  CSXDConnector* kept = nullptr;
  f.dm->SetCurrentLayer(first);
  kept = f.NewDrawing(50, 50, 10, 10);
  f.dm->SetCurrentLayer(second);
  EXPECT_EQ(second->GetCount(), 2);
  EXPECT_EQ(a->GetLayer(), second);

  const ModelSnapshot before = ModelSnapshot::Take(f.objects());
  f.Step([&] { EXPECT_TRUE(f.dm->DeleteLayer(second)); });
  EXPECT_EQ(f.dm->GetLayerCount(), 1);
  EXPECT_EQ(f.dm->GetCurrentLayer(), first);
  EXPECT_FALSE(a->IsAlive());
  EXPECT_FALSE(b->IsAlive());
  EXPECT_TRUE(kept->IsAlive());
  EXPECT_EQ(f.dm->GetCount(), 1);
  const ModelSnapshot after = ModelSnapshot::Take(f.objects());

  // Undo brings back the layer and its drawings, in their places.
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(before));
  EXPECT_TRUE(a->IsAlive());
  EXPECT_EQ(second->IndexOf(a), 0);
  EXPECT_EQ(f.dm->GetLayerAt(1), second);
  EXPECT_EQ(f.dm->HitTest({6, 6}), b);
  // The deleted layer was the current one: it is current again, and what is drawn next goes
  // into it.
  EXPECT_EQ(f.dm->GetCurrentLayer(), second);
  ASSERT_TRUE(f.undo().Redo());
  EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(after));
  EXPECT_EQ(f.dm->GetCurrentLayer(), first);
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(before));
  EXPECT_EQ(f.dm->GetCurrentLayer(), second);
  EXPECT_EQ(f.NewDrawing(70, 70, 5, 5)->GetLayer(), second);
  // The saved page names it as the current layer as it did before the delete.
  const auto saved = StoreKernel(*f.kernel);
  DrawKernelFixture g;
  ASSERT_TRUE(LoadKernel(*g.kernel, saved));
  EXPECT_EQ(g.dm->IndexOfLayer(g.dm->GetCurrentLayer()), 1);
}

TEST(LayerTest, ListOperationsKeepTheirBounds) {
  DrawKernelFixture f;
  CSXDLayer* a = f.dm->GetLayerAt(0);
  CSXDLayer* b = nullptr;
  CSXDLayer* c = nullptr;
  f.Step([&] {
    b = f.dm->AddLayer();
    c = f.dm->AddLayer();
    f.dm->AppendLayer(b);  // already listed
  });
  EXPECT_EQ(f.dm->GetLayerCount(), 3);
  f.Step([&] { f.dm->MoveLayerTo(a, 3); });  // index equal to the count
  EXPECT_EQ(f.dm->IndexOfLayer(a), 0);
  f.Step([&] { f.dm->MoveLayerToLast(a); });
  EXPECT_EQ(f.dm->IndexOfLayer(a), 2);
  f.Step([&] { f.dm->MoveLayerToFirst(c); });
  EXPECT_EQ(f.dm->IndexOfLayer(c), 0);
  EXPECT_EQ(f.dm->GetLayerAt(3), nullptr);
  EXPECT_EQ(f.dm->IndexOfLayer(nullptr), -1);
  EXPECT_FALSE(f.dm->SetCurrentLayer(nullptr));
}

TEST(LayerTest, HiddenAndUnselectableLayers) {
  DrawKernelFixture f;
  CSXDConnector* d = f.NewDrawing(0, 0, 10, 10);
  CSXDLayer* layer = f.dm->GetCurrentLayer();
  SXDZoneList zones;
  f.dm->CollectInRect(zones, {0, 0, 100, 100});
  EXPECT_EQ(zones.size(), 1u);
  f.Step([&] { layer->SetSelectable(false); });
  zones.clear();
  f.dm->CollectInRect(zones, {0, 0, 100, 100});
  EXPECT_TRUE(zones.empty());
  EXPECT_EQ(f.dm->HitTest({5, 5}), nullptr);
  EXPECT_TRUE(layer->IsVisible());
  f.Step([&] {
    layer->SetSelectable(true);
    layer->SetVisible(false);
  });
  EXPECT_EQ(f.dm->HitTest({5, 5}), nullptr);
  f.Step([&] { layer->SetVisible(true); });
  EXPECT_EQ(f.dm->HitTest({5, 5}), d);
  f.Step([&] { layer->Delete(); });
  EXPECT_FALSE(layer->IsVisible());
  EXPECT_FALSE(layer->IsSelectable());
}

// Many searches in one step make the layer keep a position table; reorders, removals and
// appends after that must still give every drawing its true place (and -1 once it left).
TEST(LayerTest, PositionsStayTrueThroughReordersInOneStep) {
  DrawKernelFixture f;
  CSXDLayer* layer = f.dm->GetCurrentLayer();
  std::mt19937 random(7);
  std::vector<CSXDDrawing*> all;
  f.Step([&] {
    for (int i = 0; i < 200; ++i) all.push_back(f.NewDrawing(i, i, 5, 5));
    std::vector<CSXDDrawing*> out;
    const auto pick = [&](size_t n) { return static_cast<int32_t>(random() % n); };
    for (int op = 0; op < 1500; ++op) {
      CSXDDrawing* d = all[static_cast<size_t>(pick(all.size()))];
      const bool in = layer->IndexOf(d) >= 0;
      switch (pick(6)) {
        case 0:
          layer->MoveTo(d, pick(static_cast<size_t>(layer->GetCount())));
          break;
        case 1:
          layer->SendToBack(d);
          break;
        case 2:
          layer->BringToFront(d);
          break;
        case 3:
          d->PlaceBehind(all[static_cast<size_t>(pick(all.size()))]);
          break;
        case 4:
          if (in) layer->Remove(d);
          break;
        default:
          if (!in) layer->Add(d);
          break;
      }
      const SXDRefList<CSXDDrawing>& list = layer->Children();
      for (CSXDDrawing* each : all) {
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&](const auto& ref) { return ref.Get() == each; });
        const int32_t expected =
            at == list.end() ? -1 : static_cast<int32_t>(std::distance(list.begin(), at));
        ASSERT_EQ(layer->IndexOf(each), expected) << "after operation " << op;
      }
    }
  });
}

// Drawings placed behind others while a batch is open take the places that one move after
// another gives them, whatever comes between: a drawing that went being a target or going
// again, reads and other edits of the list, appends and removals. Undo brings back the order
// before the step.
TEST(LayerTest, PlacesBehindInABatchMatchOneMoveAfterAnother) {
  struct SOp {
    size_t roll;
    size_t x;
    size_t y;
    size_t to;
  };
  // The same operations on a fresh page, in a batch or not: the orders seen at each read and
  // at the end, and the order before the step.
  const auto run = [](const std::vector<SOp>& ops, bool inBatch,
                      std::vector<std::vector<int>>& seen, std::vector<int>& before) {
    DrawKernelFixture f;
    std::vector<CSXDDrawing*> all;
    f.Step([&] {
      for (int i = 0; i < 120; ++i) all.push_back(f.NewDrawing(i, i, 5, 5));
    });
    CSXDLayer* layer = f.dm->GetCurrentLayer();
    const auto order = [&] {
      std::vector<int> out;
      for (const auto& ref : layer->Children())
        out.push_back(static_cast<int>(std::find(all.begin(), all.end(), ref.Get()) - all.begin()));
      return out;
    };
    before = order();
    f.Step([&] {
      std::optional<CSXDBehindBatch> batch;
      if (inBatch) batch.emplace();
      int added = 0;
      for (const SOp& op : ops) {
        CSXDDrawing* d = all[op.x % all.size()];
        if (op.roll < 85) {
          d->PlaceBehind(all[op.y % all.size()]);
        } else if (op.roll < 90) {
          seen.push_back(order());
        } else if (op.roll < 93) {
          all.push_back(f.NewDrawing(1000 + added, 0, 5, 5));
          ++added;
        } else if (op.roll < 96) {
          if (layer->IndexOf(d) >= 0) {
            layer->Remove(d);
          } else {
            layer->Add(d);
          }
        } else {
          layer->MoveTo(d, static_cast<int32_t>(op.to % static_cast<size_t>(layer->GetCount())));
        }
      }
      if (batch) batch->Close();
      seen.push_back(order());
    });
    // The table of places answers as a walk does.
    for (size_t i = 0; i < all.size(); ++i) {
      const auto& list = layer->Children();
      const auto at = std::find_if(list.begin(), list.end(),
                                   [&](const auto& ref) { return ref.Get() == all[i]; });
      const int32_t expected =
          at == list.end() ? -1 : static_cast<int32_t>(std::distance(list.begin(), at));
      EXPECT_EQ(layer->IndexOf(all[i]), expected);
    }
    ASSERT_TRUE(f.undo().Undo());
    seen.push_back(order());
  };
  for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 random(seed);
    // Few movers in some runs, so that drawings meet again within a batch.
    const size_t spread = seed % 2 ? 12 : 1000;
    std::vector<SOp> ops(700);
    for (SOp& op : ops) {
      op = {random() % 100, random() % spread, random(), random()};
      // Long runs of places between the reads and edits in the later runs.
      if (seed > 3) op.roll = op.roll < 97 ? 0 : 85 + (op.roll - 97) * 4;
    }
    std::vector<std::vector<int>> batched;
    std::vector<std::vector<int>> direct;
    std::vector<int> before;
    run(ops, true, batched, before);
    run(ops, false, direct, before);
    EXPECT_EQ(batched, direct) << "seed " << seed;
    ASSERT_FALSE(batched.empty());
    EXPECT_EQ(batched.back(), before) << "seed " << seed;
    EXPECT_NE(batched[batched.size() - 2], before) << "seed " << seed;
  }
}

// A drawing that comes to the page's top joins the current layer once, however it came: made
// new, put back after it was taken off the page, taken from the drawing it hung under (listed in
// the layer already, or not); in a short layer and in one long enough to keep a position table,
// which the join keeps true. Undo and redo bring the layer back as it was.
TEST(LayerTest, ADrawingAddedToThePageJoinsTheCurrentLayerOnce) {
  enum class Came { kNew, kPutBack, kFromItsHolder, kListedUnderItsHolder };
  for (const size_t before : {size_t{5}, size_t{2100}}) {
    for (const Came came :
         {Came::kNew, Came::kPutBack, Came::kFromItsHolder, Came::kListedUnderItsHolder}) {
      SCOPED_TRACE(testing::Message() << before << " drawings before, case " << int(came));
      DrawKernelFixture f;
      CSXDLayer* layer = f.dm->GetCurrentLayer();
      std::vector<CSXDDrawing*> all;
      f.Step([&] {
        for (size_t i = 0; i < before; ++i) {
          auto* d = f.dm->CreateDrawing(&CSXDConnector::classID);
          d->SetOrigin({double(i % 50), double(i / 50)});
          all.push_back(d);
        }
      });
      // A search of a long layer makes its table.
      ASSERT_EQ(layer->IndexOf(all.back()), int32_t(before) - 1);
      CSXDDrawing* comer = nullptr;
      if (came == Came::kPutBack) {
        comer = all[before / 2];
        f.Step([&] { ASSERT_TRUE(f.dm->RemoveDrawing(comer)); });
        all.erase(all.begin() + std::ptrdiff_t(before / 2));
      } else if (came != Came::kNew) {
        f.Step([&] {
          comer = f.dm->CreateDrawing(&CSXDConnector::classID);
          all.front()->Add(comer);
          if (came == Came::kListedUnderItsHolder) ASSERT_EQ(comer->SetLayer(layer), 0);
        });
        ASSERT_EQ(comer->GetParent(), all.front());
      }
      const int32_t listedBefore = layer->IndexOf(comer);
      const ModelSnapshot held = ModelSnapshot::Take(f.objects());
      f.Step([&] {
        if (came == Came::kNew) {
          comer = f.dm->CreateDrawing(&CSXDConnector::classID);
        } else {
          f.dm->AddDrawing(comer);
        }
      });
      // One listed already keeps its place; any other comes last.
      if (listedBefore >= 0) {
        all.insert(all.begin() + listedBefore, comer);
      } else {
        all.push_back(comer);
      }
      const auto expectListed = [&] {
        ASSERT_EQ(layer->GetCount(), int32_t(all.size()));
        for (size_t i = 0; i < all.size(); ++i) {
          EXPECT_EQ(layer->GetAt(int32_t(i)), all[i]) << i;
          EXPECT_EQ(layer->IndexOf(all[i]), int32_t(i)) << i;
        }
        EXPECT_EQ(comer->GetLayer(), layer);
      };
      expectListed();
      const ModelSnapshot added = ModelSnapshot::Take(f.objects());
      ASSERT_TRUE(f.undo().Undo());
      EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(held));
      EXPECT_EQ(layer->IndexOf(comer), listedBefore);
      ASSERT_TRUE(f.undo().Redo());
      EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(added));
      expectListed();
    }
  }
}

}  // namespace
