// The map pane of a document window in the main frame, under the offscreen platform: it is the
// map's own view, its right click opens the context menu of what was clicked and runs the chosen
// command, Insert > Relationship works on it, and printing lays the map out through the
// document.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "document/CLMDocument.h"
#include "document/printing/CLMDocumentPrinting.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/platform/CLMMapView.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/CLMCommandRouter.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/document/CWLMDocument.h"
#include "shell/panes/CLMPopupMenus.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CMainFrame.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "view/platform/CWSXView.h"
#include "view/platform/QtStrings.h"

namespace {

namespace fs = std::filesystem;

// Builds a main frame holding one document and drives the map's viewport with synthetic mouse
// events. The helpers turn topics into viewport points, send moves and clicks there, and install a
// chooser that answers the context menu in place of a person. The tests then read the result from
// the controller, the draw manager and the document. Points depend on the current zoom, scroll and
// layout, so they are computed right before use, and a menu choice has to be installed before the
// right click that opens the menu.
class MapPane : public ideora::test::ShellAppFixture {
 protected:
  // The frame exists before the document is made, because ActiveChild() is expected to return that
  // document's window. A failed ASSERT here keeps the test body from running, so the tests use
  // doc_ and child_ without checking them again.
  void SetUp() override {
    UseOwnProgramFolder("Ideora map pane tests");
    StartApplication();
    InstallApplication();
    frame_ = std::make_unique<CMainFrame>(&manager_, &app_);
    frame_->resize(1200, 800);
    frame_->show();
    doc_ = manager_.NewDocument();
    ASSERT_NE(doc_, nullptr);
    child_ = frame_->ActiveChild();
    ASSERT_NE(child_, nullptr);
    ASSERT_NE(Controller(), nullptr);
    // Map only, so that the pane is wide.
    child_->GetSplitter()->SetRatio(0.0);
    // Delivers the pending resize and layout events, so that the points computed later match the
    // final viewport.
    QApplication::processEvents();
  }
  // The chooser installed by Choose() captures this fixture, so it is cleared before the fixture
  // goes. The frame was given pointers to manager_ and app_ and is destroyed before the base class
  // tears down.
  void TearDown() override {
    CWLPPopupMenuController::SetChooser({});
    frame_.reset();
    ShellAppFixture::TearDown();
  }

  CLMDocument& Document() { return *doc_->GetLMDocument(); }
  CLMIdeoraViewController* Controller() { return frame_->CurrentPageController(); }
  CLMIdeoraDrawManager* Canvas() { return Controller()->GetDrawManager(); }
  ILMBranchPos* Central() { return Controller()->GetCentralTopic(); }
  QWidget* Port() { return child_->GetMapView()->viewport(); }
  // Map coordinates are scaled first and scrolled second, so the scroll position counts in zoomed
  // pixels: a centre at x 200 with scale 1.5 and scroll 40 gives 260. The topic must already have
  // a drawing, since the lookup result is used unchecked.
  QPoint CentreOf(ILMBranchPos* p) {
    const SXPointD centre =
        Controller()->FindTopicDrawing(p)->AsDrawing()->GetBounds().CenterPoint();
    const SXZoomRecord* zoom = Canvas()->GetZoomRecord();
    const SXPointD scroll = Canvas()->GetScrollPos();
    return QPoint(static_cast<int>(centre.x * zoom->scaleX - scroll.x),
                  static_cast<int>(centre.y * zoom->scaleY - scroll.y));
  }
  // A window point over no drawing.
  QPoint FreePoint() {
    const SXZoomRecord* zoom = Canvas()->GetZoomRecord();
    const SXPointD scroll = Canvas()->GetScrollPos();
    // Tries a grid of points 25 pixels apart, row by row from the top left, and takes the first
    // one that hits no drawing.
    for (int y = 20; y < Port()->height(); y += 25) {
      for (int x = 20; x < Port()->width(); x += 25) {
        // The inverse of CentreOf(): the scroll is added before dividing by the scale, so pixel 20
        // with scroll 40 and scale 1.5 is map position 40.
        const double px = (x + scroll.x) / zoom->scaleX;
        const double py = (y + scroll.y) / zoom->scaleY;
        if (Canvas()->HitTest({px, py}) == nullptr) return QPoint(x, y);
      }
    }
    // Records the failure without stopping the test; the caller goes on with the point (0, 0).
    ADD_FAILURE() << "no free point";
    return QPoint();
  }
  // sendEvent() returns after the event is handled, so its effect can be checked at once. The held
  // buttons are what tell a drag from a plain hover.
  void Move(const QPoint& at, Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), Port()->mapToGlobal(QPointF(at)), Qt::NoButton,
                  held, Qt::NoModifier);
    QApplication::sendEvent(Port(), &e);
  }
  void RightClick(const QPoint& at) {
    // Approaching from one pixel to the left gives the view a real change of position before the
    // press.
    Move(at - QPoint(1, 0));
    Move(at);
    QTest::mousePress(Port(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(Port(), Qt::RightButton, Qt::NoModifier, at);
  }
  // The context menu the next right click opens picks the entry with this text; the menu shown
  // is recorded.
  void Choose(const QString& text) {
    // The text is captured by value because the chooser runs later, during the click, and stays
    // installed until it is replaced or cleared.
    CWLPPopupMenuController::SetChooser([this, text](QMenu& menu) {
      shown_ = &menu;
      for (QAction* a : menu.actions()) {
        // text() returns a copy, so dropping the mnemonic marks leaves the menu itself unchanged.
        if (a->text().remove(QLatin1Char('&')) != text) continue;
        const int32_t id = a->data().toInt();
        // An entry of the main menus runs as a person's choice runs it; the menus' own
        // entries are answered by id.
        const bool own = *CLMPopupMenus::TextOf(id) != '\0';
        EXPECT_TRUE(a->isEnabled()) << text.toStdString();
        if (!own) a->trigger();
        return id;
      }
      // Lists the entries that were there, so that a renamed or absent one can be read from the
      // failure message.
      std::string texts;
      for (QAction* a : menu.actions()) texts += a->text().toStdString() + "|";
      ADD_FAILURE() << "no entry " << text.toStdString() << " in " << texts;
      return 0;
    });
  }

  std::unique_ptr<CMainFrame> frame_;
  // Neither this pointer nor child_ owns its object; only frame_ is owned here.
  CWLMDocument* doc_ = nullptr;
  CChildFrame* child_ = nullptr;
  // Compared by address only. Tests set it back to null before a further click, so that a menu
  // from an earlier click cannot satisfy the check.
  QMenu* shown_ = nullptr;
};

TEST_F(MapPane, TheDocumentWindowShowsItsPageOnTheMapsOwnView) {
  auto* pane = dynamic_cast<CLMMapView*>(child_->GetMapView());
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetDrawManager(), Canvas());
  EXPECT_EQ(pane->objectName(), QStringLiteral("MapPane"));
  // The keys go to the map from the start, not to the toolbars' boxes.
  QApplication::setActiveWindow(frame_.get());
  // The focus settles only once the activation events have been handled.
  QApplication::processEvents();
  QWidget* focus = QApplication::focusWidget();
  // Either the pane or a widget inside it may hold the focus.
  EXPECT_TRUE(focus == pane || (focus != nullptr && pane->isAncestorOf(focus)))
      << (focus != nullptr ? focus->metaObject()->className() : "no focus");
  // The central topic is in the window, and a click on it selects it.
  const QPoint at = CentreOf(Central());
  EXPECT_TRUE(Port()->rect().contains(at));
  Move(at - QPoint(1, 0));
  Move(at);
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_TRUE(Controller()->FindTopicDrawing(Central())->AsDrawing()->IsSelected());
}

