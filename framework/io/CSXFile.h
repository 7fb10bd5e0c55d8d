#pragma once
// Disk files over the C runtime's buffered streams; paths are UTF-16 and reach the system as
// UTF-8.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/SXString.h"
#include "framework/io/ISXBaseFile.h"

// Open mode flags.
enum SXFileMode : uint32_t {
  kSXFileRead = 1,
  kSXFileWrite = 2,
  kSXFileBinary = 4,
  kSXFileCreate = 8,     // an existing file is truncated
  kSXFileTemporary = 16  // deleted from disk when the CSXFile goes
};
inline constexpr uint32_t kSXFileModeLoad = kSXFileRead | kSXFileBinary;                   // 5
inline constexpr uint32_t kSXFileModeSave = kSXFileWrite | kSXFileBinary | kSXFileCreate;  // 14

class ISXFile : public ISXBaseFileStream {
 public:
  // Without a path a new private temporary file is made (create and temporary are added).
  virtual bool Open(const std::optional<SXString>& path, uint32_t mode) = 0;
  virtual uint32_t GetMode() const = 0;
  virtual const SXString& GetPath() const = 0;
  virtual bool Rename(const SXString& newPath) = 0;
  virtual bool Delete() = 0;
};

class CSXFile : public ISXFile {
 public:
  CSXFile() = default;
  CSXFile(const std::optional<SXString>& path, uint32_t mode);
  // A narrow path is taken as UTF-8.
  CSXFile(const char* path, uint32_t mode);
  ~CSXFile() override;
  CSXFile(const CSXFile&) = delete;
  CSXFile& operator=(const CSXFile&) = delete;

  bool IsOpen() const override { return m_pStream != nullptr; }
  bool IsEOF() override;
  int64_t GetLength() override;
  size_t Read(void* buffer, size_t count, int elementCode) override;
  size_t Write(const void* buffer, size_t count, int elementCode) override;
  char16_t ReadWChar() override;
  // Steps back over the unit just read; the file keeps its bytes.
  bool UngetWChar(char16_t unit) override;
  bool WriteWChar(char16_t unit) override;
  int64_t ReadLine(char16_t* buffer, size_t capacity) override;
  size_t WriteText(const char16_t* text) override;
  bool Flush() override;
  bool Seek(int64_t offset, int origin) override;
  int64_t GetPosition() override;
  void Close() override;

  bool Open(const std::optional<SXString>& path, uint32_t mode) override;
  uint32_t GetMode() const override { return m_nMode; }
  const SXString& GetPath() const override { return m_sPath; }
  bool Rename(const SXString& newPath) override;
  bool Delete() override;

  // The runtime's open-mode text for `mode` ("rb", "wb", "w+b", "r+b", "r", "r+").
  static std::string ModeText(uint32_t mode);

 private:
  bool OpenTemporary(uint32_t mode);

  FILE* m_pStream = nullptr;
  SXString m_sPath;
  uint32_t m_nMode = 0;
  std::string m_sPrivateFolder;  // folder made for a temporary file, removed with it
};

// A file opened on `path` (none: a private temporary file); test IsOpen.
std::unique_ptr<ISXFile> CreateSXFile(const std::optional<SXString>& path, uint32_t mode);
