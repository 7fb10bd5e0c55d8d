#pragma once
// Export of text notes or the outline to a music player's "Notes" folder: the file name, the
// folder (a mounted player's is offered when one is found), then the export and its result.

#include <QDialog>

class CLMDocument;
class QLineEdit;

class CLMDlgExport2iPod : public QDialog {
 public:
  // mode 0: text notes, 1: outline.
  CLMDlgExport2iPod(QWidget* parent, CLMDocument& document, int mode, const QString& title);

  QLineEdit* FileName() const { return name_; }
  QLineEdit* Folder() const { return folder_; }
  // Writes the files; false (with the reason shown) when the name is refused or writing fails.
  bool DoExport();
  void accept() override;

 private:
  CLMDocument& document_;
  int mode_;
  QLineEdit* name_ = nullptr;
  QLineEdit* folder_ = nullptr;
};

// Runs the dialog for the document (File > Export to iPod > Text Notes... / Outline...).
void LMShowExport2iPod(CLMDocument* document, int mode, const QString& title);
