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

class QRadioButton;

// File > Export to iPod > Map...: the map's pages as pictures of a player's size, into a folder
// below the path the user's music library takes its pictures from.
class CLMDlgExportMap2iPod : public QDialog {
 public:
  CLMDlgExportMap2iPod(QWidget* parent, CLMDocument& document, const QString& folderName);

  QRadioButton* Format(int i) const { return format_[i]; }  // 0 JPEG, 1 PNG
  QRadioButton* Size(int i) const { return size_[i]; }      // 320x240 ... 1024x768
  QLineEdit* FolderName() const { return name_; }
  QLineEdit* Path() const { return path_; }
  // Writes the pictures; false (the dialog stays) when the path is missing, the name refused,
  // the user keeps an existing folder, or nothing could be written.
  bool ExportMapPictures();
  QString LastMessage() const { return message_; }
  bool quietMessages = false;
  void accept() override;

 private:
  CLMDocument& document_;
  QRadioButton* format_[2] = {};
  QRadioButton* size_[4] = {};
  QLineEdit* name_ = nullptr;
  QLineEdit* path_ = nullptr;
  QString message_;
};

void LMShowExportMap2iPod(CLMDocument* document, const QString& folderName);
