#include "interchange/web/LMPngWriter.h"

#include <zlib.h>

#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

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

// Rows of 32-bit pixels: row y starts at base + y * stride.
struct Rows {
  const uint8_t* base = nullptr;
  size_t stride = 0;
  int width = 0;
  const QRgb* Row(int y) const {
    return reinterpret_cast<const QRgb*>(base + static_cast<size_t>(y) * stride);
  }
};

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
void FilterRowT(const QRgb* px, int width, std::vector<uint8_t>& row) {
  row.resize(1 + static_cast<size_t>(width) * kBpp);
  row[0] = 1;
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

// The cores this process may run on: fewer than the machine has when it is bound to some.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A row must fit the 32-bit lengths zlib counts in.
bool RowFits(int width) {
  return width > 0 && static_cast<int64_t>(width) * 4 + 1 <= (int64_t{1} << 30);
}

// A compressor kept by one thread for all the strips it compresses: its state and buffers are
// made once (fresh memory costs more than the work on it).
class Compressor {
 public:
  Compressor() { ready_ = deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~Compressor() {
    if (ready_) deflateEnd(&z_);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // Compresses the strip's rows; `above` is the row before its first (null for the picture's
  // first row). A row that repeats the one above (the empty stretches between a map's topics)
  // is filter byte 2 (UP) and zeros: nothing to subtract, and the plainest input to compress.
  void Run(const Rows& rows, const QRgb* above, bool alpha, bool final, Strip& strip) {
    strip.ok = false;
    if (!ready_ || deflateReset(&z_) != Z_OK) return;
    const size_t rowSize = 1 + static_cast<size_t>(rows.width) * (alpha ? 4 : 3);
    const size_t pixelBytes = static_cast<size_t>(rows.width) * sizeof(QRgb);
    // A repeated row is always the same bytes: made and summed once.
    if (up_.size() != rowSize) {
      up_.assign(rowSize, 0);
      up_[0] = 2;
      upAdler_ = adler32(1, up_.data(), static_cast<uInt>(up_.size()));
    }
    bool ok = true;
    for (int y = strip.first; y < strip.last && ok; ++y) {
      const QRgb* px = rows.Row(y);
      const std::vector<uint8_t>* row = &up_;
      if (above && std::memcmp(px, above, pixelBytes) == 0) {
        strip.adler = adler32_combine(strip.adler, upAdler_, static_cast<z_off_t>(rowSize));
      } else {
        if (alpha)
          FilterRowT<4>(px, rows.width, filtered_);
        else
          FilterRowT<3>(px, rows.width, filtered_);
        row = &filtered_;
        strip.adler = adler32(strip.adler, filtered_.data(), static_cast<uInt>(filtered_.size()));
      }
      above = px;
      strip.rawSize += rowSize;
      z_.next_in = const_cast<Bytef*>(row->data());
      z_.avail_in = static_cast<uInt>(rowSize);
      const int flush = y + 1 < strip.last ? Z_NO_FLUSH : (final ? Z_FINISH : Z_SYNC_FLUSH);
      do {
        z_.next_out = buffer_;
        z_.avail_out = sizeof buffer_;
        const int rc = deflate(&z_, flush);
        if (rc == Z_STREAM_ERROR) ok = false;
        strip.out.insert(strip.out.end(), buffer_, buffer_ + (sizeof buffer_ - z_.avail_out));
      } while (ok && z_.avail_out == 0);
    }
    strip.ok = ok;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  std::vector<uint8_t> up_;
  uLong upAdler_ = 1;
  std::vector<uint8_t> filtered_;
  uint8_t buffer_[1 << 16];
};

// A PNG file written as its strips come: the signature and header first, then each strip's
// deflate piece in order (the zlib header, fastest level, before the first), then the Adler-32
// of all rows; through a temporary renamed into place on Finish.
class PngStream {
 public:
  PngStream(const QString& path, int width, int height, bool alpha) : file_(path) {
    ok_ = file_.open(QIODevice::WriteOnly);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ok_ = ok_ && file_.write(reinterpret_cast<const char*>(kSignature), 8) == 8;
    std::vector<uint8_t> header;
    PutBE32(header, static_cast<uint32_t>(width));
    PutBE32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    ok_ = ok_ && WriteChunk(file_, "IHDR", header.data(), header.size());
    const uint8_t zhead[2] = {0x78, 0x01};
    ok_ = ok_ && WriteChunk(file_, "IDAT", zhead, 2);
  }
  ~PngStream() {
    if (file_.isOpen()) file_.cancelWriting();
  }
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  bool IsOk() const { return ok_; }

  void Add(const Strip& s) {
    ok_ = ok_ && s.ok && WriteChunk(file_, "IDAT", s.out.data(), s.out.size());
    adler_ = first_ ? s.adler : adler32_combine(adler_, s.adler, static_cast<z_off_t>(s.rawSize));
    first_ = false;
  }

  bool Finish() {
    std::vector<uint8_t> trailer;
    PutBE32(trailer, static_cast<uint32_t>(adler_));
    ok_ = ok_ && WriteChunk(file_, "IDAT", trailer.data(), trailer.size());
    ok_ = ok_ && WriteChunk(file_, "IEND", nullptr, 0);
    if (!ok_) {
      file_.cancelWriting();
      return false;
    }
    return file_.commit();
  }

 private:
  QSaveFile file_;
  bool ok_ = false;
  bool first_ = true;
  uLong adler_ = 1;
};

// The memory of a picture drawn a band of rows at a time. Every row has its address, as a
// painter on the whole picture needs (a picture of only the band's rows would cut the lines
// that cross its edges elsewhere, and move their pixels), but only the band's rows have pages:
// the same few megabytes for every band, which the picture's rows are laid over so that the
// band's rows fall on them. Fresh memory costs far more than the filling of it (the system
// clears and maps each page as it is first touched), and a picture of a hundred million pixels
// would be mostly fresh memory. The other rows lie in address space of the picture's own that
// reads as zeros and costs nothing unless written.
class BandMemory {
 public:
  BandMemory(size_t pictureBytes, size_t bandBytes) {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rows before the band lie below the band's memory, rows after it above: a picture's
    // size either way is room enough.
    offset_ = (pictureBytes + page - 1) / page * page;
    size_ = offset_ + std::max(pictureBytes, bandBytes);
    void* at = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at != MAP_FAILED) base_ = static_cast<uint8_t*>(at);
  }
  ~BandMemory() {
    if (base_) ::munmap(base_, size_);
  }
  BandMemory(const BandMemory&) = delete;
  BandMemory& operator=(const BandMemory&) = delete;

  bool IsValid() const { return base_ != nullptr; }
  // Sets the band's memory, `bytes` of it, to one colour.
  void Fill(size_t bytes, QRgb colour) const {
    auto* at = reinterpret_cast<QRgb*>(base_ + offset_);
    std::fill(at, at + bytes / sizeof(QRgb), colour);
  }
  // Where the picture's first row lies when the band starts `bandStart` bytes into it.
  uint8_t* PictureAt(size_t bandStart) const { return base_ + offset_ - bandStart; }

 private:
  uint8_t* base_ = nullptr;
  size_t offset_ = 0;
  size_t size_ = 0;
};

}  // namespace

bool LMWritePng(const QImage& source, const QString& path, int threads) {
  if (source.isNull() || !RowFits(source.width()) || source.height() <= 0) return false;
  const bool alpha = source.hasAlphaChannel();
  const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return false;
  const int height = image.height();
  const Rows rows{image.constBits(), static_cast<size_t>(image.bytesPerLine()), image.width()};
  // Strips of about 4 MB of filtered rows, so that the threads share the work evenly.
  const int64_t rowBytes = 1 + static_cast<int64_t>(rows.width) * (alpha ? 4 : 3);
  const int rowsPerStrip = static_cast<int>(std::clamp<int64_t>((4 << 20) / rowBytes, 1, height));
  std::vector<Strip> strips;
  for (int y = 0; y < height; y += rowsPerStrip)
    strips.push_back({y, std::min(height, y + rowsPerStrip), {}, 1, 0, false});
  if (threads <= 0) threads = UsableCores();
  threads = std::min<int>(threads, static_cast<int>(strips.size()));

  std::atomic<size_t> next{0};
  const auto work = [&] {
    Compressor compressor;
    for (size_t i = next++; i < strips.size(); i = next++) {
      Strip& s = strips[i];
      compressor.Run(rows, s.first > 0 ? rows.Row(s.first - 1) : nullptr, alpha,
                     i + 1 == strips.size(), s);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  PngStream file(path, image.width(), height, alpha);
  for (const Strip& s : strips) file.Add(s);
  return file.Finish();
}

int LMBandRows(int width) {
  const size_t rowBytes = static_cast<size_t>(std::max(1, width)) * sizeof(QRgb);
  return static_cast<int>(std::clamp<size_t>((size_t{8} << 20) / rowBytes, 16, 1 << 20));
}

std::vector<int> LMEvenBands(int height, int rows) {
  std::vector<int> ends;
  if (rows <= 0) return ends;
  for (int y = 0; y < height;) {
    y = static_cast<int>(std::min<int64_t>(height, int64_t{y} + rows));
    ends.push_back(y);
  }
  return ends;
}

bool LMWritePngInBands(const QString& path, int width, int height, const LMDrawRows& draw,
                       int threads, std::vector<int> bandEnds, QRgb ground) {
  if (!RowFits(width) || height <= 0) return false;
  if (bandEnds.empty()) bandEnds = LMEvenBands(height, LMBandRows(width));
  // Each band ends below the one before, the last with the picture.
  int bandRows = 0;
  for (size_t b = 0; b < bandEnds.size(); ++b) {
    const int first = b == 0 ? 0 : bandEnds[b - 1];
    if (bandEnds[b] <= first) return false;
    bandRows = std::max(bandRows, bandEnds[b] - first);
  }
  if (bandEnds.back() != height) return false;
  if (threads <= 0) threads = UsableCores();
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(QRgb);
  const auto pictureBytes = rowBytes * static_cast<size_t>(height);
  const auto bands = static_cast<int>(bandEnds.size());
  // One band is drawn while the ones before are compressed.
  const int slots = std::min(bands, 3);
  std::vector<std::unique_ptr<BandMemory>> memory;
  for (int b = 0; b < slots; ++b) {
    memory.push_back(
        std::make_unique<BandMemory>(pictureBytes, rowBytes * static_cast<size_t>(bandRows)));
    if (!memory.back()->IsValid()) return false;
  }
  PngStream file(path, width, height, false);
  if (!file.IsOk()) return false;

  // Each band is compressed in four strips, so that the threads share it.
  std::vector<Strip> strips;
  std::vector<int> bandOf;
  for (int b = 0, first = 0; b < bands; first = bandEnds[static_cast<size_t>(b)], ++b) {
    const int last = bandEnds[static_cast<size_t>(b)];
    const int stripRows = std::max(1, (last - first + 3) / 4);
    for (int y = first; y < last; y = std::min(last, y + stripRows)) {
      strips.push_back({y, std::min(last, y + stripRows), {}, 1, 0, false});
      bandOf.push_back(b);
    }
  }
  // The last row of each band but the last: the next one's first row compares with it.
  std::vector<std::vector<QRgb>> lastRows(static_cast<size_t>(bands));

  struct Task {
    size_t strip;
    const uint8_t* picture;  // the band's picture
    int slot;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Task> tasks;
  std::vector<int> pending(static_cast<size_t>(slots), 0);  // strips left per slot
  std::deque<int> idle;
  const size_t bandBytes = rowBytes * static_cast<size_t>(bandRows);
  // A band's memory is set to the ground before it is drawn on: by the thread that compressed
  // it last, and at first, on the threads that will compress them. Fresh memory costs its first
  // touch, which the drawing thread is spared.
  memory.front()->Fill(bandBytes, ground);
  idle.push_back(0);
  constexpr size_t kFill = static_cast<size_t>(-1);
  std::vector<char> done(strips.size(), 0);
  // Finished pieces are written in order as they come, and their memory used again.
  std::vector<std::vector<uint8_t>> spare;
  bool finished = false;
  const auto work = [&] {
    Compressor compressor;
    for (;;) {
      Task task{};
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return finished || !tasks.empty(); });
        if (tasks.empty()) return;
        task = tasks.front();
        tasks.pop_front();
        if (task.strip != kFill && !spare.empty()) {
          strips[task.strip].out = std::move(spare.back());
          strips[task.strip].out.clear();
          spare.pop_back();
        }
      }
      if (task.strip == kFill) {
        memory[static_cast<size_t>(task.slot)]->Fill(bandBytes, ground);
        {
          std::lock_guard lock(mutex);
          idle.push_back(task.slot);
        }
        changed.notify_all();
        continue;
      }
      Strip& s = strips[task.strip];
      const Rows rows{task.picture, rowBytes, width};
      const int band = bandOf[task.strip];
      const QRgb* above = nullptr;
      if (s.first != (band == 0 ? 0 : bandEnds[static_cast<size_t>(band) - 1]))
        above = rows.Row(s.first - 1);
      else if (band > 0)
        above = lastRows[static_cast<size_t>(band)].data();
      compressor.Run(rows, above, false, task.strip + 1 == strips.size(), s);
      bool refill = false;
      {
        std::lock_guard lock(mutex);
        done[task.strip] = 1;
        refill = --pending[static_cast<size_t>(task.slot)] == 0;
      }
      changed.notify_all();
      if (refill) {
        memory[static_cast<size_t>(task.slot)]->Fill(bandBytes, ground);
        {
          std::lock_guard lock(mutex);
          idle.push_back(task.slot);
        }
        changed.notify_all();
      }
    }
  };
  std::vector<std::thread> pool;
  // The drawing thread is the one that sets the pace: the others compress behind it.
  const int workers = std::clamp(threads - 1, 1, static_cast<int>(strips.size()));
  {
    std::lock_guard lock(mutex);
    for (int b = 1; b < slots; ++b) tasks.push_back({kFill, nullptr, b});
  }
  for (int t = 0; t < workers; ++t) pool.emplace_back(work);

  size_t written = 0;
  const auto writeDone = [&](std::unique_lock<std::mutex>& lock) {
    while (written < strips.size() && done[written]) {
      Strip& s = strips[written];
      lock.unlock();
      file.Add(s);
      lock.lock();
      spare.push_back(std::move(s.out));
      ++written;
    }
  };
  bool ok = true;
  size_t nextStrip = 0;
  for (int band = 0; band < bands && ok; ++band) {
    int slot = 0;
    {
      std::unique_lock lock(mutex);
      writeDone(lock);
      changed.wait(lock, [&] { return !idle.empty(); });
      slot = idle.front();
      idle.pop_front();
    }
    const int first = band == 0 ? 0 : bandEnds[static_cast<size_t>(band) - 1];
    const int last = bandEnds[static_cast<size_t>(band)];
    uint8_t* at = memory[static_cast<size_t>(slot)]->PictureAt(rowBytes * first);
    {
      // Independent of any other picture over the memory: drawing on it never copies it.
      QImage picture(at, width, height, static_cast<qsizetype>(rowBytes), QImage::Format_RGB32);
      ok = draw(picture, first, last) && picture.format() == QImage::Format_RGB32 &&
           picture.constBits() == at && picture.size() == QSize(width, height);
    }
    if (ok && band + 1 < bands) {
      const auto* row = reinterpret_cast<const QRgb*>(at + rowBytes * (last - 1));
      lastRows[static_cast<size_t>(band) + 1].assign(row, row + width);
    }
    {
      std::lock_guard lock(mutex);
      if (ok) {
        for (; nextStrip < strips.size() && strips[nextStrip].first < last; ++nextStrip) {
          tasks.push_back({nextStrip, at, slot});
          ++pending[static_cast<size_t>(slot)];
        }
      }
    }
    changed.notify_all();
  }
  {
    std::unique_lock lock(mutex);
    finished = true;
    changed.notify_all();
    while (ok && written < strips.size()) {
      changed.wait(lock, [&] { return done[written] != 0; });
      writeDone(lock);
    }
  }
  for (std::thread& t : pool) t.join();
  return ok && written == strips.size() && file.Finish();
}
