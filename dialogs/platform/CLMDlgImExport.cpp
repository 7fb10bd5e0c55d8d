/*
 * Lets the user choose what is exported as pictures, at what size, in which format and where to,
 * and hands the answers to the export controller's data. FillFromData loads the widgets and then
 * runs the same handlers that answer the user's clicks, so enabled states, labels and path agree
 * with the loaded values. While the lock is on, the width and height boxes drive each other
 * through ratio_, and guard_ keeps the dialog's own writes from being taken for typing. OK goes
 * through Confirm, which checks size and path before ApplyToData stores anything.
 */
#include "dialogs/platform/CLMDlgImExport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "dialogs/platform/LMDialogWidgets.h"
#include "view/platform/QtStrings.h"

namespace {
// The range also limits values set by code: a size above the maximum ends up as the maximum in the
// box.
QSpinBox* Spin(QWidget* parent, int min, int max) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(min, max);
  spin->setAlignment(Qt::AlignRight);
  return spin;
}
}  // namespace

// The signals activated, clicked and idClicked answer the user alone, while valueChanged also
// fires when code calls setValue. That is why the two size handlers need guard_ and the others do
// not.
CLMDlgImExport::CLMDlgImExport(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Image Export Properties"));
  setObjectName(QStringLiteral("imageExportDialog"));
  auto* layout = new QVBoxLayout(this);

  auto* objectsBox = new QGroupBox(QStringLiteral("Objects"), this);
  auto* objectsLayout = new QHBoxLayout(objectsBox);
  objects_ = new QButtonGroup(this);
  // The position in this list becomes the button id, which is also what d->objects stores and
  // CustomSize receives, so reordering the names would change the meaning of a stored choice.
  const char* const objectNames[3] = {"&Selected", "&All", "Slide s&how"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(objectNames[i]), objectsBox);
    objects_->addButton(radio, i);
    objectsLayout->addWidget(radio);
  }
  currentPage_ = new QCheckBox(QStringLiteral("&Current page only"), objectsBox);
  objectsLayout->addWidget(currentPage_);
  layout->addWidget(objectsBox);

  auto* sizeBox = new QGroupBox(QStringLiteral("Size"), this);
  auto* grid = new QGridLayout(sizeBox);
  sizeModes_ = new QButtonGroup(this);
  auto* fit = new QRadioButton(QStringLiteral("&Fit to size"), sizeBox);
  auto* original = new QRadioButton(QStringLiteral("&Original size"), sizeBox);
  sizeModes_->addButton(fit, 0);
  sizeModes_->addButton(original, 1);
  // OnProposedSize handles index 0 and 1 itself and passes the other positions to
  // LMExportProposedSize, so the order of the items must agree with both.
  proposed_ = new QComboBox(sizeBox);
  proposed_->addItems({QStringLiteral("Screen"), QStringLiteral("Custom"),
                       QStringLiteral("320 x 240"), QStringLiteral("640 x 480"),
                       QStringLiteral("800 x 600"), QStringLiteral("1024 x 768"),
                       QStringLiteral("2000 x 1500")});
  width_ = Spin(sizeBox, 0, kLMExportWidthMax);
  height_ = Spin(sizeBox, 0, kLMExportHeightMax);
  lock_ = new QCheckBox(QStringLiteral("&Lock aspect ratio"), sizeBox);
  zoom_ = Spin(sizeBox, kLMExportZoomMin, kLMExportZoomMax);
  zoom_->setSuffix(QStringLiteral(" %"));
  auto* proposedLabel = new QLabel(QStringLiteral("&Proposed size:"), sizeBox);
  proposedLabel->setBuddy(proposed_);
  auto* widthLabel = new QLabel(QStringLiteral("&Width:"), sizeBox);
  widthLabel->setBuddy(width_);
  auto* heightLabel = new QLabel(QStringLiteral("H&eight:"), sizeBox);
  heightLabel->setBuddy(height_);
  auto* zoomLabel = new QLabel(QStringLiteral("&Zoom (%):"), sizeBox);
  zoomLabel->setBuddy(zoom_);
  grid->addWidget(fit, 0, 0);
  grid->addWidget(proposedLabel, 1, 0);
  grid->addWidget(proposed_, 1, 1, 1, 3);
  grid->addWidget(widthLabel, 2, 0);
  grid->addWidget(width_, 2, 1);
  grid->addWidget(heightLabel, 2, 2);
  grid->addWidget(height_, 2, 3);
  grid->addWidget(lock_, 3, 1, 1, 3);
  grid->addWidget(original, 4, 0);
  grid->addWidget(zoomLabel, 5, 0);
  grid->addWidget(zoom_, 5, 1);
  layout->addWidget(sizeBox);

  auto* fileBox = new QGroupBox(QStringLiteral("File"), this);
  auto* fileGrid = new QGridLayout(fileBox);
  format_ = new QComboBox(fileBox);
  // The item index is the format number that the path helpers and d->format work with.
  for (int i = 0; i < 5; ++i) format_->addItem(ToQString(LMExportFormatName(i)));
  auto* formatLabel = new QLabel(QStringLiteral("Image f&ormat:"), fileBox);
  formatLabel->setBuddy(format_);
  nameLabel_ = new QLabel(QStringLiteral("File &name:"), fileBox);
  path_ = new QLineEdit(fileBox);
  path_->setMinimumWidth(320);
  nameLabel_->setBuddy(path_);
  browse_ = new QPushButton(QStringLiteral("..."), fileBox);
  // Push buttons in a QDialog are auto-default; without this, Enter on the focused browse button
  // would open the chooser instead of confirming the dialog.
  browse_->setAutoDefault(false);
  browse_->setFixedWidth(32);
  showAfter_ = new QCheckBox(QStringLiteral("Show image after e&xport"), fileBox);
  fileGrid->addWidget(formatLabel, 0, 0);
  fileGrid->addWidget(format_, 0, 1);
  fileGrid->addWidget(nameLabel_, 1, 0);
  fileGrid->addWidget(path_, 1, 1);
  fileGrid->addWidget(browse_, 1, 2);
  fileGrid->addWidget(showAfter_, 2, 0, 1, 3);
  layout->addWidget(fileBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Confirm()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(proposed_, &QComboBox::activated, this, [this] { OnProposedSize(); });
  connect(width_, &QSpinBox::valueChanged, this, [this] { OnWidthChanged(); });
  connect(height_, &QSpinBox::valueChanged, this, [this] { OnHeightChanged(); });
  connect(lock_, &QCheckBox::clicked, this, [this] {
    // Locking takes the proportions from the sizes now in the boxes. If they give no ratio, as
    // with a zero side, ratio_ becomes 0.0 instead of keeping an older value.
    if (lock_->isChecked()) ratio_ = LMExportRatio(width_->value(), height_->value()).value_or(0.0);
  });
  connect(sizeModes_, &QButtonGroup::idClicked, this, [this] { OnSizeMode(); });
  connect(objects_, &QButtonGroup::idClicked, this, [this] { OnObjects(); });
  connect(currentPage_, &QCheckBox::clicked, this, [this] { OnObjects(); });
  connect(format_, &QComboBox::activated, this, [this] { OnFormat(); });
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  // setChecked does not send clicked, so ratio_ stays 1.0 here instead of being computed from two
  // boxes that still hold 0.
  lock_->setChecked(true);
}

