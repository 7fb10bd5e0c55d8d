/*
 * Holds the process's picture codec and uses it to write and read picture records. The size and
 * byte count are handled here, so a record can be passed over even when no codec can decode it.
 */
#include "framework/serialize/SXPictureArchive.h"

namespace {

// A function-local static is built on first use, so registration works during static
// initialisation too.
std::unique_ptr<ISXPictureCodec>& Codec() {
  static std::unique_ptr<ISXPictureCodec> codec;
  return codec;
}

}  // namespace

std::unique_ptr<ISXPictureCodec> SXSetPictureCodec(std::unique_ptr<ISXPictureCodec> codec) {
  // After the swap the parameter holds the previous codec, whose ownership goes to the caller.
  std::swap(Codec(), codec);
  return codec;
}

ISXPictureCodec* SXGetPictureCodec() {
  return Codec().get();
}

bool WriteImageToArchive(const ISXPicture* picture, CSXArch& ar) {
  if (!picture) return false;
  std::vector<uint8_t> bytes;
  const bool encoded = Codec() && Codec()->Encode(*picture, bytes);
  // A failed encoder may leave partial output; clearing it makes the stored count 0.
  if (!encoded) bytes.clear();
  ar.WriteInt(picture->GetWidth());
  ar.WriteInt(picture->GetHeight());
  ar.WriteUInt32(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) ar.Write(bytes.data(), bytes.size(), 0);
  return encoded && !ar.HasError();
}

std::unique_ptr<ISXPicture> ReadImageFromArchive(CSXArch& ar) {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t count = 0;
  ar.ReadInt(width);
  ar.ReadInt(height);
  ar.ReadUInt32(count);
  if (ar.HasError() || !ar.CheckCount(count, 1)) return nullptr;
  std::vector<uint8_t> bytes(count);
  if (count > 0 && ar.Read(bytes.data(), count, 0) != count) {
    ar.SetError();
    return nullptr;
  }
  if (count == 0 || !Codec()) return nullptr;
  // The decoded picture keeps its own size: the stored width and height are not trusted.
  return Codec()->Decode(bytes);
}
