#include "view/text/CSXPlainLineMeasure.h"

#include <QTextLine>
#include <algorithm>
#include <cmath>

#include "view/text/CSXRichTextService.h"
#include "view/text/IVTextHost.h"

namespace {

// Characters laid out alike in a document and in a lone layout. Breaks and separators make new
// lines or blocks in a document, a few private code points stand for frames and objects there,
// and right-to-left writing takes its direction from the block.
bool PlainLineChar(char16_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c >= 0x0590 && c <= 0x08FF) return false;  // Hebrew, Arabic, Syriac, Thaana, N'Ko
  if (c >= 0x200E && c <= 0x200F) return false;  // direction marks
  if (c >= 0x2028 && c <= 0x202E) return false;  // separators, embeddings and overrides
  if (c >= 0x2066 && c <= 0x2069) return false;  // isolates
  if (c >= 0xD800 && c <= 0xDFFF) return false;  // beyond the first plane
  if (c >= 0xFB1D && c <= 0xFEFF) return false;  // right-to-left forms, frame marks, BOM
  if (c == 0xFFFC) return false;                 // an object's place
  return true;
}

}  // namespace

CSXPlainLineMeasure::CSXPlainLineMeasure() {
  layout_.setFont(IVTextHost::DefaultFont());
  layout_.setTextOption(IVTextHost::DefaultTextOption());
  layout_.setCacheEnabled(false);
}

bool CSXPlainLineMeasure::Measure(SXStringView text, double wrapAt, double& width, double& height) {
  if (CSXRichTextService::IsRtfText(text)) return false;
  if (!std::all_of(text.begin(), text.end(), PlainLineChar)) return false;
  const int w = IVTextHost::LayoutWidth(std::ceil(wrapAt));
  if (w <= 0) return false;
  text_.resize(static_cast<qsizetype>(text.size()));
  std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(text_.data()));
  layout_.setText(text_);
  layout_.beginLayout();
  QTextLine line = layout_.createLine();
  if (!line.isValid()) {
    layout_.endLayout();
    return false;
  }
  line.setLineWidth(w);
  const bool wrapped = layout_.createLine().isValid();
  layout_.endLayout();
  if (wrapped) return false;
  // As the host rounds: the width fitted to the text, the line's height in whole pixels.
  const int fitWidth =
      static_cast<int>(std::ceil(std::min<double>(w, layout_.maximumWidth()) - 1e-6));
  // The host lays a text out again two pixels wider than that, and takes the height from there.
  if (IVTextHost::LayoutWidth(fitWidth + 2) > w) return false;
  const double tall = std::ceil(line.ascent() + line.descent() + line.leading());
  width = fitWidth;
  height = static_cast<int>(std::ceil(tall - 1e-6));
  return true;
}
