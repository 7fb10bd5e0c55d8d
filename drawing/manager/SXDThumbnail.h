#pragma once
// A picture of a whole page at a scale where most drawings are smaller than a pixel: a page
// thumbnail. The page is fitted into the target as CSXDDrawManager::RenderInto fits it, but a
// top-level drawing narrower or lower than `detail` pixels there is not painted: the pixels its
// bounds cover (one at least) are summed, in the colour that stands for it, into one coverage
// picture laid under the drawings that are painted. Painting every drawing of a large page
// costs seconds and leaves the picture blank, each drawing being far below a pixel. Where the
// page's index of places can be asked, a subtree of placement below a pixel is summed as one
// rectangle without a look at its drawings, so the picture costs about what it can show; the
// drawings big enough to be seen are painted, no more of them than the picture can show side by
// side.

#include <cstddef>
#include <functional>

#include "framework/core/TSXRect.h"
#include "view/graphics/TKColor.h"

class CSXDDrawManager;
class CSXDDrawing;
class ITKGraphics;

// The colour that stands for a drawing too small to paint; false leaves the drawing out.
using SXDThumbnailColour = std::function<bool(CSXDDrawing& drawing, TK_COLOR& colour)>;

// The line colour of the drawing's style; false without a style.
bool SXDLineColourOf(CSXDDrawing& drawing, TK_COLOR& colour);

struct SXDThumbnailCounts {
  size_t painted = 0;   // top-level drawings painted as themselves
  size_t summed = 0;    // top-level drawings summed into the coverage picture
  size_t subtrees = 0;  // subtrees of placement below a pixel summed as one
};

// Draws the page's content bounds into the target pixel rectangle of the graphics, inside the
// margins. False, with nothing drawn, for a page without content. The caller paints the
// background first; texts the painted drawings hand to a batching text service are drawn by
// the caller under the same fit (CSXDDrawManager::FitToTarget with the content bounds).
bool SXDRenderThumbnail(CSXDDrawManager& manager, ITKGraphics& graphics, const SXRectD& target,
                        const SXRectD& margins, double detail, const SXDThumbnailColour& colourOf,
                        SXDThumbnailCounts* counts = nullptr);