// Null when there is no controller or it is of another type; the callers test for that.
CLMImExportDlgController* CLMDlgImExport::ExportController() const {
  return dynamic_cast<CLMImExportDlgController*>(GetController());
}

// OnObjects and Browse both ask here, so the label, the path and the kind of chooser follow the
// same decision.
bool CLMDlgImExport::SingleFile() const {
  return LMExportSingleFile(objects_->checkedId(), currentPage_->isChecked());
}

// Writes both sides as one step. With guard_ left on, choosing 320 x 240 would run OnWidthChanged,
// which could recompute the height and would switch the list to "Custom".
void CLMDlgImExport::SetSize(int32_t width, int32_t height) {
  guard_ = false;
  width_->setValue(width);
  height_->setValue(height);
  guard_ = true;
}

void CLMDlgImExport::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMImExportDlgData*>(data);
  CLMImExportDlgController* c = ExportController();
  if (!d || !c) return;
  QString path = ToQString(d->path.GetValue());
  // With no stored path, the proposal is the controller's default name in the pictures folder, or
  // in the home folder when the platform names no pictures folder.
  if (path.isEmpty()) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    path = QDir(folder).filePath(ToQString(c->defaultName));
  }
  path_->setText(path);
  SetSize(d->width.GetValue(), d->height.GetValue());
  zoom_->setValue(d->zoom.GetValue());
  proposed_->setCurrentIndex(d->proposedSize.GetValue());
  int32_t objects = d->objects.GetValue();
  // Without a selection the dialog offers all topics instead.
  if (!d->hasSelection.GetValue() && objects == 0) objects = 1;
  objects_->button(0)->setEnabled(d->hasSelection.GetValue());
  // button() gives null for an id outside the group, so an unknown stored number leaves the radio
  // buttons as they were.
  if (QAbstractButton* b = objects_->button(objects)) b->setChecked(true);
  if (QAbstractButton* b = sizeModes_->button(d->sizeMode.GetValue())) b->setChecked(true);
  format_->setCurrentIndex(d->format.GetValue());
  showAfter_->setChecked(d->showAfterExport.GetValue());
  currentPage_->setChecked(d->currentPageOnly.GetValue());
  path_->setCursorPosition(path_->text().size());
  // Setting the widgets from code sent none of the signals these handlers listen to, so they are
  // called by hand. The objects button must be checked before OnProposedSize, since the custom
  // size depends on it, and the format set before OnObjects, which rewrites the path for that
  // format.
  OnProposedSize();
  OnObjects();
  OnSizeMode();
}

