/*
 * Edits a background colour, its transparency and its picture on a private copy of the values.
 * FillFromData loads that copy and clears the staged changes, the two Stage methods alter it and
 * refresh the preview, and Confirm carries the changes to the picture store before ApplyToData
 * writes the values. That order matters, since a newly chosen file has no picture id until the
 * store has added it.
 */
#include "dialogs/platform/CLMDlgBackground.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "dialogs/line/CLMLineDlgController.h"
#include "dialogs/platform/CLMDlgLineFormat.h"
#include "dialogs/platform/LMDialogWidgets.h"
#include "view/platform/QtStrings.h"

CLMDlgBackground::CLMDlgBackground(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Background"));
  setObjectName(QStringLiteral("backgroundDialog"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  color_ = new CLMColorButton(QStringLiteral("Color"), this);
  form->addRow(QStringLiteral("&Color:"), color_);
  auto* row = new QHBoxLayout;
  transparency_ = new QSlider(Qt::Horizontal, this);
  transparency_->setRange(0, 100);
  transparency_->setPageStep(10);
  transparency_->setTickInterval(10);
  transparency_->setTickPosition(QSlider::TicksBelow);
  transparencyEdit_ = new QSpinBox(this);
  transparencyEdit_->setRange(0, 100);
  transparencyEdit_->setSuffix(QStringLiteral(" %"));
  row->addWidget(transparency_);
  row->addWidget(transparencyEdit_);
  auto* label = new QLabel(QStringLiteral("&Transparency:"), this);
  label->setBuddy(transparency_);
  form->addRow(label, row);
  layout->addLayout(form);
  auto* pictureRow = new QHBoxLayout;
  preview_ = new QLabel(this);
  preview_->setFixedSize(120, 90);
  preview_->setFrameShape(QFrame::StyledPanel);
  auto* pictureButtons = new QVBoxLayout;
  select_ = new QPushButton(QStringLiteral("Select &Image..."), this);
  remove_ = new QPushButton(QStringLiteral("&Remove Image"), this);
  // Without this, Enter could press a picture button that has the focus instead of OK.
  select_->setAutoDefault(false);
  remove_->setAutoDefault(false);
  pictureButtons->addWidget(select_);
  pictureButtons->addWidget(remove_);
  pictureButtons->addStretch();
  pictureRow->addWidget(preview_);
  pictureRow->addLayout(pictureButtons);
  layout->addLayout(pictureRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // Confirm runs before accept, so the data is already written when exec returns in RunModal.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Confirm();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Slider and spin box drive each other. The loop ends by itself because setValue emits
  // valueChanged only when the value really changes.
  connect(transparency_, &QSlider::valueChanged, transparencyEdit_, &QSpinBox::setValue);
  connect(transparencyEdit_, &QSpinBox::valueChanged, transparency_, &QSlider::setValue);
  connect(select_, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select Image"), {},
                                                      LMPictureFileFilter());
    // An empty path means the file dialog was cancelled, and the current picture stays.
    if (!path.isEmpty()) StagePictureFile(path);
  });
  connect(remove_, &QPushButton::clicked, this, [this] { StageRemoval(); });
}

// Gives null when there is no controller or it is of another type, so callers test the result.
CLMBackgroundDlgController* CLMDlgBackground::BackgroundController() const {
  return dynamic_cast<CLMBackgroundDlgController*>(GetController());
}

// Data of another type leaves the dialog as it is. Otherwise changes staged in an earlier run are
// forgotten here, so they cannot reach the store with the next OK.
void CLMDlgBackground::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMBackgroundDlgData*>(data);
  if (!d) return;
  pictureId_ = d->pictureId.GetValue();
  pictureFile_ = ToQString(d->pictureFile.GetValue());
  stagedFile_.clear();
  removedId_ = -1;
  // The top byte of the colour is its alpha: 0x80336699 carries alpha 128, which is converted to a
  // percentage for the slider.
  const int32_t t = LMTransparencyOfAlpha(static_cast<int32_t>(d->color.GetValue() >> 24));
  transparency_->setValue(t);
  color_->SetColor(d->color.GetValue(), false);
  ShowPicture();
}

