#pragma once
// The options of Map > Sort Topics: the key, the depth (the main topic's children, the whole
// tree, or down to a level) and the order. The dialog keeps the last choices between runs; the
// command reads them after OK.

#include <cstdint>

#include "dialogs/framework/CSXDialogController.h"

class CLMSortDlgData : public CSXDlgData {
 public:
  // 0 alphanumeric, 1 alphabetic only, 2 task percentage complete, 3 number.
  CSXValueStateT<int32_t> key{0, 0};
  // 0 subtopics only, 1 whole subtree, 2 until level.
  CSXValueStateT<int32_t> depth{0, 0};
  CSXValueStateT<int32_t> level{0, 0};
  // 0 forwards, 1 backwards.
  CSXValueStateT<int32_t> order{0, 0};
};

// What the branch manager's sort is given.
struct SLMSortArguments {
  int32_t kind = 6;    // 6 to 9 by key
  int32_t levels = 1;  // -1 every level
  bool backwards = false;
  bool operator==(const SLMSortArguments&) const = default;
};
SLMSortArguments LMSortArguments(const CLMSortDlgData& data);

// The range of the level.
inline constexpr int32_t kLMSortLevelMax = 1000;

class CLMSortDlgController : public CSXDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override { return std::make_unique<CLMSortDlgData>(); }
  CLMSortDlgData* Data() const { return static_cast<CLMSortDlgData*>(GetData()); }
};
