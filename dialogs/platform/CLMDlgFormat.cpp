/*
 * Edits the format of the selected topics on three pages: shape and lines, alignment, and spacing.
 * The sheet's FillFromData hands one data object to each page, and its ApplyToData collects the
 * pages' values back into the controller's data; OK and Apply both use it. The pages translate
 * between list rows or button ids and stored values, and hold state such as the chosen picture or
 * the alignment until it is applied. Signals are blocked where a change made by code would
 * otherwise be handled like a user's choice. The Theme menu goes straight to the controller.
 */
#include "dialogs/platform/CLMDlgFormat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/platform/LMDialogWidgets.h"
#include "framework/values/CSXImageStore.h"
#include "view/platform/QtStrings.h"

namespace {

// Both tables are indexed by list row and need ten entries, since the list is created with ten
// rows that are relabelled for the kind of topic.
const char* const kOrdinaryShapes[10] = {
    "Automatic", "None",    "Line",   "Rectangle", "Rounded rectangle",
    "Hexagon",   "Octagon", "Circle", "Oval",      "Custom image"};
const char* const kMainShapes[10] = {
    "Automatic",       "None",        "Callout line",   "Rectangle balloon",
    "Rounded balloon", "Oval ballon", "Thought bubble", "Highlight",
    "Cloudy",          "Custom image"};
const char* const kLineStyles[8] = {"No Line", "Straight",      "Arc",           "Curve",
                                    "Elbow",   "Rounded Elbow", "Sheared Elbow", "Angle"};

// The row of "Custom image", which is last in both tables; reordering them means keeping it there
// or changing this number.
constexpr int32_t kCustomEntry = 9;

QDoubleSpinBox* MillimetreEdit(QWidget* parent) {
  auto* edit = new QDoubleSpinBox(parent);
  edit->setRange(0.0, 100.0);
  edit->setDecimals(1);
  edit->setSingleStep(0.1);
  edit->setSuffix(QStringLiteral(" mm"));
  edit->setAlignment(Qt::AlignRight);
  // Without keyboard tracking, valueChanged comes when the entry is finished, not at each
  // keystroke, so typing 12 into Left does not first send 1 to the other margins.
  edit->setKeyboardTracking(false);
  return edit;
}

}  // namespace

// ---- Shape

CLMDlgShape::CLMDlgShape(CLMDlgFormat* sheet) : QWidget(sheet), sheet_(sheet) {
  auto* grid = new QGridLayout(this);
  auto* shapeBox = new QGroupBox(QStringLiteral("Topic &Shape"), this);
  auto* shapeLayout = new QVBoxLayout(shapeBox);
  shapes_ = new QListWidget(shapeBox);
  shapes_->setObjectName(QStringLiteral("shapeList"));
  for (int i = 0; i < 10; ++i) shapes_->addItem(QString());
  shapeLayout->addWidget(shapes_);
  auto* pictureRow = new QHBoxLayout;
  auto* select = new QPushButton(QStringLiteral("Select &Image..."), shapeBox);
  preview_ = new QLabel(shapeBox);
  preview_->setFixedSize(64, 48);
  preview_->setFrameShape(QFrame::StyledPanel);
  pictureRow->addWidget(select);
  pictureRow->addWidget(preview_);
  pictureRow->addStretch();
  shapeLayout->addLayout(pictureRow);
  grid->addWidget(shapeBox, 0, 0, 2, 1);

  auto* lineBox = new QGroupBox(QStringLiteral("Subtopic &Lines"), this);
  auto* lineLayout = new QVBoxLayout(lineBox);
  lineStyles_ = new QListWidget(lineBox);
  lineStyles_->setObjectName(QStringLiteral("lineStyleList"));
  for (const char* name : kLineStyles) lineStyles_->addItem(QString::fromLatin1(name));
  lineLayout->addWidget(lineStyles_);
  grid->addWidget(lineBox, 0, 1);

  auto* anchorBox = new QGroupBox(QStringLiteral("Line Anchor"), this);
  auto* anchorLayout = new QHBoxLayout(anchorBox);
  anchors_ = new QButtonGroup(this);
  const char* const anchorNames[3] = {"&Outside", "&Center", "S&pread"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(anchorNames[i]), anchorBox);
    anchors_->addButton(radio, i);
    anchorLayout->addWidget(radio);
  }
  grid->addWidget(anchorBox, 1, 1);

  connect(shapes_, &QListWidget::currentRowChanged, this, [this](int entry) {
    // Moving to the custom row without a picture asks for one. On Cancel the list returns to the
    // previous row, with signals blocked so that this handler does not run again: going from row 3
    // to row 9 and cancelling shows row 3.
    if (entry == kCustomEntry && customPicture_ == -1 && !ChoosePicture()) {
      const QSignalBlocker block(shapes_);
      shapes_->setCurrentRow(previousShapeEntry_);
      entry = previousShapeEntry_;
    }
    previousShapeEntry_ = entry;
  });
  connect(select, &QPushButton::clicked, this, [this] {
    if (!ChoosePicture()) return;
    // The picture can still be -1 after a file that failed to load, and an unblocked row change
    // would then open the file dialog a second time. With the signal blocked, previousShapeEntry_
    // has to be set by hand.
    const QSignalBlocker block(shapes_);
    shapes_->setCurrentRow(kCustomEntry);
    previousShapeEntry_ = kCustomEntry;
  });
}

