/*
 * Runs the four-page preferences window. FillFromData loads the widgets from the controller's
 * data, and ApplyNow writes them back through ApplyToData for both OK and Apply Now. Workspace
 * theme and spelling do not pass through that data: SetWorkspaceThemes and SetSpelling supply them
 * together with a callback that ApplyToData calls. User edits enable the Apply button through
 * MarkModified, which filling_ silences while code sets the widgets.
 */
#include "dialogs/platform/CLMDlgPreferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/preferences/CLMPreferencesDlgController.h"

namespace {
QString Q(const SXString& s) {
  return QString::fromStdU16String(s);
}
SXString S(const QString& s) {
  return s.toStdU16String();
}
QColor FromColorRef(uint32_t ref) {
  // Any non-zero top byte means the automatic colour, shown as black whatever the lower bytes
  // hold.
  if (ref & 0xFF000000u) return Qt::black;  // automatic
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                static_cast<int>((ref >> 16) & 0xFF));
}
// Red goes into the lowest byte: red 0x12, green 0x34, blue 0x56 give 0x563412. The top byte is
// zero, so a picked colour is never read as automatic.
uint32_t ToColorRef(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}
CLMPreferencesDlgData* DataOf(CSXDialog* dialog) {
  CSXDialogController* c = dialog->GetController();
  // Null without a controller or when its data is of another type.
  return c ? dynamic_cast<CLMPreferencesDlgData*>(c->GetData()) : nullptr;
}
}  // namespace

CLMDlgPreferences::CLMDlgPreferences(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Preferences"));
  setObjectName(QStringLiteral("preferencesDialog"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  // The page order matters: ApplyGeneral returns to tab 0 and ApplyFormat to tab 3 when they
  // refuse a value.
  tabs_->addTab(BuildGeneral(), QStringLiteral("General"));
  tabs_->addTab(BuildView(), QStringLiteral("View"));
  tabs_->addTab(BuildSpelling(), QStringLiteral("Spelling"));
  tabs_->addTab(BuildFormat(), QStringLiteral("Format"));
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  // Assigned only after the pages are built, so a page builder must not set off MarkModified. Each
  // builder therefore connects its signals after filling its widgets.
  apply_ = buttons->button(QDialogButtonBox::Apply);
  apply_->setText(QStringLiteral("&Apply Now"));
  apply_->setEnabled(false);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // A refused value keeps the window open, so the user can correct it.
    if (ApplyNow()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyNow(); });
}

QWidget* CLMDlgPreferences::BuildGeneral() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(QStringLiteral("On Startup:"), page);
  auto* boxLayout = new QVBoxLayout(box);
  startupGroup_ = new QButtonGroup(box);
  const char* const texts[4] = {"Display &Startup dialog", "&Create new document",
                                "Open &template:", "Open &last edited document"};
  for (int i = 0; i < 4; ++i) {
    startup_[static_cast<size_t>(i)] = new QRadioButton(QString::fromLatin1(texts[i]), box);
    // The button id is the stored startupAction; id 2 is the template choice, tested by that
    // number further on.
    startupGroup_->addButton(startup_[static_cast<size_t>(i)], i);
    boxLayout->addWidget(startup_[static_cast<size_t>(i)]);
    if (i == 2) {
      auto* row = new QHBoxLayout;
      row->addSpacing(24);
      template_ = new QLineEdit(box);
      template_->setObjectName(QStringLiteral("templatePath"));
      browse_ = new QToolButton(box);
      browse_->setText(QStringLiteral("..."));
      browse_->setToolTip(QStringLiteral("Browse"));
      row->addWidget(template_);
      row->addWidget(browse_);
      boxLayout->addLayout(row);
    }
  }
  layout->addWidget(box);
  useNick_ = new QCheckBox(QStringLiteral("Use &Nickname for Text Notes"), page);
  layout->addWidget(useNick_);
  auto* nickRow = new QFormLayout;
  nick_ = new QLineEdit(page);
  nick_->setObjectName(QStringLiteral("nickName"));
  nickRow->addRow(QStringLiteral("Nic&kname:"), nick_);
  layout->addLayout(nickRow);
  layout->addStretch();
  // idClicked reports user clicks only. FillFromData checks a button by code and so has to enable
  // the path field and the browse button itself.
  connect(startupGroup_, &QButtonGroup::idClicked, this, [this](int id) {
    template_->setEnabled(id == 2);
    browse_->setEnabled(id == 2);
    MarkModified();
  });
  connect(browse_, &QToolButton::clicked, this, [this] {
    const QString path = AskTemplateFile(template_->text());
    // An empty result means the file choice was cancelled, and the path typed so far is kept.
    if (!path.isEmpty()) template_->setText(path);
  });
  connect(template_, &QLineEdit::textEdited, this, [this] { MarkModified(); });
  connect(useNick_, &QCheckBox::toggled, this, [this] { MarkModified(); });
  connect(nick_, &QLineEdit::textEdited, this, [this] { MarkModified(); });
  return page;
}

