// The mouse-state machine driven by Qt mouse events on the hosted outline.

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <optional>
#include <string>
#include <vector>

#include "view/platform/SXCursors.h"
#include "outline/page/LMCursorTable.h"
#include "tests/outline/page/OutlineTestSupport.h"

namespace ideora::test {
namespace {

// Hosts a small tree, Central with A, B, C and D and A1 under A, and feeds it hand-made mouse
// events. The tests follow the grid through its states by id and read what it reported from notes.
class GridMouse : public OutlineFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    central = Add(Root(), u"Central");
    for (const char16_t* name : {u"A", u"B", u"C", u"D"}) children.push_back(Add(central, name));
    Add(children[0], u"A1");
    Host(700, 400);
    grid->AddListener(&notes);
    // This mouse record lives outside the fixture, so it is reset lest a press from an earlier
    // test carry over.
    SXGridMouse() = SXGridMouseShared();
    grid->SetState(kGridStateNothing);
  }
  // notes is destroyed before the grid's base fixture, so it must stop listening first.
  void TearDown() override { grid->RemoveListener(&notes); }

  // Delivers the event synchronously, so the state can be checked on the next line. Positions stay
  // QPointF, which lets a test move by 4.9 units; the QTest mouse calls take whole pixels.
  void Send(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, p, Viewport()->mapToGlobal(p), button, buttons, mods);
    QApplication::sendEvent(Viewport(), &e);
  }
  void Move(QPointF p, Qt::MouseButtons held = Qt::NoButton) {
    // As in Qt, a move names no button of its own; the ones held down go in the buttons set.
    Send(QEvent::MouseMove, p, Qt::NoButton, held);
  }
  void Press(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
  }
  void Release(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // By the time of a release the left button is up, so the held set is empty.
    Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
  }
  // A failed lookup is reported but does not stop the test, which goes on with the rectangle as it
  // stands. Rectangles are copies: ask again after a size, order or fold change.
  SXRectD Cell(int32_t row, int32_t column) {
    SXRectD r;
    EXPECT_TRUE(grid->GetCellRect(row, column, false, r));
    return r;
  }
  // The index counts shown rows, so it has to be read again once a node is folded or moved.
  int32_t Position(CSXGridControlNode* node) { return RowOf(node)->GetVisibleIndex(); }

  CSXGridControlNode* central = nullptr;
  std::vector<CSXGridControlNode*> children;
  NoteRecorder notes;
};

TEST_F(GridMouse, AClickOnATreeButtonTogglesTheNodeAndStaysIdle) {
  const SXRectD cell = Cell(Position(children[0]), 0);
  // Depth 2: the button spans one indentation step before left + 2 steps.
  const QPointF button(cell.left + 1.5 * grid->GetIndentStep(), cell.top + cell.Height() / 2);
  // The node folds on the press already. With a step of 20 the button spans 20 to 40 from the
  // cell's left, and 1.5 steps hit its middle at 30.
  Press(button);
  EXPECT_FALSE(children[0]->IsExpanded());
  EXPECT_EQ(grid->GetCurrentStateId(), kGridStateNothing);
  Release(button);
  EXPECT_EQ(grid->GetCurrentStateId(), kGridStateNothing);
  EXPECT_EQ(notes.Count(kGridTreeButtonPressed), 1);
  // A press on the button is reported as such and never turns into a click as well.
  EXPECT_EQ(notes.Count(kGridClicked), 0);
  // A node without children toggles its flag all the same.
  const SXRectD leaf = Cell(Position(children[1]), 0);
  ASSERT_TRUE(children[1]->IsExpanded());
  Press(QPointF(leaf.left + 1.5 * grid->GetIndentStep(), leaf.top + 5));
  Release(QPointF(leaf.left + 1.5 * grid->GetIndentStep(), leaf.top + 5));
  EXPECT_FALSE(children[1]->IsExpanded());
}

TEST_F(GridMouse, AMoveOfFiveUnitsStartsTheDragDecision) {
  const SXRectD cell = Cell(Position(children[1]), 1);
  const QPointF press(cell.left + 20, cell.top + cell.Height() / 2);
  Press(press);
  EXPECT_EQ(grid->GetCurrentStateId(), kGridStateMouseDown);
  // The distance is taken from the press, not from the last move: this one falls short at 4.9, and
  // the next, only 0.1 further on, reaches 5.0, which already counts.
  Move(press + QPointF(4.9, 0), Qt::LeftButton);
  EXPECT_EQ(grid->GetCurrentStateId(), kGridStateMouseDown);
  EXPECT_EQ(notes.Count(kGridDragDecision), 0);
  Move(press + QPointF(5.0, 0), Qt::LeftButton);
  EXPECT_EQ(notes.Count(kGridDragDecision), 1);
  // Left to the grid (answer 1), a body cell extends a cell selection.
  EXPECT_EQ(grid->GetCurrentStateId(), kGridStateSelectCell);
  Release(press + QPointF(5.0, 0));
  EXPECT_EQ(grid->GetCurrentStateId(), kGridStateNothing);
}

