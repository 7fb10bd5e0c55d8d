/*
 * Gives tests temporary folders, whole-file access and hand-built byte sequences. The Bytes
 * methods append to one vector and return the object, so a chain of calls reads in wire order.
 * HexDump turns bytes into text, which keeps a failed comparison readable. IsolateEnvironment must
 * run before any code that reads HOME or the XDG variables.
 */
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ideora::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ideora-test-XXXXXX").string();
  // mkdtemp replaces the X characters in tmpl itself, so tmpl holds the real folder name
  // afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Bytes& Bytes::u8(uint8_t v) {
  data_.push_back(v);
  return *this;
}
Bytes& Bytes::i16(int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  return u8(u & 0xFF).u8(u >> 8);
}
Bytes& Bytes::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}
Bytes& Bytes::i32(int32_t v) {
  return u32(static_cast<uint32_t>(v));
}
Bytes& Bytes::f32(float v) {
  uint32_t u;
  // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and is stored as
  // 00 00 80 3F.
  std::memcpy(&u, &v, 4);
  return u32(u);
}
Bytes& Bytes::f64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(u >> (8 * i)));
  return *this;
}
Bytes& Bytes::raw(const std::string& s) {
  data_.insert(data_.end(), s.begin(), s.end());
  return *this;
}
Bytes& Bytes::utf16(const std::u16string& s) {
  // Writes the code units only, with no length and no terminator.
  for (char16_t c : s) u8(c & 0xFF).u8(c >> 8);
  return *this;
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& p) {
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::string HexDump(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  return s;
}

void IsolateEnvironment() {
  // Removed when the run ends; a forked death-test child leaves through _exit and keeps it.
  static TempDir home;
  const std::string h = home.path().string();
  setenv("HOME", h.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (h + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (h + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", h.c_str(), 1);
}

}  // namespace ideora::test
