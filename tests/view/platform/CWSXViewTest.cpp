/*
 * Drives the view host through real Qt widgets and events, and checks scrolling, input, painting,
 * printing and what happens when the window goes away during a call. A probe view bound to the
 * host logs the calls it receives; a test sends events to the window or its viewport and then
 * compares that log with the state of the host. Window pixels become document points through the
 * scroll position and the zoom, so many expected numbers follow from those two. Some views are
 * bound only for one repaint and removed again before the test goes on.
 */
#include "view/platform/CWSXView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <fstream>
#include <limits>
#include <sstream>

#include "framework/app/CSXApplication.h"
#include "tests/support/TestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"
#include "tests/view/platform/HostTestSupport.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/SXVirtualKeys.h"

// Logs the rectangle to be drawn and, unless the fill is fully transparent, paints it in one
// colour so a test can look for that colour in the pixels. The graphics pointer is kept only to
// show that there was one; it must not be used once the paint is over.
void ProbeView::Draw(ITKGraphics* g, const SXRectD& r) {
  graphicsInDraw = g;
  Note("Draw", {r.left, r.top, r.right, r.bottom});
  if (fill.alpha() == 0) return;
  g->BeginPath();
  SXRectD all = r;
  g->AddRectangle(all);
  g->FillPath(CTKBrush(TKBrushSolid, TK_COLOR::FromARGB(255, fill.red(), fill.green(), fill.blue()),
                       TK_COLOR()));
}

// The checks run inside the callback because the printing graphics are the view's current ones
// only while the page is printed. The rectangle gives the page some content.
void ProbeView::PrintPage(int32_t page, ITKGraphics* g) {
  printedPages.push_back(page);
  EXPECT_TRUE(g->IsPrinting());
  EXPECT_EQ(GetGraphics(), g);
  g->BeginPath();
  g->AddRectangle(10, 10, 100, 50);
  g->FillPath(CTKBrush(TKBrushSolid, TK_COLOR::FromARGB(255, 0, 0, 255), TK_COLOR()));
}

namespace {

// Delivers the event at once, so its effects can be checked as soon as this returns. The delta is
// in Qt's wheel units, where 120 is one notch and a negative number turns towards the user.
void Wheel(QWidget* target, QPointF at, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &e);
}

// A full keystroke: both events carry the same key, modifiers and text, so a view that wrongly
// typed on release would log a second character.
void Type(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
}

