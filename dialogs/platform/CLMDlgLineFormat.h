#pragma once
// The Line & Fill form docked in its pane: line colour, style, weight and arrow heads, fill
// colours, pattern and transparency. It is live: every handled change goes to the map at once.

#include <QWidget>

#include "dialogs/line/CLMLineDlgController.h"
#include "view/platform/QtSwapIcon.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

// A push button that shows its colour and picks another through the colour dialog; a colour the
// selection disagrees on shows as mixed.
class CLMColorButton : public QWidget {
 public:
  CLMColorButton(const QString& text, QWidget* parent);
  void SetColor(uint32_t colorRef, bool mixed);
  uint32_t GetColor() const { return color_; }
  QPushButton* Button() const { return button_; }
  bool IsMixed() const { return mixed_; }
  std::function<void()> onPicked;
  // Tests pick without the dialog.
  void Pick(uint32_t colorRef);

 private:
  void Paint();
  QPushButton* button_;
  // What the button's one icon shows: a new icon for each colour would lay the pane and the main
  // window out again each time the selection moves to a topic of another colour.
  QtSwapIcon swatch_;
  uint32_t color_ = 0;
  bool mixed_ = false;
};

class CLMDlgLineFormat : public QWidget, public CSXDialog {
 public:
  explicit CLMDlgLineFormat(QWidget* parent = nullptr);

  CLMLineDlgController* LineController() const;
  // The toolbar's entries: each does nothing while the combo is disabled, else selects and
  // applies.
  void SelectWeight(int32_t index);
  void SelectLineStyle(int32_t index);
  void SelectPattern(int32_t index);
  void SelectArrows(int32_t preset);
  void SelectArrowHeads(int32_t start, int32_t end);

  CLMColorButton* LineColor() const { return lineColor_; }
  CLMColorButton* FillColor() const { return fillColor_; }
  CLMColorButton* FillBackColor() const { return fillBackColor_; }
  QComboBox* LineStyle() const { return lineStyle_; }
  QComboBox* Weight() const { return weight_; }
  QComboBox* Pattern() const { return pattern_; }
  QComboBox* StartArrow() const { return startArrow_; }
  QComboBox* EndArrow() const { return endArrow_; }
  QSlider* Transparency() const { return transparency_; }
  QSpinBox* TransparencyEdit() const { return transparencyEdit_; }

  // CSXDialog.
  bool ApplyToData() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData* data) override;

 private:
  void SetTransparency(int32_t percent);

  CLMColorButton* lineColor_;
  QComboBox* lineStyle_;
  QComboBox* weight_;
  QComboBox* startArrow_;
  QComboBox* endArrow_;
  CLMColorButton* fillColor_;
  CLMColorButton* fillBackColor_;
  QComboBox* pattern_;
  QSlider* transparency_;
  QSpinBox* transparencyEdit_;
  bool filling_ = false;
};
