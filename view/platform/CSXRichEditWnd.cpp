/*
 * An in-place editor window for a rich-text service, with the menu and underline helpers it shares
 * with the other rich-text control. The service owns the document and the selection cursor; the
 * window turns keys, mouse and input-method events into changes of them, then refits itself,
 * scrolls the caret into view and repaints through AfterEdit. BeginEdit parents, activates and
 * places the window, and EndEdit hides it for reuse. The document is laid out in unzoomed units,
 * so each path between window pixels and text goes through zoom_ and sets the text width first.
 */
#include "view/platform/CSXRichEditWnd.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

#include "view/platform/CWSXView.h"
#include "view/platform/QtStrings.h"
#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/SXSpellSettings.h"
#include "view/text/CSXRichTextNotificationMessage.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/IVTextHost.h"

namespace {

// Holds the replacement for showing a menu; while it is empty, SXRunMenu opens the menu itself.
// Being a local static, it exists from the first call on, whatever the order of static
// initialisation.
SXMenuRunner& MenuRunner() {
  static SXMenuRunner runner;
  return runner;
}

// These ids travel as action data from SXFillStandardEditMenu to RunStandardCommand.
// CSXRichEditWithSpellCheck::RunStandardCommand repeats the numbers, so a change here has to be
// made there too.
enum StandardCommand : int {
  kUndo = 57643,
  kRedo = 57644,
  kCut = 57635,
  kCopy = 57634,
  kPaste = 57637,
  kSelectAll = 57642,
  kFont = 57696,
};

}  // namespace

void SXSetMenuRunner(SXMenuRunner runner) {
  MenuRunner() = std::move(runner);
}

// Blocks until the menu closes and returns the chosen action, or null when the menu is dismissed,
// which callers must test. The action belongs to the menu, so its data has to be read while the
// menu lives.
QAction* SXRunMenu(QMenu& menu, const QPoint& globalPos) {
  if (MenuRunner()) return MenuRunner()(menu, globalPos);
  return menu.exec(globalPos);
}

void SXFillStandardEditMenu(QMenu& menu) {
  // A null text marks a separator. The part after the tab is display text for the shortcut column
  // and registers no shortcut; the keys themselves are handled by the controls.
  const std::pair<const char*, int> items[] = {
      {"&Undo\tCtrl+Z", kUndo},
      {"Redo\tCtrl+Y", kRedo},
      {nullptr, 0},
      {"Cu&t\tCtrl+X", kCut},
      {"&Copy\tCtrl+C", kCopy},
      {"&Paste\tCtrl+V", kPaste},
      {nullptr, 0},
      {"Select all...", kSelectAll},
      {"Font...", kFont},
  };
  for (const auto& [text, id] : items) {
    if (!text) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(QString::fromUtf8(text))->setData(id);
  }
}

// Shows the helper's prepared menu and hands the choice back to it. Returns true only when a
// command was run, so that callers refresh just then.
bool SXRunSpellMenu(QWidget* parent, CSpellCheckHelper& helper, const QPoint& globalPos) {
  QMenu menu(parent);
  const auto& items = helper.GetMenu();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].IsSeparator()) {
      menu.addSeparator();
      continue;
    }
    // The data is the index in the helper's list, where separators count as well: in word,
    // separator, command, the command carries 2.
    menu.addAction(ToQString(items[i].text))->setData(static_cast<qulonglong>(i));
  }
  QAction* chosen = SXRunMenu(menu, globalPos);
  if (!chosen) return false;
  helper.OnMenuCommand(static_cast<size_t>(chosen->data().toULongLong()));
  return true;
}

