/*
 * Supplies the out-of-line half of a grid control that keeps its body rows in a plain vector and
 * logs invalidations, together with helpers that build a kernel and turn it, or a single object,
 * into bytes and back. Column changes go to the header row and to the listed rows alike. After a
 * load the vector is rebuilt from the object store, since loading does not go through AddRow.
 * Storing runs a CSXArch over a memory file, loading runs one over a copy of the bytes.
 */
#pragma once
// The definitions of the test grid control; included by exactly one source of a program (the
// unit tests, the benchmark, the fuzz target).

#include "tests/outline/grid/GridTestSupport.h"

#include <algorithm>

#include "framework/io/CSXArch.h"

namespace ideora::test {

const ClassID CTestGridControl::classID(0, 0, "CTestGridControl",
                                        &CSXGridControlHeaderManager::classID);
// Records are compared by address; a request for a base class is answered by the base.
void* CTestGridControl::CastTo(const ClassID* record) {
  if (record == &classID) return this;
  return CSXGridControlHeaderManager::CastTo(record);
}

CSXGridControlRow* CTestGridControl::AddRow() {
  SXGridUpdateScope scope(*this);
  auto* row = SXGridCreate<CSXGridControlRow>(GetStore());
  if (row) {
    // Numbers start at 1: rows[0] has number 1.
    row->SetRowNumber(static_cast<int32_t>(rows.size()) + 1);
    rows.push_back(row);
  }
  return row;
}

void CTestGridControl::AddColumnCells(int32_t column) {
  if (CSXGridControlRow* header = GetRow()) header->AddCell(column);
  for (CSXGridControlRow* row : rows) row->AddCell(column);
}

void CTestGridControl::RemoveColumnCells(int32_t column) {
  if (CSXGridControlRow* header = GetRow()) header->RemoveCell(column);
  for (CSXGridControlRow* row : rows) row->RemoveCell(column);
}

void CTestGridControl::InvalidateRow(int32_t row, bool) {
  invalidatedRows.push_back(row);
}

void CTestGridControl::InvalidateCell(int32_t row, int32_t column, bool) {
  invalidatedCells.emplace_back(row, column);
}

void CTestGridControl::OnEndLoad() {
  CSXGridControlHeaderManager::OnEndLoad();
  rows.clear();
  GetStore()->ForEachObject([&](CSXGridObjectBase* o) {
    auto* row = dynamic_cast<CSXGridControlRow*>(o);
    // Dead objects and the header row are skipped before counting, which leaves no gaps in the
    // numbers.
    if (row && row->IsAlive() && !SXIsKindOf<CSXGridControlHeaderRow>(row)) {
      row->SetRowNumber(static_cast<int32_t>(rows.size()) + 1);
      row->RelistenToStyle();
      rows.push_back(row);
    }
  });
}

std::unique_ptr<TestGridKernel> MakeKernel(CSXStateUndoManager* undo) {
  auto kernel = std::make_unique<TestGridKernel>(undo);
  kernel->InitializeKernel();
  return kernel;
}

template <class F>
std::vector<uint8_t> StoreWith(F f) {
  CSXMemoryFile file(1024, 4096);
  int64_t length = 0;
  {
    CSXArch ar(file, false);
    f(ar);
    // The position is taken while the archive lives; the buffer is read after its destruction.
    length = ar.GetPosition();
  }
  auto* p = static_cast<const uint8_t*>(file.GetBuffer());
  return std::vector<uint8_t>(p, p + length);
}

std::vector<uint8_t> StoreKernel(CSXGridKernel& kernel) {
  return StoreWith([&](CSXArch& ar) { kernel.Serialize(ar); });
}

bool LoadKernel(CSXGridKernel& kernel, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> copy = bytes;
  // An empty vector may give a null pointer, so a dummy byte lends an address.
  uint8_t none = 0;
  CSXArch ar(copy.empty() ? &none : copy.data(), copy.size(), true);
  return kernel.Serialize(ar) && !ar.HasError();
}

std::vector<uint8_t> StoreRecord(CSXGridKernel& kernel, CSXGridObjectBase& object) {
  (void)kernel;
  return StoreWith([&](CSXArch& ar) { object.Serialize(ar); });
}

}  // namespace ideora::test
