#pragma once
// While a CLMChildAnchorsOnce stands on this thread, a parent topic's style values and centre
// are read once for all the lines of its sub-topics, and the anchor of a sub-topic's line at the
// sub-topic, once its parent's spread has measured it, is taken from that measure: a batch that
// lays every line of a page read the parent's style for each of its lines and measured every
// sub-topic's anchor twice. No topic may move, resize, change its style or its parent while one
// stands.

#include <cstddef>

#include "framework/core/TSXRect.h"

class CLMTopicDrawing;

class CLMChildAnchorsOnce {
 public:
  // Room for the lines of this many sub-topics, whose anchors are kept.
  explicit CLMChildAnchorsOnce(size_t lines = 0);
  ~CLMChildAnchorsOnce();
  CLMChildAnchorsOnce(const CLMChildAnchorsOnce&) = delete;
  CLMChildAnchorsOnce& operator=(const CLMChildAnchorsOnce&) = delete;
};

// Where a sub-topic stood, placed, when its parent's spread measured it under the scope that
// stands; false when that was not kept (see CLMTopicDrawing::UpdateChildSpread).
bool LMKeptPlacedOrigin(const CLMTopicDrawing* child, SXPointD& at);
