// The outline pane of a page on the offscreen platform, beside the page's map pane: it shows the
// rows the page's controller keeps, its selection and the map's follow each other, and its
// symbol and marker columns act like the topic's buttons on the map. Driven by Qt's own mouse
// and key events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/import/LMImportEntryPoints.h"
#include "document/services/ILMAppShell.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/platform/CLMMapView.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "outline/page/CLMOutlineEditor.h"
#include "outline/grid/CSXGridNotificationMessage.h"
#include "outline/page/CLMOutlineWidget.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/CanvasTestSupport.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXRichEditWnd.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {
namespace {

class PaneShell : public CLMDesktopAppShell {
 public:
  bool OpenUrl(const SXString& url) override {
    urls.push_back(url);
    return true;
  }
  void ShowTextNotePane() override { ++notePanes; }
  void ShowTaskInfoPane() override { ++infoPanes; }
  std::vector<SXString> urls;
  int notePanes = 0;
  int infoPanes = 0;
};

// Every quick symbol as one 16 x 16 picture, so that the symbol column has icons to click.
class SymbolPictures : public ILMApplicationPictures {
 public:
  SymbolPictures() { picture.Create(16, 16); }
  ISXPicture* GetClipartImage(int32_t) override { return nullptr; }
  ISXPicture* GetQuickSymbolImage(int32_t) override { return &picture; }
  TKBMContext picture;
};

class OutlineWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousShell = LMSetAppShell(&shell);
    previousPictures = LMSetApplicationPictures(&pictures);
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    dm = c->GetDrawManager();
    central = m.Central(page);
    m.Command([&] { Task(central)->SetName(u"Plan"); });
    a = m.AddTopic(central, u"A");
    a1 = m.AddTopic(a, u"A1");
    b = m.AddTopic(central, u"B");
    // Apart on the map, so that each can be pointed at.
    m.Command([&] {
      const SLMPoint at = central->GetPosition();
      a->MoveTo(at.x + 300, at.y - 150);
      b->MoveTo(at.x + 300, at.y + 150);
      a1->MoveTo(at.x + 600, at.y - 150);
    });
    map = std::make_unique<CLMMapView>();
    map->resize(900, 700);
    map->show();
    map->BindDrawManager(dm);
    CLMGridKernel* rows = m.views->GetGridKernel(CLMViewManager::PageIdOf(page));
    ASSERT_NE(rows, nullptr);
    ShowOutline(*rows);
    ASSERT_NE(grid, nullptr);
    m.Undo().ClearHistory();
  }

  // The outline pane of these rows, shown: `grid` is its outline.
  void ShowOutline(CLMGridKernel& rows) {
    outline = std::make_unique<CLMOutlineWidget>(rows);
    outline->resize(600, 400);
    outline->show();
    QApplication::processEvents();
    grid = outline->GetOutline();
  }
  void TearDown() override {
    outline.reset();
    map.reset();
    LMSetApplicationPictures(previousPictures);
    LMSetAppShell(previousShell);
  }

  static ILPTask* Task(ILMBranchPos* p) { return p->GetBranch()->GetTask(); }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int32_t i = 1; i < grid->GetVisibleRowCount(); ++i) {
      CSXGridControlNode* node = grid->GetNodeAtVisibleRow(i);
      std::string line(static_cast<size_t>(node->GetDepth() - 1) * 2, ' ');
      for (char16_t ch : LMToPlainText(grid->GetVisibleRow(i)->GetCell(0)->GetStoredText()))
        line.push_back(static_cast<char>(ch));
      out.push_back(line);
    }
    return out;
  }
  int32_t PositionOf(ILMBranchPos* p) {
    CSXGridControlNode* node = c->FindGridRow(p);
    return node ? node->CSXGridControlRowContainer::GetRow()->GetVisibleIndex() : -1;
  }
  // A point inside a cell of the topic's row, in the outline's window.
  QPoint CellPoint(ILMBranchPos* p, int32_t column, double dx = -1) {
    SXRectD content;
    const int32_t position = PositionOf(p);
    EXPECT_TRUE(grid->GetCellRect(position, column, false, content));
    EXPECT_TRUE(grid->GetCellContentRect(position, column, content));
    const double x = dx < 0 ? (content.left + content.right) / 2 : content.left + dx;
    SXPointD at{x, (content.top + content.bottom) / 2};
    grid->GetView().DocToViewPoint(at);
    return QPoint(static_cast<int>(at.x), static_cast<int>(at.y));
  }
  void ClickRow(ILMBranchPos* p, Qt::KeyboardModifiers keys = Qt::NoModifier, int32_t column = 0,
                double dx = -1) {
    const QPoint at = CellPoint(p, column, dx);
    Hover(outline->viewport(), at);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, keys, at);
  }
  // Clicks on the map pane where the topic's drawing is.
  void ClickOnMap(ILMBranchPos* p) {
    const SXPointD centre = Drawing(p)->GetBounds().CenterPoint();
    const SXZoomRecord* zoom = dm->GetZoomRecord();
    const SXPointD scroll = dm->GetScrollPos();
    const QPoint at(static_cast<int>(centre.x * zoom->scaleX - scroll.x),
                    static_cast<int>(centre.y * zoom->scaleY - scroll.y));
    Hover(map->viewport(), at - QPoint(1, 0));
    Hover(map->viewport(), at);
    QTest::mouseClick(map->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  // Two panes are open: a move goes to the pane it is meant for, not to the one under a cursor.
  static void Hover(QWidget* port, const QPoint& at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), port->mapToGlobal(QPointF(at)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(port, &e);
  }
  CSXDDrawing* Drawing(ILMBranchPos* p) { return c->FindTopicDrawing(p)->AsDrawing(); }
  std::vector<CSXDDrawing*> MapSelection() { return dm->GetSelection()->GetSelected(); }
  std::vector<int32_t> SelectedRows() {
    std::vector<int32_t> rows;
    grid->GetSelectedRows(rows);
    return rows;
  }

  PaneShell shell;
  ILMAppShell* previousShell = nullptr;
  SymbolPictures pictures;
  ILMApplicationPictures* previousPictures = nullptr;
  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  CLMIdeoraDrawManager* dm = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* a1 = nullptr;
  ILMBranchPos* b = nullptr;
  std::unique_ptr<CLMMapView> map;
  std::unique_ptr<CLMOutlineWidget> outline;
  CLMGridControl* grid = nullptr;
};

TEST_F(OutlineWidgetTest, ShowsTheRowsTheControllerKeepsAfterEveryBatch) {
  EXPECT_EQ(grid, c->GetOutline());
  using Rows = std::vector<std::string>;
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  A", "    A1", "  B"}));
  ILMBranchPos* c1 = m.AddTopic(b, u"C");
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  A", "    A1", "  B", "    C"}));
  m.Command([&] { Task(a1)->SetName(u"Budget"); });
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  A", "    Budget", "  B", "    C"}));
  m.Command([&] { c1->SetParent(a, 0); });
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  A", "    C", "    Budget", "  B"}));
  m.Command([&] { m.Branches().DeleteBranch(a); });
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  B"}));
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  A", "    C", "    Budget", "  B"}));
  ASSERT_TRUE(m.Undo().Undo());
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  A", "    A1", "  B", "    C"}));
  ASSERT_TRUE(m.Undo().Redo());
  ASSERT_TRUE(m.Undo().Redo());
  ASSERT_TRUE(m.Undo().Redo());
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  B"}));
  // The pane paints what it shows.
  EXPECT_FALSE(outline->viewport()->grab().isNull());
}

TEST_F(OutlineWidgetTest, UndoOfAnAddRemovesItsRowsFromThePane) {
  ClickRow(b);
  c->AddTopic(true);
  ILMBranchPos* added = b->GetChildBranchPos(0);
  ASSERT_NE(added, nullptr);
  c->AddTopic(true);
  ILMBranchPos* deeper = added->GetChildBranchPos(0);
  ASSERT_NE(deeper, nullptr);
  EXPECT_EQ(Rows().size(), 6u);
  // The new topic is selected on the map and in the pane.
  EXPECT_EQ(MapSelection(), std::vector<CSXDDrawing*>{Drawing(deeper)});
  EXPECT_EQ(SelectedRows(), std::vector<int32_t>{PositionOf(deeper)});
  ASSERT_TRUE(m.Undo().Undo());
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Plan", "  A", "    A1", "  B"}));
  EXPECT_EQ(c->FindGridRow(added), nullptr);
  EXPECT_EQ(c->FindGridRow(deeper), nullptr);
  // Nothing is left selected that the map does not select.
  EXPECT_TRUE(MapSelection().empty());
  EXPECT_TRUE(SelectedRows().empty());
  EXPECT_FALSE(outline->viewport()->grab().isNull());
  ASSERT_TRUE(m.Undo().Redo());
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_NE(c->FindGridRow(added), nullptr);
}

TEST_F(OutlineWidgetTest, ClickingRowsSelectsTheirTopicsOnTheMap) {
  ClickRow(a);
  EXPECT_EQ(MapSelection(), std::vector<CSXDDrawing*>{Drawing(a)});
  EXPECT_EQ(c->GetSelectionReflex(), 1);
  ClickRow(b, Qt::ControlModifier);
  const std::vector<CSXDDrawing*> both = MapSelection();
  ASSERT_EQ(both.size(), 2u);
  // The current row's topic is the map's current drawing.
  EXPECT_EQ(both.front(), Drawing(b));
  EXPECT_EQ(both.back(), Drawing(a));
  ClickRow(a1);
  EXPECT_EQ(MapSelection(), std::vector<CSXDDrawing*>{Drawing(a1)});
  // The map's commands act on what the outline selected.
  c->AddTopic(false);
  ASSERT_EQ(a->GetChildCount(), 2);
  EXPECT_EQ(SelectedRows(), std::vector<int32_t>{PositionOf(a->GetChildBranchPos(1))});
}

TEST_F(OutlineWidgetTest, ClickingTopicsOnTheMapSelectsTheirRows) {
  ClickOnMap(b);
  EXPECT_EQ(MapSelection(), std::vector<CSXDDrawing*>{Drawing(b)});
  EXPECT_EQ(SelectedRows(), std::vector<int32_t>{PositionOf(b)});
  EXPECT_EQ(grid->GetFocusRow(), PositionOf(b));
  EXPECT_EQ(c->GetSelectionReflex(), 2);
  ClickOnMap(a);
  EXPECT_EQ(SelectedRows(), std::vector<int32_t>{PositionOf(a)});
  // A topic whose row is folded away selects no row.
  ClickRow(a);
  m.Command([&] { a->SetSubBranchesVisible(false); });
  dm->DeselectAll();
  dm->Select(Drawing(a1));
  c->SyncOutlineSelection();
  EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(OutlineWidgetTest, NeitherCopyComesBack) {
  // A relation drawing selected with a topic has no row; were the outline's selection copied
  // back to the map, the relation would drop out of the map's selection.
  m.Command([&] { m.Relations().AddRelation(a->GetBranch(), b->GetBranch()); });
  CLMRelationDrawing* relation = nullptr;
  for (const auto& [placement, drawing] : c->GetLinks()->relationDrawings) relation = drawing;
  ASSERT_NE(relation, nullptr);
  dm->DeselectAll();
  dm->Select(relation);
  dm->Select(Drawing(b));
  c->SyncOutlineSelection();
  EXPECT_EQ(SelectedRows(), std::vector<int32_t>{PositionOf(b)});
  EXPECT_EQ(MapSelection(), (std::vector<CSXDDrawing*>{relation, Drawing(b)}));
  EXPECT_FALSE(c->IsSyncingSelection());
  // And the other way: while the outline's selection is copied to the map, the map's new
  // selection is not copied back (its current row stays where the user put it).
  ClickRow(a);
  ClickRow(b, Qt::ControlModifier);
  EXPECT_EQ(grid->GetFocusRow(), PositionOf(b));
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{PositionOf(a), PositionOf(b)}));
}

