/*
 * Converts between encoded pictures and pixel records, which hold width, height and stride
 * followed by 32-bit ARGB rows. Callers usually ask once for the size and again for the bytes, so
 * Decode and Encode each keep their last result and pass it to Deliver. A mutex guards both
 * caches. Failures of any step come out as an empty vector and reach the caller as size 0.
 */
#include "view/platform/QtImageService.h"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayList>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstring>
#include <climits>
#include <string>

#include "view/platform/QtGifWriter.h"

namespace {

// Pictures larger than this on either side are refused (1 GiB of pixels at the limit).
constexpr int kMaxSide = 16384;

// Writes the low byte first whatever the machine's byte order: 300 becomes 2C 01 00 00.
void PutInt32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

// The product wraps at 64 bits by design. The hash lets the cache notice new contents in a buffer
// reused at the same address.
uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

std::vector<uint8_t> DecodeToRecord(const uint8_t* input, size_t size) {
  if (size > static_cast<size_t>(INT32_MAX)) return {};
  // The bytes are wrapped, not copied, so the input must stay alive until reading is done.
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(input), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Rows stay as stored; an orientation tag in a JPEG is not applied.
  reader.setAutoTransform(false);
  // Stored pictures are raster pictures: the vector and rarely used decoders stay out of reach
  // of untrusted bytes.
  static const QByteArrayList kAllowed = {"png", "bmp", "jpeg", "jpg", "gif"};
  if (!kAllowed.contains(reader.format().toLower())) return {};
  // Checking the announced size avoids decoding an oversized picture. Some pictures announce none,
  // so the decoded size is tested again.
  const QSize announced = reader.size();
  if (announced.isValid() && (announced.width() > kMaxSide || announced.height() > kMaxSide))
    return {};
  QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) return {};
  image = image.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width();
  const int h = image.height();
  // ARGB32 rows need no padding: a 3 x 2 picture has a stride of 12 and 24 pixel bytes after the
  // head.
  const size_t stride = static_cast<size_t>(w) * 4u;
  std::vector<uint8_t> record(kSXPixelRecordHeadSize + stride * static_cast<size_t>(h));
  PutInt32(record.data(), w);
  PutInt32(record.data() + 4, h);
  PutInt32(record.data() + 8, static_cast<int32_t>(stride));
  for (int y = 0; y < h; ++y)
    std::memcpy(record.data() + kSXPixelRecordHeadSize + stride * static_cast<size_t>(y),
                image.constScanLine(y), stride);
  return record;
}

std::vector<uint8_t> EncodeRecord(const uint8_t* record, size_t size, const char* format) {
  int32_t w = 0;
  int32_t h = 0;
  if (!SXCheckPixelRecord(record, size, &w, &h) || w > kMaxSide || h > kMaxSide) return {};
  // This image borrows the record's pixels, so the record must outlive it. The side limit keeps w
  // * 4 within an int.
  const QImage view(record + kSXPixelRecordHeadSize, w, h, w * 4, QImage::Format_ARGB32);
  const QByteArray name = QByteArray(format).toLower();
  if (name == "gif") return EncodeGifPicture(view);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, name);
  if (name == "jpg" || name == "jpeg") writer.setQuality(85);
  // A format for which Qt has no writer fails here and gives an empty result.
  if (!writer.write(view)) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

// A cleared result has a null input and cannot match, since both callers reject null first.
bool CSXQtImageService::Result::Matches(const uint8_t* data, size_t n, uint64_t h,
                                        const char* fmt) const {
  return input == data && size == n && hash == h && format == fmt;
}

// A null output asks for the size and keeps the cache. Too small a buffer returns 0 but also keeps
// it, so a retry costs no new conversion. An empty result stays cached too, and a repeated bad
// input is not converted again.
size_t CSXQtImageService::Deliver(Result& r, uint8_t* output, size_t capacity) {
  const size_t n = r.output.size();
  if (n == 0) return 0;
  if (!output) return n;
  if (capacity < n) return 0;
  std::memcpy(output, r.output.data(), n);
  r = Result();
  return n;
}

size_t CSXQtImageService::Decode(const uint8_t* input, size_t inputSize, uint8_t* output,
                                 size_t outputCapacity, const char* formatName) {
  if (!input || inputSize == 0 || !formatName || std::strcmp(formatName, "bmp") != 0) return 0;
  // The lock covers one call, not the size-and-bytes pair. If another thread's request replaces
  // the cache in between, the second call simply converts again.
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t hash = Fnv1a(input, inputSize);
  if (!lastDecode_.Matches(input, inputSize, hash, formatName)) {
    lastDecode_ = {input, inputSize, hash, formatName, DecodeToRecord(input, inputSize)};
  }
  return Deliver(lastDecode_, output, outputCapacity);
}

size_t CSXQtImageService::Encode(const uint8_t* record, size_t recordSize, uint8_t* output,
                                 size_t outputCapacity, const char* formatName) {
  if (!record || !formatName) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t hash = Fnv1a(record, recordSize);
  if (!lastEncode_.Matches(record, recordSize, hash, formatName)) {
    lastEncode_ = {record, recordSize, hash, formatName,
                   EncodeRecord(record, recordSize, formatName)};
  }
  return Deliver(lastEncode_, output, outputCapacity);
}

void SXRegisterQtImageService() {
  // Built on the first call and kept until the program exits, so the registered pointer stays
  // valid; later calls register the same object.
  static CSXQtImageService service;
  SXSetImageService(&service);
}
