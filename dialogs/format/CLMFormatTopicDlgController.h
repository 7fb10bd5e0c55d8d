#pragma once
// Format > Topics: the layout values of the first selected topic in millimetres, and every value
// the user changes applied to all selected topics, one undo step per changed value.

#include <cstdint>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/TSXRect.h"
#include "mapedit/controller/LMMapDialogs.h"

class CLMDocument;
class CLMIdeoraViewController;
class CSXDDrawing;
class CSXImageStore;
class CLMTopicDrawing;

class CLMFormatTopicDlgData : public CSXDlgData {
 public:
  CSXValueStateT<int32_t> imagePosition{0, 0};  // 0 left, 1 right, 2 above, 3 below the text
  // 0 top, 1 vertical centre, 2 bottom (picture beside); 3 left, 4 centre, 5 right (stacked)
  CSXValueStateT<int32_t> textAlignment{1, 0};
  CSXValueStateT<int32_t> lineStyle{2, 0};            // of the lines to the subtopics
  CSXValueStateT<int32_t> lineAnchor{3, 0};           // 0 outside, 1 centre, 2 spread
  CSXValueStateT<double> distanceFromParent{5, 5.0};  // millimetres
  CSXValueStateT<double> distanceBetweenSiblings{6, 8.0};
  CSXValueStateT<TSXRect<double>> margins{7, TSXRect<double>(5.0, 5.0, 5.0, 5.0)};
  // "Use Left margin to define all four margins"; it shares the image position's id.
  CSXValueStateT<bool> useLeftMargin{0, true};
  CSXValueStateT<int32_t> shape{8, 0};
  CSXValueStateT<int32_t> customPicture{9, -1};  // in the document's custom-picture store
  CSXValueStateT<double> padding{10, 1.0};
  CSXValueStateT<double> textWidth{11, 60.0};
};

class CLMFormatTopicDlgController : public CSXDialogController,
                                    public CSXValueStateListener,
                                    public ILMSelectionDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMFormatTopicDlgData* Data() const { return static_cast<CLMFormatTopicDlgData*>(GetData()); }

  // The load: the first selected topic drawing's values, with the listener off.
  void SetSelection(const std::vector<CSXDDrawing*>& selection, CLMIdeoraViewController* view);
  bool IsMainTopicSelected();
  void SetCustomPictures(CSXImageStore* store) { customPictures_ = store; }
  CSXImageStore* GetCustomPictures() const { return customPictures_; }
  void ResetToThemeDefault();
  void ApplyToCurrentLevel();
  const std::vector<CLMTopicDrawing*>& TopicDrawings() const { return topicDrawings_; }

  // The screen resolution the millimetres convert with; the application's by default.
  void SetDpiForTest(int32_t dpi) { dpiOverride_ = dpi; }

  void OnValueStateChanged(CSXBaseValueState* state, int32_t id) override;
  // ILMSelectionDialogController.
  void SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                       CLMIdeoraViewController* controller, CLMDocument* document) override;

 private:
  double Dpi() const;
  void ApplyValue(int32_t id);

  std::vector<CLMTopicDrawing*> topicDrawings_;
  CSXImageStore* customPictures_ = nullptr;
  CLMIdeoraViewController* viewController_ = nullptr;
  int32_t dpiOverride_ = 0;
  bool applying_ = false;
};

// The Shape page's lists. Entry 0-9 of the shape list and the shape code it stands for, for an
// ordinary topic and for the main topic; -2 for a code no entry shows.
int32_t LMShapeCodeOfEntry(int32_t entry, bool mainTopic);
int32_t LMShapeEntryOfCode(int32_t code, bool mainTopic);
// The line-style list shows values 5 and 6 the other way round, in both directions.
int32_t LMLineStyleSwap(int32_t value);

// The Alignments page: a new picture position moves the text alignment to the centre of the
// other axis when the picture crosses from beside the text to above or below it, or back.
int32_t LMAlignmentForPicturePosition(int32_t oldPosition, int32_t newPosition, int32_t alignment);
