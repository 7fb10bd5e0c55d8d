#pragma once
// The options of the text and RTF outline exports: indentation and its character, links, notes,
// numbering and text formatting. Each controller keeps its data for the run of the program, so
// the choices are proposed again at the next export of the same kind.

#include <cstdint>
#include <memory>

#include "dialogs/framework/CSXDialogController.h"

class CLMOutlineExportDlgData : public CSXDlgData {
 public:
  CSXValueStateT<int32_t> useIndents{0, 1};
  CSXValueStateT<int32_t> indentChar{0, 0};  // 0 tab, 1 blank
  CSXValueStateT<int32_t> includeHyperlinks{0, 1};
  CSXValueStateT<int32_t> includeNotes{0, 1};
  CSXValueStateT<int32_t> useNumeration{0, 0};
  CSXValueStateT<int32_t> includeFormatting{0, 0};
  CSXValueStateT<int32_t> formattingAllowed{0, 0};  // the target is RTF
};

// Text outline (key 16).
class CLMOutlineExportDlgController : public CSXDialogController, public CSXValueStateListener {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMOutlineExportDlgData* Data() const { return static_cast<CLMOutlineExportDlgData*>(GetData()); }
  // The export entries run the window themselves.
  int32_t RunModal() override { return 1; }
};

// RTF outline (key 17).
class CLMOutlineRTFExportDlgController : public CLMOutlineExportDlgController {};

inline constexpr int32_t kLMOutlineExportKey = 16;
inline constexpr int32_t kLMOutlineRTFExportKey = 17;
