#pragma once
// Replacing a user's file so that no failure loses it: the new bytes go to a temporary file
// beside the file a path names (through its symbolic links, which stay), are flushed to disk
// and take the file's place in one rename, after which the folder is flushed too. While one
// is open, a write past the process's file-size limit fails instead of ending the program.

#include <signal.h>

#include <string>

class SXReplaceFile {
 public:
  // Makes the temporary file, with the permissions of the file it replaces (or a new file's).
  explicit SXReplaceFile(const std::string& path);
  // A temporary file not committed is removed.
  ~SXReplaceFile();
  SXReplaceFile(const SXReplaceFile&) = delete;
  SXReplaceFile& operator=(const SXReplaceFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Where the new bytes are to be written, closed again before Commit.
  const std::string& GetTempPath() const { return temp_; }
  // The file that is replaced: the path, or the file its symbolic links end at.
  const std::string& GetTarget() const { return target_; }
  // Flushes the written bytes to disk, renames them over the target and flushes the folder.
  bool Commit();

  // The file a chain of symbolic links starting at `path` ends at (it need not exist); the
  // path itself when it is no link, empty for a loop.
  static std::string FollowLinks(const std::string& path);
  // The name of a temporary file beside `target` that stays within the folder's name limit.
  static std::string TempTemplate(const std::string& target);

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
  struct sigaction previous_ {};
  bool signalSet_ = false;
};
