#include "view/text/CSXRunLineLayout.h"

#include <QPainter>
#include <QRectF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

enum class Kind { Word, Space, Tab, Break };

Kind KindOf(QChar c) {
  if (c == QLatin1Char(' ')) return Kind::Space;
  if (c == QLatin1Char('\t')) return Kind::Tab;
  if (c == QChar::LineSeparator || c == QLatin1Char('\n')) return Kind::Break;
  return Kind::Word;
}

}  // namespace

bool CSXRunLineLayout::Wants(const QTextDocument& doc) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    int runs = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (++runs >= kMinRuns) return true;
  }
  return false;
}

int CSXRunLineLayout::LookOf(const QTextDocument& doc, int formatIndex) {
  auto found = lookOfFormat_.constFind(formatIndex);
  if (found != lookOfFormat_.constEnd()) return found.value();
  const QTextCharFormat format = doc.allFormats().value(formatIndex).toCharFormat();
  Look look;
  look.font = format.font().resolve(doc.defaultFont());
  look.metrics = QFontMetricsF(look.font);
  look.ascent = look.metrics.ascent();
  look.descent = look.metrics.descent();
  look.leading = std::max(0.0, look.metrics.leading());
  if (format.foreground().style() != Qt::NoBrush) look.color = format.foreground().color();
  if (format.background().style() != Qt::NoBrush) look.background = format.background().color();
  looks_.push_back(look);
  const int number = static_cast<int>(looks_.size()) - 1;
  lookOfFormat_.insert(formatIndex, number);
  return number;
}

double CSXRunLineLayout::WidthOf(int look, const QString& text) {
  // Runs of a long paragraph repeat: each text of a look is measured once.
  QString key;
  key.reserve(text.size() + 8);
  key.append(QString::number(look)).append(QChar(0x1F)).append(text);
  auto found = widths_.constFind(key);
  if (found != widths_.constEnd()) return found.value();
  const double width = looks_[static_cast<size_t>(look)].metrics.horizontalAdvance(text);
  widths_.insert(key, width);
  return width;
}