// Splits the range by block and by laid-out line and draws one zigzag for each piece. Document
// coordinates are multiplied by zoom and then shifted by offset, so the painter itself must not be
// scaled; that keeps the pen 1 pixel wide at any zoom. The blocks must already be laid out, since
// the positions come from their lines.
void SXDrawSpellUnderline(QPainter& painter, const QTextDocument& document, int start, int end,
                          double zoom, const QPointF& offset) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
       block = block.next()) {
    const QTextLayout* lines = block.layout();
    if (!lines) continue;
    const QPointF origin = layout->blockBoundingRect(block).topLeft();
    // Both ends become relative to the block, and the block's separator is left out. For range
    // 8..20 and a block at 10 with length 6, from is 0 and to is min(20, 15) - 10 = 5.
    const int from = std::max(start, block.position()) - block.position();
    const int to = std::min(end, block.position() + block.length() - 1) - block.position();
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      const int s = std::max(from, line.textStart());
      const int e = std::min(to, line.textStart() + line.textLength());
      // Lines the range does not touch come out with s at or past e.
      if (s >= e) continue;
      const double x0 = std::floor((origin.x() + line.cursorToX(s)) * zoom + offset.x());
      const double x1 = std::floor((origin.x() + line.cursorToX(e)) * zoom + offset.x());
      const double y = std::floor((origin.y() + line.y() + line.ascent()) * zoom + offset.y()) + 1;
      QPainterPath zigzag;
      // Each turn draws one tooth, 2 pixels down and 2 up, and stops short of x1. From 10 to 17
      // the points are 10, 12, 14 and 16, so the line ends at the bottom of a half tooth.
      for (double x = x0; x <= x1; x += 4) {
        zigzag.moveTo(x, y);
        if (x + 2 <= x1) zigzag.lineTo(x + 2, y + 2);
        if (x + 4 <= x1) zigzag.lineTo(x + 4, y);
      }
      painter.save();
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setPen(QPen(QColor(255, 0, 0), 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(zigzag);
      painter.restore();
    }
  }
}

// The window starts hidden and is shown by Place. It fills its own background in PaintContent, so
// automatic filling is off, and the input-method attribute is needed for inputMethodEvent to be
// called.
CSXRichEditWnd::CSXRichEditWnd(CSXRichTextService& owner) : owner_(owner) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::IBeamCursor);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAutoFillBackground(false);
  hide();
  spellPoll_.setInterval(50);
  connect(&spellPoll_, &QTimer::timeout, this, [this] {
    // The comparison is with the ranges of the last paint. PaintContent stores the new ones, so
    // the updates cease once the window has caught up.
    if (helper_ && helper_->GetUnderlineRanges() != drawnRanges_) update();
  });
  spell_ = IsSpellCheckEnabled();
  if (spell_) helper_ = std::make_unique<CSpellCheckHelper>(spellControl_, GetSpellCheckerEngine());
}

// The helper goes first because it works on this window's spelling control. The global
// active-editor pointer is cleared if it points here, so that it does not dangle.
CSXRichEditWnd::~CSXRichEditWnd() {
  spellPoll_.stop();
  helper_.reset();
  if (GetActiveTextEditor().control == this) GetActiveTextEditor().control = nullptr;
  // When a parent widget deletes the window, the service still holds a pointer to it and has to
  // drop it, or it would delete the window a second time. When the service does the deleting,
  // CSXRichEditWndDeleter has set the flag and this is skipped.
  if (!ownedByService_) owner_.ForgetEditWindow();
}

// The wrap width in document units: 200 pixels at zoom 2 give 100. It is held at 1 or more, since
// QTextDocument takes a negative width as no width at all.
double CSXRichEditWnd::LayoutWidth() const {
  return std::max(1.0, width() / zoom_);
}

// Takes the rectangle in the parent's coordinates. A zoom of zero or less becomes 1, as zoom_ is
// divided by elsewhere.
void CSXRichEditWnd::Place(const QRect& rect, double zoom) {
  zoom_ = zoom > 0 ? zoom : 1.0;
  setGeometry(rect);
  laidLeft_ = rect.x();
  // Remembers which point must stay fixed when RequestResize changes the width. For x 100 and
  // width 50, keptAt_ is 100 for left, 150 for right and 125 for middle.
  switch (owner_.GetKeptEdge()) {
    case CSXRichTextService::KeptEdge::kLeft:
      keptAt_ = rect.x();
      break;
    case CSXRichTextService::KeptEdge::kRight:
      keptAt_ = rect.x() + rect.width();
      break;
    case CSXRichTextService::KeptEdge::kMiddle:
      keptAt_ = rect.x() + rect.width() / 2.0;
      break;
  }
  // Qt gives no focus to a disabled widget, so enabling comes before setFocus. Newly gained focus
  // then starts the spelling check through focusInEvent.
  setEnabled(true);
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  update();
}

