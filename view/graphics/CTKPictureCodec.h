#pragma once
// Pictures in archives and picture files for the framework: the codec that turns bitmap contexts
// into PNG bytes and back through the image service.

#include <memory>
#include <span>
#include <vector>

#include "framework/serialize/SXPictureArchive.h"
#include "view/graphics/TKBMContext.h"

class CTKPictureCodec : public ISXPictureCodec {
 public:
  // Only bitmap contexts are encoded; their pixels go to the image service unchanged.
  bool Encode(const ISXPicture& picture, std::vector<uint8_t>& bytes) override;
  // A bitmap context over the decoded pixels; null when the bytes are no PNG picture.
  std::unique_ptr<ISXPicture> Decode(std::span<const uint8_t> bytes) override;
  std::unique_ptr<ISXPicture> Copy(const ISXPicture& picture) override;
};

// A bitmap context of a picture file; null when it cannot be read as a picture.
std::unique_ptr<TKBMContext> LoadBitmapFile(const SXString& path);