TEST_F(GridMouse, ARowDividerStopsSevenUnitsBelowTheRowsTop) {
  grid->SetRowsResizable(true);
  const int32_t position = Position(children[1]);
  {
    SXGridUpdateScope scope(*grid);
    // A minimum of 6 lies below the divider's own limit of 7, so the limit and not the row's
    // minimum decides the result.
    grid->GetVisibleRow(position)->SetMinHeight(6.0);
    grid->GetVisibleRow(position - 1)->SetMinHeight(6.0);
  }
  const SXRectD cell = Cell(position, 1);
  const double x = cell.left + cell.Width() / 2;
  // The hover comes first because it puts the grid into the divider state, from which the press
  // starts the sizing.
  Move(QPointF(x, cell.bottom));
  ASSERT_EQ(grid->GetCurrentStateId(), kGridStateRowDivide);
  Press(QPointF(x, cell.bottom));
  ASSERT_EQ(grid->GetCurrentStateId(), kGridStateRowSizing);
  auto* sizing = dynamic_cast<CSXGridControlStateRowSizing*>(grid->GetCurrentGridState());
  ASSERT_NE(sizing, nullptr);
  // The limit is an absolute position: a row whose top is at 60 cannot have its line drawn above
  // 67.
  EXPECT_EQ(sizing->GetLimit(), cell.top + 7);
  // The pointer goes 40 units above the row's top, yet the line stays at the limit.
  Move(QPointF(x, cell.top - 40), Qt::LeftButton);
  EXPECT_EQ(sizing->GetLinePosition(), cell.top + 7);
  Release(QPointF(x, cell.top - 40));
  // The new height is the line's position less the row's top, so 7 and not a negative number.
  EXPECT_EQ(grid->GetRowLayout(position)->GetHeight(), 7.0);
  EXPECT_EQ(notes.Count(kGridRowSized), 1);
  EXPECT_EQ(grid->GetCurrentStateId(), kGridStateNothing);
  // A press three units below the top of the next row sizes this row again.
  const SXRectD next = Cell(position + 1, 1);
  Move(QPointF(x, next.top + 1));
  ASSERT_EQ(grid->GetCurrentStateId(), kGridStateRowDivide);
  Press(QPointF(x, next.top + 3));
  // The pointer is inside the next row here, but the row that will be sized is the one above the
  // divider.
  EXPECT_EQ(SXGridMouse().pressedRow, position);
  // Releasing at the same height changes nothing and reports nothing.
  const double height = grid->GetRowLayout(position)->GetHeight();
  // Top plus height is the row's present bottom edge, so the computed height equals the old one
  // and the count stays at 1.
  Release(QPointF(x, Cell(position, 1).top + height));
  EXPECT_EQ(notes.Count(kGridRowSized), 1);
}

TEST_F(GridMouse, AColumnDividerStopsTenUnitsRightOfTheColumnsLeft) {
  // The column has to be resizable for its right edge to act as a divider.
  grid->GetColumnHeader(2)->SetResizable(true);
  const SXRectD header = Cell(0, 2);
  Move(QPointF(header.right, header.top + 10));
  ASSERT_EQ(grid->GetCurrentStateId(), kGridStateColDivide);
  Press(QPointF(header.right, header.top + 10));
  ASSERT_EQ(grid->GetCurrentStateId(), kGridStateColSizing);
  auto* sizing = dynamic_cast<CSXGridControlStateColSizing*>(grid->GetCurrentGridState());
  ASSERT_NE(sizing, nullptr);
  Move(QPointF(header.left - 50, header.top + 10), Qt::LeftButton);
  // Though the pointer is 50 units left of the column, the line stops at left + 10, which gives
  // the width of 10 checked below.
  EXPECT_EQ(sizing->GetLinePosition(), header.left + 10);
  Release(QPointF(header.left - 50, header.top + 10));
  EXPECT_EQ(grid->GetColumnHeader(2)->GetWidth(), 10.0);
  EXPECT_EQ(notes.Count(kGridColumnSized), 1);
}