// Takes window pixels and returns a document position. The fuzzy hit finds the nearest position
// for points beside the text, and a miss, reported as -1, becomes 0.
int CSXRichEditWnd::CharFromPos(const QPointF& point) const {
  QTextDocument& doc = owner_.GetDocument();
  doc.setTextWidth(LayoutWidth());
  const int at = doc.documentLayout()->hitTest(point / zoom_, Qt::FuzzyHit);
  return at < 0 ? 0 : at;
}

// The inverse of CharFromPos: the top of the caret in window pixels. In a block at position 10,
// position 12 is measured at offset 2 of its line; if that lies at x 15, y 20, zoom 2 gives (30,
// 40). An invalid block gives the zero point, and a block without a line for the position gives
// the block's corner.
QPointF CSXRichEditWnd::PosFromChar(int position) const {
  QTextDocument& doc = owner_.GetDocument();
  doc.setTextWidth(LayoutWidth());
  const QTextBlock block = doc.findBlock(position);
  if (!block.isValid() || !block.layout()) return {};
  const QPointF origin = doc.documentLayout()->blockBoundingRect(block).topLeft();
  const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
  if (!line.isValid()) return origin * zoom_;
  return QPointF(origin.x() + line.cursorToX(position - block.position()), origin.y() + line.y()) *
         zoom_;
}

// Paints the whole window for paintEvent and DrawToDC alike. The painter must arrive in window
// pixels; the zoom is applied here.
void CSXRichEditWnd::PaintContent(QPainter& painter) {
  painter.fillRect(rect(), palette().color(QPalette::Base));
  QTextDocument& doc = owner_.GetDocument();
  doc.setTextWidth(LayoutWidth());
  painter.save();
  painter.scale(zoom_, zoom_);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, Qt::black);  // automatic text colour
  // The painter is already scaled, so the clip is given in document units: 300 pixels at zoom 1.5
  // are 200 units.
  context.clip = QRectF(0, 0, width() / zoom_, height() / zoom_);
  const QTextCursor& cursor = owner_.GetSelectionCursor();
  if (cursor.hasSelection()) {
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = cursor;
    selection.format.setBackground(palette().color(QPalette::Highlight));
    selection.format.setForeground(palette().color(QPalette::HighlightedText));
    context.selections.append(selection);
  }
  // A position of -1 tells the layout to draw no caret.
  context.cursorPosition = hasFocus() ? cursor.position() : -1;
  doc.documentLayout()->draw(&painter, context);
  painter.restore();
  // The underlines come after restore because SXDrawSpellUnderline applies the zoom itself; under
  // the scaled painter it would count twice.
  drawnRanges_.clear();
  if (spell_ && helper_) {
    drawnRanges_ = helper_->GetUnderlineRanges();
    for (const auto& [s, e] : drawnRanges_)
      SXDrawSpellUnderline(painter, doc, s, e, zoom_, QPointF());
  }
}

void CSXRichEditWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintContent(painter);
}

