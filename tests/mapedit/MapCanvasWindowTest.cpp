// The map pane under the offscreen platform, driven by Qt's own mouse, wheel and key events:
// what it shows and what its drags, keys and tips tell the page's controller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/platform/CLMMapView.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapViewFixture.h"
#include "view/platform/CWSXView.h"

namespace ideora::test {
namespace {

using MapCanvasWindowTest = TwoTopicsOnAMapView;

TEST_F(MapCanvasWindowTest, ThePaneIsMadeByNameAndShowsTheWholeMap) {
  std::unique_ptr<CWSXViewWin> made(CLMMapView::CreateByName("CLMMapView", nullptr));
  EXPECT_NE(dynamic_cast<CLMMapView*>(made.get()), nullptr);
  EXPECT_EQ(CLMMapView::CreateByName("CWSXViewWin", nullptr), nullptr);
  // The map can be scrolled a window's width and height past its edges, so that any topic can
  // be brought to the middle.
  EXPECT_GE(view->horizontalScrollBar()->maximum(), Port()->width());
  EXPECT_GE(view->verticalScrollBar()->maximum(), Port()->height());
  const QRect inside = Port()->rect();
  for (ILMBranchPos* p : {central, a, b}) EXPECT_TRUE(inside.contains(CentreOf(p)));
}

TEST_F(MapCanvasWindowTest, AClickSelectsATopicAndADragMovesItAsOneStep) {
  Click(CentreOf(a));
  EXPECT_TRUE(DrawingOf(a)->IsSelected());
  EXPECT_FALSE(DrawingOf(b)->IsSelected());

  const SXPointD before = DrawingOf(b)->GetOrigin();
  const SLMPoint placed = b->GetPosition();
  const QPoint from = CentreOf(b);
  Move(from - QPoint(1, 0));
  Move(from);
  QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 8; ++step) Move(from + QPoint(10 * step, 6 * step), Qt::LeftButton);
  QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, from + QPoint(80, 48));
  const SXPointD after = DrawingOf(b)->GetOrigin();
  EXPECT_NEAR(after.x - before.x, 80, 1.0);
  EXPECT_NEAR(after.y - before.y, 48, 1.0);
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);
  m.Undo().Undo();
  EXPECT_NEAR(DrawingOf(b)->GetOrigin().x, before.x, 1e-9);
  EXPECT_NEAR(b->GetPosition().x, placed.x, 1e-9);
}

TEST_F(MapCanvasWindowTest, CtrlWheelZoomsAndArrowKeysWalkTheTopics) {
  const double scale = dm->GetZoomRecord()->scaleX;
  const QPoint at = Port()->rect().center();
  QWheelEvent up(QPointF(at), Port()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120),
                 Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Port(), &up);
  EXPECT_NEAR(dm->GetZoomRecord()->scaleX, scale + 0.1, 1e-9);
  QWheelEvent down(QPointF(at), Port()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Port(), &down);
  QApplication::sendEvent(Port(), &down);
  EXPECT_NEAR(dm->GetZoomRecord()->scaleX, scale - 0.1, 1e-9);
  // The controller's zoom keeps the scale in range whatever is asked.
  c->SetZoom(10.0);
  EXPECT_DOUBLE_EQ(dm->GetZoomRecord()->scaleX, 4.0);
  c->SetZoom(1.0);
  view->OnInitialUpdate();

  Click(CentreOf(central));
  ASSERT_TRUE(DrawingOf(central)->IsSelected());
  view->setFocus();
  QTest::keyClick(Port(), Qt::Key_Right);
  EXPECT_FALSE(DrawingOf(central)->IsSelected());
  EXPECT_TRUE(DrawingOf(a)->IsSelected() || DrawingOf(b)->IsSelected());
}

// What the pane's drags, keys and pointer tell the page's controller.
class MapCanvasGesturesTest : public MapCanvasWindowTest {
 protected:
  void MoveWith(const QPoint& at, Qt::MouseButtons held, Qt::KeyboardModifiers keys) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), Port()->mapToGlobal(QPointF(at)), Qt::NoButton,
                  held, keys);
    QApplication::sendEvent(Port(), &e);
  }
  // Presses on the topic's box, drags in steps to the point and lets go there.
  void Drag(ILMBranchPos* topic, const QPoint& to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const QPoint from = CentreOf(topic);
    Move(from - QPoint(1, 0));
    Move(from);
    QTest::mousePress(Port(), Qt::LeftButton, keys, from);
    for (int step = 1; step <= 8; ++step)
      MoveWith(from + (to - from) * step / 8, Qt::LeftButton, keys);
    QTest::mouseRelease(Port(), Qt::LeftButton, keys, to);
    QApplication::processEvents();
  }
  // The text the map's window shows as its tip, without the markup.
  QString Tip() {
    auto* host = dynamic_cast<CWSXView*>(static_cast<CSXView*>(dm)->GetService());
    QWidget* window = host ? host->GetHostWnd() : nullptr;
    if (!window) return QStringLiteral("<no window>");
    QTextDocument text;
    text.setHtml(window->toolTip());
    return text.toPlainText();
  }
};

