/*
 * A text edit that underlines misspelt words while it has the focus. Gaining the focus starts the
 * checker helper if spell checking is enabled; a 50 ms timer then compares the helper's ranges
 * with those last shown and repaints the viewport when they differ. Typed keys are passed on to
 * the helper, and the helper in turn reads and edits the text through this control, so offsets in
 * the plain text must equal document positions. A right click asks the helper for a spelling menu
 * first and falls back to the standard edit menu.
 */
#include "view/platform/CSXRichEditWithSpellCheck.h"

#include <QContextMenuEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include "view/platform/CSXRichEditWnd.h"
#include "view/platform/QtStrings.h"
#include "view/spelling/SXSpellSettings.h"
#include "view/text/CSXRtfDocument.h"

CSXRichEditWithSpellCheck::CSXRichEditWithSpellCheck(QWidget* parent) : QTextEdit(parent) {
  spellPoll_.setInterval(50);
  connect(&spellPoll_, &QTimer::timeout, this, [this] { RefreshUnderlines(); });
  // The checker is made when the control first takes the focus: the notes pane's control is
  // made with the main window, while the dictionaries may still be loading.
  spell_ = IsSpellCheckEnabled();
}

CSXRichEditWithSpellCheck::~CSXRichEditWithSpellCheck() {
  spellPoll_.stop();
  // The helper was given a reference to this control, so it goes before the members and the
  // QTextEdit base are torn down.
  helper_.reset();
}

void CSXRichEditWithSpellCheck::RefreshUnderlines() {
  std::vector<CSpellCheckWorker::Range> ranges;
  if (spell_ && helper_) ranges = helper_->GetUnderlineRanges();
  // An unchanged list costs no repaint. With checking off the list is empty, which wipes the old
  // underlines once.
  if (ranges == shown_) return;
  shown_ = std::move(ranges);
  viewport()->update();
}

void CSXRichEditWithSpellCheck::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  if (shown_.empty()) return;
  // Drawn like the topic's editor draws them, a 1-pixel red zigzag, not the style's wave.
  QPainter painter(viewport());
  const QPointF scrolled(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  // characterCount includes the closing paragraph separator: "abc" gives 4, so length is 3, and an
  // outdated range 2..6 is drawn as 2..3.
  const int length = document()->characterCount() - 1;
  for (const auto& [s, e] : shown_) {
    if (s >= length) continue;  // the next pass brings the ranges in line with the text
    SXDrawSpellUnderline(painter, *document(), s, std::min(e, length), 1.0, scrolled);
  }
}

// Yields one UTF-16 unit per document position, with block breaks and line separators both as a
// newline, so its offsets fit SetSel unchanged. Blocks "ab" and "c" give "ab\nc", with the c at 3
// in both.
SXString CSXRichEditWithSpellCheck::GetPlainText() {
  SXString out;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block != document()->begin()) out += u'\n';
    for (QChar c : block.text()) out += c == QChar::LineSeparator ? u'\n' : c.unicode();
  }
  return out;
}

SXString CSXRichEditWithSpellCheck::GetRtfText() {
  const std::string rtf = CSXRtfDocument::Write(*document());
  return SXString(rtf.begin(), rtf.end());
}

// The anchor goes to start and the caret to end; a negative end means the end of the text. In a
// text of 5 characters, (2, -1) selects 2..5 and (0, 9) selects 0..5.
void CSXRichEditWithSpellCheck::SetSel(int32_t start, int32_t end) {
  QTextCursor c(document());
  const int length = document()->characterCount() - 1;
  c.setPosition(std::clamp(start, 0, length));
  c.setPosition(end < 0 ? length : std::clamp(end, 0, length), QTextCursor::KeepAnchor);
  setTextCursor(c);
}

void CSXRichEditWithSpellCheck::ReplaceSel(SXStringView text) {
  textCursor().insertText(ToQString(text));
}

void CSXRichEditWithSpellCheck::Invalidate() {
  viewport()->update();
}

void CSXRichEditWithSpellCheck::FontDialog() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, currentFont(), this);
  if (ok) setCurrentFont(font);
}

void CSXRichEditWithSpellCheck::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  // The setting is read again at each focus, so a change takes effect the next time the control is
  // entered.
  spell_ = IsSpellCheckEnabled();
  if (!spell_) return;
  if (!helper_) helper_ = std::make_unique<CSpellCheckHelper>(*this, GetSpellCheckerEngine());
  helper_->Start();
  RefreshUnderlines();
  spellPoll_.start();
}

void CSXRichEditWithSpellCheck::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // A pop-up menu takes the focus for a moment; helper and timer keep running, since the menu's
  // command still goes to the helper.
  if (event->reason() != Qt::PopupFocusReason && spell_ && helper_) {
    helper_->Stop();
    spellPoll_.stop();
  }
}

void CSXRichEditWithSpellCheck::keyPressEvent(QKeyEvent* event) {
  QTextEdit::keyPressEvent(event);
  if (spell_ && helper_ && !event->text().isEmpty()) helper_->OnChar(event->text().at(0).unicode());
}

void CSXRichEditWithSpellCheck::keyReleaseEvent(QKeyEvent* event) {
  if (spell_ && helper_) helper_->OnKeyUp(event->key());
  QTextEdit::keyReleaseEvent(event);
}

void CSXRichEditWithSpellCheck::contextMenuEvent(QContextMenuEvent* event) {
  ShowContextMenu(event->pos());
  event->accept();
}

void CSXRichEditWithSpellCheck::ShowContextMenu(const QPoint& point) {
  if (spell_ && helper_ && helper_->IsRunning()) {
    const int index = cursorForPosition(point).position();
    if (helper_->PrepareContextMenu(index)) {
      if (SXRunSpellMenu(this, *helper_, viewport()->mapToGlobal(point))) RefreshUnderlines();
      return;
    }
  }
  QMenu menu(this);
  SXFillStandardEditMenu(menu);
  if (QAction* chosen = SXRunMenu(menu, viewport()->mapToGlobal(point)))
    RunStandardCommand(chosen->data().toInt());
}

// The ids are those SXFillStandardEditMenu stores in its actions; they must stay equal to
// StandardCommand in CSXRichEditWnd.cpp.
void CSXRichEditWithSpellCheck::RunStandardCommand(int id) {
  switch (id) {
    case 57643:
      undo();
      break;
    case 57644:
      redo();
      break;
    case 57635:
      cut();
      break;
    case 57634:
      copy();
      break;
    case 57637:
      paste();
      break;
    case 57642:
      selectAll();
      break;
    case 57696:
      FontDialog();
      break;
    default:
      break;
  }
}
