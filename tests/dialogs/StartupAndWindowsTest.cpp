/*
 * Checks the start-up screen, the about box, the splash and the window list. The start-up spot
 * lookups are tested as plain functions first; the screen then runs modally under its controller,
 * with clicks and keys injected by a timer from inside the modal loop. The about box advances by
 * calling its tick directly. The splash is one static window shared by the tests, so they flush
 * deferred deletions to see it really gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QTimer>

#include "dialogs/platform/CLMDlgStartup.h"
#include "dialogs/platform/CLMDlgWindowList.h"
#include "dialogs/startup/CLMStartupDlgController.h"
#include "dialogs/windows/LMWindowList.h"

namespace ideora::test {
namespace {

// The spot spans 112 by 72, so its ellipse is centred on (210, 134) with half-axes 56 and 36. The
// end points of the axes lie exactly on the edge and count as inside. At (155, 99) the squared
// scaled distances sum to about 0.96 + 0.95, well over 1, so the point is outside although the
// rectangle holds it.
TEST(StartupScreen, HotSpotsAreTheEllipsesInsideTheirRectangles) {
  const SLMStartupArea area{154, 98, 266, 170};  // the new-map spot
  struct Case {
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {210, 134, true},   // centre
      {154, 134, true},   // left end of the horizontal axis
      {210, 98, true},    // top end of the vertical axis
      {155, 99, false},   // the rectangle's corner
      {262, 166, false},  // the opposite corner
      {153.9, 134, false}, {210, 170.1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(area.HitTest(c.x, c.y), c.inside) << c.x << "," << c.y;
  // Left equals right, so the horizontal half-axis is zero; even a point on that line must miss.
  EXPECT_FALSE((SLMStartupArea{5, 5, 5, 9}.HitTest(5, 7)));  // an empty rectangle holds nothing
  // Over the whole screen: the spot whose ellipse holds the point, -1 at a corner.
  EXPECT_EQ(LMStartupSpotAt(210, 134), 474);
  EXPECT_EQ(LMStartupSpotAt(155, 99), -1);
  EXPECT_EQ(LMStartupSpotAt(586, 20), kLMStartupCloseId);
  EXPECT_EQ(LMStartupSpotAt(414, 417), kLMStartupDontShowId);
}

TEST(StartupScreen, EachSpotStandsForItsChoice) {
  const std::pair<int32_t, int32_t> table[] = {
      {474, kStartupNewMap},     {467, kStartupTemplate},
      {468, kStartupOpen},       {470, kStartupLastEdited},
      {471, kStartupOutline},    {466, kStartupBrainstorming},
      {469, kStartupTutorial},   {kLMStartupCloseId, 0},
      {kLMStartupDontShowId, 0}, {12345, 0}};
  // The close spot, the check spot and an unknown id all give 0, so the choice alone cannot tell
  // them apart.
  for (const auto& [id, choice] : table) EXPECT_EQ(LMStartupChoiceOf(id), choice) << id;
  // Each spot's centre picks the spot itself.
  for (const SLMStartupSpot& spot : LMStartupSpots()) {
    const double x = (spot.area.left + spot.area.right) / 2.0;
    const double y = (spot.area.top + spot.area.bottom) / 2.0;
    EXPECT_EQ(LMStartupSpotAt(x, y), spot.resultId);
    EXPECT_LE(spot.x + spot.width, kLMStartupWidth);
    EXPECT_LE(spot.y + spot.height, kLMStartupHeight);
  }
}

// The controller works on action through its address, and 0 is the value with which the screen
// appears. Members are destroyed in reverse order, so the controller goes before the dialog it was
// given.
class StartupDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    controller.SetDialog(&dialog);
    controller.InitData();
    controller.SetStartupAction(&action);
  }
  // Runs the screen with the given steps done once it is shown.
  void Run(std::function<void()> steps) {
    // RunModal() blocks, so the steps are queued beforehand and fire once its event loop turns.
    // They must end by closing the screen, or the run would not come back.
    QTimer::singleShot(0, &dialog, [this, steps] {
      if (dialog.isVisible()) steps();
    });
    controller.RunModal();
  }
  static QPoint Centre(int32_t id) {
    for (const SLMStartupSpot& s : LMStartupSpots())
      if (s.resultId == id)
        return {(s.area.left + s.area.right) / 2, (s.area.top + s.area.bottom) / 2};
    // An unknown id yields the point (0, 0) instead of a failure.
    return {};
  }
  CLMDlgStartup dialog;
  CLMStartupDlgController controller;
  int32_t action = 0;
};

TEST_F(StartupDialog, WithAnotherStartupActionTheScreenIsNotShown) {
  // RunModal() is called directly, with no step queued to close the screen, so it has to return by
  // itself.
  for (int32_t stored : {1, 2, 3}) {
    action = stored;
    EXPECT_EQ(controller.RunModal(), 1);
    EXPECT_TRUE(controller.Data()->dontShow);
    EXPECT_EQ(controller.Data()->choice, kStartupNothing);
    EXPECT_EQ(action, stored);
  }
}

TEST_F(StartupDialog, TheCheckSpotThenNewMapStoresActionOne) {
  Run([this] {
    // The check spot must leave the screen open for the second click to land. The stored action
    // then goes from 0 to 1, one of the values that suppress the screen.
    dialog.ClickAt(Centre(kLMStartupDontShowId));
    dialog.ClickAt(Centre(474));
  });
  EXPECT_EQ(controller.Data()->choice, kStartupNewMap);
  EXPECT_TRUE(controller.Data()->dontShow);
  EXPECT_EQ(action, 1);
}

TEST_F(StartupDialog, TheTutorialKeepsTheScreenOpenAndCornersDoNothing) {
  int tutorials = 0;
  dialog.onTutorial = [&] { ++tutorials; };
  Run([&] {
    // Neither of the first two clicks may close the screen: the tutorial just calls its hook, and
    // the corner lies outside the ellipse.
    dialog.ClickAt(Centre(469));
    dialog.ClickAt({155, 99});  // a corner of the new-map spot's square
    EXPECT_TRUE(dialog.isVisible());
    dialog.ClickAt(Centre(kLMStartupCloseId));
  });
  EXPECT_EQ(tutorials, 1);
  EXPECT_EQ(controller.Data()->choice, kStartupNothing);
  EXPECT_FALSE(controller.Data()->dontShow);
  EXPECT_EQ(action, 0);
}

TEST_F(StartupDialog, EnterTakesTheHoveredSpotAndNothingWithoutOne) {
  Run([this] {
    // No mouse move comes before this key, so no spot is hovered and the choice stays at nothing.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
  });
  EXPECT_EQ(controller.Data()->choice, kStartupNothing);
  Run([this] {
    QMouseEvent move(QEvent::MouseMove, Centre(468), Centre(468), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    EXPECT_EQ(dialog.HoveredId(), 468);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
  });
  EXPECT_EQ(controller.Data()->choice, kStartupOpen);
}

TEST(AboutBox, TheCreditsPauseThenScrollAndComeBackFromBelow) {
  CLMDlgAbout about(QStringLiteral("5.0"));
  // In whole numbers 5000 / 60 is 83, so the loop makes 84 ticks, all within the pause; the 85th
  // is the first to scroll.
  for (int i = 0; i < 5000 / 60 + 1; ++i) about.Tick();
  EXPECT_EQ(about.ScrollOffset(), 0);
  about.Tick();
  EXPECT_EQ(about.ScrollOffset(), 1);
  // At one step a tick, 679 more would take the offset from 1 to 680. It wraps there instead, to
  // minus three quarters of the height.
  for (int i = 0; i < 679; ++i) about.Tick();
  EXPECT_EQ(about.ScrollOffset(), static_cast<int>(-0.75 * about.height()));
}

TEST(AboutBox, TheEmblemShowsTheSplashUntilTheNextPressWhateverTheTicks) {
  CLMDlgAbout about(QStringLiteral("5.0"));
  about.show();
  QApplication::processEvents();
  // A sent event skips Qt's own hit testing, so the receiver is looked up here and the position
  // converted to its coordinates.
  const auto press = [&about](QPoint at) {
    QWidget* target = about.childAt(at) ? about.childAt(at) : &about;
    const QPoint local = target->mapFrom(&about, at);
    QMouseEvent e(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  press({30, 150});  // beside the emblem
  EXPECT_FALSE(CLMDlgSplash::IsShown());
  press(CLMDlgAbout::SplashSpot().center());
  ASSERT_TRUE(CLMDlgSplash::IsShown());
  EXPECT_EQ(CLMDlgSplash::Window()->size(), QSize(600, 398));
  EXPECT_EQ(CLMDlgSplash::Window()->parentWidget(), &about);
  for (int i = 0; i < 200; ++i) about.Tick();
  QApplication::processEvents();
  EXPECT_TRUE(CLMDlgSplash::IsShown());
  // The next click closes it and does nothing else.
  press(CLMDlgAbout::SplashSpot().center());
  EXPECT_FALSE(CLMDlgSplash::IsShown());
  // The window object outlives its hiding until the deferred delete is delivered. processEvents()
  // does not deliver those, so they are sent explicitly.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(CLMDlgSplash::Window(), nullptr);
}

// ---- splash

class Splash : public ::testing::Test {
 protected:
  void SetUp() override { CLMDlgSplash::Enable(true); }
  // The enabled state and the window are static and would carry over into the next test. This also
  // runs after a failed assertion.
  void TearDown() override {
    CLMDlgSplash::Hide();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CLMDlgSplash::Enable(true);
  }
  // Pumps events while waiting, since no event loop runs in a test. The time limit turns a splash
  // that stays into false instead of a hang.
  static bool WaitGone(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (CLMDlgSplash::IsShown() && timer.elapsed() < ms) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return !CLMDlgSplash::IsShown();
  }
};

TEST_F(Splash, OnlyWhenAllowedAndOnlyOneNeverTakingTheFocus) {
  QWidget owner;
  CLMDlgSplash::Enable(false);
  CLMDlgSplash::Show(&owner, true);
  EXPECT_FALSE(CLMDlgSplash::IsShown());
  EXPECT_EQ(CLMDlgSplash::Window(), nullptr);

  CLMDlgSplash::Enable(true);
  CLMDlgSplash::Show(&owner, false);
  ASSERT_TRUE(CLMDlgSplash::IsShown());
  QWidget* splash = CLMDlgSplash::Window();
  EXPECT_EQ(splash->size(), QSize(504, 404));
  EXPECT_EQ(splash->windowTitle(), QString::fromLatin1(CLMDlgSplash::kTitle));
  EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(splash->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(splash->focusPolicy(), Qt::NoFocus);
  // While a splash is up, a second call changes neither window nor picture size; the about box's
  // splash measures 600 by 398.
  CLMDlgSplash::Show(&owner, false, CLMDlgSplash::Picture::kAbout);
  EXPECT_EQ(CLMDlgSplash::Window(), splash);
  EXPECT_EQ(splash->size(), QSize(504, 404));
}

TEST_F(Splash, TheFirstKeyOrPressClosesItAndIsTakenByIt) {
  QLineEdit edit;
  edit.show();
  // The events go to the edit, not to the splash, so the splash has to intercept them before their
  // receiver. Deleting it in each pass lets the next one start without a window.
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::MouseButtonPress}) {
    CLMDlgSplash::Show(&edit, false);
    ASSERT_TRUE(CLMDlgSplash::IsShown());
    if (type == QEvent::KeyPress) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QApplication::sendEvent(&edit, &key);
    } else {
      QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), edit.mapToGlobal(QPointF(2, 2)),
                        Qt::RightButton, Qt::RightButton, Qt::NoModifier);
      QApplication::sendEvent(&edit, &click);
    }
    EXPECT_FALSE(CLMDlgSplash::IsShown()) << type;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CLMDlgSplash::Window(), nullptr);
  }
  EXPECT_TRUE(edit.text().isEmpty());
  // With the splash gone the keys reach the window again.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
  QApplication::sendEvent(&edit, &key);
  EXPECT_EQ(edit.text(), QStringLiteral("b"));
}

TEST_F(Splash, AtStartUpItClosesByItselfAndAStartUpScreenClosesItAtOnce) {
  QWidget owner;
  CLMDlgSplash::Show(&owner, true);
  ASSERT_TRUE(CLMDlgSplash::IsShown());
  // The owner shown later: the splash is still there, and goes by itself.
  owner.show();
  EXPECT_TRUE(CLMDlgSplash::IsShown());
  // The extra 3000 ms are slack for a slow machine; the wait ends as soon as the splash goes.
  EXPECT_TRUE(WaitGone(CLMDlgSplash::kAutoCloseMs + 3000));
  CLMDlgSplash::Show(&owner, true);
  ASSERT_TRUE(CLMDlgSplash::IsShown());
  CLMDlgSplash::Hide();
  EXPECT_FALSE(CLMDlgSplash::IsShown());
}

// ---- window list

TEST(WindowList, EachWindowOnceInDocumentAndViewOrderWithTheActiveOneSelected) {
  int docA = 0, docB = 0, f1 = 0, f2 = 0, f3 = 0;
  const std::vector<SLMDocumentView> views{
      {&docA, &f1, u"a:1"},
      {&docA, &f1, u"a:1"},  // the map and outline panes of one window
      {&docA, &f2, u"a:2"},  // the same document in a second window
      {&docB, &f3, u"b"},
  };
  SLMWindowList list = LMBuildWindowList(views, &f2);
  EXPECT_EQ(list.titles, (std::vector<std::u16string>{u"a:1", u"a:2", u"b"}));
  EXPECT_EQ(list.frames, (std::vector<const void*>{&f1, &f2, &f3}));
  // The index counts merged windows, not views: &f2 is third in views but second in the list,
  // hence 1. Without an active frame the first row is selected.
  EXPECT_EQ(list.selected, 1u);
  EXPECT_EQ(LMBuildWindowList(views, nullptr).selected, 0u);

  // OK answers the chosen window; an empty list answers none.
  CLMDlgWindowList dialog(list);
  EXPECT_EQ(dialog.List()->currentRow(), 1);
  dialog.List()->setCurrentRow(2);
  dialog.accept();
  EXPECT_EQ(dialog.Chosen(), &f3);
  CLMDlgWindowList cancelled(list);
  cancelled.reject();
  EXPECT_EQ(cancelled.Chosen(), nullptr);
  CLMDlgWindowList empty(SLMWindowList{});
  empty.accept();
  EXPECT_EQ(empty.Chosen(), nullptr);
}

}  // namespace
}  // namespace ideora::test
