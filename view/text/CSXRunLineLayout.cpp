/*
 * Breaks a text of format runs into lines, measures it and paints the lines that a clip touches. A
 * layout pass turns each format into a look with its font and metrics, cuts the runs into words,
 * spaces, tabs and breaks, and collects the parts of a word until something else shows where it
 * ends. Placed pieces fill the current line; closing it fixes its top, height and alignment.
 * Drawing works from the stored lines and pieces alone, so it needs a layout made for drawing
 * first.
 */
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

// A no-break space counts as part of a word, so it offers no place to wrap.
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

bool CSXRunLineLayout::Wants(const CSXRunText& text) {
  return text.MaxRunsInParagraph() >= static_cast<size_t>(kMinRuns);
}

double CSXRunLineLayout::WidthOf(int look, qsizetype start, qsizetype length) {
  // Runs of a long paragraph repeat: each text of a look is measured once.
  const WidthKey key{
      look, std::u16string_view(reinterpret_cast<const char16_t*>(text_.constData()) + start,
                                static_cast<size_t>(length))};
  auto found = widths_.find(key);
  if (found != widths_.end()) return found->second;
  const double width = looks_[static_cast<size_t>(look)].metrics.horizontalAdvance(
      QString::fromRawData(text_.constData() + start, length));
  widths_.emplace(key, width);
  return width;
}

