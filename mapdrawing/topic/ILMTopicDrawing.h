#pragma once
// What the map view controller, the outline and the dialogs reach of a topic's drawing. The
// drawing's own interface is a base of the topic drawing, not of this one, so that the two
// never hold two copies of it; AsDrawing hands it out.

#include <cstdint>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"

class CSXDDrawing;
class CSXDStyle;
class CSXInplaceEditBaseData;
class CLMTopicDrawing;
class ILMBranchPos;

class ILMTopicDrawing {
 public:
  virtual void SetTopicOrigin(const TSXPoint<double>& point) = 0;
  // Measures the new text and lays the topic out again.
  virtual void SetText(const SXString& text) = 0;
  virtual const char16_t* GetText() = 0;
  virtual void SetEditMode(int32_t value) = 0;
  virtual void RefreshLayout() = 0;
  virtual void UpdateSymbolZones() = 0;
  virtual void UpdatePicture() = 0;
  virtual void ShowTaskNoteButton(bool show) = 0;
  virtual void ShowTaskInfoButton(bool show) = 0;
  virtual void ShowHyperlinkButton(bool show) = 0;
  virtual void ShowExpandButton(bool show) = 0;
  virtual void SetExpanded(bool expanded) = 0;
  virtual bool IsExpanded() const = 0;
  virtual void SetImageId(int32_t id) = 0;
  virtual int32_t GetPictureId() const = 0;
  virtual void SetShapePictureId(int32_t id) = 0;
  virtual int32_t GetShapePictureId() const = 0;
  virtual void SetParentDrawing(CSXDDrawing* parent) = 0;
  virtual void ShowRelations(bool show) = 0;
  virtual CSXDDrawing* AsDrawing() = 0;

 protected:
  ~ILMTopicDrawing() = default;
};

// The document's topic-size calculator: lays out number text, symbol strip, picture and text of
// a topic and answers its outer size.
class ILMTopicSizeCalculator {
 public:
  virtual ~ILMTopicSizeCalculator() = default;
  virtual TSXPoint<double> CalculatePositionSize(ILMBranchPos* position) = 0;
  // With a drawing the layout is stored in it, and the drawing's own text size is used.
  virtual TSXPoint<double> CalculateTopicSize(const SXString& text, CSXDStyle* style,
                                              CLMTopicDrawing* drawing) = 0;
  // A measurement the calculator can answer from what it measured before; false leaves the
  // measuring to the drawing's own rich-text service.
  virtual bool MeasureText(SXStringView text, double wrapWidth, TSXPoint<double>& size) {
    (void)text;
    (void)wrapWidth;
    (void)size;
    return false;
  }
  // What the in-place editor edits for the drawing's topic; null for none. `make` false only
  // looks for one already made (a topic's is made when first asked for).
  virtual CSXInplaceEditBaseData* TopicEditData(ILMTopicDrawing* drawing, bool make) {
    (void)drawing;
    (void)make;
    return nullptr;
  }
};
