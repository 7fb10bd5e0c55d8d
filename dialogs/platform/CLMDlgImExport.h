#pragma once
// "Image Export Properties": the options of the picture export, on the controller's data.

#include <QDialog>

#include "dialogs/export/CLMImExportDlgController.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CLMDlgImExport : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgImExport(QWidget* parent = nullptr);

  CLMImExportDlgController* ExportController() const;
  QButtonGroup* Objects() const { return objects_; }
  QCheckBox* CurrentPageOnly() const { return currentPage_; }
  QButtonGroup* SizeModes() const { return sizeModes_; }
  QComboBox* ProposedSize() const { return proposed_; }
  QSpinBox* Width() const { return width_; }
  QSpinBox* Height() const { return height_; }
  QCheckBox* LockRatio() const { return lock_; }
  QSpinBox* Zoom() const { return zoom_; }
  QComboBox* Format() const { return format_; }
  QLabel* NameLabel() const { return nameLabel_; }
  QLineEdit* Path() const { return path_; }
  QCheckBox* ShowAfter() const { return showAfter_; }
  // OK: the path loses its extension, the options go to the data; false (and a message) when
  // the picture could not be made.
  bool Confirm();
  // The message of the last refused OK.
  QString LastProblem() const { return problem_; }
  // Tests answer the message themselves.
  bool quietMessages = false;

  // CSXDialog.
  bool ApplyToData() override;
  bool RunModal() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData* data) override;

 private:
  void OnProposedSize();
  void OnWidthChanged();
  void OnHeightChanged();
  void OnSizeMode();
  void OnObjects();
  void OnFormat();
  void Browse();
  bool SingleFile() const;
  void SetSize(int32_t width, int32_t height);

  QButtonGroup* objects_;
  QCheckBox* currentPage_;
  QButtonGroup* sizeModes_;
  QComboBox* proposed_;
  QSpinBox* width_;
  QSpinBox* height_;
  QCheckBox* lock_;
  QSpinBox* zoom_;
  QComboBox* format_;
  QLabel* nameLabel_;
  QLineEdit* path_;
  QPushButton* browse_;
  QCheckBox* showAfter_;
  double ratio_ = 1.0;
  bool guard_ = true;  // off while the dialog itself writes the width and height
  QString problem_;
};
