// A page with two main topics set well apart, shown in a real map pane under the offscreen
// platform, with Qt mouse events sent to the pane's viewport.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/platform/CLMMapView.h"
#include "tests/mapedit/MapEditFixture.h"

namespace ideora::test {

class TwoTopicsOnAMapView : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    dm = c->GetDrawManager();
    central = m.Central(page);
    a = m.AddTopic(central, u"Alpha");
    b = m.AddTopic(central, u"Beta");
    // Side by side, well apart, so that each can be pointed at.
    m.Command([&] {
      const SLMPoint at = central->GetPosition();
      a->MoveTo(at.x + 260, at.y - 120);
      b->MoveTo(at.x + 260, at.y + 120);
    });
    view = std::make_unique<CLMMapView>();
    view->resize(900, 700);
    view->show();
    view->BindDrawManager(dm);
    m.Undo().ClearHistory();
  }
  void TearDown() override { view.reset(); }

  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  // The window point of a page point.
  QPoint ToWindow(const SXPointD& p) {
    const SXZoomRecord* zoom = dm->GetZoomRecord();
    const SXPointD scroll = dm->GetScrollPos();
    return QPoint(static_cast<int>(p.x * zoom->scaleX - scroll.x),
                  static_cast<int>(p.y * zoom->scaleY - scroll.y));
  }
  QPoint CentreOf(ILMBranchPos* p) { return ToWindow(DrawingOf(p)->GetBounds().CenterPoint()); }
  QWidget* Port() { return view->viewport(); }
  void Move(const QPoint& at, Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), Port()->mapToGlobal(QPointF(at)), Qt::NoButton,
                  held, Qt::NoModifier);
    QApplication::sendEvent(Port(), &e);
  }
  void Click(const QPoint& at) {
    Move(at - QPoint(1, 0));
    Move(at);
    QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, at);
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

}  // namespace ideora::test
