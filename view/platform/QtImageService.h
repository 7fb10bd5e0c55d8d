#pragma once
// The framework's picture codec over Qt's image readers and writers.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/platform/ISXImageService.h"

class CSXQtImageService : public ISXImageService {
 public:
  // Decodes a PNG, BMP, JPEG or GIF picture into a pixel record; only "bmp" (the raw record)
  // is produced.
  size_t Decode(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputCapacity,
                const char* formatName) override;
  // Encodes a pixel record as "png", "bmp", "jpg" (quality 85), "tiff" or "gif" (through giflib).
  size_t Encode(const uint8_t* record, size_t recordSize, uint8_t* output, size_t outputCapacity,
                const char* formatName) override;

 private:
  // Callers ask twice, for the size and then for the bytes: the second call reuses the first.
  struct Result {
    const uint8_t* input = nullptr;
    size_t size = 0;
    uint64_t hash = 0;
    std::string format;
    std::vector<uint8_t> output;
    bool Matches(const uint8_t* data, size_t n, uint64_t h, const char* fmt) const;
  };
  // Hands the result out; once the bytes are delivered the cache is dropped.
  static size_t Deliver(Result& r, uint8_t* output, size_t capacity);

  std::mutex mutex_;
  Result lastDecode_;
  Result lastEncode_;
};

// Registers the process-wide Qt image service with the framework; the shell calls it at start-up.
void SXRegisterQtImageService();
