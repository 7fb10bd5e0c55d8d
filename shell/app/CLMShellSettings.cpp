/*
 * Moves single values between the shell and the settings store by opening a named group, making
 * the exchange and closing the group again. Each read or write builds its own Group, so no state
 * passes from one call to the next, and the loading flag fixes its direction. A read that fails at
 * any step gives an empty optional, and a write gives false.
 */
#include "shell/app/CLMShellSettings.h"

#include <vector>

#include "framework/app/CSXAppProperty.h"
#include "framework/app/CSXPreferencesArch.h"
#include "view/platform/QtStrings.h"

namespace {
// Opens the group for one exchange; the archive writes the store when it goes.
class Group {
 public:
  Group(const QString& name, bool loading) : arch_(loading) {
    // The result is kept because the destructor may close only a group that really opened.
    open_ = arch_.OpenGroup(FromQString(name));
  }
  ~Group() {
    if (open_) arch_.CloseGroup();
  }
  // A copy would close the same group a second time when it goes.
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  bool IsOpen() const { return open_; }
  CSXPreferencesArch& Arch() { return arch_; }

 private:
  CSXPreferencesArch arch_;
  bool open_ = false;
};
}  // namespace

void CLMShellSettings::SetApplicationName(const QString& name) {
  SetAppInfo(1, FromQString(name));
}

std::optional<int> CLMShellSettings::ReadInt(const QString& group, const QString& name) {
  Group g(group, true);
  int value = 0;
  if (!g.IsOpen() || !g.Arch().ReadInt(FromQString(name), value)) return std::nullopt;
  return value;
}

int CLMShellSettings::ReadInt(const QString& group, const QString& name, int fallback) {
  // The fallback replaces only a missing value; a stored 0 comes back as 0.
  return ReadInt(group, name).value_or(fallback);
}

bool CLMShellSettings::WriteInt(const QString& group, const QString& name, int value) {
  Group g(group, false);
  return g.IsOpen() && g.Arch().WriteInt(FromQString(name), value);
}

std::optional<QString> CLMShellSettings::ReadString(const QString& group, const QString& name) {
  Group g(group, true);
  SXString value;
  if (!g.IsOpen() || !g.Arch().ReadString(FromQString(name), value)) return std::nullopt;
  // The cap itself is allowed: 4096 passes, 4097 reads as missing.
  if (value.size() > static_cast<size_t>(kMaxString)) return std::nullopt;
  return ToQString(value);
}

bool CLMShellSettings::WriteString(const QString& group, const QString& name,
                                   const QString& value) {
  Group g(group, false);
  return g.IsOpen() && g.Arch().WriteString(FromQString(name), FromQString(value));
}

bool CLMShellSettings::WriteStrings(const QString& group,
                                    const std::vector<std::pair<QString, QString>>& values) {
  Group g(group, false);
  if (!g.IsOpen()) return false;
  bool written = true;
  // The write stands before "&& written", so one failure does not skip the names after it, yet
  // still makes the result false.
  for (const auto& [name, value] : values)
    written = g.Arch().WriteString(FromQString(name), FromQString(value)) && written;
  return written;
}

std::optional<QByteArray> CLMShellSettings::ReadBlock(const QString& group, const QString& name) {
  Group g(group, true);
  if (!g.IsOpen()) return std::nullopt;
  // One byte more than the cap tells a block that is too large from one that fits exactly.
  std::vector<char> buffer(kMaxBlock + 1);
  const uint32_t size = g.Arch().ReadBinary(FromQString(name), buffer.data(), kMaxBlock + 1);
  // A size of 0 counts as missing, so an empty block cannot be told from an absent one. 262144
  // bytes pass, and 262145 do not.
  if (size == 0 || size > kMaxBlock) return std::nullopt;
  return QByteArray(buffer.data(), static_cast<qsizetype>(size));
}

bool CLMShellSettings::WriteBlock(const QString& group, const QString& name,
                                  const QByteArray& value) {
  // Checked before the group opens, so a block over the cap leaves the store untouched.
  if (value.size() > static_cast<qsizetype>(kMaxBlock)) return false;
  Group g(group, false);
  return g.IsOpen() && g.Arch().WriteBinary(FromQString(name), value.constData(),
                                            static_cast<uint32_t>(value.size()));
}