TEST_F(MapPane, ARightClickOpensTheMenuOfWhatWasClickedAndRunsTheChosenCommand) {
  CWLPPopupMenuController* menus = GetPopupMenuController();
  ASSERT_NE(menus, nullptr);
  // The central topic (no note, no task information): kind 17; Add Subtopic adds one.
  Choose(QStringLiteral("Subtopic"));
  // The choice is made and run inside this call, so the new subtopic can be counted right after
  // it.
  RightClick(CentreOf(Central()));
  EXPECT_EQ(shown_, menus->GetMenu(17));
  ASSERT_EQ(Central()->GetChildCount(), 1);
  ILMBranchPos* added = Central()->GetChildBranchPos(0);

  // A main topic without a note: kind 1; Add Text Note opens the note pane.
  frame_->Pane(4003)->hide();
  shown_ = nullptr;
  Choose(QStringLiteral("Add Text Note"));
  RightClick(CentreOf(added));
  EXPECT_EQ(shown_, menus->GetMenu(1));
  EXPECT_TRUE(frame_->Pane(4003)->isVisible());

  // Free space: kind 20; Floating Topic waits for the click that places it.
  shown_ = nullptr;
  Choose(QStringLiteral("Floating Topic"));
  RightClick(FreePoint());
  EXPECT_EQ(shown_, menus->GetMenu(20));
  // Only the waiting mode is checked; no click follows, so no topic is placed.
  EXPECT_TRUE(Canvas()->IsFloatingTopicMode());
}