// A move has no button of its own, so the event's button is empty; the held ones travel in the
// second set, which is what starts auto-scrolling.
void Move(QWidget* target, QPointF at, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent e(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

TEST(ViewHostBinding, BoundViewSharesTheHostUntilRemoved) {
  CWSXViewWin win;
  win.resize(320, 240);
  win.show();
  ProbeView probe;
  // The first flag is for the vertical bar, the second for the horizontal one. They are set before
  // binding, so the host can only learn of them when the view is added.
  probe.SetScrollFlags(true, false);
  win.GetHostView()->AddListener(&probe);
  EXPECT_EQ(probe.GetPlatformController(), win.GetHostView());
  EXPECT_FALSE(win.GetHostView()->GetHorizontalScrollFlag());  // pushed to the host
  EXPECT_EQ(probe.GetClientRect().Width(), 320);
  EXPECT_EQ(probe.GetClientRect().Height(), 240);
  // The cast picks the service base of the host, so both sides compare as the same interface.
  EXPECT_EQ(probe.GetService(), static_cast<ISXViewService*>(win.GetHostView()));
  win.GetHostView()->RemoveListener(&probe);
  // An unbound view has no window to measure and answers with an empty rectangle.
  EXPECT_EQ(probe.GetClientRect().Width(), 0);
}

TEST(ViewHostScrolling, BarsFollowTheExtentAndClampAtMaxMinusPagePlusOne) {
  HostFixture f(400, 400);
  f.probe.SetScrollFlags(true, false);
  f.host()->SetExtent(SXRectD(0, 0, 3000, 1200));
  // A reference, so the later checks on v see the values after each scroll without asking again.
  const SXScrollInfo& v = f.host()->GetScrollInfo(CWSXView::kVertical);
  EXPECT_EQ(v.max, 1200);
  EXPECT_TRUE(f.win.verticalScrollBar()->isVisible());
  // Its flag is off: hidden although the content is wider than the window.
  EXPECT_FALSE(f.win.horizontalScrollBar()->isVisible());
  EXPECT_EQ(v.page, f.viewport()->height());
  ASSERT_EQ(v.page, 400);

  f.host()->ScrollTo(0, 700);
  EXPECT_EQ(f.host()->GetScrollPos().y, 700);
  // A page from 700 would lead to 1100, but the last position is max - page + 1 = 1200 - 400 + 1 =
  // 801.
  f.win.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(v.pos, 801);
  EXPECT_EQ(f.host()->GetScrollPos().y, 801);
  EXPECT_EQ(f.win.verticalScrollBar()->value(), 801);
  // The views heard how it moved: by page, to 801.
  EXPECT_EQ(f.probe.Named("ScrolledY").back(), (ProbeCall{"ScrolledY", {2, 801}}));

  // One line is 10 pixels, so 801 goes back to 791.
  f.win.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(f.host()->GetScrollPos().y, 791);
  f.host()->ScrollTo(0, 5000);
  EXPECT_EQ(f.host()->GetScrollPos().y, 801);
}

TEST(ViewHostScrolling, GrowingTheExtentLeftOrUpKeepsTheVisiblePartStill) {
  HostFixture f(400, 300);
  f.host()->SetExtent(SXRectD(0, 0, 2000, 2000));
  f.host()->ScrollTo(150, 250);
  const SXPointD before = f.host()->GetScrollPos();
  f.host()->SetExtent(SXRectD(-500, -300, 2000, 2000));
  const SXPointD after = f.host()->GetScrollPos();
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  // The bar counts from the left edge of the extent and not from the document's origin: 150 -
  // (-500) = 650, while the document position stays at 150.
  EXPECT_EQ(f.host()->GetScrollInfo(CWSXView::kHorizontal).pos, 650);
}

TEST(ViewHostScrolling, AViewThatAdjustsThePositionIsFollowed) {
  HostFixture f(400, 300);
  f.host()->SetExtent(SXRectD(0, 0, 400, 2000));
  // The view answers the requested 100 with 105, and the host must take the answer and not its own
  // request.
  f.probe.adjustYBy = 5;
  f.host()->ScrollTo(0, 100);
  EXPECT_EQ(f.host()->GetScrollPos().y, 105);
  // The view is told the unadjusted 100. The 0 before it says how the move was asked for; a page
  // step in the bar test gives 2 there.
  EXPECT_EQ(f.probe.Named("AdjustY").back(), (ProbeCall{"AdjustY", {0, 100}}));
}

TEST(ViewHostScrolling, WheelScrollsALineShiftHorizontallyAndAConsumedWheelNot) {
  HostFixture f(400, 300);
  f.host()->SetExtent(SXRectD(0, 0, 2000, 2000));
  // One notch moves by one line of 10 pixels, and the view hears of the wheel first, with the
  // place and the modifiers.
  Wheel(f.viewport(), QPointF(50, 60), -120);
  EXPECT_EQ(f.host()->GetScrollPos().y, 10);
  EXPECT_EQ(f.probe.Named("Wheel").back(), (ProbeCall{"Wheel", {50, 60, 0, -120}}));
  Wheel(f.viewport(), QPointF(50, 60), -120, Qt::ShiftModifier);
  EXPECT_EQ(f.host()->GetScrollPos().x, 10);
  EXPECT_EQ(f.host()->GetScrollPos().y, 10);
  Wheel(f.viewport(), QPointF(50, 60), 120);
  EXPECT_EQ(f.host()->GetScrollPos().y, 0);

  f.probe.consumeWheel = true;
  Wheel(f.viewport(), QPointF(50, 60), -120);
  EXPECT_EQ(f.host()->GetScrollPos().y, 0);
  // The consumed turn still reached the view; only the scrolling after it was dropped.
  EXPECT_EQ(f.probe.Named("Wheel").size(), 4u);
}

TEST(ViewHostScrolling, AutoScrollRunsEveryHundredMillisecondsNearTheEdgeUntilRelease) {
  HostFixture f(400, 300);
  f.host()->SetExtent(SXRectD(0, 0, 2000, 300));
  const int right = f.viewport()->width();
  // Holding the button in the middle of the window is not enough to start the timer.
  Move(f.viewport(), QPointF(200, 150), Qt::LeftButton);
  EXPECT_FALSE(f.host()->GetAutoScrollTimer().isActive());
  Move(f.viewport(), QPointF(right - 5, 150), Qt::LeftButton);
  EXPECT_EQ(f.host()->GetAutoScrollDirection(), CWSXView::kScrollRight);
  EXPECT_TRUE(f.host()->GetAutoScrollTimer().isActive());
  EXPECT_EQ(f.host()->GetAutoScrollTimer().interval(), 100);
  // The steps are made by hand, and no event loop runs in between, so the timer cannot add any of
  // its own: 3 * 10 = 30.
  for (int i = 0; i < 3; ++i) f.host()->AutoScrollStep();
  EXPECT_EQ(f.host()->GetScrollPos().x, 30);
  // And the real timer moves it on by itself.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.host()->GetScrollPos().x >= 40; }, 2000));

  // The release happens at the edge itself, so it is the button and not the place that stops the
  // scrolling.
  QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(right - 5, 150));
  EXPECT_FALSE(f.host()->GetAutoScrollTimer().isActive());
  EXPECT_EQ(f.host()->GetAutoScrollDirection(), CWSXView::kNoAutoScroll);
  // Without the button held the edge does nothing.
  Move(f.viewport(), QPointF(right - 5, 150));
  EXPECT_FALSE(f.host()->GetAutoScrollTimer().isActive());
}

TEST(ViewHostScrolling, AutoScrollStopsAtTheEnd) {
  HostFixture f(400, 300);
  f.host()->SetExtent(SXRectD(0, 0, 420, 300));
  Move(f.viewport(), QPointF(f.viewport()->width() - 3, 100), Qt::LeftButton);
  // The content is only a little wider than the window, so ten steps of 10 would go too far; the
  // position has to stop at the largest one allowed.
  for (int i = 0; i < 10; ++i) f.host()->AutoScrollStep();
  EXPECT_EQ(f.host()->GetScrollInfo(CWSXView::kHorizontal).pos,
            f.host()->GetScrollInfo(CWSXView::kHorizontal).MaxPos());
}

TEST(ViewHostInput, KeysArriveAsCharacterThenKeyDownAndArrowsAsMoves) {
  HostFixture f;
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
    // The calls in the order they must arrive. Char carries the typed code point and KeyDown the
    // key code, so a small "a" gives 'a' and then 'A'. The last number is the modifier mask: Shift
    // 1, Control 2, Alt 4, and so 6 for Control with Alt.
    std::vector<ProbeCall> expected;
  };
  const Case cases[] = {
      {Qt::Key_A,
       Qt::NoModifier,
       "a",
       {{"Char", {'a', 0}}, {"KeyDown", {'A', 0}}, {"KeyUp", {'A', 0}}}},
      {Qt::Key_A,
       Qt::ShiftModifier,
       "A",
       {{"Char", {'A', 1}}, {"KeyDown", {'A', 1}}, {"KeyUp", {'A', 1}}}},
      {Qt::Key_Left,
       Qt::NoModifier,
       "",
       {{"MoveLeft", {0}}, {"KeyDown", {kVkLeft, 0}}, {"KeyUp", {kVkLeft, 0}}}},
      {Qt::Key_Right,
       Qt::ControlModifier,
       "",
       {{"MoveRight", {2}}, {"KeyDown", {kVkRight, 2}}, {"KeyUp", {kVkRight, 2}}}},
      // F2 and "q" share the number 0x71 on Windows; here only the key code goes with F2.
      {Qt::Key_F2, Qt::NoModifier, "", {{"KeyDown", {0x71, 0}}, {"KeyUp", {0x71, 0}}}},
      {Qt::Key_Q,
       Qt::NoModifier,
       "q",
       {{"Char", {'q', 0}}, {"KeyDown", {'Q', 0}}, {"KeyUp", {'Q', 0}}}},
      {Qt::Key_Return,
       Qt::NoModifier,
       "\r",
       {{"Char", {13, 0}}, {"KeyDown", {13, 0}}, {"KeyUp", {13, 0}}}},
      {Qt::Key_Escape,
       Qt::NoModifier,
       "\x1b",
       {{"Char", {27, 0}}, {"KeyDown", {27, 0}}, {"KeyUp", {27, 0}}}},
      {Qt::Key_Shift,
       Qt::ShiftModifier,
       "",
       {{"KeyDown", {kVkShift, 0}}, {"KeyUp", {kVkShift, 0}}}},
      // Letters beyond ASCII travel as what was typed; beyond 16 bits as one code point, not
      // as half of a surrogate pair.
      {Qt::Key_Eacute,
       Qt::NoModifier,
       QString::fromUtf8("\xc3\xa9"),
       {{"Char", {0xE9, 0}}, {"KeyDown", {0xC9, 0}}, {"KeyUp", {0xC9, 0}}}},
      {Qt::Key_unknown,
       Qt::NoModifier,
       QString::fromUcs4(U"\U00020000"),
       {{"Char", {0x20000, 0}}, {"KeyDown", {0x20000, 0}}, {"KeyUp", {0x20000, 0}}}},
      {Qt::Key_unknown,
       Qt::NoModifier,
       QString::fromUcs4(U"\U0001D41A"),
       {{"Char", {0x1D41A, 0}}, {"KeyDown", {0x1D41A, 0}}, {"KeyUp", {0x1D41A, 0}}}},
      // Alt with a letter is a menu or button key, never typed: Alt+N where nothing answers it
      // does not write "n" into a topic. Ctrl+Alt (AltGr elsewhere) still types its character.
      {Qt::Key_N, Qt::AltModifier, "n", {{"KeyDown", {'N', 4}}, {"KeyUp", {'N', 4}}}},
      {Qt::Key_E,
       Qt::ControlModifier | Qt::AltModifier,
       QString::fromUtf8("\xe2\x82\xac"),
       {{"Char", {0x20AC, 6}}, {"KeyDown", {'E', 6}}, {"KeyUp", {'E', 6}}}},
  };
  for (const Case& c : cases) {
    // Each case compares the complete log, so calls left over from the case before would make it
    // fail.
    f.probe.calls.clear();
    Type(&f.win, c.key, c.mods, c.text);
    EXPECT_EQ(f.probe.calls, c.expected) << "key " << c.key;
  }
}

