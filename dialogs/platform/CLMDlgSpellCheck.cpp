/*
 * Runs two modal dialogs: one steps through misspelled words, the other edits a list of user
 * words. In the first, each action button calls the controller and passes the returned flag to
 * ShowWord, which either displays the next word or ends the dialog; RunModal then reports whether
 * the walk finished. The second works directly on the list behind words_, keeps the visible list
 * in step with it and calls onChanged after each edit. There SelectionChanged and EditChanged
 * between them decide which buttons are enabled.
 */
#include "dialogs/platform/CLMDlgSpellCheck.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/spelling/CLMSpellCheckDlgController.h"
#include "dialogs/spelling/LMSpellSettings.h"

namespace {
// Both string types hold UTF-16 units, so a word shown in a list and read back compares equal to
// the stored one.
QString Q(const SXString& s) {
  return QString::fromStdU16String(s);
}
}  // namespace

CLMDlgSpellCheck::CLMDlgSpellCheck(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Spelling"));
  setObjectName(QStringLiteral("spellingDialog"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
  text_ = new QTextEdit(this);
  text_->setReadOnly(true);
  text_->setMinimumSize(320, 90);
  grid->addWidget(text_, 1, 0, 1, 2);
  auto* changeLabel = new QLabel(QStringLiteral("Change &to:"), this);
  changeTo_ = new QLineEdit(this);
  changeLabel->setBuddy(changeTo_);
  grid->addWidget(changeLabel, 2, 0);
  grid->addWidget(changeTo_, 3, 0);
  auto* suggestionsLabel = new QLabel(QStringLiteral("Sugg&estions:"), this);
  suggestions_ = new QListWidget(this);
  suggestionsLabel->setBuddy(suggestions_);
  grid->addWidget(suggestionsLabel, 4, 0);
  grid->addWidget(suggestions_, 5, 0);
  auto* column = new QVBoxLayout;
  ignore_ = new QPushButton(QStringLiteral("&Ignore"), this);
  ignore_->setDefault(true);
  ignoreAll_ = new QPushButton(QStringLiteral("I&gnore All"), this);
  add_ = new QPushButton(QStringLiteral("&Add"), this);
  change_ = new QPushButton(QStringLiteral("&Change"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* b : {ignore_, ignoreAll_, add_, change_, close}) {
    // Without autoDefault a button does not become the default by taking the focus, so Ignore
    // keeps that role.
    b->setAutoDefault(false);
    column->addWidget(b);
  }
  ignore_->setDefault(true);
  column->addStretch();
  grid->addLayout(column, 2, 1, 4, 1);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(ignore_, &QPushButton::clicked, this, [this] {
    if (auto* w = Walk()) ShowWord(w->Ignore());
  });
  connect(ignoreAll_, &QPushButton::clicked, this, [this] {
    if (auto* w = Walk()) ShowWord(w->IgnoreAll());
  });
  connect(add_, &QPushButton::clicked, this, [this] {
    if (auto* w = Walk()) ShowWord(w->Add());
  });
  connect(change_, &QPushButton::clicked, this, [this] {
    if (changeTo_->text().isEmpty()) return;
    if (auto* w = Walk()) ShowWord(w->Change(changeTo_->text().toStdU16String()));
  });
  connect(suggestions_, &QListWidget::currentTextChanged, this, [this](const QString& text) {
    // Clearing the list can report an empty current text, which must not wipe the replacement.
    if (!text.isEmpty()) changeTo_->setText(text);
  });
  connect(changeTo_, &QLineEdit::textChanged, this,
          [this](const QString& text) { change_->setEnabled(!text.isEmpty()); });
  onComplete = [this] {
    // The parent window owns the message, since RunModal calls this after the dialog has closed or
    // when it never opened.
    QMessageBox::information(parentWidget(), QStringLiteral("Spelling"),
                             QStringLiteral("Spell check complete"));
  };
}

// Gives null when there is no controller or it is of another kind, so callers test the result.
CLMSpellCheckDlgController* CLMDlgSpellCheck::Walk() const {
  return dynamic_cast<CLMSpellCheckDlgController*>(GetController());
}

void CLMDlgSpellCheck::ShowWord(bool shown) {
  CLMSpellCheckDlgController* walk = Walk();
  if (!shown || !walk) {
    suggestions_->clear();
    changeTo_->clear();
    text_->clear();
    add_->setEnabled(false);
    // Recorded before accept ends exec, because RunModal reads it right afterwards. Leaving
    // through Close does not come here, so complete_ stays false and no completion message
    // appears.
    complete_ = walk && walk->IsFinished();
    if (isVisible()) accept();
    return;
  }
  // The text comes in the plain format; only the word shown is red.
  text_->setCurrentCharFormat(QTextCharFormat());
  text_->setPlainText(Q(walk->Text()));
  const auto [start, end] = walk->Word();
  QTextCursor cursor(text_->document());
  // The first call drops the anchor and the second drags the selection to the end: for 4 and 9 the
  // characters 4 to 8 turn red.
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  QTextCharFormat red;
  red.setForeground(QColor(0xFF, 0, 0));
  cursor.mergeCharFormat(red);
  // Collapses the selection; otherwise its highlight would cover the red word once the cursor is
  // handed to the view.
  cursor.setPosition(end);
  text_->setTextCursor(cursor);
  text_->ensureCursorVisible();
  // Blocked so that refilling the list does not write to the replacement field, which is set once
  // below.
  suggestions_->blockSignals(true);
  suggestions_->clear();
  for (const SXString& s : walk->Suggestions()) suggestions_->addItem(Q(s));
  suggestions_->blockSignals(false);
  if (walk->Suggestions().empty()) {
    changeTo_->clear();
  } else {
    changeTo_->setText(Q(walk->Suggestions().front()));
  }
  // Set explicitly because textChanged is silent when the text stays the same: a first word
  // without suggestions leaves the field empty and would leave Change enabled.
  change_->setEnabled(!changeTo_->text().isEmpty());
  add_->setEnabled(true);
  ignore_->setFocus();
}

bool CLMDlgSpellCheck::RunModal() {
  CLMSpellCheckDlgController* walk = Walk();
  if (!walk) return false;
  complete_ = false;
  // When there is no word to show, the dialog never opens and the walk is asked directly whether
  // it finished.
  const bool shown = walk->Start();
  if (shown) {
    ShowWord(true);
    exec();
  } else {
    complete_ = walk->IsFinished();
  }
  if (complete_ && onComplete) onComplete();
  return complete_;
}

void CLMDlgSpellCheck::EnableControls(bool on) {
  // Close is not in this list, so the dialog can still be left while the rest is disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{text_, changeTo_, suggestions_, ignore_,
                                                    ignoreAll_, add_, change_})
    w->setEnabled(on);
}

// ---- user dictionary

CLMDlgUserDic::CLMDlgUserDic(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("User Dictionary"));
  setObjectName(QStringLiteral("userDictionaryDialog"));
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  edit_ = new QLineEdit(this);
  list_ = new QListWidget(this);
  // Sorted rows need not match the order of the stored words, so the edits below look words up by
  // text and not by row.
  list_->setSortingEnabled(true);
  list_->installEventFilter(this);
  edit_->installEventFilter(this);
  left->addWidget(edit_);
  left->addWidget(list_);
  layout->addLayout(left);
  auto* column = new QVBoxLayout;
  add_ = new QPushButton(QStringLiteral("&Add"), this);
  change_ = new QPushButton(QStringLiteral("&Change"), this);
  delete_ = new QPushButton(QStringLiteral("&Delete"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* b : {add_, change_, delete_, close}) {
    b->setAutoDefault(false);
    column->addWidget(b);
  }
  column->addStretch();
  layout->addLayout(column);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(add_, &QPushButton::clicked, this, [this] { AddWord(); });
  connect(change_, &QPushButton::clicked, this, [this] { ChangeWord(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteWord(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
  connect(edit_, &QLineEdit::textChanged, this, [this] { EditChanged(); });
}

// The comparison is exact, so words differing only in case count as different; without a word list
// the answer is false.
bool CLMDlgUserDic::Contains(const SXString& word) const {
  return words_ && std::find(words_->begin(), words_->end(), word) != words_->end();
}

void CLMDlgUserDic::Reload() {
  list_->blockSignals(true);
  list_->clear();
  if (words_)
    for (const SXString& w : *words_) list_->addItem(Q(w));
  list_->blockSignals(false);
  if (list_->count() > 0) list_->setCurrentRow(0);
  // Needed for an empty list, where no row is selected and so no signal sets the buttons.
  SelectionChanged();
}

// Copies the selected word into the edit and resets the buttons. Add and Change start disabled
// because the text equals an existing word or is empty. The edit's signals are blocked so that
// EditChanged does not run in between. The focus goes to the list, or to the edit when nothing is
// selected.
void CLMDlgUserDic::SelectionChanged() {
  add_->setEnabled(false);
  list_->setEnabled(list_->count() > 0);
  QListWidgetItem* item = list_->currentItem();
  if (!item) {
    edit_->blockSignals(true);
    edit_->clear();
    edit_->blockSignals(false);
    change_->setEnabled(false);
    delete_->setEnabled(false);
    edit_->setFocus();
    return;
  }
  edit_->blockSignals(true);
  edit_->setText(item->text());
  edit_->blockSignals(false);
  change_->setEnabled(false);
  delete_->setEnabled(true);
  list_->setFocus();
}

void CLMDlgUserDic::EditChanged() {
  const QString text = edit_->text();
  if (text.isEmpty()) {
    change_->setEnabled(false);
    add_->setEnabled(false);
    return;
  }
  // With "cat" selected, typing "cats" enables Change, and typing back to "cat" disables it.
  // ChangeWord checks for itself whether the word is acceptable.
  if (QListWidgetItem* item = list_->currentItem()) change_->setEnabled(text != item->text());
  add_->setEnabled(!Contains(text.toStdU16String()) && LMIsUserWord(text.toStdU16String()));
}

void CLMDlgUserDic::AddWord() {
  const SXString word = edit_->text().toStdU16String();
  // Checked again here because the Return key reaches this method even while the Add button is
  // disabled.
  if (!words_ || !LMIsUserWord(word) || Contains(word)) return;
  words_->push_back(word);
  list_->addItem(Q(word));
  // The word went to the end of the stored list but to its sorted place on screen, so its row has
  // to be searched for.
  for (int i = list_->count() - 1; i >= 0; --i) {
    if (list_->item(i)->text() == Q(word)) {
      list_->setCurrentRow(i);
      list_->scrollToItem(list_->item(i));
      break;
    }
  }
  SelectionChanged();
  if (onChanged) onChanged();
}

void CLMDlgUserDic::ChangeWord() {
  QListWidgetItem* item = list_->currentItem();
  const SXString word = edit_->text().toStdU16String();
  if (!item || !words_ || !LMIsUserWord(word)) return;
  // The item's old text is the key to the stored word, so this search must come before setText.
  const auto it = std::find(words_->begin(), words_->end(), item->text().toStdU16String());
  if (it != words_->end()) *it = word;
  // The list keeps the changed word where the old one was; it sorts again when it next fills.
  const int row = list_->row(item);
  // With sorting on, setText would move the item at once.
  list_->setSortingEnabled(false);
  item->setText(Q(word));
  list_->setCurrentRow(row);
  list_->setSortingEnabled(true);
  // The row has not changed, so no signal would refresh the buttons.
  SelectionChanged();
  if (onChanged) onChanged();
}

void CLMDlgUserDic::DeleteWord() {
  QListWidgetItem* item = list_->currentItem();
  if (!item || !words_) return;
  const int row = list_->row(item);
  const auto it = std::find(words_->begin(), words_->end(), item->text().toStdU16String());
  if (it != words_->end()) words_->erase(it);
  // takeItem passes ownership to the caller, hence the delete. The stored word is erased first,
  // while the item's text can still be read.
  delete list_->takeItem(row);
  // The selection moves to the word that followed, or to the new last one: deleting row 2 of three
  // selects row 1.
  if (list_->count() > 0) list_->setCurrentRow(std::min(row, list_->count() - 1));
  SelectionChanged();
  if (onChanged) onChanged();
}

bool CLMDlgUserDic::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == edit_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      AddWord();
      // The key is consumed even when AddWord refuses the word, so Return does not travel on to
      // the dialog.
      return true;
    }
    if (watched == list_ && key == Qt::Key_Delete) {
      DeleteWord();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool CLMDlgUserDic::RunModal() {
  Reload();
  // Close rejects, so leaving through it returns false although the edits are already in the word
  // list; there is no undo on closing.
  return exec() == QDialog::Accepted;
}