TEST_F(OutlineWidgetTest, FoldingARowFoldsTheTopicInOneStep) {
  CSXGridControlNode* node = c->FindGridRow(a);
  grid->SetExpanded(node, false);
  EXPECT_FALSE(a->AreSubBranchesVisible());
  EXPECT_FALSE(Drawing(a1)->IsVisible());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Plan", "  A", "  B"}));
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_TRUE(a->AreSubBranchesVisible());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Plan", "  A", "    A1", "  B"}));
}

TEST_F(OutlineWidgetTest, TypingOverARowRenamesTheTopicInOneStep) {
  ClickRow(a1);
  QTest::keyClick(outline->viewport(), Qt::Key_Z, Qt::NoModifier);
  ASSERT_TRUE(grid->IsEditing());
  auto* editor = dynamic_cast<CLMOutlineTextEditor*>(grid->GetCurrentEditor());
  ASSERT_NE(editor, nullptr);
  QWidget* window = editor->GetService().GetEditWindow();
  ASSERT_NE(window, nullptr);
  QTest::keyClicks(window, "oo");
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_FALSE(grid->IsEditing());
  EXPECT_EQ(LMToPlainText(Task(a1)->GetName()), u"zoo");
  EXPECT_EQ(LMToPlainText(dynamic_cast<CLMTopicDrawing*>(Drawing(a1))->GetText()), u"zoo");
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_EQ(LMToPlainText(Task(a1)->GetName()), u"A1");
  EXPECT_EQ(Rows()[2], "    A1");
}

