/*
 * Drives in-place text editing with real key and mouse events, through a rich text service, its
 * edit window and a host view. Keys typed into the window change the service's text, while Enter
 * and Escape are first offered to a listener that ends the edit and hands the focus back. The
 * active editor, the spelling engine and the menu runner are program-wide state, so each test has
 * to leave them cleared for the next. The spelling tests also wait for the checker to go idle
 * before they read its counts or look for red pixels in a grabbed image.
 */
#include "view/platform/CSXRichEditWnd.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "tests/view/platform/HostTestSupport.h"
#include "view/platform/CSXRichEditWithSpellCheck.h"
#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/CSpellLanguage.h"
#include "view/spelling/SXSpellSettings.h"
#include "view/text/CSXRichTextNotificationMessage.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/IVTextHost.h"

namespace {

// What the map's in-place editor does: Enter keeps the text, Escape drops it, both end the edit
// and give the focus back to the view.
class EditListener : public CSXListener {
 public:
  // Keeps references only, so the service and the view must outlive the listener.
  EditListener(CSXRichTextService& service, CSXView& view) : service_(service), view_(view) {}
  std::vector<int32_t> codes;
  SXString committed;
  // While false, a notification is refused and not recorded, which lets a test see what the window
  // does with the key by itself.
  bool handle = true;

  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    // Another kind of notification casts to null and is refused as well.
    auto* m = SXCastTo<CSXRichTextNotificationMessage>(n);
    if (!m || !handle) return false;
    codes.push_back(m->GetId());
    // The text is read before EndEdit, so it is what the edit held when Enter came. Escape passes
    // through the same steps below but leaves committed as it was.
    if (m->GetId() == CSXRichTextNotificationMessage::kEnter) committed = service_.GetText(false);
    service_.EndEdit();
    view_.SetViewFocus();
    return true;
  }

 private:
  CSXRichTextService& service_;
  CSXView& view_;
};

// The host is a base class, so its window and probe are built before the service and destroyed
// after it.
struct EditFixture : HostFixture {
  EditFixture() : HostFixture(400, 300) {
    // QApplication::focusWidget() answers null while no window of the program is active, so the
    // focus checks would fail without this wait.
    win.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&win));
    service = CreateRichTextService();
    listener = std::make_unique<EditListener>(*service, probe);
    service->AddListener(listener.get());
  }
  // Runs before any member or the host is destroyed, so an edit that a test left open ends while
  // the listener, the window and the view still exist.
  ~EditFixture() {
    if (service) service->EndEdit();
  }
  CSXRichEditWnd* window() { return service->GetEditWindow(); }

  // Declared ahead of the listener: members go in reverse order, so the listener is destroyed
  // before the service it refers to.
  std::unique_ptr<CSXRichTextService> service;
  std::unique_ptr<EditListener> listener;
};