void CLMDlgImExport::OnProposedSize() {
  int32_t w = 0;
  int32_t h = 0;
  const int index = proposed_->currentIndex();
  if (index == 0) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      // QScreen gives its size in device-independent pixels. Multiplied by the ratio it becomes
      // real pixels: 1440 x 900 at a ratio of 2 gives 2880 x 1800.
      const QSize size = screen->size() * screen->devicePixelRatio();
      w = size.width();
      h = size.height();
    }
  } else if (index == 1) {
    CLMImExportDlgController* c = ExportController();
    const auto [cw, ch] = c ? c->CustomSize(objects_->checkedId()) : std::pair<double, double>{};
    // The bounds keep the cast within int32_t, and NaN fails the comparisons too. So 812.7 becomes
    // 812, while a negative, huge or undefined side becomes 0.
    w = cw > 0.0 && cw < 1e9 ? static_cast<int32_t>(cw) : 0;
    h = ch > 0.0 && ch < 1e9 ? static_cast<int32_t>(ch) : 0;
  } else {
    std::tie(w, h) = LMExportProposedSize(index);
  }
  SetSize(w, h);
  // A zero side leaves the ratio as it was: it would divide by zero.
  if (const auto r = LMExportRatio(w, h)) ratio_ = *r;
}

// Runs for typed values; the guard ends it early when the dialog itself wrote the number. It is
// lowered again around the height, because otherwise OnHeightChanged would compute a width back
// from the rounded height and change what the user is typing.
void CLMDlgImExport::OnWidthChanged() {
  if (!guard_) return;
  if (lock_->isChecked()) {
    if (const auto h = LMExportLockedHeight(width_->value(), ratio_)) {
      guard_ = false;
      height_->setValue(*h);
      guard_ = true;
    }
  }
  // A typed size is a custom one. The list is connected through activated, which setCurrentIndex
  // does not send, so OnProposedSize does not run and overwrite the typed number.
  proposed_->setCurrentIndex(1);
}

// The mirror of OnWidthChanged: the height leads and the width follows the ratio.
void CLMDlgImExport::OnHeightChanged() {
  if (!guard_) return;
  if (lock_->isChecked()) {
    if (const auto w = LMExportLockedWidth(height_->value(), ratio_)) {
      guard_ = false;
      width_->setValue(*w);
      guard_ = true;
    }
  }
  proposed_->setCurrentIndex(1);
}

// The two modes use separate fields, so one set is disabled while the other is in use. Disabled
// fields keep their values, and ApplyToData stores them as well.
void CLMDlgImExport::OnSizeMode() {
  const bool fit = sizeModes_->checkedId() == 0;
  for (QWidget* w : std::initializer_list<QWidget*>{proposed_, width_, height_, lock_})
    w->setEnabled(fit);
  zoom_->setEnabled(!fit);
}

