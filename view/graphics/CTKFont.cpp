/*
 * Turns a face name, size, unit and style bits into a QFont, using a pixel size at 96 dots per
 * inch as the common measure. Setting the font resolves the face and stores that pixel size; the
 * later queries derive a description or a device-specific font from it. A failed set leaves no
 * native font, and the queries check for that.
 */
#include "view/graphics/CTKFont.h"

#include <QStringList>
#include <cmath>

#include "view/platform/QtFontResolver.h"
#include "view/platform/QtStrings.h"

namespace {

constexpr double kScreenDpi = 96.0;

// Pixels at 96 dots per inch of one unit of a font size.
double PixelsPerUnit(int32_t unit) {
  // A 12 point size gives 12 * 96 / 72 = 16 pixels; world, pixel, display and unknown units count
  // one to one.
  switch (unit) {
    case TKUnitPoint:
      return kScreenDpi / 72.0;
    case TKUnitInch:
      return kScreenDpi;
    case TKUnitDocument:
      return kScreenDpi / 300.0;
    case TKUnitMillimeter:
      return kScreenDpi / 25.4;
    default:
      return 1.0;
  }
}

bool IsDeviceUnit(int32_t unit) {
  return unit == TKUnitWorld || unit == TKUnitPixel || unit == TKUnitDisplay;
}

}  // namespace

CTKFont::CTKFont(SXStringView faceName, double size, int32_t styleBits, int32_t unit) {
  SetFont(faceName, size, styleBits, unit);
}

void CTKFont::SetFont(SXStringView faceName, double size, int32_t styleBits, int32_t unit) {
  // Cleared first, so that an early return below leaves the font invalid instead of keeping the
  // previous one.
  font_.reset();
  unit_ = unit;
  sizeInPixels_ = 0.0;
  const std::optional<QString> family = ResolveFontFamily(ToQString(faceName));
  // The negated comparison also turns away a NaN size.
  if (!family || !(size > 0.0) || !std::isfinite(size)) return;
  QFont f(*family);
  sizeInPixels_ = static_cast<double>(static_cast<float>(size)) * PixelsPerUnit(unit);
  f.setPointSizeF(sizeInPixels_ * 72.0 / kScreenDpi);
  f.setBold((styleBits & TKFontBold) != 0);
  f.setItalic((styleBits & TKFontItalic) != 0);
  f.setUnderline((styleBits & TKFontUnderline) != 0);
  f.setStrikeOut((styleBits & TKFontStrikeout) != 0);
  // Exact advances, as the typographic layout of the program expects.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(true);
  // Keep the requested face name so that callers see what they asked for.
  f.setFamilies(QStringList{*family});
  font_ = f;
  faceName_ = SXString(faceName);
}

bool CTKFont::GetLogFont(TKLogFont& out) const {
  if (!font_) return false;
  out.faceName = faceName_;
  // Negative by the Windows convention for character height: a 12 point font gives -16.
  out.height = -static_cast<int32_t>(std::lround(sizeInPixels_));
  out.weight = font_->bold() ? 700 : 400;
  out.italic = font_->italic();
  out.underline = font_->underline();
  out.strikeOut = font_->strikeOut();
  return true;
}

QFont CTKFont::NativeFont(double deviceDpiY) const {
  if (!font_) return QFont();
  QFont f = *font_;
  // Keeps the pixel count on the device: 16 pixels at 144 dots per inch become 16 * 72 / 144 = 8
  // points. A resolution of 0 or less keeps the size based on 96.
  if (IsDeviceUnit(unit_) && deviceDpiY > 0.0) f.setPointSizeF(sizeInPixels_ * 72.0 / deviceDpiY);
  return f;
}
