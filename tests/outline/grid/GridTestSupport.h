#pragma once
// A grid control made for the tests of the grid model: the header manager with a plain list of
// rows (the tree grid keeps them in tree order), the selection over that list, and counters of
// what the view would lay out and draw.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/io/CSXMemoryFile.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "outline/grid/CSXGridControlSelectManager.h"
#include "outline/grid/CSXGridKernel.h"

namespace ideora::test {

class CTestGridControl : public CSXGridControlHeaderManager,
                         public CSXGridControlSelectManager,
                         public CSXUpdaterBase {
  SX_DECLARE_RTTI(CTestGridControl)

 public:
  using CSXGridControlHeaderManager::CSXGridControlHeaderManager;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CTestGridControl(c); }

  // A new row at the end of the list.
  CSXGridControlRow* AddRow();
  std::vector<CSXGridControlRow*> rows;

  void AddColumnCells(int32_t column) override;
  void RemoveColumnCells(int32_t column) override;
  void OnColumnsChanged() override { ++columnsChanged; }
  void Redraw() override { ++redraws; }
  void InvalidateRow(int32_t row, bool byVisibleIndex) override;
  void InvalidateCell(int32_t row, int32_t column, bool byLayout) override;
  void OnEndLoad() override;

  int32_t GetFixedRowCount() const override {
    return CSXGridControlHeaderManager::GetFixedRowCount();
  }
  bool IsValidCell(int32_t row, int32_t column) const override {
    return row >= 0 && row < validRows && column >= 0 && column < validColumns;
  }
  // Like the grid view: only a valid cell takes the focus.
  bool PrepareFocusChange(int32_t, int32_t, int32_t& row, int32_t& column, bool) override {
    return IsValidCell(row, column);
  }
  void OnSelectionChanged() override {
    ++selectionReports;
    if (onSelectionChanged) onSelectionChanged();
  }
  std::function<void()> onSelectionChanged;
  std::function<void()> onCommit;
  void OnSelectionRedrawn() override {}

  int32_t validRows = 10;
  int32_t validColumns = 4;
  int selectionReports = 0;
  int columnsChanged = 0;
  int redraws = 0;
  int commits = 0;
  std::vector<int32_t> invalidatedRows;
  std::vector<std::pair<int32_t, int32_t>> invalidatedCells;

 protected:
  void OnUpdateCommit() override {
    ++commits;
    if (onCommit) onCommit();
  }
};

// The framework kernel over the test grid control.
class TestGridKernel : public CSXGridKernel {
 public:
  explicit TestGridKernel(CSXStateUndoManager* undo = nullptr) : CSXGridKernel(undo) {}
  bool RegisterGridControl() override {
    return RegisterGridControlClass(&CTestGridControl::classID, &CTestGridControl::Create);
  }
  CTestGridControl* Grid() const { return dynamic_cast<CTestGridControl*>(GetHeaderManager()); }

 protected:
  const ClassID* GetGridControlClass() const override { return &CTestGridControl::classID; }
};

std::unique_ptr<TestGridKernel> MakeKernel(CSXStateUndoManager* undo = nullptr);

// The bytes of a whole stored object set, and a load of bytes into a kernel.
std::vector<uint8_t> StoreKernel(CSXGridKernel& kernel);
bool LoadKernel(CSXGridKernel& kernel, const std::vector<uint8_t>& bytes);
// The bytes one object writes as its record.
std::vector<uint8_t> StoreRecord(CSXGridKernel& kernel, CSXGridObjectBase& object);

}  // namespace ideora::test
