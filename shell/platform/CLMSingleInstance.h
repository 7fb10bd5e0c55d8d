#pragma once
// One program per user: a second start hands the file it was given to the running program over
// a local socket in the user's runtime folder and ends. The only request is
// "open <absolute path>" in UTF-8 on one line; anything else is refused. Requests that arrive
// while a modal dialog is up wait and are carried out one at a time, in order, afterwards.

#include <QLocalServer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

class CLMSingleInstance {
 public:
  static constexpr int kMaxRequest = 4096;  // bytes, the newline included
  static constexpr int kReplayMs = 100;

  // The socket's full path: the user's runtime folder and a per-user name.
  static QString ServerPath();
  // The path of a well-formed open request; nothing for anything else.
  static std::optional<QString> ParseRequest(const QByteArray& line);
  // True when a running program took the request.
  static bool SendToRunning(const QString& absolutePath, int timeoutMs = 2000);

  // `ready` answers whether a request may be carried out now; `open` carries one out.
  CLMSingleInstance(std::function<bool()> ready, std::function<void(const QString&)> open);
  ~CLMSingleInstance();
  CLMSingleInstance(const CLMSingleInstance&) = delete;
  CLMSingleInstance& operator=(const CLMSingleInstance&) = delete;

  // Starts serving; false when the socket cannot be made (the program then runs alone).
  bool Listen(const QString& path = ServerPath());
  // Carries out the oldest waiting request when `ready` allows; the timer calls it.
  void ReplayOne();
  size_t PendingCount() const { return pending_.size(); }

 private:
  void OnConnection();

  std::function<bool()> ready_;
  std::function<void(const QString&)> open_;
  QLocalServer server_;
  QTimer timer_;
  std::deque<QString> pending_;
};
