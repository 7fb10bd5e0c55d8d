#pragma once
// Files in memory: over a caller's buffer, or over an owned buffer that grows by steps.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/io/ISXBaseFile.h"

class ISXMemoryFile : public ISXBaseFileStream {
 public:
  // Takes the caller's buffer (not owned, not growable); true when a buffer was given.
  virtual bool Attach(void* buffer, size_t size) = 0;
  // Hands the buffer out and leaves the file closed; an owned buffer passes to the caller, who
  // frees it with std::free.
  virtual void* Detach() = 0;
  virtual bool Resize(size_t size) = 0;
  virtual void* GetBuffer() const = 0;
};

// GetLength is the size of the buffer, not of the data written (that is GetPosition).
class CSXMemoryFile : public ISXMemoryFile {
 public:
  CSXMemoryFile() = default;
  // An owned, growable buffer of `initialSize` zero bytes.
  CSXMemoryFile(size_t initialSize, size_t growthStep);
  // Over the caller's `size` bytes; not owned, not growable.
  CSXMemoryFile(void* buffer, size_t size);
  ~CSXMemoryFile() override;
  CSXMemoryFile(const CSXMemoryFile&) = delete;
  CSXMemoryFile& operator=(const CSXMemoryFile&) = delete;

  bool IsOpen() const override { return m_pBuffer != nullptr; }
  bool IsEOF() override { return IsOpen() && m_nPosition >= m_nSize; }
  int64_t GetLength() override { return static_cast<int64_t>(m_nSize); }
  size_t Read(void* buffer, size_t count, int elementCode) override;
  size_t Write(const void* buffer, size_t count, int elementCode) override;
  // The character operations never use the last two bytes of the buffer.
  char16_t ReadWChar() override;
  bool UngetWChar(char16_t unit) override;
  bool WriteWChar(char16_t unit) override;
  // Result in bytes: the bytes stored plus 2; 0 at the end.
  int64_t ReadLine(char16_t* buffer, size_t capacity) override;
  size_t WriteText(const char16_t* text) override;
  bool Flush() override { return true; }
  bool Seek(int64_t offset, int origin) override;
  int64_t GetPosition() override { return static_cast<int64_t>(m_nPosition); }
  void Close() override;
  int64_t GetRemaining() override {
    return m_nPosition < m_nSize ? static_cast<int64_t>(m_nSize - m_nPosition) : 0;
  }

  bool Attach(void* buffer, size_t size) override;
  void* Detach() override;
  bool Resize(size_t size) override;
  // The bytes of the file; the bytes grown but not yet written are zeroed first.
  void* GetBuffer() const override {
    ZeroUpTo(m_nSize);
    return m_pBuffer;
  }

  // For an owned, open buffer: when no more than `count` bytes are left after the position,
  // grows to size + step * (count / step + 1) + count.
  void EnsureRoom(size_t count);

  bool IsGrowable() const { return m_bGrowable; }
  size_t GetGrowthStep() const { return m_nGrowthStep; }

 private:
  // Growing leaves the new bytes unwritten (a store would only write over zeros it had just
  // written, touching every fresh page twice): bytes from m_nValid up to the size read as zero
  // and are zeroed when something reads them or writes past them.
  void ZeroUpTo(size_t end) const {
    if (end > m_nValid) ZeroRange(end);
  }
  void ZeroRange(size_t end) const;
  // Frees an owned buffer, mapped or from malloc; leaves the fields to the caller.
  void FreeBuffer();

  bool m_bOwnsBuffer = false;
  uint8_t* m_pBuffer = nullptr;
  size_t m_nSize = 0;
  size_t m_nCapacity = 0;  // bytes allocated; bytes past the size are not part of the file
  size_t m_nPosition = 0;
  mutable size_t m_nValid = 0;  // bytes [0, m_nValid) hold what was written or zeroed
  bool m_bGrowable = false;
  bool m_bMapped = false;  // an owned buffer mapped directly (large ones), else from malloc
  size_t m_nGrowthStep = 0;
};

inline constexpr size_t kSXMemoryFileStep = 4096;

// An owned, growable buffer of `initialSize` bytes (step 4096, or the step given).
std::unique_ptr<ISXMemoryFile> CreateSXMemoryFile(size_t initialSize,
                                                  size_t growthStep = kSXMemoryFileStep);
// Over the caller's memory; not owned, not growable.
std::unique_ptr<ISXMemoryFile> CreateSXMemoryFile(void* buffer, size_t size);
