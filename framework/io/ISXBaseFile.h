#pragma once
// Raw file interface, typed primitive stream and the string forms shared by every file kind and
// by the archive. Every multi-byte value travels little-endian whatever the host is.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/core/SXString.h"
#include "framework/io/SXByteOrder.h"

// A narrow string as a stream stores it: its count of bytes (unsigned 32-bit), then the bytes.
inline std::string SXStoredString(std::string_view text) {
  std::string stored(4 + text.size(), '\0');
  SXPutLE32(reinterpret_cast<uint8_t*>(stored.data()), static_cast<uint32_t>(text.size()));
  if (!text.empty()) std::memcpy(stored.data() + 4, text.data(), text.size());
  return stored;
}

// Unit of the data handed to Read and Write; a file for another byte order would swap per unit.
enum SXElementCode : int {
  kSXElementBytes = 0,
  kSXElement16 = 1,
  kSXElement32 = 2,
  kSXElement64 = 3,
  kSXElementText = 4,
};

enum SXSeekOrigin : int { kSXSeekBegin = 0, kSXSeekCurrent = 1, kSXSeekEnd = 2 };

class ISXBaseFile {
 public:
  virtual ~ISXBaseFile() = default;

  virtual bool IsOpen() const = 0;
  virtual bool IsEOF() = 0;
  virtual int64_t GetLength() = 0;
  virtual size_t Read(void* buffer, size_t count, int elementCode) = 0;
  virtual size_t Write(const void* buffer, size_t count, int elementCode) = 0;
  // One UTF-16 unit, stored as two little-endian bytes.
  virtual char16_t ReadWChar() = 0;
  virtual bool UngetWChar(char16_t unit) = 0;
  virtual bool WriteWChar(char16_t unit) = 0;
  // Reads a line without its end into `buffer` (terminated); the result is the room needed
  // with the terminator (units for disk files, bytes for memory files), 0 at the end.
  virtual int64_t ReadLine(char16_t* buffer, size_t capacity) = 0;
  virtual size_t WriteText(const char16_t* text) = 0;
  virtual bool Flush() = 0;
  virtual bool Seek(int64_t offset, int origin) = 0;
  // -1 when closed.
  virtual int64_t GetPosition() = 0;
  virtual void Close() = 0;
};

// Typed primitives. Each write returns the stream for chaining; each read fills its destination
// and returns the stream. The pairs of 16-bit and 8-bit forms differ only in signedness.
class ISXBaseStream {
 public:
  virtual ~ISXBaseStream() = default;

  virtual ISXBaseStream& WriteWideCString(const char16_t* text) = 0;
  virtual ISXBaseStream& WriteDouble(double v) = 0;
  virtual ISXBaseStream& WriteFloat(float v) = 0;
  virtual ISXBaseStream& WriteUInt32(uint32_t v) = 0;
  virtual ISXBaseStream& WriteLong(int32_t v) = 0;
  virtual ISXBaseStream& WriteInt(int32_t v) = 0;
  virtual ISXBaseStream& WriteShort(int16_t v) = 0;
  virtual ISXBaseStream& WriteULong(uint32_t v) = 0;
  virtual ISXBaseStream& WriteWord(uint16_t v) = 0;
  virtual ISXBaseStream& WriteByte(uint8_t v) = 0;
  virtual ISXBaseStream& WriteWideChar(char16_t v) = 0;
  virtual ISXBaseStream& WriteInt8(int8_t v) = 0;
  virtual ISXBaseStream& WriteBool(bool v) = 0;

  virtual ISXBaseStream& ReadDouble(double& v) = 0;
  virtual ISXBaseStream& ReadFloat(float& v) = 0;
  virtual ISXBaseStream& ReadUInt32(uint32_t& v) = 0;
  virtual ISXBaseStream& ReadLong(int32_t& v) = 0;
  virtual ISXBaseStream& ReadInt(int32_t& v) = 0;
  virtual ISXBaseStream& ReadShort(int16_t& v) = 0;
  virtual ISXBaseStream& ReadULong(uint32_t& v) = 0;
  virtual ISXBaseStream& ReadWord(uint16_t& v) = 0;
  virtual ISXBaseStream& ReadByte(uint8_t& v) = 0;
  virtual ISXBaseStream& ReadWideChar(char16_t& v) = 0;
  virtual ISXBaseStream& ReadInt8(int8_t& v) = 0;
  virtual ISXBaseStream& ReadBool(bool& v) = 0;

