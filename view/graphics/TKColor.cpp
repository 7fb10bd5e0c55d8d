/*
 * Packs a colour into four bytes whose meaning depends on the kind, and converts from Windows
 * colours, palette indexes and CMYK parts. The factories set kind and bytes together, so comparing
 * and archiving can branch on the kind. Serialize writes and reads one sequence, the kind, the
 * reserved bytes, then a payload chosen by the kind, so its two halves must change together.
 */
#include "view/graphics/TKColor.h"

#include <algorithm>
#include <cmath>

#include "framework/io/CSXArch.h"

// 0x80402010 becomes alpha 0x80, red 0x10, green 0x20 and blue 0x40; the kind is RGB although the
// top byte is kept.
TK_COLOR::TK_COLOR(uint32_t c)
    : kind(TKColorRGB),
      value{static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
            static_cast<uint8_t>(c >> 16)} {}

TK_COLOR TK_COLOR::FromARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b, uint8_t kind) {
  TK_COLOR c;
  c.kind = kind;
  c.value = {a, r, g, b};
  return c;
}

TK_COLOR TK_COLOR::FromCMYK(uint8_t cy, uint8_t m, uint8_t y, uint8_t k) {
  TK_COLOR c;
  c.kind = TKColorCMYK;
  c.value = {cy, m, y, k};
  return c;
}

TK_COLOR TK_COLOR::FromIndex(int32_t index) {
  TK_COLOR c;
  c.kind = TKColorPalette;
  const auto u = static_cast<uint32_t>(index);
  // Lowest byte first whatever the machine's byte order, as Index() reassembles it: 0x0102 gives
  // 2, 1, 0, 0.
  c.value = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
             static_cast<uint8_t>(u >> 24)};
  return c;
}

int32_t TK_COLOR::Index() const {
  return static_cast<int32_t>(uint32_t{value[0]} | uint32_t{value[1]} << 8 |
                              uint32_t{value[2]} << 16 | uint32_t{value[3]} << 24);
}

bool TK_COLOR::operator==(const TK_COLOR& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case TKColorPalette:
      return Index() == other.Index();
    case TKColorRGB:
    case TKColorARGB:
    case TKColorCMYK:
      return value == other.value;
    default:
      return false;
  }
}

TK_COLOR MakeColorFromRGB(uint32_t c) {
  return MakeColorFromRGB(c, static_cast<uint8_t>(c >> 24));
}

TK_COLOR MakeColorFromRGB(uint32_t c, uint8_t alpha) {
  return TK_COLOR::FromARGB(alpha, static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                            static_cast<uint8_t>(c >> 16), TKColorARGB);
}

TKRgb CmykToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
  // Black is added to each ink and the result stops at 0: ink 100 with k 50 gives 105, ink 200
  // with k 100 gives 0.
  auto part = [k](uint8_t v) { return static_cast<uint8_t>(std::max(0, 255 - v - k)); };
  return {part(c), part(m), part(y)};
}

void TK_COLOR::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    ar.WriteByte(kind);
    for (uint8_t r : reserved) ar.WriteByte(r);
    switch (kind) {
      case TKColorPalette:
        ar.WriteLong(Index());
        break;
      case TKColorRGB:
      case TKColorARGB:
        for (uint8_t v : value) ar.WriteByte(v);
        break;
      case TKColorCMYK:
        for (uint8_t v : value) ar.WriteDouble(v * kTKCmykToPercent);
        break;
      default:
        break;
    }
    return;
  }
  ar.ReadByte(kind);
  for (uint8_t& r : reserved) ar.ReadByte(r);
  switch (kind) {
    case TKColorPalette: {
      int32_t index = 0;
      ar.ReadLong(index);
      *this = [&] {
        // FromIndex zeroes the reserved bytes, so the ones just read are put back.
        TK_COLOR c = FromIndex(index);
        c.reserved = reserved;
        return c;
      }();
      break;
    }
    case TKColorRGB:
    case TKColorARGB:
      for (uint8_t& v : value) ar.ReadByte(v);
      break;
    case TKColorCMYK:
      for (uint8_t& v : value) {
        double percent = 0.0;
        ar.ReadDouble(percent);
        // Damaged percentages must not overflow the byte.
        const double b = percent * kTKPercentToCmyk;
        // NaN, infinities and negatives load as 0; 120 percent, about 306, loads as 255.
        v = (std::isfinite(b) && b > 0.0) ? static_cast<uint8_t>(std::min(b, 255.0)) : 0;
      }
      break;
    // An unknown kind has no payload: nothing more is read, and value keeps its earlier content.
    default:
      break;
  }
}
