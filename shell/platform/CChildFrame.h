#pragma once
// The document window: a splitter with the outline of the shown page on the left and its map
// canvas on the right. It keeps the window's own state (tool mode, zoom, split) and routes the
// map commands to the controller of the shown page; without one they are disabled.

#include <QSplitter>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/notify/CSXResponder.h"
#include "shell/frames/CLLSplitterRatio.h"
#include "shell/frames/ILMPageWindow.h"

class CLMBrainStorm;
class CLMMapView;
class CLMFrameCommands;
class CSXView;
class CLMOutlineWidget;
class CWLMDocument;
class CWSXViewWin;

// Splitter of the document window; QSplitter draws with, the ratio rules decide the sizes.
class CLLSplitterWnd : public QSplitter {
 public:
  explicit CLLSplitterWnd(QWidget* parent = nullptr);
  CLLSplitterRatio& Ratio() { return ratio_; }
  void SetRatio(double ratio);
  double GetRatio() const { return ratio_.GetRatio(); }
  void SetLocked(bool locked);
  // Lays the panes out from the ratio.
  void RecalcLayout();
  void OnHandleDoubleClick(bool shift);

 protected:
  QSplitterHandle* createHandle() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CLLSplitterRatio ratio_;
  bool applying_ = false;
};

class CChildFrame : public QWidget, public CSXResponder, public ILMPageWindow {
  SX_DECLARE_COMMAND_TABLE()

 public:
  enum ToolMode : int32_t {
    kSelect = 0,
    kZoomBox = 1,
    kHandScroll = 2,
    kFloatingTopic = 3,
    kFreehandTopic = 4,
    kRectangle = 5,
    kEllipse = 6,
    kLine = 7,
    kSpline = 8,
  };

  CChildFrame(CWLMDocument* document, int32_t defaultView, QWidget* parent = nullptr);
  ~CChildFrame() override;

  static const CSXCommandTable& Table() { return StaticCommandTable(); }

  CWLMDocument* GetDocument() const { return document_; }
  ILMViewController* GetController() const { return controller_; }
  CLLSplitterWnd* GetSplitter() const { return splitter_; }
  // The outline of the shown page; an empty host while no page is shown.
  CWSXViewWin* GetOutlineHost() const { return outlineHost_; }
  CLMOutlineWidget* GetOutline() const { return outline_; }
  ILPProject* GetPage() const { return page_; }
  CWSXViewWin* GetMapView() const { return mapView_; }
  int32_t GetToolMode() const { return toolMode_; }
  int32_t GetZoom() const { return zoom_; }
  int32_t GetPreviousZoom() const { return previousZoom_; }

  // ILMPageWindow.
  void BindPage(CSXKernel* kernel, ILPProject* page, ILMViewController* controller,
                CLMIdeoraDrawManager* drawManager) override;
  void UnbindPage() override;

  // Clamps to 5..400 percent; from the canvas only the view is scrolled, else the controller
  // zooms.
  void SetZoom(int32_t percent, bool fromView);
  void SetHandScroll(bool on);

  using CSXResponder::HandleNotification;
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification,
                          bool handled) override;

  // The editing, format and map commands of the window (a responder before the window's own).
  CLMFrameCommands* Commands() const { return commands_.get(); }
  // The right-hand pane: the map view with the brainstorming strip above it.
  CLMBrainStorm* GetBrainStorm() const { return brainStorm_; }

  std::function<void(const QString&)> onZoomText;
  std::function<void()> onCloseRequest;
  // Runs the print (or preview) of a view whose content the document has been given; unset,
  // the view's own print dialog or preview runs.
  std::function<void(CWSXViewWin& view, bool preview)> printRunner;

 private:
  // The draw manager as the view the host window drives.
  CSXView* Canvas() const;
  // The map pane (always a CLMMapView).
  CLMMapView* MapPane() const;
  void ResetToolMode();
  void ApplyTool(int32_t mode, int32_t drawingTool);

  void OnZoomStep(int32_t id);
  void OnZoomPercent(int32_t id);
  void OnZoomPrevious();
  void OnUpdateZoomPrevious(CSXCmdUI* ui);
  void OnZoomFitSelection();
  void OnUpdateZoomFitSelection(CSXCmdUI* ui);
  void OnZoomFitMap();
  void OnMapAndOutline();
  void OnMapOnly();
  void OnUpdateMapOnly(CSXCmdUI* ui);
  void OnArrange(int32_t id);
  void OnUpdateArrange(CSXCmdUI* ui);
  void OnTool(int32_t id);
  void OnUpdateTool(CSXCmdUI* ui);
  void OnMapCommand(int32_t id);
  void OnInsertRelationship();
  void OnUpdateMapCommand(CSXCmdUI* ui);
  void OnWindowClose();
  void OnFilePrint();
  void OnFilePrintPreview();
  void OnPrintCommand(int32_t id);
  // content: 0 outline, 1 map (the document's print contents).
  void PrintPage(int32_t content, bool preview);
  // The outline when it has the focus or fills the window, else the map.
  CWSXViewWin* PrintTarget() const;

  CWLMDocument* document_;
  CLLSplitterWnd* splitter_ = nullptr;
  CWSXViewWin* outlineHost_ = nullptr;
  CLMOutlineWidget* outline_ = nullptr;
  ILPProject* page_ = nullptr;
  CWSXViewWin* mapView_ = nullptr;
  ILMViewController* controller_ = nullptr;
  CLMIdeoraDrawManager* drawManager_ = nullptr;
  int32_t toolMode_ = kSelect;
  int32_t previousZoom_ = -1;
  int32_t zoom_ = 100;
  std::unique_ptr<CLMFrameCommands> commands_;
  CLMBrainStorm* brainStorm_ = nullptr;
};