  // Chaining shorthands; int32_t goes as a `long`.
  ISXBaseStream& operator<<(double v) { return WriteDouble(v); }
  ISXBaseStream& operator<<(float v) { return WriteFloat(v); }
  ISXBaseStream& operator<<(uint32_t v) { return WriteUInt32(v); }
  ISXBaseStream& operator<<(int32_t v) { return WriteLong(v); }
  ISXBaseStream& operator<<(int16_t v) { return WriteShort(v); }
  ISXBaseStream& operator<<(uint16_t v) { return WriteWord(v); }
  ISXBaseStream& operator<<(uint8_t v) { return WriteByte(v); }
  ISXBaseStream& operator<<(int8_t v) { return WriteInt8(v); }
  ISXBaseStream& operator<<(char16_t v) { return WriteWideChar(v); }
  ISXBaseStream& operator<<(bool v) { return WriteBool(v); }
  ISXBaseStream& operator>>(double& v) { return ReadDouble(v); }
  ISXBaseStream& operator>>(float& v) { return ReadFloat(v); }
  ISXBaseStream& operator>>(uint32_t& v) { return ReadUInt32(v); }
  ISXBaseStream& operator>>(int32_t& v) { return ReadLong(v); }
  ISXBaseStream& operator>>(int16_t& v) { return ReadShort(v); }
  ISXBaseStream& operator>>(uint16_t& v) { return ReadWord(v); }
  ISXBaseStream& operator>>(uint8_t& v) { return ReadByte(v); }
  ISXBaseStream& operator>>(int8_t& v) { return ReadInt8(v); }
  ISXBaseStream& operator>>(char16_t& v) { return ReadWideChar(v); }
  ISXBaseStream& operator>>(bool& v) { return ReadBool(v); }
};

// A raw file with the typed primitives and string forms carried over Read and Write.
//
// Reading outside data: a read that cannot deliver all its bytes sets a sticky error
// (HasError) and yields 0 (empty for strings); once set, later reads read nothing. A count or
// length read from the data is checked against the bytes that remain before anything is
// allocated (CheckCount). A short write sets the same error.
class ISXBaseFileStream : public ISXBaseFile, public ISXBaseStream {
 public:
  ISXBaseStream& WriteWideCString(const char16_t* text) override;
  ISXBaseStream& WriteDouble(double v) override;
  ISXBaseStream& WriteFloat(float v) override;
  ISXBaseStream& WriteUInt32(uint32_t v) override;
  ISXBaseStream& WriteLong(int32_t v) override;
  ISXBaseStream& WriteInt(int32_t v) override;
  ISXBaseStream& WriteShort(int16_t v) override;
  ISXBaseStream& WriteULong(uint32_t v) override;
  ISXBaseStream& WriteWord(uint16_t v) override;
  ISXBaseStream& WriteByte(uint8_t v) override;
  ISXBaseStream& WriteWideChar(char16_t v) override;
  ISXBaseStream& WriteInt8(int8_t v) override;
  ISXBaseStream& WriteBool(bool v) override;

