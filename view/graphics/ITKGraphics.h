#pragma once
// The drawing interface: everything the program paints goes through it.

#include <cstdint>

#include "framework/core/TSXRect.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKFont.h"
#include "view/graphics/TKPen.h"

class TKBMContext;
class CSXImageHolder;
struct TKOutline;

// Font metrics in device units.
struct TK_FONTMETRICS {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t externalLeading = 0;
  // From the top of the character cell.
  int32_t underlineOffset = 0;
  int32_t underlineThickness = 0;
  int32_t strikeoutOffset = 0;
  int32_t strikeoutThickness = 0;
};

// Flags of DrawText: the low 16 bits are string-format flags, then the alignments, and bit 28
// grows the layout box downwards until the wrapped text fits.
enum TKStringFormatFlags : int32_t {
  TKFormatRightToLeft = 0x0001,
  TKFormatNoFontFallback = 0x0400,
  TKFormatMeasureTrailingSpaces = 0x0800,
  TKFormatNoWrap = 0x1000,
  TKFormatLineLimit = 0x2000,
  TKFormatNoClip = 0x4000,
};
inline constexpr int kTKTextAlignShift = 16;      // bits 16-17: 0 near, 1 centre, 2 far
inline constexpr int kTKTextLineAlignShift = 18;  // bits 18-19
inline constexpr int32_t kTKTextGrowHeight = 1 << 28;

class ITKGraphics {
 public:
  virtual ~ITKGraphics() = default;

  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual void SetAntialias(bool on) = 0;
  virtual int GetDpi() = 0;
  virtual bool IsPrinting() { return false; }
  virtual void SetPrinting(bool) {}

  // The current path: one open figure after BeginPath, non-zero winding fill.
  virtual void BeginPath() = 0;
  virtual void NewFigure(bool close) = 0;
  virtual bool IsPathStarted() = 0;
  virtual bool GetPathBounds(SXRectD& out) = 0;
  // A pen of width 0.0 strokes nothing; FillStrokePath then paints nothing at all.
  virtual void StrokePath(const TK_PEN& pen) = 0;
  virtual void FillPath(const CTKBrush& brush) = 0;
  virtual void FillStrokePath(const TK_PEN& pen, const CTKBrush& brush) = 0;
  virtual void GetLastPoint(SXPointD& out) = 0;
  virtual void AddLine(double x1, double y1, double x2, double y2) = 0;
  virtual void AddPolyline(const SXPointD* points, int count) = 0;
  virtual void AddRectangle(double x, double y, double width, double height) = 0;
  virtual void AddEllipse(double x, double y, double width, double height) = 0;
  // Angles in radians, clockwise from +x with y pointing down.
  virtual void AddArc(double x, double y, double width, double height, double start,
                      double sweep) = 0;
  virtual void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4) = 0;

  void AddLine(const SXPointD& a, const SXPointD& b) { AddLine(a.x, a.y, b.x, b.y); }
  void AddRectangle(const SXPointD& lt, const SXPointD& rb) {
    SXRectD r(lt, rb);
    AddRectangle(r.left, r.top, r.Width(), r.Height());
  }
  // Normalises the caller's rectangle first.
  void AddRectangle(SXRectD& r) {
    r.Normalize();
    AddRectangle(r.left, r.top, r.Width(), r.Height());
  }
  void AddArc(const SXRectD& r, double start, double sweep) {
    AddArc(r.left, r.top, r.Width(), r.Height(), start, sweep);
  }

  // Each prepends to the world transform; angles in degrees, clockwise on screen.
  virtual void Translate(double dx, double dy) = 0;
  virtual void Rotate(double angle) = 0;
  virtual void RotateAt(double angle, double cx, double cy) = 0;
  virtual void Scale(double sx, double sy) = 0;
  virtual void PushTransform() = 0;
  virtual void PopTransform() = 0;

  // With a clip rectangle the image is clipped to it and all clipping is removed afterwards.
  virtual void DrawImage(double x, double y, const TKBMContext& image, const SXRectD* clip) = 0;
  virtual void DrawHeldImage(double x, double y, const CSXImageHolder& image,
                             const SXRectD* clip) = 0;
  virtual void DrawImage(double x, double y, double width, double height, const TKBMContext* image,
                         const SXRectD* clip) = 0;
  virtual void DrawHeldImage(double x, double y, double width, double height,
                             const CSXImageHolder& image, const SXRectD* clip) = 0;

  // Text lengths below 0 mean up to the first zero.
  virtual void DrawText(double x, double y, double width, double height, const char16_t* text,
                        int length, const CTKFont& font, const CTKBrush& brush, int32_t flags) = 0;
  virtual void DrawTextAt(double x, double y, const char16_t* text, int length, const CTKFont& font,
                          const CTKBrush* brush, double* widthOut) = 0;
  virtual int GetCharWidths(const char16_t* text, int length, const CTKFont& font, double* widths,
                            int capacity) = 0;
  virtual void GetFontMetrics(const CTKFont& font, TK_FONTMETRICS& out) = 0;

  // Plays an anchored outline into the current path and paints it.
  virtual void DrawOutline(TKOutline* outline, double x, double y, double width, double height,
                           const TK_PEN* pen, const CTKBrush* brush) = 0;

  virtual void PushClipRect(double x, double y, double width, double height) = 0;
  virtual void PopClip() = 0;
};

// Shared behaviour of the implementations that needs nothing but the operations above.
class CTKGraphics : public ITKGraphics {
 public:
  void DrawOutline(TKOutline* outline, double x, double y, double width, double height,
                   const TK_PEN* pen, const CTKBrush* brush) override;
};