TEST(RichEditWindow, EditingAtZoomTwoTypesEnterCommitsAndTheFocusReturns) {
  EditFixture f;
  f.probe.GetZoomRecord()->scaleX = 2.0;
  f.probe.GetZoomRecord()->scaleY = 2.0;
  f.service->SetText(u"Topic");
  // The range 0 to -1 takes in the whole text, so the first typed letter replaces "Topic" and the
  // result is "New", with nothing of the old text left.
  f.service->SetSelection(0, -1);
  f.service->BeginEdit(10, 20, 110, 50, &f.probe);
  CSXRichEditWnd* w = f.window();
  EXPECT_EQ(w->parentWidget(), f.viewport());
  EXPECT_TRUE(w->isVisible());
  // BeginEdit takes left, top, right and bottom: 110 - 10 gives the width 100 and 50 - 20 the
  // height 30. These are window pixels, which the zoom of 2 does not scale again.
  EXPECT_EQ(w->geometry(), QRect(10, 20, 100, 30));
  EXPECT_EQ(w->GetZoom(), 2.0);
  EXPECT_TRUE(f.service->IsActive());
  EXPECT_EQ(GetActiveTextEditor().control, w);
  EXPECT_EQ(QApplication::focusWidget(), w);

  QTest::keyClicks(w, "New");
  EXPECT_EQ(f.service->GetText(false), u"New");
  // Shift+Enter breaks the line without asking the listeners.
  QTest::keyClick(w, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(w, "er");
  EXPECT_TRUE(f.listener->codes.empty());
  EXPECT_EQ(f.service->GetText(false), u"New\ner");

  // The text is laid out at twice its size: the caret after "New" sits twice as far right.
  QTextDocument& doc = f.service->GetDocument();
  // A generous width keeps "New" on one line. The layout measures in unscaled units, while
  // PosFromChar answers in window pixels, hence the factor 2 in the comparison.
  doc.setTextWidth(1000);
  const double unzoomed = doc.begin().layout()->lineAt(0).cursorToX(3);
  EXPECT_NEAR(w->PosFromChar(3).x(), 2 * unzoomed, 1.0);
  // The small offset moves the point off the boundary between two characters and down into the
  // line, so the way back to an index is clear.
  EXPECT_EQ(w->CharFromPos(w->PosFromChar(2) + QPointF(1, 2)), 2);

  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(f.listener->codes, (std::vector<int32_t>{CSXRichTextNotificationMessage::kEnter}));
  EXPECT_EQ(f.listener->committed, u"New\ner");
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(f.service->IsActive());
  EXPECT_EQ(GetActiveTextEditor().control, nullptr);
  // The listener's SetViewFocus puts the focus on the view window itself, not on its viewport.
  EXPECT_EQ(QApplication::focusWidget(), &f.win);
}

TEST(RichEditWindow, EscapeCancelsAndAnUnhandledEscapeGoesToTheText) {
  EditFixture f;
  f.service->SetText(u"Keep");
  f.service->BeginEdit(0, 0, 100, 30, &f.probe);
  f.listener->handle = false;
  QTest::keyClick(f.window(), Qt::Key_Escape);
  EXPECT_TRUE(f.window()->isVisible());  // nobody took it: the text ignores Escape
  EXPECT_EQ(f.service->GetText(false), u"Keep");
  f.listener->handle = true;
  QTest::keyClick(f.window(), Qt::Key_Escape);
  // One entry, not two: the Escape refused earlier returned before it was recorded.
  EXPECT_EQ(f.listener->codes, (std::vector<int32_t>{CSXRichTextNotificationMessage::kEscape}));
  EXPECT_FALSE(f.window()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), &f.win);
}

TEST(RichEditWindow, TheWindowFollowsTheTextAndKeepsTheCaretInsideTheView) {
  EditFixture f;
  f.service->SetText(u"ab");
  f.service->BeginEdit(-5, 10, 60, 40, &f.probe);
  CSXRichEditWnd* w = f.window();
  // Left goes from -5 to 0 while the right edge stays at 60, so the width is 60 and not 65; the
  // height is 40 - 10 = 30.
  EXPECT_EQ(w->geometry(), QRect(0, 10, 60, 30));  // the left edge clamped, nothing cut off
  const int before = w->width();
  QTest::keyClick(w, Qt::Key_End);
  QTest::keyClicks(w, "cdefghijklmnop");
  EXPECT_GT(w->width(), before);

  // A caret past the view's right edge: the view scrolls it to the middle, and the window goes
  // along with the text it sits on instead of leaving it.
  f.service->EndEdit();
  // Scrolling is on both ways and the extent is far larger than the view, so there is room to
  // bring the caret to the middle.
  f.probe.SetScrollFlags(true, true);
  f.host()->SetExtent(SXRectD(0, 0, 3000, 1200));
  f.service->SetText(u"a long line of text");
  f.service->BeginEdit(330, 10, 530, 40, &f.probe);
  QTest::keyClick(w, Qt::Key_End);
  // PosFromChar answers in the edit window's coordinates; mapToParent turns them into viewport
  // coordinates, which can be compared with half the viewport's width.
  const QPoint caret = w->mapToParent(w->PosFromChar(f.service->GetTextLength()).toPoint());
  EXPECT_GT(f.host()->GetScrollPos().x, 0);
  // Window position plus scroll position is the place in the scrolled content, and that must not
  // change. If the view scrolls by 100, the window has to stand at 230, since 230 + 100 = 330.
  EXPECT_EQ(w->x() + f.host()->GetScrollPos().x, 330);
  EXPECT_EQ(w->y() + f.host()->GetScrollPos().y, 10);
  EXPECT_NEAR(caret.x(), f.viewport()->width() / 2, 2);

  // At the end of the scroll range the window stays on its text all the same.
  f.service->EndEdit();
  // The scroll position left by the part above is undone first. An extent of 100 by 100 then fits
  // into the view, so nothing can scroll, and the window must stay at 330 even though its caret
  // cannot be centred.
  f.host()->ScrollTo(0, 0);
  f.host()->SetExtent(SXRectD(0, 0, 100, 100));
  f.service->SetText(u"a long line of text");
  f.service->BeginEdit(330, 10, 530, 40, &f.probe);
  QTest::keyClick(w, Qt::Key_End);
  EXPECT_EQ(f.host()->GetScrollPos().x, 0);
  EXPECT_EQ(w->x(), 330);
}

