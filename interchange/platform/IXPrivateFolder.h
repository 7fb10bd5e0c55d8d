#pragma once
// A folder only this user can enter, made fresh for one import or transfer and removed with
// everything in it when the object goes: files from outside never land in a shared place.

#include <cstdio>
#include <string>
#include <string_view>

class IXPrivateFolder {
 public:
  // Makes the folder under $TMPDIR (or /tmp) with mkdtemp (mode 0700); IsValid() says whether
  // that worked.
  IXPrivateFolder();
  ~IXPrivateFolder();
  IXPrivateFolder(const IXPrivateFolder&) = delete;
  IXPrivateFolder& operator=(const IXPrivateFolder&) = delete;

  bool IsValid() const { return !path_.empty(); }
  const std::string& GetPath() const { return path_; }

  // Whether `name` may become a file of this folder: one plain component, not "." or "..",
  // without '/', NUL or control characters.
  static bool IsPlainName(std::string_view name);
  // Creates the new file `name` exclusively (never through an existing file or link), mode
  // 0600, and opens it for binary writing; null when the name is not plain or it exists.
  FILE* CreateFile(std::string_view name, std::string* pathOut = nullptr) const;

 private:
  std::string path_;
};
