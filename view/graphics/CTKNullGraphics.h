/*
 * Implements the pure drawing operations with empty bodies, and the few that must return something
 * give fixed neutral answers. No path, transform or clip state is kept, so calls may come in any
 * order and need no pairing.
 */
#pragma once
// A drawing interface that takes every call and paints nothing: the base of stand-ins that
// only watch some of the calls, and a target for playing anything without cost.

#include "view/graphics/ITKGraphics.h"

// DrawOutline is not overridden: the inherited version still walks the outline and calls the path
// methods here. A subclass that overrides AddLine therefore also sees the lines of outlines.
class CTKNullGraphics : public CTKGraphics {
 public:
  void SetAntialias(bool) override {}
  int GetDpi() override { return 96; }
  void BeginPath() override {}
  void NewFigure(bool) override {}
  // Stays false even after BeginPath, so code that waits for a started path will not go on.
  bool IsPathStarted() override { return false; }
  bool GetPathBounds(SXRectD&) override { return false; }
  void StrokePath(const TK_PEN&) override {}
  void FillPath(const CTKBrush&) override {}
  void FillStrokePath(const TK_PEN&, const CTKBrush&) override {}
  // The point keeps the caller's value, so it should be initialised before the call.
  void GetLastPoint(SXPointD&) override {}
  using ITKGraphics::AddArc;
  using ITKGraphics::AddLine;
  using ITKGraphics::AddRectangle;
  void AddLine(double, double, double, double) override {}
  void AddPolyline(const SXPointD*, int) override {}
  void AddRectangle(double, double, double, double) override {}
  void AddEllipse(double, double, double, double) override {}
  void AddArc(double, double, double, double, double, double) override {}
  void AddBezier(double, double, double, double, double, double, double, double) override {}
  void Translate(double, double) override {}
  void Rotate(double) override {}
  void RotateAt(double, double, double) override {}
  void Scale(double, double) override {}
  void PushTransform() override {}
  void PopTransform() override {}
  void DrawImage(double, double, const TKBMContext&, const SXRectD*) override {}
  void DrawHeldImage(double, double, const CSXImageHolder&, const SXRectD*) override {}
  void DrawImage(double, double, double, double, const TKBMContext*, const SXRectD*) override {}
  void DrawHeldImage(double, double, double, double, const CSXImageHolder&,
                     const SXRectD*) override {}
  void DrawText(double, double, double, double, const char16_t*, int, const CTKFont&,
                const CTKBrush&, int32_t) override {}
  // The width is not written either, so a caller that reads it must set it first.
  void DrawTextAt(double, double, const char16_t*, int, const CTKFont&, const CTKBrush*,
                  double*) override {}
  int GetCharWidths(const char16_t*, int, const CTKFont&, double*, int) override { return 0; }
  // The metrics stay as the caller passed them.
  void GetFontMetrics(const CTKFont&, TK_FONTMETRICS&) override {}
  void PushClipRect(double, double, double, double) override {}
  void PopClip() override {}
};
