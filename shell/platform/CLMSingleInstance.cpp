/*
 * Passes a file path from a second start of the program to the one already running, and queues it
 * there until it can be opened. The sender writes one line and waits for the answer. The receiver
 * reads the line, queues the path and answers at once, and a repeating timer then takes paths off
 * the queue one by one.
 */
#include "shell/platform/CLMSingleInstance.h"

#include "shell/platform/LMOpenRequest.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

// Sender and receiver each work this path out, so both must see the same folder and user id. With
// /run/user/1000 and user 1000 it is /run/user/1000/ideora-1000.socket.
QString CLMSingleInstance::ServerPath() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QDir(folder).filePath(QStringLiteral("ideora-%1.socket").arg(getuid()));
}

std::optional<QString> CLMSingleInstance::ParseRequest(const QByteArray& line) {
  return LMParseOpenRequest(line, kMaxRequest);
}

bool CLMSingleInstance::SendToRunning(const QString& absolutePath, int timeoutMs) {
  // The word, the space and the newline take 6 of the 4096 bytes, which leaves 4090 for the path
  // in UTF-8, not in characters.
  const QByteArray request = "open " + absolutePath.toUtf8() + '\n';
  if (request.size() > kMaxRequest) return false;
  QLocalSocket socket;
  socket.connectToServer(ServerPath());
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(request);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The answer may come in pieces. Each wait gets the full timeout again, so the whole call can
  // last longer than timeoutMs.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  }
  return socket.readLine() == "ok\n";
}

CLMSingleInstance::CLMSingleInstance(std::function<bool()> ready,
                                     std::function<void(const QString&)> open)
    : ready_(std::move(ready)), open_(std::move(open)) {
  // Has to be set before listen(), which creates the socket with these access rights.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { OnConnection(); });
  timer_.setInterval(kReplayMs);
  QObject::connect(&timer_, &QTimer::timeout, &server_, [this] { ReplayOne(); });
}

CLMSingleInstance::~CLMSingleInstance() {
  server_.close();
}

bool CLMSingleInstance::Listen(const QString& path) {
  if (server_.listen(path)) return true;
  // A socket left by a program that ended without cleaning up: nobody answers on it.
  QLocalSocket probe;
  probe.connectToServer(path);
  if (probe.waitForConnected(200)) return false;
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void CLMSingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      if (!socket->canReadLine()) {
        // A peer that sends more than a request without a line end is cut off.
        if (socket->bytesAvailable() > kMaxRequest) socket->abort();
        return;
      }
      // Reading one byte past the limit lets the parser see that a line is too long, instead of
      // getting it cut to an allowed length.
      const std::optional<QString> path = ParseRequest(socket->readLine(kMaxRequest + 1));
      if (path) {
        pending_.push_back(*path);
        timer_.start();
      }
      socket->write(path ? "ok\n" : "refused\n");
      socket->disconnectFromServer();
    });
  }
}

void CLMSingleInstance::ReplayOne() {
  if (pending_.empty()) {
    timer_.stop();
    return;
  }
  // The path stays queued and the timer keeps running, so the next try comes 100 ms later.
  if (ready_ && !ready_()) return;
  // Taken off the queue before the call: if open_ runs an event loop, the timer can fire inside it
  // and would otherwise open the same path twice.
  const QString path = pending_.front();
  pending_.pop_front();
  if (open_) open_(path);
}