// The text grows away from the edge that is kept: a topic left of its parent toward the left,
// the central topic both ways.
TEST(RichEditWindow, TheTextGrowsAwayFromTheKeptEdge) {
  struct Case {
    CSXRichTextService::KeptEdge edge;
    const char* name;
  } const cases[] = {{CSXRichTextService::KeptEdge::kLeft, "left"},
                     {CSXRichTextService::KeptEdge::kRight, "right"},
                     {CSXRichTextService::KeptEdge::kMiddle, "middle"}};
  for (const Case& k : cases) {
    // Each case gets a fresh service and host, so neither the kept edge nor a grown window carries
    // over to the next.
    EditFixture f;
    f.service->SetText(u"ab");
    f.service->SetKeptEdge(k.edge);
    // The start is the same for each case: left edge 150, right edge 210, middle 180. Those are
    // the numbers the cases below check after the text has grown.
    f.service->BeginEdit(150, 10, 210, 40, &f.probe);
    CSXRichEditWnd* w = f.window();
    ASSERT_EQ(w->geometry(), QRect(150, 10, 60, 30)) << k.name;
    QTest::keyClick(w, Qt::Key_End);
    QTest::keyClicks(w, "cdefghijkl");
    const QRect g = w->geometry();
    EXPECT_GT(g.width(), 60) << k.name;
    switch (k.edge) {
      case CSXRichTextService::KeptEdge::kLeft:
        EXPECT_EQ(g.left(), 150) << k.name;
        break;
      case CSXRichTextService::KeptEdge::kRight:
        // QRect::right() is left + width - 1, which would give 209 for the starting window, so the
        // edge is computed as 150 + 60 = 210.
        EXPECT_EQ(g.left() + g.width(), 210) << k.name;
        break;
      case CSXRichTextService::KeptEdge::kMiddle:
        // Positions are whole pixels, so an odd width cannot be centred exactly: 61 wide at 149
        // has its middle at 179.5. The tolerance of 1 allows for that.
        EXPECT_NEAR(g.left() + g.width() / 2.0, 180, 1) << k.name;
        break;
    }
    // Shrinking keeps the same edge.
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClick(w, Qt::Key_Backspace);
    // With the right edge kept, the left side has to move right by as much as the width falls.
    if (k.edge == CSXRichTextService::KeptEdge::kRight) {
      EXPECT_EQ(w->geometry().left() + w->geometry().width(), 210);
    }
    EXPECT_LT(w->geometry().width(), g.width()) << k.name;
  }
}