void CLMDlgImExport::OnObjects() {
  CLMImExportDlgController* c = ExportController();
  const int32_t pages = c ? c->proposal.pageCount : 0;
  // The page restriction can be changed when more than the selection is exported and the document
  // has at least two pages. Disabling the box keeps its tick.
  currentPage_->setEnabled(objects_->checkedId() != 0 && pages >= 2);
  const bool single = SingleFile();
  path_->setText(
      ToQString(LMExportPathForMode(FromQString(path_->text()), single, format_->currentIndex())));
  nameLabel_->setText(single ? QStringLiteral("File &name:") : QStringLiteral("Folder &name:"));
  showAfter_->setText(single ? QStringLiteral("Show image after e&xport")
                             : QStringLiteral("Open folder with images"));
}

// Changing the format affects the path text alone; size and objects stay as they are.
void CLMDlgImExport::OnFormat() {
  path_->setText(
      ToQString(LMExportPathForFormat(FromQString(path_->text()), format_->currentIndex())));
}

void CLMDlgImExport::Browse() {
  QString chosen;
  if (SingleFile()) {
    chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Export Picture"), path_->text(),
                                          LMPictureFileFilter());
  } else {
    chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder for the pictures"),
                                               path_->text());
  }
  // A cancelled chooser returns an empty string, and the path typed so far must survive that.
  if (chosen.isEmpty()) return;
  path_->setText(chosen);
  path_->setCursorPosition(chosen.size());
}

// Checks the size first and the path second, so one message is shown at a time. Without a
// controller the custom size counts as 0 x 0, and ApplyToData then returns false.
bool CLMDlgImExport::Confirm() {
  CLMImExportDlgController* c = ExportController();
  const auto [cw, ch] = c ? c->CustomSize(objects_->checkedId()) : std::pair<double, double>{};
  problem_ = ToQString(LMExportSizeProblem(sizeModes_->checkedId(), width_->value(),
                                           height_->value(), zoom_->value(), cw, ch));
  if (problem_.isEmpty() && path_->text().trimmed().isEmpty())
    problem_ = QStringLiteral("Enter the name of the file or folder to export to.");
  if (!problem_.isEmpty()) {
    if (!quietMessages) QMessageBox::warning(this, windowTitle(), problem_);
    return false;
  }
  // Done after the checks, so that an OK refused with a message leaves the path as the user typed
  // it.
  path_->setText(ToQString(LMExportWithoutExtension(FromQString(path_->text()))));
  return ApplyToData();
}

// Copies the widgets as they stand, without checking them; Confirm does that beforehand. Returns
// false when there is no controller or no data to write to.
bool CLMDlgImExport::ApplyToData() {
  CLMImExportDlgController* c = ExportController();
  CLMImExportDlgData* d = c ? c->Data() : nullptr;
  if (!d) return false;
  d->currentPageOnly.SetValue(currentPage_->isChecked(), 1);
  d->showAfterExport.SetValue(showAfter_->isChecked(), 1);
  const int32_t keep = kSXValueStateCompute;
  d->objects.SetValue(objects_->checkedId(), keep);
  d->width.SetValue(width_->value(), keep);
  d->height.SetValue(height_->value(), keep);
  d->sizeMode.SetValue(sizeModes_->checkedId(), keep);
  d->zoom.SetValue(zoom_->value(), keep);
  d->proposedSize.SetValue(proposed_->currentIndex(), keep);
  d->format.SetValue(format_->currentIndex(), keep);
  d->path.SetValue(FromQString(path_->text()), keep);
  return true;
}

// The widgets are refreshed before the dialog opens, so entries left from an earlier run do not
// show up again.
bool CLMDlgImExport::RunModal() {
  UpdateFromController();
  return exec() == QDialog::Accepted;
}

// Switching whole group boxes leaves OK and Cancel usable. Qt remembers a child that was disabled
// on its own, so the states set by OnSizeMode and OnObjects return with the box.
void CLMDlgImExport::EnableControls(bool on) {
  for (QWidget* w : findChildren<QGroupBox*>()) w->setEnabled(on);
}
