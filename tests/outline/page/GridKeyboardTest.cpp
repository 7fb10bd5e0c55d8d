// Keys on the hosted grid, delivered as Qt gives them: which keys open the in-place editor and
// with which first character, and where Enter moves the focus.

#include <gtest/gtest.h>

#include "tests/outline/page/OutlineTestSupport.h"
#include "view/text/CSXRichTextNotificationMessage.h"

namespace ideora::test {
namespace {

// An in-place editor without a window. Both ways of opening log the first character the grid holds
// at that moment and return a non-null pointer, so the grid takes the edit as open; Commit only
// counts.
class RecordingEditor : public CSXCustomInplaceEdit {
 public:
  explicit RecordingEditor(CSXGridControlCustom& grid) : grid_(grid) {}
  void* OpenAt(const SXRectD&, double, double) override {
    opened.push_back(grid_.GetFirstCharacter());
    return this;
  }
  void* Open(const SXRectD&, int32_t) override {
    opened.push_back(grid_.GetFirstCharacter());
    return this;
  }
  void* Close() override { return this; }
  void Start() override {}
  void Commit() override { ++commits; }
  std::vector<int32_t> opened;
  int commits = 0;

 private:
  CSXGridControlCustom& grid_;
};

class GridKeys : public OutlineFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char16_t* name : {u"one", u"two", u"three"}) {
      CSXGridControlNode* n = Add(Root(), name);
      SXGridUpdateScope scope(*grid);
      // A cell is editable only with a data object on its row and the read-only flag off, so the
      // fixture sets up both for column 0 of each row.
      RowOf(n)->SetDataObject(&data);
      RowOf(n)->GetCell(0)->SetFlags(kGridCellReadOnly, false);
    }
    grid->GetColumnHeader(0)->SetInplaceEditParam(&editor);
    Host(600, 300);
    window->setFocus();
  }
  void TearDown() override {
    // An edit left open by a test is cancelled while its editor still exists.
    if (grid->GetCurrentEditor()) grid->CancelInplaceEdit();
    // The editor is a member of this class and is destroyed before the grid's base fixture, so the
    // header must not keep its address.
    grid->GetColumnHeader(0)->SetInplaceEditParam(nullptr);
  }
  // Cancels an open edit first, so each use starts from an idle grid. A failed ASSERT here leaves
  // only this helper; the calling test goes on.
  void Focus(int32_t row) {
    grid->CancelInplaceEdit();
    ASSERT_TRUE(grid->SetFocusCell(row, 0, true, true));
  }
  int32_t FocusRow() {
    // Starting from -1 makes an unset result differ from row 0, the header.
    int32_t r = -1;
    int32_t c = -1;
    grid->GetFocusCell(r, c);
    return r;
  }

  CSXInplaceEditBaseData data;
  // The initializer dereferences grid, so the base fixture must have created it in its
  // constructor, before SetUp runs.
  RecordingEditor editor{*grid};
};

