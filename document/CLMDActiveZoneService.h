#pragma once
// The cursors the map shows over the resize zones of its drawings, and the cursor every
// drawing starts with.

#include <cstdint>

// A four-character cursor code: the letters' bytes, the first one most significant.
constexpr int32_t LMFourCC(const char (&code)[5]) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

class CLMDActiveZoneService {
 public:
  static constexpr int32_t kArrowCursor = 1;

  // The process-wide instance, made on first use.
  static CLMDActiveZoneService& Instance();

  // The cursor over a resize zone, by the zone's type bit; the arrow for any other type.
  virtual int32_t GetZoneCursor(int32_t zoneType) const;
  // 'main'.
  virtual int32_t GetDefaultCursor() const;
  virtual ~CLMDActiveZoneService() = default;
};
