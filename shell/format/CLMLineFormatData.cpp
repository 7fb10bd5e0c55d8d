/*
 * Holds the current line and fill format and reports changes to it. Each setter stores its value
 * and calls Changed, which passes the whole set to onChanged, even when the value is the same as
 * before. GetLineFormatData returns one shared instance.
 */
#include "shell/format/CLMLineFormatData.h"

void CLMLineFormatData::SetLineColor(uint32_t rgb) {
  // Keeps the stored top byte: 0xFF112233 set to 0x00445566 gives 0xFF445566.
  values_.lineColor = (values_.lineColor & 0xFF000000u) | (rgb & 0x00FFFFFFu);
  Changed();
}

void CLMLineFormatData::SetFillColor(uint32_t rgb) {
  values_.fillColor = (values_.fillColor & 0xFF000000u) | (rgb & 0x00FFFFFFu);
  Changed();
}

void CLMLineFormatData::SetLineWeight(int32_t index) {
  values_.lineWeight = index;
  Changed();
}

void CLMLineFormatData::SetLineStyle(int32_t index) {
  values_.lineStyle = index;
  Changed();
}

void CLMLineFormatData::SetFillPattern(int32_t index) {
  values_.fillPattern = index;
  Changed();
}

void CLMLineFormatData::SetLineEnds(int32_t start, int32_t finish) {
  values_.startEnd = start;
  values_.finishEnd = finish;
  Changed();
}

void CLMLineFormatData::Changed() {
  if (onChanged) onChanged(values_);
}

CLMLineFormatData& GetLineFormatData() {
  static CLMLineFormatData data;
  return data;
}
