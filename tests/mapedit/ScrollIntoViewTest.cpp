// A topic that is added or selected from the keyboard is brought into the window, also when it
// lies beyond the edge the map had before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/platform/CLMMapView.h"
#include "tests/mapedit/MapEditFixture.h"

namespace ideora::test {
namespace {

class ScrollIntoViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    dm = c->GetDrawManager();
    central = m.Central(page);
    view = std::make_unique<CLMMapView>();
    view->resize(420, 320);
    view->show();
    view->BindDrawManager(dm);
  }
  void TearDown() override { view.reset(); }

  CSXDDrawing* DrawingOf(ILMBranchPos* p) {
    ILMTopicDrawing* d = c->FindTopicDrawing(p);
    return d ? d->AsDrawing() : nullptr;
  }
  // The drawing's box in window pixels.
  QRectF InWindow(CSXDDrawing* d) {
    const SXZoomRecord* zoom = dm->GetZoomRecord();
    const SXPointD scroll = dm->GetScrollPos();
    const SXRectD b = d->GetBounds();
    return QRectF(QPointF(b.left * zoom->scaleX - scroll.x, b.top * zoom->scaleY - scroll.y),
                  QPointF(b.right * zoom->scaleX - scroll.x, b.bottom * zoom->scaleY - scroll.y));
  }
  bool Shown(CSXDDrawing* d) { return QRectF(view->viewport()->rect()).contains(InWindow(d)); }
  CSXDDrawing* OnlySelected() {
    const std::vector<CSXDDrawing*> selected = c->SelectedDrawings();
    return selected.size() == 1 ? selected.front() : nullptr;
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  CLMIdeoraDrawManager* dm = nullptr;
  ILMBranchPos* central = nullptr;
  std::unique_ptr<CLMMapView> view;
};

TEST_F(ScrollIntoViewTest, EveryNewTopicIsInTheWindow) {
  // Main topics go round the central topic, sub-topics further out; the window is small, so
  // many of them are placed outside what it showed before.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    dm->DeselectAll();
    dm->Select(DrawingOf(central));
    c->AddTopic(false);
    CSXDDrawing* added = OnlySelected();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(Shown(added));
    c->AddTopic(true);
    CSXDDrawing* sub = OnlySelected();
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub, added);
    EXPECT_TRUE(Shown(sub));
  }
  // A topic well left of the map: moved there, the window scrolled back to the central topic.
  ILMBranchPos* far = m.AddTopic(central, u"Far");
  m.Command([&] {
    const SLMPoint at = central->GetPosition();
    far->MoveTo(at.x - 1500, at.y);
  });
  dm->ScrollDrawingIntoView(DrawingOf(central), true);
  ASSERT_FALSE(Shown(DrawingOf(far)));
  dm->DeselectAll();
  dm->Select(DrawingOf(far));
  c->AddTopic(true);
  ASSERT_NE(OnlySelected(), nullptr);
  EXPECT_NE(OnlySelected(), DrawingOf(far));
  EXPECT_TRUE(Shown(OnlySelected()));
}

TEST_F(ScrollIntoViewTest, ArrowKeysAndTabBringTheSelectedTopicIntoTheWindow) {
  ILMBranchPos* far = m.AddTopic(central, u"Far left");
  m.Command([&] {
    const SLMPoint at = central->GetPosition();
    far->MoveTo(at.x - 1200, at.y);
  });
  dm->ScrollDrawingIntoView(DrawingOf(central), true);
  ASSERT_TRUE(Shown(DrawingOf(central)));
  ASSERT_FALSE(Shown(DrawingOf(far)));
  dm->DeselectAll();
  dm->Select(DrawingOf(central));
  view->setFocus();
  QTest::keyClick(view->viewport(), Qt::Key_Left);
  ASSERT_EQ(OnlySelected(), DrawingOf(far));
  EXPECT_TRUE(Shown(DrawingOf(far)));
  // Stepping the selection (Tab) goes back to the central topic and shows it again.
  dm->ScrollDrawingIntoView(DrawingOf(far), true);
  ASSERT_FALSE(Shown(DrawingOf(central)));
  for (int i = 0; i < 3 && OnlySelected() != DrawingOf(central); ++i) c->StepSelectionForward();
  ASSERT_EQ(OnlySelected(), DrawingOf(central));
  EXPECT_TRUE(Shown(DrawingOf(central)));
}

}  // namespace
}  // namespace ideora::test
