/*
 * Keeps the recent file list, newest first, without duplicates, and stores it in the shell
 * settings.
 */
#include "shell/document/CLMRecentFiles.h"

#include "shell/app/CLMShellSettings.h"

namespace {
const QString kGroup = QStringLiteral("Recent File List");
QString Key(int i) {
  // Keys count from 1, so index 0 becomes File1.
  return QStringLiteral("File%1").arg(i + 1);
}
}  // namespace

void CLMRecentFiles::Add(const QString& path) {
  if (path.isEmpty()) return;
  // Removing first moves a known path to the front.
  entries_.removeAll(path);
  entries_.prepend(path);
  while (entries_.size() > kSize) entries_.removeLast();
}

void CLMRecentFiles::Remove(const QString& path) {
  entries_.removeAll(path);
}

void CLMRecentFiles::Load() {
  entries_.clear();
  for (int i = 0; i < kSize; ++i) {
    const auto path = CLMShellSettings::ReadString(kGroup, Key(i));
    if (path && !path->isEmpty() && !entries_.contains(*path)) entries_.append(*path);
  }
}

void CLMRecentFiles::Save() const {
  std::vector<std::pair<QString, QString>> values;
  // Writes all kSize keys, so entries of a longer earlier list are overwritten.
  for (int i = 0; i < kSize; ++i) values.emplace_back(Key(i), At(i));
  CLMShellSettings::WriteStrings(kGroup, values);
}
