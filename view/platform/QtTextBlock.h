#pragma once
// Text laid out the way the drawing interface promises: typographic advances without padding,
// lines one line spacing apart, wrapping at word boundaries (or anywhere in a long word).

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>

class QPaintDevice;
class QPainter;

class QtTextBlock {
 public:
  // `wrapWidth` <= 0 lays the text out on unbounded lines; format flags as DrawText takes them.
  QtTextBlock(const QString& text, const QFont& font, QPaintDevice* device, double wrapWidth,
              int formatFlags);

  int LineCount() const { return lineCount_; }
  double LineHeight() const { return lineHeight_; }
  double Ascent() const { return ascent_; }
  double LineWidth(int i) const;
  // Whole lines that fit a box of this height (all lines for a height <= 0).
  int LinesFitting(double boxHeight) const;
  // Width of the widest of the first n lines.
  double WidestOf(int n) const;
  // Draws the first n lines into the box at (x, y) with the alignments (0 near, 1 centre, 2 far).
  void Draw(QPainter& p, double x, double y, double boxWidth, double boxHeight, int n, int hAlign,
            int vAlign) const;

  // One line's advance width (trailing spaces excluded unless asked for).
  static double SingleLineWidth(const QString& text, const QFont& font, QPaintDevice* device,
                                int formatFlags);

 private:
  std::unique_ptr<QTextLayout> layout_;
  bool trailingSpaces_ = false;
  int lineCount_ = 0;
  double lineHeight_ = 0.0;
  double ascent_ = 0.0;
};

// The program's line breaks (CR, LF, CR LF) as Qt's line separator.
QString ToLayoutText(const QString& text);

// A paint device of 96 dots per inch for measuring outside any painting.
QPaintDevice* ScreenMeasureDevice();
