// The outline of a page: number labels, content rectangles, fitting the columns to the pane and
// the sync messages the controller hears.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "outline/grid/CSXGridControlStyle.h"
#include "outline/grid/CSXGridControlStyleAttrib.h"
#include "outline/grid/CSXGridControlStyleManager.h"
#include "tests/outline/page/OutlineTestSupport.h"
#include "view/text/CSXRichTextService.h"

namespace ideora::test {
namespace {

class OutlinePage : public OutlineFixture, public ::testing::Test {
 protected:
  // Root -> Central -> (C1 -> (C11, C12), C2, C3 -> (C31 -> (C311, C312)))
  void BuildMap() {
    central = Add(Root(), u"Central");
    c1 = Add(central, u"C1");
    c11 = Add(c1, u"C11");
    c12 = Add(c1, u"C12");
    c2 = Add(central, u"C2");
    c3 = Add(central, u"C3");
    c31 = Add(c3, u"C31");
    Add(c31, u"C311");
    c312 = Add(c31, u"C312");
  }
  SXString Label(CSXGridControlNode* node) {
    SXString label;
    grid->BuildRowNumber(node, label);
    return label;
  }
  CSXGridControlNode* central = nullptr;
  CSXGridControlNode* c1 = nullptr;
  CSXGridControlNode* c11 = nullptr;
  CSXGridControlNode* c12 = nullptr;
  CSXGridControlNode* c2 = nullptr;
  CSXGridControlNode* c3 = nullptr;
  CSXGridControlNode* c31 = nullptr;
  CSXGridControlNode* c312 = nullptr;
};

TEST_F(OutlinePage, NumberLabelsFollowTheTreeBelowTheCentralTopic) {
  BuildMap();
  const std::pair<CSXGridControlNode*, SXString> cases[] = {
      {Root(), u""}, {central, u""}, {c1, u"1  "},       {c12, u"1.2  "},
      {c2, u"2  "},  {c3, u"3  "},   {c312, u"3.1.2  "},
  };
  for (const auto& [node, expected] : cases) EXPECT_EQ(Label(node), expected);
  SXString label;
  EXPECT_EQ(grid->BuildRowNumber(central, label), 0);
  // The width is that of the number followed by two dots.
  double w = 10000.0;
  double h = 0.0;
  ASSERT_TRUE(grid->GetTextService()->Measure(w, h, u"3.1.2..", 10000.0));
  SXString deep;
  EXPECT_EQ(grid->BuildRowNumber(c312, deep), static_cast<int32_t>(w));
  // Removing a topic renumbers the siblings after it.
  grid->RemoveChild(central, 0);
  EXPECT_EQ(Label(c2), u"1  ");
  EXPECT_EQ(Label(c312), u"2.1.2  ");
}

TEST_F(OutlinePage, DeepTreesGetWholeLabels) {
  CSXGridControlNode* node = Add(Root(), u"Central");
  for (int i = 0; i < 150; ++i) node = Add(node, u"x");
  const SXString label = Label(node);
  // 150 levels below the central topic: "1.1. ... .1" and two spaces, nothing cut.
  EXPECT_EQ(label.size(), 150u * 2 - 1 + 2);
  // Long labels are measured by their characters; they come out as wide as measured whole.
  for (CSXGridControlNode* n = node; n != Root(); n = n->GetParent()) {
    SXString whole;
    const int32_t width = grid->BuildRowNumber(n, whole);
    if (whole.empty()) continue;
    whole.resize(whole.size() - 2);
    double w = 10000.0;
    double h = 0.0;
    ASSERT_TRUE(grid->GetTextService()->Measure(w, h, whole + u"..", 10000.0));
    EXPECT_NEAR(width, w, std::max(1.0, w * 0.01)) << whole.size();
    if (n->GetDepth() < 100) break;
  }
}

TEST_F(OutlinePage, ContentRectangleMakesRoomForTheNumber) {
  BuildMap();
  const int32_t position = RowOf(c12)->GetVisibleIndex();
  SXRectD plain(10, 10, 400, 30);
  grid->SetNumbering(false);
  ASSERT_TRUE(grid->GetCellContentRect(position, 0, plain));
  // Tree column: the indentation of depth 3, then the base's 2, 1 and -1.
  EXPECT_EQ(plain.left, 10 + 3 * grid->GetIndentStep() + 2);
  EXPECT_EQ(plain.top, 11);
  EXPECT_EQ(plain.bottom, 29);
  grid->SetNumbering(true);
  SXRectD numbered(10, 10, 400, 30);
  ASSERT_TRUE(grid->GetCellContentRect(position, 0, numbered));
  SXString label;
  EXPECT_EQ(numbered.left, plain.left + grid->BuildRowNumber(c12, label));
  // Every column of the row makes the room.
  SXRectD other(500, 10, 600, 30);
  ASSERT_TRUE(grid->GetCellContentRect(position, 1, other));
  EXPECT_GT(other.left, 502);
}

TEST_F(OutlinePage, RecalcRowLayoutFillsThePaneOrKeepsTheNeededWidth) {
  BuildMap();
  grid->SetNumbering(true);
  Host(900, 300);
  grid->RecalcRowLayout();
  const double s = 30 * 4 + grid->GetColumnHeader(1)->GetWidth();
  const double client = grid->GetView().GetClientRect().Width();
  EXPECT_EQ(grid->GetColumnHeader(0)->GetWidth(), client - s - 1);
  EXPECT_EQ(grid->GetColumnHeader(2)->GetWidth(), 30);
  for (int32_t i = 1; i < grid->GetVisibleRowCount(); ++i)
    EXPECT_GE(grid->GetVisibleRow(i)->GetHeight(), 20.0);
  // A long topic in a narrow pane: column 0 keeps what the text needs and the view scrolls.
  {
    SXGridUpdateScope scope(*grid);
    RowOf(c312)->GetCell(0)->SetText(SXString(200, u'w'));
  }
  window->resize(300, 300);
  QApplication::processEvents();
  grid->RecalcRowLayout();
  double w = 10000.0;
  double h = 0.0;
  grid->GetTextService()->Measure(w, h, SXString(200, u'w'), 10000.0);
  SXString label;
  const double needed = w + grid->IndentOf(4) + grid->BuildRowNumber(c312, label) + 3;
  EXPECT_EQ(grid->GetColumnHeader(0)->GetWidth(), needed);
  EXPECT_GT(grid->GetTotalWidth(), grid->GetView().GetClientRect().Width());
}

// A line width no grid draws (a damaged file's 1e300, an infinity, NaN) is held to a margin in
// range as the columns are fitted: they stay finite and the topic column keeps its text.
TEST_F(OutlinePage, AnOutOfRangeLineWidthGivesAMarginInRange) {
  BuildMap();
  Host(900, 300);
  const double inf = std::numeric_limits<double>::infinity();
  for (const double width : {1e300, -1e300, inf, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(width);
    {
      SXGridUpdateScope scope(*grid);
      auto* attrib = dynamic_cast<CSXGridControlStyleAttribVariant*>(
          grid->GetStyleManager()->GetDefaultStyle()->GetAttribOrCreate(
              kGridLineWidth, &CSXGridControlStyleAttribVariant::classID));
      ASSERT_NE(attrib, nullptr);
      attrib->SetDouble(width);
    }
    grid->RecalcRowLayout();
    for (int32_t column = 0; column < 6; ++column) {
      const double w = grid->GetColumnHeader(column)->GetWidth();
      EXPECT_TRUE(std::isfinite(w)) << column;
      EXPECT_LE(std::abs(w), 1e5) << column;
    }
  }
}

TEST_F(OutlinePage, GridMessagesReachTheControllerAsSyncMessages) {
  BuildMap();
  int data = 7;
  {
    SXGridUpdateScope scope(*grid);
    RowOf(c1)->SetDataObject(&data);
  }
  NoteRecorder notes;
  grid->AddListener(&notes);
  grid->SetFocusCell(RowOf(c2)->GetVisibleIndex(), 0, true, true);
  EXPECT_GE(notes.SyncCount(kLMSyncSelection), 1);
  notes.onSync = [&](CLMGridSyncNotificationMessage& m) {
    if (m.GetKind() == kLMSyncExpanded) {
      EXPECT_EQ(reinterpret_cast<void*>(m.GetValue()), &data);
      EXPECT_EQ(m.GetExtra(), 0);
    }
  };
  grid->SetExpanded(c1, false);
  EXPECT_EQ(notes.SyncCount(kLMSyncExpanded), 1);
  grid->RemoveListener(&notes);
}

TEST_F(OutlinePage, MouseMessagesCarryTheControllersPayloads) {
  BuildMap();
  int data = 9;
  {
    SXGridUpdateScope scope(*grid);
    RowOf(c2)->SetDataObject(&data);
  }
  Host(700, 400);
  grid->RecalcRowLayout();
  NoteRecorder notes;
  void* rightObject = nullptr;
  CSXGridControlCell* clicked = nullptr;
  CSXGridControlRow* tipRow = nullptr;
  int32_t tipColumn = -2;
  notes.onSync = [&](CLMGridSyncNotificationMessage& m) {
    if (m.GetKind() == kLMSyncRightClick)
      rightObject = reinterpret_cast<SLMGridSyncObjectPoint*>(m.GetValue())->object;
    if (m.GetKind() == kLMSyncClick)
      clicked = reinterpret_cast<SLMGridSyncCellPoint*>(m.GetValue())->cell;
    if (m.GetKind() == kLMSyncTip) {
      tipRow = reinterpret_cast<SLMGridSyncTipRequest*>(m.GetValue())->row;
      tipColumn = reinterpret_cast<SLMGridSyncTipRequest*>(m.GetValue())->columnKind;
    }
  };
  grid->AddListener(&notes);
  SXRectD cell;
  ASSERT_TRUE(grid->GetCellRect(RowOf(c2)->GetVisibleIndex(), 1, false, cell));
  const QPoint inside(static_cast<int>(cell.left + 20), static_cast<int>(cell.top + 8));
  QTest::mouseMove(Viewport(), inside);
  EXPECT_EQ(tipRow, RowOf(c2));
  EXPECT_EQ(tipColumn, 1);
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, inside);
  EXPECT_EQ(rightObject, &data);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(clicked, RowOf(c2)->GetCell(1));
  QTest::mouseMove(Viewport(), QPoint(690, 390));
  EXPECT_GE(notes.SyncCount(kLMSyncNoTip), 1);
  grid->RemoveListener(&notes);
}

}  // namespace
}  // namespace ideora::test
