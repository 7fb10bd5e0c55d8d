#pragma once
// Font values: a face, a size in a unit and style bits, turned into a native font once.

#include <QFont>
#include <cstdint>
#include <optional>

#include "framework/core/SXString.h"

enum TKFontStyle : int32_t {
  TKFontBold = 1,
  TKFontItalic = 2,
  TKFontUnderline = 4,
  TKFontStrikeout = 8,
};

// Units of a font size; world units and pixels are device pixels under the identity transform.
enum TKFontUnit : int32_t {
  TKUnitWorld = 0,
  TKUnitDisplay = 1,
  TKUnitPixel = 2,
  TKUnitPoint = 3,
  TKUnitInch = 4,
  TKUnitDocument = 5,
  TKUnitMillimeter = 6,
};

// What a font looks like on a 96 dots-per-inch screen.
struct TKLogFont {
  SXString faceName;
  // Negative: the character height in pixels, as the Windows description gives it.
  int32_t height = 0;
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

// Owns the native font made from a description.
class CTKFontData {
 public:
  CTKFontData() = default;
  CTKFontData(const CTKFontData&) = default;
  CTKFontData& operator=(const CTKFontData&) = default;
  virtual ~CTKFontData() = default;

 protected:
  std::optional<QFont> font_;
  SXString faceName_;
  double sizeInPixels_ = 0.0;
  int32_t unit_ = TKUnitPoint;
};

class CTKFont : public CTKFontData {
 public:
  CTKFont() = default;
  CTKFont(SXStringView faceName, double size, int32_t styleBits, int32_t unit);

  // Replaces the native font. A face the system does not know leaves the font invalid.
  void SetFont(SXStringView faceName, double size, int32_t styleBits, int32_t unit);
  bool IsValid() const { return font_.has_value(); }
  bool GetLogFont(TKLogFont& out) const;

  // Native font for a device of the given vertical resolution; the size in world units and
  // pixels follows the device, points and the other physical units follow Qt's own scaling.
  QFont NativeFont(double deviceDpiY) const;
  double SizeInPixelsAt96() const { return sizeInPixels_; }
};
