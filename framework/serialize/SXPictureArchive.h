#pragma once
// Pictures inside archives: int32 width, int32 height, unsigned 32-bit byte count, then the
// picture encoded as PNG. The coding itself belongs to the graphics layer, which registers a
// codec at start-up; the record is read and checked here, with or without one.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/values/CSXImageStore.h"

class ISXPictureCodec {
 public:
  virtual ~ISXPictureCodec() = default;
  // The picture as PNG bytes; false when it cannot be encoded.
  virtual bool Encode(const ISXPicture& picture, std::vector<uint8_t>& bytes) = 0;
  // A picture of the encoded bytes, with its own decoded size; null when they are no picture.
  virtual std::unique_ptr<ISXPicture> Decode(std::span<const uint8_t> bytes) = 0;
  // A 32-bit ARGB copy of the picture at its size; null on failure.
  virtual std::unique_ptr<ISXPicture> Copy(const ISXPicture& picture) = 0;
};

// Registers the process's codec (null removes it); answers the previous one.
std::unique_ptr<ISXPictureCodec> SXSetPictureCodec(std::unique_ptr<ISXPictureCodec> codec);
ISXPictureCodec* SXGetPictureCodec();

// False without a picture; without a codec or when encoding fails the record is written with
// no bytes (so the archive stays readable) and false is answered.
bool WriteImageToArchive(const ISXPicture* picture, CSXArch& ar);
// Reads the whole record; null when it holds no bytes, there is no codec or the bytes are no
// picture. A record whose byte count passes the end of the data sets the archive's error.
std::unique_ptr<ISXPicture> ReadImageFromArchive(CSXArch& ar);
