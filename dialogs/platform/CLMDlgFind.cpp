/*
 * Runs find and replace on the map from a window that can stay open between searches. A button or
 * F3 calls FindNext, ReplaceOne or ReplaceEverything; each first has ApplyToData copy the controls
 * into the controller's data and the recent lists, then passes texts and matching options to the
 * controller. The single steps end in Finished, which reports the end of a search and resets the
 * controller. In the other direction, FillFromData puts stored values into the controls.
 * UpdateButtons derives the buttons' state from the two texts.
 */
#include "dialogs/platform/CLMDlgFind.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "view/platform/QtStrings.h"

namespace {
constexpr int kRecentTexts = 10;

QComboBox* TextCombo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  // NoInsert keeps Enter from adding to the list, which leaves LMRememberText in charge of its
  // contents and length.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMinimumWidth(260);
  return combo;
}
}  // namespace

void LMRememberText(QComboBox* combo, const QString& text) {
  // Case counts in the comparison, so "Map" and "map" are two entries. A text already listed keeps
  // its place, and an empty one is not stored.
  if (text.isEmpty() || combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
    return;
  // With ten entries listed, the new one makes eleven and the loop drops the last, which was added
  // longest ago. Selecting index 0 afterwards also puts the text into the edit field.
  combo->insertItem(0, text);
  while (combo->count() > kRecentTexts) combo->removeItem(combo->count() - 1);
  combo->setCurrentIndex(0);
}

CLMDlgFind::CLMDlgFind(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Find and Replace"));
  setObjectName(QStringLiteral("findReplaceDialog"));
  setModal(false);
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* texts = new QGridLayout;
  findWhat_ = TextCombo(this);
  replaceWith_ = TextCombo(this);
  auto* findLabel = new QLabel(QStringLiteral("Fi&nd What:"), this);
  findLabel->setBuddy(findWhat_);
  auto* replaceLabel = new QLabel(QStringLiteral("Re&place With:"), this);
  replaceLabel->setBuddy(replaceWith_);
  texts->addWidget(findLabel, 0, 0);
  texts->addWidget(findWhat_, 0, 1);
  texts->addWidget(replaceLabel, 1, 0);
  texts->addWidget(replaceWith_, 1, 1);
  left->addLayout(texts);
  auto* options = new QHBoxLayout;
  auto* lookIn = new QGroupBox(QStringLiteral("Look in:"), this);
  auto* lookLayout = new QVBoxLayout(lookIn);
  topicText_ = new QCheckBox(QStringLiteral("&Topic Text"), lookIn);
  notes_ = new QCheckBox(QStringLiteral("N&otes"), lookIn);
  hyperlinks_ = new QCheckBox(QStringLiteral("&Hyperlinks"), lookIn);
  resources_ = new QCheckBox(QStringLiteral("Re&sources"), lookIn);
  for (QCheckBox* box : {topicText_, notes_, hyperlinks_, resources_}) lookLayout->addWidget(box);
  options->addWidget(lookIn);
  auto* rules = new QVBoxLayout;
  visibleOnly_ = new QCheckBox(QStringLiteral("&Visible Topics Only"), this);
  matchCase_ = new QCheckBox(QStringLiteral("Match &Case"), this);
  wholeWords_ = new QCheckBox(QStringLiteral("&Whole Words Only"), this);
  for (QCheckBox* box : {visibleOnly_, matchCase_, wholeWords_}) rules->addWidget(box);
  rules->addStretch();
  options->addLayout(rules);
  left->addLayout(options);
  layout->addLayout(left);

  auto* buttons = new QVBoxLayout;
  findNext_ = new QPushButton(QStringLiteral("&Find Next"), this);
  findPrevious_ = new QPushButton(QStringLiteral("Find Pre&vious"), this);
  replace_ = new QPushButton(QStringLiteral("&Replace"), this);
  replaceAll_ = new QPushButton(QStringLiteral("Replace &All"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  // Enter in a text field presses the default button, so it starts a search.
  findNext_->setDefault(true);
  for (QPushButton* b : {findNext_, findPrevious_, replace_, replaceAll_, close})
    buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons);

  connect(findNext_, &QPushButton::clicked, this, [this] { FindNext(false); });
  connect(findPrevious_, &QPushButton::clicked, this, [this] { FindNext(true); });
  connect(replace_, &QPushButton::clicked, this, [this] { ReplaceOne(); });
  connect(replaceAll_, &QPushButton::clicked, this, [this] { ReplaceEverything(); });
  // Hiding keeps the object, so the recent texts are still there at the next Show().
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  connect(findWhat_, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
  connect(replaceWith_, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
  // The shortcuts call the search directly rather than through a button, so they check the
  // button's state themselves; otherwise F3 would search for an empty text.
  auto* again = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(again, &QShortcut::activated, this, [this] {
    if (findNext_->isEnabled()) FindNext(false);
  });
  auto* back = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
  connect(back, &QShortcut::activated, this, [this] {
    if (findPrevious_->isEnabled()) FindNext(true);
  });
  topicText_->setChecked(true);
  UpdateButtons();
}

CLMFindDlgController* CLMDlgFind::FindController() const {
  return dynamic_cast<CLMFindDlgController*>(GetController());
}

// Searching needs a text to find; replacing needs a replacement as well. With "a" and an empty
// replacement, the two find buttons are on and the two replace buttons off.
void CLMDlgFind::UpdateButtons() {
  const bool find = !findWhat_->currentText().isEmpty();
  const bool replace = find && !replaceWith_->currentText().isEmpty();
  findNext_->setEnabled(find);
  findPrevious_->setEnabled(find);
  replace_->setEnabled(replace);
  replaceAll_->setEnabled(replace);
}

bool CLMDlgFind::ApplyToData() {
  CLMFindDlgController* controller = FindController();
  CLMFindDlgData* d = controller ? controller->Data() : nullptr;
  // Without a controller or its data nothing is stored or remembered, and the search methods stop
  // on false.
  if (!d) return false;
  // Both texts are read before the lists change, since inserting or removing combo entries can
  // alter the edit text, and they are put back afterwards.
  const QString find = findWhat_->currentText();
  const QString replacement = replaceWith_->currentText();
  LMRememberText(findWhat_, find);
  LMRememberText(replaceWith_, replacement);
  findWhat_->setEditText(find);
  replaceWith_->setEditText(replacement);
  d->findText.SetValue(FromQString(find));
  d->replaceText.SetValue(FromQString(replacement));
  const int32_t keep = kSXValueStateCompute;
  d->visibleOnly.SetValue(visibleOnly_->isChecked(), keep);
  d->notes.SetValue(notes_->isChecked(), keep);
  d->matchCase.SetValue(matchCase_->isChecked(), keep);
  d->wholeWords.SetValue(wholeWords_->isChecked(), keep);
  d->topicText.SetValue(topicText_->isChecked(), keep);
  d->hyperlinks.SetValue(hyperlinks_->isChecked(), keep);
  d->resources.SetValue(resources_->isChecked(), keep);
  return true;
}

void CLMDlgFind::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMFindDlgData*>(data);
  if (!d) return;
  findWhat_->setEditText(ToQString(SXStringView(d->findText.GetValue())));
  // Selecting the text lets the user type a new one over it.
  if (QLineEdit* edit = findWhat_->lineEdit()) edit->selectAll();
  replaceWith_->setEditText(ToQString(SXStringView(d->replaceText.GetValue())));
  wholeWords_->setChecked(d->wholeWords.GetValue());
  matchCase_->setChecked(d->matchCase.GetValue());
  notes_->setChecked(d->notes.GetValue());
  visibleOnly_->setChecked(d->visibleOnly.GetValue());
  topicText_->setChecked(d->topicText.GetValue());
  hyperlinks_->setChecked(d->hyperlinks.GetValue());
  resources_->setChecked(d->resources.GetValue());
  // Setting a text equal to the current one sends no signal, so the buttons are updated
  // explicitly.
  UpdateButtons();
}

void CLMDlgFind::EnableControls(bool on) {
  // The widget types differ, so the list's element type is spelled out. Close is left out and
  // stays usable while the rest is off.
  for (QWidget* w :
       std::initializer_list<QWidget*>{findWhat_, replaceWith_, topicText_, notes_, hyperlinks_,
                                       resources_, visibleOnly_, matchCase_, wholeWords_})
    w->setEnabled(on);
  if (on) {
    // The buttons are not simply switched on, because an empty text must keep them off.
    UpdateButtons();
  } else {
    for (QPushButton* b : {findNext_, findPrevious_, replace_, replaceAll_}) b->setEnabled(false);
  }
}

void CLMDlgFind::Show() {
  UpdateFromController();
  if (!isVisible()) {
    // Opens beside the main window's centre, not over the map's middle.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
      // The size is settled first because the position uses width(). With the owner's right edge
      // at 1400 and top at 50, a dialog 400 wide goes to x 960, y 170. A dialog already visible
      // skips this and stays where the user put it.
      adjustSize();
      const QRect area = owner->frameGeometry();
      move(area.right() - width() - 40, area.top() + 120);
    }
  }
  show();
  // A dialog that was already open may lie behind another window, so showing it is not enough.
  raise();
  activateWindow();
  findWhat_->setFocus(Qt::OtherFocusReason);
}

void CLMDlgFind::Tell(const QString& text) {
  if (onMessage) {
    onMessage(text);
    return;
  }
  QMessageBox::information(this, windowTitle(), text);
}

void CLMDlgFind::Finished(bool going) {
  CLMFindDlgController* controller = FindController();
  if (!going && controller) {
    // FoundAny() is asked before Reset(), since the answer concerns the search that has just
    // ended. While going is true there is no message and no reset, so the next call can carry on.
    Tell(controller->FoundAny() ? QStringLiteral("Search complete")
                                : QStringLiteral("Search complete. The search item was not found"));
    controller->Reset();
  }
  findWhat_->setFocus(Qt::OtherFocusReason);
}

void CLMDlgFind::FindNext(bool backwards) {
  CLMFindDlgController* controller = FindController();
  if (!controller || !ApplyToData()) return;
  // ApplyToData() returned true, which it does after finding Data() non-null and storing the texts
  // there.
  const CLMFindDlgData* d = controller->Data();
  Finished(controller->FindNext(d->findText.GetValue(), matchCase_->isChecked(),
                                wholeWords_->isChecked(), backwards));
}

void CLMDlgFind::ReplaceOne() {
  CLMFindDlgController* controller = FindController();
  if (!controller || !ApplyToData()) return;
  const CLMFindDlgData* d = controller->Data();
  Finished(controller->Replace(d->findText.GetValue(), d->replaceText.GetValue(),
                               matchCase_->isChecked(), wholeWords_->isChecked()));
}

void CLMDlgFind::ReplaceEverything() {
  CLMFindDlgController* controller = FindController();
  if (!controller || !ApplyToData()) return;
  const CLMFindDlgData* d = controller->Data();
  const int32_t count = controller->ReplaceAll(d->findText.GetValue(), d->replaceText.GetValue(),
                                               matchCase_->isChecked(), wholeWords_->isChecked());
  // The count is reported here instead of through Finished(), with its own singular: 1 gives "1
  // occurrence was", 5 gives "5 occurrences were".
  Tell(count == 0   ? QStringLiteral("Search complete. The search item was not found")
       : count == 1 ? QStringLiteral("Search complete. 1 occurrence was replaced")
                    : QStringLiteral("Search complete. %1 occurrences were replaced").arg(count));
  findWhat_->setFocus(Qt::OtherFocusReason);
}
