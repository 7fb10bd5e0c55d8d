/*
 * Watches a widget with an event filter until its first paint event, then queues the work as a
 * zero timer, so that painting ends before the work starts.
 */
#include "shell/platform/LMAfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

// Owned by the widget, so that it goes with it.
class CFirstPaintWatch final : public QObject {
 public:
  CFirstPaintWatch(QWidget* widget, std::function<void()> work)
      : QObject(widget), work_(std::move(work)) {
    widget->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !due_) {
      due_ = true;
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        // Moved to a local because the work may destroy the widget, and this object and work_ with
        // it.
        std::function<void()> work = std::move(work_);
        deleteLater();
        work();
      });
    }
    return false;
  }

 private:
  std::function<void()> work_;
  bool due_ = false;
};

}  // namespace

void LMAfterFirstPaint(QWidget* widget, std::function<void()> work) {
  if (widget == nullptr || !work) return;
  new CFirstPaintWatch(widget, std::move(work));
}
