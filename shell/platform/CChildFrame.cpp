/*
 * Runs one document window: its outline and map panes, its zoom and tool state, and the commands
 * that act on them. BindPage connects a page by storing its controller, building its outline and
 * listening to its draw manager; UnbindPage cuts the controller and draw manager again. Commands
 * arrive through the command table and mostly end in a call on controller_, which can be null, so
 * handlers check it first. Zoom changes pass through SetZoom from both sides, commands and canvas,
 * and its fromView flag keeps one from feeding the other. Pane sizes always come from the
 * splitter's ratio.
 */
#include "shell/platform/CChildFrame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <algorithm>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/platform/CLMMapView.h"
#include "mapedit/printing/LMPrintContent.h"
#include "mapedit/views/CLMViewManager.h"
#include "outline/page/CLMOutlineWidget.h"
#include "shell/brainstorm/CLMBrainStorm.h"
#include "shell/commands/CLMFrameCommands.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/CWLMDocumentWrap.h"
#include "shell/frames/ILMViewController.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"

namespace {
// A splitter handle that hands double clicks to its window, where the ratio rules decide the new
// split. With Shift held, the rules are told so.
class SplitterHandle : public QSplitterHandle {
 public:
  SplitterHandle(Qt::Orientation o, CLLSplitterWnd* parent)
      : QSplitterHandle(o, parent), owner_(parent) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    owner_->OnHandleDoubleClick(event->modifiers() & Qt::ShiftModifier);
  }

 private:
  // Kept with its own type, because QSplitterHandle::splitter() gives only a plain QSplitter.
  CLLSplitterWnd* owner_;
};

// Ties a command id to the window's tool mode and to the controller's drawing tool. The two
// numberings differ: the line tool is mode 7 here but drawing tool 1.
struct ToolRow {
  int32_t id;
  int32_t mode;
  int32_t drawingTool;  // 0 none, 1 line, 2 rectangle, 3 ellipse, 4 spline
};
constexpr ToolRow kTools[] = {
    {lmcmd::kToolSelect, CChildFrame::kSelect, 0},
    {lmcmd::kToolRectangle, CChildFrame::kRectangle, 2},
    {lmcmd::kToolEllipse, CChildFrame::kEllipse, 3},
    {lmcmd::kToolLine, CChildFrame::kLine, 1},
    {lmcmd::kToolSpline, CChildFrame::kSpline, 4},
    {lmcmd::kToolFreehandTopic, CChildFrame::kFreehandTopic, 0},
    {lmcmd::kToolFloatingTopic, CChildFrame::kFloatingTopic, 0},
    {lmcmd::kToolZoomBox, CChildFrame::kZoomBox, 0},
    {lmcmd::kToolHandScroll, CChildFrame::kHandScroll, 0},
};
// Gives null for an id that has no row; OnTool and OnUpdateTool rely on that to ignore or disable
// it.
const ToolRow* FindTool(int32_t id) {
  for (const ToolRow& row : kTools) {
    if (row.id == id) return &row;
  }
  return nullptr;
}
}  // namespace

CLLSplitterWnd::CLLSplitterWnd(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setChildrenCollapsible(true);
  connect(this, &QSplitter::splitterMoved, this, [this](int pos, int) {
    // Sizes set by RecalcLayout are a result of the ratio and must not be tracked back into it.
    if (applying_) return;
    if (ratio_.IsLocked()) {
      // A locked split does not follow the drag: laying out again puts the handle back.
      RecalcLayout();
      return;
    }
    // The handle takes up room that belongs to neither pane. In a window 1005 wide with a handle
    // of 5, position 250 is tracked against 1000.
    ratio_.Track(pos, width() - handleWidth());
  });
}

QSplitterHandle* CLLSplitterWnd::createHandle() {
  // QSplitter calls this for its handles; without the override they would be plain ones that
  // ignore double clicks.
  return new SplitterHandle(orientation(), this);
}

