#pragma once
// The "Document properties" sheet: the General page with the seven texts and the Printing page
// with the print size, fitting, margin, cutting marks and Page Setup.

#include <QDialog>

#include "dialogs/docprop/CLMDocPropDlgController.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class CLMDlgDocProp : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgDocProp(QWidget* parent = nullptr);

  CLMDocPropDlgController* DocController() const;
  QTabWidget* Tabs() const { return tabs_; }
  QLineEdit* TextEdit(int32_t id) const { return texts_[id]; }
  QPlainTextEdit* Comments() const { return comments_; }
  QButtonGroup* SizeModes() const { return sizeModes_; }
  QComboBox* FitPages() const { return fitPages_; }
  QLineEdit* Margin() const { return margin_; }
  QCheckBox* CuttingMarks() const { return cuttingMarks_; }
  QPushButton* PageSetup() const { return pageSetup_; }

  // What the modal run does before its loop: General shown, the controls filled.
  void PrepareRun();

  // CSXDialog: both pages, General first; a page never shown applies nothing.
  bool ApplyToData() override;
  bool RunModal() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData* data) override;

 private:
  bool ApplyGeneral(CLMDocPropDlgData& data);
  bool ApplyPrinting(CLMDocPropDlgData& data);
  void ShowSizeMode();
  void RunPageSetup();

  QTabWidget* tabs_;
  QLineEdit* texts_[6];
  QPlainTextEdit* comments_;
  QButtonGroup* sizeModes_;
  QComboBox* fitPages_;
  QLineEdit* margin_;
  QCheckBox* cuttingMarks_;
  QPushButton* pageSetup_;
  bool generalShown_ = false;
  bool printingShown_ = false;
};
