#pragma once
// What a page controller keeps for the looks of its page: the in-place editor of topic texts on
// the map, the page preview and the cached background picture. Only the controller's own
// sources include this.

#include <cstdint>
#include <memory>

#include "document/file/CLMTopicDataManager.h"
#include "mapedit/controller/CLMBackgroundPicture.h"
#include "mapedit/controller/CLMInPlaceEditor.h"
#include "view/graphics/TKBMContext.h"

using CLMTopicTextEditor = CSXRichTextInplaceEdit<CLLMTopicData>;

// What a topic text answers to the text-format queries. The toolbars and panes ask several
// times after each change; the answers depend on the text alone, which is loaded once.
struct SLMTextFormatAnswers {
  bool known = false;
  SXString text;
  SXString face;
  int32_t size = 0;
  int32_t effects = 0;
  int32_t color = 0;
  int32_t back = 0;
};

struct SLMControllerLooks {
  std::unique_ptr<CLMTopicTextEditor> mapEditor;
  TKBMContext preview;
  // The map's part of the preview, kept between renders with the preview itself (see
  // UpdatePagePreview).
  TKBMContext previewMap;
  bool previewStale = true;
  int32_t previewRenders = 0;
  CLMBackgroundPicture background;
  SLMTextFormatAnswers textFormat;
};
