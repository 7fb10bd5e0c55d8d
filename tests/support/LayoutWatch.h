#pragma once
// Whether a widget was asked for a new layout, or painted, since the watch was installed on it.

#include <QEvent>
#include <QObject>

namespace ideora::test {

class LayoutWatch : public QObject {
 public:
  bool asked = false;
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) asked = true;
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace ideora::test