void CLLSplitterWnd::SetRatio(double ratio) {
  ratio_.SetRatio(ratio);
  RecalcLayout();
}

void CLLSplitterWnd::SetLocked(bool locked) {
  ratio_.SetLocked(locked);
  RecalcLayout();
}

void CLLSplitterWnd::OnHandleDoubleClick(bool shift) {
  ratio_.DoubleClick(shift);
  RecalcLayout();
}

void CLLSplitterWnd::RecalcLayout() {
  // Until both panes are in, there is nothing to divide.
  if (count() < 2) return;
  const int inside = std::max(0, width() - handleWidth());
  const int first = ratio_.FirstPaneWidth(width(), handleWidth());
  applying_ = true;
  // The second pane takes what is left: 1005 wide with a handle of 5 and a first pane of 300 gives
  // 300 and 700. The lower bounds keep a very narrow window from asking for negative sizes.
  setSizes({first, std::max(0, inside - first)});
  applying_ = false;
}

void CLLSplitterWnd::resizeEvent(QResizeEvent* event) {
  // QSplitter first spreads the new width its own way, then the ratio is put back.
  QSplitter::resizeEvent(event);
  RecalcLayout();
}

// The drawing tools and the map's commands come in pairs of a command row and an update row
// over the same ids; the page's controller runs the map's commands and answers their updates.
#define LM_ON_TOOL(first, last) \
  SX_ON_COMMAND_RANGE(first, last, OnTool) SX_ON_UPDATE_RANGE(first, last, OnUpdateTool)
#define LM_ON_MAP_COMMANDS(first, last)          \
  SX_ON_COMMAND_RANGE(first, last, OnMapCommand) \
  SX_ON_UPDATE_RANGE(first, last, OnUpdateMapCommand)