  // The reads take a value straight from the bytes read ahead (see SXReadAhead) when they hold
  // it; final, so that an archive's caller gets them inlined. A record reader makes several in a
  // row, where the compiler's own measure called each out of line.
  [[gnu::always_inline]] ISXBaseStream& ReadDouble(double& v) final {
    uint64_t bits = ReadValue64();
    // All exponent bits set: an infinity or a NaN.
    if (m_bFiniteOnly && (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) {
      m_bError = true;
      bits = 0;
    }
    v = SXBitsDouble(bits);
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadFloat(float& v) final {
    uint32_t bits = ReadValue32();
    if (m_bFiniteOnly && (bits & 0x7F800000u) == 0x7F800000u) {
      m_bError = true;
      bits = 0;
    }
    v = SXBitsFloat(bits);
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadUInt32(uint32_t& v) final {
    v = ReadValue32();
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadLong(int32_t& v) final {
    v = static_cast<int32_t>(ReadValue32());
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadInt(int32_t& v) final {
    v = static_cast<int32_t>(ReadValue32());
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadShort(int16_t& v) final {
    v = static_cast<int16_t>(ReadValue16());
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadULong(uint32_t& v) final {
    v = ReadValue32();
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadWord(uint16_t& v) final {
    v = ReadValue16();
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadByte(uint8_t& v) final {
    v = ReadValue8();
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadWideChar(char16_t& v) final {
    v = static_cast<char16_t>(ReadValue16());
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadInt8(int8_t& v) final {
    v = static_cast<int8_t>(ReadValue8());
    return *this;
  }
  [[gnu::always_inline]] ISXBaseStream& ReadBool(bool& v) final {
    v = ReadValue8() != 0;
    return *this;
  }

  // Wide string: unsigned 32-bit count of BYTES, then the UTF-16 units; no terminator.
  virtual void WriteWString(const SXString& s);
  // Narrow string: unsigned 32-bit count of bytes, then the bytes.
  virtual void WriteString(const std::string& s);
  // The bytes of `text` up to its terminator, nothing else.
  virtual void WriteCString(const char* text);
  // A stored count of 0 leaves `s` as it was; an odd count drops the last byte; the text ends
  // at its first NUL unit. A count larger than what remains sets the error and reads nothing.
  virtual void ReadWString(SXString& s);
  virtual void ReadString(std::string& s);
  // The same text without a copy where the bytes are held ahead (otherwise read into
  // `scratch`): valid until the next read. A count of 0 or an error gives an empty view.
  std::string_view ReadStringView(std::string& scratch);
  // Takes the next narrow string when it is held ahead and is `stored` as stored (its count and
  // bytes: see SXStoredString); otherwise reads nothing and gives false. A file names the class
  // of each record, mostly the one guessed, which so costs a compare of a few words instead of a
  // read. A stored string under 8 bytes is never taken.
  bool TakeStoredIf(std::string_view stored) {
    const uint8_t* p = m_readAhead.next;
    const size_t n = stored.size();
    if (m_bError || n < 8 || m_readAhead.limit - p < static_cast<std::ptrdiff_t>(n)) return false;
    const auto* s = reinterpret_cast<const uint8_t*>(stored.data());
    // Words from the start, then the last word (which may overlap the one before it).
    for (size_t at = 0; at + 8 < n; at += 8)
      if (SXGetLE64(p + at) != SXGetLE64(s + at)) return false;
    if (SXGetLE64(p + n - 8) != SXGetLE64(s + n - 8)) return false;
    m_readAhead.next = p + n;
    return true;
  }

  bool HasError() const { return m_bError; }
  void SetError() { m_bError = true; }
  void ClearError() { m_bError = false; }
  // While set, reading a non-finite double or float sets the error (and yields 0): records of
  // geometry take no infinity or NaN from outside data.
  void SetFiniteOnly(bool on) { m_bFiniteOnly = on; }
  bool IsFiniteOnly() const { return m_bFiniteOnly; }

  // Bytes left to read (0 when unknown or closed).
  virtual int64_t GetRemaining();
  // True when `count` elements of at least `minElementSize` bytes each can still be read;
  // otherwise sets the error. Overflow-safe.
  bool CheckCount(uint64_t count, uint64_t minElementSize);

  // Reads exactly `count` bytes or sets the error and zero-fills `buffer`.
  bool ReadBytes(void* buffer, size_t count, int elementCode = kSXElementBytes);
  bool WriteBytes(const void* buffer, size_t count, int elementCode = kSXElementBytes);
  // UTF-16 units as little-endian pairs of bytes, without count or terminator.
  bool ReadUnits(char16_t* units, size_t count);
  bool WriteUnits(const char16_t* units, size_t count);

 protected:
  // Bytes a stream holds in memory ahead of its reader (an archive reading a disk file through
  // its window): the reader stands at `next`, and a read of up to `limit` passes every check of
  // the general way (the data is there, and the innermost open block has room for it). Whoever
  // fills it keeps `next` as its own position; both null when nothing is held.
  struct SXReadAhead {
    const uint8_t* next = nullptr;
    const uint8_t* limit = nullptr;
  };
  SXReadAhead m_readAhead;

  // The next `count` bytes from the bytes read ahead, taken; null when they do not hold them or
  // the error is set, and the read goes the general way.
  [[gnu::always_inline]] const uint8_t* TakeAhead(size_t count) {
    const uint8_t* p = m_readAhead.next;
    if (m_bError || m_readAhead.limit - p < static_cast<std::ptrdiff_t>(count)) return nullptr;
    m_readAhead.next = p + count;
    return p;
  }

 private:
  [[gnu::always_inline]] uint8_t ReadValue8() {
    if (const uint8_t* p = TakeAhead(1)) return *p;
    return static_cast<uint8_t>(ReadValueSlow(1, kSXElementBytes));
  }
  [[gnu::always_inline]] uint16_t ReadValue16() {
    if (const uint8_t* p = TakeAhead(2)) return SXGetLE16(p);
    return static_cast<uint16_t>(ReadValueSlow(2, kSXElement16));
  }
  [[gnu::always_inline]] uint32_t ReadValue32() {
    if (const uint8_t* p = TakeAhead(4)) return SXGetLE32(p);
    return static_cast<uint32_t>(ReadValueSlow(4, kSXElement32));
  }
  [[gnu::always_inline]] uint64_t ReadValue64() {
    if (const uint8_t* p = TakeAhead(8)) return SXGetLE64(p);
    return ReadValueSlow(8, kSXElement64);
  }
  // The general way: `size` bytes through Read, little-endian; 0 on a short read.
  uint64_t ReadValueSlow(size_t size, int elementCode);

  bool m_bError = false;
  bool m_bFiniteOnly = false;
};
