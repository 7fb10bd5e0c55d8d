/*
 * Declares one dialog for both outline exports, with a constructor flag selecting the form. Being
 * both a QDialog and a CSXDialog, it runs its own window while its values live in the controller's
 * data.
 */
#pragma once
// "Export to Outline" and "Export to RTF Outline": the outline export options on the
// controller's data. The RTF window has no indentation controls.

#include <QDialog>

#include "dialogs/export/CLMOutlineExportDlgController.h"

class QCheckBox;
class QRadioButton;

class CLMDlgOutlineExport : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgOutlineExport(bool rtf = false, QWidget* parent = nullptr);

  QCheckBox* UseIndents() const { return useIndents_; }
  QRadioButton* Tabulation() const { return tab_; }
  QRadioButton* Space() const { return space_; }
  QCheckBox* Hyperlinks() const { return links_; }
  QCheckBox* Notes() const { return notes_; }
  QCheckBox* Numeration() const { return numbers_; }
  QCheckBox* Formatting() const { return formatting_; }

  // CSXDialog.
  bool ApplyToData() override;
  bool RunModal() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData* data) override;

 private:
  CLMOutlineExportDlgData* Data() const;
  // Reads the stored data, so changes must be applied before it is called.
  void EnableByData();

  // These three stay null in the RTF form, and so do the results of their accessors.
  QCheckBox* useIndents_ = nullptr;
  QRadioButton* tab_ = nullptr;
  QRadioButton* space_ = nullptr;
  QCheckBox* links_;
  QCheckBox* notes_;
  QCheckBox* numbers_;
  QCheckBox* formatting_;
};

class CLMDlgOutlineRTFExport : public CLMDlgOutlineExport {
 public:
  explicit CLMDlgOutlineRTFExport(QWidget* parent = nullptr) : CLMDlgOutlineExport(true, parent) {}
};
