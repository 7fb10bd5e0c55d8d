/*
 * Edits line and fill attributes live through a CLMLineDlgController. FillFromData copies the data
 * object into the widgets, and ApplyToData copies every widget back. User edits reach ApplyToData
 * through the lambdas connected in the constructor, while the Select... methods call it directly
 * after changing a combo silently. The filling_ flag and the signal blockers keep a refill from
 * being taken for an edit. A colour button shown as mixed is skipped on the way back, so an edit
 * elsewhere on the form does not overwrite colours that differ.
 */
#include "dialogs/platform/CLMDlgLineFormat.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "dialogs/platform/LMDialogWidgets.h"

namespace {

// The lowest byte is red, then green, then blue: 0x00563412 gives red 0x12, green 0x34, blue 0x56.
// The top byte is ignored, so data colours that carry an alpha there can be passed in unchanged.
QColor QtColor(uint32_t colorRef) {
  return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// Inverse of QtColor for the low 24 bits. The top byte stays zero, which lets ApplyToData OR an
// alpha into it.
uint32_t ColorRef(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

QComboBox* Combo(QWidget* parent, const QString& name, const QStringList& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->addItems(items);
  return combo;
}

// `count` includes `first`, so an item's index equals the number in its label: a count of 17 gives
// "No line" at 0 and "Style 16" at 16.
QStringList Numbered(const QString& first, const QString& stem, int count) {
  QStringList items{first};
  for (int i = 1; i < count; ++i) items << stem.arg(i);
  return items;
}

// A combo box's selection without its signal.
void Select(QComboBox* combo, int index) {
  // Blocking the signal keeps the connected apply lambdas from running, so the caller decides when
  // to apply. An index outside the list clears the selection: 8 in the eight-item weight combo
  // becomes -1.
  const QSignalBlocker block(combo);
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

}  // namespace

// ---- colour button

CLMColorButton::CLMColorButton(const QString& text, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = new QPushButton(text, this);
  layout->addWidget(button_);
  // Focus given to this wrapper, for example by a form label, goes on to the real button.
  setFocusProxy(button_);
  // The first picture is painted by hand because SetColor returns early for colour 0, not mixed,
  // which is the initial state.
  Paint();
  button_->setIcon(swatch_.Icon());
  connect(button_, &QPushButton::clicked, this, [this] {
    // A cancelled colour dialog returns an invalid colour. Then neither the colour nor the mixed
    // state changes and onPicked is not called.
    const QColor chosen = QColorDialog::getColor(QtColor(color_), this, button_->text());
    if (chosen.isValid()) Pick(ColorRef(chosen));
  });
}

void CLMColorButton::SetColor(uint32_t colorRef, bool mixed) {
  // The top byte is masked off before comparing, so a change of alpha alone causes no repaint.
  // Going from mixed to plain with the same colour still repaints.
  if ((colorRef & 0xFFFFFFu) == color_ && mixed == mixed_) return;
  color_ = colorRef & 0xFFFFFFu;
  mixed_ = mixed;
  Paint();
}

void CLMColorButton::Pick(uint32_t colorRef) {
  // The mixed state must be cleared before the callback, since ApplyToData leaves out a colour
  // that is still mixed. The callback runs even when the chosen colour equals the current one.
  SetColor(colorRef, false);
  if (onPicked) onPicked();
}

void CLMColorButton::Paint() {
  QPixmap swatch(24, 14);
  swatch.fill(mixed_ ? QColor(Qt::transparent) : QtColor(color_));
  QPainter p(&swatch);
  p.setPen(palette().color(QPalette::WindowText));
  // An outline drawn on a rectangle reaches one pixel past its width and height, so the 24 by 14
  // area is reduced by one each way to keep the right and bottom edges visible.
  p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  if (mixed_) p.drawText(swatch.rect(), Qt::AlignCenter, QStringLiteral("?"));
  // Painting has to finish before the pixmap is handed over as an icon.
  p.end();
  swatch_.SetPicture(QIcon(swatch));
  // The button keeps the same icon object and is not told that its picture changed, so the repaint
  // is requested here.
  button_->update();
  button_->setToolTip(mixed_ ? QStringLiteral("Mixed: the selected objects differ")
                             : QColor(QtColor(color_)).name());
}

// ---- the form

CLMDlgLineFormat::CLMDlgLineFormat(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("lineFillForm"));
  auto* layout = new QVBoxLayout(this);
  auto* lineBox = new QGroupBox(QStringLiteral("Line"), this);
  auto* lineForm = new QFormLayout(lineBox);
  lineColor_ = new CLMColorButton(QStringLiteral("Color"), lineBox);
  lineStyle_ = Combo(lineBox, QStringLiteral("lineStyle"),
                     Numbered(QStringLiteral("No line"), QStringLiteral("Style %1"), 17));
  weight_ = Combo(lineBox, QStringLiteral("lineWeight"), {});
  // The data holds the index and not the width: "3 px" is stored as 2.
  for (int i = 1; i <= 8; ++i) weight_->addItem(QStringLiteral("%1 px").arg(i));
  const QStringList heads = {QStringLiteral("None"),       QStringLiteral("Arrow"),
                             QStringLiteral("Open arrow"), QStringLiteral("Stealth"),
                             QStringLiteral("Diamond"),    QStringLiteral("Round")};
  startArrow_ = Combo(lineBox, QStringLiteral("startArrow"), heads);
  endArrow_ = Combo(lineBox, QStringLiteral("endArrow"), heads);
  // No mnemonics: the form is docked in the main window, where they would take the menu bar's
  // Alt keys (Alt+F would reach Foreground instead of the File menu).
  lineForm->addRow(QStringLiteral("Color:"), lineColor_);
  lineForm->addRow(QStringLiteral("Style:"), lineStyle_);
  lineForm->addRow(QStringLiteral("Weight:"), weight_);
  auto* ends = new QHBoxLayout;
  ends->addWidget(startArrow_);
  ends->addWidget(endArrow_);
  auto* endsLabel = new QLabel(QStringLiteral("Endpoints:"), lineBox);
  endsLabel->setBuddy(startArrow_);
  lineForm->addRow(endsLabel, ends);
  layout->addWidget(lineBox);

  auto* fillBox = new QGroupBox(QStringLiteral("Fill"), this);
  auto* fillForm = new QFormLayout(fillBox);
  fillColor_ = new CLMColorButton(QStringLiteral("FGColor"), fillBox);
  fillBackColor_ = new CLMColorButton(QStringLiteral("BGColor"), fillBox);
  pattern_ = Combo(fillBox, QStringLiteral("pattern"),
                   Numbered(QStringLiteral("No fill"), QStringLiteral("Pattern %1"), 43));
  // Renamed after numbering, so the later entries keep labels that match their index, from
  // "Pattern 2" to "Pattern 42".
  pattern_->setItemText(1, QStringLiteral("Solid"));
  fillForm->addRow(QStringLiteral("Foreground:"), fillColor_);
  fillForm->addRow(QStringLiteral("Background:"), fillBackColor_);
  fillForm->addRow(QStringLiteral("Pattern:"), pattern_);
  auto* transparencyRow = new QHBoxLayout;
  transparency_ = new QSlider(Qt::Horizontal, fillBox);
  transparency_->setRange(0, 100);
  transparency_->setPageStep(10);
  transparency_->setTickInterval(10);
  transparency_->setTickPosition(QSlider::TicksBelow);
  transparencyEdit_ = new QSpinBox(fillBox);
  transparencyEdit_->setRange(0, 100);
  transparencyEdit_->setSuffix(QStringLiteral(" %"));
  // Without this, typing 45 would apply 4 first and then 45. Now the value is applied once, when
  // the entry is finished.
  transparencyEdit_->setKeyboardTracking(false);
  transparencyRow->addWidget(transparency_);
  transparencyRow->addWidget(transparencyEdit_);
  auto* transparencyLabel = new QLabel(QStringLiteral("Transparency:"), fillBox);
  transparencyLabel->setBuddy(transparency_);
  fillForm->addRow(transparencyLabel, transparencyRow);
  layout->addWidget(fillBox);
  layout->addStretch();

  auto apply = [this] {
    if (!filling_) ApplyToData();
  };
  // A weight or line colour over no line brings the first real style.
  auto lineFirst = [this, apply] {
    // The check comes first so that a refill showing "No line" is not turned into style 1. Select
    // is silent, so the style and the other change go out in a single apply.
    if (filling_) return;
    if (lineStyle_->currentIndex() == 0) Select(lineStyle_, 1);
    apply();
  };
  connect(lineStyle_, &QComboBox::currentIndexChanged, this, apply);
  connect(pattern_, &QComboBox::currentIndexChanged, this, apply);
  connect(startArrow_, &QComboBox::currentIndexChanged, this, apply);
  connect(endArrow_, &QComboBox::currentIndexChanged, this, apply);
  connect(weight_, &QComboBox::currentIndexChanged, this, lineFirst);
  lineColor_->onPicked = lineFirst;
  fillColor_->onPicked = apply;
  fillBackColor_->onPicked = apply;
  connect(transparency_, &QSlider::valueChanged, this, [this, apply](int value) {
    // Slider and spin box mirror each other. Blocking the partner stops its handler from answering
    // back, which would apply the same change twice.
    const QSignalBlocker block(transparencyEdit_);
    transparencyEdit_->setValue(value);
    apply();
  });
  connect(transparencyEdit_, &QSpinBox::valueChanged, this, [this, apply](int value) {
    const QSignalBlocker block(transparency_);
    transparency_->setValue(value);
    apply();
  });
  // The form starts disabled. The Select... methods test isEnabled, so they do nothing until
  // EnableControls(true) is called.
  EnableControls(false);
}

CLMLineDlgController* CLMDlgLineFormat::LineController() const {
  // Null when no controller is set or when it is of another type.
  return dynamic_cast<CLMLineDlgController*>(GetController());
}

bool CLMDlgLineFormat::ApplyToData() {
  CLMLineDlgController* c = LineController();
  // Without a controller or its data, nothing is written and the result is false.
  CLMLineDlgData* d = c ? c->Data() : nullptr;
  if (!d) return false;
  const int32_t keep = kSXValueStateCompute;
  // A colour still shown as mixed is not the user's choice: it is left alone.
  if (!lineColor_->IsMixed()) d->lineColor.SetValue(0xFF000000u | lineColor_->GetColor(), keep);
  // Combos are stored as their index, so a combo without a selection hands over -1.
  d->lineStyle.SetValue(lineStyle_->currentIndex(), keep);
  d->weight.SetValue(weight_->currentIndex(), keep);
  // One transparency serves both fill colours. Its alpha goes into bits 24 to 31, which GetColor
  // leaves at zero, whereas the line colour above is written with alpha 0xFF.
  const auto alpha = static_cast<uint32_t>(LMAlphaOfTransparency(transparency_->value())) << 24;
  if (!fillColor_->IsMixed()) d->fillColor.SetValue(fillColor_->GetColor() | alpha, keep);
  if (!fillBackColor_->IsMixed())
    d->fillBackColor.SetValue(fillBackColor_->GetColor() | alpha, keep);
  d->pattern.SetValue(pattern_->currentIndex(), keep);
  d->startArrow.SetValue(startArrow_->currentIndex(), keep);
  d->endArrow.SetValue(endArrow_->currentIndex(), keep);
  return true;
}

void CLMDlgLineFormat::EnableControls(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{lineColor_, lineStyle_, weight_, startArrow_,
                                                    endArrow_, fillColor_, fillBackColor_, pattern_,
                                                    transparency_, transparencyEdit_})
    w->setEnabled(on);
}

void CLMDlgLineFormat::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMLineDlgData*>(data);
  if (!d) return;
  // Set for the whole refill: an apply halfway through would write widgets not yet loaded over the
  // data still being read.
  filling_ = true;
  lineColor_->SetColor(d->lineColor.GetValue(), d->lineColor.IsMixed());
  fillColor_->SetColor(d->fillColor.GetValue(), d->fillColor.IsMixed());
  fillBackColor_->SetColor(d->fillBackColor.GetValue(), d->fillBackColor.IsMixed());
  Select(lineStyle_, d->lineStyle.GetValue());
  Select(weight_, d->weight.GetValue());
  Select(pattern_, d->pattern.GetValue());
  Select(startArrow_, d->startArrow.GetValue());
  Select(endArrow_, d->endArrow.GetValue());
  // The slider follows the top byte of the foreground fill. The alpha of the background is not
  // read here.
  SetTransparency(LMTransparencyOfAlpha(static_cast<int32_t>(d->fillColor.GetValue() >> 24)));
  filling_ = false;
}