// Fits the window to the text's natural size, scaled by the zoom, while the kept edge stays in
// place. Nothing is done while the host is inactive.
void CSXRichEditWnd::RequestResize() {
  IVTextHost& host = owner_.GetHost();
  if (!host.IsActive()) return;
  // The wrap width goes in as the starting width, and GetNaturalSize replaces both values with the
  // size it finds.
  int w = static_cast<int>(owner_.GetWrapWidth());
  int h = 1;
  host.GetNaturalSize(&w, &h);
  // Room for the caret after the last character.
  const int width = static_cast<int>(std::ceil(std::max(w, 1) * zoom_)) + 2;
  const int height = static_cast<int>(std::ceil(std::max(h, 1) * zoom_));
  // The kept edge went along with any scroll since the window was last laid.
  keptAt_ += x() - laidLeft_;
  // The left edge stays for kLeft, so the text grows to the right. For kRight, laid at 100 with
  // width 50, keptAt_ starts at 150; a scroll that moves the window to 80 makes it 130, and a new
  // width of 62 then puts left at 68.
  int left = x();
  if (owner_.GetKeptEdge() == CSXRichTextService::KeptEdge::kRight) {
    left = static_cast<int>(std::lround(keptAt_)) - width;
  } else if (owner_.GetKeptEdge() == CSXRichTextService::KeptEdge::kMiddle) {
    left = static_cast<int>(std::lround(keptAt_ - width / 2.0));
  }
  setGeometry(left, y(), width, height);
  // Records this move as laid; otherwise the next call would take it for a scroll and shift
  // keptAt_ by it.
  laidLeft_ = left;
}

// Tests the top of the caret against the parent's area and brings it to the middle on each axis
// where it lies outside. In a client 400 wide, a caret at x 450 gives dx = 200 - 450 = -250, so
// the view's scroll position grows by 250.
void CSXRichEditWnd::KeepCaretVisible() {
  QWidget* parent = parentWidget();
  if (!parent || !isVisible()) return;
  const QPoint caret = mapToParent(PosFromChar(owner_.GetSelectionCursor().position()).toPoint());
  const QRect client = parent->rect();
  int dx = 0;
  int dy = 0;
  if (caret.x() < client.left() || caret.x() > client.right()) dx = client.width() / 2 - caret.x();
  if (caret.y() < client.top() || caret.y() > client.bottom()) dy = client.height() / 2 - caret.y();
  if (dx == 0 && dy == 0) return;
  // The view scrolls the caret toward its middle, and this window goes along with what it edits
  // (a scroll moves the view's child windows); moved alone it would leave its topic behind.
  if (CSXView* view = owner_.GetView()) {
    const SXPointD at = view->GetScrollPos();
    view->ScrollTo(at.x - dx, at.y - dy);
    return;
  }
  move(x() + dx, y() + dy);
}

// The resize comes first, because the new geometry decides where the caret lies. Pass true when
// the text or its format may have changed size, false for a mere move of the caret or selection.
void CSXRichEditWnd::AfterEdit(bool changed) {
  if (changed) RequestResize();
  KeepCaretVisible();
  update();
}

