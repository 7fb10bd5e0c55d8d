#pragma once
// "Sort Topics": the key, depth and order of Map > Sort Topics, modal.

#include <QDialog>
#include <array>

#include "dialogs/sort/CLMSortDlgController.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;

class CLMDlgSort : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgSort(QWidget* parent = nullptr);

  QRadioButton* KeyButton(int32_t key) const { return keys_[static_cast<size_t>(key)]; }
  QRadioButton* DepthButton(int32_t depth) const { return depths_[static_cast<size_t>(depth)]; }
  QRadioButton* OrderButton(int32_t order) const { return orders_[static_cast<size_t>(order)]; }
  QLineEdit* Level() const { return level_; }
  // The level as typed, brought into 0 to 1000 and written back (the edit lost the focus).
  void SettleLevel();
  // Page Up/Down move the level by 10, Up/Down by 1.
  void StepLevel(int32_t by);

  // CSXDialog.
  bool ApplyToData() override;
  bool RunModal() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData* data) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EnableLevel();

  std::array<QRadioButton*, 4> keys_{};
  std::array<QRadioButton*, 3> depths_{};
  std::array<QRadioButton*, 2> orders_{};
  QButtonGroup* keyGroup_;
  QButtonGroup* depthGroup_;
  QButtonGroup* orderGroup_;
  QLineEdit* level_;
};
