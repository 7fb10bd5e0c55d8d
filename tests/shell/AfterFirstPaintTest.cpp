#include "shell/platform/LMAfterFirstPaint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>
#include <memory>

namespace {

class CCountedPaints : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// Lets the event loop run for a while (a paint of a shown window comes through it).
void Settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// The work runs once, after the widget's first paint and never before it; a widget never shown,
// or gone before it painted, never runs it.
TEST(AfterFirstPaint, RunsOnceAfterTheFirstPaintOnly) {
  enum class Fate { kShown, kRepainted, kNeverShown, kDestroyedUnpainted };
  for (const Fate fate :
       {Fate::kShown, Fate::kRepainted, Fate::kNeverShown, Fate::kDestroyedUnpainted}) {
    SCOPED_TRACE(static_cast<int>(fate));
    auto widget = std::make_unique<CCountedPaints>();
    widget->resize(120, 80);
    int runs = 0;
    int paintsSeen = -1;
    LMAfterFirstPaint(widget.get(), [&runs, &paintsSeen, w = widget.get()] {
      ++runs;
      paintsSeen = w->paints;
    });
    EXPECT_EQ(runs, 0) << "not at once";
    if (fate != Fate::kNeverShown) widget->show();
    if (fate == Fate::kDestroyedUnpainted) widget.reset();
    Settle();
    if (fate == Fate::kRepainted) {
      widget->update();
      Settle();
      widget->repaint();
      Settle();
      EXPECT_GE(widget->paints, 2);
    }
    const bool painted = fate == Fate::kShown || fate == Fate::kRepainted;
    EXPECT_EQ(runs, painted ? 1 : 0);
    if (painted) EXPECT_GE(paintsSeen, 1) << "after the paint";
  }
}
