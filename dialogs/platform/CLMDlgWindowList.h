#pragma once
// "Windows": the modal list of Window > Windows over a Qt list; OK or a double click answers the
// chosen window, which the caller activates.

#include <QDialog>

#include "dialogs/windows/LMWindowList.h"

class QListWidget;

class CLMDlgWindowList : public QDialog {
 public:
  CLMDlgWindowList(SLMWindowList list, QWidget* parent = nullptr);

  QListWidget* List() const { return list_; }
  // The chosen window after OK; null with nothing selected or after Cancel.
  const void* Chosen() const;

 private:
  SLMWindowList windows_;
  QListWidget* list_;
};
