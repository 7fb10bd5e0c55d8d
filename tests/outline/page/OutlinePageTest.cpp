// The outline of a page: number labels, content rectangles, fitting the columns to the pane, the
// sync messages the controller hears, and the outline bound to a page's topics.

#include <gtest/gtest.h>

#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/LMMapModel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "outline/page/CLMOutlineWidget.h"
#include "view/platform/CSXRichEditWnd.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "tests/outline/page/OutlineTestSupport.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfReader.h"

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

// ---- bound to a page's topics

class OutlineOfAPage : public ::testing::Test {
 protected:
  void SetUp() override {
    LMSetPlainTextHook([](const SXString& rich) { return RtfToPlainText(SXStringView(rich)); });
    kernel = LMCreateMapKernel(&undo);
    page = LMAddMapPage(*kernel, 0, 0);
    branches = GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
    central = branches->GetRootBranchPos(page);
    kernel->BeginChange();
    central->GetBranch()->GetTask()->SetName(u"Plan");
    a = branches->AddBranchPos(central, 100, 0, false, nullptr);
    a->GetBranch()->GetTask()->SetName(u"A");
    a1 = branches->AddBranchPos(a, 200, 0, false, nullptr);
    a1->GetBranch()->GetTask()->SetName(u"A1");
    b = branches->AddBranchPos(central, 100, 50, false, nullptr);
    b->GetBranch()->GetTask()->SetName(u"B");
    kernel->EndChange();
    widget = std::make_unique<CLMOutlineWidget>(*kernel, page);
    widget->resize(600, 400);
    widget->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    widget.reset();
    kernel.reset();
  }
  std::vector<SXString> Rows() {
    std::vector<SXString> out;
    CLMGridControl& g = widget->GetOutline();
    for (int32_t i = 1; i < g.GetVisibleRowCount(); ++i)
      out.push_back(g.GetVisibleRow(i)->GetCell(0)->GetStoredText());
    return out;
  }

  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel;
  CLPProject* page = nullptr;
  CLMBranchManager* branches = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* a1 = nullptr;
  ILMBranchPos* b = nullptr;
  std::unique_ptr<CLMOutlineWidget> widget;
};

TEST_F(OutlineOfAPage, RowsFollowTheTopicsAndTheirChanges) {
  EXPECT_EQ(Rows(), (std::vector<SXString>{u"Plan", u"A", u"A1", u"B"}));
  kernel->BeginChange();
  b->GetBranch()->GetTask()->SetName(u"Bee");
  ILMBranchPos* c = branches->AddBranchPos(central, 100, 90, false, nullptr);
  c->GetBranch()->GetTask()->SetName(u"C");
  kernel->EndChange();
  EXPECT_EQ(Rows(), (std::vector<SXString>{u"Plan", u"A", u"A1", u"Bee", u"C"}));
  ASSERT_TRUE(undo.Undo());
  EXPECT_EQ(Rows(), (std::vector<SXString>{u"Plan", u"A", u"A1", u"B"}));
}

TEST_F(OutlineOfAPage, CollapsingARowFoldsTheTopic) {
  CSXGridControlNode* node = widget->GetTopicBinding()->NodeOfTopic(a);
  ASSERT_NE(node, nullptr);
  widget->GetOutline().SetExpanded(node, false);
  EXPECT_FALSE(a->AreSubBranchesVisible());
  EXPECT_EQ(Rows(), (std::vector<SXString>{u"Plan", u"A", u"B"}));
  ASSERT_TRUE(undo.Undo());
  EXPECT_TRUE(a->AreSubBranchesVisible());
  EXPECT_EQ(Rows(), (std::vector<SXString>{u"Plan", u"A", u"A1", u"B"}));
}

TEST_F(OutlineOfAPage, EditingARowInPlaceRenamesTheTopic) {
  CLMGridControl& g = widget->GetOutline();
  CSXGridControlNode* node = widget->GetTopicBinding()->NodeOfTopic(b);
  const int32_t position = node->CSXGridControlRowContainer::GetRow()->GetVisibleIndex();
  ASSERT_TRUE(g.SetFocusCell(position, 0, true, true));
  widget->setFocus();
  QTest::keyClick(widget->viewport(), Qt::Key_F2);
  ASSERT_TRUE(g.IsEditing());
  auto* editor = dynamic_cast<CLMOutlineTextEditor*>(g.GetCurrentEditor());
  ASSERT_NE(editor, nullptr);
  editor->GetService().SetSelection(0, -1);
  editor->GetService().ReplaceSelection(u"Budget");
  editor->CommitEdit();
  EXPECT_FALSE(g.IsEditing());
  EXPECT_EQ(LMToPlainText(b->GetBranch()->GetTask()->GetName()), u"Budget");
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(LMToPlainText(rows[3]), u"Budget");
}

TEST_F(OutlineOfAPage, TypingOverARowAndEnterRenamesTheTopic) {
  CLMGridControl& g = widget->GetOutline();
  const int32_t position = widget->GetTopicBinding()
                               ->NodeOfTopic(a1)
                               ->CSXGridControlRowContainer::GetRow()
                               ->GetVisibleIndex();
  ASSERT_TRUE(g.SetFocusCell(position, 0, true, true));
  QTest::keyClick(widget->viewport(), Qt::Key_Z, Qt::NoModifier);
  ASSERT_TRUE(g.IsEditing());
  auto* editor = dynamic_cast<CLMOutlineTextEditor*>(g.GetCurrentEditor());
  ASSERT_NE(editor, nullptr);
  QWidget* window = editor->GetService().GetEditWindow();
  ASSERT_NE(window, nullptr);
  QTest::keyClicks(window, "oo");
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_FALSE(g.IsEditing());
  EXPECT_EQ(LMToPlainText(a1->GetBranch()->GetTask()->GetName()), u"zoo");
  // One undo step of the document takes the new name back.
  ASSERT_TRUE(undo.Undo());
  EXPECT_EQ(LMToPlainText(a1->GetBranch()->GetTask()->GetName()), u"A1");
}

TEST_F(OutlineOfAPage, SelectedRowsGiveTheirTopics) {
  CLMGridControl& g = widget->GetOutline();
  CLMOutlineTopicBinding* binding = widget->GetTopicBinding();
  int reports = 0;
  binding->SetSelectionCallback([&] { ++reports; });
  const int32_t row =
      binding->NodeOfTopic(a1)->CSXGridControlRowContainer::GetRow()->GetVisibleIndex();
  g.SetFocusCell(row, 0, true, true);
  EXPECT_GE(reports, 1);
  EXPECT_EQ(binding->GetSelectedTopics(), std::vector<ILMBranchPos*>{a1});
}

TEST_F(OutlineOfAPage, TheOutlineMayOutliveTheDocumentsKernel) {
  kernel.reset();
  // What it shows stays until the shell closes it; painting it touches no topic.
  EXPECT_EQ(widget->GetOutline().GetVisibleRowCount(), 5);
  EXPECT_FALSE(widget->viewport()->grab().isNull());
  widget.reset();
}

TEST_F(OutlineOfAPage, NumberingFollowsTheDocumentsSwitch) {
  CLMGridControl& g = widget->GetOutline();
  EXPECT_FALSE(g.IsNumbering());
  GetKernelProperties(*kernel->GetObjectManager())->SetBool(kLMPropAutoNumbering, true);
  EXPECT_TRUE(g.IsNumbering());
  ASSERT_TRUE(undo.Undo());
  EXPECT_FALSE(g.IsNumbering());
}

}  // namespace
}  // namespace ideora::test
