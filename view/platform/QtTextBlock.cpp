/*
 * Breaks text into lines once, in the constructor, and answers later width, fit and draw calls
 * from the finished QTextLayout. Lines sit at multiples of the font's line spacing, so heights
 * here are a line count times that spacing. Horizontal and vertical alignment are worked out while
 * drawing and are not part of the layout.
 */
#include "view/platform/QtTextBlock.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "view/graphics/ITKGraphics.h"

namespace {

constexpr double kUnbounded = 1.0e7;

QTextOption MakeOption(double wrapWidth, int flags) {
  QTextOption opt;
  opt.setWrapMode((wrapWidth > 0.0 && !(flags & TKFormatNoWrap))
                      ? QTextOption::WrapAtWordBoundaryOrAnywhere
                      : QTextOption::NoWrap);
  QTextOption::Flags f;
  if (flags & TKFormatMeasureTrailingSpaces) f |= QTextOption::IncludeTrailingSpaces;
  opt.setFlags(f);
  opt.setTextDirection((flags & TKFormatRightToLeft) ? Qt::RightToLeft : Qt::LeftToRight);
  // AlignAbsolute stops Qt from mirroring AlignLeft for right-to-left text. Without it such lines
  // would move to the far end of the layout width, which is 1.0e7 on unwrapped lines, and Draw's
  // own offsets would be wrong.
  opt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  opt.setUseDesignMetrics(true);
  return opt;
}

}  // namespace

QString ToLayoutText(const QString& text) {
  QString out = text;
  // The pair has to go first: replacing the single characters before it would turn one CR LF into
  // two line breaks.
  out.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  out.replace(QLatin1Char('\r'), QChar::LineSeparator);
  out.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return out;
}

QPaintDevice* ScreenMeasureDevice() {
  static QImage device = [] {
    QImage img(1, 1, QImage::Format_ARGB32);
    // 3780 dots per metre times 0.0254 is about 96 dots per inch.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    return img;
  }();
  return &device;
}

QtTextBlock::QtTextBlock(const QString& text, const QFont& font, QPaintDevice* device,
                         double wrapWidth, int flags)
    : layout_(std::make_unique<QTextLayout>(ToLayoutText(text), font, device)),
      trailingSpaces_((flags & TKFormatMeasureTrailingSpaces) != 0) {
  const QFontMetricsF fm(font, device);
  lineHeight_ = fm.lineSpacing();
  ascent_ = fm.ascent();
  layout_->setTextOption(MakeOption(wrapWidth, flags));
  layout_->setCacheEnabled(true);
  layout_->beginLayout();
  // Without wrapping a line still needs a finite width, so it gets one too large for ordinary text
  // to reach; explicit separators still end lines.
  const double width = (wrapWidth > 0.0 && !(flags & TKFormatNoWrap)) ? wrapWidth : kUnbounded;
  for (;;) {
    QTextLine line = layout_->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0.0, lineCount_ * lineHeight_));
    ++lineCount_;
  }
  layout_->endLayout();
}

double QtTextBlock::LineWidth(int i) const {
  if (i < 0 || i >= lineCount_) return 0.0;
  const QTextLine line = layout_->lineAt(i);
  if (trailingSpaces_) return line.naturalTextWidth();
  // Trailing white space takes no room unless asked for.
  const QString& text = layout_->text();
  int end = line.textStart() + line.textLength();
  while (end > line.textStart() && text.at(end - 1).isSpace()) --end;
  if (end == line.textStart()) return 0.0;
  // In right-to-left text the end of the line has the smaller x, hence the absolute value.
  return std::abs(line.cursorToX(end) - line.cursorToX(line.textStart()));
}

int QtTextBlock::LinesFitting(double boxHeight) const {
  // Written as a negation so that a NaN height also yields all lines. With a line height of 15, a
  // box of 45 holds 3 lines and one of 44 holds 2.
  if (!(boxHeight > 0.0) || lineHeight_ <= 0.0) return lineCount_;
  // A hair of slack so that a box computed as n line heights holds n lines.
  const double fit = std::floor(boxHeight / lineHeight_ + 1e-9);
  // Compared as doubles: a huge box would not fit an int.
  return fit >= lineCount_ ? lineCount_ : static_cast<int>(fit);
}

double QtTextBlock::WidestOf(int n) const {
  double w = 0.0;
  for (int i = 0; i < std::min(n, lineCount_); ++i) w = std::max(w, LineWidth(i));
  return w;
}

void QtTextBlock::Draw(QPainter& p, double x, double y, double boxWidth, double boxHeight, int n,
                       int hAlign, int vAlign) const {
  n = std::min(n, lineCount_);
  double dy = 0.0;
  if (boxHeight > 0.0) {
    // Two lines of 15 in a box of 50, centred, start at (50 - 30) / 2 = 10. Text taller than the
    // box gives a negative offset and sticks out above it.
    const double used = n * lineHeight_;
    if (vAlign == 1) dy = (boxHeight - used) / 2.0;
    if (vAlign == 2) dy = boxHeight - used;
  }
  for (int i = 0; i < n; ++i) {
    const QTextLine line = layout_->lineAt(i);
    double dx = 0.0;
    if (boxWidth > 0.0) {
      const double w = LineWidth(i);
      if (hAlign == 1) dx = (boxWidth - w) / 2.0;
      if (hAlign == 2) dx = boxWidth - w;
    }
    // Each line adds the position set in the constructor, so dy is the same for all of them.
    line.draw(&p, QPointF(x + dx, y + dy));
  }
}

double QtTextBlock::SingleLineWidth(const QString& text, const QFont& font, QPaintDevice* device,
                                    int flags) {
  // The text may still contain line breaks; the result is then the width of its widest line.
  QtTextBlock block(text, font, device, 0.0, flags | TKFormatNoWrap);
  return block.WidestOf(block.LineCount());
}
