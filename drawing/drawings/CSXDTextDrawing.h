#pragma once
// The text child of a drawing: it holds the text in its undoable snapshot (the text is not
// stored in files) and paints nothing itself; its owner draws the text with its style.

#include <memory>

#include "drawing/drawings/CSXDDrawing.h"
#include "framework/core/SXString.h"

class CSXDTextDrawingProp : public CSXDDrawingProp {
 public:
  SXString text;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDTextDrawing : public CSXDDrawing {
  SX_DECLARE_RTTI(CSXDTextDrawing)

 public:
  // Any of these bits of attribute 17 keeps an empty-box text drawing in the painting pass.
  static constexpr int32_t kPaintEmptyBoxMask = 0xF0000;

  using CSXDDrawing::CSXDDrawing;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDTextDrawingProp>();
  }
  // Both draw managers make no drawing for a bare tag, so a text drawing has no clone.
  CSXDDrawing* Clone() override;
  int32_t GetTextLength() override;
  // Zero-terminated; valid until the text changes.
  const char16_t* GetText() override;
  // Null empties the text; no bracket of its own.
  CSXDDrawing* SetText(const char16_t* text) override;
  bool NeedsPaint(const SXRectD* clip) override;
  void DrawContent(ITKGraphics&) override {}
  using CSXDDrawing::CopyFrom;
  void CopyFrom(CSXDTextDrawing& other);

 private:
  CSXDTextDrawingProp* TextFields() { return Prop<CSXDTextDrawingProp>(); }
  const CSXDTextDrawingProp* TextFields() const { return Prop<CSXDTextDrawingProp>(); }
};