TEST_F(MapPane, InsertRelationshipDrawsARelationBetweenTwoTopicsWithTheMouse) {
  Controller()->AddTopic(false);
  Controller()->AddTopic(false);
  ILMBranchPos* first = Central()->GetChildBranchPos(0);
  ILMBranchPos* second = Central()->GetChildBranchPos(1);
  CLMCommandRouter& router = frame_->Router();
  ASSERT_TRUE(router.Execute(lmcmd::kInsertRelationship));
  EXPECT_TRUE(Controller()->IsRelationshipToolActive());
  EXPECT_EQ(router.Update(lmcmd::kInsertRelationship).check, CSXCmdUI::kChecked);
  // Both points are taken after both topics exist, because adding a topic can move the others.
  const QPoint from = CentreOf(first);
  const QPoint to = CentreOf(second);
  Move(from - QPoint(1, 0));
  Move(from);
  QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, from);
  // Five even steps with the button held. Multiplying before dividing makes the last one land
  // exactly on the target: from x 100 to 200 the moves go to 120, 140, 160, 180 and 200.
  for (int step = 1; step <= 5; ++step) Move(from + (to - from) * step / 5, Qt::LeftButton);
  QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, to);
  // The tool switches itself off after one relation.
  EXPECT_FALSE(Controller()->IsRelationshipToolActive());
  ASSERT_EQ(Controller()->GetLinks()->relationDrawings.size(), 1u);
  ILMRelation* relation = Controller()->GetLinks()->relationDrawings.begin()->first->GetRelation();
  // The topic where the button went down becomes the first end, the one where it was released the
  // second.
  EXPECT_EQ(relation->GetBranch1(), first->GetBranch());
  EXPECT_EQ(relation->GetBranch2(), second->GetBranch());
  router.Execute(lmcmd::kEditUndo);
  EXPECT_TRUE(Controller()->GetLinks()->relationDrawings.empty());
}

TEST_F(MapPane, PrintingTheMapFromTheMenuFitsItToThePagesOfTheDocument) {
  // Fit to 3 pages (property 300 size 2, property 301 the page count).
  CSXKernelProperty* props = Document().GetProperties();
  // The property changes are wrapped in an undo command and a kernel change, which are closed in
  // reverse order.
  Document().GetStateUndoManager()->BeginCommand(0);
  Document().GetKernel()->BeginChange();
  props->SetInt(kPropPrintSize, kLMPrintFit);
  props->SetInt(kPropPrintFit, 3);
  Document().GetKernel()->EndChange();
  Document().GetStateUndoManager()->EndCommand();
  const fs::path pdf = dir_.path() / "map.pdf";
  int32_t printed = 0;
  CWSXViewWin* target = nullptr;
  // Takes the place of the interactive print run and writes to a PDF file. The ASSERTs inside
  // leave only this lambda, so the results are checked again after the command.
  child_->printRunner = [&](CWSXViewWin& view, bool preview) {
    target = &view;
    EXPECT_FALSE(preview);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageOrientation(QPageLayout::Portrait);
    ASSERT_TRUE(view.GetHostView()->PreparePrinting(printer, false, &printed));
    ASSERT_TRUE(view.GetHostView()->PrintTo(printer));
  };
  ASSERT_TRUE(frame_->Router().Execute(lmcmd::kFilePrint));
  EXPECT_EQ(target, child_->GetMapView());
  // The document is the map's printing delegate: the three fitted pages, not one.
  ASSERT_FALSE(Document().GetPrinting().GetEntries().empty());
  EXPECT_EQ(Document().GetPrinting().GetEntries().front().view, Canvas());
  const SLMPrintEntry& entry = Document().GetPrinting().GetEntries().front();
  // The count is compared with the entry's last page rather than with a literal 3.
  EXPECT_GT(printed, 1);
  EXPECT_EQ(printed, entry.lastPage);
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the very start, so an empty or different
  // file gives npos instead of 0.
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
}

TEST_F(MapPane, TheOrientationChosenInPrintSetupIsUsedByTheNextPrint) {
  // Answers the page setup question without a dialog; true ends up as the landscape property
  // checked below.
  GetFrameHooks().askPageSetup = [](bool) -> std::optional<bool> { return true; };
  ASSERT_TRUE(frame_->Router().Execute(lmcmd::kFilePageSetup));
  EXPECT_TRUE(Document().GetProperties()->GetBool(kPropLandscape, false));
  const fs::path pdf = dir_.path() / "landscape.pdf";
  // Starts as portrait, so landscape can only come from the print run.
  QPageLayout::Orientation used = QPageLayout::Portrait;
  child_->printRunner = [&](CWSXViewWin& view, bool) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    // Carries the document's orientation over to the printer, so it comes before the layout is
    // read and the pages are prepared.
    view.PreparePrinter(printer);
    used = printer.pageLayout().orientation();
    int32_t pages = 0;
    ASSERT_TRUE(view.GetHostView()->PreparePrinting(printer, false, &pages));
    ASSERT_TRUE(view.GetHostView()->PrintTo(printer));
  };
  ASSERT_TRUE(frame_->Router().Execute(lmcmd::kFilePrint));
  EXPECT_EQ(used, QPageLayout::Landscape);
  // Back to portrait for the next one.
  GetFrameHooks().askPageSetup = [](bool) -> std::optional<bool> { return false; };
  ASSERT_TRUE(frame_->Router().Execute(lmcmd::kFilePageSetup));
  // The same runner runs again and overwrites both the file and the recorded orientation, which
  // was landscape until now.
  ASSERT_TRUE(frame_->Router().Execute(lmcmd::kFilePrint));
  EXPECT_EQ(used, QPageLayout::Portrait);
  // The hooks outlive the fixture's frame, so the canned answer is removed for later tests.
  LMResetFrameHooks();
}

}  // namespace
