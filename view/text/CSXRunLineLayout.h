#pragma once
// A line layout of our own for texts with a paragraph of very many format runs. The text
// engine shapes every run on its own, so such a paragraph costs it far more than its length;
// here each distinct run text of a format is measured once, lines are broken at white space
// (or anywhere inside a word longer than the line) and drawn run by run. Ordinary texts keep
// the text engine's own layout.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QTextOption>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "view/text/CSXRunText.h"

class QPainter;
class QRectF;
class QTextDocument;

class CSXRunLineLayout {
 public:
  // A text takes this layout when one of its paragraphs has at least this many format runs.
  static constexpr int kMinRuns = 1000;
  static bool Wants(const QTextDocument& doc);
  static bool Wants(const CSXRunText& text);

  // Lays the text out at a width in pixels (the text engine's wrap mode: at white space,
  // anywhere inside a longer word), in the document's default font and text option. Time grows
  // with the length of the text. Without `forDrawing` only the sizes are kept, not what each
  // line draws.
  void Layout(const CSXRunText& text, const QFont& defaultFont, const QTextOption& option,
              double width, bool forDrawing = true);
  bool IsForDrawing() const { return forDrawing_; }
  double GetHeight() const { return height_; }
  // The widest line, trailing white space left out.
  double GetIdealWidth() const { return idealWidth_; }
  int GetLineCount() const { return static_cast<int>(lines_.size()); }
  // Draws the lines that meet the clip (layout coordinates, the text's top left at 0, 0).
  void Draw(QPainter& painter, const QRectF& clip) const;

 private:
  struct Look {
    QFont font;
    QFontMetricsF metrics{QFont()};
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    QColor color;
    QColor background;
  };
  // A part of one run on one line: characters of the laid-out text. Kept for every line of a
  // long text, so kept small; the width only sizes a background.
  struct Piece {
    int32_t start = 0;
    int32_t length = 0;
    int32_t look = 0;
    float width = 0;
    double x = 0;
  };
  // A part of a word not yet placed.
  struct WordPart {
    qsizetype start = 0;
    qsizetype length = 0;
    int look = 0;
    double width = 0;
  };
  struct Line {
    double top = 0;
    double ascent = 0;
    double height = 0;
    size_t first = 0;
    size_t count = 0;
  };

  struct WidthKey {
    int look = 0;
    std::u16string_view text;  // into text_, which outlives the cache
    bool operator==(const WidthKey&) const = default;
  };
  struct WidthKeyHash {
    size_t operator()(const WidthKey& k) const {
      return std::hash<std::u16string_view>()(k.text) * 31 + static_cast<size_t>(k.look);
    }
  };

  double WidthOf(int look, qsizetype start, qsizetype length);

  QString text_;             // the laid-out text, shared with the runs it came from
  std::vector<Look> looks_;  // one per format of the text, then the default font's
  std::unordered_map<WidthKey, double, WidthKeyHash> widths_;
  std::vector<Piece> pieces_;
  std::vector<Line> lines_;
  bool forDrawing_ = false;
  double height_ = 0;
  double idealWidth_ = 0;
};
