#include "framework/io/CSXMemoryFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "framework/io/SXByteOrder.h"

namespace {

// Large owned buffers are mapped directly, 2 MB aligned, and ask for huge pages: a store of a
// big document writes tens of megabytes of fresh memory, and on a virtual machine the first
// touch of each 4 KB page can cost more than writing it. Small files never are.
constexpr size_t kMapFrom = size_t{8} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

size_t MappedCapacity(size_t capacity) {
  return (capacity + kHugePage - 1) / kHugePage * kHugePage;
}

// `capacity` (a multiple of kHugePage) zero bytes, or null.
uint8_t* MapBuffer(size_t capacity) {
#if defined(__linux__)
  if (capacity > std::numeric_limits<size_t>::max() - kHugePage) return nullptr;
  const size_t span = capacity + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
  if (start > base) munmap(raw, start - base);
  if (base + span > start + capacity) {
    munmap(reinterpret_cast<void*>(start + capacity), base + span - start - capacity);
  }
#if defined(MADV_HUGEPAGE)
  // Advice only: a refusal changes nothing but speed.
  (void)madvise(reinterpret_cast<void*>(start), capacity, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<uint8_t*>(start);
#else
  (void)capacity;
  return nullptr;
#endif
}

// Moves a mapped buffer's pages into a new aligned mapping of `capacity` bytes without copying
// them; null (and the old buffer kept) when that fails.
uint8_t* RemapBuffer(uint8_t* buffer, size_t oldCapacity, size_t capacity) {
#if defined(__linux__) && defined(MREMAP_FIXED)
  uint8_t* target = MapBuffer(capacity);
  if (!target) return nullptr;
  void* moved = mremap(buffer, oldCapacity, capacity, MREMAP_MAYMOVE | MREMAP_FIXED,
                       static_cast<void*>(target));
  if (moved == MAP_FAILED) {
    munmap(target, capacity);
    return nullptr;
  }
#if defined(MADV_HUGEPAGE)
  (void)madvise(moved, capacity, MADV_HUGEPAGE);
#endif
  return static_cast<uint8_t*>(moved);
#else
  (void)buffer;
  (void)oldCapacity;
  (void)capacity;
  return nullptr;
#endif
}

void UnmapBuffer(uint8_t* buffer, size_t capacity) {
#if defined(__linux__)
  if (buffer) munmap(buffer, capacity);
#else
  (void)buffer;
  (void)capacity;
#endif
}

uint8_t* AllocZeroed(size_t size) {
  return static_cast<uint8_t*>(std::calloc(std::max<size_t>(size, 1), 1));
}

}  // namespace

CSXMemoryFile::CSXMemoryFile(size_t initialSize, size_t growthStep)
    : m_bOwnsBuffer(true),
      m_pBuffer(AllocZeroed(initialSize)),
      m_nSize(m_pBuffer ? initialSize : 0),
      m_nCapacity(m_nSize),
      m_nValid(m_nSize),
      m_bGrowable(true),
      m_nGrowthStep(growthStep) {
  if (!m_pBuffer) m_bOwnsBuffer = false;
}

CSXMemoryFile::CSXMemoryFile(void* buffer, size_t size) {
  Attach(buffer, size);
}

CSXMemoryFile::~CSXMemoryFile() {
  Close();
}

void CSXMemoryFile::EnsureRoom(size_t count) {
  if (!m_bOwnsBuffer || !IsOpen()) return;
  if (m_nSize - m_nPosition > count) return;
  const size_t step = std::max<size_t>(m_nGrowthStep, 1);  // a zero step must not divide
  const size_t max = std::numeric_limits<size_t>::max();
  const size_t steps = count / step + 1;
  if (steps > (max - m_nSize) / step) return;
  const size_t grown = m_nSize + step * steps;
  if (count > max - grown) return;
  Resize(grown + count);  // on failure the old buffer stays and the write is cut
}

void CSXMemoryFile::ZeroRange(size_t end) const {
  end = std::min(end, m_nSize);
  if (!m_pBuffer || end <= m_nValid) return;
  std::memset(m_pBuffer + m_nValid, 0, end - m_nValid);
  m_nValid = end;
}

size_t CSXMemoryFile::Read(void* buffer, size_t count, int) {
  if (!IsOpen() || IsEOF() || !buffer) return 0;
  const size_t n = std::min(count, m_nSize - m_nPosition);
  ZeroUpTo(m_nPosition + n);
  std::memcpy(buffer, m_pBuffer + m_nPosition, n);
  m_nPosition += n;
  return n;
}

size_t CSXMemoryFile::Write(const void* buffer, size_t count, int) {
  if (m_bGrowable) EnsureRoom(count);
  if (!IsOpen() || IsEOF() || !buffer) return 0;
  const size_t n = std::min(count, m_nSize - m_nPosition);
  ZeroUpTo(m_nPosition);
  std::memcpy(m_pBuffer + m_nPosition, buffer, n);
  m_nPosition += n;
  m_nValid = std::max(m_nValid, m_nPosition);
  return n;
}

char16_t CSXMemoryFile::ReadWChar() {
  if (m_bGrowable) EnsureRoom(2);
  if (!IsOpen() || m_nPosition + 2 >= m_nSize) return 0;
  ZeroUpTo(m_nPosition + 2);
  const char16_t unit = static_cast<char16_t>(SXGetLE16(m_pBuffer + m_nPosition));
  m_nPosition += 2;
  return unit;
}

bool CSXMemoryFile::UngetWChar(char16_t unit) {
  if (!IsOpen() || m_nPosition < 2) return false;
  m_nPosition -= 2;
  ZeroUpTo(m_nPosition);
  SXPutLE16(m_pBuffer + m_nPosition, unit);
  m_nValid = std::max(m_nValid, m_nPosition + 2);
  return true;
}

bool CSXMemoryFile::WriteWChar(char16_t unit) {
  if (m_bGrowable) EnsureRoom(2);
  if (!IsOpen() || m_nPosition + 2 >= m_nSize) return false;
  ZeroUpTo(m_nPosition);
  SXPutLE16(m_pBuffer + m_nPosition, unit);
  m_nPosition += 2;
  m_nValid = std::max(m_nValid, m_nPosition);
  return true;
}

size_t CSXMemoryFile::WriteText(const char16_t* text) {
  if (!text) return 0;
  size_t units = 0;
  while (text[units]) ++units;
  // Two bytes per unit: room for fewer would cut the text on a file that could have grown.
  if (m_bGrowable && units <= std::numeric_limits<size_t>::max() / 2) EnsureRoom(2 * units);
  size_t written = 0;
  if (IsOpen()) ZeroUpTo(m_nPosition);
  while (written < units && IsOpen() && m_nPosition + 2 < m_nSize) {
    SXPutLE16(m_pBuffer + m_nPosition, text[written++]);
    m_nPosition += 2;
  }
  m_nValid = std::max(m_nValid, m_nPosition);
  return written;
}

int64_t CSXMemoryFile::ReadLine(char16_t* buffer, size_t capacity) {
  if (!IsOpen() || m_nPosition >= m_nSize) return 0;
  ZeroUpTo(m_nSize);
  size_t pos = m_nPosition;
  size_t units = 0;
  const size_t limit =
      buffer ? (capacity > 0 ? capacity - 1 : 0) : std::numeric_limits<size_t>::max();
  char16_t end = 0;
  while (pos + 2 <= m_nSize) {
    const char16_t unit = static_cast<char16_t>(SXGetLE16(m_pBuffer + pos));
    if (unit == u'\r' || unit == u'\n') {
      end = unit;
      break;
    }
    if (units >= limit) break;
    if (buffer) buffer[units] = unit;
    ++units;
    pos += 2;
  }
  if (!buffer) return static_cast<int64_t>(units * 2 + 2);
  if (capacity > 0) buffer[units] = u'\0';
  // Past the line end, never past a unit that was not stored.
  if (end) {
    pos += 2;
    if (end == u'\r' && pos + 2 <= m_nSize && SXGetLE16(m_pBuffer + pos) == u'\n') pos += 2;
  }
  m_nPosition = std::min(pos, m_nSize);
  return static_cast<int64_t>(units * 2 + 2);
}

bool CSXMemoryFile::Seek(int64_t offset, int origin) {
  if (!IsOpen()) return false;
  int64_t base;
  switch (origin) {
    case kSXSeekBegin:
      base = 0;
      break;
    case kSXSeekCurrent:
      base = static_cast<int64_t>(m_nPosition);
      break;
    case kSXSeekEnd:
      base = static_cast<int64_t>(m_nSize);
      break;
    default:
      return false;
  }
  if ((offset < 0 && offset < -base) ||
      (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)) {
    return false;
  }
  const int64_t target = base + offset;
  m_nPosition = std::min(static_cast<size_t>(target), m_nSize);
  return true;
}

void CSXMemoryFile::FreeBuffer() {
  if (m_bMapped) {
    UnmapBuffer(m_pBuffer, m_nCapacity);
  } else if (m_bOwnsBuffer) {
    std::free(m_pBuffer);
  }
  m_bMapped = false;
}

void CSXMemoryFile::Close() {
  FreeBuffer();
  m_pBuffer = nullptr;
  m_bOwnsBuffer = false;
  m_nSize = 0;
  m_nCapacity = 0;
  m_nPosition = 0;
  m_nValid = 0;
}

bool CSXMemoryFile::Attach(void* buffer, size_t size) {
  Close();
  m_pBuffer = static_cast<uint8_t*>(buffer);
  m_nSize = buffer ? size : 0;
  m_nCapacity = m_nSize;
  m_nPosition = 0;
  m_nValid = m_nSize;
  m_bOwnsBuffer = false;
  m_bGrowable = false;
  return buffer != nullptr;
}

void* CSXMemoryFile::Detach() {
  ZeroUpTo(m_nSize);
  if (m_bMapped) {
    // The caller frees with std::free: a mapped buffer is handed out as a copy.
    auto* copy = static_cast<uint8_t*>(std::malloc(std::max<size_t>(m_nSize, 1)));
    if (copy) std::memcpy(copy, m_pBuffer, m_nSize);
    Close();
    return copy;
  }
  void* buffer = m_pBuffer;
  m_pBuffer = nullptr;
  m_bOwnsBuffer = false;
  m_nSize = 0;
  m_nCapacity = 0;
  m_nPosition = 0;
  m_nValid = 0;
  return buffer;
}

bool CSXMemoryFile::Resize(size_t size) {
  if (!(m_bOwnsBuffer && m_pBuffer && size <= m_nCapacity)) {
    // The visible size follows the growth rule exactly; the allocation behind it grows
    // geometrically so that a long run of small writes does not copy the buffer each step.
    size_t capacity = size;
    if (m_bGrowable && m_nCapacity <= std::numeric_limits<size_t>::max() / 2) {
      capacity = std::max(size, 2 * m_nCapacity);
    }
    uint8_t* grown = nullptr;
    if (m_bMapped) {
      grown = RemapBuffer(m_pBuffer, m_nCapacity, MappedCapacity(capacity));
      if (!grown) return true;  // the old buffer stays, as after a failed realloc
      capacity = MappedCapacity(capacity);
    } else if (m_bGrowable && capacity >= kMapFrom &&
               (grown = MapBuffer(MappedCapacity(capacity))) != nullptr) {
      const size_t kept = std::min({size, m_nSize, m_nValid});
      if (m_pBuffer) std::memcpy(grown, m_pBuffer, kept);
      FreeBuffer();
      m_nValid = kept;
      m_bMapped = true;
      capacity = MappedCapacity(capacity);
    } else if (m_bOwnsBuffer && m_pBuffer) {
      // realloc can move large blocks without copying them.
      grown = static_cast<uint8_t*>(std::realloc(m_pBuffer, std::max<size_t>(capacity, 1)));
      if (!grown) return true;  // the old buffer stays
    } else {
      grown = AllocZeroed(capacity);
      if (!grown) return m_pBuffer != nullptr;  // the file stays as it was
      if (m_pBuffer) std::memcpy(grown, m_pBuffer, std::min({size, m_nSize, m_nValid}));
      m_nValid = std::min({size, m_nSize, m_nValid});
    }
    m_pBuffer = grown;
    m_bOwnsBuffer = true;
    m_nCapacity = capacity;
  }
  m_nValid = std::min(m_nValid, size);
  m_nSize = size;
  m_nPosition = std::min(m_nPosition, m_nSize);
  return true;
}

std::unique_ptr<ISXMemoryFile> CreateSXMemoryFile(size_t initialSize, size_t growthStep) {
  return std::make_unique<CSXMemoryFile>(initialSize, growthStep);
}

std::unique_ptr<ISXMemoryFile> CreateSXMemoryFile(void* buffer, size_t size) {
  return std::make_unique<CSXMemoryFile>(buffer, size);
}
