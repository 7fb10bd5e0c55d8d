/*
 * Carries typed values and counted strings over a file's virtual Read and Write as little-endian
 * bytes. The writes end in WriteBytes. String reads take their bytes from m_readAhead when it
 * holds the whole text, and otherwise go through CheckCount and ReadBytes. Both directions share
 * the error flag: once it is set, ReadBytes stops asking the file and hands out zeros until
 * ClearError, while WriteBytes does not test it and still passes its data on.
 */
#include "framework/io/ISXBaseFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/io/SXByteOrder.h"

bool ISXBaseFileStream::ReadBytes(void* buffer, size_t count, int elementCode) {
  if (m_bError) {
    std::memset(buffer, 0, count);
    return false;
  }
  const size_t got = Read(buffer, count, elementCode);
  if (got == count) return true;
  m_bError = true;
  // Bytes that did arrive are wiped too: 5 of 8 leaves eight zeros, so a caller that ignores the
  // result cannot take a half-read value for data.
  std::memset(buffer, 0, count);
  return false;
}

bool ISXBaseFileStream::WriteBytes(const void* buffer, size_t count, int elementCode) {
  if (count == 0) return true;
  if (Write(buffer, count, elementCode) == count) return true;
  m_bError = true;
  return false;
}

int64_t ISXBaseFileStream::GetRemaining() {
  const int64_t length = GetLength();
  const int64_t position = GetPosition();
  if (length < 0 || position < 0 || position >= length) return 0;
  return length - position;
}

bool ISXBaseFileStream::CheckCount(uint64_t count, uint64_t minElementSize) {
  if (m_bError) return false;
  // Bytes held ahead are there and inside the innermost block: a count they cover needs no
  // asking (a load checks the count of every list it reads).
  const auto held = static_cast<uint64_t>(m_readAhead.limit - m_readAhead.next);
  // Dividing rounds down and cannot overflow as count * minElementSize could: 20 held bytes cover
  // a count of 2 for 8-byte elements, and a count of 3 has to ask GetRemaining.
  if (minElementSize != 0 && count <= held / minElementSize) return true;
  const int64_t remaining = GetRemaining();
  const uint64_t room = remaining > 0 ? static_cast<uint64_t>(remaining) : 0;
  // An element size of 0 sets no bound, so any count passes; testing it first also avoids a
  // division by zero.
  if (minElementSize == 0 || count <= room / minElementSize) return true;
  m_bError = true;
  return false;
}

ISXBaseStream& ISXBaseFileStream::WriteDouble(double v) {
  uint8_t b[8];
  SXPutLE64(b, SXDoubleBits(v));
  WriteBytes(b, 8, kSXElement64);
  return *this;
}
ISXBaseStream& ISXBaseFileStream::WriteFloat(float v) {
  uint8_t b[4];
  SXPutLE32(b, SXFloatBits(v));
  WriteBytes(b, 4, kSXElement32);
  return *this;
}
ISXBaseStream& ISXBaseFileStream::WriteUInt32(uint32_t v) {
  uint8_t b[4];
  SXPutLE32(b, v);
  WriteBytes(b, 4, kSXElement32);
  return *this;
}
ISXBaseStream& ISXBaseFileStream::WriteLong(int32_t v) {
  return WriteUInt32(static_cast<uint32_t>(v));
}
ISXBaseStream& ISXBaseFileStream::WriteInt(int32_t v) {
  return WriteUInt32(static_cast<uint32_t>(v));
}
ISXBaseStream& ISXBaseFileStream::WriteULong(uint32_t v) {
  return WriteUInt32(v);
}
ISXBaseStream& ISXBaseFileStream::WriteWord(uint16_t v) {
  uint8_t b[2];
  SXPutLE16(b, v);
  WriteBytes(b, 2, kSXElement16);
  return *this;
}
ISXBaseStream& ISXBaseFileStream::WriteShort(int16_t v) {
  return WriteWord(static_cast<uint16_t>(v));
}
ISXBaseStream& ISXBaseFileStream::WriteWideChar(char16_t v) {
  return WriteWord(static_cast<uint16_t>(v));
}
ISXBaseStream& ISXBaseFileStream::WriteByte(uint8_t v) {
  WriteBytes(&v, 1, kSXElementBytes);
  return *this;
}
ISXBaseStream& ISXBaseFileStream::WriteInt8(int8_t v) {
  return WriteByte(static_cast<uint8_t>(v));
}
ISXBaseStream& ISXBaseFileStream::WriteBool(bool v) {
  return WriteByte(v ? 1 : 0);
}

uint64_t ISXBaseFileStream::ReadValueSlow(size_t size, int elementCode) {
  // ReadBytes fills only the first `size` bytes, at most 8; the rest must start as zero because
  // all eight are decoded. Bytes 34 12 read with size 2 give 0x1234. A failed read needs no test
  // here, since its zeros decode to 0.
  uint8_t b[8] = {};
  ReadBytes(b, size, elementCode);
  return SXGetLE64(b);
}