TEST_F(GridKeys, WhichKeysOpenTheEditorAndWithWhatFirstCharacter) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
    bool opens;
    int32_t first;
  };
  // Typed characters are handed on as they are, while F2 and Space open with 0. In the Windows key
  // codes F1 is 112, F2 is 113 and F12 is 123, the same numbers as 'p', 'q' and '{', so a test of
  // the number alone would confuse them.
  const Case cases[] = {
      {Qt::Key_F2, Qt::NoModifier, "", true, 0},
      {Qt::Key_Space, Qt::NoModifier, " ", true, 0},
      {Qt::Key_A, Qt::NoModifier, "a", true, 'a'},
      // Characters that share codes with F1 to F12 are characters like any other.
      {Qt::Key_Q, Qt::NoModifier, "q", true, 'q'},
      {Qt::Key_P, Qt::NoModifier, "p", true, 'p'},
      {Qt::Key_BraceLeft, Qt::ShiftModifier, "{", true, '{'},
      {Qt::Key_5, Qt::NoModifier, "5", true, '5'},
      {Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), true, 0xE9},
      {Qt::Key_F5, Qt::NoModifier, "", false, 0},
      {Qt::Key_F1, Qt::NoModifier, "", false, 0},
      {Qt::Key_A, Qt::ControlModifier, "\x01", false, 0},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", false, 0},
  };
  for (const Case& t : cases) {
    Focus(1);
    // The log runs on across cases; it is emptied so that the size below counts this key only.
    editor.opened.clear();
    QKeyEvent press(QEvent::KeyPress, t.key, t.mods, t.text);
    QApplication::sendEvent(Viewport(), &press);
    // The release is sent too: a key acted on both at press and at release would log two openings
    // and fail the size check.
    QKeyEvent release(QEvent::KeyRelease, t.key, t.mods, t.text);
    QApplication::sendEvent(Viewport(), &release);
    if (t.opens) {
      // Must be an ASSERT, because the next line reads element 0.
      ASSERT_EQ(editor.opened.size(), 1u) << t.text.toStdString() << " key " << t.key;
      EXPECT_EQ(editor.opened[0], t.first) << t.key;
      EXPECT_TRUE(grid->IsEditing());
    } else {
      EXPECT_TRUE(editor.opened.empty()) << t.key;
      EXPECT_FALSE(grid->IsEditing()) << t.key;
    }
  }
}

TEST_F(GridKeys, ASecondEditWhileOneIsOpenChangesNothing) {
  Focus(1);
  ASSERT_TRUE(grid->BeginInplaceEdit(1, 0, 0, -1, -1));
  // Another row and another character are asked for, so a wrongly accepted call would show in the
  // edited row or in the log.
  EXPECT_FALSE(grid->BeginInplaceEdit(2, 0, 'x', -1, -1));
  EXPECT_EQ(grid->GetEditedRow(), 1);
  EXPECT_EQ(editor.opened.size(), 1u);
}

TEST_F(GridKeys, NoEditingOfHeaderCellsRowsWithoutDataOrReadOnlyCells) {
  EXPECT_FALSE(grid->CanEditCell(0, 0));
  EXPECT_TRUE(grid->CanEditCell(1, 0));
  {
    SXGridUpdateScope scope(*grid);
    // Row 2 loses its data object but stays writable, and row 3 becomes read-only but keeps its
    // data, so each condition is tested alone.
    grid->GetVisibleRow(2)->SetDataObject(nullptr);
    grid->GetVisibleRow(3)->GetCell(0)->SetFlags(kGridCellReadOnly, true);
  }
  EXPECT_FALSE(grid->CanEditCell(2, 0));
  EXPECT_FALSE(grid->CanEditCell(3, 0));
}

TEST_F(GridKeys, EnterMovesDownAndDoesNothingOnTheLastRow) {
  Focus(1);
  QTest::keyClick(Viewport(), Qt::Key_Return);
  EXPECT_EQ(FocusRow(), 2);
  EXPECT_FALSE(grid->IsEditing());
  // SetUp adds three rows below header row 0, which makes 3 the last one; Enter there neither
  // wraps round nor leaves the grid.
  Focus(3);
  QTest::keyClick(Viewport(), Qt::Key_Return);
  EXPECT_EQ(FocusRow(), 3);
}