TEST(RichEditWindow, AClickPlacesTheCaretAndDoubleClickSelectsAWord) {
  EditFixture f;
  f.service->SetText(u"alpha beta");
  f.service->BeginEdit(0, 0, 200, 30, &f.probe);
  CSXRichEditWnd* w = f.window();
  // Character 7 is the "e" of "beta". The added pixel outlasts the cut to whole numbers in
  // ClickAt's arguments: 40.7 + 1 becomes 41, which is still not left of the letter.
  const QPointF beta = w->PosFromChar(7) + QPointF(1, 5);
  f.service->ClickAt(static_cast<int32_t>(beta.x()), static_cast<int32_t>(beta.y()));
  EXPECT_EQ(f.service->GetSelectionCursor().position(), 7);
  QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, beta.toPoint());
  EXPECT_EQ(f.service->GetSelectionCursor().selectedText(), "beta");
  // Only the selected word goes. The blank before it was outside the selection and stays in the
  // text.
  QTest::keyClick(w, Qt::Key_Backspace);
  EXPECT_EQ(f.service->GetText(false), u"alpha ");
}

TEST(RichEditWindow, AServiceOutlivesTheViewWindowItsEditorSatIn) {
  // Created outside the block, so that the service lives on after the host and its windows are
  // gone.
  auto service = CreateRichTextService();
  service->SetText(u"text");
  {
    HostFixture f;
    service->BeginEdit(0, 0, 100, 30, &f.probe);
    EXPECT_EQ(service->GetEditWindow()->parentWidget(), f.viewport());
    service->EndEdit();
  }  // the view window takes the edit window with it
  // The earlier edit window was a child of the viewport and was deleted with it. The service must
  // notice that and answer with a new window that has no parent yet; the text belongs to the
  // service and is still there.
  CSXRichEditWnd* fresh = service->GetEditWindow();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->parentWidget(), nullptr);
  EXPECT_EQ(service->GetText(false), u"text");
}

TEST(RichEditWindow, ForwardersActOnTheActiveEditorAndAnswerFalseWithoutOne) {
  // The forwarders go through one program-wide active editor, so this test depends on earlier ones
  // having ended their edits.
  ASSERT_EQ(GetActiveTextEditor().control, nullptr);
  uint32_t flags = 0;
  int32_t twips = 0;
  EXPECT_FALSE(ActiveEditorCanUndo());
  EXPECT_FALSE(ActiveEditorSelectAll());
  EXPECT_FALSE(ActiveEditorSetEffects(1));
  EXPECT_FALSE(ActiveEditorGetEffects(flags));
  EXPECT_FALSE(ActiveEditorGetFontSize(twips));
  EXPECT_FALSE(ActiveEditorCopy());
  EXPECT_FALSE(ActiveEditorHasSelection());

  EditFixture f;
  f.service->SetText(u"bold me");
  f.service->BeginEdit(0, 0, 100, 30, &f.probe);
  EXPECT_FALSE(ActiveEditorHasSelection());
  EXPECT_TRUE(ActiveEditorSelectAll());
  EXPECT_TRUE(ActiveEditorHasSelection());
  EXPECT_TRUE(ActiveEditorSetEffects(CSXRichTextService::kBold));
  EXPECT_TRUE(ActiveEditorGetEffects(flags));
  // Masked, because the flags may carry other effects of the selection besides bold.
  EXPECT_EQ(flags & CSXRichTextService::kBold, CSXRichTextService::kBold);
  // Sizes are in twips, twenty to a point, so 480 stands for 24 points.
  EXPECT_TRUE(ActiveEditorSetFontSize(480));
  EXPECT_TRUE(ActiveEditorGetFontSize(twips));
  EXPECT_EQ(twips, 480);
  EXPECT_TRUE(ActiveEditorCanUndo());
  EXPECT_TRUE(ActiveEditorUndo());
  // Ctrl+I in the window works on the same selection.
  QTest::keyClick(f.window(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(ActiveEditorGetEffects(flags));
  EXPECT_EQ(flags & CSXRichTextService::kItalic, CSXRichTextService::kItalic);
}

// ---- spelling in the edit windows

class SpellWindowTest : public ::testing::Test {
 protected:
  // The engine has to be in place and checking switched on before a test opens an edit window. If
  // no en_US dictionary is found, the fatal assertion keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(engine.AddLanguage(CSpellLanguage::DefaultDictionaryFolders(), &english));
    SetSpellCheckerEngine(sharedEngine);
    SetSpellCheckEnabled(true);
  }
  // The menu runner captures this fixture and the engine points to its userWords, so both must
  // leave the program-wide slots before the fixture is destroyed.
  void TearDown() override {
    SXSetMenuRunner(nullptr);
    SetSpellCheckEnabled(false);
    SetSpellCheckerEngine(nullptr);
  }
  // Picks the item with that text from the next menu, remembering every item shown.
  void Pick(const QString& text) {
    // The runner is called later, when a menu opens, so it holds its own copy of the text. Without
    // a match it returns null, which stands for a menu closed without a choice.
    SXSetMenuRunner([this, text](QMenu& menu, const QPoint&) -> QAction* {
      shown.clear();
      QAction* found = nullptr;
      for (QAction* a : menu.actions()) {
        shown << a->text();
        // The loop goes on after a match, so that shown holds the whole menu.
        if (a->text() == text) found = a;
      }
      return found;
    });
  }
  // Counts pure red only, so blended edge pixels do not count. QRect's right and bottom belong to
  // the area, hence the <=, and points outside the image are skipped.
  static int RedPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.valid(x, y) && image.pixelColor(x, y) == QColor(255, 0, 0)) ++n;
    return n;
  }

  // This and userWords come before the engine, which is given their addresses, so they are
  // destroyed after the fixture's own hold on it.
  CSpellLanguage english{"en_US"};
  std::vector<SXString> userWords;
  std::shared_ptr<CQVSpellCheckerEngine> sharedEngine =
      std::make_shared<CQVSpellCheckerEngine>(&userWords);
  CQVSpellCheckerEngine& engine = *sharedEngine;
  QStringList shown;
};