TEST_F(GridMouse, AColumnIsNotDroppedOnItsOwnEdgeNorOnTheEdgeBeforeIt) {
  struct Case {
    double fraction;  // where in which column the release happens
    int32_t column;
    std::vector<int32_t> order;
  };
  // At a fraction of 0.75 the release lies in the right half of the column, so its right edge is
  // the one aimed at. Column 3 is dragged in each case; only an edge that does not touch it
  // changes the order.
  const Case cases[] = {
      {0.75, 3, {0, 1, 2, 3, 4, 5}},  // its own right edge
      {0.75, 2, {0, 1, 2, 3, 4, 5}},  // the right edge of the column before it
      {0.75, 4, {0, 1, 2, 4, 3, 5}},  // after the next column
  };
  // The only other order these cases leave is 0, 1, 2, 4, 3, 5, and putting column 4 back at place
  // 3 undoes it. A new case with a different outcome needs its own way back, or the loop below may
  // not end.
  for (const Case& t : cases) {
    // Back to the start order.
    while (grid->GetDisplayOrder() != std::vector<int32_t>{0, 1, 2, 3, 4, 5})
      grid->GetColumnHeader(4)->ApplyHeaderValue(3);
    const SXRectD pressed = Cell(0, 3);
    const QPointF start(pressed.left + 10, pressed.top + 8);
    Press(start);
    // Six units down pass the drag threshold of 5.
    Move(start + QPointF(0, 6), Qt::LeftButton);
    ASSERT_EQ(grid->GetCurrentStateId(), kGridStateDragColumn);
    const SXRectD target = Cell(0, t.column);
    const QPointF drop(target.left + t.fraction * target.Width(), target.top + 8);
    Move(drop, Qt::LeftButton);
    Release(drop);
    EXPECT_EQ(grid->GetDisplayOrder(), t.order) << "over column " << t.column;
    EXPECT_EQ(grid->GetCurrentStateId(), kGridStateNothing);
  }
}

TEST_F(GridMouse, DraggingSeveralRowsKeepsTheirOrder) {
  // Folding A hides A1, so A and B are neighbouring rows.
  grid->SetExpanded(children[0], false);
  const int32_t a = Position(children[0]);
  const int32_t b = Position(children[1]);
  ASSERT_TRUE(grid->SetFocusCell(a, 1, true, true));
  // Adds B's row to the selection that the focus call began with A; a drag started on A then takes
  // both.
  grid->AddRange({b, 1, b, 1, true});
  // Answer 3 to the drag question leads to a row drag, where the default answer 1 extends a cell
  // selection.
  notes.answers[kGridDragDecision] = 3;
  const SXRectD pressed = Cell(a, 1);
  const QPointF start(pressed.left + 20, pressed.top + 5);
  Press(start);
  Move(start + QPointF(0, 8), Qt::LeftButton);
  ASSERT_EQ(grid->GetCurrentStateId(), kGridStateDragRow);
  // Between C and D, at the level of the central topic's children.
  const SXRectD c = Cell(Position(children[2]), 0);
  // The height chooses the gap, here C's lower edge, and the horizontal position chooses the
  // level.
  const QPointF drop(c.left + grid->IndentOf(2) - 3, c.bottom);
  Move(drop, Qt::LeftButton);
  EXPECT_EQ(notes.Count(kGridRowDropPlace), 1);
  Release(drop);
  std::vector<SXString> order;
  for (int32_t i = 0; i < central->GetChildCount(); ++i)
    order.push_back(RowOf(central->GetChild(i))->GetCell(0)->GetStoredText());
  // The children were A, B, C, D; with A and B taken out and put in after C, they read C, A, B, D.
  EXPECT_EQ(order, (std::vector<SXString>{u"C", u"A", u"B", u"D"}));
}

TEST_F(GridMouse, ARowIsNotDroppedIntoItsOwnSubtree) {
  const int32_t a = Position(children[0]);
  ASSERT_TRUE(grid->SetFocusCell(a, 1, true, true));
  notes.answers[kGridDragDecision] = 3;
  const SXRectD pressed = Cell(a, 1);
  const QPointF start(pressed.left + 20, pressed.top + 5);
  Press(start);
  Move(start + QPointF(0, 8), Qt::LeftButton);
  ASSERT_EQ(grid->GetCurrentStateId(), kGridStateDragRow);
  // Under A1, one level deeper: the drop parent would be A1, inside the dragged A.
  const SXRectD a1 = Cell(a + 1, 0);
  Move(QPointF(a1.left + grid->IndentOf(4) + 5, a1.bottom), Qt::LeftButton);
  // No drop place is reported, so the release below has nothing to act on.
  EXPECT_EQ(notes.Count(kGridRowDropPlace), 0);
  Release(QPointF(a1.left + grid->IndentOf(4) + 5, a1.bottom));
  EXPECT_EQ(children[0]->GetParent(), central);
}