void CSXRunLineLayout::Layout(const CSXRunText& text, const QFont& defaultFont,
                              const QTextOption& option, double width, bool forDrawing) {
  pieces_.clear();
  lines_.clear();
  looks_.clear();
  // The keys point into the old text_, so the cache has to be emptied along with replacing it.
  widths_.clear();
  text_ = text.text;
  forDrawing_ = forDrawing;
  height_ = 0;
  idealWidth_ = 0;

  looks_.reserve(text.formats.size() + 1);
  auto addLook = [&](const QTextCharFormat& format) {
    Look look;
    // What the format leaves unset comes from the default font. Without a brush the colour stays
    // invalid, and Draw then uses the painter's own pen or paints no background.
    look.font = format.font().resolve(defaultFont);
    look.metrics = QFontMetricsF(look.font);
    look.ascent = look.metrics.ascent();
    look.descent = look.metrics.descent();
    look.leading = std::max(0.0, look.metrics.leading());
    if (format.foreground().style() != Qt::NoBrush) look.color = format.foreground().color();
    if (format.background().style() != Qt::NoBrush) look.background = format.background().color();
    looks_.push_back(std::move(look));
  };
  // Looks follow the order of the formats, so a run's format number is also the index of its look;
  // the default look comes after them.
  for (const QTextCharFormat& format : text.formats) addLook(format);
  const int defaultLook = static_cast<int>(looks_.size());
  addLook(QTextCharFormat());

  if (forDrawing) pieces_.reserve(text.runs.size() + text.paragraphs.size());
  const double tabStop = option.tabStopDistance() > 0 ? option.tabStopDistance() : 80.0;
  double y = 0;
  // A word may run over several runs; it is placed whole once its end is known.
  std::vector<WordPart> word;
  for (const CSXRunText::Paragraph& para : text.paragraphs) {
    const QTextBlockFormat& format = para.format;
    const double left = format.leftMargin();
    const double available = std::max(0.0, width - left - format.rightMargin());
    const Qt::Alignment align =
        (format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment()
                                                         : option.alignment()) &
        Qt::AlignHorizontal_Mask;
    y += format.topMargin();
    // A line without pieces takes the height of what ended it: the paragraph mark of an empty
    // paragraph, else the line break.
    int emptyLook = para.mark >= 0 ? para.mark : defaultLook;

    // The line being filled: its pieces from lineFirst on, x from the block's left edge.
    size_t lineFirst = pieces_.size();
    double x = format.textIndent();
    double contentEnd = x;  // after the last piece that is not white space
    bool hasContent = false;
    // Runs for a wrap, a line break and the end of a paragraph. The largest ascent among the
    // pieces sets one baseline for all looks on the line.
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
        const Look& mark = looks_[static_cast<size_t>(emptyLook)];
        ascent = mark.ascent;
        descent = mark.descent;
        leading = mark.leading;
      }
      double shift = 0;
      // Trailing white space does not count: with 300 available and content up to 180, right
      // alignment shifts the line by 120 and centring by 60. Justified text matches neither case
      // and stays at the left.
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
      if (!forDrawing) pieces_.clear();  // a measured line needs its pieces no longer
      lineFirst = pieces_.size();
      x = 0;
      contentEnd = 0;
      hasContent = false;
    };
    auto place = [&](int look, qsizetype start, qsizetype length, double w, bool content) {
      // Text of one look that follows on the same line joins the piece before it.
      Piece* last = pieces_.size() > lineFirst ? &pieces_.back() : nullptr;
      // Only text that continues the last piece without a gap is joined, so a word and the space
      // after it in one run become one piece. Tabs have length 0 and stay apart.
      if (last && length > 0 && last->length > 0 && last->look == look &&
          last->start + last->length == start) {
        last->length += length;
        last->width += static_cast<float>(w);
      } else {
        pieces_.push_back({static_cast<int32_t>(start), static_cast<int32_t>(length), look,
                           static_cast<float>(w), x});
      }
      x += w;
      if (content) {
        contentEnd = x;
        hasContent = true;
      }
    };

    double wordWidth = 0;
    auto placeWord = [&] {
      if (word.empty()) return;
      // Wraps only when the line already holds a word, so a long word at the start of a paragraph
      // leaves no empty line above it. Spaces may run past the edge without causing a wrap
      // themselves.
      if (hasContent && x + wordWidth > available) closeLine();
      if (x + wordWidth <= available) {
        for (const WordPart& p : word) place(p.look, p.start, p.length, p.width, true);
      } else {
        // Longer than a whole line: broken anywhere, character by character.
        for (const WordPart& p : word) {
          qsizetype partStart = p.start;
          double partWidth = 0;
          for (qsizetype c = p.start; c < p.start + p.length; ++c) {
            const double w = WidthOf(p.look, c, 1);
            // An empty line accepts one character even if it is too wide, so a width of 0 does not
            // produce lines without text. With 100 available and characters 30 wide, a word of
            // five puts three on the first line, as the fourth would reach 120, and two on the
            // next.
            if ((hasContent || c > partStart) && x + partWidth + w > available) {
              if (c > partStart) place(p.look, partStart, c - partStart, partWidth, true);
              closeLine();
              partStart = c;
              partWidth = 0;
            }
            partWidth += w;
          }
          const qsizetype end = p.start + p.length;
          if (end > partStart) place(p.look, partStart, end - partStart, partWidth, true);
        }
      }
      word.clear();
      wordWidth = 0;
    };

    const QChar* chars = text_.constData();
    for (size_t r = para.firstRun; r < para.firstRun + para.runCount; ++r) {
      const CSXRunText::Run& run = text.runs[r];
      const int look = run.format;
      const qsizetype runEnd = text.RunEnd(r);
      qsizetype from = run.start;
      while (from < runEnd) {
        const Kind kind = KindOf(chars[from]);
        // A break is taken one character at a time, so two in a row close two lines.
        qsizetype to = from + 1;
        while (to < runEnd && kind != Kind::Break && KindOf(chars[to]) == kind) ++to;
        switch (kind) {
          case Kind::Word: {
            const double w = WidthOf(look, from, to - from);
            // The word may go on in the next run, so its part is only queued here. The other kinds
            // place the queued word first, which keeps the text in order.
            word.push_back({from, to - from, look, w});
            wordWidth += w;
            break;
          }
          case Kind::Space:
            placeWord();
            place(look, from, to - from, WidthOf(look, from, to - from), false);
            break;
          case Kind::Tab:
            placeWord();
            // A tab reaches to the next multiple of the stop: with stops every 80, x at 100
            // advances by 60 to 160, and x at 160 by a full 80 to 240.
            for (qsizetype i = from; i < to; ++i)
              place(look, i, 0, tabStop - std::fmod(x, tabStop), false);
            break;
          case Kind::Break:
            placeWord();
            // This also serves the line after the break: if the paragraph ends there, that empty
            // line takes the break's height.
            emptyLook = look;
            closeLine();
            break;
        }
        from = to;
      }
    }
    // A word at the end of a paragraph has no white space after it to get it placed. The line is
    // closed even without pieces, so an empty paragraph still takes up one line.
    placeWord();
    closeLine();
    y += format.bottomMargin();
  }
  height_ = y;
}

void CSXRunLineLayout::Draw(QPainter& painter, const QRectF& clip) const {
  // A layout for measuring has dropped its pieces, while its lines still hold counts of them.
  if (!forDrawing_) return;
  // Finds the first line that starts below the clip's top, then steps back to the one that may
  // cross it: with tops 0, 15 and 30 and a clip from 20, the search gives 30 and the step 15. This
  // relies on tops in rising order.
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
      if (piece.length == 0) continue;
      painter.setFont(look.font);
      painter.setPen(look.color.isValid() ? QPen(look.color) : automatic);
      painter.drawText(QPointF(piece.x, baseline),
                       QString::fromRawData(text_.constData() + piece.start, piece.length));
    }
  }
  painter.setPen(automatic);
}
