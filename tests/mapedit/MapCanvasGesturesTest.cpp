// The map pane under the offscreen platform, driven by Qt's own events: drags that re-parent
// and copy topics, Ctrl+Space, and the tips of the topics' buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>

#include "drawing/states/CSXDStateManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/platform/CLMMapView.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/platform/CWSXView.h"

namespace ideora::test {
namespace {

// Fixture for one page with a central topic and two sub-topics, Alpha and Beta, shown in a real
// pane. The helpers take points in viewport pixels and send events to the viewport, so every
// gesture goes through the pane's own event handling and not straight to the controller.
class MapCanvasGesturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    dm = c->GetDrawManager();
    central = m.Central(page);
    a = m.AddTopic(central, u"Alpha");
    b = m.AddTopic(central, u"Beta");
    // Alpha and Beta stand 260 to one side of the central topic and 240 apart in height, so a drop
    // on one cannot be mistaken for a drop on the other.
    m.Command([&] {
      const SLMPoint at = central->GetPosition();
      a->MoveTo(at.x + 260, at.y - 120);
      b->MoveTo(at.x + 260, at.y + 120);
    });
    view = std::make_unique<CLMMapView>();
    view->resize(900, 700);
    view->show();
    view->BindDrawManager(dm);
    // The set-up's own commands are forgotten here, so the undo counts in the tests are the counts
    // of the gestures alone.
    m.Undo().ClearHistory();
  }
  // The pane goes first, while the draw manager it is bound to still exists.
  void TearDown() override { view.reset(); }

  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  // Scales before taking off the scroll, so the scroll offset counts in zoomed pixels: x = 100 at
  // scale 1.5 with a scroll of 30 gives 120. The cast drops the fraction, which costs up to a
  // pixel.
  QPoint ToWindow(const SXPointD& p) {
    const SXZoomRecord* zoom = dm->GetZoomRecord();
    const SXPointD scroll = dm->GetScrollPos();
    return QPoint(static_cast<int>(p.x * zoom->scaleX - scroll.x),
                  static_cast<int>(p.y * zoom->scaleY - scroll.y));
  }
  QPoint CentreOf(ILMBranchPos* p) { return ToWindow(DrawingOf(p)->GetBounds().CenterPoint()); }
  QWidget* Port() { return view->viewport(); }
  // Built by hand because the move must carry the held buttons and the keys, as a drag needs. The
  // event's own button stays NoButton, since a move is caused by none; what is held goes in the
  // next argument.
  void Move(const QPoint& at, Qt::MouseButtons held = Qt::NoButton,
            Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), Port()->mapToGlobal(QPointF(at)), Qt::NoButton,
                  held, keys);
    QApplication::sendEvent(Port(), &e);
  }
  // The pointer comes in by two moves at different points with nothing held, so the pane has
  // tracked it to the spot before the press.
  void Click(const QPoint& at) {
    Move(at - QPoint(1, 0));
    Move(at);
    QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, at);
  }
  // Presses on the topic's box, drags in steps to the point and lets go there.
  void Drag(ILMBranchPos* topic, const QPoint& to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const QPoint from = CentreOf(topic);
    Move(from - QPoint(1, 0));
    Move(from);
    QTest::mousePress(Port(), Qt::LeftButton, keys, from);
    // Eight equal parts of the way: a drag of 140 down passes 70 at step 4, and step 8 lands
    // exactly on the target, so the last move and the release agree.
    for (int step = 1; step <= 8; ++step) Move(from + (to - from) * step / 8, Qt::LeftButton, keys);
    QTest::mouseRelease(Port(), Qt::LeftButton, keys, to);
    // Handles whatever the drop left in the event queue before the test looks at the result.
    QApplication::processEvents();
  }
  // The text the map's window shows as its tip, without the markup.
  QString Tip() {
    QWidget* host =
        dynamic_cast<CWSXView*>(static_cast<CSXView*>(dm)->GetService())
            ? dynamic_cast<CWSXView*>(static_cast<CSXView*>(dm)->GetService())->GetHostWnd()
            : nullptr;
    // A text no topic has, so a missing window cannot pass for an empty tip.
    if (!host) return QStringLiteral("<no window>");
    QTextDocument text;
    text.setHtml(host->toolTip());
    return text.toPlainText();
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  CLMIdeoraDrawManager* dm = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* b = nullptr;
  std::unique_ptr<CLMMapView> view;
};

// The eight moves of the drag must come to one undo step, and undoing it must bring back the old
// parent.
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
  // The count before the drag is also the index the copy gets: with two children there, the copy
  // is child 2.
  const int32_t children = central->GetChildCount();
  const SXPointD before = DrawingOf(b)->GetOrigin();
  // To free space: a copy under the same parent where the box was let go; Beta stays.
  const QPoint free = CentreOf(b) + QPoint(0, 140);
  Drag(b, free, Qt::ControlModifier);
  ASSERT_EQ(central->GetChildCount(), children + 1);
  ILMBranchPos* copy = central->GetChildBranchPos(children);
  EXPECT_EQ(copy->GetBranch()->GetTask()->GetName(), u"Beta");
  EXPECT_NEAR(DrawingOf(b)->GetOrigin().y, before.y, 1e-9);
  // The drag was 140 window pixels and the origins are map units, so the two compare directly at a
  // zoom of 1; the slack of 2 takes up rounding.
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
  // The new topic must be a child of the central topic and not of Alpha, which is what makes it a
  // sibling.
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
  // Read only after the command has closed, because the buttons belong to a note and a link the
  // topic did not have before it.
  const CLMTopicDrawingProp* f = DrawingOf(a)->TopicFields();
  ASSERT_NE(f->taskNoteButton.Get(), nullptr);
  ASSERT_NE(f->hyperlinkButton.Get(), nullptr);
  const QPoint note = ToWindow(f->taskNoteButton->GetBounds().CenterPoint());
  const QPoint web = ToWindow(f->hyperlinkButton->GetBounds().CenterPoint());
  Move(note - QPoint(1, 0));
  Move(note);
  EXPECT_EQ(Tip(), QStringLiteral("Call Ann"));
  Move(web);
  // Only the end is compared, so the tip may put other text before the address.
  EXPECT_TRUE(Tip().endsWith(QStringLiteral("https://example.org/"))) << Tip().toStdString();
  // Away from every drawing the tip goes.
  Move(QPoint(5, 5));
  Move(QPoint(6, 5));
  EXPECT_EQ(Tip(), QString());
}

}  // namespace
}  // namespace ideora::test
