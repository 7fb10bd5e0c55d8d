#pragma once
// A drawing interface that records into a display list instead of painting: whatever draws
// through ITKGraphics (clip-art, pasted pictures, a drawing's own painting) becomes shapes of
// the list, which the player paints again anywhere.
//
// The list has no records for transforms or clips: coordinates are recorded through the current
// transform, exactly for lines, polylines, béziers, rectangles and everything under a transform
// that only moves and scales; ellipses, arcs, text and pictures under a turned transform keep
// the axis-aligned box of their turned corners. Clip rectangles are not recorded.

#include <memory>
#include <vector>

#include "drawing/vector/CSXDVectorFormat.h"
#include "view/graphics/ITKGraphics.h"

class CSXDVectorRecorder : public CTKGraphics {
 public:
  // Opens the list's recorder; shapes go to the end of the list.
  explicit CSXDVectorRecorder(CSXDVectorFormat& list);
  ~CSXDVectorRecorder() override;
  CSXDVectorRecorder(const CSXDVectorRecorder&) = delete;
  CSXDVectorRecorder& operator=(const CSXDVectorRecorder&) = delete;

  // Closes what is open in the list; later calls record nothing.
  void Finish();

  void SetAntialias(bool) override {}
  int GetDpi() override { return 96; }

  void BeginPath() override;
  void NewFigure(bool close) override;
  bool IsPathStarted() override { return pathStarted_; }
  bool GetPathBounds(SXRectD& out) override;
  void StrokePath(const TK_PEN& pen) override;
  void FillPath(const CTKBrush& brush) override;
  void FillStrokePath(const TK_PEN& pen, const CTKBrush& brush) override;
  void GetLastPoint(SXPointD& out) override;
  using ITKGraphics::AddArc;
  using ITKGraphics::AddLine;
  using ITKGraphics::AddRectangle;
  void AddLine(double x1, double y1, double x2, double y2) override;
  void AddPolyline(const SXPointD* points, int count) override;
  void AddRectangle(double x, double y, double width, double height) override;
  void AddEllipse(double x, double y, double width, double height) override;
  void AddArc(double x, double y, double width, double height, double start, double sweep) override;
  void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                 double y4) override;

  void Translate(double dx, double dy) override;
  void Rotate(double angle) override;
  void RotateAt(double angle, double cx, double cy) override;
  void Scale(double sx, double sy) override;
  void PushTransform() override;
  void PopTransform() override;

  void DrawImage(double x, double y, const TKBMContext& image, const SXRectD* clip) override;
  void DrawHeldImage(double x, double y, const CSXImageHolder& image, const SXRectD* clip) override;
  void DrawImage(double x, double y, double width, double height, const TKBMContext* image,
                 const SXRectD* clip) override;
  void DrawHeldImage(double x, double y, double width, double height, const CSXImageHolder& image,
                     const SXRectD* clip) override;

  void DrawText(double x, double y, double width, double height, const char16_t* text, int length,
                const CTKFont& font, const CTKBrush& brush, int32_t flags) override;
  void DrawTextAt(double x, double y, const char16_t* text, int length, const CTKFont& font,
                  const CTKBrush* brush, double* widthOut) override;
  int GetCharWidths(const char16_t* text, int length, const CTKFont& font, double* widths,
                    int capacity) override;
  void GetFontMetrics(const CTKFont& font, TK_FONTMETRICS& out) override;

  void PushClipRect(double, double, double, double) override {}
  void PopClip() override {}

  // The line style number of a pen (0 no line, 1 solid, 2-16 the dash table).
  static int32_t LineStyleOf(const TK_PEN& pen);
  // The fill style number of a brush (0 none, 1 solid, 2-38 patterns, 39-42 gradients).
  static int32_t FillStyleOf(const CTKBrush& brush);

 private:
  // x' = a x + c y + e, y' = b x + d y + f.
  struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    SXPointD Map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
  };
  struct Figure {
    SXPointD start;
    std::vector<std::unique_ptr<VF_RECORD>> records;
    bool open = true;
  };

  void Prepend(const Matrix& m);
  bool IsAxisAligned() const;
  double LengthScale() const;
  SXRectD MapBox(double x, double y, double width, double height) const;
  // The open figure, started at the point when there is none.
  Figure& FigureAt(const SXPointD& start);
  void Include(double x, double y);
  void EmitPath(const TK_PEN* pen, const CTKBrush* brush);
  ITKGraphics& Measurer();

  CSXDVectorFormat* list_;
  Matrix matrix_;
  std::vector<Matrix> saved_;
  std::vector<Figure> figures_;
  bool pathStarted_ = false;
  SXPointD current_;      // recorded coordinates
  SXPointD currentUser_;  // the caller's coordinates
  bool hasBounds_ = false;
  SXRectD bounds_;
  std::unique_ptr<TKBMContext> scratch_;
  std::unique_ptr<ITKGraphics> measurer_;
};
