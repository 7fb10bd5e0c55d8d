#pragma once
// A line layout of our own for texts with a paragraph of very many format runs. The text
// engine shapes every run on its own, so such a paragraph costs it far more than its length;
// here each distinct run text of a format is measured once, lines are broken at white space
// (or anywhere inside a word longer than the line) and drawn run by run. Ordinary texts keep
// the text engine's own layout.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;
class QRectF;
class QTextDocument;

class CSXRunLineLayout {
 public:
  // A text takes this layout when one of its paragraphs has at least this many format runs.
  static constexpr int kMinRuns = 1000;
  static bool Wants(const QTextDocument& doc);

  // Lays the document's text out at a width in pixels (the text engine's wrap mode: at white
  // space, anywhere inside a longer word).
  void Layout(const QTextDocument& doc, double width);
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
  struct Piece {
    int look = 0;
    QString text;
    double x = 0;
    double width = 0;
  };
  struct Line {
    double top = 0;
    double ascent = 0;
    double height = 0;
    size_t first = 0;
    size_t count = 0;
  };

  int LookOf(const QTextDocument& doc, int formatIndex);
  double WidthOf(int look, const QString& text);

  std::vector<Look> looks_;
  QHash<int, int> lookOfFormat_;
  QHash<QString, double> widths_;  // key: look number, a separator and the text
  std::vector<Piece> pieces_;
  std::vector<Line> lines_;
  double height_ = 0;
  double idealWidth_ = 0;
};