TEST(ViewHostInput, TabReachesTheViewsInsteadOfMovingTheFocus) {
  HostFixture f;
  // Qt would normally use Tab to move the focus to another widget before a view saw it.
  QTest::keyClick(&f.win, Qt::Key_Tab);
  ASSERT_FALSE(f.probe.Named("KeyDown").empty());
  EXPECT_EQ(f.probe.Named("KeyDown").front().args[0], kVkTab);
}

TEST(ViewHostInput, PointerEntersOnceAndMouseReachesViewsInDocumentPoints) {
  HostFixture f(400, 300);
  f.host()->SetExtent(SXRectD(0, 0, 4000, 4000));
  f.host()->ScrollTo(100, 50);
  f.probe.GetZoomRecord()->scaleX = 2.0;
  f.probe.GetZoomRecord()->scaleY = 2.0;
  // Puts the pointer outside first, whatever happened while the window was shown, so the next move
  // counts as an entry.
  QEvent out(QEvent::Leave);
  QApplication::sendEvent(f.viewport(), &out);
  f.probe.calls.clear();
  Move(f.viewport(), QPointF(110, 60));
  Move(f.viewport(), QPointF(112, 60));
  ASSERT_EQ(f.probe.Named("Enter").size(), 1u);
  // The window point has the scroll position added and is then divided by the zoom: (110 + 100) /
  // 2 = 105, and below (60 + 50) / 2 = 55.
  EXPECT_EQ(f.probe.Named("Enter")[0].args[0], 105);
  EXPECT_EQ(f.probe.Named("Enter")[0].args[1], 55);
  EXPECT_EQ(f.probe.Named("Move").size(), 2u);
  QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(110, 60));
  EXPECT_EQ(f.probe.Named("LDown").back(), (ProbeCall{"LDown", {105, 55, 1}}));
  EXPECT_EQ(f.probe.Named("LUp").back(), (ProbeCall{"LUp", {105, 55, 1}}));
  QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(110, 60));
  EXPECT_EQ(f.probe.Named("LDbl").size(), 1u);
  // The same conversion applies to the leave: window (0, 0) gives (0 + 100) / 2 = 50 and (0 + 50)
  // / 2 = 25. It also lets the next move enter again.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(f.viewport(), &leave);
  // The leave carries (0, 0) in window coordinates.
  EXPECT_EQ(f.probe.Named("Leave").back(), (ProbeCall{"Leave", {50, 25}}));
  Move(f.viewport(), QPointF(120, 60));
  EXPECT_EQ(f.probe.Named("Enter").size(), 2u);
}

