#pragma once
// Drawing helpers of the grid shared by the view, the mouse states and the outline.

#include <cstdint>

#include "framework/core/TSXRect.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/TKPen.h"

class CSXGridControlCell;
class ITKGraphics;

// The default line and fill of the program's drawing defaults (translucent blue-grey).
const TK_PEN& SXGridDefaultPen();
const CTKBrush& SXGridDefaultBrush();
// The header look: state 4 normal, 5 pressed (the focus cell), 7 hot (selected).
void SXGridDrawHeaderLook(ITKGraphics& graphics, const SXRectD& rect, int32_t state);
// The text flags of a cell's alignments (bits 16-17 across, 18-19 down).
int32_t SXGridTextFlags(const CSXGridControlCell& cell);