void CSXRunLineLayout::Layout(const QTextDocument& doc, double width) {
  pieces_.clear();
  lines_.clear();
  looks_.clear();
  lookOfFormat_.clear();
  widths_.clear();
  height_ = 0;
  idealWidth_ = 0;
  const QTextOption option = doc.defaultTextOption();
  const double tabStop = option.tabStopDistance() > 0 ? option.tabStopDistance() : 80.0;
  double y = 0;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    const double left = format.leftMargin();
    const double available = std::max(0.0, width - left - format.rightMargin());
    const Qt::Alignment align =
        (format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment()
                                                         : option.alignment()) &
        Qt::AlignHorizontal_Mask;
    y += format.topMargin();
    const int markLook = LookOf(doc, block.charFormatIndex());

    // The line being filled: its pieces from lineFirst on, x from the block's left edge.
    size_t lineFirst = pieces_.size();
    double x = format.textIndent();
    double contentEnd = x;  // after the last piece that is not white space
    bool hasContent = false;
    auto closeLine = [&] {
      double ascent = 0;
      double descent = 0;
      double leading = 0;
      for (size_t i = lineFirst; i < pieces_.size(); ++i) {
        const Look& look = looks_[static_cast<size_t>(pieces_[i].look)];
        ascent = std::max(ascent, look.ascent);
        descent = std::max(descent, look.descent);
        leading = std::max(leading, look.leading);
      }
      if (lineFirst == pieces_.size()) {
        const Look& mark = looks_[static_cast<size_t>(markLook)];
        ascent = mark.ascent;
        descent = mark.descent;
        leading = mark.leading;
      }
      double shift = 0;
      if (align & Qt::AlignRight) {
        shift = available - contentEnd;
      } else if (align & Qt::AlignHCenter) {
        shift = (available - contentEnd) / 2;
      }
      shift = std::max(shift, 0.0);
      for (size_t i = lineFirst; i < pieces_.size(); ++i) pieces_[i].x += left + shift;
      Line line;
      line.top = y;
      line.ascent = ascent;
      // As the text engine spaces its lines: the font's leading below the descent.
      line.height = std::ceil(ascent + descent + leading);
      line.first = lineFirst;
      line.count = pieces_.size() - lineFirst;
      lines_.push_back(line);
      y += line.height;
      idealWidth_ = std::max(idealWidth_, left + contentEnd + format.rightMargin());
      lineFirst = pieces_.size();
      x = 0;
      contentEnd = 0;
      hasContent = false;
    };
    auto place = [&](int look, const QString& text, double w, bool content) {
      pieces_.push_back({look, text, x, w});
      x += w;
      if (content) {
        contentEnd = x;
        hasContent = true;
      }
    };

    // A word may run over several runs; it is placed whole once its end is known.
    std::vector<Piece> word;
    double wordWidth = 0;
    auto placeWord = [&] {
      if (word.empty()) return;
      if (hasContent && x + wordWidth > available) closeLine();
      if (x + wordWidth <= available) {
        for (const Piece& p : word) place(p.look, p.text, p.width, true);
      } else {
        // Longer than a whole line: broken anywhere, character by character.
        for (const Piece& p : word) {
          QString part;
          double partWidth = 0;
          for (QChar c : p.text) {
            const double w = WidthOf(p.look, QString(c));
            if ((hasContent || !part.isEmpty()) && x + partWidth + w > available) {
              if (!part.isEmpty()) place(p.look, part, partWidth, true);
              closeLine();
              part.clear();
              partWidth = 0;
            }
            part.append(c);
            partWidth += w;
          }
          if (!part.isEmpty()) place(p.look, part, partWidth, true);
        }
      }
      word.clear();
      wordWidth = 0;
    };

    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const int look = LookOf(doc, fragment.charFormatIndex());
      const QString text = fragment.text();
      qsizetype from = 0;
      while (from < text.size()) {
        const Kind kind = KindOf(text[from]);
        qsizetype to = from + 1;
        while (to < text.size() && KindOf(text[to]) == kind && kind != Kind::Break) ++to;
        const QString part = text.mid(from, to - from);
        switch (kind) {
          case Kind::Word: {
            const double w = WidthOf(look, part);
            word.push_back({look, part, 0, w});
            wordWidth += w;
            break;
          }
          case Kind::Space:
            placeWord();
            place(look, part, WidthOf(look, part), false);
            break;
          case Kind::Tab:
            placeWord();
            for (qsizetype i = 0; i < part.size(); ++i)
              place(look, QString(), tabStop - std::fmod(x, tabStop), false);
            break;
          case Kind::Break:
            placeWord();
            closeLine();
            break;
        }
        from = to;
      }
    }
    placeWord();
    closeLine();
    y += format.bottomMargin();
  }
  height_ = y;
}

void CSXRunLineLayout::Draw(QPainter& painter, const QRectF& clip) const {
  auto first = std::upper_bound(lines_.begin(), lines_.end(), clip.top(),
                                [](double top, const Line& line) { return top < line.top; });
  if (first != lines_.begin()) --first;
  const QPen automatic = painter.pen();
  for (auto line = first; line != lines_.end() && line->top <= clip.bottom(); ++line) {
    if (line->top + line->height < clip.top()) continue;
    const double baseline = line->top + line->ascent;
    for (size_t i = line->first; i < line->first + line->count; ++i) {
      const Piece& piece = pieces_[i];
      const Look& look = looks_[static_cast<size_t>(piece.look)];
      if (look.background.isValid())
        painter.fillRect(QRectF(piece.x, line->top, piece.width, line->height), look.background);
      if (piece.text.isEmpty()) continue;
      painter.setFont(look.font);
      painter.setPen(look.color.isValid() ? QPen(look.color) : automatic);
      painter.drawText(QPointF(piece.x, baseline), piece.text);
    }
  }
  painter.setPen(automatic);
}