QWidget* CLMDlgPreferences::BuildView() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(QStringLiteral("Default View:"), page);
  auto* boxLayout = new QVBoxLayout(box);
  viewGroup_ = new QButtonGroup(box);
  const char* const texts[3] = {"&Map", "&Outline", "Map &and Outline"};
  for (int i = 0; i < 3; ++i) {
    views_[static_cast<size_t>(i)] = new QRadioButton(QString::fromLatin1(texts[i]), box);
    // The id is the stored defaultView, 0 to 2.
    viewGroup_->addButton(views_[static_cast<size_t>(i)], i);
    boxLayout->addWidget(views_[static_cast<size_t>(i)]);
  }
  layout->addWidget(box);
  auto* form = new QFormLayout;
  workspace_ = new QComboBox(page);
  workspace_->setObjectName(QStringLiteral("workspaceTheme"));
  form->addRow(QStringLiteral("&Workspace theme:"), workspace_);
  symbols_ = new QComboBox(page);
  symbols_->addItem(QStringLiteral("Modern"));
  symbols_->addItem(QStringLiteral("Classic"));
  form->addRow(QStringLiteral("&Quick Symbols:"), symbols_);
  layout->addLayout(form);
  layout->addStretch();
  connect(viewGroup_, &QButtonGroup::idClicked, this, [this] { MarkModified(); });
  // activated fires for the user's choices but not for setCurrentIndex, so loading a list does not
  // count as an edit.
  connect(workspace_, &QComboBox::activated, this, [this] { MarkModified(); });
  connect(symbols_, &QComboBox::activated, this, [this] { MarkModified(); });
  return page;
}

QWidget* CLMDlgPreferences::BuildSpelling() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  spellAsYouType_ = new QCheckBox(QStringLiteral("Check spelling as you &type"), page);
  layout->addWidget(spellAsYouType_);
  layout->addWidget(new QLabel(QStringLiteral("&Dictionaries for spelling:"), page));
  languages_ = new QListWidget(page);
  languages_->setObjectName(QStringLiteral("spellLanguages"));
  layout->addWidget(languages_);
  connect(spellAsYouType_, &QCheckBox::toggled, this, [this] { MarkModified(); });
  connect(languages_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // itemChanged also fires while SetSpelling sets an item's data and check mark. Without this
    // test, building the list would edit choice_.
    if (filling_) return;
    const auto id = item->data(Qt::UserRole).toUInt();
    if (item->checkState() == Qt::Checked) {
      // Only the working copy changes here. It is handed out by ApplySpelling.
      choice_.enabled.insert(id);
    } else {
      choice_.enabled.erase(id);
    }
    MarkModified();
  });
  return page;
}

