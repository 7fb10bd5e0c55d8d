// Drives the picture record reader over hostile bytes; every picture it accepts must have the
// size its record states and must survive a store and a load pixel for pixel.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "framework/serialize/SXPictureArchive.h"
#include "view/graphics/TKGraphicsStartup.h"
#include "view/graphics/TKBMContext.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int32_t Int32At(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    GraphicsStartup();
    return true;
  }();
  (void)started;
  // The record in a buffer of exactly its size, so any over-read is caught.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);
  CSXArch in(bytes.get(), size, true);
  const std::unique_ptr<ISXPicture> picture = ReadImageFromArchive(in);
  if (!picture) return 0;
  Check(size >= 12);
  Check(picture->GetWidth() == Int32At(data) && picture->GetHeight() == Int32At(data + 4));
  const auto* context = dynamic_cast<const TKBMContext*>(picture.get());
  Check(context != nullptr);

  CSXArch out(nullptr, 0, false);
  Check(WriteImageToArchive(picture.get(), out));
  auto* file = static_cast<ISXMemoryFile*>(out.GetFile());
  const auto stored = static_cast<size_t>(file->GetPosition());
  CSXArch again(file->GetBuffer(), stored, true);
  const std::unique_ptr<ISXPicture> back = ReadImageFromArchive(again);
  Check(back != nullptr);
  Check(BitmapContextsEqual(context, dynamic_cast<const TKBMContext*>(back.get())));
  return 0;
}
