#pragma once
// The FTP bookmarks kept in the settings store under "Software\Tolvarik\Quorvane\FTP", one key
// per bookmark. The password is held only in memory here; on disk it lives in the desktop's
// secret store (IXSecretStore) or nowhere.

#include <string>
#include <string_view>
#include <vector>

class SXRegKey;

struct CBookmark {
  std::string name;
  std::string host;
  std::string login;
  std::string password;  // never written to the settings
  std::string path;
  bool plainFtp = false;  // the user chose an unencrypted connection for this server
};

class CFTPBookmarks {
 public:
  // Bookmarks beyond this number are refused by the dialogs.
  static constexpr size_t kMaxBookmarks = 99;

  // A name becomes a key of its own: one that holds a separator ("\" or "/"), a control
  // character, is empty or longer than 255 characters is refused.
  static bool IsValidName(std::string_view name);

  // Reads the bookmarks under `root` (the user's settings root); incomplete ones are dropped.
  static std::vector<CBookmark> Load(const SXRegKey& root);
  // Replaces the stored bookmarks by `bookmarks` (later bookmarks win over earlier ones of the
  // same name; invalid names are not stored).
  static void Save(SXRegKey& root, const std::vector<CBookmark>& bookmarks);
};