TEST(ViewHostInput, CursorTypesMapToCursorsAndUnknownTypesChangeNothing) {
  HostFixture f;
  EXPECT_EQ(f.probe.GetCursor(), 1);
  f.probe.SetCursor(5);
  EXPECT_EQ(f.probe.GetCursor(), 5);
  EXPECT_EQ(f.viewport()->cursor().shape(), Qt::PointingHandCursor);
  f.probe.SetCursor(0x7A6F6F6D);  // 'zoom', known only to the shell
  // The view keeps reporting the last type that was mapped, so its answer and the visible cursor
  // stay in step.
  EXPECT_EQ(f.probe.GetCursor(), 5);
  EXPECT_EQ(f.viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST(ViewHostPainting, PaintIsDoubleBufferedAndGraphicsExistOnlyDuringIt) {
  HostFixture f(200, 100);
  f.host()->SetExtent(SXRectD(0, 0, 1000, 1000));
  f.host()->ScrollTo(40, 20);
  f.probe.fill = QColor(10, 200, 30);
  EXPECT_EQ(f.probe.GetGraphics(), nullptr);
  EXPECT_FALSE(f.probe.IsDrawing());
  // Grabbing renders the widget before it returns, so the paint is over when the next line runs.
  const QImage shot = f.viewport()->grab().toImage();
  EXPECT_EQ(f.probe.GetGraphics(), nullptr);
  ASSERT_NE(f.probe.graphicsInDraw, nullptr);
  const ProbeCall draw = f.probe.Named("Draw").back();
  const double w = f.viewport()->width();
  const double h = f.viewport()->height();
  // The view gets the visible part in document coordinates, which starts at the scroll position.
  EXPECT_EQ(draw, (ProbeCall{"Draw", {40, 20, 40 + w, 20 + h}}));
  ASSERT_NE(f.host()->GetBackBuffer(), nullptr);
  EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(10, 200, 30));
  // The same colour in the window and in the buffer shows that the view drew into the buffer,
  // which was then copied over.
  EXPECT_EQ(QColor(f.host()->GetBackBuffer()->Image().pixel(5, 5)), QColor(10, 200, 30));
}

TEST(ViewHostPainting, BackBufferGrowsAndIsRemadeToTheRequestedSize) {
  HostFixture f;
  CWSXView* host = f.host();
  host->EnsureBackBuffer(800, 600);
  const TKBMContext* first = host->GetBackBuffer();
  // 900 is wider than the 800 at hand, so the buffer is made anew in exactly the requested size,
  // and its height falls from 600 to 500.
  host->EnsureBackBuffer(900, 500);
  EXPECT_EQ(host->GetBackBuffer()->GetWidth(), 900);
  EXPECT_EQ(host->GetBackBuffer()->GetHeight(), 500);
  // Now the height is what does not fit, 550 against 500, and the width shrinks to 850 in turn.
  // The next request fits both ways and changes nothing.
  host->EnsureBackBuffer(850, 550);
  EXPECT_EQ(host->GetBackBuffer()->GetWidth(), 850);
  EXPECT_EQ(host->GetBackBuffer()->GetHeight(), 550);
  host->EnsureBackBuffer(300, 200);
  EXPECT_EQ(host->GetBackBuffer()->GetWidth(), 850);  // it only grows
  (void)first;
}

TEST(ViewHostPainting, UpdateRegionIsAnsweredInDocumentCoordinates) {
  HostFixture f(200, 100);
  EXPECT_TRUE(f.probe.IsPointInUpdateRegion(5000, 5000));  // no paint under way
  struct RegionProbe : ProbeView {
    std::vector<bool> answers;
    void Draw(ITKGraphics*, const SXRectD&) override {
      // The questions are put while drawing, since outside a paint the answer is simply yes.
      answers.push_back(IsPointInUpdateRegion(5, 5));
      answers.push_back(IsPointInUpdateRegion(150, 80));
      // The rectangle is larger than the 10 by 10 repaint; overlapping it in part is enough for a
      // yes.
      answers.push_back(IsRectInUpdateRegion(SXRectD(0, 0, 20, 20)));
    }
  } region;
  f.host()->AddListener(&region);
  f.viewport()->repaint(QRect(0, 0, 10, 10));
  f.host()->RemoveListener(&region);
  EXPECT_EQ(region.answers, (std::vector<bool>{true, false, true}));
}

// Far, infinite or NaN document numbers reach the host as pixels held inside int: repaints,
// the extent and the update region never convert one out of range.
TEST(ViewHostPainting, OutOfRangeRectanglesBecomeClampedPixels) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double v : {1e300, -1e300, inf, -inf, nan}) {
    SCOPED_TRACE(v);
    HostFixture f(200, 100);
    f.probe.SetScrollFlags(true, true);
    CWSXView* host = f.host();
    host->InvalidateViewRect(SXRectD(v, 0, 50, v));
    host->InvalidateViewRect(SXRectD(-1e300, -1e300, v, v));
    host->RedrawViewRect(SXRectD(0, v, v, 10));
    host->SetExtent(SXRectD(0, 0, v, v));
    for (const int32_t bar : {CWSXView::kHorizontal, CWSXView::kVertical}) {
      const SXScrollInfo& si = host->GetScrollInfo(bar);
      EXPECT_GE(si.max, 0);
      // The cap of 1 << 29 is a quarter of the range of int, so a position and a page can still be
      // added to it without overflow.
      EXPECT_LE(si.max, 1 << 29);
      EXPECT_GE(si.pos, 0);
    }
    // Here the near edges are the extreme ones, which goes through the start of the extent and not
    // its end.
    host->SetExtent(SXRectD(v, v, 400, 400));
    struct RegionProbe : ProbeView {
      // A local class cannot use the loop's own variable, so the value is handed over in a member.
      double v = 0;
      std::vector<bool> answers;
      void Draw(ITKGraphics*, const SXRectD&) override {
        answers.push_back(IsPointInUpdateRegion(v, v));
        answers.push_back(IsRectInUpdateRegion(SXRectD(v, v, 20, 20)));
        answers.push_back(IsRectInUpdateRegion(SXRectD(0, 0, v, v)));
      }
    } region;
    region.v = v;
    host->AddListener(&region);
    f.viewport()->repaint(QRect(0, 0, 10, 10));
    host->RemoveListener(&region);
    // Three answers mean one finished paint. Their values are not compared, because they differ
    // with the number tried.
    EXPECT_EQ(region.answers.size(), 3u);
  }
}

