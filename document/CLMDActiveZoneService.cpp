#include "document/CLMDActiveZoneService.h"

CLMDActiveZoneService& CLMDActiveZoneService::Instance() {
  static CLMDActiveZoneService service;
  return service;
}

int32_t CLMDActiveZoneService::GetZoneCursor(int32_t zoneType) const {
  switch (zoneType) {
    case 1:  // left edge
    case 2:  // right edge
      return LMFourCC("rhor");
    case 4:  // top edge
    case 8:  // bottom edge
      return LMFourCC("rver");
    case 16:  // right-top corner
    case 64:  // left-bottom corner
      return LMFourCC("dgrg");
    case 32:   // right-bottom corner
    case 128:  // left-top corner
      return LMFourCC("dglf");
    default:
      return kArrowCursor;
  }
}

int32_t CLMDActiveZoneService::GetDefaultCursor() const {
  return LMFourCC("main");
}
