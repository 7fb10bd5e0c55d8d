#pragma once
// The player of display lists: paints each shape of a list onto a drawing interface, taking the
// pen, brushes and font from the shape's attribute records or, where the list gives none, from
// its owner (a vector drawing takes them from its style).

#include <cstdint>
#include <optional>

#include "drawing/vector/CSXDVectorFormat.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKFont.h"
#include "view/graphics/TKPen.h"

class ITKGraphics;

// What one painting carries from shape to shape; it starts empty for every painting.
struct VFPlayState {
  std::optional<TK_PEN> pen;
  std::optional<CTKBrush> brush;
  std::optional<CTKBrush> shadowBrush;
  std::optional<CTKBrush> textBrush;
  std::optional<CTKFont> font;
  std::optional<SXPointD> currentPoint;
  int32_t textFlags = 0;
  double shadowAngle = 0.0;  // radians
  double shadowDistance = 0.0;
  // The fill style of the current brush.
  int32_t fillStyle = 0;
};

// The owner's pen, brushes and font for shapes whose list sets none.
class ISXDVectorPlayDefaults {
 public:
  virtual ~ISXDVectorPlayDefaults() = default;
  virtual TK_PEN DefaultPen() = 0;
  virtual CTKBrush DefaultBrush() = 0;
  virtual CTKFont DefaultFont() = 0;
  virtual CTKBrush DefaultTextBrush() = 0;
  // Also sets the shadow angle and distance of the state.
  virtual CTKBrush DefaultShadowBrush(VFPlayState& state) = 0;
  // Pictures drawn on a white ground first (printing with an option of the application).
  virtual bool WantsOpaquePictureGround() { return false; }
};

// Defaults for a list shown on its own: a black line of width 1, white fill, black text in the
// kernel's default font, no shadow.
class CSXDPlainVectorDefaults : public ISXDVectorPlayDefaults {
 public:
  TK_PEN DefaultPen() override;
  CTKBrush DefaultBrush() override;
  CTKFont DefaultFont() override;
  CTKBrush DefaultTextBrush() override;
  CTKBrush DefaultShadowBrush(VFPlayState& state) override;
};

class CSXDVectorPlayer {
 public:
  // pi / 4 as the shadow offset uses it.
  static constexpr double kQuarterPi = 0.7853981633974483;
  static constexpr double kRadToDeg = 57.29577951309;
  // The height of a text box that has no height limit.
  static constexpr double kUnboundedTextHeight = 100000.0;

  CSXDVectorPlayer(CSXDVectorFormat& list, ISXDVectorPlayDefaults& defaults);

  // Every shape in order, with a fresh play state.
  void PlayAll(ITKGraphics& g);
  void DrawShape(ITKGraphics& g, const SXDVectorSpan& shape);
  void DrawGeometryShape(ITKGraphics& g, const SXDVectorSpan& shape);
  void DrawTextShape(ITKGraphics& g, const SXDVectorSpan& shape);
  void DrawRasterShape(ITKGraphics& g, const SXDVectorSpan& shape);
  // The attribute records right after the shape's first record; returns the index of the
  // first record that is not one.
  size_t ApplyShapeAttributes(const SXDVectorSpan& shape);
  VFPlayState& State() { return state_; }

  static SXPointD ShadowOffset(double distance, double angle);

 private:
  TK_PEN& Pen();
  CTKBrush& Brush();
  CTKBrush& ShadowBrush();
  CTKBrush& TextBrush();
  CTKFont& Font();

  CSXDVectorFormat& list_;
  ISXDVectorPlayDefaults& defaults_;
  VFPlayState state_;
};

// Plays the list stretched into the target rectangle: the list's size, or the right and bottom
// of its content when it has none, maps onto the target. Nothing for an empty list or target.
void SXDPlayVectorInto(ITKGraphics& g, CSXDVectorFormat& list, const SXRectD& target,
                       ISXDVectorPlayDefaults* defaults = nullptr);
