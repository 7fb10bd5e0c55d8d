#pragma once
// A framework view that lays out pictures as a scrollable grid of equal cells with optional
// captions: single or multiple selection, hover highlight, arrow keys, an insertion marker
// while an item is dragged inside the list, and a drag out of the list. It decides nothing
// about what a click means: every mouse, key, hover and drag event goes to its listeners as a
// CSXImageListNotificationMessage and the owner reacts.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/values/CSXImageStore.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKFont.h"
#include "view/views/CSXView.h"

class TKBMContext;

// Kind in the message id, the value in the parameter, the payload in the value. Kinds 8 and 11
// are questions: listeners write their answer into the message.
class CSXImageListNotificationMessage : public CSXNotificationMessage {
  SX_DECLARE_RTTI(CSXImageListNotificationMessage)

 public:
  enum Kind : int32_t {
    kDoubleClick = 0,
    kCurrentChanged = 1,
    kButtonDown = 2,
    kButtonUp = 3,
    kRightDown = 4,
    kRightUp = 5,
    kKeyDown = 6,
    kKeyUp = 7,
    kDragRequest = 8,
    kHoverItem = 9,
    kHoverNone = 10,
    kMayDrag = 11,
  };
  CSXImageListNotificationMessage(int32_t kind, int32_t value, intptr_t payload,
                                  CSXBroadcaster* sender)
      : CSXNotificationMessage(kind, value, payload, sender) {}
};

class CLLImageListItem {
 public:
  int32_t GetPictureId() const { return pictureId_; }
  void SetPictureId(int32_t id) { pictureId_ = id; }
  void SetText(const SXString& caption) { caption_ = caption; }
  const SXString& GetText() const { return caption_; }
  void SetFittedCaption(const SXString& caption, double width) {
    fitted_ = caption;
    fittedWidth_ = width;
  }
  const SXString& GetFittedCaption() const { return fitted_; }
  double GetFittedWidth() const { return fittedWidth_; }

 private:
  int32_t pictureId_ = -1;
  SXString caption_;
  double fittedWidth_ = -1.0;
  SXString fitted_;
};

class CLLImageListControl : public CSXView {
  SX_DECLARE_RTTI(CLLImageListControl)

 public:
  static constexpr double kCaptionHeight = 10.0;

  CLLImageListControl();
  ~CLLImageListControl() override;

  void SetImageStore(CSXImageStore* store) { store_ = store; }
  CSXImageStore* GetImageStore() const { return store_; }
  CLLImageListItem* AddItem(int32_t index, ISXPicture* picture, const SXString& caption);
  void SetItems(CSXImageStore* store);
  void RemoveItem(int32_t index);
  void RemoveAllItems();
  CLLImageListItem* GetItem(int32_t index) const;
  int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()); }
  // Moves an item with its picture and caption (the page list reorders its thumbnails).
  void MoveItem(int32_t from, int32_t to);

  void SetCurrent(int32_t index);
  int32_t GetCurrent() const { return current_; }
  void ToggleSelection(int32_t index);
  void ClearSelection();
  const std::vector<int32_t>& GetSelection() const { return selected_; }
  bool IsSelected(int32_t index) const;

  void SetPictureSize(double width, double height) {
    pictureWidth = width;
    pictureHeight = height;
  }
  void UpdateExtent();
  int32_t HitTest(const SXPointD& p) const;
  SXRectD GetItemRect(int32_t index) const;
  SXRectD GetCaptionRect(int32_t index) const;
  void InvalidateItem(int32_t index);
  void EnsureVisible(const SXRectD& rect);

  int32_t GetColumns() const { return columns_; }
  int32_t GetRows() const { return rows_; }
  double GetCellWidth() const { return cellWidth_; }
  double GetCellHeight() const { return cellHeight_; }
  int32_t GetHoverIndex() const { return hover_; }
  bool IsReordering() const { return reordering_; }
  // The formats the last drag offered, in order (tests and the page list read it).
  const std::vector<int32_t>& GetLastDragFormats() const { return lastDragFormats_; }
  // Fits a caption into a width: the characters that fit, cut with "..." (never a negative
  // count when only a few fit).
  static SXString FitCaption(const SXString& caption, const std::vector<double>& widths,
                             double available, double* width);

  // ---- configuration, set by the owner
  double pictureWidth = 200.0;
  double pictureHeight = 100.0;
  int32_t orientation = 0;  // 0 column-major, 1 row-major
  bool fitPictures = true;
  double leftMargin = 10.0;
  double topMargin = 10.0;
  double horizontalInset = 5.0;
  double verticalInset = 5.0;
  double horizontalSpacing = 10.0;
  double verticalSpacing = 10.0;
  bool multipleSelection = false;
  bool ignoreEmptyClicks = false;
  bool showCaptions = true;
  bool hoverHighlight = false;
  bool reorderMarker = false;
  CTKBrush selectionBrush;
  CTKFont captionFont;

  // ---- view facets
  void Draw(ITKGraphics* graphics, const SXRectD& rect) override;
  bool OnMouseLeave(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnMouseMove(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnLButtonDblClk(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnLButtonDown(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnLButtonUp(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnRButtonDown(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnRButtonUp(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnKeyDown(int32_t keyCode, int32_t modifiers) override;
  bool OnKeyUp(int32_t keyCode, int32_t modifiers) override;
  TKBMContext* GetDragImage() override;
  const void* GetDragData(int32_t* size) override;
  void OnViewSize(double, double) override { UpdateExtent(); }

 private:
  // Answers the message after the broadcast (questions carry their answer back).
  CSXImageListNotificationMessage Send(int32_t kind, int32_t value, intptr_t payload);
  void IndexToCell(int32_t index, int32_t& column, int32_t& row) const;
  int32_t CellToIndex(int32_t column, int32_t row) const;
  SXRectD CellRect(int32_t column, int32_t row) const;
  void FitItemCaption(ITKGraphics* graphics, CLLImageListItem& item);
  void DrawMarker(ITKGraphics* graphics, const SXRectD& item);
  void StartDrag();

  CSXImageStore* store_ = nullptr;
  std::vector<std::unique_ptr<CLLImageListItem>> items_;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  double cellWidth_ = 0.0;
  double cellHeight_ = 0.0;
  double extraWidth_ = 0.0;
  double extraHeight_ = 0.0;
  int32_t current_ = -1;
  std::vector<int32_t> selected_;
  int32_t hover_ = -1;
  bool reordering_ = false;
  int32_t drop_ = -1;
  bool buttonDown_ = false;
  int32_t pressed_ = -1;
  std::unique_ptr<TKBMContext> dragPicture_;
  int32_t dragValue_ = -1;
  bool dragAllowed_ = true;
  bool dragging_ = false;
  std::vector<int32_t> lastDragFormats_;
};
