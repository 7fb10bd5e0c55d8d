#include "interchange/web/LMPngWriter.h"

#include <zlib.h>

#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include <sched.h>
#include <vector>

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

bool WriteChunk(QSaveFile& file, const char type[4], const uint8_t* data, size_t size) {
  std::vector<uint8_t> head;
  PutBE32(head, static_cast<uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  // crc32 takes a uInt length: large pieces go in steps.
  for (size_t done = 0; done < size;) {
    const size_t step = std::min<size_t>(size - done, 1u << 30);
    crc = crc32(crc, data + done, static_cast<uInt>(step));
    done += step;
  }
  std::vector<uint8_t> tail;
  PutBE32(tail, static_cast<uint32_t>(crc));
  const auto write = [&file](const uint8_t* p, size_t n) {
    return file.write(reinterpret_cast<const char*>(p), static_cast<qint64>(n)) ==
           static_cast<qint64>(n);
  };
  return write(head.data(), head.size()) && (size == 0 || write(data, size)) &&
         write(tail.data(), tail.size());
}

// One strip of rows: filtered, deflated (raw, ending on a byte boundary, the last one final)
// and summed with Adler-32 for the zlib trailer.
struct Strip {
  int first = 0;
  int last = 0;  // one past
  std::vector<uint8_t> out;
  uLong adler = 1;
  size_t rawSize = 0;
  bool ok = false;
};

// A row as PNG wants it: filter byte 1 (SUB), then each byte minus the one a pixel before.
// Pixels are read as words, so that the byte order of the format does not matter.
template <int kBpp>
void FilterRowT(const QImage& image, int y, std::vector<uint8_t>& row) {
  const int width = image.width();
  row.resize(1 + static_cast<size_t>(width) * kBpp);
  row[0] = 1;
  const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  uint8_t* o = row.data() + 1;
  QRgb prev = kBpp == 4 ? 0u : 0xFF000000u;
  for (int x = 0; x < width; ++x, o += kBpp) {
    const QRgb c = px[x];
    o[0] = static_cast<uint8_t>(qRed(c) - qRed(prev));
    o[1] = static_cast<uint8_t>(qGreen(c) - qGreen(prev));
    o[2] = static_cast<uint8_t>(qBlue(c) - qBlue(prev));
    if constexpr (kBpp == 4) o[3] = static_cast<uint8_t>(qAlpha(c) - qAlpha(prev));
    prev = c;
  }
}

// Whether row y repeats the one above (the empty stretches between a map's topics): it is
// then filter byte 2 (UP) and zeros, nothing to subtract, and the plainest input to compress.
bool RepeatsRowAbove(const QImage& image, int y) {
  const auto bytes = static_cast<size_t>(image.width()) * sizeof(QRgb);
  return y > 0 && std::memcmp(image.constScanLine(y), image.constScanLine(y - 1), bytes) == 0;
}

// The cores this process may run on: fewer than the machine has when it is bound to some.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Runs work(first, last) over [0, count) in about equal parts, one per thread.
template <class Work>
void InParts(int count, int threads, const Work& work) {
  threads = std::clamp(threads, 1, std::max(1, count));
  std::vector<std::thread> pool;
  const auto part = [&](int t) {
    return static_cast<int>(static_cast<int64_t>(count) * t / threads);
  };
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, part(t), part(t + 1));
  work(part(0), part(1));
  for (std::thread& t : pool) t.join();
}

