/*
 * Tests how a program that is already running takes over files to open: first the parsing of a
 * request line, then the queue that holds requests back during a modal dialog, then the whole way
 * from SendToRunning to the open callback. The clients block while they wait for a reply, so they
 * run on their own threads while the test's thread keeps its event loop turning for the listening
 * instance.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <future>
#include <thread>

#include "shell/platform/CLMSingleInstance.h"

namespace {
// Runs the event loop until the condition holds or the time has passed.
template <class F>
bool SpinUntil(F done, int ms = 2000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// A peer that sends raw bytes and answers the reply, on its own thread.
std::future<QByteArray> SendRaw(const QByteArray& bytes) {
  // The async policy matters: a deferred call would start only at get(), and the wait_for polling
  // in the tests would never report it ready.
  return std::async(std::launch::async, [bytes] {
    QLocalSocket socket;
    socket.connectToServer(CLMSingleInstance::ServerPath());
    // Failures come back as text, so the comparison in the test shows which stage went wrong.
    if (!socket.waitForConnected(2000)) return QByteArray("no connection");
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    // A reply may arrive in pieces, so this reads on until a whole line is there. Each wait has
    // its own 2000 ms limit.
    while (!socket.canReadLine()) {
      if (!socket.waitForReadyRead(2000)) return QByteArray("no reply");
    }
    return socket.readLine();
  });
}
}  // namespace

TEST(SingleInstance, OnlyOpenWithAnAbsolutePathIsAccepted) {
  // An accepted path comes back cleaned and with its spaces kept: "/home/u/../u/map one.qvid"
  // becomes "/home/u/map one.qvid". The command word is case-sensitive, and the last row is
  // kMaxRequest + 7 bytes long with its line end.
  const struct {
    QByteArray line;
    const char* path;  // null: refused
  } cases[] = {
      {"open /home/u/map.qvid\n", "/home/u/map.qvid"},
      {"open /home/u/../u/map one.qvid\n", "/home/u/map one.qvid"},
      {"open /tmp/\xc3\xa9t\xc3\xa9.qvid\n", "/tmp/\xc3\xa9t\xc3\xa9.qvid"},
      {"open /home/u/map.qvid", nullptr},  // no line end: cut off
      {"open relative/map.qvid\n", nullptr},
      {"open \n", nullptr},
      {"print /home/u/map.qvid\n", nullptr},
      {"OPEN /home/u/map.qvid\n", nullptr},
      {QByteArray("open /home/u/a\0b.qvid\n", 23), nullptr},
      {"open /home/u/a\r.qvid\n", nullptr},
      {"open /tmp/\xff\xfe.qvid\n", nullptr},
      {"open /" + QByteArray(CLMSingleInstance::kMaxRequest, 'a') + "\n", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = CLMSingleInstance::ParseRequest(c.line);
    if (c.path == nullptr) {
      EXPECT_FALSE(path.has_value()) << c.line.toStdString();
    } else {
      ASSERT_TRUE(path.has_value()) << c.line.toStdString();
      EXPECT_EQ(*path, QString::fromUtf8(c.path));
    }
  }
}

TEST(SingleInstance, RequestsWaitForTheModalDialogAndReplayInOrder) {
  // The instance's first callback reads this by reference, so flipping it opens or closes the
  // pretended dialog.
  bool modalUp = false;
  QStringList opened;
  CLMSingleInstance instance([&] { return !modalUp; },
                             [&](const QString& path) { opened.append(path); });
  ASSERT_TRUE(instance.Listen());

  modalUp = true;
  auto first = SendRaw("open /maps/first.qvid\n");
  ASSERT_TRUE(SpinUntil(
      [&] { return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  // The "ok" confirms that the request was taken, not that the file was opened; the list is still
  // empty further down.
  EXPECT_EQ(first.get(), "ok\n");
  auto refused = SendRaw("open ../etc/passwd\n");
  ASSERT_TRUE(SpinUntil(
      [&] { return refused.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(refused.get(), "refused\n");
  auto second = SendRaw("open /maps/second.qvid\n");
  ASSERT_TRUE(SpinUntil(
      [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(second.get(), "ok\n");

  // Nothing is carried out while the dialog is up.
  SpinUntil([] { return false; }, 3 * CLMSingleInstance::kReplayMs);
  EXPECT_TRUE(opened.isEmpty());
  // Two rather than three, since the refused line never joined the queue.
  EXPECT_EQ(instance.PendingCount(), 2u);

  // One request per pass, in arrival order.
  modalUp = false;
  // No events run between this call and the check, so exactly one file is open here. The second
  // follows from the event loop, without another call.
  instance.ReplayOne();
  EXPECT_EQ(opened, QStringList{QStringLiteral("/maps/first.qvid")});
  ASSERT_TRUE(SpinUntil([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[1], QStringLiteral("/maps/second.qvid"));
}

TEST(SingleInstance, ASecondProgramHandsItsFileToTheFirst) {
  QStringList opened;
  CLMSingleInstance instance([] { return true; }, [&](const QString& p) { opened.append(p); });
  ASSERT_TRUE(instance.Listen());
  auto sent = std::async(std::launch::async, [] {
    return CLMSingleInstance::SendToRunning(QStringLiteral("/maps/m.qvid"));
  });
  ASSERT_TRUE(SpinUntil([&] { return !opened.isEmpty(); }));
  EXPECT_TRUE(sent.get());
  EXPECT_EQ(opened, QStringList{QStringLiteral("/maps/m.qvid")});
}