// The edit ids from undo to edit text have update rows only: this table sets their state but does
// not run them. Insert relationship shares the map's update handler but has its own command
// handler, as it also resets the tool.
SX_BEGIN_COMMAND_TABLE(CChildFrame, CSXResponder)
SX_ON_COMMAND(lmcmd::kZoomIn, OnZoomStep)
SX_ON_COMMAND(lmcmd::kZoomOut, OnZoomStep)
SX_ON_COMMAND_RANGE(lmcmd::kZoomPercentFirst, lmcmd::kZoomPercentLast, OnZoomPercent)
SX_ON_COMMAND(lmcmd::kZoomPrevious, OnZoomPrevious)
SX_ON_UPDATE(lmcmd::kZoomPrevious, OnUpdateZoomPrevious)
SX_ON_COMMAND(lmcmd::kZoomFitSelection, OnZoomFitSelection)
SX_ON_UPDATE(lmcmd::kZoomFitSelection, OnUpdateZoomFitSelection)
SX_ON_COMMAND(lmcmd::kZoomFitMap, OnZoomFitMap)
SX_ON_COMMAND(lmcmd::kViewMapAndOutline, OnMapAndOutline)
SX_ON_COMMAND(lmcmd::kViewMapOnly, OnMapOnly)
SX_ON_UPDATE(lmcmd::kViewMapOnly, OnUpdateMapOnly)
SX_ON_COMMAND_RANGE(lmcmd::kArrangeFirst, lmcmd::kArrangeLast, OnArrange)
SX_ON_UPDATE_RANGE(lmcmd::kArrangeFirst, lmcmd::kArrangeLast, OnUpdateArrange)
LM_ON_TOOL(lmcmd::kToolSelect, lmcmd::kToolSelect)
LM_ON_TOOL(lmcmd::kToolLine, lmcmd::kToolEllipse)
LM_ON_TOOL(lmcmd::kToolZoomBox, lmcmd::kToolZoomBox)
LM_ON_TOOL(lmcmd::kToolHandScroll, lmcmd::kToolHandScroll)
LM_ON_TOOL(lmcmd::kToolFloatingTopic, lmcmd::kToolFloatingTopic)
LM_ON_TOOL(lmcmd::kToolFreehandTopic, lmcmd::kToolFreehandTopic)
SX_ON_UPDATE(lmcmd::kEditUndo, OnUpdateMapCommand)
SX_ON_UPDATE(lmcmd::kEditRedo, OnUpdateMapCommand)
SX_ON_UPDATE(lmcmd::kEditCut, OnUpdateMapCommand)
SX_ON_UPDATE(lmcmd::kEditCopy, OnUpdateMapCommand)
SX_ON_UPDATE(lmcmd::kEditPaste, OnUpdateMapCommand)
SX_ON_UPDATE(lmcmd::kEditDelete, OnUpdateMapCommand)
SX_ON_UPDATE(lmcmd::kEditSelectAll, OnUpdateMapCommand)
SX_ON_UPDATE(lmcmd::kEditText, OnUpdateMapCommand)
LM_ON_MAP_COMMANDS(lmcmd::kTopicAdd, lmcmd::kTopicAddSub)
LM_ON_MAP_COMMANDS(lmcmd::kTopicIndent, lmcmd::kTopicMovePrevious)
LM_ON_MAP_COMMANDS(lmcmd::kTopicExpandCollapse, lmcmd::kTopicExpandCollapse)
LM_ON_MAP_COMMANDS(lmcmd::kSelectionForward, lmcmd::kSelectionBack)
LM_ON_MAP_COMMANDS(lmcmd::kAutoNumeration, lmcmd::kAutoNumeration)
LM_ON_MAP_COMMANDS(lmcmd::kFormatTopics, lmcmd::kFormatTopics)
LM_ON_MAP_COMMANDS(lmcmd::kInsertCallout, lmcmd::kInsertCallout)
LM_ON_MAP_COMMANDS(lmcmd::kInsertFloatingTopic, lmcmd::kInsertFloatingTopic)
LM_ON_MAP_COMMANDS(lmcmd::kDetachConnectedObject, lmcmd::kDetachConnectedObject)
LM_ON_MAP_COMMANDS(lmcmd::kTopicDetach, lmcmd::kTopicDetach)
LM_ON_MAP_COMMANDS(lmcmd::kTopicRemoveSymbols, lmcmd::kTopicRemoveSymbols)
LM_ON_MAP_COMMANDS(lmcmd::kTopicRemovePicture, lmcmd::kTopicRemovePicture)
LM_ON_MAP_COMMANDS(lmcmd::kRemoveTopic, lmcmd::kRemoveTopic)
LM_ON_MAP_COMMANDS(lmcmd::kTextNoteDelete, lmcmd::kTextNoteDelete)
LM_ON_MAP_COMMANDS(lmcmd::kTopicOptionFirst, lmcmd::kTopicOptionLast)
LM_ON_MAP_COMMANDS(lmcmd::kOrderingFirst, lmcmd::kOrderingLast)
LM_ON_MAP_COMMANDS(lmcmd::kLevelCollapse, lmcmd::kLevelShowAll)
SX_ON_COMMAND(lmcmd::kInsertRelationship, OnInsertRelationship)
SX_ON_UPDATE(lmcmd::kInsertRelationship, OnUpdateMapCommand)
SX_ON_COMMAND(lmcmd::kWindowClose, OnWindowClose)
SX_ON_COMMAND(lmcmd::kFilePrint, OnFilePrint)
SX_ON_COMMAND(lmcmd::kFilePrintPreview, OnFilePrintPreview)
SX_ON_COMMAND(lmcmd::kPrintMap, OnPrintCommand)
SX_ON_COMMAND(lmcmd::kPreviewMap, OnPrintCommand)
SX_ON_COMMAND(lmcmd::kPrintOutline, OnPrintCommand)
SX_ON_COMMAND(lmcmd::kPreviewOutline, OnPrintCommand)
SX_END_COMMAND_TABLE()
#undef LM_ON_TOOL
#undef LM_ON_MAP_COMMANDS