TEST_F(GridMouse, ShiftClickSelectsARangeFromColumnZero) {
  const int32_t a = Position(children[1]);
  const int32_t d = Position(children[3]);
  ASSERT_TRUE(grid->SetFocusCell(a, 0, true, true));
  // The focus on B is the anchor and the Shift click on D the other end; C in between must be
  // selected too.
  const SXRectD target = Cell(d, 0);
  const QPointF at(target.left + 100, target.top + 5);
  Press(at, Qt::ShiftModifier);
  Release(at, Qt::ShiftModifier);
  for (int32_t row = a; row <= d; ++row) EXPECT_TRUE(grid->IsRowSelected(row)) << row;
}

TEST_F(GridMouse, StatesShowTheProgramsCursors) {
  // The idle state from SetUp shows the main cursor before this test sends any event.
  EXPECT_EQ(grid->GetView().GetCursor(), static_cast<int32_t>(kLMCursorMain));
  grid->GetColumnHeader(2)->SetResizable(true);
  const SXRectD header = Cell(0, 2);
  Move(QPointF(header.right, header.top + 10));
  EXPECT_EQ(grid->GetView().GetCursor(), static_cast<int32_t>(kLMCursorColumnSize));
  EXPECT_EQ(LMCursorResourceId(kLMCursorColumnSize), 422);
  EXPECT_EQ(LMCursorResourceId(0x6D61696E), 439);
  // 0 is the answer when a code has no resource.
  EXPECT_EQ(LMCursorResourceId(0), 0);
  EXPECT_FALSE(LMCursorFor(LMCursorCode('n', 'o', 'n', 'e')).has_value());
  EXPECT_TRUE(LMCursorFor(kLMCursorRowSize).has_value());
  // With the table installed the host still answers the system shapes.
  LMInstallCursorTable();
  ASSERT_TRUE(SXCursorForType(6).has_value());
  EXPECT_EQ(SXCursorForType(6)->shape(), Qt::IBeamCursor);
  EXPECT_EQ(SXCursorForType(static_cast<int32_t>(kLMCursorRowSize))->shape(), Qt::BitmapCursor);
}

// Each of the 24 codes of the table (the zones' 'xpnd', 'colp', 'link', the drags' 'move' and
// 'copy', the drawing tools and the sizing handles) has a picture of its own, with its hot spot
// inside it; system types and unknown values are left to the view host.
TEST(CursorTable, EveryCodeHasItsOwnDrawnPicture) {
  const std::vector<uint32_t> codes = LMCursorCodes();
  ASSERT_EQ(codes.size(), 24u);
  std::vector<QImage> pictures;
  for (const uint32_t code : codes) {
    // A code holds four characters, the first in the highest byte. The name goes into the trace so
    // that a failure tells which cursor it was.
    const std::string name{static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                           static_cast<char>(code >> 8), static_cast<char>(code)};
    SCOPED_TRACE(name);
    EXPECT_GE(LMCursorResourceId(code), 405);
    const std::optional<QCursor> cursor = LMCursorFor(code);
    ASSERT_TRUE(cursor.has_value());
    ASSERT_EQ(cursor->shape(), Qt::BitmapCursor);
    // One fixed pixel format makes the pixel reads and the comparison of whole images below
    // independent of how the pixmap was stored.
    const QImage image = cursor->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // Must hold before the loops, which read 32 by 32 pixels.
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_TRUE(QRect(0, 0, 32, 32).contains(cursor->hotSpot()));
    // Counts pixels that are more than half opaque and darker than gray 100; a blank or all-white
    // picture gives 0 and fails.
    int32_t dark = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 20) << "an outline to see";
    // Each picture is compared with those before it only, which covers each pair once: 24 pictures
    // make 276 comparisons.
    for (size_t i = 0; i < pictures.size(); ++i)
      EXPECT_NE(image, pictures[i]) << "the same picture as code " << i;
    pictures.push_back(image);
  }
  for (const uint32_t other : {0u, 1u, 6u, LMCursorCode('n', 'o', 'n', 'e')})
    EXPECT_FALSE(LMCursorFor(other).has_value()) << other;
  // Through the view host, a tool's cursor is the drawn one; a system type the system's.
  LMInstallCursorTable();
  const auto zoom = SXCursorForType(static_cast<int32_t>(LMCursorCode('z', 'o', 'o', 'm')));
  ASSERT_TRUE(zoom.has_value());
  EXPECT_EQ(zoom->shape(), Qt::BitmapCursor);
  // Type 2 keeps the system's horizontal sizing shape although the table is installed.
  EXPECT_EQ(SXCursorForType(2)->shape(), Qt::SizeHorCursor);
}

}  // namespace
}  // namespace ideora::test
