// Layers and the layer manager of the draw manager.
#include "drawing/layers/CSXDLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
