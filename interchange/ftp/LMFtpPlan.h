#pragma once
// What the FTP dialog's fields mean: the server text as host and port, and the (remote, local)
// pairs a transfer works through. Plain text in, plain values out; no network here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LMFtpServerAddress {
  std::string host;
  int port = 21;
};

// "host", "host:2121", "ftp://host:2121" (scheme compared without case; "\" read as "/").
// Nothing for another scheme, an empty host, a port that is not 1-65535, or a host holding
// characters that would change the address (white space, "/", "@", "?", "#").
std::optional<LMFtpServerAddress> LMParseFtpServer(std::string_view text);

struct LMFtpPair {
  std::string remote;
  std::string local;
  bool operator==(const LMFtpPair&) const = default;
};

struct LMFtpPlan {
  std::vector<LMFtpPair> pairs;
  // The remote path names a folder where a file name is needed ("A file name is not
  // understanded.").
  bool nameNotUnderstood = false;
};

// Turns the dialog's path fields into transfer pairs. Single-file mode: `local` is one file. An
// upload treats the remote path as a folder and stores the file under its own name there (an
// empty path: the login folder); a download needs a remote file name. Folder mode (uploads only):
// `local` holds one path per line, stored under remote path + sub-folder at its place below the
// folder all lines share (a web page's picture folder goes along); links are skipped.
LMFtpPlan LMBuildFtpPlan(bool download, bool folderMode, std::string_view remotePath,
                         std::string_view local, std::string_view subFolder);

// The text after the last "/" (all of it without one).
std::string_view LMFtpFileName(std::string_view path);
// Whether a remote path can be sent in an FTP command: no CR, LF or NUL.
bool LMFtpPathIsSafe(std::string_view path);
