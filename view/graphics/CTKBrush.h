#pragma once
// Fill values: solid, hatch, linear gradient and two-colour 8 x 8 pattern brushes, and the
// numbered fill styles that styles and dialogs store.

#include <cstdint>

#include "framework/core/TSXRect.h"
#include "view/graphics/TKColor.h"

class ITKGraphics;

enum TKBrushKind : int32_t {
  TKBrushNone = 0,
  TKBrushSolid = 1,
  TKBrushHatch = 2,
  TKBrushLinearGradient = 3,
  TKBrushPattern = 5,
};

class CTKBrush {
 public:
  // Solid, default colour on a white background.
  CTKBrush();
  CTKBrush(int32_t kind, const TK_COLOR& foreground, const TK_COLOR& background);
  // Both colours as Windows colours with alpha in the top byte.
  CTKBrush(int32_t kind, uint32_t foreground, uint32_t background);
  // Linear gradient from the foreground at the start to the background at the end.
  CTKBrush(const SXPointD& start, const SXPointD& end, const TK_COLOR& foreground,
           const TK_COLOR& background);
  // Pattern of eight 32-bit rows (low byte used, most significant bit leftmost); not owned.
  CTKBrush(const uint32_t* pattern, const SXPointD& size, const TK_COLOR& foreground,
           const TK_COLOR& background);
  CTKBrush(const CTKBrush&) = default;
  CTKBrush& operator=(const CTKBrush&) = default;
  virtual ~CTKBrush() = default;

  TK_COLOR foreground;
  TK_COLOR background;
  int32_t kind = TKBrushSolid;
  int32_t hatchIndex = 0;
  double startX = 0.0;
  double startY = 0.0;
  double endX = 0.0;
  double endY = 0.0;
  const uint32_t* pattern = nullptr;
  double patternWidth = 0.0;
  double patternHeight = 0.0;
};

// Numbered fill styles: 0 none, 1 solid, 2-38 patterns, 39-42 gradients across the rectangle.
inline constexpr int kTKFirstPatternFillStyle = 2;
inline constexpr int kTKPatternCount = 37;
inline constexpr int kTKLastFillStyle = 42;

// The eight widened rows of built-in pattern `index` (0-36); null outside the table.
const uint32_t* TKPatternRows(int index);

// The brush of a fill style; the rectangle is only needed by the gradients.
void MakeHatchOrGradientBrush(CTKBrush& out, int fillStyle, const TK_COLOR& foreground,
                              const TK_COLOR& background, const SXRectD* rect);

// Preview of a fill style clipped to the rectangle; colours as Windows colours with alpha.
void DrawFillSample(ITKGraphics& g, const SXRectD& rect, int fillStyle, uint32_t foreground,
                    uint32_t background);