TEST_F(OutlineWidgetTest, MarkerColumnsActLikeTheTopicsButtons) {
  m.Command([&] {
    Task(b)->SetNote(u"Bring the figures");
    CLMSingleHyperLink link;
    link.AddLink({u"https://example.org/plan", kLinkUrl, 0});
    Task(b)->SetHyperlink(link.ToString(), -1);
  });
  const struct {
    int32_t column;
    int notes;
    int infos;
    size_t urls;
  } cases[] = {
      {CLMGridControl::kNarrowColumn2, 1, 0, 0},
      {CLMGridControl::kNarrowColumn3, 1, 0, 1},
      // B has no task information: its marker cell does nothing.
      {CLMGridControl::kNarrowColumn4, 1, 0, 1},
  };
  // Each click selects the row first; the marker then acts on the map's current topic.
  for (const auto& step : cases) {
    ClickRow(b, Qt::NoModifier, step.column);
    EXPECT_EQ(MapSelection(), std::vector<CSXDDrawing*>{Drawing(b)}) << step.column;
    EXPECT_EQ(shell.notePanes, step.notes) << step.column;
    EXPECT_EQ(shell.infoPanes, step.infos) << step.column;
    EXPECT_EQ(shell.urls.size(), step.urls) << step.column;
  }
  // A topic without a note: a click on its note marker does nothing but is taken.
  ClickRow(a, Qt::NoModifier, CLMGridControl::kNarrowColumn2);
  EXPECT_EQ(shell.notePanes, 1);
  // The header row is no marker.
  EXPECT_FALSE(c->OnTopicButtonClick(0, 0));
}