CChildFrame::CChildFrame(CWLMDocument* document, int32_t defaultView, QWidget* parent)
    : QWidget(parent), document_(document) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new CLLSplitterWnd(this);
  outlineHost_ = new CWSXViewWin(splitter_);
  outlineHost_->setObjectName(QStringLiteral("OutlinePane"));
  brainStorm_ = new CLMBrainStorm(splitter_);
  // The map pane is made by its class name, as the window makes its panes.
  mapView_ = CLMMapView::CreateByName(QString::fromLatin1(CLMMapView::kClassName), brainStorm_);
  mapView_->setObjectName(QStringLiteral("MapPane"));
  brainStorm_->SetMapView(mapView_);
  // Looked up at each call, because BindPage and UnbindPage change controller_ during the window's
  // life.
  brainStorm_->controller = [this] { return controller_; };
  brainStorm_->onFinish = [this] { commands_->DispatchBrainstorming(); };
  if (document_ != nullptr) {
    outlineHost_->SetHostDocument(document_->GetLMDocument());
    mapView_->SetHostDocument(document_->GetLMDocument());
  }
  // The order matters: BindPage replaces the widget at index 0, which has to be the outline.
  splitter_->addWidget(outlineHost_);
  splitter_->addWidget(brainStorm_);
  layout->addWidget(splitter_);
  // Comes after both panes are added, since RecalcLayout does nothing with fewer than two.
  splitter_->SetRatio(CLLSplitterRatio::ForDefaultView(defaultView));
  commands_ = std::make_unique<CLMFrameCommands>(this);
}

CChildFrame::~CChildFrame() {
  // Stops listening to the draw manager before the window goes, so that no notification reaches a
  // destroyed listener. The panes are child widgets and still exist at this point.
  UnbindPage();
  if (document_ != nullptr) document_->GetWrap()->ForgetWindow(this);
}

// Can be called again with the same page: the controller is always taken over, but the outline and
// the draw manager binding are renewed only when they change.
void CChildFrame::BindPage(CSXKernel* kernel, ILPProject* page, ILMViewController* controller,
                           CLMIdeoraDrawManager* drawManager) {
  controller_ = controller;
  if (page != page_ && kernel != nullptr && page != nullptr) {
    // The left pane shows the page's own outline: the rows its controller keeps.
    CLMDocument* doc = document_ != nullptr ? document_->GetLMDocument() : nullptr;
    CLMViewManager* views = doc != nullptr ? CLMViewManager::Of(*doc) : nullptr;
    CLMGridKernel* rows = views ? views->GetGridKernel(CLMViewManager::PageIdOf(page)) : nullptr;
    // Without rows the old left pane stays and page_ is not updated, so a later call with the same
    // page tries again.
    if (rows != nullptr) {
      auto* outline = new CLMOutlineWidget(*rows);
      outline->setObjectName(QStringLiteral("OutlinePane"));
      outline->SetHostDocument(doc);
      // replaceWidget hands the old pane back to the caller, so it is deleted here. Every pointer
      // to it must then move to the new outline, as outlineHost_ does below.
      QWidget* old = splitter_->replaceWidget(0, outline);
      delete old;
      outlineHost_ = outline;
      outline_ = outline;
      page_ = page;
      splitter_->RecalcLayout();
    }
  }
  if (drawManager_ != drawManager) {
    // Canvas() returns the current drawManager_, so the listener has to be removed before the
    // member changes.
    if (drawManager_ != nullptr) Canvas()->RemoveListener(this);
    drawManager_ = drawManager;
    // Has to be read before BindDrawManager, which gives the pane its draw manager.
    const bool first = drawManager_ != nullptr && MapPane()->GetDrawManager() == nullptr;
    // The pane's first update gives it the map's extent and shows the map.
    MapPane()->BindDrawManager(drawManager_);
    if (drawManager_ != nullptr) Canvas()->AddListener(this);
    // A new window takes the keys on its map (in a window not yet shown, once it is).
    if (first) mapView_->setFocus(Qt::OtherFocusReason);
  }
}

