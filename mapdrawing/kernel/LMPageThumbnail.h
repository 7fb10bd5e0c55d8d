#pragma once
// The page thumbnail of a map: the whole page fitted into a small bitmap, the topics big enough
// to be seen there painted as on the map (their texts in the rich-text service's draw mode 2),
// the others summed into a coverage picture in the colour of their boxes (SXDRenderThumbnail).

#include "drawing/manager/SXDThumbnail.h"
#include "framework/core/TSXRect.h"

class CLMIdeoraDrawManager;
class TKBMContext;

// Below this many pixels across either way a drawing is summed, not painted: its text and
// buttons would not show.
constexpr double kLMThumbnailDetail = 3.0;

// Draws over what the bitmap holds; false, with nothing drawn, for an empty page or bitmap.
bool LMDrawPageThumbnail(CLMIdeoraDrawManager& manager, TKBMContext& bitmap, const SXRectD& margins,
                         SXDThumbnailCounts* counts = nullptr);