TEST_F(OutlineWidgetTest, ClickingASymbolCyclesItInItsGroup) {
  // 9 is the last of its group: the next is the group's first, 5; 30 belongs to no group.
  m.Command([&] {
    b->GetBranch()->AddQuickSymbol(30, -1);
    b->GetBranch()->AddQuickSymbol(9, -1);
  });
  ASSERT_EQ(c->FindGridRow(b)->CSXGridControlRowContainer::GetRow()->GetCell(1)->GetIcons().size(),
            2u);
  // The second icon starts after the first one's 16 units and a gap of 2.
  ClickRow(b, Qt::NoModifier, CLMGridControl::kSymbolColumn, 16 + 2 + 8);
  ASSERT_EQ(b->GetBranch()->GetQuickSymbolCount(), 2);
  EXPECT_EQ(b->GetBranch()->GetQuickSymbol(0), 30);
  EXPECT_EQ(b->GetBranch()->GetQuickSymbol(1), 5);
  ClickRow(b, Qt::NoModifier, CLMGridControl::kSymbolColumn, 1 + 8);
  EXPECT_EQ(b->GetBranch()->GetQuickSymbol(0), 30);
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_EQ(b->GetBranch()->GetQuickSymbol(1), 9);
}

TEST_F(OutlineWidgetTest, MarkerCellsTellWhatTheirMarkerStandsFor) {
  m.Command([&] {
    Task(b)->SetNote(u"Bring the figures");
    CLMSingleHyperLink link;
    link.AddLink({u"https://example.org/plan", kLinkUrl, 0});
    Task(b)->SetHyperlink(link.ToString(), -1);
  });
  CSXGridControlRow* row = c->FindGridRow(b)->CSXGridControlRowContainer::GetRow();
  EXPECT_EQ(c->BuildOutlineCellTip(row, CLMGridControl::kNarrowColumn2), u"Bring the figures");
  EXPECT_EQ(c->BuildOutlineCellTip(row, CLMGridControl::kNarrowColumn3),
            u"URL: https://example.org/plan");
  EXPECT_EQ(c->BuildOutlineCellTip(row, CLMGridControl::kTopicColumn), u"");
  // Hovering shows the tip on the pane and a cell without one takes it away.
  Hover(outline->viewport(), CellPoint(b, CLMGridControl::kNarrowColumn2));
  EXPECT_TRUE(outline->toolTip().contains("Bring the figures"));
  Hover(outline->viewport(), CellPoint(a, CLMGridControl::kNarrowColumn2));
  EXPECT_TRUE(outline->toolTip().isEmpty());
}

TEST_F(OutlineWidgetTest, AFoldedAwayPaneIsNotScrolledToTheSelection) {
  // Map only: the outline pane has no width while topics are selected on the map.
  outline->resize(0, 540);
  QApplication::processEvents();
  dm->DeselectAll();
  dm->Select(Drawing(a1));
  c->SyncOutlineSelection();
  EXPECT_EQ(grid->GetFocusRow(), PositionOf(a1));
  outline->resize(195, 540);
  QApplication::processEvents();
  EXPECT_EQ(grid->GetView().GetScrollPos().x, 0.0);
  ClickRow(a);
  EXPECT_EQ(MapSelection(), std::vector<CSXDDrawing*>{Drawing(a)});
}
TEST_F(OutlineWidgetTest, RowsDroppedInsideTheOutlineMoveTheirTopicsInOneStep) {
  using Rows = std::vector<std::string>;
  // The grid asks before it drags rows: the page lets rows be moved.
  SXGridDragRecord drag{PositionOf(a1), 0, 0.0, 0.0};
  EXPECT_EQ(grid->Notify(kGridDragDecision, reinterpret_cast<intptr_t>(&drag), 1), 3);
  auto rowOf = [&](ILMBranchPos* p) {
    return c->FindGridRow(p)->CSXGridControlRowContainer::GetRow();
  };
  // A with its own sub-topic A1, dropped under B: A moves, A1 stays inside it.
  std::vector<CSXGridControlRow*> dragged{rowOf(a), rowOf(a1)};
  SXGridRowDropRecord drop{0.0, 0.0, &dragged, 0, c->FindGridRow(b)};
  EXPECT_NE(grid->Notify(kGridRowDrop, reinterpret_cast<intptr_t>(&drop), 0), 0);
  EXPECT_EQ(a->GetParentBranchPos(), b);
  EXPECT_EQ(a1->GetParentBranchPos(), a);
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  B", "    A", "      A1"}));
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);
  m.Undo().Undo();
  EXPECT_EQ(a->GetParentBranchPos(), central);
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  A", "    A1", "  B"}));
  // B dropped before A under the central topic; a drop into its own sub-tree changes nothing.
  std::vector<CSXGridControlRow*> justB{rowOf(b)};
  SXGridRowDropRecord first{0.0, 0.0, &justB, 0, c->FindGridRow(central)};
  grid->Notify(kGridRowDrop, reinterpret_cast<intptr_t>(&first), 0);
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  B", "  A", "    A1"}));
  std::vector<CSXGridControlRow*> justA{rowOf(a)};
  SXGridRowDropRecord inside{0.0, 0.0, &justA, 0, c->FindGridRow(a1)};
  grid->Notify(kGridRowDrop, reinterpret_cast<intptr_t>(&inside), 0);
  EXPECT_EQ(this->Rows(), (Rows{"Plan", "  B", "  A", "    A1"}));
}