// The regions the paints of a widget receive.
class PaintRegions : public QObject {
 public:
  // An event filter sees each paint before the widget does, with the region Qt has put together
  // for it.
  explicit PaintRegions(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<QRegion> regions;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions.push_back(static_cast<QPaintEvent*>(event)->region());
    // The event is passed on, so the widget still paints as usual.
    return false;
  }
};

TEST(ViewHostPainting, ManyInvalidatedRectanglesAreJoinedIntoFewAndNoneIsLost) {
  HostFixture f(400, 300);
  CWSXView* host = f.host();
  // Installed after the fixture is set up, so only paints from here on are collected.
  PaintRegions paints(f.viewport());
  // A few stay apart: only they are repainted.
  host->InvalidateViewRect(SXRectD(10, 10, 20, 20));
  host->InvalidateViewRect(SXRectD(100, 50, 110, 60));
  // Carries out the waiting repaint at once, and the two rectangles must arrive in a single paint.
  host->UpdateView();
  ASSERT_EQ(paints.regions.size(), 1u);
  EXPECT_EQ(paints.regions[0], QRegion(10, 10, 10, 10) + QRegion(100, 50, 10, 10));

  // Many, scattered, as when a batch moves many drawings: the repaint covers each of them with
  // a few rectangles, however many were asked for.
  paints.regions.clear();
  std::vector<QRect> asked;
  for (int i = 0; i < 5000; ++i) {
    // Steps of 37 and 53 share no factor with 300 and 200, so the places scatter widely and still
    // reach each column and row of the range.
    const int x = 40 + (i * 37) % 300;
    const int y = 30 + (i * 53) % 200;
    asked.emplace_back(x, y, 2, 2);
    host->InvalidateViewRect(SXRectD(x, y, x + 2, y + 2));
  }
  // Parts of the page the window does not show add nothing.
  for (int i = 0; i < 5000; ++i) host->InvalidateViewRect(SXRectD(5000 + i, 7000, 5010 + i, 7010));
  host->UpdateView();
  ASSERT_EQ(paints.regions.size(), 1u);
  const QRegion& painted = paints.regions[0];
  EXPECT_LE(painted.rectCount(), 16);
  EXPECT_TRUE(QRect(0, 0, 400, 300).contains(painted.boundingRect()));
  // x runs from 40 to 339 and each square is 2 wide, so the last column is 340 and the width 301;
  // y runs from 30 to 229, which gives a height of 201 in the same way.
  EXPECT_EQ(painted.boundingRect(), QRect(40, 30, 301, 201));
  for (const QRect& r : asked)
    ASSERT_EQ(painted.intersected(r), QRegion(r)) << r.x() << "," << r.y();

  // Only what the window does not show: nothing to repaint.
  paints.regions.clear();
  host->InvalidateViewRect(SXRectD(5000, 5000, 5010, 5010));
  host->InvalidateViewRect(SXRectD(-50, -50, -10, -10));
  host->UpdateView();
  // A repaint that was only queued would arrive here, so the empty list means that none was asked
  // for.
  QCoreApplication::processEvents();
  EXPECT_TRUE(paints.regions.empty());
}

