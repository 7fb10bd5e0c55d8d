#pragma once
// "Save as Web Pages (Outline)" and "Save As Web Pages (Map)": the options of the two web
// exports, with the author and e-mail address of the document's properties, and the
// "Save as Web Page Result" dialog that lists what an export wrote.

#include <QDialog>

#include "dialogs/export/CLMHtmlExportDlgController.h"

class CLMDocPropDlgData;
struct SLMFtpRequest;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class CLMDlgHtmlExport : public QDialog, public CSXDialog {
 public:
  // The outline view's options; the map view's window is the subclass below.
  explicit CLMDlgHtmlExport(QWidget* parent = nullptr) : CLMDlgHtmlExport(false, parent) {}

  CLMHtmlExportDlgController* ExportController() const;
  bool IsMapWindow() const { return asMap_; }
  // The outline's six choices in the order of the data (symbols ... numeration).
  QCheckBox* Include(int index) const { return include_[index]; }
  QCheckBox* PreviewBar() const { return previewBar_; }
  QSpinBox* Zoom() const { return zoom_; }
  QCheckBox* ExportAuthor() const { return exportAuthor_; }
  QCheckBox* ExportEmail() const { return exportEmail_; }
  QLineEdit* Author() const { return author_; }
  QLineEdit* Email() const { return email_; }
  QLineEdit* Path() const { return path_; }
  QPushButton* Browse() const { return browse_; }
  // OK: the options go to the data and the dialog closes when the path's folder exists; false
  // (and the dialog stays) otherwise.
  bool Confirm();
  QString LastProblem() const { return problem_; }
  bool quietMessages = false;

  // CSXDialog.
  bool ApplyToData() override;
  bool UpdateFromController() override;
  bool RunModal() override;
  void EnableControls(bool) override {}
  void FillFromData(CSXDlgData* data) override;

 protected:
  CLMDlgHtmlExport(bool asMap, QWidget* parent);

 private:
  void EnableEdits();
  void OnBrowse();
  CLMDocPropDlgData* Properties() const;

  bool asMap_;
  QCheckBox* include_[6] = {};
  QCheckBox* previewBar_ = nullptr;
  QSpinBox* zoom_ = nullptr;
  QCheckBox* exportAuthor_;
  QCheckBox* exportEmail_;
  QLineEdit* author_;
  QLineEdit* email_;
  QLineEdit* path_;
  QPushButton* browse_;
  QString problem_;
};

class CLMDlgHtmlExportAsMap : public CLMDlgHtmlExport {
 public:
  explicit CLMDlgHtmlExportAsMap(QWidget* parent = nullptr) : CLMDlgHtmlExport(true, parent) {}
};

class CLMDlgHtmlResult : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgHtmlResult(QWidget* parent = nullptr);

  QLabel* Outcome() const { return outcome_; }
  QPlainTextEdit* Files() const { return files_; }
  QPushButton* PreviewButton() const { return preview_; }
  QPushButton* UploadButton() const { return upload_; }
  // Opens the first page of the list in the user's browser; false when the list has none.
  bool Preview();
  // The remote folder an upload would go to (the document's title).
  void SetUploadFolder(const SXString& folder) { uploadFolder_ = folder; }
  const SXString& GetUploadFolder() const { return uploadFolder_; }
  // Upload...: every listed file to an FTP server, below a folder named as the upload folder,
  // the site's sub-folders kept.
  SLMFtpRequest UploadRequest() const;
  void Upload();
  bool quietMessages = false;

  // CSXDialog.
  bool ApplyToData() override { return true; }
  bool RunModal() override;
  void EnableControls(bool) override {}
  void FillFromData(CSXDlgData* data) override;

 private:
  QLabel* outcome_;
  QPlainTextEdit* files_;
  QPushButton* preview_;
  QPushButton* upload_;
  SXString uploadFolder_;
};