// False means that the file dialog was cancelled and nothing changed; the callers use it to leave
// or restore the list's row.
bool CLMDlgShape::ChoosePicture() {
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("Select Image"), {}, LMPictureFileFilter());
  if (path.isEmpty()) return false;
  // The choice counts even when the file cannot be loaded; the picture stays -1 then.
  CLMFormatTopicDlgController* controller = sheet_->FormatController();
  if (CSXImageStore* store = controller ? controller->GetCustomPictures() : nullptr)
    customPicture_ = store->AddFromFile(FromQString(path));
  ShowPicture();
  return true;
}

void CLMDlgShape::ShowPicture() {
  CLMFormatTopicDlgController* controller = sheet_->FormatController();
  LMShowStoredPicture(preview_, controller ? controller->GetCustomPictures() : nullptr,
                      customPicture_);
}

void CLMDlgShape::FillFromData(const CLMFormatTopicDlgData& data, bool mainTopic) {
  // Remembered because ApplyToData must turn the row back into a code for the same kind of topic:
  // row 7 is "Circle" for ordinary topics and "Highlight" for main ones.
  mainTopic_ = mainTopic;
  for (int i = 0; i < 10; ++i)
    shapes_->item(i)->setText(QString::fromLatin1(mainTopic ? kMainShapes[i] : kOrdinaryShapes[i]));
  // Without the block, selecting the custom row here could open the file dialog while the picture
  // is still -1. A code with no row gives a negative entry and clears the selection, which
  // ApplyToData takes as no change of shape.
  const QSignalBlocker block(shapes_);
  const int32_t entry = LMShapeEntryOfCode(data.shape.GetValue(), mainTopic);
  shapes_->setCurrentRow(entry >= 0 ? entry : -1);
  if (entry < 0) shapes_->clearSelection();
  customPicture_ = data.customPicture.GetValue();
  previousShapeEntry_ = entry >= 0 ? entry : -1;
  // LMLineStyleSwap is used here from code to row and in ApplyToData from row to code, so it has
  // to be its own inverse. A result outside 0 to 7 leaves the list without a selection.
  const int32_t line = LMLineStyleSwap(data.lineStyle.GetValue());
  lineStyles_->setCurrentRow(line >= 0 && line < 8 ? line : -1);
  if (QAbstractButton* radio = anchors_->button(data.lineAnchor.GetValue()))
    radio->setChecked(true);
  ShowPicture();
}

bool CLMDlgShape::ApplyToData(CLMFormatTopicDlgData& data) {
  const int32_t entry = shapes_->currentRow();
  if (entry >= 0) {
    data.shape.SetValue(LMShapeCodeOfEntry(entry, mainTopic_), kSXValueStateCompute);
    // The picture is stored together with the custom row, so one that was picked and then given up
    // for another shape does not reach the data.
    if (entry == kCustomEntry) data.customPicture.SetValue(customPicture_, kSXValueStateCompute);
  }
  if (anchors_->checkedId() >= 0)
    data.lineAnchor.SetValue(anchors_->checkedId(), kSXValueStateCompute);
  const int32_t line = lineStyles_->currentRow();
  data.lineStyle.SetValue(line >= 0 ? LMLineStyleSwap(line) : -1, kSXValueStateCompute);
  return true;
}

// ---- Alignments