TEST_F(OutlineWidgetTest, ATopicDroppedUnderAnotherStandsBesideItsNewParent) {
  // A topic left of the central topic, moved and copied under topics on the right: each stands
  // on its new parent's outer side, its own sub-topic beyond it.
  ILMBranchPos* left = m.AddTopic(central, u"L");
  ILMBranchPos* leftChild = m.AddTopic(left, u"L1");
  m.Command([&] {
    const SLMPoint at = central->GetPosition();
    left->MoveTo(at.x - 300, at.y);
    leftChild->MoveTo(at.x - 500, at.y);
  });
  auto rightOf = [](ILMBranchPos* topic, ILMBranchPos* parent) {
    return topic->GetPosition().x >= parent->GetPosition().x + parent->GetBranch()->GetSize().width;
  };
  std::vector<CSXGridControlNode*> copied{c->FindGridRow(left)};
  ASSERT_TRUE(c->OnOutlineRowsDropped(copied, 0, c->FindGridRow(b), true));
  ASSERT_EQ(b->GetChildCount(), 1);
  ILMBranchPos* copy = b->GetChildBranchPos(0);
  EXPECT_TRUE(rightOf(copy, b)) << copy->GetPosition().x;
  ASSERT_EQ(copy->GetChildCount(), 1);
  EXPECT_TRUE(rightOf(copy->GetChildBranchPos(0), copy));

  // A drag starts with a plain press on its row; the drop reads the keys held from the last
  // input event, so a Ctrl left over from an earlier click would make it a copy.
  ClickRow(left);
  auto* row = c->FindGridRow(left)->CSXGridControlRowContainer::GetRow();
  std::vector<CSXGridControlRow*> dragged{row};
  SXGridRowDropRecord drop{0.0, 0.0, &dragged, 0, c->FindGridRow(a)};
  grid->Notify(kGridRowDrop, reinterpret_cast<intptr_t>(&drop), 0);
  ASSERT_EQ(left->GetParentBranchPos(), a);
  EXPECT_TRUE(rightOf(left, a)) << left->GetPosition().x;
  EXPECT_TRUE(rightOf(leftChild, left)) << leftChild->GetPosition().x;
  // One step takes the move back, to where the topic stood.
  const double before = central->GetPosition().x - 300;
  m.Undo().Undo();
  EXPECT_EQ(left->GetParentBranchPos(), central);
  EXPECT_EQ(left->GetPosition().x, before);
}

TEST_F(OutlineWidgetTest, ARightClickOnARowOpensTheTopicsMenu) {
  FakeMenus menus;
  ILMPopupMenus* before = LMSetPopupMenus(&menus);
  m.Command([&] { Task(b)->SetNote(u"Bring the figures"); });
  // Kinds 12 to 15: 12 plus the topic's kind by task information and note.
  for (ILMBranchPos* topic : {a, b}) {
    const QPoint at = CellPoint(topic, 0);
    Hover(outline->viewport(), at);
    QTest::mouseClick(outline->viewport(), Qt::RightButton, Qt::NoModifier, at);
  }
  LMSetPopupMenus(before);
  EXPECT_EQ(menus.kinds, (std::vector<int32_t>{12 + 1, 12 + 2}));
}

TEST(OutlinePane, MayOutliveItsPage) {
  auto m = std::make_unique<MapEditDoc>();
  auto* page = dynamic_cast<CLPProject*>(m->doc->AddPage());
  ASSERT_NE(page, nullptr);
  CLMOutlineWidget pane(*m->views->GetGridKernel(CLMViewManager::PageIdOf(page)));
  pane.resize(300, 200);
  pane.show();
  ASSERT_NE(pane.GetOutline(), nullptr);
  m.reset();
  // The document closed first: the pane shows nothing and lets go of nothing it no longer has.
  EXPECT_EQ(pane.GetOutline(), nullptr);
  EXPECT_FALSE(pane.viewport()->grab().isNull());
}

TEST_F(OutlineWidgetTest, AReopenedMapsOutlineFollowsAndEditsAsANewOne) {
  TempDir dir;
  const auto path = dir.file("outline.qvid");
  const SXString file = SXFromUtf8(path.string());
  ASSERT_TRUE(m.doc->SaveToFile(file));
  MapEditDoc loaded;
  ASSERT_TRUE(loaded.doc->LoadFromFile(file));
  CLPProject* again = loaded.Pages().front();
  CLMIdeoraViewController* controller = loaded.Controller(again);
  CLMOutlineWidget pane(*loaded.views->GetGridKernel(CLMViewManager::PageIdOf(again)));
  pane.resize(600, 400);
  pane.show();
  CLMGridControl* rows = pane.GetOutline();
  ASSERT_NE(rows, nullptr);
  CSXGridControlColumnHeader* topics = rows->GetColumnHeader(CLMGridControl::kTopicColumn);
  ASSERT_NE(topics, nullptr);
  EXPECT_NE(dynamic_cast<CLMOutlineTextEditor*>(topics->GetInplaceEditor()), nullptr);
  // The row of the first main topic, selected in the pane, selects its topic on the map.
  ILMBranchPos* first = loaded.Central(again)->GetChildBranchPos(0);
  CSXGridControlNode* node = controller->FindGridRow(first);
  ASSERT_NE(node, nullptr);
  rows->SetFocusCell(node->CSXGridControlRowContainer::GetRow()->GetVisibleIndex(), 0, true, true);
  const auto selected = controller->GetDrawManager()->GetSelection()->GetSelected();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected.front(), controller->FindTopicDrawing(first)->AsDrawing());
}