QWidget* CLMDlgPreferences::BuildFormat() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(QStringLiteral("Text Notes format:"), page);
  auto* form = new QFormLayout(box);
  font_ = new QFontComboBox(box);
  form->addRow(QStringLiteral("&Font:"), font_);
  auto* sizeRow = new QHBoxLayout;
  size_ = new QComboBox(box);
  size_->setEditable(true);
  size_->setObjectName(QStringLiteral("noteFontSize"));
  for (const char* s :
       {"8", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
    size_->addItem(QString::fromLatin1(s));
  // Limits a typed size to two characters. ApplyFormat still has to reject empty text, non-numbers
  // and values out of range.
  size_->lineEdit()->setMaxLength(2);
  bold_ = new QToolButton(box);
  bold_->setText(QStringLiteral("B"));
  bold_->setCheckable(true);
  QFont boldFont = bold_->font();
  boldFont.setBold(true);
  bold_->setFont(boldFont);
  italic_ = new QToolButton(box);
  italic_->setText(QStringLiteral("I"));
  italic_->setCheckable(true);
  QFont italicFont = italic_->font();
  italicFont.setItalic(true);
  italic_->setFont(italicFont);
  sizeRow->addWidget(size_);
  sizeRow->addWidget(bold_);
  sizeRow->addWidget(italic_);
  sizeRow->addStretch();
  auto* sizeLabel = new QLabel(QStringLiteral("&Size:"), box);
  sizeLabel->setBuddy(size_);
  form->addRow(sizeLabel, sizeRow);
  colorButton_ = new QPushButton(box);
  colorButton_->setFixedWidth(60);
  form->addRow(QStringLiteral("&Color:"), colorButton_);
  layout->addWidget(box);
  auto* rest = new QFormLayout;
  units_ = new QComboBox(page);
  units_->addItem(QStringLiteral("Millimeters"));
  units_->addItem(QStringLiteral("Inches"));
  rest->addRow(QStringLiteral("&Measurement units:"), units_);
  mapTheme_ = new QComboBox(page);
  rest->addRow(QStringLiteral("Map &Theme:"), mapTheme_);
  layout->addLayout(rest);
  layout->addStretch();
  // Gives the button a colour before any data is loaded.
  SetNoteColor(color_);
  connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
    // face_ keeps the stored name during loading, even if the combo settles on another family.
    // Only a later change of font replaces it.
    if (filling_) return;
    face_ = font.family();
    MarkModified();
  });
  connect(size_, &QComboBox::currentTextChanged, this, [this] { MarkModified(); });
  connect(bold_, &QToolButton::toggled, this, [this] { MarkModified(); });
  connect(italic_, &QToolButton::toggled, this, [this] { MarkModified(); });
  connect(units_, &QComboBox::activated, this, [this] { MarkModified(); });
  connect(mapTheme_, &QComboBox::activated, this, [this] { MarkModified(); });
  connect(colorButton_, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(FromColorRef(color_), this);
    if (!c.isValid()) return;
    SetNoteColor(ToColorRef(c));
    MarkModified();
  });
  return page;
}

void CLMDlgPreferences::SetNoteColor(uint32_t colorRef) {
  // The raw value is kept, including an automatic top byte, so applying without picking a colour
  // stores it back unchanged.
  color_ = colorRef;
  if (colorButton_)
    colorButton_->setStyleSheet(
        QStringLiteral("background-color: %1").arg(FromColorRef(colorRef).name()));
}

void CLMDlgPreferences::SetWorkspaceThemes(const QStringList& names, int current,
                                           std::function<void(int)> apply) {
  // `current` is an index into `names`, and `apply` later receives an index into the same list.
  filling_ = true;
  workspace_->clear();
  workspace_->addItems(names);
  currentWorkspace_ = current;
  workspace_->setCurrentIndex(current);
  applyWorkspace_ = std::move(apply);
  filling_ = false;
}