TEST(ViewHostServices, SystemColoursFramesAndExpandButtons) {
  HostFixture f;
  CWSXView* host = f.host();
  // This number comes back unchanged, whereas 0 is looked up in the window's palette.
  EXPECT_EQ(host->GetSystemColor(7), 7u);
  const QColor base = f.viewport()->palette().color(QPalette::Base);
  // The colour is packed with red in the lowest byte, then green, then blue.
  EXPECT_EQ(host->GetSystemColor(0),
            uint32_t(base.red()) | uint32_t(base.green()) << 8 | uint32_t(base.blue()) << 16);

  RecordingGraphics g;
  host->DrawExpandButton(&g, SXRectD(0, 0, 20, 20), false);
  ASSERT_EQ(g.Named("AddRectangle").size(), 1u);
  // The box has a side of 8 and sits in the middle of the 20 by 20 area: (20 - 8) / 2 = 6.
  EXPECT_EQ(g.Named("AddRectangle")[0].args, (std::vector<double>{6, 6, 8, 8}));
  const auto lines = g.Named("AddLine");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].args, (std::vector<double>{8, 10, 12, 10}));
  // The second line makes a plus for a collapsed item; an expanded one gets only the level line, a
  // minus.
  EXPECT_EQ(lines[1].args, (std::vector<double>{10, 8, 10, 12}));
  RecordingGraphics expanded;
  host->DrawExpandButton(&expanded, SXRectD(0, 0, 20, 20), true);
  EXPECT_EQ(expanded.Named("AddLine").size(), 1u);

  RecordingGraphics frame;
  // With neither colour given, the host uses its own for the pen and the brush.
  host->DrawFrame(&frame, SXRectD(1, 2, 11, 22), nullptr, nullptr);
  ASSERT_EQ(frame.pens.size(), 1u);
  EXPECT_EQ(frame.pens[0].color, TK_COLOR::FromARGB(255, 13, 33, 50, TKColorRGB));
  EXPECT_EQ(frame.brushes[0].foreground, TK_COLOR::FromARGB(255, 180, 200, 238, TKColorRGB));
  // The frame is given by its edges but drawn by its size: 11 - 1 = 10 and 22 - 2 = 20.
  EXPECT_EQ(frame.Named("AddRectangle")[0].args, (std::vector<double>{1, 2, 10, 20}));
  RecordingGraphics raised;
  host->DrawRaisedFrame(&raised, SXRectD(0, 0, 30, 10), nullptr);
  // The area is filled first, then two open corners are stroked over it, the light one before the
  // dark one.
  EXPECT_EQ(raised.Ops(),
            (std::vector<std::string>{"BeginPath", "AddRectangle", "FillPath", "BeginPath",
                                      "AddLine", "AddLine", "NewFigure", "StrokePath", "BeginPath",
                                      "AddLine", "AddLine", "NewFigure", "StrokePath"}));
  EXPECT_EQ(raised.pens[0].color, TK_COLOR::FromARGB(255, 250, 250, 250, TKColorRGB));
  EXPECT_EQ(raised.pens[1].color, TK_COLOR::FromARGB(255, 100, 100, 100, TKColorRGB));
  RecordingGraphics grey;
  host->DrawGreyFrame(&grey, SXRectD(0, 0, 5, 5));
  ASSERT_EQ(grey.pens.size(), 1u);
  EXPECT_EQ(grey.pens[0].style, TKPenDot);
  EXPECT_EQ(grey.pens[0].color, TK_COLOR::FromARGB(255, 200, 200, 200, TKColorRGB));
}

