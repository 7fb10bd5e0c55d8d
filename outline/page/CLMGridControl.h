#pragma once
// The outline of one page: the tree grid that shows the page's topics as a numbered outline
// beside the map. It adds hierarchical row numbers, rich-text topic cells, the map's expand and
// collapse pictures, alternating row colours, fitting the columns to the pane, and turns the
// grid's notifications into the synchronisation messages the page's controller listens to.

#include <cstdint>
#include <unordered_map>

#include "outline/grid/CSXGridControl.h"
#include "outline/grid/CSXGridKernel.h"
#include "view/graphics/CTKFont.h"

class CLMIdeoraDrawManager;
class TKBMContext;

enum ELMGridSyncKind : int32_t {
  kLMSyncSelection = 0,
  kLMSyncRightClick = 1,
  kLMSyncClick = 2,
  kLMSyncExpanded = 3,
  kLMSyncTip = 4,
  kLMSyncNoTip = 5,
  // The outline was given a size: rows a page put off until it shows are wanted now.
  kLMSyncRowsWanted = 6,
};

// What the controller receives. Pointer values point at records that live for the delivery.
class CLMGridSyncNotificationMessage : public CSXNotificationMessage {
  SX_DECLARE_RTTI(CLMGridSyncNotificationMessage)

 public:
  CLMGridSyncNotificationMessage(int32_t kind, intptr_t value, intptr_t extra,
                                 CSXBroadcaster* sender)
      : CSXNotificationMessage(kind, 0, value, sender), extra_(extra) {}
  int32_t GetKind() const { return GetId(); }
  intptr_t GetExtra() const { return extra_; }

 private:
  intptr_t extra_;
};

// Kind 1: the row's model object (its data object) and the point.
struct SLMGridSyncObjectPoint {
  void* object = nullptr;
  double x = 0.0;
  double y = 0.0;
};
// Kind 2: the clicked cell and the point.
struct SLMGridSyncCellPoint {
  int32_t reserved = 0;
  class CSXGridControlCell* cell = nullptr;
  double x = 0.0;
  double y = 0.0;
};
// Kind 4: a tip request for the outline row and its column's index.
struct SLMGridSyncTipRequest {
  CSXGridControlRow* row = nullptr;
  int32_t columnKind = -1;
};
// Kind 3 carries the row's model object as value and the new expanded flag as extra.

class CLMGridControl : public CSXGridControl {
  SX_DECLARE_RTTI(CLMGridControl)

 public:
  // Column indices of the outline.
  enum Column : int32_t {
    kTopicColumn = 0,
    kSymbolColumn = 1,
    kNarrowColumn2 = 2,
    kNarrowColumn3 = 3,
    kNarrowColumn4 = 4,
    kNumberColumn = 5,
  };

  explicit CLMGridControl(CSXGridContextBase* context);
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CLMGridControl(c); }

  // The label of a node ("3.1.2" followed by two spaces; empty for the central topic and the
  // root) and its measured width (of the number followed by ".."), or 0.
  int32_t BuildRowNumber(CSXGridControlNode* node, SXString& label);
  // Re-measures rows and columns and fits the columns to the pane.
  void RecalcRowLayout();

  void SetNumbering(bool on);
  bool IsNumbering() const { return numbering_; }
  void SetDrawManager(CLMIdeoraDrawManager* manager) { drawManager_ = manager; }
  CLMIdeoraDrawManager* GetDrawManager() const { return drawManager_; }
  const CTKFont& GetPlainFont() const { return plainFont_; }
  // The expand (4) or collapse (3) picture: the draw manager's, else the outline's own.
  const TKBMContext* GetExpandPicture(bool expanded) const;
  // The picture the header of column 2, 3 or 4 shows instead of a caption: the draw manager's
  // note, hyperlink or task-information marker, as in the column's rows; null for other columns.
  const TKBMContext* GetHeaderPicture(int32_t column) const;

  bool GetCellContentRect(int32_t position, int32_t column, SXRectD& rect) override;
  void DrawCell(ITKGraphics& graphics, const SXRectD& rect, int32_t rowIndex, int32_t modelColumn,
                CSXGridControlCell* cell, bool fixed) override;
  void DrawCellImages(ITKGraphics& graphics, CSXGridControlCell& cell, SXRectD& rect) override;
  void OnDraw(ITKGraphics& graphics, const SXRectD& update) override;
  void OnViewSizeChanged(double width, double height) override;
  // Whether the outline's last size showed any of it (a collapsed pane shows none).
  bool IsSized() const { return sized_; }
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

 protected:
  // Grid notifications are passed on to the listeners, then translated for the controller.
  void AfterNotify(int32_t kind, intptr_t first, intptr_t second) override;

 private:
  // A text's size at the measuring width; a text measures the same every time.
  SXPointD MeasureText(const SXString& content);
  // The width of a number label followed by "..".
  double MeasureLabel(const SXString& label);
  static constexpr size_t kLongLabel = 256;

  CTKFont plainFont_;
  bool numbering_ = false;
  CLMIdeoraDrawManager* drawManager_ = nullptr;
  bool fitting_ = false;
  bool sized_ = false;
  // Measured sizes of topic texts: a text measures the same every time.
  std::unordered_map<SXString, SXPointD> measured_;
};

// The page's grid kernel: its grid control is the outline.
class CLMGridKernel : public CSXGridKernel {
 public:
  explicit CLMGridKernel(CSXStateUndoManager* undo = nullptr);
  bool RegisterGridControl() override;
  CLMGridControl* GetGridControl() const;

 protected:
  const ClassID* GetGridControlClass() const override { return &CLMGridControl::classID; }
};

// The application's mouse-state strategies: the framework's, with the program's cursors.
class CLMGridControlStateStrategyFactory : public ISXGridControlStateStrategyFactory {
 public:
  static CLMGridControlStateStrategyFactory& Instance();
  ISXGridControlStateStrategy* Create(int32_t stateId, CSXGridControlState* state) override;
};

// Installs the outline's strategies and cursor table; repeated calls do nothing.
void LMInstallOutline();
