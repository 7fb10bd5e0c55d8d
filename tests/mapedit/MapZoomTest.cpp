#include <gtest/gtest.h>

#include "drawing/drawings/CSXDConnector.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "tests/mapedit/CanvasTestSupport.h"

namespace ideora::test {
namespace {

class ZoomTest : public CanvasTest {
 protected:
  SXZoomRecord& Zoom() { return *dm->GetZoomRecord(); }
  // Hides the page's topics and puts plain boxes of known size in their place.
  void BoxesOnly(const std::vector<SXRectD>& boxes) {
    CSXDContext* context = c->GetDrawKernel()->GetContext();
    context->BeginChange();
    for (const auto& ref : dm->Children())
      if (CSXDDrawing* d = ref.Get()) d->Hide();
    for (const SXRectD& r : boxes) {
      auto* d = SXDCast<CSXDConnector>(dm->CreateDrawing(&CSXDConnector::classID));
      d->SetOrigin({r.left, r.top});
      d->SetSize({r.Width(), r.Height()});
    }
    context->EndChange();
  }
};

TEST_F(ZoomTest, ZoomIsStoredInsideTheViewRange) {
  struct Case {
    double asked;
    double stored;
  };
  for (const Case& k : {Case{10.0, 4.0}, Case{0.01, 0.05}, Case{1.5, 1.5}, Case{4.0, 4.0},
                        Case{0.05, 0.05}, Case{-3.0, 0.05}}) {
    c->SetZoom(1.0);
    c->SetZoom(k.asked);
    EXPECT_DOUBLE_EQ(Zoom().scaleX, k.stored) << k.asked;
    EXPECT_DOUBLE_EQ(Zoom().scaleY, k.stored) << k.asked;
  }
}

TEST_F(ZoomTest, ZoomKeepsThePageUnderTheWindowCentre) {
  window.client = {0, 0, 400, 300};
  window.scroll = {100, 50};
  // The page point (300, 200) is at the centre.
  c->SetZoom(2.0);
  EXPECT_DOUBLE_EQ(window.scroll.x, 300 * 2.0 - 200);
  EXPECT_DOUBLE_EQ(window.scroll.y, 200 * 2.0 - 150);
  // Past the maximum the scale is clamped, but the scroll follows the factor asked for.
  c->SetZoom(10.0);
  EXPECT_DOUBLE_EQ(Zoom().scaleX, 4.0);
  EXPECT_DOUBLE_EQ(window.scroll.x, 300 * 10.0 - 200);
  EXPECT_DOUBLE_EQ(window.scroll.y, 200 * 10.0 - 150);
  // The extent the window scrolls over follows the new scale.
  EXPECT_GT(window.extent.Width(), 0.0);
}

TEST_F(ZoomTest, FitTakesTheSmallerOfTheTwoRatios) {
  BoxesOnly({{0, 0, 100, 50}, {300, 50, 400, 100}});  // the map is 400 by 100
  struct Case {
    SXRectD client;
    int32_t fit;
  };
  for (const Case& k : {Case{{0, 0, 200, 100}, 50},  // twice as wide as the window
                        Case{{0, 0, 320, 80}, 80},   // both ratios 80
                        Case{{0, 0, 800, 150}, 150}, Case{{0, 0, 1000, 90}, 90}}) {
    window.client = k.client;
    EXPECT_EQ(c->ComputeFitZoom(false), k.fit) << k.client.Width() << "x" << k.client.Height();
  }
}

TEST_F(ZoomTest, NothingToFitGivesNoZoom) {
  // Fit Selection with an empty selection: the bounds are empty, no division by zero.
  dm->DeselectAll();
  EXPECT_EQ(c->ComputeFitZoom(true), -1);
  CLMIdeoraViewController orphan(m.doc.get(), &m.Undo());
  EXPECT_EQ(orphan.ComputeFitZoom(false), -1);
  orphan.SetZoom(2.0);  // without a draw manager: nothing
}

TEST_F(ZoomTest, FitSelectionCentresTheSelectedTopic) {
  ILMBranchPos* a = m.AddTopic(central, u"Far away");
  CLMTopicDrawing* d = DrawingOf(a);
  ASSERT_NE(d, nullptr);
  dm->DeselectAll();
  dm->Select(d);
  window.client = {0, 0, 500, 400};
  const int32_t fit = c->ComputeFitZoom(true);
  ASSERT_GT(fit, 0);
  c->SetZoom(std::min(fit, 400) * 0.01);
  c->ScrollRegionIntoView(true);
  const double scale = Zoom().scaleX;
  const SXPointD o = d->GetOrigin();
  const SXPointD s = d->GetSize();
  EXPECT_NEAR(window.scroll.x + 250, (o.x + s.x / 2) * scale, 1e-6);
  EXPECT_NEAR(window.scroll.y + 200, (o.y + s.y / 2) * scale, 1e-6);
}

// The wheel with Ctrl centres the whole map at every step: on the map as it stands after each
// change, undo and redo included, as a walk over its drawings finds it.
TEST_F(ZoomTest, CentringTheWholeMapFollowsEveryChange) {
  window.client = {0, 0, 500, 400};
  const auto centresOnTheWalk = [&](const char* after) {
    c->ScrollRegionIntoView(false);
    const SXRectD walked = dm->GetContentBounds(false);
    const double scale = Zoom().scaleX;
    EXPECT_NEAR(window.scroll.x + 250, (walked.left + walked.right) / 2 * scale, 1e-6) << after;
    EXPECT_NEAR(window.scroll.y + 200, (walked.top + walked.bottom) / 2 * scale, 1e-6) << after;
  };
  centresOnTheWalk("nothing");
  ILMBranchPos* far = m.AddTopic(central, u"Far");
  centresOnTheWalk("an added topic");
  m.Command([&] { far->MoveTo(4000, -2500); });
  centresOnTheWalk("a move");
  c->SetZoom(0.5);
  centresOnTheWalk("a zoom");
  ASSERT_TRUE(m.Undo().Undo());
  centresOnTheWalk("undo of the move");
  ASSERT_TRUE(m.Undo().Redo());
  centresOnTheWalk("redo of the move");
  CSXDContext* context = c->GetDrawKernel()->GetContext();
  context->BeginChange();
  DrawingOf(far)->Hide();
  context->EndChange();
  centresOnTheWalk("a hidden topic");
}

}  // namespace
}  // namespace ideora::test
