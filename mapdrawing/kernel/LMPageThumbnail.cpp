#include "mapdrawing/kernel/LMPageThumbnail.h"

#include <memory>

#include "drawing/styles/CSXDStyle.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/text/CSXRichTextService.h"

namespace {

constexpr int32_t kThumbnailDrawMode = 2;

// A topic stands as its filled box, or as its border when it has no fill; a relation, whose
// bounds are mostly empty, not at all.
bool ColourOf(CSXDDrawing& drawing, TK_COLOR& colour) {
  if (SXDCast<CLMRelationDrawing>(&drawing)) return false;
  if (SXDCast<CLMTopicDrawing>(&drawing)) {
    CSXDStyle* style = drawing.GetStyle(false);
    if (style && style->ReadLong(SXDFillStyle) != 0) {
      colour = style->ReadColor(SXDFillColor);
      return true;
    }
  }
  return SXDLineColourOf(drawing, colour);
}

}  // namespace

bool LMDrawPageThumbnail(CLMIdeoraDrawManager& manager, TKBMContext& bitmap, const SXRectD& margins,
                         SXDThumbnailCounts* counts) {
  std::unique_ptr<ITKGraphics> g = bitmap.IsEmpty() ? nullptr : CreateBitmapGraphics(bitmap);
  CSXRichTextService* text = manager.GetRichTextService();
  if (!g || !text) return false;
  const int32_t kept = text->GetDrawMode();
  text->SetDrawMode(kThumbnailDrawMode);
  text->ClearBatch();
  const SXRectD target(0.0, 0.0, bitmap.GetWidth(), bitmap.GetHeight());
  const bool drawn =
      SXDRenderThumbnail(manager, *g, target, margins, kLMThumbnailDetail, &ColourOf, counts);
  if (drawn) {
    // The texts were collected in page units: they need the fit the drawings were drawn with.
    g->PushTransform();
    CSXDDrawManager::FitToTarget(*g, target, manager.GetKeptContentBounds(), margins);
    text->FlushBatch(*g);
    g->PopTransform();
  }
  text->SetDrawMode(kept);
  return drawn;
}