CLMDlgAlign::CLMDlgAlign(CLMDlgFormat* sheet) : QWidget(sheet) {
  auto* layout = new QVBoxLayout(this);
  auto* pictureBox = new QGroupBox(QStringLiteral("Text and Image Alignment"), this);
  auto* pictureRow = new QHBoxLayout(pictureBox);
  pictureCells_ = new QButtonGroup(this);
  const char* const pictureNames[4] = {"&Left", "&Right", "&Top", "&Bottom"};
  for (int i = 0; i < 4; ++i) {
    auto* cell = new QToolButton(pictureBox);
    cell->setText(QStringLiteral("Image ") + QString::fromLatin1(pictureNames[i]));
    cell->setCheckable(true);
    cell->setMinimumSize(90, 40);
    pictureCells_->addButton(cell, i);
    pictureRow->addWidget(cell);
  }
  layout->addWidget(pictureBox);

  textCells_ = new QButtonGroup(this);
  // Adds three cells to the shared group, with ids counted from first. Vertical cells get 0 to 2
  // and horizontal ones 3 to 5, so one number names both direction and choice: 3 + 2 = 5 is Right.
  // The box goes into the list so that ShowState can disable it as a whole.
  auto makeGroup = [&](const char* title, const char* const names[3], int first,
                       std::vector<QWidget*>& list) {
    auto* box = new QGroupBox(QString::fromLatin1(title), this);
    auto* row = new QHBoxLayout(box);
    for (int j = 0; j < 3; ++j) {
      auto* cell = new QToolButton(box);
      cell->setText(QString::fromLatin1(names[j]));
      cell->setCheckable(true);
      cell->setMinimumSize(70, 32);
      textCells_->addButton(cell, first + j);
      row->addWidget(cell);
    }
    list.push_back(box);
    layout->addWidget(box);
  };
  const char* const verticalNames[3] = {"T&op", "&Middle", "Botto&m"};
  const char* const horizontalNames[3] = {"L&eft", "Ce&nter", "Ri&ght"};
  makeGroup("Vertical Alignment", verticalNames, 0, vertical_);
  makeGroup("Horizontal Alignment", horizontalNames, 3, horizontal_);
  layout->addStretch();
  // ShowState sets the checks by hand. An exclusive group would refuse to clear its checked
  // button, so the old cell would stay marked when the alignment matches none.
  textCells_->setExclusive(false);
  connect(pictureCells_, &QButtonGroup::idClicked, this, [this](int i) { SetPicturePosition(i); });
  connect(textCells_, &QButtonGroup::idClicked, this, [this](int j) { SetTextAlignment(j); });
}

void CLMDlgAlign::SetPicturePosition(int32_t position) {
  // The alignment is worked out from the old and the new position together, so this has to come
  // before imagePosition_ is overwritten.
  textAlignment_ = LMAlignmentForPicturePosition(imagePosition_, position, textAlignment_);
  imagePosition_ = position;
  ShowState();
}

void CLMDlgAlign::SetTextAlignment(int32_t alignment) {
  textAlignment_ = alignment;
  // Clicking the cell already chosen unchecks it, as the group is not exclusive; this call checks
  // it again.
  ShowState();
}

void CLMDlgAlign::ShowState() {
  // Positions 0 and 1 put the picture beside the text and leave the vertical choice open. Position
  // 2, top, enables ids 3 to 5 instead and disables 0 to 2.
  const bool beside = imagePosition_ < 2;
  for (QWidget* w : vertical_) w->setEnabled(beside);
  for (QWidget* w : horizontal_) w->setEnabled(!beside);
  for (QAbstractButton* b : pictureCells_->buttons())
    b->setChecked(pictureCells_->id(b) == imagePosition_);
  for (QAbstractButton* b : textCells_->buttons())
    b->setChecked(textCells_->id(b) == textAlignment_);
}

void CLMDlgAlign::FillFromData(const CLMFormatTopicDlgData& data) {
  textAlignment_ = data.textAlignment.GetValue();
  imagePosition_ = data.imagePosition.GetValue();
  SetPicturePosition(imagePosition_);
}

bool CLMDlgAlign::ApplyToData(CLMFormatTopicDlgData& data) {
  data.textAlignment.SetValue(textAlignment_, kSXValueStateCompute);
  data.imagePosition.SetValue(imagePosition_, kSXValueStateCompute);
  return true;
}

// ---- Spacing