TEST_F(SpellWindowTest, MisspeltWordsAreUnderlinedAndTheMenuOffersSuggestionsIgnoreAndAdd) {
  EditFixture f;
  f.probe.GetZoomRecord()->scaleX = 2.0;
  f.probe.GetZoomRecord()->scaleY = 2.0;
  f.service->SetText(u"This is wrng and blorf");
  f.service->BeginEdit(0, 0, 380, 60, &f.probe);
  CSXRichEditWnd* w = f.window();
  ASSERT_TRUE(w->IsSpellChecking());
  ASSERT_NE(w->GetSpellHelper(), nullptr);
  w->GetSpellHelper()->WaitIdle();
  EXPECT_TRUE(w->GetSpellHelper()->IsMisspellingCount(2));

  const QImage shot = w->grab().toImage();
  const QPointF wrng0 = w->PosFromChar(8);
  const QPointF wrng1 = w->PosFromChar(12);
  // Twenty unscaled pixels for the line and its underline, doubled by the zoom, reach 40 pixels
  // below the top of the text.
  const int lineBottom = static_cast<int>(w->PosFromChar(0).y()) + 2 * 20;
  EXPECT_GT(RedPixels(shot, QRect(QPoint(int(wrng0.x()), 0), QPoint(int(wrng1.x()), lineBottom))),
            5);
  // The area ends at character 7, the blank, and not at 8, so the start of the zigzag under "wrng"
  // stays out of it.
  EXPECT_EQ(RedPixels(shot, QRect(QPoint(0, 0), QPoint(int(w->PosFromChar(7).x()), lineBottom))),
            0);

  // A suggestion replaces the word; the next pass drops its underline.
  Pick("wrong");
  w->ShowContextMenu(((wrng0 + wrng1) / 2 + QPointF(0, 5)).toPoint());
  EXPECT_TRUE(shown.contains("Ignore All"));
  EXPECT_TRUE(shown.contains("Add to dictionary"));
  EXPECT_TRUE(shown.contains("Spelling...\tF7"));
  EXPECT_EQ(f.service->GetText(false), u"This is wrong and blorf");
  w->GetSpellHelper()->WaitIdle();
  EXPECT_TRUE(w->GetSpellHelper()->IsMisspellingCount(1));

  // "wrong" is one letter longer than "wrng", so "blorf" has moved from 17 to 18 and character 19
  // is its "l".
  const QPointF blorf = w->PosFromChar(19) + QPointF(1, 5);
  Pick("Ignore All");
  w->ShowContextMenu(blorf.toPoint());
  EXPECT_TRUE(engine.IsIgnored(u"blorf"));
  w->GetSpellHelper()->WaitIdle();
  EXPECT_TRUE(w->GetSpellHelper()->IsMisspellingCount(0));

  // On a correct word or a blank the standard edit menu shows.
  Pick("");
  w->ShowContextMenu((w->PosFromChar(1) + QPointF(1, 5)).toPoint());
  EXPECT_TRUE(shown.contains("Font..."));
  EXPECT_FALSE(shown.contains("Ignore All"));

  // Leaving the window stops the checker.
  f.service->EndEdit();
  // The helper stays with the window after the edit, so it can still be asked; only its run has
  // ended.
  EXPECT_FALSE(w->GetSpellHelper()->IsRunning());
}