// A map built by the step that opens its document (an imported file) keeps its outline's new
// cells as records, as an opened map does: the pane still renames a topic by typing over its row
// and folds one by its row, each in one step that undoes.
TEST_F(OutlineWidgetTest, AnOutlineMadeByTheOpeningStepEditsAsAnyOther) {
  MapEditDoc opened;
  opened.Undo().ClearHistory();
  CLPProject* built = nullptr;
  ASSERT_TRUE(LMImportAsOpening(*opened.doc, [&] {
    built = dynamic_cast<CLPProject*>(opened.doc->AddPage());
    if (!built) return false;
    ILMBranchPos* root = opened.Central(built);
    opened.Command([&] { Task(root)->SetName(u"Plan"); });
    a = opened.AddTopic(root, u"A");
    a1 = opened.AddTopic(a, u"A1");
    b = opened.AddTopic(root, u"B");
    return a && a1 && b;
  }));
  EXPECT_FALSE(opened.Undo().CanUndo());
  CLMGridKernel* rows = opened.views->GetGridKernel(CLMViewManager::PageIdOf(built));
  ASSERT_NE(rows, nullptr);
  EXPECT_GE(rows->GetObjectManager()->GetRestingCount(), 3u);
  c = opened.Controller(built);
  // The pane goes before its document.
  struct Closing {
    std::unique_ptr<CLMOutlineWidget>& pane;
    ~Closing() { pane.reset(); }
  } closing{outline};
  ShowOutline(*rows);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Plan", "  A", "    A1", "  B"}));

  ClickRow(a1);
  QTest::keyClick(outline->viewport(), Qt::Key_Z, Qt::NoModifier);
  auto* editor = dynamic_cast<CLMOutlineTextEditor*>(grid->GetCurrentEditor());
  ASSERT_NE(editor, nullptr);
  QWidget* window = editor->GetService().GetEditWindow();
  ASSERT_NE(window, nullptr);
  QTest::keyClicks(window, "oo");
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_EQ(LMToPlainText(Task(a1)->GetName()), u"zoo");
  EXPECT_EQ(Rows()[2], "    zoo");
  grid->SetExpanded(c->FindGridRow(a), false);
  EXPECT_FALSE(a->AreSubBranchesVisible());
  ASSERT_TRUE(opened.Undo().Undo());
  EXPECT_TRUE(a->AreSubBranchesVisible());
  ASSERT_TRUE(opened.Undo().Undo());
  EXPECT_EQ(LMToPlainText(Task(a1)->GetName()), u"A1");
  EXPECT_EQ(Rows()[2], "    A1");
  EXPECT_FALSE(opened.Undo().CanUndo());
}

// A page built at once as an import builds it: eight parts under the central topic, ten topics
// under each, as the opening step of the document (as the program opens a file) or as steps of
// their own. Its outline is not shown.
struct OpenedImport {
  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  std::vector<ILMBranchPos*> parts;

  void Open(bool opening) {
    m.Undo().ClearHistory();
    const auto build = [&] {
      page = dynamic_cast<CLPProject*>(m.doc->AddPage());
      ILMBranchPos* central = page ? m.Central(page) : nullptr;
      if (!central) return false;
      CLMBranchManager& branches = m.Branches();
      m.doc->GetKernel()->BeginChange();
      branches.BeginPageBuild(central);
      central->GetBranch()->GetTask()->SetName(u"Plan");
      for (int i = 0; i < 8; ++i) {
        ILMBranchPos* part = branches.AddBranchPos(central, 0.0, 0.0, false, nullptr);
        part->GetBranch()->GetTask()->SetName(SXFromUtf8("Part " + std::to_string(i)));
        parts.push_back(part);
        for (int j = 0; j < 10; ++j) {
          ILMBranchPos* leaf = branches.AddBranchPos(part, 0.0, 0.0, false, nullptr);
          leaf->GetBranch()->GetTask()->SetName(
              SXFromUtf8("Item " + std::to_string(i) + "." + std::to_string(j)));
        }
      }
      branches.EndPageBuild(true);
      m.doc->GetKernel()->EndChange();
      return true;
    };
    ASSERT_TRUE(opening ? LMImportAsOpening(*m.doc, build) : build());
    c = m.Controller(page);
    ASSERT_NE(c, nullptr);
  }
  // As a click on the map selects it: the outline follows.
  void Select(ILMBranchPos* p) {
    c->GetDrawManager()->DeselectAll();
    c->GetDrawManager()->Select(c->FindTopicDrawing(p)->AsDrawing());
    c->SyncOutlineSelection();
  }
  std::vector<uint8_t> Saved(const TempDir& dir) {
    // Both maps are saved under one name: the file keeps where it was saved.
    EXPECT_TRUE(m.doc->SaveToFile(SXFromUtf8(dir.file("map.qvid").string())));
    return ReadWholeFile(dir.file("map.qvid"));
  }
};

