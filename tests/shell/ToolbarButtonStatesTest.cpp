// Toolbar buttons that follow their actions' states without a new layout of the toolbar: after
// each change they show what the buttons of a toolbar left to Qt show.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <vector>

#include "shell/platform/CLMToolbarButtonStates.h"
#include "tests/support/LayoutWatch.h"

namespace {

// One flat colour fills the whole icon, so a changed picture is sure to show when the buttons are
// compared as images.
QIcon Square(const QColor& color) {
  QPixmap pixmap(24, 24);
  pixmap.fill(color);
  return QIcon(pixmap);
}

// A toolbar of three actions, shown at `left`: text beside the icons, so that a longer text
// widens its button. The two bars stand apart and away from the pointer, which would raise the
// button under it in one of them.
struct SBar {
  QToolBar bar;
  std::vector<QAction*> actions;
  explicit SBar(int left) {
    bar.move(left, 300);
    bar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar.setIconSize(QSize(24, 24));
    for (const char* text : {"First", "Second", "Third"}) {
      // The toolbar owns the actions it creates here, so the pointers in the vector are good for
      // as long as the bar lives.
      QAction* action = bar.addAction(Square(Qt::darkBlue), QString::fromLatin1(text));
      actions.push_back(action);
    }
    bar.show();
  }
  QToolButton* Button(int i) const {
    return qobject_cast<QToolButton*>(bar.widgetForAction(actions[static_cast<size_t>(i)]));
  }
};

// Two equal toolbars go through the same changes, one watched by CLMToolbarButtonStates and one
// left to Qt. After each step the second is the yardstick for the first.
TEST(ToolbarButtonStates, ButtonsShowWhatQtShowsAndOnlyNewLooksLayTheBarOut) {
  struct SStep {
    const char* name;
    int action;
    std::function<void(QAction*)> change;
    bool onlyState;  // enabled, checkable or checked: no new layout
  };
  // The steps build on one another and can't be reordered freely. The first action, for example,
  // is disabled in "checked and disabled" and stays so until "enabled while hidden", which changes
  // a button that nobody can see; "shown again" then proves that the change was not lost.
  const std::vector<SStep> steps = {
      {"disabled", 1, [](QAction* a) { a->setEnabled(false); }, true},
      {"enabled again", 1, [](QAction* a) { a->setEnabled(true); }, true},
      {"checkable and checked", 0,
       [](QAction* a) {
         // Comes first because an action that is not checkable ignores setChecked.
         a->setCheckable(true);
         a->setChecked(true);
       },
       true},
      {"unchecked", 0, [](QAction* a) { a->setChecked(false); }, true},
      {"checked and disabled", 0,
       [](QAction* a) {
         a->setChecked(true);
         a->setEnabled(false);
       },
       true},
      {"no longer checkable", 0, [](QAction* a) { a->setCheckable(false); }, true},
      {"a longer text", 2, [](QAction* a) { a->setText(QStringLiteral("A much longer third")); },
       false},
      {"disabled after its new text", 2, [](QAction* a) { a->setEnabled(false); }, true},
      {"another picture", 1, [](QAction* a) { a->setIcon(Square(Qt::red)); }, false},
      {"a tip", 1, [](QAction* a) { a->setToolTip(QStringLiteral("Tip")); }, false},
      {"hidden", 0, [](QAction* a) { a->setVisible(false); }, false},
      {"enabled while hidden", 0, [](QAction* a) { a->setEnabled(true); }, true},
      {"shown again", 0, [](QAction* a) { a->setVisible(true); }, false},
      {"a menu", 2, [](QAction* a) { a->setMenu(new QMenu(qobject_cast<QWidget*>(a->parent()))); },
       false},
      {"enabled with its menu", 2, [](QAction* a) { a->setEnabled(true); }, true},
  };
  SBar followed(100);
  SBar plain(600);
  // Declared after the bars and so destroyed before them.
  CLMToolbarButtonStates states(nullptr);
  states.Watch(&followed.bar);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&followed.bar));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain.bar));
  // Delivers the layout requests left over from showing the bars, so that they are not counted
  // against the first step.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.name);
    QApplication::processEvents();
    ideora::test::LayoutWatch watch;
    // Installed only after the pending events have run, so the watch sees the requests of this
    // step alone.
    followed.bar.installEventFilter(&watch);
    step.change(followed.actions[static_cast<size_t>(step.action)]);
    step.change(plain.actions[static_cast<size_t>(step.action)]);
    // A layout request is posted rather than carried out at once, so the events must run while the
    // watch is still in place.
    QApplication::processEvents();
    // Removed before the comparisons, so that nothing they set off, such as grab(), is counted.
    followed.bar.removeEventFilter(&watch);
    // Only the state steps are held to this; the others may lay the bar out or not.
    if (step.onlyState) {
      EXPECT_FALSE(watch.asked);
    }
    EXPECT_EQ(followed.bar.sizeHint(), plain.bar.sizeHint());
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      QToolButton* got = followed.Button(i);
      QToolButton* want = plain.Button(i);
      EXPECT_EQ(got->isEnabled(), want->isEnabled());
      EXPECT_EQ(got->isCheckable(), want->isCheckable());
      EXPECT_EQ(got->isChecked(), want->isChecked());
      EXPECT_EQ(got->isVisibleTo(&followed.bar), want->isVisibleTo(&plain.bar));
      // Geometry is relative to the bar, so the positions agree although the bars stand at 100 and
      // 600.
      EXPECT_EQ(got->geometry(), want->geometry());
      EXPECT_EQ(got->text(), want->text());
      EXPECT_EQ(got->toolTip(), want->toolTip());
      EXPECT_EQ(got->popupMode(), want->popupMode());
      if (want->isVisibleTo(&plain.bar)) {
        // Compares the pixels as well, which catches a button whose properties are right but whose
        // icon or drawn state is out of date.
        EXPECT_EQ(got->grab().toImage(), want->grab().toImage());
      }
    }
  }
}

}  // namespace
