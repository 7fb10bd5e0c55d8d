#include "view/graphics/TKBMContext.h"

#include <QFile>
#include <QImageReader>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/io/CSXArch.h"
#include "framework/platform/ISXImageService.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/platform/QtStrings.h"

namespace {

// Larger pictures than this are refused: 16384 x 16384 pixels is 1 GiB of ARGB.
constexpr int32_t kMaxSide = 16384;

bool SizeAcceptable(double w, double h) {
  return std::isfinite(w) && std::isfinite(h) && w >= 1.0 && h >= 1.0 && w <= kMaxSide &&
         h <= kMaxSide;
}

}  // namespace

bool TKBMContext::Create(double width, double height, int32_t pixelFormat) {
  image_ = QImage();
  pixelBuffer_.clear();
  if (pixelFormat != kTKPixelFormat32bppARGB || !SizeAcceptable(width, height)) return false;
  image_ = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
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
  if (offset > rows.size() || rows.size() - offset < need) return false;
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
  image_ = QImage(QStringLiteral(":/bitmaps/%1.png").arg(resourceId & 0xFFFF));
  return !image_.isNull();
}

bool BitmapContextsEqual(const TKBMContext* a, const TKBMContext* b) {
  if (a == b) return true;
  if (!a || !b) return false;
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

namespace {

// Encoded pictures larger than this are taken for damage.
constexpr int64_t kMaxEncodedBytes = int64_t{256} << 20;

void PutInt32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace

bool WriteImageToArchive(const TKBMContext* context, CSXArch* archive) {
  if (!context || !archive || context->IsEmpty()) return false;
  CSXImageServiceLoader loader;
  ISXImageService* service = loader.GetService();
  if (!service) return false;
  const int32_t w = context->GetWidth();
  const int32_t h = context->GetHeight();
  // The pixels are copied as they are: drawing them would premultiply and lose exactness.
  const QImage argb = context->Image().convertToFormat(QImage::Format_ARGB32);
  if (argb.isNull()) return false;
  const size_t stride = static_cast<size_t>(w) * 4u;
  std::vector<uint8_t> record(kSXPixelRecordHeadSize + stride * static_cast<size_t>(h));
  PutInt32(record.data(), w);
  PutInt32(record.data() + 4, h);
  PutInt32(record.data() + 8, static_cast<int32_t>(stride));
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(record.data() + kSXPixelRecordHeadSize + stride * static_cast<size_t>(y),
                argb.constScanLine(y), stride);
  const size_t size = service->Encode(record.data(), record.size(), nullptr, 0, "png");
  if (size == 0 || size > static_cast<size_t>(kMaxEncodedBytes)) return false;
  std::vector<uint8_t> encoded(size);
  if (service->Encode(record.data(), record.size(), encoded.data(), size, "png") != size)
    return false;
  archive->WriteLong(w);
  archive->WriteLong(h);
  archive->WriteLong(static_cast<int32_t>(size));
  archive->Write(encoded.data(), size, kSXElementBytes);
  return true;
}

std::unique_ptr<TKBMContext> ReadImageFromArchive(CSXArch* archive) {
  if (!archive) return nullptr;
  int32_t w = 0;
  int32_t h = 0;
  int32_t n = 0;
  archive->ReadLong(w);
  archive->ReadLong(h);
  archive->ReadLong(n);
  if (archive->HasError() || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || n <= 0 ||
      n > kMaxEncodedBytes || n > archive->GetRemaining()) {
    archive->SetError();
    return nullptr;
  }
  CSXImageServiceLoader loader;
  ISXImageService* service = loader.GetService();
  std::vector<uint8_t> encoded(static_cast<size_t>(n));
  if (archive->Read(encoded.data(), encoded.size(), kSXElementBytes) != encoded.size() ||
      archive->HasError() || !service) {
    archive->SetError();
    return nullptr;
  }
  const size_t size = service->Decode(encoded.data(), encoded.size(), nullptr, 0, "bmp");
  int32_t dw = 0;
  int32_t dh = 0;
  std::vector<uint8_t> decoded;
  if (size != 0) {
    decoded.resize(size);
    if (service->Decode(encoded.data(), encoded.size(), decoded.data(), size, "bmp") != size)
      decoded.clear();
  }
  // The stored size must be the decoded picture's: the pixels are read by it.
  if (decoded.empty() || !SXCheckPixelRecord(decoded.data(), decoded.size(), &dw, &dh) || dw != w ||
      dh != h) {
    archive->SetError();
    return nullptr;
  }
  auto context = std::make_unique<TKBMContext>();
  if (!context->AdoptPixels(w, h, std::move(decoded), kSXPixelRecordHeadSize)) {
    archive->SetError();
    return nullptr;
  }
  return context;
}
