#pragma once
// The one start-up of the map side: makes the model's managers known to the kernel set-ups,
// starts the graphics layer, hands the model its rich-text to plain-text conversion, registers
// the map side's texts and its clipboard formats. Repeated calls do nothing.

#include <cstdint>

void LMDocumentStartup();

// The clipboard formats of the map, in the order they are registered.
enum class ELMClipboardFormat : int32_t {
  kBranch,    // "CBF_LM_BRANCH": topics copied, cut and dragged
  kClipart,   // "CBF_LM_CLIPART": a clipart picture index
  kQSymbol,   // "CBF_LM_QSYMBOL": a quick-symbol number
  kText,      // "SX_UNICODE_STRING"
  kImage,     // "SX_IMAGE"
  kRichText,  // "SX_RTF_TEXT"
  kCount
};

// The id the clipboard format manager gave the format at start-up; 0 when it made none.
int32_t LMClipboardFormat(ELMClipboardFormat format);