CSXView* CChildFrame::Canvas() const {
  return drawManager_;
}

CLMMapView* CChildFrame::MapPane() const {
  // The cast holds because mapView_ is set only in the constructor, from CreateByName with the map
  // view's class name.
  return static_cast<CLMMapView*>(mapView_);
}

void CChildFrame::UnbindPage() {
  // Needs the old drawManager_, so it comes before the pointer is cleared.
  if (drawManager_ != nullptr) Canvas()->RemoveListener(this);
  MapPane()->BindDrawManager(nullptr);
  drawManager_ = nullptr;
  controller_ = nullptr;
}

bool CChildFrame::HandleNotification(CSXBroadcaster* sender, CSXNotification* notification,
                                     bool handled) {
  // Both sides are compared as CSXBroadcaster pointers, as the address of a base part can differ
  // from that of the whole object.
  if (drawManager_ != nullptr && sender == static_cast<CSXBroadcaster*>(Canvas()) &&
      notification != nullptr &&
      notification->GetId() == CLMIdeoraDrawManager::kZoomChangedNotification) {
    const SXZoomRecord* zoom = drawManager_->GetZoomRecord();
    // A scale of 1.25 becomes 125 percent, with fractions cut off. Passing true marks the change
    // as already made by the canvas, so the controller is not asked to zoom again.
    if (zoom != nullptr) SetZoom(static_cast<int32_t>(zoom->scaleX * 100), true);
    return false;
  }
  return CSXResponder::HandleNotification(sender, notification, handled);
}

// The single place where the zoom changes. Without a controller the shown text and the stored
// values still follow.
void CChildFrame::SetZoom(int32_t percent, bool fromView) {
  percent = std::clamp(percent, 5, 400);
  if (onZoomText) onZoomText(QStringLiteral("%1%").arg(percent));
  if (controller_ != nullptr) {
    if (fromView) {
      controller_->ScrollRegionIntoView(ILMViewController::kWholeMap);
    } else {
      // The controller takes a factor, not a percentage: 150 becomes 1.5.
      controller_->SetZoom(percent * 0.01);
    }
  }
  previousZoom_ = zoom_;
  zoom_ = percent;
}

void CChildFrame::SetHandScroll(bool on) {
  if (controller_ == nullptr) return;
  ResetToolMode();
  toolMode_ = on ? kHandScroll : kSelect;
  controller_->SetHandScroll(on);
}

// Switches off the controller's drawing and hand tools but leaves toolMode_ alone, so each caller
// sets that itself.
void CChildFrame::ResetToolMode() {
  if (controller_ == nullptr) return;
  controller_->SetToolMode(0, false, false);
  controller_->SetHandScroll(false);
}

void CChildFrame::OnZoomStep(int32_t id) {
  // Steps are ten percentage points, not a factor: 100 goes to 110 or 90. SetZoom clamps the ends,
  // so 395 steps up to 400.
  SetZoom(zoom_ + (id == lmcmd::kZoomIn ? 10 : -10), false);
}

void CChildFrame::OnZoomPercent(int32_t id) {
  // The percentage is worked out from the command id: the first six ids rise by 25 per id, those
  // after them by 200. The ids must therefore stay consecutive and keep their numbers.
  SetZoom(id <= lmcmd::kZoomPercentFirst + 5 ? (id - 32819) * 25 : (id - 32825) * 200, false);
}

void CChildFrame::OnZoomPrevious() {
  // -1 means that there is no earlier zoom yet. It cannot be mistaken for a real one, since
  // SetZoom stores nothing below 5.
  if (previousZoom_ != -1) SetZoom(previousZoom_, false);
}

void CChildFrame::OnUpdateZoomPrevious(CSXCmdUI* ui) {
  ui->Enable(previousZoom_ != -1);
}

