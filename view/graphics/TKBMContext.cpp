/*
 * Keeps pictures as QImage pixels, owned by the image or laid over rows held elsewhere, and offers
 * them for drawing, reading and comparing. Create, CreateFromPixels and AdoptPixels first drop
 * what the context held, so a refused size, format or buffer leaves it empty. Image holders decode
 * files and resources; NewBitmapContext copies such a picture into a context, which
 * CreateBitmapGraphics can then draw into. GetPixels brings the picture to tightly packed plain
 * ARGB, the layout BitmapContextsEqual relies on.
 */
#include "view/graphics/TKBMContext.h"

#include <QFile>
#include <QImageReader>
#include <cmath>
#include <cstring>
#include <limits>

#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/platform/QtStrings.h"

namespace {

// NaN and infinity are refused along with sizes out of range, so the later casts to int are
// defined.
bool SizeAcceptable(double w, double h) {
  return std::isfinite(w) && std::isfinite(h) && w >= 1.0 && h >= 1.0 && w <= kTKMaxPictureSide &&
         h <= kTKMaxPictureSide;
}

}  // namespace

bool TKBMContext::Create(double width, double height, int32_t pixelFormat) {
  image_ = QImage();
  pixelBuffer_.clear();
  const bool premultiplied = pixelFormat == kTKPixelFormat32bppPARGB;
  if ((pixelFormat != kTKPixelFormat32bppARGB && !premultiplied) || !SizeAcceptable(width, height))
    return false;
  image_ = QImage(static_cast<int>(width), static_cast<int>(height),
                  premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
  if (image_.isNull()) return false;
  image_.fill(Qt::transparent);
  return true;
}

bool TKBMContext::CreateFromPixels(int32_t width, int32_t height, int32_t stride,
                                   int32_t pixelFormat, uint8_t* firstRow) {
  image_ = QImage();
  pixelBuffer_.clear();
  if (pixelFormat != kTKPixelFormat32bppARGB || !firstRow || !SizeAcceptable(width, height) ||
      stride < width * 4)
    return false;
  image_ = QImage(firstRow, width, height, stride, QImage::Format_ARGB32);
  return !image_.isNull();
}

bool TKBMContext::AdoptPixels(int32_t width, int32_t height, std::vector<uint8_t> rows,
                              size_t offset) {
  image_ = QImage();
  pixelBuffer_.clear();
  if (!SizeAcceptable(width, height)) return false;
  const size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
  // Testing the offset first keeps the unsigned subtraction from wrapping. A 2 x 2 picture needs
  // 16 bytes: 20 bytes pass with offset 4 and fail with offset 5.
  if (offset > rows.size() || rows.size() - offset < need) return false;
  // The image points into the member's storage, so the vector is moved in before data() is taken.
  pixelBuffer_ = std::move(rows);
  image_ = QImage(pixelBuffer_.data() + offset, width, height, width * 4, QImage::Format_ARGB32);
  if (image_.isNull()) pixelBuffer_.clear();
  return !image_.isNull();
}

void TKBMContext::SetFromImage(const QImage& image) {
  pixelBuffer_.clear();
  image_ = image.convertToFormat(QImage::Format_ARGB32);
  // A deep copy, so that the context never shares pixels with the caller.
  image_.detach();
}

int32_t TKBMContext::GetWidth() const {
  return image_.isNull() ? 0 : image_.width();
}

int32_t TKBMContext::GetHeight() const {
  return image_.isNull() ? 0 : image_.height();
}

const uint8_t* TKBMContext::GetPixels() const {
  if (image_.isNull()) return nullptr;
  // Padded rows or another format would break the width x 4 layout, so image_ is replaced despite
  // const; pixel pointers taken earlier no longer refer to it.
  if (image_.format() != QImage::Format_ARGB32 ||
      image_.bytesPerLine() != static_cast<qsizetype>(image_.width()) * 4)
    const_cast<QImage&>(image_) = image_.convertToFormat(QImage::Format_ARGB32).copy();
  return image_.constBits();
}

bool CSXImageHolder::LoadFromFile(SXStringView path) {
  QFile file(ToQString(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  file.close();
  QImageReader reader(ToQString(path));
  reader.setAutoTransform(false);
  image_ = reader.read();
  return true;
}

bool CSXImageHolder::LoadFromResource(int32_t resourceId) {
  // Only the low 16 bits name the resource: 0x10065 opens 101.png.
  image_ = QImage(QStringLiteral(":/bitmaps/%1.png").arg(resourceId & 0xFFFF));
  return !image_.isNull();
}

bool BitmapContextsEqual(const TKBMContext* a, const TKBMContext* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  // Equal cache keys mean shared, unchanged pixels, so the byte compare is skipped. Two empty
  // contexts go on and match through their equal null pointers.
  if (!a->IsEmpty() && a->Image().cacheKey() == b->Image().cacheKey()) return true;
  if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
  const uint8_t* pa = a->GetPixels();
  const uint8_t* pb = b->GetPixels();
  if (pa == pb) return true;
  if (!pa || !pb) return false;
  const size_t n = static_cast<size_t>(a->GetWidth()) * static_cast<size_t>(a->GetHeight()) * 4u;
  return std::memcmp(pa, pb, n) == 0;
}

std::unique_ptr<TKBMContext> NewBitmapContext(const CSXImageHolder& holder) {
  auto ctx = std::make_unique<TKBMContext>();
  if (!holder.Image().isNull()) ctx->SetFromImage(holder.Image());
  return ctx;
}

std::unique_ptr<ITKGraphics> CreateBitmapGraphics(TKBMContext& context) {
  return std::make_unique<CTKGdiPlusDraw>(context);
}