// Remembers the stored picture only at the first change. With picture 7 shown, choosing one file
// sets removedId_ to 7 and pictureId_ to -1; choosing a second file then leaves removedId_ at 7.
void CLMDlgBackground::StagePictureFile(const QString& path) {
  if (pictureId_ != -1 && stagedFile_.isEmpty()) removedId_ = pictureId_;
  stagedFile_ = path;
  pictureFile_ = path;
  pictureId_ = -1;
  ShowPicture();
}

// Removing a file that was only staged does not bring the stored picture back: removedId_ keeps
// its id, and OK still removes it.
void CLMDlgBackground::StageRemoval() {
  if (pictureId_ != -1 && stagedFile_.isEmpty()) removedId_ = pictureId_;
  stagedFile_.clear();
  pictureId_ = -1;
  ShowPicture();
}

void CLMDlgBackground::ShowPicture() {
  CLMBackgroundDlgController* c = BackgroundController();
  if (!stagedFile_.isEmpty()) {
    // A staged file is drawn straight from disk because the store does not hold it yet. One that
    // cannot be read shows an empty canvas.
    const QImage image(stagedFile_);
    QPixmap canvas(preview_->contentsRect().size());
    canvas.fill(Qt::transparent);
    if (!image.isNull()) {
      // Leaves at least 2 pixels free on each side: on a 116 by 86 canvas, an 800 by 600 image
      // becomes 109 by 82 and is drawn at 3, 2.
      const QImage scaled =
          image.scaled(canvas.size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
      QPainter p(&canvas);
      p.drawImage((canvas.width() - scaled.width()) / 2, (canvas.height() - scaled.height()) / 2,
                  scaled);
    }
    preview_->setPixmap(canvas);
  } else {
    LMShowStoredPicture(preview_, c ? &c->Pictures() : nullptr, pictureId_);
  }
  // A staged file counts as a picture even though pictureId_ is -1 until OK.
  remove_->setEnabled(pictureId_ != -1 || !stagedFile_.isEmpty());
}

void CLMDlgBackground::Confirm() {
  CLMBackgroundDlgController* c = BackgroundController();
  if (c) {
    if (removedId_ != -1) c->Pictures().Remove(removedId_);
    // A file that cannot be loaded leaves no picture, while its name is kept.
    if (!stagedFile_.isEmpty()) pictureId_ = c->Pictures().AddFromFile(FromQString(stagedFile_));
  }
  // Clearing the staged state keeps a second call from removing or adding the same picture again.
  removedId_ = -1;
  stagedFile_.clear();
  ApplyToData();
}

// Writes pictureId_ as it stands, which is -1 while a file is only staged; Confirm therefore
// resolves the id first. Returns false, with nothing written, when there is no data.
bool CLMDlgBackground::ApplyToData() {
  CLMBackgroundDlgController* c = BackgroundController();
  CLMBackgroundDlgData* d = c ? c->Data() : nullptr;
  if (!d) return false;
  const int32_t keep = kSXValueStateCompute;
  d->pictureFile.SetValue(FromQString(pictureFile_), keep);
  d->pictureId.SetValue(pictureId_, keep);
  const auto alpha = static_cast<uint32_t>(LMAlphaOfTransparency(transparency_->value())) << 24;
  // Only the low 24 bits come from the colour button, and the alpha comes from the slider:
  // 0x336699 with alpha 128 gives 0x80336699.
  d->color.SetValue((color_->GetColor() & 0xFFFFFFu) | alpha, keep);
  return true;
}

bool CLMDlgBackground::RunModal() {
  UpdateFromController();
  return exec() == QDialog::Accepted;
}

// OK and Cancel are left out, so the dialog can still be closed while its controls are off.
void CLMDlgBackground::EnableControls(bool on) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{color_, select_, remove_, transparency_, transparencyEdit_})
    w->setEnabled(on);
}