// Applies a key to the service's cursor and returns true when it was used. On false the caller
// passes the key to QWidget.
bool CSXRichEditWnd::EditKey(QKeyEvent* event) {
  QTextCursor& c = owner_.GetSelectionCursor();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const auto mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  // Up, Down and the line ends follow laid-out lines, so the document must be wrapped as this
  // window shows it.
  owner_.GetDocument().setTextWidth(LayoutWidth());
  // The standard shortcuts are matched before the switch, which would refuse Ctrl with a letter.
  // Copy skips AfterEdit because it changes neither text nor caret.
  if (event->matches(QKeySequence::Undo)) return Undo(), AfterEdit(true), true;
  if (event->matches(QKeySequence::Redo)) return Redo(), AfterEdit(true), true;
  if (event->matches(QKeySequence::Copy)) return Copy(), true;
  if (event->matches(QKeySequence::Cut)) return Cut(), AfterEdit(true), true;
  if (event->matches(QKeySequence::Paste)) return Paste(), AfterEdit(true), true;
  if (event->matches(QKeySequence::SelectAll)) return SelectAll(), AfterEdit(false), true;
  if (ctrl &&
      (event->key() == Qt::Key_B || event->key() == Qt::Key_I || event->key() == Qt::Key_U)) {
    const uint32_t bit = event->key() == Qt::Key_B   ? CSXRichTextService::kBold
                         : event->key() == Qt::Key_I ? CSXRichTextService::kItalic
                                                     : CSXRichTextService::kUnderline;
    uint32_t flags = 0;
    owner_.GetEffects(flags);
    owner_.SetEffects(flags ^ bit);
    AfterEdit(true);
    return true;
  }
  bool changed = false;
  switch (event->key()) {
    case Qt::Key_Left:
      c.movePosition(ctrl ? QTextCursor::PreviousWord : QTextCursor::Left, mode);
      break;
    case Qt::Key_Right:
      c.movePosition(ctrl ? QTextCursor::NextWord : QTextCursor::Right, mode);
      break;
    case Qt::Key_Up:
      c.movePosition(QTextCursor::Up, mode);
      break;
    case Qt::Key_Down:
      c.movePosition(QTextCursor::Down, mode);
      break;
    case Qt::Key_Home:
      c.movePosition(ctrl ? QTextCursor::Start : QTextCursor::StartOfLine, mode);
      break;
    case Qt::Key_End:
      c.movePosition(ctrl ? QTextCursor::End : QTextCursor::EndOfLine, mode);
      break;
    case Qt::Key_Backspace:
      if (c.hasSelection())
        c.removeSelectedText();
      else
        c.deletePreviousChar();
      changed = true;
      break;
    case Qt::Key_Delete:
      if (c.hasSelection())
        c.removeSelectedText();
      else
        c.deleteChar();
      changed = true;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Shift breaks the line inside the paragraph, while otherwise a new paragraph begins. Plain
      // Enter comes this far only if no listener took it in keyPressEvent.
      if (shift)
        c.insertText(QString(QChar::LineSeparator));
      else
        c.insertBlock();
      changed = true;
      break;
    case Qt::Key_Escape:
      return false;
    default: {
      const QString text = event->text();
      if (text.isEmpty() || ctrl) return false;
      // One character that is neither printable nor a tab refuses the key as a whole, before
      // anything is inserted.
      for (QChar ch : text)
        if (!ch.isPrint() && ch != u'\t') return false;
      c.insertText(text);
      changed = true;
      break;
    }
  }
  AfterEdit(changed);
  return true;
}

// The listener is offered plain Enter and Escape first, then EditKey gets the key, and what is
// left goes to QWidget.
void CSXRichEditWnd::keyPressEvent(QKeyEvent* event) {
  const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  const int key = event->key();
  if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
    const int32_t code = key == Qt::Key_Escape ? CSXRichTextNotificationMessage::kEscape
                                               : CSXRichTextNotificationMessage::kEnter;
    // A listener that handles the key may end the edit; nothing here is touched after it.
    if (owner_.NotifyKey(code)) {
      event->accept();
      return;
    }
  }
  if (EditKey(event)) {
    event->accept();
    // OnChar follows EditKey so that the helper finds the typed character already in the text.
    // Arrow keys carry no text, hence the test before at(0).
    if (spell_ && helper_ && !event->text().isEmpty())
      helper_->OnChar(event->text().at(0).unicode());
    return;
  }
  QWidget::keyPressEvent(event);
}

void CSXRichEditWnd::keyReleaseEvent(QKeyEvent* event) {
  if (spell_ && helper_) helper_->OnKeyUp(event->key());
  QWidget::keyReleaseEvent(event);
}

// Only committed text enters the document, replacing a selection if there is one; a composition
// still under way is not inserted.
void CSXRichEditWnd::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) {
    owner_.GetSelectionCursor().insertText(event->commitString());
    AfterEdit(true);
  }
  event->accept();
}

// A left press sets the caret, or with Shift moves it and keeps the anchor. A right press leaves
// the selection alone and opens the menu.
void CSXRichEditWnd::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::LeftButton) {
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    owner_.GetSelectionCursor().setPosition(
        CharFromPos(event->position()), extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    AfterEdit(false);
  } else if (event->button() == Qt::RightButton) {
    ShowContextMenu(event->position().toPoint());
  }
  event->accept();
}

