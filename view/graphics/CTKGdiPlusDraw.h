#pragma once
// The drawing interface's implementation; draws with QPainter onto a widget, an image or a printer.

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <memory>
#include <vector>

#include "view/graphics/ITKGraphics.h"

class QPaintDevice;

class CTKGdiPlusDraw : public CTKGraphics {
 public:
  // Paints on the device with a painter of its own for the object's life.
  explicit CTKGdiPlusDraw(QPaintDevice* device, bool printing = false);
  // Paints with a painter the caller keeps (a widget's paint event); its state is restored after.
  explicit CTKGdiPlusDraw(QPainter* painter, bool printing = false);
  // Paints into the picture of a bitmap context.
  explicit CTKGdiPlusDraw(TKBMContext& context);
  ~CTKGdiPlusDraw() override;
  CTKGdiPlusDraw(const CTKGdiPlusDraw&) = delete;
  CTKGdiPlusDraw& operator=(const CTKGdiPlusDraw&) = delete;

  void SetAntialias(bool on) override;
  int GetDpi() override;
  bool IsPrinting() override { return printing_; }
  void SetPrinting(bool printing) override { printing_ = printing; }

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

  void PushClipRect(double x, double y, double width, double height) override;
  void PopClip() override;

  // The painter and its world transform, for the rich-text service that draws with them.
  QPainter* GetPainter() { return painter_; }
  QTransform GetTransform() const { return painter_->worldTransform(); }

 private:
  struct SavedClip {
    bool enabled = false;
    QPainterPath devicePath;
  };

  void Setup();
  void ContinueFigureAt(double x, double y);
  // The path as far as a stroke of `pen` can show in the window.
  QPainterPath StrokedPart(const QPen& pen) const;
  void DrawQImage(const QImage& image, const QRectF& target, const SXRectD* clip);
  QFont FontFor(const CTKFont& font) const;

  std::unique_ptr<QPainter> ownPainter_;
  QPainter* painter_ = nullptr;
  bool borrowedPainter_ = false;
  bool printing_ = false;
  bool pathStarted_ = false;
  // Whether the current figure has points, so that the next add joins it with a line.
  bool figureHasPoints_ = false;
  QPainterPath path_;
  QPointF lastPoint_;
  std::vector<QTransform> transforms_;
  std::vector<SavedClip> clips_;
};