TEST(ViewHostServices, CheckBoxFramesAreSquareBoxesPickedByTheFlag) {
  HostFixture f;
  for (bool checked : {false, true}) {
    TKBMContext target;
    ASSERT_TRUE(target.Create(21, 21));
    // A red ground tells untouched pixels from the white inside of the box.
    target.Image().fill(Qt::red);
    {
      CTKGdiPlusDraw g(target);
      // DrawCheckBox is given no graphics below and so uses the ones set here. They are taken back
      // before g goes out of scope, as the host would otherwise keep a dangling pointer.
      f.host()->SetGraphics(&g);
      f.host()->DrawCheckBox(nullptr, SXRectD(0, 0, 21, 21), checked);
      f.host()->SetGraphics(nullptr);
    }
    const QImage& img = target.Image();
    // An 11-pixel box from 5 to 15: its border, its white inside, nothing past it.
    EXPECT_EQ(QColor(img.pixel(5, 9)), QColor(128, 128, 128)) << checked;
    EXPECT_EQ(QColor(img.pixel(15, 9)), QColor(128, 128, 128)) << checked;
    EXPECT_EQ(QColor(img.pixel(9, 14)), QColor(255, 255, 255)) << checked;
    EXPECT_EQ(QColor(img.pixel(4, 9)), QColor(Qt::red)) << checked;
    EXPECT_EQ(QColor(img.pixel(16, 9)), QColor(Qt::red)) << checked;
    // Only the checked box has dark pixels of the mark inside it.
    int dark = 0;
    // Only the inside is searched. The border is grey 128 and would not count, but the red ground
    // has a grey value of 87 and would pass for dark.
    for (int y = 6; y < 14; ++y)
      for (int x = 6; x < 14; ++x)
        if (qGray(img.pixel(x, y)) < 100) ++dark;
    EXPECT_EQ(dark > 0, checked);
  }
}