void CChildFrame::OnZoomFitSelection() {
  if (controller_ == nullptr) return;
  const int32_t fit = controller_->ComputeFitZoom(ILMViewController::kSelection);
  // ComputeFitZoom answers -1 when it has no fitting zoom; the current one is then kept and only
  // the scrolling below takes place.
  SetZoom(fit == -1 ? zoom_ : fit, false);
  controller_->ScrollRegionIntoView(ILMViewController::kSelection);
}

void CChildFrame::OnUpdateZoomFitSelection(CSXCmdUI* ui) {
  ui->Enable(controller_ != nullptr && controller_->CheckSelectionKinds(1));
}

void CChildFrame::OnZoomFitMap() {
  if (controller_ == nullptr) return;
  const int32_t fit = controller_->ComputeFitZoom(ILMViewController::kWholeMap);
  SetZoom(fit == -1 ? zoom_ : fit, false);
  controller_->ScrollRegionIntoView(ILMViewController::kWholeMap);
}

void CChildFrame::OnMapAndOutline() {
  // The split changes even without a page; only the arrangement needs a controller.
  splitter_->SetRatio(CLLSplitterRatio::kMapAndOutline);
  if (controller_ != nullptr) controller_->SetViewArrangement(2);
}

void CChildFrame::OnMapOnly() {
  const int32_t arrangement = splitter_->Ratio().FlipMapOnly();
  // FlipMapOnly changes the ratio object directly, so the panes have to be laid out here, which
  // SetRatio would otherwise do.
  splitter_->RecalcLayout();
  if (controller_ == nullptr) return;
  controller_->SetViewArrangement(arrangement);
  if (arrangement == 0) controller_->ScrollRegionIntoView(ILMViewController::kWholeMap);
}

void CChildFrame::OnUpdateMapOnly(CSXCmdUI* ui) {
  ui->SetText(splitter_->Ratio().MapOnlyShowsMap() ? u"Map Only\tF3" : u"Outline Only\tF3");
}

void CChildFrame::OnArrange(int32_t id) {
  if (controller_ == nullptr) return;
  controller_->ArrangeMap(id);
  int32_t fit = controller_->ComputeFitZoom(ILMViewController::kWholeMap);
  // Arranging may shrink the view to fit the map but does not enlarge it past 100: a fit of 60
  // stays 60, while 180 becomes 100. With no fit (-1) the current zoom is kept, even above 100.
  fit = fit == -1 ? zoom_ : std::min(fit, 100);
  SetZoom(fit, false);
  controller_->ScrollRegionIntoView(ILMViewController::kWholeMap);
}

void CChildFrame::OnUpdateArrange(CSXCmdUI* ui) {
  ui->Enable(controller_ != nullptr);
  ui->SetCheck(controller_ != nullptr && controller_->IsArrangeChecked(ui->GetId())
                   ? CSXCmdUI::kChecked
                   : CSXCmdUI::kUnchecked);
}

void CChildFrame::OnTool(int32_t id) {
  const ToolRow* row = FindTool(id);
  if (controller_ == nullptr || row == nullptr) return;
  ResetToolMode();
  // Choosing the tool in use again goes back to Select.
  const bool off = row->mode != kSelect && toolMode_ == row->mode;
  toolMode_ = off ? kSelect : row->mode;
  controller_->SetToolMode(off ? 0 : row->drawingTool, toolMode_ == kFreehandTopic,
                           toolMode_ == kFloatingTopic);
  // Hand scrolling is a separate switch of the controller, which ResetToolMode has just turned
  // off.
  if (toolMode_ == kHandScroll) controller_->SetHandScroll(true);
}

