#pragma once
// A disk file that the archive cannot tell for one, so that it reads it straight through, without
// its read-ahead window: a second way to read the same bytes, to compare with the windowed one.

#include <cstddef>
#include <cstdint>

#include "framework/io/ISXBaseFile.h"

class CPlainFileStream : public ISXBaseFileStream {
 public:
  explicit CPlainFileStream(ISXBaseFile& file) : file_(file) {}
  bool IsOpen() const override { return file_.IsOpen(); }
  bool IsEOF() override { return file_.IsEOF(); }
  int64_t GetLength() override { return file_.GetLength(); }
  size_t Read(void* b, size_t n, int code) override { return file_.Read(b, n, code); }
  size_t Write(const void* b, size_t n, int code) override { return file_.Write(b, n, code); }
  char16_t ReadWChar() override { return file_.ReadWChar(); }
  bool UngetWChar(char16_t u) override { return file_.UngetWChar(u); }
  bool WriteWChar(char16_t u) override { return file_.WriteWChar(u); }
  int64_t ReadLine(char16_t* b, size_t n) override { return file_.ReadLine(b, n); }
  size_t WriteText(const char16_t* t) override { return file_.WriteText(t); }
  bool Flush() override { return file_.Flush(); }
  bool Seek(int64_t offset, int origin) override { return file_.Seek(offset, origin); }
  int64_t GetPosition() override { return file_.GetPosition(); }
  void Close() override { file_.Close(); }

 private:
  ISXBaseFile& file_;
};
