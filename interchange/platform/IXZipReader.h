#pragma once
// Reads single members of a zip archive into memory with libzip, by base name only: member
// names are never joined to a path. Caps the member count and the bytes taken out, and
// refuses encrypted members.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct zip;

// Caps on what one archive may give: enough for any real map, far below a zip bomb.
struct IXZipLimits {
  int64_t members = 10000;
  uint64_t memberBytes = 256u * 1024 * 1024;
  uint64_t totalBytes = 512u * 1024 * 1024;
};

class IXZipReader {
 public:
  enum Result { kOk, kNotZip, kDamaged, kTooManyMembers, kTooLarge, kEncrypted, kMissing };

  using Limits = IXZipLimits;

  explicit IXZipReader(const Limits& limits = Limits{}) : limits_(limits) {}
  ~IXZipReader();
  IXZipReader(const IXZipReader&) = delete;
  IXZipReader& operator=(const IXZipReader&) = delete;

  // Whether the file starts as a zip archive does (its first local header).
  static bool LooksLikeZip(const std::string& path);
  Result Open(const std::string& path);
  bool IsOpen() const { return archive_ != nullptr; }
  // The member whose name without folders is `baseName`, whole, into `bytes`.
  Result ReadMember(std::string_view baseName, std::vector<uint8_t>& bytes);
  uint64_t GetBytesRead() const { return total_; }
  static const char* Describe(Result result);

 private:
  Limits limits_;
  zip* archive_ = nullptr;
  uint64_t total_ = 0;
};