TEST_F(SpellWindowTest, NotesControlUnderlinesAndAddsWordsToTheUserList) {
  QWidget top;
  top.resize(300, 200);
  // Declared after its parent and therefore destroyed first, which takes it off the parent's list
  // of children. In the other order Qt would try to delete an object on the stack.
  CSXRichEditWithSpellCheck edit(&top);
  edit.resize(300, 200);
  edit.setPlainText("Helo wordl");
  top.show();
  top.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
  edit.setFocus();
  ASSERT_TRUE(edit.IsSpellChecking());
  ASSERT_TRUE(edit.GetSpellHelper()->IsRunning());
  edit.GetSpellHelper()->WaitIdle();
  edit.RefreshUnderlines();
  // The same crisp red zigzag as the topic's editor draws, under each unknown word from its
  // first letter to its last, and nowhere else.
  auto under = [&edit](int from, int to) {
    // Spans the caret before the first letter to the caret after the last, with one pixel more on
    // each side and four below for the zigzag. Both positions must be on the same line, since top
    // and bottom come from the first.
    QTextCursor a(edit.document());
    a.setPosition(from);
    QTextCursor b(edit.document());
    b.setPosition(to);
    const QRect first = edit.cursorRect(a);
    return QRect(QPoint(first.left() - 1, first.top()),
                 QPoint(edit.cursorRect(b).left() + 1, first.bottom() + 4));
  };
  const QImage painted = edit.viewport()->grab().toImage();
  EXPECT_GT(RedPixels(painted, under(0, 4)), 5);
  EXPECT_GT(RedPixels(painted, under(5, 10)), 5);
  // The total equals the sum of both words only if no red lies anywhere else and no pixel is
  // counted in both areas.
  EXPECT_EQ(RedPixels(painted, edit.viewport()->rect()),
            RedPixels(painted, under(0, 4)) + RedPixels(painted, under(5, 10)));

  QTextCursor at(edit.document());
  // Position 7 lies inside "wordl", which runs from 5 to 10.
  at.setPosition(7);
  const QPoint word = edit.cursorRect(at).center();
  Pick("Add to dictionary");
  edit.ShowContextMenu(word);
  EXPECT_EQ(userWords, std::vector<SXString>{u"wordl"});
  edit.GetSpellHelper()->WaitIdle();
  edit.RefreshUnderlines();
  const QImage added = edit.viewport()->grab().toImage();
  // Adding one word must not clear the other: "Helo" is still unknown and keeps its underline.
  EXPECT_GT(RedPixels(added, under(0, 4)), 5);
  EXPECT_EQ(RedPixels(added, under(5, 10)), 0);
}

}  // namespace
