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

struct SLMControllerLooks {
  std::unique_ptr<CLMTopicTextEditor> mapEditor;
  TKBMContext preview;
  bool previewStale = true;
  int32_t previewRenders = 0;
  CLMBackgroundPicture background;
};