CLMDlgMargins::CLMDlgMargins(CLMDlgFormat* sheet) : QWidget(sheet) {
  auto* layout = new QVBoxLayout(this);
  auto* marginBox = new QGroupBox(QStringLiteral("Margins"), this);
  auto* marginGrid = new QGridLayout(marginBox);
  auto* spaceBox = new QGroupBox(QStringLiteral("Spacing"), this);
  auto* spaceGrid = new QGridLayout(spaceBox);
  const char* const labels[kCount] = {"&Left:",
                                      "&Right:",
                                      "&Top:",
                                      "&Bottom:",
                                      "&Padding:",
                                      "Preferred Text &Width:",
                                      "Distance from p&arent:",
                                      "Distance between &siblings:"};
  for (int i = 0; i < kCount; ++i) {
    const bool margin = i < kPadding;
    QWidget* box = margin ? marginBox : spaceBox;
    edits_[i] = MillimetreEdit(box);
    auto* label = new QLabel(QString::fromLatin1(labels[i]), box);
    label->setBuddy(edits_[i]);
    QGridLayout* grid = margin ? marginGrid : spaceGrid;
    // Margins fill a two-by-two grid of label and edit pairs: index 3 gets row 3 / 2 = 1 and
    // column (3 % 2) * 2 = 2, with its edit in column 3. The spacing values stand one below the
    // other, counted from kPadding.
    const int row = margin ? i / 2 : i - kPadding;
    const int col = margin ? (i % 2) * 2 : 0;
    grid->addWidget(label, row, col);
    grid->addWidget(edits_[i], row, col + 1);
  }
  // Left, Top in the first column and Right, Bottom in the second read naturally; the tab
  // order follows the same way.
  useLeft_ =
      new QCheckBox(QStringLiteral("&Use Left margin to define all four margins"), marginBox);
  marginGrid->addWidget(useLeft_, 2, 0, 1, 4);
  layout->addWidget(marginBox);
  layout->addWidget(spaceBox);
  layout->addStretch();
  setTabOrder(edits_[kLeft], edits_[kRight]);
  setTabOrder(edits_[kRight], edits_[kTop]);
  setTabOrder(edits_[kTop], edits_[kBottom]);
  setTabOrder(edits_[kBottom], useLeft_);
  setTabOrder(useLeft_, edits_[kPadding]);
  for (int i = kPadding; i + 1 < kCount; ++i) setTabOrder(edits_[i], edits_[i + 1]);
  connect(useLeft_, &QCheckBox::toggled, this, [this] { PropagateLeft(); });
  connect(edits_[kLeft], &QDoubleSpinBox::valueChanged, this, [this] { PropagateLeft(); });
}

// Runs when the box is toggled and when Left changes. While the box is ticked, Left is copied to
// the other three, which are locked; clearing it leaves the copied values in place as a starting
// point.
void CLMDlgMargins::PropagateLeft() {
  const bool all = useLeft_->isChecked();
  for (int i : {kRight, kTop, kBottom}) {
    if (all) edits_[i]->setValue(edits_[kLeft]->value());
    edits_[i]->setEnabled(!all && isEnabled());
  }
}

void CLMDlgMargins::FillFromData(const CLMFormatTopicDlgData& data) {
  const TSXRect<double>& m = data.margins.GetValue();
  // Setting the box must not start PropagateLeft, which would replace the stored right, top and
  // bottom by the left value. Left's own signal is not blocked, and a tick from earlier data would
  // copy it, so Left is set first and the stored values of the others follow.
  const QSignalBlocker block(useLeft_);
  edits_[kLeft]->setValue(m.left);
  edits_[kRight]->setValue(m.right);
  edits_[kTop]->setValue(m.top);
  edits_[kBottom]->setValue(m.bottom);
  edits_[kFromParent]->setValue(data.distanceFromParent.GetValue());
  edits_[kSiblings]->setValue(data.distanceBetweenSiblings.GetValue());
  edits_[kPadding]->setValue(data.padding.GetValue());
  edits_[kTextWidth]->setValue(data.textWidth.GetValue());
  useLeft_->setChecked(data.useLeftMargin.GetValue());
  // The blocked signal did not lock or unlock these edits, so it is done here.
  for (int i : {kRight, kTop, kBottom}) edits_[i]->setEnabled(!useLeft_->isChecked());
}