void CLMDlgPreferences::SetSpelling(std::vector<SLMInstalledLanguage> languages,
                                    SLMSpellChoice choice,
                                    std::function<void(const SLMSpellChoice&)> apply) {
  installed_ = std::move(languages);
  // choice_ must be set before the list is built, since the check marks are read from it.
  choice_ = std::move(choice);
  applySpelling_ = std::move(apply);
  filling_ = true;
  languages_->clear();
  for (const SLMInstalledLanguage& language : installed_) {
    auto* item = new QListWidgetItem(Q(language.name), languages_);
    // The language id travels with the item, so the change handler needs no lookup by row or name.
    item->setData(Qt::UserRole, language.id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(choice_.enabled.count(language.id) ? Qt::Checked : Qt::Unchecked);
  }
  spellAsYouType_->setChecked(choice_.useSpellCheck);
  filling_ = false;
}

void CLMDlgPreferences::MarkModified() {
  // Loading code sets widgets too, and that must not offer an Apply with nothing to apply.
  if (!filling_) apply_->setEnabled(true);
}

void CLMDlgPreferences::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMPreferencesDlgData*>(data);
  if (!d) return;
  filling_ = true;
  const int action = d->startupAction.GetValue();
  // A stored value out of range still checks a button: 7 selects the last one, -1 the first.
  startup_[static_cast<size_t>(std::clamp(action, 0, 3))]->setChecked(true);
  template_->setText(Q(d->templatePath.GetValue()));
  template_->setEnabled(action == 2);
  browse_->setEnabled(action == 2);
  useNick_->setChecked(d->useNickName.GetValue());
  nick_->setText(Q(d->nickName.GetValue()));
  views_[static_cast<size_t>(std::clamp(d->defaultView.GetValue(), 0, 2))]->setChecked(true);
  symbols_->setCurrentIndex(std::clamp(d->qSymbolSetStyle.GetValue(), 0, 1));
  face_ = Q(d->noteFontName.GetValue());
  font_->setCurrentFont(QFont(face_));
  const QString size = QString::number(d->noteFontSize.GetValue());
  // A size missing from the list, such as 11, gives -1 and is shown as typed text.
  const int at = size_->findText(size);
  if (at >= 0) {
    size_->setCurrentIndex(at);
  } else {
    size_->setEditText(size);
  }
  SetNoteColor(d->noteFontColor.GetValue());
  bold_->setChecked(d->noteFontBold.GetValue());
  italic_->setChecked(d->noteFontItalic.GetValue());
  units_->setCurrentIndex(std::clamp(d->measurementUnits.GetValue(), 0, 1));
  // The theme list is rebuilt on each load, so repeated loads add no duplicates. With another type
  // of controller it stays empty, and ApplyFormat then stores 0.
  mapTheme_->clear();
  if (auto* c = dynamic_cast<CLMPreferencesDlgController*>(GetController()))
    for (const SXString& name : c->ThemeNames()) mapTheme_->addItem(Q(name));
  mapTheme_->setCurrentIndex(d->mapStyle.GetValue());
  filling_ = false;
  // The widgets now match the data, so there is nothing to apply until the next edit.
  apply_->setEnabled(false);
}

void CLMDlgPreferences::EnableControls(bool on) {
  // Only the pages are switched; the buttons below them keep their state.
  tabs_->setEnabled(on);
}

bool CLMDlgPreferences::ApplyGeneral(CLMPreferencesDlgData& d) {
  // checkedId is -1 when no button is checked, which is stored as 0.
  d.startupAction.SetValue(std::max(startupGroup_->checkedId(), 0));
  d.useNickName.SetValue(useNick_->isChecked());
  d.nickName.SetValue(S(nick_->text()));
  // Stays empty unless the template action is chosen, so applying any other start-up action clears
  // the stored path.
  QString path;
  if (startupGroup_->checkedId() == 2) {
    path = template_->text().trimmed();
    if (path.isEmpty()) {
      Alert(QStringLiteral("Please enter Template file name."), windowTitle());
      tabs_->setCurrentIndex(0);
      template_->setFocus();
      return false;
    }
    const QString extension = QString::fromStdU16String(kLMTemplateExtension);
    // The ending is compared without regard to case, and the question appears only when it is
    // missing. Answering No keeps the path as typed, which must then exist in that form.
    if (!path.endsWith(extension, Qt::CaseInsensitive) &&
        AskYesNo(QStringLiteral("Would you like to add %1 extension to your file name?")
                     .arg(extension))) {
      path += extension;
      template_->setText(path);
    }
    // The template is opened at start-up, so it has to be there.
    const QFileInfo info(path);
    // A folder of that name is refused as well. Returning here leaves the stored templatePath as
    // it was, while the action and nickname above are already written.
    if (!info.exists() || info.isDir()) {
      Alert(QStringLiteral("The template file \"%1\" does not exist.").arg(path), windowTitle());
      tabs_->setCurrentIndex(0);
      template_->setFocus();
      return false;
    }
  }
  d.templatePath.SetValue(S(path));
  return true;
}

