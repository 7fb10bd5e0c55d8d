#pragma once
// "Background": the page's colour with its transparency and a picture. A picture chosen or
// removed is only staged: the store and the document change on OK, and Cancel leaves both.

#include <QDialog>

#include "dialogs/background/CLMBackgroundDlgController.h"

class CLMColorButton;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class CLMDlgBackground : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgBackground(QWidget* parent = nullptr);

  CLMBackgroundDlgController* BackgroundController() const;
  CLMColorButton* Color() const { return color_; }
  QPushButton* SelectImage() const { return select_; }
  QPushButton* RemoveImage() const { return remove_; }
  QSlider* Transparency() const { return transparency_; }
  QSpinBox* TransparencyEdit() const { return transparencyEdit_; }
  int32_t StagedPicture() const { return pictureId_; }
  // "Select Image" with a chosen file (the file dialog's part is in the button's handler).
  void StagePictureFile(const QString& path);
  // "Remove Image".
  void StageRemoval();
  // OK: the staged picture changes reach the store, then the values reach the data.
  void Confirm();

  // CSXDialog.
  bool ApplyToData() override;
  bool RunModal() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData* data) override;

 private:
  void ShowPicture();

  CLMColorButton* color_;
  QPushButton* select_;
  QPushButton* remove_;
  QLabel* preview_;
  QSlider* transparency_;
  QSpinBox* transparencyEdit_;
  int32_t pictureId_ = -1;  // the picture the dialog shows (-1 none)
  QString pictureFile_;
  QString stagedFile_;      // a file chosen and not yet added to the store
  int32_t removedId_ = -1;  // a stored picture to remove on OK
};
