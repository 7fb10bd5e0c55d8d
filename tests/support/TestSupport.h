#pragma once
// Shared helpers of the unit tests: private temporary folders and byte builders.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ideora::test {

// A fresh folder under the system temp folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Builds little-endian byte sequences for expected wire forms.
class Bytes {
 public:
  Bytes& u8(uint8_t v);
  Bytes& i16(int16_t v);
  Bytes& i32(int32_t v);
  Bytes& u32(uint32_t v);
  Bytes& f32(float v);
  Bytes& f64(double v);
  Bytes& raw(const std::string& s);
  Bytes& utf16(const std::u16string& s);
  const std::vector<uint8_t>& data() const { return data_; }
  operator const std::vector<uint8_t>&() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& p);
void WriteWholeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
std::string HexDump(const std::vector<uint8_t>& bytes);

// Points HOME and the XDG folders at a private temp folder for the whole test run.
void IsolateEnvironment();

}  // namespace ideora::test
