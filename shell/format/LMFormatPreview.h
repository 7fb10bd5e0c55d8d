#pragma once
// Painters of the sample cells of the format pickers (line styles, line weights, line ends,
// fills, shapes, alignments) and of the Format toolbar's line and fill popups. Each paints one
// cell, a rectangle in the target's pixels, and makes its fonts, pens and pictures per call.

#include <cstdint>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"

class ITKGraphics;
class TKBMContext;

namespace lmpreview {
// Text format flags: horizontal alignment in bits 16-17, vertical in bits 18-19.
inline constexpr int32_t kCentredAtTop = 0x10000;
inline constexpr int32_t kLeftCentredVertically = 0x40000;
// Captions of the framework's strings.
inline constexpr int32_t kNoArrowsText = 6;
inline constexpr int32_t kNoFillText = 7;
inline constexpr int32_t kNoLineText = 25;
// Line-end pictures: start arrows of kinds 1-5, end arrows of kinds 1-5, and both ends; the
// four both-ends pictures show, in order, the kinds the Format toolbar's entries set (1, 5, 2
// and 4), so each preview depicts what its entry does.
inline constexpr int32_t kStartArrowBase = 32957;
inline constexpr int32_t kEndArrowBase = 32962;
inline constexpr int32_t kBothEndsBase = 32967;
inline constexpr int32_t kPreviewPictureWidth = 60;
inline constexpr int32_t kPreviewPictureHeight = 14;

// The program's preview pictures by resource id; false (and an empty picture) when unknown.
bool LoadPreviewPicture(int32_t id, TKBMContext& out);
// The left edge of a shape's caption: 50 pixels at 96 dots per inch, scaled otherwise.
double CaptionLeft(double left, int dpi);
// The pen width of a line-weight sample: width x 384 / 318, at least 1.
int32_t LineWidthPixels(int32_t width);

void DrawPreviewCaption(ITKGraphics& g, const SXRectD& cell, const SXString& text, double size,
                        int32_t flags);
void DrawTextPreview(ITKGraphics& g, const SXRectD& cell, int32_t index, int32_t bitmapBase,
                     int32_t stringBase, double offsetX, double offsetY);
void DrawLinePreview(ITKGraphics& g, const SXRectD& cell, int32_t lineStyle, double captionSize);
void DrawPicturePreview(ITKGraphics& g, const SXRectD& cell, int32_t kind, bool start,
                        bool alternate);
void DrawFillPreview(ITKGraphics& g, const SXRectD& cell, int32_t fillStyle, uint32_t first,
                     uint32_t second, double captionSize);
void DrawLineWidthSample(ITKGraphics& g, const SXRectD& cell, int32_t width);
// state: 1 selected, 0x1000 the edit part of a combo box (never shown as selected).
void DrawSelectionFrame(ITKGraphics& g, uint32_t state, const SXRectD& cell);
// The alignment picker's cell: its picture centred in the client rectangle, framed.
void DrawAlignmentCell(ITKGraphics& g, const SXRectD& client, int32_t bitmapId, bool selected,
                       double inset);
}  // namespace lmpreview
