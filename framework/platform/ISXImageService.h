#pragma once
// The picture codec that archives store pictures with. The graphics layer implements it and
// registers it at start-up; without a registered service, storing and loading pictures fails.

#include <cstddef>
#include <cstdint>

// Pixel record, both directions: int32 width, int32 height, int32 stride (4 x width), then
// height rows of stride bytes of 32-bit pixels in memory order blue, green, red, alpha, top first.
constexpr size_t kSXPixelRecordHeadSize = 12;

class ISXImageService {
 public:
  virtual ~ISXImageService() = default;
  // Decodes `input` (a picture file's bytes) into a pixel record. With no output buffer answers
  // the bytes the record needs; with a buffer of at least that size fills it and answers the
  // size. 0 on failure (unknown format, damaged data, too small a buffer).
  virtual size_t Decode(const uint8_t* input, size_t inputSize, uint8_t* output,
                        size_t outputCapacity, const char* formatName) = 0;
  // Encodes a pixel record of `recordSize` bytes into the named format ("png"), with the same
  // two-call pattern. 0 on failure, including a record whose head does not match its size.
  virtual size_t Encode(const uint8_t* record, size_t recordSize, uint8_t* output,
                        size_t outputCapacity, const char* formatName) = 0;
};

// Registers the process's image service (not owned; null removes it) and returns the previous.
ISXImageService* SXSetImageService(ISXImageService* service);

// Checks a pixel record's head against its size: width, height > 0, stride == 4 x width, and
// 12 + stride x height == size. Gives width and height when it holds.
bool SXCheckPixelRecord(const uint8_t* record, size_t size, int32_t* width, int32_t* height);

// Binds the registered image service for the duration of a picture's store or load.
class CSXImageServiceLoader {
 public:
  CSXImageServiceLoader();
  ISXImageService* GetService() const { return service_; }
  bool IsLoaded() const { return service_ != nullptr; }

 private:
  ISXImageService* service_;
};
