#include "view/platform/QtGifWriter.h"

#include <gif_lib.h>

#include <QColor>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

int AppendBytes(GifFileType* file, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

struct GifCloser {
  void operator()(GifFileType* f) const {
    int error = 0;
    EGifCloseFile(f, &error);
  }
};

// Beyond this many colours the nearest-colour mapping costs too much and Qt's own reduction
// is used.
constexpr size_t kMostColoursMapped = 1 << 16;

// An image of more colours than a palette holds, reduced to its most frequent ones: a map's
// large areas of one colour (its background, its boxes) keep their exact colour, which a fixed
// colour cube would move. Null when the image has too many colours for this.
QImage ReduceToFrequentColours(const QImage& opaque, int paletteSize) {
  std::unordered_map<QRgb, uint32_t> counts;
  for (int y = 0; y < opaque.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
    for (int x = 0; x < opaque.width(); ++x) {
      ++counts[row[x] | 0xFF000000u];
      if (counts.size() > kMostColoursMapped) return {};
    }
  }
  std::vector<std::pair<uint32_t, QRgb>> byCount;
  byCount.reserve(counts.size());
  for (const auto& [colour, count] : counts) byCount.emplace_back(count, colour);
  const size_t kept = std::min(byCount.size(), static_cast<size_t>(paletteSize));
  // Most frequent first; equal counts by colour, so that the same image gives the same file.
  std::partial_sort(byCount.begin(), byCount.begin() + static_cast<std::ptrdiff_t>(kept),
                    byCount.end(), [](const auto& a, const auto& b) {
                      return a.first != b.first ? a.first > b.first : a.second < b.second;
                    });
  QList<QRgb> table;
  for (size_t i = 0; i < kept; ++i) table.append(byCount[i].second);
  std::unordered_map<QRgb, uint8_t> index;
  index.reserve(counts.size());
  for (const auto& [colour, count] : counts) {
    (void)count;
    int best = 0;
    int bestDistance = INT32_MAX;
    for (int i = 0; i < table.size(); ++i) {
      const int dr = qRed(colour) - qRed(table[i]);
      const int dg = qGreen(colour) - qGreen(table[i]);
      const int db = qBlue(colour) - qBlue(table[i]);
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
        if (distance == 0) break;
      }
    }
    index.emplace(colour, static_cast<uint8_t>(best));
  }
  QImage indexed(opaque.size(), QImage::Format_Indexed8);
  indexed.setColorTable(table);
  for (int y = 0; y < opaque.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    for (int x = 0; x < opaque.width(); ++x) out[x] = index.at(row[x] | 0xFF000000u);
  }
  return indexed;
}

}  // namespace

std::vector<uint8_t> EncodeGifPicture(const QImage& image) {
  if (image.isNull() || image.width() > 65535 || image.height() > 65535) return {};
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  // Transparent pixels get one palette slot of their own; the rest is reduced to 255 colours.
  bool anyTransparent = false;
  QImage opaque(argb.size(), QImage::Format_RGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(opaque.scanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const int a = qAlpha(src[x]);
      if (a == 0) anyTransparent = true;
      // Partly transparent pixels are laid over white, as a viewer without alpha shows them.
      dst[x] = qRgb((qRed(src[x]) * a + 255 * (255 - a)) / 255,
                    (qGreen(src[x]) * a + 255 * (255 - a)) / 255,
                    (qBlue(src[x]) * a + 255 * (255 - a)) / 255);
    }
  }
  const int paletteSize = anyTransparent ? 255 : 256;
  QImage indexed = ReduceToFrequentColours(opaque, paletteSize);
  if (indexed.isNull())
    indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  QList<QRgb> table = indexed.colorTable();
  if (table.isEmpty() || table.size() > 256) return {};
  int transparentIndex = -1;
  if (anyTransparent) {
    if (table.size() > paletteSize) {
      indexed = opaque.convertToFormat(QImage::Format_Indexed8, table.mid(0, paletteSize),
                                       Qt::ThresholdDither);
      table = indexed.colorTable();
    }
    transparentIndex = static_cast<int>(table.size());
    table.append(qRgba(255, 255, 255, 0));
  }
  int bits = 1;
  while ((1 << bits) < table.size()) ++bits;
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (!map) return {};
  for (int i = 0; i < map->ColorCount; ++i) {
    const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
    map->Colors[i] = {static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                      static_cast<GifByteType>(qBlue(c))};
  }

  std::vector<uint8_t> bytes;
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&bytes, AppendBytes, &error));
  if (!gif) {
    GifFreeMapObject(map);
    return {};
  }
  EGifSetGifVersion(gif.get(), transparentIndex >= 0);
  const int w = argb.width();
  const int h = argb.height();
  bool ok = EGifPutScreenDesc(gif.get(), w, h, bits, 0, map) == GIF_OK;
  if (ok && transparentIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.DelayTime = 0;
    gcb.TransparentColor = transparentIndex;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int y = 0; ok && y < h; ++y) {
    const uchar* idx = indexed.constScanLine(y);
    const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x)
      line[static_cast<size_t>(x)] = (transparentIndex >= 0 && qAlpha(src[x]) == 0)
                                         ? static_cast<GifPixelType>(transparentIndex)
                                         : idx[x];
    ok = EGifPutLine(gif.get(), line.data(), w) == GIF_OK;
  }
  GifFreeMapObject(map);
  // Closing writes the trailer; a failed close means the bytes are incomplete.
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) != GIF_OK) ok = false;
  if (!ok) return {};
  return bytes;
}