bool CLMDlgPreferences::ApplyFormat(CLMPreferencesDlgData& d) {
  // An empty face falls back to Arial.
  d.noteFontName.SetValue(face_.isEmpty() ? SXString(u"Arial") : S(face_));
  d.noteFontColor.SetValue(color_);
  d.noteFontBold.SetValue(bold_->isChecked());
  d.noteFontItalic.SetValue(italic_->isChecked());
  d.measurementUnits.SetValue(units_->currentIndex());
  d.mapStyle.SetValue(std::max(mapTheme_->currentIndex(), 0));
  bool ok = false;
  // Surrounding blanks are accepted: " 12 " gives 12, while "1x" or empty text clears ok. The size
  // is checked last, so a refusal holds back the size alone.
  const int size = size_->currentText().trimmed().toInt(&ok);
  if (!ok || size < kLMNoteFontSizeMin || size > kLMNoteFontSizeMax) {
    Alert(QStringLiteral("Incorrect font size!"), QStringLiteral("Alert"));
    tabs_->setCurrentIndex(3);
    size_->setFocus();
    return false;
  }
  d.noteFontSize.SetValue(size);
  return true;
}

void CLMDlgPreferences::ApplySpelling() {
  choice_.useSpellCheck = spellAsYouType_->isChecked();
  // The callback is optional; without it the choice stays in choice_.
  if (applySpelling_) applySpelling_(choice_);
}

bool CLMDlgPreferences::ApplyToData() {
  CLMPreferencesDlgData* d = DataOf(this);
  if (!d) return false;
  // Every page applies even when one refuses.
  bool ok = ApplyGeneral(*d);
  d->defaultView.SetValue(std::max(viewGroup_->checkedId(), 0));
  d->qSymbolSetStyle.SetValue(std::max(symbols_->currentIndex(), 0));
  // Skipped when no callback was supplied or the theme list has no selection.
  if (applyWorkspace_ && workspace_->currentIndex() >= 0) {
    currentWorkspace_ = workspace_->currentIndex();
    applyWorkspace_(currentWorkspace_);
  }
  ApplySpelling();
  // ApplyFormat stands to the left of && so that it runs even when ok is already false; the other
  // way round, it would be skipped after a refusal on the General page.
  ok = ApplyFormat(*d) && ok;
  return ok;
}

bool CLMDlgPreferences::ApplyNow() {
  const bool ok = ApplyToData();
  // After a refusal the Apply button keeps its state and onApplied is not called, although
  // accepted values have already been written.
  if (ok) {
    apply_->setEnabled(false);
    if (onApplied) onApplied();
  }
  return ok;
}

bool CLMDlgPreferences::RunModal() {
  tabs_->setCurrentIndex(0);
  // Reloads before showing, so edits left in the widgets by an earlier cancelled run are replaced
  // by the stored values.
  UpdateFromController();
  return exec() == QDialog::Accepted;
}

void CLMDlgPreferences::Alert(const QString& text, const QString& caption) {
  QMessageBox::warning(this, caption, text);
}

bool CLMDlgPreferences::AskYesNo(const QString& text) {
  // Any outcome other than Yes counts as no.
  return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

QString CLMDlgPreferences::AskTemplateFile(const QString& start) {
  // Browsing starts from the path already entered, or from templateFolder_ when the field is
  // empty.
  const QString initial = start.isEmpty() ? templateFolder_ : start;
  return QFileDialog::getOpenFileName(this, QStringLiteral("Select file"), initial,
                                      QStringLiteral("Quorvane IDEORA Templates (*.qvit)"));
}