bool ISXBaseFileStream::WriteUnits(const char16_t* units, size_t count) {
  if (count == 0) return true;
  // Keeps count * 2 from wrapping to a small size, which would write a cut text and report
  // success.
  if (count > SIZE_MAX / 2) {
    m_bError = true;
    return false;
  }
  if constexpr (std::endian::native == std::endian::little) {
    return WriteBytes(units, count * 2, kSXElementText);
  } else {
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) SXPutLE16(&bytes[2 * i], units[i]);
    return WriteBytes(bytes.data(), bytes.size(), kSXElementText);
  }
}

namespace {

// Units whose little-endian bytes were copied into them.
void DecodeUnitsInPlace(char16_t* units, size_t count) {
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t i = 0; i < count; ++i) {
      uint8_t b[2];
      // The unit is source and target at once, so its bytes are copied out first. On a big-endian
      // host the bytes 41 00 stand as 0x4100 and become 0x0041.
      std::memcpy(b, &units[i], 2);
      units[i] = static_cast<char16_t>(SXGetLE16(b));
    }
  }
}

}  // namespace

bool ISXBaseFileStream::ReadUnits(char16_t* units, size_t count) {
  if (count > SIZE_MAX / 2) {
    m_bError = true;
    return false;
  }
  // The bytes land in the units' storage and are decoded in place.
  if (!ReadBytes(units, count * 2, kSXElementText)) return false;
  DecodeUnitsInPlace(units, count);
  return true;
}

ISXBaseStream& ISXBaseFileStream::WriteWideCString(const char16_t* text) {
  if (text) {
    size_t n = 0;
    while (text[n]) ++n;
    WriteUnits(text, n);
  }
  return *this;
}

void ISXBaseFileStream::WriteWString(const SXString& s) {
  // The prefix counts bytes in 32 bits, so the limit is 2147483647 units. It is tested before the
  // prefix goes out, so a refused string writes nothing. "AB" is stored as 04 00 00 00 41 00 42
  // 00.
  if (s.size() > std::numeric_limits<uint32_t>::max() / 2) {
    m_bError = true;
    return;
  }
  WriteUInt32(static_cast<uint32_t>(s.size() * 2));
  WriteUnits(s.data(), s.size());
}

void ISXBaseFileStream::WriteString(const std::string& s) {
  if (s.size() > std::numeric_limits<uint32_t>::max()) {
    m_bError = true;
    return;
  }
  WriteUInt32(static_cast<uint32_t>(s.size()));
  WriteBytes(s.data(), s.size(), kSXElementBytes);
}

void ISXBaseFileStream::WriteCString(const char* text) {
  if (text) WriteBytes(text, std::strlen(text), kSXElementBytes);
}

void ISXBaseFileStream::ReadWString(SXString& s) {
  uint32_t n = 0;
  ReadUInt32(n);
  if (m_bError || n == 0) return;
  // Held whole by the bytes read ahead: the count check and the reads could only pass.
  if (const uint8_t* p = TakeAhead(n)) {
    SXString units(n / 2, u'\0');
    // `p` may stand at an odd address, so the bytes are copied rather than read as char16_t. For n
    // = 5 two units are copied, yet TakeAhead has already consumed all five bytes.
    std::memcpy(units.data(), p, units.size() * 2);
    DecodeUnitsInPlace(units.data(), units.size());
    const size_t nul = units.find(u'\0');
    if (nul != SXString::npos) units.resize(nul);
    s = std::move(units);
    return;
  }
  // The count comes from the data and may claim almost 4 GiB, so it has to fit what remains before
  // the buffer is allocated.
  if (!CheckCount(n, 1)) return;
  SXString units(n / 2, u'\0');
  if (!ReadUnits(units.data(), units.size())) return;
  uint8_t dropped;  // an odd last byte is consumed and dropped
  if (n % 2 && !ReadBytes(&dropped, 1, kSXElementText)) return;
  const size_t nul = units.find(u'\0');
  if (nul != SXString::npos) units.resize(nul);
  s = std::move(units);
}

std::string_view ISXBaseFileStream::ReadStringView(std::string& scratch) {
  uint32_t n = 0;
  ReadUInt32(n);
  if (m_bError || n == 0) return {};
  if (const uint8_t* p = TakeAhead(n)) {
    const auto* text = reinterpret_cast<const char*>(p);
    // The view ends before the first NUL, but the stream has moved past all n bytes, so the next
    // read starts after the stored string.
    const void* nul = std::memchr(text, '\0', n);
    return {text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : n};
  }
  if (!CheckCount(n, 1)) return {};
  scratch.assign(n, '\0');
  if (!ReadBytes(scratch.data(), n, kSXElementBytes)) return {};
  const size_t nul = scratch.find('\0');
  if (nul != std::string::npos) scratch.resize(nul);
  return scratch;
}

void ISXBaseFileStream::ReadString(std::string& s) {
  uint32_t n = 0;
  ReadUInt32(n);
  if (m_bError || n == 0) return;
  if (const uint8_t* p = TakeAhead(n)) {
    const auto* text = reinterpret_cast<const char*>(p);
    s.assign(text, std::find(text, text + n, '\0'));
    return;
  }
  if (!CheckCount(n, 1)) return;
  std::string bytes(n, '\0');
  if (!ReadBytes(bytes.data(), n, kSXElementBytes)) return;
  const size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  // The caller's string is replaced only after the whole read has succeeded, so an error leaves
  // its old text.
  s = std::move(bytes);
}