// What a shown outline shows: each visible row's number, depth, text and fold, then the
// selected rows.
std::string RowsShown(CLMGridControl& grid) {
  std::string out;
  for (int32_t i = 1; i < grid.GetVisibleRowCount(); ++i) {
    CSXGridControlNode* node = grid.GetNodeAtVisibleRow(i);
    SXString number;
    grid.BuildRowNumber(node, number);
    out += SXToUtf8(number) + std::string(static_cast<size_t>(node->GetDepth()) * 2, ' ') +
           SXToUtf8(LMToPlainText(grid.GetVisibleRow(i)->GetCell(0)->GetStoredText())) +
           (node->IsExpanded() ? "\n" : " folded\n");
  }
  std::vector<int32_t> selected;
  grid.GetSelectedRows(selected);
  for (int32_t row : selected) out += "selected " + std::to_string(row) + "\n";
  return out;
}

// An import's outline, put off while it is not shown, is made when first wanted: after edits,
// undo and selections made while it was hidden, it shows and saves what an outline made with the
// import (one built in steps of its own, whose rows are made at once) shows and saves.
TEST_F(OutlineWidgetTest, AnOutlineFirstShownAfterAnImportShowsWhatOneMadeWithItShows) {
  const std::pair<const char*, std::function<void(OpenedImport&)>> cases[] = {
      {"nothing", [](OpenedImport&) {}},
      {"a topic selected on the map", [](OpenedImport& o) { o.Select(o.parts[3]); }},
      {"renamed, folded and numbered",
       [](OpenedImport& o) {
         o.m.Command([&] { o.parts[0]->GetBranch()->GetTask()->SetName(u"First part"); });
         o.m.Command([&] { o.parts[1]->SetSubBranchesVisible(false); });
         o.c->ToggleAutoNumeration();
         o.Select(o.parts[2]);
       }},
      {"added, deleted and undone",
       [](OpenedImport& o) {
         ASSERT_NE(o.m.AddTopic(o.parts[4], u"New"), nullptr);
         o.Select(o.parts[5]);
         o.c->DeleteSelection();
         o.Select(o.parts[6]);
         o.c->DeleteSelection();
         ASSERT_TRUE(o.m.Undo().Undo());
       }},
  };
  // How far the put-off rows are made before the edits: not at all, some slices of a few rows
  // (the edit makes the rest: in the rows, in their updates, in their order), every slice, or
  // as the window makes them while it waits for the user.
  constexpr size_t kEventLoop = SIZE_MAX - 1;
  const std::pair<const char*, size_t> slicings[] = {
      {"owed", 0},     {"a slice made", 1},       {"rows made", 15},
      {"updated", 26}, {"slices made", SIZE_MAX}, {"made while waiting", kEventLoop},
  };
  TempDir dir;
  for (const auto& [edited, edit] : cases) {
    for (const auto& [sliced, slices] : slicings) {
      const std::string name = std::string(edited) + ", " + sliced;
      OpenedImport early;
      early.Open(false);
      EXPECT_FALSE(early.c->OwesRows()) << name;
      OpenedImport late;
      late.Open(true);
      EXPECT_TRUE(late.c->OwesRows()) << name;
      if (slices == kEventLoop) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !late.c->OwesRows(); }, 10000)) << name;
      } else {
        for (size_t i = 0; i < slices && late.c->MakeSomeOwedRows(7); ++i) {
        }
        EXPECT_EQ(late.c->OwesRows(), slices != SIZE_MAX) << name;
      }
      edit(early);
      edit(late);
      EXPECT_TRUE(late.Saved(dir) == early.Saved(dir)) << name;
      // The panes go before their documents.
      std::unique_ptr<CLMOutlineWidget> panes[2];
      std::string shown[2];
      int at = 0;
      for (OpenedImport* o : {&early, &late}) {
        CLMGridKernel* rows = o->m.views->GetGridKernel(CLMViewManager::PageIdOf(o->page));
        ASSERT_NE(rows, nullptr) << name;
        panes[at] = std::make_unique<CLMOutlineWidget>(*rows);
        panes[at]->resize(600, 400);
        panes[at]->show();
        QApplication::processEvents();
        EXPECT_FALSE(o->c->OwesRows()) << name;
        shown[at] = RowsShown(*panes[at]->GetOutline());
        ++at;
      }
      EXPECT_EQ(shown[1], shown[0]) << name;
      EXPECT_NE(shown[1].find("Item 7.9"), std::string::npos) << name;
    }
  }
}