void CompressStrip(const QImage& image, bool alpha, bool final, Strip& strip) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const size_t rowSize = 1 + static_cast<size_t>(image.width()) * (alpha ? 4 : 3);
  // A repeated row is always the same bytes: made and summed once.
  std::vector<uint8_t> up(rowSize, 0);
  up[0] = 2;
  const uLong upAdler = adler32(1, up.data(), static_cast<uInt>(up.size()));
  std::vector<uint8_t> filtered;
  uint8_t buffer[1 << 16];
  bool ok = true;
  for (int y = strip.first; y < strip.last && ok; ++y) {
    const std::vector<uint8_t>* row = &up;
    if (RepeatsRowAbove(image, y)) {
      strip.adler = adler32_combine(strip.adler, upAdler, static_cast<z_off_t>(rowSize));
    } else {
      if (alpha)
        FilterRowT<4>(image, y, filtered);
      else
        FilterRowT<3>(image, y, filtered);
      row = &filtered;
      strip.adler = adler32(strip.adler, filtered.data(), static_cast<uInt>(filtered.size()));
    }
    strip.rawSize += rowSize;
    z.next_in = const_cast<Bytef*>(row->data());
    z.avail_in = static_cast<uInt>(rowSize);
    const int flush = y + 1 < strip.last ? Z_NO_FLUSH : (final ? Z_FINISH : Z_SYNC_FLUSH);
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      const int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) ok = false;
      strip.out.insert(strip.out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  strip.ok = ok;
}

}  // namespace

bool LMWritePng(const QImage& source, const QString& path, int threads) {
  if (source.isNull() || source.width() <= 0 || source.height() <= 0) return false;
  const bool alpha = source.hasAlphaChannel();
  const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return false;
  const int width = image.width();
  const int height = image.height();
  // A row must fit the 32-bit lengths zlib counts in.
  if (static_cast<int64_t>(width) * 4 + 1 > (int64_t{1} << 30)) return false;

  if (threads <= 0) threads = UsableCores();
  // Strips of about 4 MB of filtered rows, so that the threads share the work evenly and a strip
  // in flight stays small.
  const int64_t rowBytes = 1 + static_cast<int64_t>(width) * (alpha ? 4 : 3);
  const int rowsPerStrip = static_cast<int>(std::clamp<int64_t>((4 << 20) / rowBytes, 1, height));
  std::vector<Strip> strips;
  for (int y = 0; y < height; y += rowsPerStrip)
    strips.push_back({y, std::min(height, y + rowsPerStrip), {}, 1, 0, false});
  threads = std::min<int>(threads, static_cast<int>(strips.size()));

  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < strips.size(); i = next++)
      CompressStrip(image, alpha, i + 1 == strips.size(), strips[i]);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (!std::all_of(strips.begin(), strips.end(), [](const Strip& s) { return s.ok; })) return false;

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bool ok = file.write(reinterpret_cast<const char*>(kSignature), 8) == 8;
  std::vector<uint8_t> header;
  PutBE32(header, static_cast<uint32_t>(width));
  PutBE32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});
  ok = ok && WriteChunk(file, "IHDR", header.data(), header.size());
  // The zlib header (fastest level), each strip's deflate piece, the Adler-32 of all rows.
  const uint8_t zhead[2] = {0x78, 0x01};
  ok = ok && WriteChunk(file, "IDAT", zhead, 2);
  uLong adler = 1;
  for (size_t i = 0; i < strips.size() && ok; ++i) {
    const Strip& s = strips[i];
    ok = WriteChunk(file, "IDAT", s.out.data(), s.out.size());
    adler = i == 0 ? s.adler : adler32_combine(adler, s.adler, static_cast<z_off_t>(s.rawSize));
  }
  std::vector<uint8_t> trailer;
  PutBE32(trailer, static_cast<uint32_t>(adler));
  ok = ok && WriteChunk(file, "IDAT", trailer.data(), trailer.size());
  ok = ok && WriteChunk(file, "IEND", nullptr, 0);
  if (!ok) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QImage LMFilledImage(int width, int height, QRgb colour, int threads) {
  if (width <= 0 || height <= 0) return QImage();
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  // A fresh picture of this size is new memory: the system clears each page as it is first
  // touched, which the threads then share.
  const QRgb opaque = colour | 0xFF000000u;
  const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  auto* bits = reinterpret_cast<QRgb*>(image.bits());
  InParts(height, threads > 0 ? threads : UsableCores(), [&](int first, int last) {
    std::fill(bits + first * stride, bits + last * stride, opaque);
  });
  return image;
}
