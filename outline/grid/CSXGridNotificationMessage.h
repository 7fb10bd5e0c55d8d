#pragma once
// What the grid view tells its listeners. Several kinds carry an answer in the second payload:
// the sender presets it, the listeners may overwrite it, and the sender reads it back after the
// broadcast. Pointer payloads point at records that live only for the delivery.

#include <cstdint>
#include <vector>

#include "framework/notify/CSXNotification.h"

class CSXGridControlNode;
class CSXGridControlRow;
class ITKGraphics;

enum ESXGridNotificationKind : int32_t {
  kGridEditBeforeApply = 1,
  kGridEditAfterApply = 2,
  kGridFocusMoved = 4,
  kGridSelectionChanged = 5,
  kGridSelectionRedrawn = 6,
  kGridCellFont = 7,
  kGridCellDrawText = 8,
  kGridTreeButtonPressed = 9,
  kGridTreeButtonDoubleClicked = 10,
  kGridCheckBoxPressed = 11,
  kGridRowSized = 12,
  kGridColumnSized = 13,
  kGridNodeExpanded = 16,
  kGridDragDecision = 17,
  kGridUserDragMove = 18,
  kGridUserDragDrop = 20,
  kGridRowDropPlace = 21,
  kGridRowDrop = 22,
  kGridSorted = 23,
  kGridFiltered = 24,
  kGridLaidOut = 25,
  kGridRightButtonUp = 26,
  kGridClicked = 27,
  kGridHoverCell = 28,
  kGridHoverNone = 29,
};

class CSXGridNotificationMessage : public CSXNotificationMessage {
  SX_DECLARE_RTTI(CSXGridNotificationMessage)

 public:
  CSXGridNotificationMessage(int32_t kind, intptr_t first, intptr_t second, CSXBroadcaster* sender)
      : CSXNotificationMessage(kind, 0, first, sender), second_(second) {}

  int32_t GetKind() const { return GetId(); }
  intptr_t GetFirst() const { return GetValue(); }
  template <class T>
  T* GetFirstAs() const {
    return GetValuePtr<T>();
  }
  intptr_t GetSecond() const { return second_; }
  void SetSecond(intptr_t value) { second_ = value; }

 private:
  intptr_t second_;
};

// Cells in these records are (visible row, display column) as the view lays them out.
struct SXGridCellRecord {
  int32_t row = -1;
  int32_t column = -1;
};
// Kinds 9, 10 and 27.
struct SXGridClickRecord {
  int32_t row = -1;
  int32_t column = -1;
  int32_t flags = 0;
  double x = 0.0;
  double y = 0.0;
};
// Kind 17.
struct SXGridDragRecord {
  int32_t row = -1;
  int32_t column = -1;
  double x = 0.0;
  double y = 0.0;
};
// Kinds 8 (row number, model column), 18 and 20 (pressed cell; no graphics for a move).
struct SXGridGraphicsRecord {
  int32_t row = -1;
  int32_t column = -1;
  ITKGraphics* graphics = nullptr;
};
// Kind 7: row number, model column; the answer is a font (CTKFont*) or 0.
struct SXGridFontRecord {
  int32_t row = -1;
  int32_t column = -1;
  bool printing = false;
};
// Kinds 21 and 22.
struct SXGridRowDropRecord {
  double x = 0.0;
  double y = 0.0;
  const std::vector<CSXGridControlRow*>* rows = nullptr;
  int32_t index = -1;
  CSXGridControlNode* parent = nullptr;
};