TEST_F(MapCanvasGesturesTest, DraggingATopicOntoAnotherMakesItASubTopicInOneStep) {
  Click(CentreOf(b));
  ASSERT_TRUE(DrawingOf(b)->IsSelected());
  Drag(b, CentreOf(a));
  EXPECT_EQ(b->GetParentBranchPos(), a);
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);
  // The target is no longer marked once the drag is over.
  EXPECT_EQ(dm->GetHotDrawing(), nullptr);
  EXPECT_EQ(c->GetDropTarget(), nullptr);
  m.Undo().Undo();
  EXPECT_EQ(b->GetParentBranchPos(), central);
}

TEST_F(MapCanvasGesturesTest, CtrlDraggingCopiesUnderTheParentOrOntoTheTopicLetGoOn) {
  Click(CentreOf(b));
  const int32_t children = central->GetChildCount();
  const SXPointD before = DrawingOf(b)->GetOrigin();
  // To free space: a copy under the same parent where the box was let go; Beta stays.
  const QPoint free = CentreOf(b) + QPoint(0, 140);
  Drag(b, free, Qt::ControlModifier);
  ASSERT_EQ(central->GetChildCount(), children + 1);
  ILMBranchPos* copy = central->GetChildBranchPos(children);
  EXPECT_EQ(copy->GetBranch()->GetTask()->GetName(), u"Beta");
  EXPECT_NEAR(DrawingOf(b)->GetOrigin().y, before.y, 1e-9);
  EXPECT_NEAR(DrawingOf(copy)->GetOrigin().y - before.y, 140, 2.0);
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);

  // Onto a topic: the copy is its last sub-topic.
  Click(CentreOf(b));
  Drag(b, CentreOf(a), Qt::ControlModifier);
  ASSERT_EQ(a->GetChildCount(), 1);
  EXPECT_EQ(a->GetChildBranchPos(0)->GetBranch()->GetTask()->GetName(), u"Beta");
  EXPECT_EQ(b->GetParentBranchPos(), central);
  EXPECT_EQ(m.Undo().GetUndoCount(), 2);
  EXPECT_EQ(dm->GetHotDrawing(), nullptr);
}

TEST_F(MapCanvasGesturesTest, CtrlSpaceAddsASiblingAndSpaceAloneDoesNot) {
  Click(CentreOf(a));
  view->setFocus();
  const int32_t children = central->GetChildCount();
  QTest::keyClick(Port(), Qt::Key_Space);
  EXPECT_EQ(central->GetChildCount(), children);
  EXPECT_EQ(a->GetChildCount(), 0);
  QTest::keyClick(Port(), Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(central->GetChildCount(), children + 1);
  EXPECT_EQ(a->GetChildCount(), 0);
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);
}

TEST_F(MapCanvasGesturesTest, TheTipFollowsTheButtonUnderThePointer) {
  CLMSingleHyperLink link;
  HyperLinkRecord record;
  record.kind = kLinkUrl;
  record.target = u"https://example.org/";
  link.AddLink(record);
  m.Command([&] {
    a->GetBranch()->GetTask()->SetNote(u"Call Ann");
    a->GetBranch()->GetTask()->SetHyperlink(link.ToString(), -1);
  });
  const CLMTopicDrawingProp* f = DrawingOf(a)->TopicFields();
  ASSERT_NE(f->extras->taskNoteButton.Get(), nullptr);
  ASSERT_NE(f->extras->hyperlinkButton.Get(), nullptr);
  const QPoint note = ToWindow(f->extras->taskNoteButton->GetBounds().CenterPoint());
  const QPoint web = ToWindow(f->extras->hyperlinkButton->GetBounds().CenterPoint());
  Move(note - QPoint(1, 0));
  Move(note);
  EXPECT_EQ(Tip(), QStringLiteral("Call Ann"));
  Move(web);
  EXPECT_TRUE(Tip().endsWith(QStringLiteral("https://example.org/"))) << Tip().toStdString();
  // Away from every drawing the tip goes.
  Move(QPoint(5, 5));
  Move(QPoint(6, 5));
  EXPECT_EQ(Tip(), QString());
}

}  // namespace
}  // namespace ideora::test
