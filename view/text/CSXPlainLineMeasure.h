#pragma once
// Measures a plain topic text that stays on one line as the text host measures it, without
// loading it into a text document: the same font, text option and line layout, the same
// rounding. Most topics are such texts, and the document's own bookkeeping costs several times
// their layout. A text this cannot answer for exactly (RTF, more than one line, a line so near
// the width that the host lays it out again wider, characters the document treats apart) is
// refused, and the caller measures it through the host.

#include <QString>
#include <QTextLayout>

#include "framework/core/SXString.h"

class CSXPlainLineMeasure {
 public:
  CSXPlainLineMeasure();
  CSXPlainLineMeasure(const CSXPlainLineMeasure&) = delete;
  CSXPlainLineMeasure& operator=(const CSXPlainLineMeasure&) = delete;

  // The size the host gives for `text` wrapped at `wrapAt`; false when the text is not one this
  // measures (the sizes are then untouched).
  bool Measure(SXStringView text, double wrapAt, double& width, double& height);

 private:
  QTextLayout layout_;
  QString text_;
};
