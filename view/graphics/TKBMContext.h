#pragma once
// In-memory pictures: bitmap contexts (off-screen surfaces, topic pictures, exports) and image
// holders for pictures opened from files. Pixels are 32-bit ARGB held in a QImage.

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/values/CSXImageStore.h"

class ITKGraphics;

// The pixel format of the program's pictures: 32 bits, ARGB, not premultiplied.
inline constexpr int32_t kTKPixelFormat32bppARGB = 0x26200A;
// Premultiplied ARGB, for off-screen surfaces that are only drawn on and shown: Qt blends opaque
// colours into them row by row, where into plain ARGB it hands every batch of a line's rows to
// its thread pool and waits, which costs more than the drawing.
inline constexpr int32_t kTKPixelFormat32bppPARGB = 0xE200B;
// Larger pictures are refused: 16384 x 16384 pixels is 1 GiB of ARGB.
inline constexpr int32_t kTKMaxPictureSide = 16384;

class TKBMContext : public ISXPicture {
 public:
  TKBMContext() = default;
  TKBMContext(const TKBMContext&) = delete;
  TKBMContext& operator=(const TKBMContext&) = delete;
  ~TKBMContext() override = default;

  // A new picture of that size (truncated), every pixel transparent black, in one of the two
  // formats above.
  bool Create(double width, double height, int32_t pixelFormat = kTKPixelFormat32bppARGB);
  // A picture over the caller's rows, used in place; the rows must outlive the picture.
  bool CreateFromPixels(int32_t width, int32_t height, int32_t stride, int32_t pixelFormat,
                        uint8_t* firstRow);
  // The picture over rows it keeps for its whole life.
  bool AdoptPixels(int32_t width, int32_t height, std::vector<uint8_t> rows, size_t offset);
  // An independent copy of the image, converted to 32-bit ARGB.
  void SetFromImage(const QImage& image);

  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  // Rows of width x 4 bytes, top first, in memory order blue, green, red, alpha, not
  // premultiplied (a premultiplied picture is converted to that for good).
  const uint8_t* GetPixels() const;
  bool IsEmpty() const { return image_.isNull(); }

  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
  std::vector<uint8_t> pixelBuffer_;
};

class CSXImageHolder {
 public:
  CSXImageHolder() = default;

  // False, with the previous picture kept, when the file cannot be opened for reading; otherwise
  // true, even when the file is no picture (the holder is then empty).
  bool LoadFromFile(SXStringView path);
  // A picture from the program's resources (":/bitmaps/<id>.png").
  bool LoadFromResource(int32_t resourceId);

  int32_t GetWidth() const { return image_.isNull() ? 0 : image_.width(); }
  int32_t GetHeight() const { return image_.isNull() ? 0 : image_.height(); }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

// Same context or same pixels: sizes first, then every ARGB byte.
bool BitmapContextsEqual(const TKBMContext* a, const TKBMContext* b);
// A context holding a copy of the holder's picture (empty without one).
std::unique_ptr<TKBMContext> NewBitmapContext(const CSXImageHolder& holder);
// A drawing interface into the context; the caller deletes it.
std::unique_ptr<ITKGraphics> CreateBitmapGraphics(TKBMContext& context);