// Counts the page objects by their text in the file, which works as long as the PDF writer leaves
// those entries uncompressed.
int CountPdfPages(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string pdf = s.str();
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    // The search text also matches the start of the page tree's "/Type /Pages", so that entry is
    // left out by comparing its full 12 characters.
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

TEST(ViewHostPrinting, PrintsEveryPageTheViewsCountToPdfAndNoneForZero) {
  ideora::test::TempDir dir;
  HostFixture f;
  f.probe.pageCount = 3;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.file("three.pdf").string()));
  ASSERT_TRUE(f.host()->PrintTo(printer));
  EXPECT_EQ(f.probe.printedPages, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(f.probe.Named("BeginPrint").size(), 1u);
  EXPECT_EQ(f.probe.Named("EndPrint").size(), 1u);
  EXPECT_EQ(CountPdfPages(dir.file("three.pdf")), 3);
  EXPECT_EQ(f.probe.GetGraphics(), nullptr);
  // Printing also leaves the printer's resolution with the application; a high-resolution printer
  // is finer than the screen's 96.
  EXPECT_GT(GetSXApplication()->GetPrinterInfo().printerDpiX, 96);

  // A range picked in the print dialog limits the pages.
  f.probe.printedPages.clear();
  printer.setOutputFileName(QString::fromStdString(dir.file("two.pdf").string()));
  // Both ends belong to the range, and pages keep their own numbers, so the views are asked for 2
  // and 3.
  printer.setFromTo(2, 3);
  ASSERT_TRUE(f.host()->PrintTo(printer));
  EXPECT_EQ(f.probe.printedPages, (std::vector<int32_t>{2, 3}));

  f.probe.printedPages.clear();
  // The earlier runs logged BeginPrint too, so the log must be empty for its absence to mean
  // something.
  f.probe.calls.clear();
  f.probe.pageCount = 0;
  QPrinter none(QPrinter::HighResolution);
  none.setOutputFormat(QPrinter::PdfFormat);
  none.setOutputFileName(QString::fromStdString(dir.file("none.pdf").string()));
  EXPECT_FALSE(f.host()->PrintTo(none));
  EXPECT_TRUE(f.probe.printedPages.empty());
  EXPECT_TRUE(f.probe.Named("BeginPrint").empty());
  // With no pages the printer is never started, so no empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.pdf")));
}

}  // namespace

namespace {

// A bound view that closes the window it is shown in while the host is calling it.
struct Closer : ProbeView {
  CWSXViewWin* window = nullptr;
  std::string closeIn;
  // Acts only in the callback named by closeIn, and only once, so one class serves for each of the
  // places tried.
  void Close(const std::string& where) {
    if (where != closeIn || !window) return;
    CWSXViewWin* w = window;
    // Cleared before the delete, so a callback that comes while the window is being destroyed
    // cannot delete it again.
    window = nullptr;
    delete w;
  }
  // Going on after the window is gone is allowed here, because this view belongs to the test and
  // not to the window.
  double AdjustScrollY(int32_t how, double requested) override {
    Close("AdjustY");
    return ProbeView::AdjustScrollY(how, requested);
  }
  void PrintPage(int32_t, ITKGraphics*) override { Close("PrintPage"); }
  // The count is written before the window closes, and it is two, so a print that ignored the
  // closing would still have pages to do.
  void GetPageCount(int32_t* count) override {
    *count = 2;
    Close("GetPageCount");
  }
  // Text is supplied and success reported, so only the closed window gives the host a reason to
  // end the drag.
  bool GetDragText(SXString& text) override {
    text = u"x";
    Close("GetDragText");
    return true;
  }
};

TEST(ViewHostLifetime, AViewThatClosesTheWindowDuringACallEndsItCleanly) {
  ideora::test::TempDir dir;
  for (const std::string where : {"AdjustY", "PrintPage", "GetPageCount", "GetDragText"}) {
    // Made with new because the view deletes it in the middle of the call.
    auto* win = new CWSXViewWin;
    win->resize(200, 100);
    win->show();
    Closer closer;
    closer.window = win;
    closer.closeIn = where;
    // Belongs to the window and is gone with it, so after the call under test only the closer may
    // be asked.
    CWSXView* host = win->GetHostView();
    host->AddListener(&closer);
    // Larger than the window, so scrolling to 50 is a real move and the view is asked to adjust
    // it.
    host->SetExtent(SXRectD(0, 0, 1000, 1000));
    if (where == "AdjustY") {
      host->ScrollTo(0, 50);
    } else if (where == "GetDragText") {
      const int32_t text[] = {kSXUnicodeString};
      SXPointD at;
      EXPECT_EQ(host->StartDragDrop(text, 1, &at), ISXViewController::kNothingDragged);
    } else {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(dir.file(where + ".pdf").string()));
      // A print cut short by the closing counts as failed, whether it ended while counting pages
      // or while printing one.
      EXPECT_FALSE(host->PrintTo(printer));
    }
    EXPECT_EQ(closer.window, nullptr) << where;  // it did close
    // The dying host has let go of the view, which therefore holds no pointer to it.
    EXPECT_EQ(closer.GetPlatformController(), nullptr) << where;
  }
}

}  // namespace
