#pragma once
// The arithmetic of a topic's size: where number text, quick-symbol strip, picture and text sit
// inside the box, and how large the shape makes the topic around them.

#include <cstdint>

#include "framework/core/TSXRect.h"

class CSXDStyle;

// The style values the size reads; the defaults are those of a topic without a style.
struct LMTopicStyleValues {
  TSXRect<double> margins{20.0, 20.0, 20.0, 20.0};  // left, top, right, bottom
  double gap = 5.0;
  int32_t picturePosition = 0;  // 0 left, 1 right, 2 above, 3 below the text
  int32_t alignment = 4;        // 0 top, 1 centre, 2 bottom; 3 left, 4 centre, 5 right
  int32_t shape = 2;
};

// The four parts' sizes: number text, symbol strip, picture, text.
struct LMTopicParts {
  TSXPoint<double> number;
  TSXPoint<double> symbols;
  TSXPoint<double> picture;
  TSXPoint<double> text;
};

struct LMTopicLayout {
  TSXPoint<double> outer;
  TSXRect<double> content;
  // Relative to the content rectangle's top-left.
  TSXPoint<double> numberAt;
  TSXPoint<double> symbolsAt;
  TSXPoint<double> pictureAt;
  TSXPoint<double> textAt;
};

// The values of a style (attributes 285, 289 to 292), or the no-style values for null.
LMTopicStyleValues LMReadTopicStyle(CSXDStyle* style);
LMTopicLayout LMLayoutTopic(const LMTopicParts& parts, const LMTopicStyleValues& style);
// A strip of n symbols of the given size, 2 apart; empty for none.
TSXPoint<double> LMSymbolStripSize(int32_t count, double width, double height);
