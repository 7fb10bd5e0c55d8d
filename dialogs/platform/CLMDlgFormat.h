#pragma once
// The "Format Topics" sheet: a QDialog with the Shape, Alignments and Spacing pages in a tab
// widget, OK, Cancel and Apply, and the Theme button left of them.

#include <QDialog>

#include "dialogs/format/CLMFormatTopicDlgController.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

class CLMDlgFormat;

// Shape: the topic shape, a custom picture as the shape, the style and anchor of the lines to
// the subtopics.
class CLMDlgShape : public QWidget {
 public:
  explicit CLMDlgShape(CLMDlgFormat* sheet);
  void FillFromData(const CLMFormatTopicDlgData& data, bool mainTopic);
  bool ApplyToData(CLMFormatTopicDlgData& data);
  QListWidget* ShapeList() const { return shapes_; }
  QListWidget* LineStyleList() const { return lineStyles_; }

 private:
  bool ChoosePicture();
  void ShowPicture();

  CLMDlgFormat* sheet_;
  QListWidget* shapes_;
  QListWidget* lineStyles_;
  QButtonGroup* anchors_;
  QLabel* preview_;
  bool mainTopic_ = false;
  int32_t customPicture_ = -1;
  int32_t previousShapeEntry_ = -1;
};

// Alignments: where the picture sits beside the text, and how the text is aligned.
class CLMDlgAlign : public QWidget {
 public:
  explicit CLMDlgAlign(CLMDlgFormat* sheet);
  void FillFromData(const CLMFormatTopicDlgData& data);
  bool ApplyToData(CLMFormatTopicDlgData& data);
  void SetPicturePosition(int32_t position);
  void SetTextAlignment(int32_t alignment);
  int32_t PicturePosition() const { return imagePosition_; }
  int32_t TextAlignment() const { return textAlignment_; }

 private:
  void ShowState();

  QButtonGroup* pictureCells_;
  QButtonGroup* textCells_;
  std::vector<QWidget*> vertical_;
  std::vector<QWidget*> horizontal_;
  int32_t imagePosition_ = 0;
  int32_t textAlignment_ = 0;
};

// Spacing: margins, padding, text width and the distances, in millimetres with one decimal.
class CLMDlgMargins : public QWidget {
 public:
  explicit CLMDlgMargins(CLMDlgFormat* sheet);
  void FillFromData(const CLMFormatTopicDlgData& data);
  bool ApplyToData(CLMFormatTopicDlgData& data);
  QDoubleSpinBox* Edit(int32_t index) const { return edits_[index]; }
  QCheckBox* UseLeft() const { return useLeft_; }

  // Edits by index: left, right, top, bottom, padding, text width, from parent, between siblings.
  enum { kLeft, kRight, kTop, kBottom, kPadding, kTextWidth, kFromParent, kSiblings, kCount };

 private:
  void PropagateLeft();

  QDoubleSpinBox* edits_[kCount];
  QCheckBox* useLeft_;
};

class CLMDlgFormat : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgFormat(QWidget* parent = nullptr);

  CLMFormatTopicDlgData* GetData() const;
  CLMFormatTopicDlgController* FormatController() const;
  CLMDlgShape* ShapePage() const { return shape_; }
  CLMDlgAlign* AlignPage() const { return align_; }
  CLMDlgMargins* SpacingPage() const { return spacing_; }
  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* ThemeButton() const { return theme_; }
  QPushButton* ApplyButton() const { return apply_; }

  // CSXDialog.
  bool ApplyToData() override;
  bool RunModal() override { return false; }
  void EnableControls(bool on) override;
  // Runs the sheet modally.
  void Show() override;
  void FillFromData(CSXDlgData* data) override;

 private:
  QTabWidget* tabs_;
  CLMDlgShape* shape_;
  CLMDlgAlign* align_;
  CLMDlgMargins* spacing_;
  QPushButton* theme_;
  QPushButton* apply_;
};