void CSXRichEditWnd::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // The anchor is the one the press left behind, so dragging stretches the selection from there.
  owner_.GetSelectionCursor().setPosition(CharFromPos(event->position()), QTextCursor::KeepAnchor);
  AfterEdit(false);
}

void CSXRichEditWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QTextCursor& c = owner_.GetSelectionCursor();
  c.setPosition(CharFromPos(event->position()));
  c.select(QTextCursor::WordUnderCursor);
  AfterEdit(false);
}

void CSXRichEditWnd::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  spell_ = IsSpellCheckEnabled();
  if (spell_) {
    // The constructor makes no helper when checking is off; this catches the setting being turned
    // on since.
    if (!helper_)
      helper_ = std::make_unique<CSpellCheckHelper>(spellControl_, GetSpellCheckerEngine());
    helper_->Start();
    spellPoll_.start();
  }
  update();
}

void CSXRichEditWnd::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // A pop-up menu of our own takes the focus for a moment; the checker keeps running for it.
  if (event->reason() != Qt::PopupFocusReason && spell_ && helper_) {
    helper_->Stop();
    spellPoll_.stop();
  }
  update();
}

// Ends the window's use without deleting it. A mouse grab is released first, as a hidden window
// would go on receiving the mouse; the text and the helper stay for the next BeginEdit.
void CSXRichEditWnd::Dismiss() {
  if (QWidget::mouseGrabber() == this) releaseMouse();
  if (spell_ && helper_) helper_->Stop();
  spellPoll_.stop();
  hide();
}

void CSXRichEditWnd::ShowContextMenu(const QPoint& point) {
  if (spell_ && helper_ && helper_->IsRunning() &&
      helper_->PrepareContextMenu(CharFromPos(point))) {
    // A correction may change the width of the text, so the window is refitted. Dismissing the
    // spelling menu ends here too, without the standard menu after it.
    if (SXRunSpellMenu(this, *helper_, mapToGlobal(point))) AfterEdit(true);
    return;
  }
  QMenu menu(this);
  SXFillStandardEditMenu(menu);
  if (QAction* chosen = SXRunMenu(menu, mapToGlobal(point)))
    RunStandardCommand(chosen->data().toInt());
}

void CSXRichEditWnd::RunStandardCommand(int id) {
  switch (id) {
    case kUndo:
      Undo();
      break;
    case kRedo:
      Redo();
      break;
    case kCut:
      Cut();
      break;
    case kCopy:
      Copy();
      break;
    case kPaste:
      Paste();
      break;
    case kSelectAll:
      SelectAll();
      break;
    case kFont:
      FontDialog();
      break;
    default:
      return;
  }
  // Copy and Select All leave the size of the text alone, so the refit is skipped for them; an
  // unknown id has already returned.
  AfterEdit(id != kCopy && id != kSelectAll);
}

// ---- control

bool CSXRichEditWnd::CanUndo() {
  return owner_.CanUndo();
}
bool CSXRichEditWnd::CanRedo() {
  return owner_.CanRedo();
}
bool CSXRichEditWnd::Undo() {
  return owner_.Undo();
}
bool CSXRichEditWnd::Redo() {
  return owner_.Redo();
}
bool CSXRichEditWnd::HasSelection() {
  return owner_.HasSelection();
}
bool CSXRichEditWnd::CanPaste() {
  return owner_.CanPaste();
}
void CSXRichEditWnd::Clear() {
  owner_.Clear();
  update();
}
void CSXRichEditWnd::Copy() {
  owner_.Copy();
}
// Cut and Paste merely repaint here. EditKey and RunStandardCommand follow them with
// AfterEdit(true), which refits the window.
void CSXRichEditWnd::Cut() {
  owner_.Cut();
  update();
}
void CSXRichEditWnd::Paste() {
  owner_.Paste();
  update();
}

