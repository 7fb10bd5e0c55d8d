#pragma once
// The colour value of the graphics back end: a kind byte, three reserved bytes, four value bytes.

#include <array>
#include <cstdint>

class CSXArch;

enum TKColorKind : uint8_t {
  TKColorPalette = 0,
  TKColorRGB = 1,
  TKColorARGB = 2,
  TKColorCMYK = 3,
};

struct TK_COLOR {
  uint8_t kind = TKColorRGB;
  std::array<uint8_t, 3> reserved{};
  // Kinds 1 and 2: alpha, red, green, blue; kind 3: cyan, magenta, yellow, black;
  // kind 0: a little-endian 32-bit palette index.
  std::array<uint8_t, 4> value{};

  // Black, opaque RGB.
  TK_COLOR() = default;
  // A Windows colour with alpha in the top byte: red in bits 0-7, green 8-15, blue 16-23.
  explicit TK_COLOR(uint32_t windowsColor);

  static TK_COLOR FromARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b, uint8_t kind = TKColorARGB);
  static TK_COLOR FromCMYK(uint8_t c, uint8_t m, uint8_t y, uint8_t k);
  static TK_COLOR FromIndex(int32_t index);

  int32_t Index() const;
  uint8_t Alpha() const { return value[0]; }
  uint8_t Red() const { return value[1]; }
  uint8_t Green() const { return value[2]; }
  uint8_t Blue() const { return value[3]; }

  // Kinds must agree; palette colours compare the index, kinds 1-3 the value bytes; colours of any
  // other kind never compare equal. The reserved bytes take no part.
  bool operator==(const TK_COLOR& other) const;
  bool operator!=(const TK_COLOR& other) const { return !(*this == other); }

  // Stores or loads the colour record.
  void Serialize(CSXArch& ar);
};

// Kind 2 (alpha, red, green, blue) from a Windows colour; the alpha comes from bits 24-31 unless
// given.
TK_COLOR MakeColorFromRGB(uint32_t windowsColor);
TK_COLOR MakeColorFromRGB(uint32_t windowsColor, uint8_t alpha);

struct TKRgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};
// The red, green and blue of a CMYK colour's value bytes.
TKRgb CmykToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k);

// Percent of a CMYK byte as stored, and the factor that turns a stored percent back into the same
// byte (the double just above 2.55, so that every byte survives).
inline constexpr double kTKCmykToPercent = 0.39215686274509803;
inline constexpr double kTKPercentToCmyk = 2.5500000000000003;
