/*
 * Writes a bitmap to disk in the format its path names. The pixels are packed into one record, a
 * head of width, height and stride followed by the rows, which the image service encodes in two
 * calls, one for the size and one for the bytes. The target file is replaced only at the final
 * commit.
 */
#include "document/pictures/LMPictureFiles.h"

#include <QSaveFile>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "framework/platform/ISXImageService.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/QtStrings.h"

std::string LMPictureFormatOf(const SXString& path) {
  const size_t dot = path.rfind(u'.');
  std::string format =
      SXToUtf8(dot == SXString::npos ? SXStringView(path) : SXStringView(path).substr(dot + 1));
  // UTF-8 bytes above 127 can be negative as char, which tolower does not accept, hence the cast
  // to unsigned char.
  for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (format == "jpeg") return "jpg";
  if (format == "tif") return "tiff";
  return format;
}

bool SaveBitmapAsImageFile(const SXString& path, const TKBMContext* bitmap) {
  if (path.empty() || !bitmap || bitmap->IsEmpty()) return false;
  const std::string format = LMPictureFormatOf(path);
  CSXImageServiceLoader loader;
  ISXImageService* service = loader.GetService();
  if (!service) return false;

  const int32_t w = bitmap->GetWidth();
  const int32_t h = bitmap->GetHeight();
  const size_t stride = static_cast<size_t>(w) * 4u;
  std::vector<uint8_t> record(kSXPixelRecordHeadSize + stride * static_cast<size_t>(h));
  const int32_t head[3] = {w, h, static_cast<int32_t>(stride)};
  for (int i = 0; i < 3; ++i) {
    // Each number goes in lowest byte first on any machine: a width of 300 becomes 2C 01 00 00.
    const auto u = static_cast<uint32_t>(head[i]);
    for (int b = 0; b < 4; ++b)
      record[static_cast<size_t>(i * 4 + b)] = static_cast<uint8_t>(u >> (8 * b));
  }
  const QImage& image = bitmap->Image();
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(record.data() + kSXPixelRecordHeadSize + stride * static_cast<size_t>(y),
                image.constScanLine(y), stride);

  // The null buffer asks for the size only; the second call must then return exactly that size.
  const size_t size = service->Encode(record.data(), record.size(), nullptr, 0, format.c_str());
  if (size == 0) return false;
  std::vector<uint8_t> bytes(size);
  if (service->Encode(record.data(), record.size(), bytes.data(), bytes.size(), format.c_str()) !=
      size)
    return false;

  QSaveFile file(ToQString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