// Reports the format at the caret, which for a mixed selection speaks for one end only. The second
// parameter is ignored.
bool CSXRichEditWnd::GetCharFormat(QTextCharFormat& format, int32_t) {
  format = owner_.GetSelectionCursor().charFormat();
  return true;
}

// Merging changes just the properties set in the given format and keeps the rest. Without a
// selection it affects text inserted next through this cursor.
bool CSXRichEditWnd::SetCharFormat(const QTextCharFormat& format, int32_t) {
  owner_.GetSelectionCursor().mergeCharFormat(format);
  update();
  return true;
}

bool CSXRichEditWnd::GetParaFormat(QTextBlockFormat& format) {
  format = owner_.GetSelectionCursor().blockFormat();
  return true;
}

// Applies to the caret's paragraph and to all paragraphs the selection touches, again leaving
// unset properties alone.
bool CSXRichEditWnd::SetParaFormat(const QTextBlockFormat& format) {
  owner_.GetSelectionCursor().mergeBlockFormat(format);
  update();
  return true;
}

bool CSXRichEditWnd::SetFaceName(SXStringView face) {
  return owner_.SetFaceName(face);
}
bool CSXRichEditWnd::GetFaceName(SXString& face) {
  return owner_.GetFaceName(face);
}
bool CSXRichEditWnd::SetFontSize(int32_t twips) {
  return owner_.SetFontSize(twips);
}
bool CSXRichEditWnd::GetFontSize(int32_t& twips) {
  return owner_.GetFontSize(twips);
}
bool CSXRichEditWnd::SetEffects(uint32_t flags) {
  return owner_.SetEffects(flags);
}
bool CSXRichEditWnd::GetEffects(uint32_t& flags) {
  return owner_.GetEffects(flags);
}
bool CSXRichEditWnd::SetTextColor(uint32_t colorRef) {
  return owner_.SetTextColor(colorRef);
}
bool CSXRichEditWnd::GetTextColor(uint32_t& colorRef) {
  return owner_.GetTextColor(colorRef);
}
bool CSXRichEditWnd::SetBackColor(uint32_t colorRef) {
  return owner_.SetBackColor(colorRef);
}
bool CSXRichEditWnd::GetBackColor(int32_t& colorRef) {
  return owner_.GetBackColor(colorRef);
}

// Starts from the font at the caret and merges the chosen one over the selection; a cancelled
// dialog changes nothing and returns false.
bool CSXRichEditWnd::FontDialog() {
  bool ok = false;
  const QFont current = owner_.GetSelectionCursor().charFormat().font();
  const QFont font = QFontDialog::getFont(&ok, current, this);
  if (ok) {
    QTextCharFormat format;
    format.setFont(font);
    owner_.GetSelectionCursor().mergeCharFormat(format);
  }
  // The dialog took the focus, so it is brought back on both outcomes, and with it the spelling
  // check.
  setFocus(Qt::OtherFocusReason);
  update();
  return ok;
}

bool CSXRichEditWnd::SelectAll() {
  owner_.SetSelection(0, -1);
  update();
  return true;
}

// ---- spelling control

SXString CSXRichEditWnd::GetPlainText() {
  return owner_.GetText(false);
}
SXString CSXRichEditWnd::GetRtfText() {
  return owner_.GetText(true);
}
void CSXRichEditWnd::SetSel(int32_t start, int32_t end) {
  owner_.SetSelection(start, end);
  update();
}
// Repaints without refitting; after a command from the spelling menu, ShowContextMenu does that
// through AfterEdit(true).
void CSXRichEditWnd::ReplaceSel(SXStringView text) {
  owner_.ReplaceSelection(text);
  update();
}

// ---- the service's editing operations

void CSXRichEditWndDeleter::operator()(CSXRichEditWnd* window) const {
  // The flag must be set before delete, since the destructor reads it to decide whether the
  // service has to be told.
  window->SetOwnedByService(true);
  delete window;
}

