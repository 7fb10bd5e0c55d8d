/*
 * Converts bitmap contexts to PNG bytes and back through the image service, with a pixel record as
 * the form in between: a head with width, height and stride, followed by the rows. Both directions
 * call the service twice, first without a buffer to learn the size and then to fill one of that
 * size. A failure at any step gives false or null.
 */
#include "view/graphics/CTKPictureCodec.h"

#include <QImage>
#include <cstring>

#include "framework/platform/ISXImageService.h"

namespace {

// Writes the lowest byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0.
void PutInt32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace

bool CTKPictureCodec::Encode(const ISXPicture& picture, std::vector<uint8_t>& bytes) {
  const auto* context = dynamic_cast<const TKBMContext*>(&picture);
  // Other kinds of picture and empty contexts are refused before the output is touched.
  if (!context || context->IsEmpty()) return false;
  CSXImageServiceLoader loader;
  ISXImageService* service = loader.GetService();
  if (!service) return false;
  const int32_t w = context->GetWidth();
  const int32_t h = context->GetHeight();
  // The pixels are copied as they are: drawing them would premultiply and lose exactness.
  const QImage argb = context->Image().convertToFormat(QImage::Format_ARGB32);
  if (argb.isNull()) return false;
  // Four bytes per pixel and no padding: a width of 3 gives rows of 12 bytes.
  const size_t stride = static_cast<size_t>(w) * 4u;
  std::vector<uint8_t> record(kSXPixelRecordHeadSize + stride * static_cast<size_t>(h));
  PutInt32(record.data(), w);
  PutInt32(record.data() + 4, h);
  PutInt32(record.data() + 8, static_cast<int32_t>(stride));
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(record.data() + kSXPixelRecordHeadSize + stride * static_cast<size_t>(y),
                argb.constScanLine(y), stride);
  const size_t size = service->Encode(record.data(), record.size(), nullptr, 0, "png");
  if (size == 0 || size > UINT32_MAX) return false;
  bytes.resize(size);
  // A second size that differs from the first counts as failure, and the bytes are cleared so that
  // no partial picture remains.
  if (service->Encode(record.data(), record.size(), bytes.data(), size, "png") != size) {
    bytes.clear();
    return false;
  }
  return true;
}

std::unique_ptr<ISXPicture> CTKPictureCodec::Decode(std::span<const uint8_t> bytes) {
  CSXImageServiceLoader loader;
  ISXImageService* service = loader.GetService();
  // The record holds PNG; nothing else is handed to the decoders.
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length is tested first, so the comparison does not read past a shorter input.
  if (!service || bytes.size() < sizeof kPngSignature ||
      std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0)
    return nullptr;
  const size_t size = service->Decode(bytes.data(), bytes.size(), nullptr, 0, "bmp");
  if (size == 0) return nullptr;
  std::vector<uint8_t> decoded(size);
  if (service->Decode(bytes.data(), bytes.size(), decoded.data(), size, "bmp") != size)
    return nullptr;
  int32_t w = 0;
  int32_t h = 0;
  // Width and height come from the checked record, not from the PNG bytes.
  if (!SXCheckPixelRecord(decoded.data(), decoded.size(), &w, &h)) return nullptr;
  auto context = std::make_unique<TKBMContext>();
  // The buffer is moved into the context, with the pixels starting right after the head.
  if (!context->AdoptPixels(w, h, std::move(decoded), kSXPixelRecordHeadSize)) return nullptr;
  return context;
}

std::unique_ptr<ISXPicture> CTKPictureCodec::Copy(const ISXPicture& picture) {
  const auto* context = dynamic_cast<const TKBMContext*>(&picture);
  if (!context || context->IsEmpty()) return nullptr;
  auto copy = std::make_unique<TKBMContext>();
  copy->SetFromImage(context->Image());
  return copy;
}

std::unique_ptr<TKBMContext> LoadBitmapFile(const SXString& path) {
  CSXImageHolder holder;
  if (!holder.LoadFromFile(path) || holder.Image().isNull()) return nullptr;
  auto context = NewBitmapContext(holder);
  if (context->IsEmpty()) return nullptr;
  return context;
}
