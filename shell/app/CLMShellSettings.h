#pragma once
// The shell's values in the framework's settings store, under the application's key: typed
// reads with defaults, and byte blocks read with their real size and a cap.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CLMShellSettings {
 public:
  static constexpr uint32_t kMaxBlock = 256 * 1024;
  static constexpr int kMaxString = 4096;

  // Names the application's settings key; called once at start-up before anything is read.
  static void SetApplicationName(const QString& name);

  static std::optional<int> ReadInt(const QString& group, const QString& name);
  static int ReadInt(const QString& group, const QString& name, int fallback);
  static bool WriteInt(const QString& group, const QString& name, int value);
  // Strings longer than kMaxString characters read as missing.
  static std::optional<QString> ReadString(const QString& group, const QString& name);
  static bool WriteString(const QString& group, const QString& name, const QString& value);
  // Several names of one group in one write of the store (each write is made safe on disk,
  // which takes a while: opening a map saves the recent files).
  static bool WriteStrings(const QString& group,
                           const std::vector<std::pair<QString, QString>>& values);
  // Blocks larger than kMaxBlock read as missing.
  static std::optional<QByteArray> ReadBlock(const QString& group, const QString& name);
  static bool WriteBlock(const QString& group, const QString& name, const QByteArray& value);
};
