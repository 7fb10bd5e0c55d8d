#pragma once
// What the map canvas and the outline of a page accept from a drag, how the map shows where a
// dragged picture or symbol would land, and what a drag that starts on the map carries. The
// page's controller owns one and hands it to both views.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"
#include "view/views/ISXView.h"

class CLMIdeoraViewController;
class CLMTopicDrawing;
class CSXView;
class TKBMContext;

class CLMControllerDragDrop : public ISXDragNDropDelegate {
 public:
  explicit CLMControllerDragDrop(CLMIdeoraViewController& controller) : controller_(controller) {}
  ~CLMControllerDragDrop() override;
  CLMControllerDragDrop(const CLMControllerDragDrop&) = delete;
  CLMControllerDragDrop& operator=(const CLMControllerDragDrop&) = delete;
  // Becomes the drag-and-drop delegate of the views (each may be null).
  void Install(CSXView* map, CSXView* outline);

  int32_t GetDropFormat(const int32_t* formats, int32_t count, ISXView* view) override;
  bool OnDragEnter(const int32_t* formats, int32_t count, double x, double y,
                   ISXView* view) override;
  bool OnDragOver(double x, double y, ISXView* view) override;
  void OnDragLeave() override { ClearDragFeedback(); }
  bool OnDropBegin(const int32_t* formats, int32_t count, double x, double y,
                   ISXView* view) override;
  void OnDragReserved6(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void OnDropText(const SXString& text, double x, double y, ISXView* view) override;
  void OnDropImage(TKBMContext* image, double x, double y, ISXView* view) override;
  void OnDropData(const void* data, int32_t size, int32_t format, double x, double y,
                  ISXView* view) override;
  bool OnDragReserved10() override { return false; }
  bool GetDragText(SXString& text) override;
  TKBMContext* GetDragImage() override;
  const void* GetDragData(int32_t* size) override;
  bool OnDragReenter() override { return true; }

  void ClearDragFeedback();
  // Starts a drag of the map's selection with its record, text and picture; the platform drag's
  // answer, 0 when nothing was dragged.
  int32_t StartSelectionDrag();
  // The paste availability for the view: the map takes all six formats, the outline text.
  bool CanPaste(ISXView* view);
  CLMTopicDrawing* GetDropTarget() const { return dropTarget_; }
  bool IsMapDropActive() const { return mapDropActive_; }

 private:
  bool IsMap(ISXView* view) const;
  bool IsOutline(ISXView* view) const;
  void Unhighlight();

  CLMIdeoraViewController& controller_;
  CSXView* installedMap_ = nullptr;
  CSXView* installedOutline_ = nullptr;
  bool dragSourceActive_ = false;
  SXString draggedText_;
  std::unique_ptr<TKBMContext> draggedPicture_;
  std::vector<uint8_t> draggedBytes_;
  bool mapDropActive_ = false;
  CLMTopicDrawing* dropTarget_ = nullptr;
  bool symbolDrop_ = false;
  bool pictureDrop_ = true;
  bool outlineAccepts_ = true;
};