void CLMDlgLineFormat::SetTransparency(int32_t percent) {
  // Both controls are blocked, because either one would otherwise update its partner and apply.
  const QSignalBlocker a(transparency_);
  const QSignalBlocker b(transparencyEdit_);
  transparency_->setValue(percent);
  LMSetValue(transparencyEdit_, percent);
}

void CLMDlgLineFormat::SelectWeight(int32_t index) {
  if (!weight_->isEnabled()) return;
  Select(weight_, index);
  // Select bypasses the weight combo's own handler, so the rule that a weight needs a visible line
  // is repeated here.
  if (lineStyle_->currentIndex() == 0) Select(lineStyle_, 1);
  ApplyToData();
}

void CLMDlgLineFormat::SelectLineStyle(int32_t index) {
  if (!lineStyle_->isEnabled()) return;
  Select(lineStyle_, index);
  ApplyToData();
}

void CLMDlgLineFormat::SelectPattern(int32_t index) {
  if (!pattern_->isEnabled()) return;
  Select(pattern_, index);
  ApplyToData();
}

void CLMDlgLineFormat::SelectArrowHeads(int32_t start, int32_t end) {
  // EnableControls switches both arrow combos together, so testing one covers both.
  if (!startArrow_->isEnabled()) return;
  Select(startArrow_, start);
  Select(endArrow_, end);
  ApplyToData();
}

void CLMDlgLineFormat::SelectArrows(int32_t preset) {
  if (!startArrow_->isEnabled()) return;
  const auto [start, end] = LMArrowPreset(preset);
  // A preset with a negative start leaves both heads as they are. The form is still applied.
  if (start >= 0) {
    Select(startArrow_, start);
    Select(endArrow_, end);
  }
  ApplyToData();
}
