#include "dialogs/platform/LMDialogWidgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Paint events a widget and its children receive.
class CPaintWatch : public QObject {
 public:
  void Watch(QWidget* w) {
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
  }
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
};

// One kind of box: made in the window, given a value by the helper, and what it shows.
struct SBox {
  std::function<QWidget*(QWidget*)> make;
  std::function<void(QWidget*, int)> set;
  std::function<QString(QWidget*)> shown;
};

QString Text(int value) {
  return QString::number(value);
}

const SBox kSpin = {[](QWidget* parent) -> QWidget* {
                      auto* box = new QSpinBox(parent);
                      box->setRange(0, 1000);
                      return box;
                    },
                    [](QWidget* w, int v) { LMSetValue(static_cast<QSpinBox*>(w), v); },
                    [](QWidget* w) { return static_cast<QSpinBox*>(w)->text(); }};
const SBox kDate = {
    [](QWidget* parent) -> QWidget* {
      auto* box = new QDateEdit(parent);
      box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      return box;
    },
    [](QWidget* w, int v) { LMSetDate(static_cast<QDateEdit*>(w), QDate(2026, 1, 1).addDays(v)); },
    [](QWidget* w) { return static_cast<QDateEdit*>(w)->text(); }};

QString Expected(const SBox& box, int value) {
  if (&box == &kDate)
    return QDate(2026, 1, 1).addDays(value).toString(QStringLiteral("yyyy-MM-dd"));
  return Text(value);
}

TEST(DialogWidgets, BoxesAreSetWhenTheirValueChangesOrTheyAreTypedIn) {
  struct SCase {
    const char* name;
    const SBox* box;
    int before;
    int after;
    bool typedIn;  // the box has the focus and a half-typed text when it is set
  };
  const std::vector<SCase> cases = {
      {"spin box, new value", &kSpin, 5, 7, false},
      {"spin box, same value", &kSpin, 5, 5, false},
      {"spin box typed in, same value", &kSpin, 5, 5, true},
      {"date box, new date", &kDate, 3, 40, false},
      {"date box, same date", &kDate, 3, 3, false},
      {"date box typed in, same date", &kDate, 3, 3, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Where the focus is while the box is not typed in, as the map's window is for the panes.
    auto* elsewhere = new QLineEdit(&window);
    layout->addWidget(elsewhere);
    QWidget* box = c.box->make(&window);
    layout->addWidget(box);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus();
    c.box->set(box, c.before);
    if (c.typedIn) {
      box->setFocus();
      QTest::keyClick(box, Qt::Key_End);
      QTest::keyClick(box, Qt::Key_Backspace);
      ASSERT_NE(c.box->shown(box), Expected(*c.box, c.before));
    }
    // Whatever the window still owes is painted before the box is set.
    QApplication::processEvents();
    window.repaint();
    QApplication::processEvents();
    CPaintWatch watch;
    watch.Watch(box);
    c.box->set(box, c.after);
    QApplication::processEvents();
    EXPECT_EQ(c.box->shown(box), Expected(*c.box, c.after));
    EXPECT_EQ(watch.painted, c.before != c.after || c.typedIn);
  }
}

}  // namespace
