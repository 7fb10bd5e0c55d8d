/*
 * Shows the note of the selected topics in a rich-text editor and writes each edit back to them.
 * UpdateFromController reads the selection and refills the editor only when the controller, the
 * topics or the note differ from what was last shown. In the other direction, textChanged runs
 * ApplyToData, which stores the text as RTF. The filling_ flag separates the two paths, so that
 * text loaded by the code is not taken for typing. An event filter tracks whether the note counts
 * as focused and opens links on a click.
 */
#include "shell/panes/CLMTextNoteView.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>

#include "dialogs/panes/CLMPaneDlgControllers.h"
#include "document/services/ILMAppFunctions.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "shell/app/CLMApplication.h"
#include "view/platform/CSXRichEditWithSpellCheck.h"
#include "view/platform/QtStrings.h"
#include "view/text/CSXRtfDocument.h"

namespace {
constexpr const char* kHintText = "Select Topic to edit Text Note.";

// A web or mail address under the point: an anchor of the note, or a word that looks like one.
QString LinkAt(QTextEdit& editor, const QPoint& point) {
  // The point is in viewport coordinates, as anchorAt and cursorForPosition expect. A real anchor
  // wins over the text under it.
  const QString anchor = editor.anchorAt(point);
  if (!anchor.isEmpty()) return anchor;
  QTextCursor cursor = editor.cursorForPosition(point);
  const QString text = cursor.block().text();
  const int at = cursor.positionInBlock();
  static const QRegularExpression kWord(QStringLiteral(R"(\S+)"));
  for (auto it = kWord.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Both ends count, so a caret just behind the last character still hits the word: a
    // five-letter word starting at 4 covers positions 4 to 9. The first word touched decides,
    // whether or not it is a link.
    if (at < m.capturedStart() || at > m.capturedEnd()) continue;
    const QString word = m.captured();
    static const QRegularExpression kUrl(QStringLiteral(R"(^(https?://|ftp://|www\.|mailto:)\S+$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return kUrl.match(word).hasMatch() ? word : QString();
  }
  return QString();
}
}  // namespace

CLMTextNoteView::CLMTextNoteView(CLMApplication* application, LMControllerSource source,
                                 QWidget* parent)
    : QWidget(parent), application_(application), source_(std::move(source)) {
  setObjectName(QStringLiteral("TextNoteView"));
  editor_ = new CSXRichEditWithSpellCheck(this);
  editor_->setObjectName(QStringLiteral("NoteEditor"));
  editor_->setAcceptRichText(true);
  editor_->setLineWrapMode(QTextEdit::WidgetWidth);
  editor_->installEventFilter(this);
  // Focus events arrive at the editor but mouse events at its viewport, so the filter has to sit
  // on both.
  editor_->viewport()->installEventFilter(this);
  hint_ = new QLabel(QString::fromLatin1(kHintText), this);
  hint_->setObjectName(QStringLiteral("NoteHint"));
  hint_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Runs before textChanged is connected, so setting the format cannot start a write to the
  // topics.
  ApplyDefaultFormat();
  connect(editor_, &QTextEdit::textChanged, this, [this] {
    if (!filling_) ApplyToData();
  });
  EnableControls(false);
}

void CLMTextNoteView::ApplyDefaultFormat() {
  if (application_ == nullptr) return;
  QFont font(ToQString(application_->topicFontName));
  // QFont accepts only point sizes above zero, hence the lower bound of 1.
  font.setPointSize(std::max(1, application_->topicFontSize));
  font.setBold(application_->topicFontBold);
  font.setItalic(application_->topicFontItalic);
  font.setUnderline(false);
  // The widget's font becomes the document's on every font change, so both carry it.
  editor_->setFont(font);
  editor_->document()->setDefaultFont(font);
  // Text without a colour of its own is drawn in the palette's.
  const uint32_t c = application_->topicFontColor;
  QPalette palette = editor_->palette();
  // The colour is packed with red in the low byte: 0xFF8000 gives red 0, green 128 and blue 255.
  palette.setColor(QPalette::Text, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  editor_->setPalette(palette);
  editor_->setTabStopDistance(48.0);  // 720 twips
}

void CLMTextNoteView::resizeEvent(QResizeEvent*) {
  editor_->setGeometry(0, 0, width(), height());
  hint_->setGeometry(0, height() / 2 - 10, width(), height() / 2 + 10);
}

// Turning off also empties the editor and forgets what was shown. Turning on only enables the
// editor; FillFromData then swaps the hint for the text.
void CLMTextNoteView::EnableControls(bool enable) {
  if (!enable) {
    hint_->show();
    editor_->hide();
    // Without the flag, clear() would send textChanged to ApplyToData while shownTopics_ still
    // names the old topics, and could erase their notes.
    filling_ = true;
    editor_->clear();
    filling_ = false;
    editor_->setEnabled(false);
    shownTopics_.clear();
    shownNote_.clear();
    return;
  }
  editor_->setEnabled(true);
}

void CLMTextNoteView::UpdateFromController() {
  CLMIdeoraViewController* controller = source_ ? source_() : nullptr;
  const std::vector<ILMBranchPos*> topics = lmpane::SelectedTopics(controller);
  if (topics.empty()) {
    shownController_ = controller;
    // Skips the reset when the pane is already in its empty state, since this can be called often.
    if (!shownTopics_.empty() || editor_->isVisible() || !hint_->isVisible()) EnableControls(false);
    return;
  }
  // The same topics with the note as last shown or written: the editor keeps what it has.
  const SXString note = lmpane::NoteOf(topics.front());
  if (controller == shownController_ && topics == shownTopics_ && note == shownNote_) return;
  shownController_ = controller;
  shownTopics_ = topics;
  EnableControls(true);
  FillFromData();
}

void CLMTextNoteView::FillFromData() {
  filling_ = true;
  const SXString note = shownTopics_.empty() ? SXString() : lmpane::NoteOf(shownTopics_.front());
  shownNote_ = note;
  // A topic without a note starts with the nick name, unless the preferences turned that off or
  // there is no name to show.
  const bool nick =
      application_ != nullptr && application_->useNickName && !application_->nickName.empty();
  // Set while filling_ is on, so the nick name is only a suggestion: nothing is stored until the
  // user changes the text.
  editor_->setPlainText(nick ? ToQString(application_->nickName) + QStringLiteral(": ")
                             : QString());
  hint_->hide();
  editor_->show();
  if (!note.empty()) {
    // A note that is not valid RTF still shows its readable text.
    if (!CSXRtfDocument::Read(note, *editor_->document())) {
      CSXRtfDocument::ReadReadable(note, *editor_->document());
    }
  }
  // Typing goes on behind the nick name or the existing note.
  editor_->moveCursor(QTextCursor::End);
  filling_ = false;
}

bool CLMTextNoteView::ApplyToData() {
  CLMIdeoraViewController* controller = source_ ? source_() : nullptr;
  // Only into the topics the editor shows, and only while they are still the selection.
  if (controller == nullptr || shownTopics_.empty() || controller != shownController_ ||
      lmpane::SelectedTopics(controller) != shownTopics_) {
    return false;
  }
  SXString note;
  // An empty editor gives an empty note, not the RTF frame of an empty document, so the topic
  // counts as having no note again.
  if (!editor_->document()->toPlainText().isEmpty()) {
    const std::string rtf = CSXRtfDocument::Write(*editor_->document());
    note.assign(rtf.begin(), rtf.end());
  }
  // Remembered before the write, so that an update caused by it finds the same note and does not
  // refill the editor under the caret.
  shownNote_ = note;
  auto* pane =
      CSXDialogFactory::Instance().GetControllerAs<CLMTextNoteDlgController>(lmdlg::kTextNote);
  if (pane == nullptr) {
    lmpane::SetNote(controller, shownTopics_, note);
    return true;
  }
  // WriteNote is given no topics, so the dialog controller must first point at the ones shown
  // here.
  if (pane->ViewController() != controller || pane->Topics() != shownTopics_)
    pane->SetSelection(controller, shownTopics_);
  pane->WriteNote(note);
  return true;
}

bool CLMTextNoteView::HasSelection() const {
  return editor_->textCursor().hasSelection();
}

bool CLMTextNoteView::SetTextSelection(int32_t start, int32_t end) {
  editor_->SetSel(start, end);
  return true;
}

void CLMTextNoteView::ReplaceSelection(const SXString& text) {
  editor_->ReplaceSel(text);
}

bool CLMTextNoteView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::FocusIn) {
      noteHasFocus_ = true;
    } else if (event->type() == QEvent::FocusOut) {
      // The note keeps the formatting commands while the format toolbar or a colour dialog
      // has the focus.
      QWidget* now = QApplication::focusWidget();
      // Only a direct child of the toolbar counts, while any control inside the colour dialog
      // does, because that test looks at the whole window.
      QWidget* parent = now != nullptr ? now->parentWidget() : nullptr;
      auto* bar = qobject_cast<QToolBar*>(parent);
      noteHasFocus_ = (bar != nullptr && bar->objectName() == QStringLiteral("FormatToolbar")) ||
                      qobject_cast<QColorDialog*>(now != nullptr ? now->window() : nullptr);
    }
  } else if (watched == editor_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A release that ends a drag selection must not open the link under it.
    if (mouse->button() == Qt::LeftButton && !editor_->textCursor().hasSelection()) {
      const QString link = LinkAt(*editor_, mouse->position().toPoint());
      if (!link.isEmpty()) {
        // Through the links' own checks: web and mail addresses only.
        HyperLinkRecord record;
        const bool mail = link.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
        record.kind = mail ? kLinkEmail : kLinkUrl;
        // The record holds the bare mail address: mid(7) drops the seven characters of the scheme,
        // whatever their case.
        record.target = FromQString(mail ? link.mid(7) : link);
        LMAppFunctions::Instance()->OpenHyperLink(record, nullptr);
      }
    }
  }
  // The event is only watched here; passing it on lets the editor still handle it.
  return QWidget::eventFilter(watched, event);
}
