/*
 * Holds one process-wide image service pointer that can be swapped atomically, and checks that a
 * raw pixel record's little-endian header agrees with its length.
 */
#include "framework/platform/ISXImageService.h"

#include <atomic>

namespace {
std::atomic<ISXImageService*> gImageService{nullptr};

int32_t ReadInt32(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return static_cast<int32_t>(v);
}
}  // namespace

ISXImageService* SXSetImageService(ISXImageService* service) {
  return gImageService.exchange(service);
}

// The pixels must fill the rest exactly: 2 by 3 needs stride 8 and 24 bytes after the head. The
// outputs are written only on success.
bool SXCheckPixelRecord(const uint8_t* record, size_t size, int32_t* width, int32_t* height) {
  if (record == nullptr || size < kSXPixelRecordHeadSize) return false;
  const int32_t w = ReadInt32(record), h = ReadInt32(record + 4), stride = ReadInt32(record + 8);
  if (w <= 0 || h <= 0 || int64_t(stride) != 4 * int64_t(w)) return false;
  const uint64_t pixels = uint64_t(stride) * uint64_t(h);
  if (pixels != size - kSXPixelRecordHeadSize) return false;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return true;
}

CSXImageServiceLoader::CSXImageServiceLoader() : service_(gImageService.load()) {}
