#include "dialogs/windows/LMWindowList.h"

SLMWindowList LMBuildWindowList(const std::vector<SLMDocumentView>& views, const void* active) {
  SLMWindowList list;
  const void* lastDocument = nullptr;
  const void* lastFrame = nullptr;
  for (const SLMDocumentView& view : views) {
    if (!view.frame) continue;
    // Within one document a view in the same window as the one before adds nothing.
    if (view.document == lastDocument && view.frame == lastFrame) continue;
    lastDocument = view.document;
    lastFrame = view.frame;
    if (view.frame == active) list.selected = list.frames.size();
    list.frames.push_back(view.frame);
    list.titles.push_back(view.title);
  }
  return list;
}