// Once an import's put-off rows are made while the window waits, the order the arrow keys walk
// the page in is made too: the keys then go where they go on the same map whose order the first
// key makes, from each start, walking the whole page and looking the first drawing up by place.
TEST_F(OutlineWidgetTest, ArrowKeysGoWhereTheyGoWhenTheirOrderWasMadeWhileWaiting) {
  using D = CLMIdeoraDrawManager::Direction;
  const std::vector<D> keys = {D::kRight, D::kDown,  D::kDown,  D::kLeft, D::kLeft,
                               D::kUp,    D::kRight, D::kRight, D::kDown, D::kLeft};
  const std::pair<const char*, int> walks[] = {
      {"walked", CLMIdeoraDrawManager::kPassedBeforeLookUp}, {"looked up by place", 0}};
  // The selection after each key, by the topic's name.
  const auto walk = [&](OpenedImport& o, ILMBranchPos* start) {
    std::vector<ILMBranchPos*> all{o.m.Central(o.page)};
    for (ILMBranchPos* part : o.parts) {
      all.push_back(part);
      for (int32_t i = 0; i < part->GetChildCount(); ++i) all.push_back(part->GetChildBranchPos(i));
    }
    CLMIdeoraDrawManager* dm = o.c->GetDrawManager();
    o.Select(start);
    std::string out;
    for (D key : keys) {
      dm->MoveSelection(key);
      const std::vector<CSXDDrawing*> selected = dm->GetSelection()->GetSelected();
      CSXDDrawing* at = selected.empty() ? nullptr : selected.front();
      std::string name = "none";
      for (ILMBranchPos* p : all) {
        if (ILMTopicDrawing* d = o.c->FindTopicDrawing(p); d && d->AsDrawing() == at)
          name = SXToUtf8(p->GetBranch()->GetTask()->GetName());
      }
      out += name + "\n";
    }
    return out;
  };
  for (const auto& [walked, passed] : walks) {
    for (int start : {-1, 0, 3, 7}) {
      const std::string name = std::string(walked) + ", from " + std::to_string(start);
      CLMIdeoraDrawManager::SetPassedBeforeLookUp(passed);
      OpenedImport early;
      early.Open(false);
      OpenedImport late;
      late.Open(true);
      ASSERT_TRUE(late.c->OwesRows()) << name;
      EXPECT_TRUE(QTest::qWaitFor([&] { return !late.c->OwesRows(); }, 10000)) << name;
      QApplication::processEvents();
      const auto from = [&](OpenedImport& o) {
        return start < 0 ? o.m.Central(o.page) : o.parts[static_cast<size_t>(start)];
      };
      const std::string there = walk(early, from(early));
      EXPECT_EQ(walk(late, from(late)), there) << name;
      EXPECT_NE(there.find("Item"), std::string::npos) << name;
    }
  }
  CLMIdeoraDrawManager::SetPassedBeforeLookUp(CLMIdeoraDrawManager::kPassedBeforeLookUp);
}

// The narrow columns 2 to 4 are named by the map's note, hyperlink and task-information
// markers drawn in their header cells, where the other columns have captions.
TEST_F(OutlineWidgetTest, NarrowColumnHeadersShowTheMarkers) {
  struct ImageRecorder : RecordingGraphics {
    std::vector<const TKBMContext*> images;
    std::vector<SXPointD> at;
    void DrawImage(double x, double y, const TKBMContext& image, const SXRectD*) override {
      images.push_back(&image);
      at.emplace_back(x, y);
    }
  };
  ASSERT_EQ(grid->GetDrawManager(), dm);
  CSXGridControlRow* header = grid->GetVisibleRow(0);
  ASSERT_NE(header, nullptr);
  const std::pair<int32_t, int32_t> columns[] = {
      {CLMGridControl::kNarrowColumn2, CLMIdeoraDrawManager::kMarkerTaskNote},
      {CLMGridControl::kNarrowColumn3, CLMIdeoraDrawManager::kMarkerHyperlink},
      {CLMGridControl::kNarrowColumn4, CLMIdeoraDrawManager::kMarkerTaskInfo},
  };
  // The map's marker pictures, as the application's pictures give them.
  TKBMContext markers[3];
  for (int i = 0; i < 3; ++i) {
    markers[i].Create(12 + 2 * i, 10);
    markers[i].Image().fill(QColor(40 * i, 90, 200));
    dm->MarkerImages()[columns[i].second] = &markers[i];
  }
  for (const auto& [column, key] : columns) {
    SCOPED_TRACE(column);
    const TKBMContext* marker = dm->MarkerImages()[key];
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(grid->GetHeaderPicture(column), marker);
    SXRectD rect;
    ASSERT_TRUE(grid->GetCellRect(0, grid->GetDisplayPosition(column), false, rect));
    ImageRecorder g;
    grid->DrawCell(g, rect, header->GetRowNumber(), column, header->GetCell(column), true);
    ASSERT_EQ(g.images.size(), 1u);
    EXPECT_EQ(g.images[0], marker);
    // Centred in the cell.
    EXPECT_NEAR(g.at[0].x + marker->GetWidth() / 2.0, (rect.left + rect.right) / 2.0, 1.0);
    EXPECT_NEAR(g.at[0].y + marker->GetHeight() / 2.0, (rect.top + rect.bottom) / 2.0, 1.0);
  }
  // Captioned columns show no header picture.
  EXPECT_EQ(grid->GetHeaderPicture(CLMGridControl::kSymbolColumn), nullptr);
  EXPECT_EQ(grid->GetHeaderPicture(CLMGridControl::kNumberColumn), nullptr);
  for (const auto& entry : columns) dm->MarkerImages().erase(entry.second);
}

}  // namespace
}  // namespace ideora::test