bool CLMDlgMargins::ApplyToData(CLMFormatTopicDlgData& data) {
  // A value typed and confirmed without leaving the edit counts as typed.
  for (QDoubleSpinBox* edit : edits_) edit->interpretText();
  // The edits show one decimal; an edit still showing the stored value keeps it exactly, so
  // that an untouched value is not rounded into a change.
  auto read = [this](int index, double stored) {
    const double shown = edits_[index]->value();
    // A stored 2.54 shows as 2.5, and round(25.4) / 10 is also 2.5, so 2.54 is returned. After
    // typing 2.6 the two differ and 2.6 is returned.
    return shown == std::round(stored * 10.0) / 10.0 ? stored : shown;
  };
  const int32_t keep = kSXValueStateCompute;
  const TSXRect<double>& m = data.margins.GetValue();
  data.margins.SetValue(TSXRect<double>(read(kLeft, m.left), read(kTop, m.top),
                                        read(kRight, m.right), read(kBottom, m.bottom)),
                        keep);
  data.useLeftMargin.SetValue(useLeft_->isChecked(), keep);
  data.distanceFromParent.SetValue(read(kFromParent, data.distanceFromParent.GetValue()), keep);
  data.distanceBetweenSiblings.SetValue(read(kSiblings, data.distanceBetweenSiblings.GetValue()),
                                        keep);
  data.padding.SetValue(read(kPadding, data.padding.GetValue()), keep);
  data.textWidth.SetValue(read(kTextWidth, data.textWidth.GetValue()), keep);
  return true;
}

// ---- the sheet

CLMDlgFormat::CLMDlgFormat(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Format Topics"));
  setObjectName(QStringLiteral("formatTopicsSheet"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  shape_ = new CLMDlgShape(this);
  align_ = new CLMDlgAlign(this);
  spacing_ = new CLMDlgMargins(this);
  tabs_->addTab(shape_, QStringLiteral("Shape"));
  tabs_->addTab(align_, QStringLiteral("Alignments"));
  tabs_->addTab(spacing_, QStringLiteral("Spacing"));
  layout->addWidget(tabs_);

  auto* row = new QHBoxLayout;
  theme_ = new QPushButton(QStringLiteral("T&heme"), this);
  // Keeps Enter from opening the menu in place of pressing the dialog's default button.
  theme_->setAutoDefault(false);
  // setMenu does not take ownership, so the button is given as the parent and deletes the menu.
  auto* menu = new QMenu(theme_);
  menu->addAction(QStringLiteral("Reset to default"), this, [this] {
    if (CLMFormatTopicDlgController* c = FormatController()) c->ResetToThemeDefault();
  });
  menu->addAction(QStringLiteral("Apply to current level"), this, [this] {
    if (CLMFormatTopicDlgController* c = FormatController()) c->ApplyToCurrentLevel();
  });
  theme_->setMenu(menu);
  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  apply_ = buttons->button(QDialogButtonBox::Apply);
  row->addWidget(theme_);
  row->addStretch();
  row->addWidget(buttons);
  layout->addLayout(row);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    ApplyToData();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyToData(); });
}

CLMFormatTopicDlgController* CLMDlgFormat::FormatController() const {
  // Null when no controller is attached or it is of another type, so the callers check the result.
  return dynamic_cast<CLMFormatTopicDlgController*>(GetController());
}

CLMFormatTopicDlgData* CLMDlgFormat::GetData() const {
  CLMFormatTopicDlgController* c = FormatController();
  return c ? c->Data() : nullptr;
}

bool CLMDlgFormat::ApplyToData() {
  CLMFormatTopicDlgData* data = GetData();
  if (!data || !data->IsValid()) return false;
  // Every page is applied, in page order, even when one refuses.
  bool ok = shape_->ApplyToData(*data);
  ok = align_->ApplyToData(*data) && ok;
  ok = spacing_->ApplyToData(*data) && ok;
  return ok;
}

// OK and Cancel are left alone, so the sheet can still be closed while its pages are off.
void CLMDlgFormat::EnableControls(bool on) {
  shape_->setEnabled(on);
  align_->setEnabled(on);
  spacing_->setEnabled(on);
  apply_->setEnabled(on);
  theme_->setEnabled(on);
}

void CLMDlgFormat::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMFormatTopicDlgData*>(data);
  if (!d) return;
  CLMFormatTopicDlgController* c = FormatController();
  // Without a controller the topic counts as an ordinary one.
  shape_->FillFromData(*d, c && c->IsMainTopicSelected());
  align_->FillFromData(*d);
  spacing_->FillFromData(*d);
}

void CLMDlgFormat::Show() {
  // The update comes before exec(), which blocks until the sheet is closed. Each opening starts at
  // the Shape page, whichever was open last.
  UpdateFromController();
  tabs_->setCurrentIndex(0);
  exec();
}
