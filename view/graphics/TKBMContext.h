#pragma once
// In-memory pictures: bitmap contexts (off-screen surfaces, topic pictures, exports) and image
// holders for pictures opened from files. Pixels are 32-bit ARGB held in a QImage.

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"

class CSXArch;
class ITKGraphics;

// The only pixel format of the program's pictures: 32 bits, ARGB, not premultiplied.
inline constexpr int32_t kTKPixelFormat32bppARGB = 0x26200A;

class TKBMContext {
 public:
  TKBMContext() = default;
  TKBMContext(const TKBMContext&) = delete;
  TKBMContext& operator=(const TKBMContext&) = delete;
  virtual ~TKBMContext() = default;

  // A new picture of that size (truncated), every pixel transparent black.
  bool Create(double width, double height, int32_t pixelFormat = kTKPixelFormat32bppARGB);
  // A picture over the caller's rows, used in place; the rows must outlive the picture.
  bool CreateFromPixels(int32_t width, int32_t height, int32_t stride, int32_t pixelFormat,
                        uint8_t* firstRow);
  // The picture over rows it keeps for its whole life.
  bool AdoptPixels(int32_t width, int32_t height, std::vector<uint8_t> rows, size_t offset);
  // An independent copy of the image, converted to 32-bit ARGB.
  void SetFromImage(const QImage& image);

  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // Rows of width x 4 bytes, top first, in memory order blue, green, red, alpha.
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

// Picture record: int32 width, int32 height, int32 byte count, then that many PNG bytes.
// False, with nothing written, without a picture, an archive or the image service.
bool WriteImageToArchive(const TKBMContext* context, CSXArch* archive);
// Null for a damaged record: a byte count that is negative or passes the data, bytes that do not
// decode, or a stored size that disagrees with the decoded picture.
std::unique_ptr<TKBMContext> ReadImageFromArchive(CSXArch* archive);