namespace {

// Finds the scroll area's viewport behind a view, to serve as the edit window's parent. Null comes
// back for no view, for a service that is not a CWSXView, or for one without a host window.
QWidget* WindowOfView(CSXView* view) {
  if (!view) return nullptr;
  auto* host = dynamic_cast<CWSXView*>(view->GetService());
  QAbstractScrollArea* area = host ? host->GetHostWnd() : nullptr;
  return area ? area->viewport() : nullptr;
}

}  // namespace

// Makes the window on first use, and again if a parent has destroyed the last one.
CSXRichEditWnd* CSXRichTextService::GetEditWindow() {
  if (!editWnd_) {
    editWnd_.reset(new CSXRichEditWnd(*this));
    // From now on a parent window that goes first takes the edit window with it.
    editWnd_->SetOwnedByService(false);
  }
  return editWnd_.get();
}

// Starts editing in the given rectangle. A null view keeps the one from the call before, and
// without a window for the view the active window becomes the parent.
void CSXRichTextService::BeginEdit(double left, double top, double right, double bottom,
                                   CSXView* view) {
  if (view) view_ = view;
  CSXRichEditWnd* window = GetEditWindow();
  QWidget* parent = WindowOfView(view_);
  if (!parent) parent = QApplication::activeWindow();
  // setParent hides a widget, which does no harm here because Place shows it again.
  if (parent && window->parentWidget() != parent) window->setParent(parent);
  // Left and top are clamped before the size is taken, so a part beyond zero is cut off: left -10
  // and right 50 give left 0 and width 50. A reversed rectangle gives size 0.
  left = std::max(0.0, left);
  top = std::max(0.0, top);
  const int width = static_cast<int>(std::max(right, left) - left);
  const int height = static_cast<int>(std::max(bottom, top) - top);
  double zoomX = 1.0;
  double zoomY = 1.0;
  if (view_) {
    zoomX = view_->GetZoomRecord()->scaleX;
    zoomY = view_->GetZoomRecord()->scaleY;
  }
  // The engine's zoom is a fraction of 64ths.
  const double zoom = std::trunc(zoomX * 64) / 64;
  // The wrap width uses the full zoomX, while the window gets the zoom cut to 64ths: 1.3 becomes
  // 83/64 = 1.296875. EndEdit puts the unscaled width back.
  host_->SetWrapWidth(zoomX * wrapWidth_);
  const QRect client(0, 0, static_cast<int>(width * zoomX), static_cast<int>(height * zoomY));
  host_->InPlaceActivate(&client);
  GetActiveTextEditor().control = window;
  window->Place(QRect(static_cast<int>(left), static_cast<int>(top), width, height), zoom);
}

// May be called without a window, so editWnd_ is tested rather than fetched through GetEditWindow,
// which would make one. The active-editor pointer is cleared only if it is this window, leaving
// another service's editor in place.
void CSXRichTextService::EndEdit() {
  if (editWnd_ && GetActiveTextEditor().control == editWnd_.get())
    GetActiveTextEditor().control = nullptr;
  host_->InPlaceDeactivate();
  host_->SetWrapWidth(wrapWidth_);
  if (editWnd_) editWnd_->Dismiss();
}

// keptAt_ and laidLeft_ are not touched, so the next RequestResize counts the change of the left
// edge as a scroll.
void CSXRichTextService::MoveEditor(double left, double top, double right, double bottom) {
  CSXRichEditWnd* window = GetEditWindow();
  window->setGeometry(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                      static_cast<int>(bottom - top));
  window->show();
}

// Takes window coordinates and sends a press and a release through the normal handlers, so focus
// and caret are set before it returns.
void CSXRichTextService::ClickAt(int32_t x, int32_t y) {
  CSXRichEditWnd* window = GetEditWindow();
  const QPointF at(x, y);
  QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window, &release);
}

// Draws at the window's current size and zoom, with the selection and any underlines, and makes
// the window if there is none.
void CSXRichTextService::DrawToDC(QPainter& painter) {
  GetEditWindow()->PaintContent(painter);
}
