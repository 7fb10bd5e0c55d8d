#pragma once
// The Line & Fill form's data and controller: the line and fill of the first selected drawing,
// values on which the selection disagrees marked mixed, and every change applied at once to all
// selected drawings as one undo step.

#include <cstdint>
#include <utility>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "mapedit/controller/LMMapDialogs.h"

class CSXDDrawing;
class CLMIdeoraViewController;

class CLMLineDlgData : public CSXDlgData {
 public:
  // Colours: alpha in the top byte, then blue, green and red.
  CSXValueStateT<uint32_t> lineColor{0, 0xFF000000u};
  CSXValueStateT<int32_t> lineStyle{1, 0};  // 0 no line
  CSXValueStateT<int32_t> weight{2, 0};     // the weight is the index + 1
  CSXValueStateT<uint32_t> fillColor{3, 0xFFFFFFFFu};
  CSXValueStateT<uint32_t> fillBackColor{4, 0xFF000000u};
  CSXValueStateT<int32_t> pattern{5, 0};
  CSXValueStateT<int32_t> startArrow{6, 0};
  CSXValueStateT<int32_t> endArrow{7, 0};
};

class CLMLineDlgController : public CSXDialogController,
                             public CSXValueStateListener,
                             public ILMSelectionDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMLineDlgData* Data() const { return static_cast<CLMLineDlgData*>(GetData()); }
  // The form is a pane: there is nothing to run.
  int32_t RunModal() override { return 1; }

  void SetSelection(const std::vector<CSXDDrawing*>& selection, CLMIdeoraViewController* view);
  const std::vector<CSXDDrawing*>& Drawings() const { return drawings_; }
  void OnValueStateChanged(CSXBaseValueState* state, int32_t id) override;
  // ILMSelectionDialogController.
  void SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                       CLMIdeoraViewController* controller, CLMDocument* document) override;

 private:
  void Apply(int32_t id);

  std::vector<CSXDDrawing*> drawings_;
  CLMIdeoraViewController* viewController_ = nullptr;
  bool applying_ = false;
};

// Transparency in percent and the alpha byte, in integer arithmetic: 0 % is alpha 255, 50 % is
// 127, 100 % is 0; alpha 127 reads 50 %, 128 reads 49 %. Out-of-range input is clamped.
int32_t LMAlphaOfTransparency(int32_t percent);
int32_t LMTransparencyOfAlpha(int32_t alpha);
// The Format toolbar's arrow presets 0-12 as (start, end) arrow heads; (-1, -1) for others.
std::pair<int32_t, int32_t> LMArrowPreset(int32_t preset);
