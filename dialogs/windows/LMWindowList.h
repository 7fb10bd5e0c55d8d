#pragma once
// Window > Windows: the list of document windows by name. The views of every document are walked
// in order; each view's window is listed once per run of views that share it, so a document shown
// in two windows is listed twice and the map and outline panes of one window once.

#include <cstddef>
#include <string>
#include <vector>

struct SLMDocumentView {
  const void* document;
  const void* frame;  // the window the view sits in
  std::u16string title;
};

struct SLMWindowList {
  std::vector<const void*> frames;
  std::vector<std::u16string> titles;
  size_t selected = 0;  // the active window's entry, 0 when it is not listed
};

SLMWindowList LMBuildWindowList(const std::vector<SLMDocumentView>& views, const void* active);