void CChildFrame::OnUpdateTool(CSXCmdUI* ui) {
  const ToolRow* row = FindTool(ui->GetId());
  if (controller_ == nullptr || row == nullptr) {
    ui->Enable(false);
    ui->SetCheck(CSXCmdUI::kUnchecked);
    return;
  }
  if (row->mode == kFloatingTopic) {
    // The map placed the floating topic: the tool is done.
    const bool pending = controller_->IsFloatingTopicPending();
    // An update handler that also changes state: the window learns here, by asking the controller,
    // that the topic is no longer pending.
    if (toolMode_ == kFloatingTopic && !pending) toolMode_ = kSelect;
    ui->SetCheck(pending ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
    return;
  }
  ui->SetCheck(toolMode_ == row->mode ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
}

void CChildFrame::OnMapCommand(int32_t id) {
  if (controller_ != nullptr) controller_->ExecuteMapCommand(id);
}

void CChildFrame::OnInsertRelationship() {
  if (controller_ == nullptr) return;
  // The relation tool is a state of the map's mouse tools, not a tool mode of the window.
  ResetToolMode();
  // OnMapCommand leaves the tool mode as it is, which is why this command has its own handler.
  toolMode_ = kSelect;
  controller_->ExecuteMapCommand(lmcmd::kInsertRelationship);
}

void CChildFrame::OnUpdateMapCommand(CSXCmdUI* ui) {
  if (controller_ == nullptr) {
    ui->Enable(false);
    ui->SetCheck(CSXCmdUI::kUnchecked);
    return;
  }
  // The controller alone decides how the item looks; the window only passes on the id and the
  // item.
  controller_->UpdateMapCommand(ui->GetId(), ui);
}

CWSXViewWin* CChildFrame::PrintTarget() const {
  const QWidget* focus = QApplication::focusWidget();
  const bool outlineFocused =
      focus != nullptr && (focus == outlineHost_ || outlineHost_->isAncestorOf(focus));
  // Focus anywhere inside the outline chooses it at any split. Otherwise the ratio decides: at
  // 0.95 the outline is printed even if the map has the focus, at exactly 0.9 the map is.
  return outlineFocused || splitter_->GetRatio() > 0.9 ? outlineHost_ : mapView_;
}

void CChildFrame::OnFilePrint() {
  PrintPage(PrintTarget() == outlineHost_ ? kLMPrintOutline : kLMPrintMap, false);
}

void CChildFrame::OnFilePrintPreview() {
  PrintPage(PrintTarget() == outlineHost_ ? kLMPrintOutline : kLMPrintMap, true);
}

void CChildFrame::OnPrintCommand(int32_t id) {
  // Four ids carry two choices: preview outline, for example, gives map false and preview true.
  const bool map = id == lmcmd::kPrintMap || id == lmcmd::kPreviewMap;
  PrintPage(map ? kLMPrintMap : kLMPrintOutline,
            id == lmcmd::kPreviewMap || id == lmcmd::kPreviewOutline);
}

void CChildFrame::PrintPage(int32_t content, bool preview) {
  CWSXViewWin* view = content == kLMPrintMap ? mapView_ : outlineHost_;
  // Nothing is printed while no page is bound.
  if (controller_ == nullptr || view == nullptr) return;
  // The document lays the pages out (fitted to pages, at the zoom or at actual size) and draws
  // them; the printed view asks it once it is the view's printing delegate.
  if (CLMDocument* document = document_ != nullptr ? document_->GetLMDocument() : nullptr) {
    // Content and orientation must be set before the view prints or previews, because the pages
    // are laid out from them.
    LMSetPrintContent(*document, content);
    // The orientation chosen in Print Setup.
    CSXKernelProperty* properties = document->GetProperties();
    view->SetPrintLandscape(properties != nullptr && properties->GetBool(kPropLandscape, false));
  }
  // A runner that has been set replaces both the view's own preview and its print.
  if (printRunner) {
    printRunner(*view, preview);
  } else if (preview) {
    view->PrintPreview();
  } else {
    view->Print();
  }
}

void CChildFrame::OnWindowClose() {
  // The window does not close itself; it only passes the request on, and without a callback
  // nothing happens.
  if (onCloseRequest) onCloseRequest();
}