TEST_F(GridKeys, ArrowsMoveTheFocusAndShiftExtendsFromTheAnchor) {
  Focus(1);
  QTest::keyClick(Viewport(), Qt::Key_Down);
  EXPECT_EQ(FocusRow(), 2);
  // The anchor stays at row 2 while the focus goes on to 3, so both are selected.
  QTest::keyClick(Viewport(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(FocusRow(), 3);
  EXPECT_TRUE(grid->IsRowSelected(2));
  EXPECT_TRUE(grid->IsRowSelected(3));
  // Without Shift the selection collapses: the focus goes from 3 back to 2 and row 3 is dropped.
  QTest::keyClick(Viewport(), Qt::Key_Up);
  EXPECT_EQ(FocusRow(), 2);
  EXPECT_FALSE(grid->IsRowSelected(3));
}

TEST_F(GridKeys, AClickOnTheTextOfTheSelectedCellEditsItThere) {
  // The cell has to be the selected one before the click; the hover below then finds its text.
  Focus(2);
  SXRectD content;
  ASSERT_TRUE(grid->GetCellRect(2, 0, false, content));
  ASSERT_TRUE(grid->GetCellContentRect(2, 0, content));
  const QPointF at(content.left + 30, (content.top + content.bottom) / 2);
  QTest::mouseMove(Viewport(), at.toPoint());
  EXPECT_EQ(grid->GetCurrentStateId(), kGridStateOverText);
  // Type 6 is the I-beam, as the cursor test in GridMouseTest.cpp checks.
  EXPECT_EQ(grid->GetView().GetCursor(), 6);
  editor.opened.clear();
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
  ASSERT_EQ(editor.opened.size(), 1u);
  EXPECT_EQ(grid->GetEditedRow(), 2);
  EXPECT_EQ(grid->GetCurrentStateId(), kGridStateNothing);
}

TEST_F(GridKeys, StatesOutsideTheTableHaveNoStrategyAndNoState) {
  EXPECT_EQ(grid->GetState(11), nullptr);
  EXPECT_EQ(grid->GetState(-1), nullptr);
  EXPECT_EQ(CLMGridControlStateStrategyFactory::Instance().Create(11, nullptr), nullptr);
  // Create hands over a new object that the caller owns, hence the unique_ptr.
  std::unique_ptr<ISXGridControlStateStrategy> strategy(
      CLMGridControlStateStrategyFactory::Instance().Create(1, grid->GetState(1)));
  ASSERT_NE(strategy, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(strategy->GetCursor()), kLMCursorRowSize);
}

// What reaches the outline from outside the grid: a rich-text editor's Enter (kind 0) ends the
// edit and keeps its text; Escape (kind 1) is not the outline's to act on. A sync message from a
// grid object goes to the view's command routing and is not passed on as the outline's own.
TEST_F(GridKeys, RichTextEnterEndsTheEditAndSyncMessagesAreRouted) {
  // Serves only as the sender of the messages; no real text editor is needed.
  CSXBroadcaster editorWindow;
  Focus(1);
  ASSERT_TRUE(grid->BeginInplaceEdit(1, 0, 0, -1, -1));
  CSXRichTextNotificationMessage escape(CSXRichTextNotificationMessage::kEscape, &editorWindow);
  EXPECT_FALSE(grid->HandleNotification(&editorWindow, &escape));
  EXPECT_TRUE(grid->IsEditing());
  CSXRichTextNotificationMessage enter(CSXRichTextNotificationMessage::kEnter, &editorWindow);
  EXPECT_TRUE(grid->HandleNotification(&editorWindow, &enter));
  EXPECT_FALSE(grid->IsEditing());
  EXPECT_EQ(editor.commits, 1);
  // Not editing: still taken, nothing committed twice.
  EXPECT_TRUE(grid->HandleNotification(&editorWindow, &enter));
  EXPECT_EQ(editor.commits, 1);

  // One recorder listens at each end: a routed message counts 1 at the view and 0 at the outline,
  // while one passed on would show at the outline.
  NoteRecorder outlineListeners;
  NoteRecorder viewListeners;
  grid->AddListener(&outlineListeners);
  grid->GetView().AddListener(&viewListeners);
  CSXGridControlColumnHeader* column = grid->GetColumnHeader(0);
  CLMGridSyncNotificationMessage sync(kLMSyncNoTip, 0, 0, column);
  EXPECT_TRUE(grid->HandleNotification(column, &sync));
  EXPECT_EQ(viewListeners.SyncCount(kLMSyncNoTip), 1);
  EXPECT_EQ(outlineListeners.SyncCount(kLMSyncNoTip), 0);
  // The recorders are locals, so they are unhooked before they go out of scope.
  grid->GetView().RemoveListener(&viewListeners);
  grid->RemoveListener(&outlineListeners);
}

}  // namespace
}  // namespace ideora::test
