#pragma once
// The recent-file list of the File menu: most recent first, at most four entries, paths kept
// exactly as given (never case-folded), stored under "Recent File List" as File1 to File4.

#include <QString>
#include <QStringList>

class CLMRecentFiles {
 public:
  static constexpr int kSize = 4;

  void Add(const QString& path);
  void Remove(const QString& path);
  const QStringList& Entries() const { return entries_; }
  QString At(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index] : QString();
  }

  void Load();
  void Save() const;

 private:
  QStringList entries_;
};
