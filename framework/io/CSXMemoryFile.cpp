#include "framework/io/CSXMemoryFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "framework/io/SXByteOrder.h"

namespace {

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

void CSXMemoryFile::Close() {
  if (m_bOwnsBuffer) std::free(m_pBuffer);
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
    uint8_t* grown;
    if (m_bOwnsBuffer && m_pBuffer) {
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
