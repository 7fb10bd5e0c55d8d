#pragma once
// Line values: pens with dash styles, the numbered line styles, and the line-end shapes.

#include <cstdint>
#include <vector>

#include "view/graphics/TKColor.h"

class ITKGraphics;

enum TKPenStyle : int32_t {
  TKPenSolid = 0,
  TKPenDash = 1,
  TKPenDot = 2,
  TKPenDashDot = 3,
  TKPenDashDotDot = 4,
  TKPenCustom = 5,
};

struct TK_PEN {
  int32_t style = TKPenSolid;
  // Drawing units; 0.0 strokes nothing.
  double width = 1.0;
  TK_COLOR color;
  // Style 5: dash, gap, dash, ... each a multiple of the width.
  std::vector<double> dashes;

  void InitWith(const TK_COLOR& c, double w, int32_t s);
  void InitDashed(const double* values, int count, const TK_COLOR& c, double w);
  void SetDashes(const double* values, int count);
};

enum TKLineEndType : int32_t {
  TKLineEndNone = 0,
  TKLineEndTriangle = 1,
  TKLineEndCircle = 2,
  TKLineEndDiamond = 3,
  TKLineEndOpenArrow = 4,
  TKLineEndBarbedArrow = 5,
};

inline constexpr int kTKLastLineStyle = 16;
inline constexpr int kTKDashValues = 12;

// Line style 0 or below: no line; 1 and anything past the dash table: solid; 2-16: dashed.
void MakeDashedPen(TK_PEN& out, int lineStyle, const TK_COLOR& color, double width);

// One of the five line-end shapes with its tip at (x, y), turned by `angle` degrees.
void DrawLineEndShape(ITKGraphics& g, double x, double y, int endType, int angle,
                      const TK_COLOR& fill, TK_PEN pen);
