// Clipboard and drag data from other programs: the first byte picks the MIME type the rest is
// offered under; the formats are collected, pictures decoded and text read as the host does.

#include <QByteArray>
#include <QMimeData>
#include <cstddef>
#include <cstdint>

#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kTypes[] = {
      "image/png",  "image/bmp",  "image/jpeg", "image/gif",
      "image/tiff", "text/plain", "text/rtf",   "application/x-ideora-cbf-lm-branch"};
  const char* type = kTypes[data[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  QMimeData mime;
  mime.setData(QString::fromLatin1(type), bytes);

  const std::vector<int32_t> formats = GetClipboardFormatManager()->CollectFormats(mime);
  if (formats.size() > 1) __builtin_trap();
  if (std::unique_ptr<TKBMContext> image = SXImageFromMimeData(mime)) {
    if (image->GetWidth() > kTKMaxPictureSide || image->GetHeight() > kTKMaxPictureSide)
      __builtin_trap();
  }
  const SXString text = SXTextFromUtf16Block(bytes.constData(), bytes.size());
  if (text.size() * 2 > static_cast<size_t>(bytes.size())) __builtin_trap();
  return 0;
}
