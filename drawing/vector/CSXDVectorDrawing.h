#pragma once
// A drawing whose content is a recorded display list instead of child shapes: clip-art, pasted
// and inserted pictures and the vector content of older documents. Its painting plays the list,
// a new size rescales the list, and its extent comes from the content.

#include <memory>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/vector/CSXDVectorFormat.h"
#include "drawing/vector/CSXDVectorOutlines.h"
#include "drawing/vector/CSXDVectorPlayer.h"

// The display list is not part of the snapshot: undo restores the size, and the list follows.
class CSXDVectorDrawingProp : public CSXDDrawingProp {};

class CSXDVectorDrawing : public CSXDVectorFormat,
                          public CSXDDrawing,
                          public ISXDVectorPlayDefaults {
  SX_DECLARE_RTTI(CSXDVectorDrawing)

 public:
  explicit CSXDVectorDrawing(CSXDContextBase* context);
  ~CSXDVectorDrawing() override;

  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDVectorDrawingProp>();
  }
  // The drawing record, then the display-list record.
  void Serialize(CSXArch& ar) override;

  // ---- recording
  // Opens the recorder and an update batch of the draw manager.
  void BeginRecording();
  // Closes what is open, sizes the drawing to its content and closes the batch.
  void EndRecording();

  // ---- size and content
  void SetSize(const SXPointD& size) override { FitToSize(size); }
  // Sets the drawing's size and scales the records by the change.
  void FitToSize(const SXPointD& size);
  void RebuildOutlines();
  // The content's extent in the drawing's own coordinates, with (0, 0) in it.
  SXRectD GetContentBounds();
  void OnStateChanged(int kind) override;

  // ---- drawing operations
  void CollectInRect(SXDZoneList& out, const SXRectD& rect) override;
  CSXDActiveZone* HitTest(const SXPointD& point) override;
  void ReconnectListeners(CSXListener* listener) override;
  using CSXDDrawing::CopyFrom;
  void CopyFrom(CSXDDrawing& other) override;
  void DrawContent(ITKGraphics& g) override;
  void AdjustBounds(SXRectD& bounds) override;

  // ---- what the player takes from the style
  TK_PEN DefaultPen() override;
  CTKBrush DefaultBrush() override;
  CTKFont DefaultFont() override;
  CTKBrush DefaultTextBrush() override;
  CTKBrush DefaultShadowBrush(VFPlayState& state) override;
  bool WantsOpaquePictureGround() override;

  // ARGB of the selection frame's fill.
  static constexpr uint8_t kFrameAlpha = 48;

 private:
  SXRectD StyleBox() const;
  // Brings the list to the zone size after the size changed without a refit (undo, redo).
  void FollowZoneSize();

  CSXDVectorOutlines outlines_;
  bool recordingBatch_ = false;
};
