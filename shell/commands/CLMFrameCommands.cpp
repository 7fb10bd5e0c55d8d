/*
 * Carries out the frame's menu and toolbar commands and works out their enabled, checked and text
 * state. Command ids arrive through two chained tables: one is built from kForwarded and mostly
 * passes ids to the page's controller, the other names a handler for each id or range. Text
 * commands look for a target among the focused note, the in-place editor and the controller, and
 * the update handlers repeat that choice so that state and action agree. The two remembered text
 * colours and the last applied theme command are kept between calls. Dialogs, panes and the page
 * list are reached through optional hooks, tested before use.
 */
#include "shell/commands/CLMFrameCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "document/CLMDocument.h"
#include "document/presets/CLMStylePresetManager.h"
#include "document/startup/LMStartup.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "planning/project/CLPProjectManager.h"
#include "shell/app/CLMApplication.h"
#include "shell/brainstorm/CLMBrainStorm.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/commands/LMNoteTarget.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/LMFileTypes.h"
#include "shell/format/LMFormatRules.h"
#include "shell/frames/ILMViewController.h"
#include "shell/panes/CLMPopupMenus.h"
#include "shell/platform/CChildFrame.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/CSXRichEditWnd.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"
#include "view/text/ISXRichTextContol.h"

namespace {
using namespace lmcmd;

// Red goes into the low byte and blue into the third, so QColor(255, 128, 0) becomes 0x000080FF.
// Alpha is dropped.
uint32_t ToColorRef(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

// Undoes ToColorRef: 0x000080FF gives red 255, green 128, blue 0. The top byte is ignored and the
// result is opaque.
QColor FromColorRef(uint32_t c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Weights above Bold count as bold too, while DemiBold does not. The result is a mask, so several
// effects can be set at once.
uint32_t EffectsOf(const QTextCharFormat& f) {
  uint32_t bits = 0;
  if (f.fontWeight() >= QFont::Bold) bits |= CLMFrameCommands::kEffectBold;
  if (f.fontItalic()) bits |= CLMFrameCommands::kEffectItalic;
  if (f.fontUnderline()) bits |= CLMFrameCommands::kEffectUnderline;
  if (f.fontStrikeOut()) bits |= CLMFrameCommands::kEffectStrikeout;
  return bits;
}

// Writes just the property that belongs to the bit, so merging the format leaves the other effects
// of the text alone. The bit is compared for equality: a mask of two effects would match nothing
// and change nothing.
void SetEffect(QTextCharFormat& f, uint32_t bit, bool on) {
  if (bit == CLMFrameCommands::kEffectBold) f.setFontWeight(on ? QFont::Bold : QFont::Normal);
  if (bit == CLMFrameCommands::kEffectItalic) f.setFontItalic(on);
  if (bit == CLMFrameCommands::kEffectUnderline) f.setFontUnderline(on);
  if (bit == CLMFrameCommands::kEffectStrikeout) f.setFontStrikeOut(on);
}

// Anything that is neither centred nor right, justified text included, reads as left. Vertical
// flags in the value play no part.
int32_t AlignmentOf(Qt::Alignment a) {
  if (a & Qt::AlignHCenter) return CLMFrameCommands::kAlignmentCenter;
  if (a & Qt::AlignRight) return CLMFrameCommands::kAlignmentRight;
  return CLMFrameCommands::kAlignmentLeft;
}

// A value that is none of the known alignments falls back to left.
Qt::Alignment QtAlignment(int32_t alignment) {
  if (alignment == CLMFrameCommands::kAlignmentCenter) return Qt::AlignHCenter;
  if (alignment == CLMFrameCommands::kAlignmentRight) return Qt::AlignRight;
  return Qt::AlignLeft;
}

// A character's format over the note's default font: text without a font of its own reads as
// the note font it is shown in (bold when the preferences' note font is bold).
QTextCharFormat Resolved(const QTextCharFormat& format, const QTextDocument& document) {
  // The order matters: setFont fills in the font properties from the default, then the merge
  // overwrites those the text carries itself. The other way round, the default font would win over
  // the text's own.
  QTextCharFormat resolved;
  resolved.setFont(document.defaultFont());
  resolved.merge(format);
  return resolved;
}

// The note's selection: 1 when every character has the effect, 0 when none, 2 when mixed.
int32_t NoteEffectState(QTextEdit* note, uint32_t bit) {
  const QTextCursor sel = note->textCursor();
  const QTextDocument& document = *note->document();
  // With no selection there is nothing to scan, so the format at the cursor answers and the mixed
  // result cannot occur.
  if (!sel.hasSelection()) return (EffectsOf(Resolved(sel.charFormat(), document)) & bit) ? 1 : 0;
  bool on = false, off = false;
  QTextCursor probe(note->document());
  // selectionEnd is exclusive, and charFormat describes the character before the cursor, hence the
  // pos + 1 below. A selection from 3 to 5 is probed at 4 and 5, which reads the characters at 3
  // and 4.
  for (int pos = sel.selectionStart(); pos < sel.selectionEnd(); ++pos) {
    probe.setPosition(pos + 1);
    ((EffectsOf(Resolved(probe.charFormat(), document)) & bit) ? on : off) = true;
    // One character of each sort settles the answer, so the rest of a long selection need not be
    // read.
    if (on && off) return 2;
  }
  return on ? 1 : 0;
}

// Only the properties present in the format are changed. With a selection they go onto the
// selected text, without one onto what is typed next.
void MergeIntoNote(QTextEdit* note, const QTextCharFormat& format) {
  note->mergeCurrentCharFormat(format);
}

// Gives the format at the cursor, not a summary of the selection; NoteEffectState is the one that
// looks at every selected character.
QTextCharFormat NoteFormat(QTextEdit* note) {
  return Resolved(note->textCursor().charFormat(), *note->document());
}

// Pane ids the commands show.
constexpr int32_t kLineFillPane = 4000;
constexpr int32_t kHyperlinkPane = 4006;
}  // namespace

namespace {
// How the window decides the state of a command that follows a common rule.
enum class Rule {
  kAsk,             // the controller's answer for the id (enable and check)
  kWithController,  // enabled whenever a page is shown
  kSelectionKinds,  // the selection holds topics or relations
  kAlways,          // always enabled
};
// Commands whose state follows one of the rules (disabled without a controller unless always
// enabled); those marked `forward` reach the page's controller by id.
struct Forwarded {
  // Both ends belong to the range, so a single command repeats its id as first and last.
  int32_t first;
  int32_t last;
  // When false, StaticCommandTable adds only the update row, and the action has to be bound
  // somewhere else.
  bool forward;
  Rule rule;
};
// A row with two different ids also covers whatever ids are numbered between them. An id added
// inside such a range takes on the row's rule and forwarding without any change here, so check
// these ranges when numbering new commands.
constexpr Forwarded kForwarded[] = {
    {kInsertCallout, kInsertCallout, true, Rule::kAsk},
    {kTopicDetach, kTopicDetach, true, Rule::kAsk},
    {kTopicRemoveSymbols, kTopicRemoveSymbols, true, Rule::kAsk},
    {kTopicRemovePicture, kTopicRemovePicture, true, Rule::kAsk},
    {kDetachConnectedObject, kDetachConnectedObject, true, Rule::kAsk},
    {kTopicIndent, kTopicMovePrevious, true, Rule::kAsk},
    {kOrderingFirst, kOrderingLast, true, Rule::kAsk},
    {kAutoNumeration, kAutoNumeration, true, Rule::kAsk},
    {kLevelCollapse, kLevelShowAll, true, Rule::kAsk},
    {kFormatTopics, kFormatTopics, true, Rule::kAsk},
    {kTopicOptionFirst, kTopicOptionLast, true, Rule::kAsk},
    {kTextNoteDelete, kTextNoteDelete, true, Rule::kAsk},
    {kTopicsToPages, kTopicsToPages, true, Rule::kAsk},
    {kTaskInfoDelete, kTaskInfoDelete, true, Rule::kAsk},
    {kTaskInfoDeleteContext, kTaskInfoDeleteContext, true, Rule::kAsk},
    {kSpelling, kSpelling, true, Rule::kWithController},
    {kTopicAdd, kTopicAddSub, true, Rule::kWithController},
    {kInsertFloatingTopic, kInsertFloatingTopic, true, Rule::kWithController},
    {kSelectionForward, kSelectionBack, true, Rule::kWithController},
    {kResetLevelStyle, kResetMapStyle, true, Rule::kWithController},
    {kSendToBack, kBringForward, true, Rule::kWithController},
    {kEditFind, kEditFind, true, Rule::kWithController},
    {kUserDictionary, kUserDictionary, true, Rule::kWithController},
    {kDocumentProperties, kDocumentProperties, true, Rule::kWithController},
    {kFormatBackground, kFormatBackground, true, Rule::kWithController},
    {kFormatBackgroundHidden, kFormatBackgroundHidden, true, Rule::kWithController},
    {kSortTopics, kSortTopics, true, Rule::kWithController},
    {kExportGraphic, kExportGraphic, true, Rule::kWithController},
    {kExportWebMap, kExportWebOutline, true, Rule::kWithController},
    {kExportIpodMap, kExportIpodOutline, true, Rule::kWithController},
    {kExportIpodNotes, kExportIpodNotes, true, Rule::kWithController},
    {kExportOutlook, kExportOutlook, true, Rule::kWithController},
    {kHyperlinkRemove, kHyperlinkRemove, true, Rule::kSelectionKinds},
    // Commands with handlers of their own below, and the note and task-info entries that the
    // main frame carries out.
    {kEditDelete, kEditDelete, false, Rule::kAsk},
    {kRemoveTopic, kRemoveTopic, false, Rule::kAsk},
    {kNoteAdd, kNoteAdd, false, Rule::kAsk},
    {kNoteEdit, kNoteEdit, false, Rule::kAsk},
    {kTaskInfoAdd, kTaskInfoAdd, false, Rule::kAsk},
    {kTaskInfoEdit, kTaskInfoEdit, false, Rule::kAsk},
    {kTaskInfoEditContext, kTaskInfoEditContext, false, Rule::kAsk},
    {kTopicExpandCollapse, kTopicExpandCollapse, false, Rule::kWithController},
    {kInsertPicture, kInsertPicture, false, Rule::kWithController},
    {kThemeLoad, kThemeSave, false, Rule::kWithController},
    {kInsertHyperlink, kInsertHyperlink, false, Rule::kSelectionKinds},
    {kHyperlinkEdit, kHyperlinkEdit, false, Rule::kSelectionKinds},
    {kHyperlinkOpen, kHyperlinkOpen, false, Rule::kSelectionKinds},
    {kFormatFill, kFormatFill, false, Rule::kSelectionKinds},
    {kFormatFill2, kFormatFill2, false, Rule::kSelectionKinds},
    {kFormatText, kFormatText, false, Rule::kSelectionKinds},
    // The toolbar's drop-downs and the colour dialogs need no map.
    {kShowLevelsButton, kShowLevelsButton, false, Rule::kAlways},
    {kExportWebButton, kExportWebButton, false, Rule::kAlways},
    {kArrangeButton, kArrangeButton, false, Rule::kAlways},
    {kOrderingButton, kOrderingButton, false, Rule::kAlways},
    {kTextColorMore, kTextBackColorMore, false, Rule::kAlways},
    {kTransparent, kTransparent, false, Rule::kAlways},
};
}  // namespace

// Turns kForwarded into table rows on the first call and hands out the same table afterwards. Both
// locals are static so that the reference returned, and the rows the table is built from, stay
// valid for the life of the program.
const CSXCommandTable& CLMForwardedCommands::StaticCommandTable() {
  static const std::vector<CSXCommandRow> rows = [] {
    using W = CLMFrameCommands;
    std::vector<CSXCommandRow> r;
    for (const Forwarded& f : kForwarded) {
      // An entry yields one or two rows. kInsertCallout gets OnForward and OnUpdateAsk, while
      // kNoteAdd gets OnUpdateAsk alone because its forward flag is false.
      if (f.forward) r.push_back(SXCommandRow<&W::OnForward>(f.first, f.last));
      switch (f.rule) {
        case Rule::kAsk:
          r.push_back(SXCommandRow<&W::OnUpdateAsk>(f.first, f.last));
          break;
        case Rule::kWithController:
          r.push_back(SXCommandRow<&W::OnUpdateWithController>(f.first, f.last));
          break;
        case Rule::kSelectionKinds:
          r.push_back(SXCommandRow<&W::OnUpdateSelectionKinds>(f.first, f.last));
          break;
        case Rule::kAlways:
          r.push_back(SXCommandRow<&W::OnUpdateAlways>(f.first, f.last));
          break;
      }
    }
    r.push_back(CSXCommandRow{});
    return r;
  }();
  // Links to CSXResponder's table as the parent, as the table below links to this one, so the
  // three form a chain.
  static const CSXCommandTable table{&CSXResponder::StaticCommandTable(), rows};
  return table;
}

// The action and the state of one command may come from different tables: kRemoveTopic runs
// OnDelete from here but is enabled by its kAsk row in the base table. When a command is moved or
// removed, look for its other half in kForwarded.
SX_BEGIN_COMMAND_TABLE(CLMFrameCommands, CLMForwardedCommands)
// Editing, by focus.
SX_ON_COMMAND_RANGE(kEditCopy, kEditCut, OnEdit)  // copy, cut
SX_ON_COMMAND(kEditPaste, OnEdit)
SX_ON_COMMAND(kEditClear, OnEdit)
SX_ON_COMMAND_RANGE(kEditUndo, kEditRedo, OnEdit)
SX_ON_COMMAND(kEditSelectAll, OnEdit)
SX_ON_UPDATE_RANGE(kEditCopy, kEditCut, OnUpdateEdit)
SX_ON_UPDATE(kEditPaste, OnUpdateEdit)
SX_ON_UPDATE(kEditClear, OnUpdateEdit)
SX_ON_UPDATE_RANGE(kEditUndo, kEditRedo, OnUpdateEdit)
SX_ON_UPDATE(kEditSelectAll, OnUpdateEdit)
SX_ON_COMMAND(kEditDelete, OnDelete)
SX_ON_COMMAND(kRemoveTopic, OnDelete)
SX_ON_COMMAND(kEditText, OnEditText)
SX_ON_UPDATE(kEditText, OnUpdateEditText)
SX_ON_COMMAND(kTopicExpandCollapse, OnExpandOrCollapse)
// Panes, hyperlinks, pictures and the commands without an action of their own.
SX_ON_COMMAND(kInsertHyperlink, OnShowPane)
SX_ON_COMMAND(kHyperlinkEdit, OnShowPane)
SX_ON_COMMAND(kFormatLine, OnShowPane)
SX_ON_COMMAND(kHyperlinkOpen, OnOpenHyperlinks)
SX_ON_COMMAND(kFormatFill, OnNoAction)
SX_ON_COMMAND(kFormatFill2, OnNoAction)
SX_ON_COMMAND(kShowLevelsButton, OnNoAction)
SX_ON_COMMAND(kInsertPicture, OnInsertPicture)
SX_ON_COMMAND(kInsertPictureFromFile, OnInsertPictureNothing)
// Text formats.
SX_ON_COMMAND_RANGE(kFontLarger, kFontSmaller, OnFontStep)
SX_ON_UPDATE_RANGE(kFontLarger, kFontSmaller, OnUpdateFontStep)
SX_ON_COMMAND_RANGE(kBold, kUnderline, OnEffect)
SX_ON_UPDATE_RANGE(kBold, kUnderline, OnUpdateEffect)
SX_ON_COMMAND_RANGE(kAlignLeft, kAlignRight, OnAlign)
SX_ON_UPDATE_RANGE(kAlignLeft, kAlignRight, OnUpdateAlign)
SX_ON_COMMAND_RANGE(kTextColor, kTextBackColor, OnApplyColor)
SX_ON_UPDATE_RANGE(kTextColor, kTextBackColor, OnUpdateColor)
SX_ON_UPDATE_RANGE(kTextColorPicker, kTextBackColorPicker, OnUpdateColor)
SX_ON_COMMAND_RANGE(kTextColorMore, kTextBackColorMore, OnMoreColors)
SX_ON_COMMAND(kTransparent, OnTransparent)
SX_ON_COMMAND(kNoteFontDialog, OnNoteFontDialog)
SX_ON_COMMAND(kFormatText, OnFormatText)
SX_ON_UPDATE(kFontNameBox, OnUpdateFontName)
SX_ON_UPDATE(kFontSizeBox, OnUpdateFontSize)
SX_ON_COMMAND(kThemeLoad, OnThemeLoad)
SX_ON_COMMAND(kThemeSave, OnThemeSave)
// Brainstorming, exports, themes and print set-up.
SX_ON_COMMAND(kBrainstorming, OnBrainstorming)
SX_ON_UPDATE(kBrainstorming, OnUpdateBrainstorming)
SX_ON_COMMAND_RANGE(kExportTextOutline, kExportRtfOutline, OnExportOutline)
SX_ON_COMMAND(kExportOpml, OnExportOutline)
SX_ON_UPDATE_RANGE(kExportTextOutline, kExportRtfOutline, OnUpdateExport)
SX_ON_UPDATE(kExportOpml, OnUpdateExport)
SX_ON_COMMAND_RANGE(kMapThemeFirst, kMapThemeLast, OnMapTheme)
SX_ON_UPDATE_RANGE(kMapThemeFirst, kMapThemeLast, OnUpdateMapTheme)
SX_ON_COMMAND(kNextMapTheme, OnNextMapTheme)
SX_ON_UPDATE(kNextMapTheme, OnUpdateMapTheme)
SX_ON_COMMAND(kFilePageSetup, OnPrintSetup)
SX_ON_UPDATE(kFilePageSetup, OnUpdatePrintSetup)
// The clipart pane's menu and the page list.
SX_ON_COMMAND(lmpopup::kClipartAddToTopic, OnClipart)
SX_ON_COMMAND(lmpopup::kClipartInsertPicture, OnClipart)
SX_ON_COMMAND(lmpopup::kClipartCopy, OnClipart)
SX_ON_UPDATE(lmpopup::kClipartAddToTopic, OnUpdateClipart)
SX_ON_UPDATE(lmpopup::kClipartInsertPicture, OnUpdateClipart)
SX_ON_UPDATE(lmpopup::kClipartCopy, OnUpdateClipart)
SX_ON_COMMAND_RANGE(kPagePrevious, kPageNext, OnPageStep)
SX_ON_UPDATE_RANGE(kPagePrevious, kPageNext, OnUpdatePageStep)
SX_ON_COMMAND(kPageNew, OnNewPage)
SX_ON_UPDATE(kPageNew, OnUpdateWithController)
SX_END_COMMAND_TABLE()

CLMFrameCommands::CLMFrameCommands(CChildFrame* frame) : frame_(frame) {
  // FocusIsMapView, OnDelete and OnEditText read the focus through this callable, so replacing it
  // changes what all three see. Note() does not go through it.
  focusWidget = [] { return QApplication::focusWidget(); };
  const QPalette palette = QApplication::palette();
  // Gives the plain colour commands something to apply before a colour has been picked: the
  // palette's text colour here and its base colour for the background.
  textColor_ = ToColorRef(palette.color(QPalette::WindowText));
  textBackColor_ = ToColorRef(palette.color(QPalette::Base));
}

// Most text handlers ask for the note first, so a non-null result keeps the command from the
// editor and the controller. OnNoteFontDialog and OnFormatText ask the editor first instead.
QTextEdit* CLMFrameCommands::Note() const {
  return FocusedNote();
}

// Looked up afresh on each call, since the editor comes and goes with in-place editing. Null means
// that no text is being edited.
ISXRichTextContol* CLMFrameCommands::Editor() const {
  return GetActiveTextEditor().control;
}

// Null without a frame or when the frame has no controller, so callers test it before use. A
// non-null result also proves that frame_ is set, and OnEditText and OnInsertPicture rely on that.
ILMViewController* CLMFrameCommands::Controller() const {
  return frame_ != nullptr ? frame_->GetController() : nullptr;
}

bool CLMFrameCommands::HasTarget() const {
  return Note() != nullptr || Editor() != nullptr || Controller() != nullptr;
}

namespace {
// The view itself counts as well as its descendants at any depth. A null focus or a null view
// gives false, so the callers can pass both unchecked.
bool Within(const QWidget* focus, const QWidget* view) {
  return focus != nullptr && view != nullptr && (focus == view || view->isAncestorOf(focus));
}
}  // namespace

bool CLMFrameCommands::FocusIsMapView() const {
  return frame_ != nullptr && Within(focusWidget(), frame_->GetMapView());
}

bool CLMFrameCommands::FocusIsOutline() const {
  return frame_ != nullptr && Within(focusWidget(), frame_->GetOutlineHost());
}

// ---- editing

namespace {
// How the controller answers an editing command when neither the note nor an in-place editor
// takes it.
enum class MapRule {
  kAsk,        // the controller's answer
  kAskInView,  // the controller's answer for the view that has the focus; else disabled
  kEnabled,    // whenever a page is shown
  kNone,       // never: the command is the editors' only
};
// An editing command on each of its three targets; a missing note action leaves the command
// disabled while the note has the focus.
struct EditCommand {
  // The key of the row: EditCommandOf returns the first row with a given id, so an id must appear
  // once.
  int32_t id;
  // May be null, and noteCan is then null as well; OnEdit and OnUpdateEdit test for it.
  void (*onNote)(QTextEdit&);
  bool (*noteCan)(QTextEdit&);
  // This and editorCan are called without a test, so every row has to supply both.
  void (*onEditor)(ISXRichTextContol&);
  bool (*editorCan)(ISXRichTextContol&);
  MapRule map;
};
// Each row keeps an action next to the test that enables it. The lambdas become plain function
// pointers, which works only as long as they capture nothing.
const EditCommand kEditCommands[] = {
    {kEditUndo, [](QTextEdit& n) { n.undo(); },
     [](QTextEdit& n) { return n.document()->isUndoAvailable(); },
     [](ISXRichTextContol& e) { e.Undo(); }, [](ISXRichTextContol& e) { return e.CanUndo(); },
     MapRule::kAsk},
    {kEditRedo, [](QTextEdit& n) { n.redo(); },
     [](QTextEdit& n) { return n.document()->isRedoAvailable(); },
     [](ISXRichTextContol& e) { e.Redo(); }, [](ISXRichTextContol& e) { return e.CanRedo(); },
     MapRule::kAsk},
    {kEditCut, [](QTextEdit& n) { n.cut(); },
     [](QTextEdit& n) { return n.textCursor().hasSelection(); },
     [](ISXRichTextContol& e) { e.Cut(); }, [](ISXRichTextContol& e) { return e.HasSelection(); },
     MapRule::kAsk},
    {kEditCopy, [](QTextEdit& n) { n.copy(); },
     [](QTextEdit& n) { return n.textCursor().hasSelection(); },
     [](ISXRichTextContol& e) { e.Copy(); }, [](ISXRichTextContol& e) { return e.HasSelection(); },
     MapRule::kAsk},
    {kEditPaste, [](QTextEdit& n) { n.paste(); }, [](QTextEdit& n) { return n.canPaste(); },
     [](ISXRichTextContol& e) { e.Paste(); }, [](ISXRichTextContol& e) { return e.CanPaste(); },
     MapRule::kAskInView},
    {kEditClear, nullptr, nullptr, [](ISXRichTextContol& e) { e.Clear(); },
     [](ISXRichTextContol&) { return true; }, MapRule::kNone},
    // The controller leaves relations and branch lines out of the selection.
    {kEditSelectAll, [](QTextEdit& n) { n.selectAll(); }, [](QTextEdit&) { return true; },
     [](ISXRichTextContol& e) { e.SelectAll(); }, [](ISXRichTextContol&) { return true; },
     MapRule::kEnabled},
};

// Null for an id that has no row; both callers then leave without acting on it.
const EditCommand* EditCommandOf(int32_t id) {
  for (const EditCommand& e : kEditCommands) {
    if (e.id == id) return &e;
  }
  return nullptr;
}
}  // namespace

// The target is settled before the row is asked for an action. kEditClear with a note in focus
// therefore does nothing, because its onNote is null, and does not fall through to the editor or
// the map.
void CLMFrameCommands::OnEdit(int32_t id) {
  const EditCommand* e = EditCommandOf(id);
  if (e == nullptr) return;
  if (QTextEdit* note = Note()) {
    if (e->onNote != nullptr) e->onNote(*note);
  } else if (ISXRichTextContol* editor = Editor()) {
    e->onEditor(*editor);
  } else if (ILMViewController* c = Controller(); c != nullptr && e->map != MapRule::kNone) {
    c->ExecuteMapCommand(id);  // undo and redo are the map document's
  }
}

// Picks the target in the same order as OnEdit. If the two orders differed, a command could be
// enabled for one target and then act on another.
void CLMFrameCommands::OnUpdateEdit(CSXCmdUI* ui) {
  const EditCommand* e = EditCommandOf(ui->GetId());
  if (e == nullptr) return;
  if (QTextEdit* note = Note()) {
    ui->Enable(e->noteCan != nullptr && e->noteCan(*note));
  } else if (ISXRichTextContol* editor = Editor()) {
    ui->Enable(e->editorCan(*editor));
  } else if (e->map == MapRule::kAsk ||
             (e->map == MapRule::kAskInView && (FocusIsMapView() || FocusIsOutline()))) {
    // OnUpdateAsk also covers the missing controller, so kAsk rows need no test here. Paste gets
    // this far only with the focus in the map or the outline.
    OnUpdateAsk(ui);
  } else {
    // Three cases end here: kEnabled, kNone, and kAskInView with the focus elsewhere. Only
    // kEnabled can come out true, so Select All is enabled with a page shown while Clear and an
    // unfocused Paste are disabled.
    ui->Enable(e->map == MapRule::kEnabled && Controller() != nullptr);
  }
}

void CLMFrameCommands::OnDelete(int32_t id) {
  // An edit field (a page name being typed) keeps its Del key.
  if (qobject_cast<QLineEdit*>(focusWidget()) != nullptr) return;
  // The id is passed on unchanged, so the controller can tell kEditDelete from kRemoveTopic
  // although both share this handler.
  if (ILMViewController* c = Controller()) c->ExecuteMapCommand(id);
}

void CLMFrameCommands::OnEditText() {
  ILMViewController* c = Controller();
  if (c == nullptr) return;
  QWidget* focus = focusWidget();
  // Works as a switch: with the focus already in a text widget, the command ends the edit instead
  // of starting one. A null focus fails both casts and goes on below.
  if (qobject_cast<CSXRichEditWnd*>(focus) != nullptr ||
      qobject_cast<QTextEdit*>(focus) != nullptr) {
    c->EndInPlaceEdit();
    return;
  }
  // The focus has to be moved before the tests below read it. A ratio of 0 sends it to the map and
  // 0.95 to the outline, while 0.5 leaves it where it is, so that the view the user was in
  // decides.
  const double ratio = frame_->GetSplitter()->GetRatio();
  if (ratio == 0.0) {
    frame_->GetMapView()->setFocus(Qt::OtherFocusReason);
  } else if (ratio > 0.9) {
    frame_->GetOutlineHost()->setFocus(Qt::OtherFocusReason);
  }
  // Exactly one view starts the edit, and if neither holds the focus nothing happens. The outline
  // has its own call because kEditText goes to the map.
  if (FocusIsMapView()) {
    c->ExecuteMapCommand(kEditText);
  } else if (FocusIsOutline()) {
    c->EditTopicTextInOutline();
  }
}

void CLMFrameCommands::OnUpdateEditText(CSXCmdUI* ui) {
  ILMViewController* c = Controller();
  ui->Enable(c != nullptr && c->CheckSelectionKinds(0));
}

// ---- forwarded commands

void CLMFrameCommands::OnForward(int32_t id) {
  if (ILMViewController* c = Controller()) c->ExecuteMapCommand(id);
}

// On a page, both enable and check are the controller's to set, and a rule of kAsk relies on it
// doing so.
void CLMFrameCommands::OnUpdateAsk(CSXCmdUI* ui) {
  if (ILMViewController* c = Controller()) {
    c->UpdateMapCommand(ui->GetId(), ui);
  } else {
    // The check is cleared together with the enable, so that a tick set for an earlier page does
    // not stay on a disabled entry.
    ui->Enable(false);
    ui->SetCheck(CSXCmdUI::kUnchecked);
  }
}

void CLMFrameCommands::OnUpdateWithController(CSXCmdUI* ui) {
  ui->Enable(Controller() != nullptr);
}

void CLMFrameCommands::OnUpdateSelectionKinds(CSXCmdUI* ui) {
  ILMViewController* c = Controller();
  ui->Enable(c != nullptr && c->CheckSelectionKinds(1));
}

// Bound to kFormatFill, kFormatFill2 and kShowLevelsButton. Their state still comes from the
// update rows in kForwarded, so they can look enabled although choosing them changes nothing.
void CLMFrameCommands::OnNoAction() {}

void CLMFrameCommands::OnUpdateAlways(CSXCmdUI* ui) {
  ui->Enable(true);
}

void CLMFrameCommands::OnExpandOrCollapse() {
  ILMViewController* c = Controller();
  if (c == nullptr) return;
  // Expand when something can be expanded, else collapse.
  CSXCmdUI expand(kLevelExpand);
  // The local CSXCmdUI is a probe: the controller answers into it as it would for a menu entry,
  // and no visible control is touched. The same answer thus drives the menu and this choice.
  c->UpdateMapCommand(kLevelExpand, &expand);
  if (expand.IsEnabled()) {
    c->ExecuteMapCommand(kLevelExpand);
    return;
  }
  CSXCmdUI collapse(kLevelCollapse);
  c->UpdateMapCommand(kLevelCollapse, &collapse);
  // Reached only when nothing can be expanded, so a partly collapsed selection is opened first and
  // folded by the next call. If neither is possible, nothing happens.
  if (collapse.IsEnabled()) c->ExecuteMapCommand(kLevelCollapse);
}

void CLMFrameCommands::OnShowPane(int32_t id) {
  // Every id but kFormatLine opens the hyperlink pane, so another command bound to this handler
  // needs a case of its own here.
  const int32_t pane = id == kFormatLine ? kLineFillPane : kHyperlinkPane;
  if (GetFrameHooks().showPane) GetFrameHooks().showPane(pane);
}

void CLMFrameCommands::OnOpenHyperlinks() {
  ILMViewController* c = Controller();
  if (c == nullptr) return;
  std::vector<SXString> links;
  for (SXString& link : c->GetSelectedHyperlinks()) {
    // Empty entries are dropped before counting, so the question below names the number of links
    // that would be opened.
    if (!link.empty()) links.push_back(std::move(link));
  }
  if (links.empty()) return;
  LMFrameHooks& hooks = GetFrameHooks();
  // A count equal to kLinksWithoutAsking still opens without a question. Above it, a missing
  // askYesNo hook is treated as a refusal, and so nothing opens.
  if (static_cast<int32_t>(links.size()) > kLinksWithoutAsking &&
      !(hooks.askYesNo && hooks.askYesNo(QStringLiteral("Open the %1 hyperlinks of the selected "
                                                        "topics?")
                                             .arg(links.size())))) {
    return;
  }
  if (!hooks.openLink) return;
  for (const SXString& link : links) hooks.openLink(link);
}

void CLMFrameCommands::OnInsertPicture() {
  ILMViewController* c = Controller();
  if (c == nullptr || !GetFrameHooks().askOpenFile) return;
  // The whole chosen path: nothing is resolved against the current folder.
  const QString path = GetFrameHooks().askOpenFile(
      QStringLiteral("Insert Picture"),
      QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.svg)"));
  // An empty path means that the dialog was cancelled.
  if (path.isEmpty()) return;
  c->InsertPictureFromFile(FromQString(path));
  if (frame_->GetMapView() != nullptr) frame_->GetMapView()->update();
}

void CLMFrameCommands::OnInsertPictureNothing() {
  // The menu entry names no file, so there is nothing to insert.
}

// ---- text formats

namespace {
// A text format read or set on the in-place editor when there is one, else on the controller.
template <class OnEditor, class OnController>
bool OnTarget(ISXRichTextContol* editor, ILMViewController* controller, OnEditor onEditor,
              OnController onController) {
  // An editor that is present has the last word: if it answers false, the controller is not tried.
  // This keeps a format meant for the text being edited from landing on the selected topics.
  if (editor != nullptr) return onEditor(*editor);
  return controller != nullptr && onController(*controller);
}
}  // namespace

// The name is read into a local and copied to face only on success, so the caller's value survives
// a failed read.
bool CLMFrameCommands::GetFontName(QString& face) {
  SXString name;
  if (!OnTarget(
          Editor(), Controller(), [&](ISXRichTextContol& e) { return e.GetFaceName(name); },
          [&](ILMViewController& c) { return c.GetSelectionFontName(name); })) {
    return false;
  }
  face = ToQString(name);
  return true;
}

// The size is in twips, twenty to a point, so 240 stands for 12 points.
bool CLMFrameCommands::GetFontSize(int32_t& twips) {
  return OnTarget(
      Editor(), Controller(), [&](ISXRichTextContol& e) { return e.GetFontSize(twips); },
      [&](ILMViewController& c) { return c.GetSelectionFontSize(twips); });
}

bool CLMFrameCommands::GetFontEffects(uint32_t& bits) {
  return OnTarget(
      Editor(), Controller(), [&](ISXRichTextContol& e) { return e.GetEffects(bits); },
      [&](ILMViewController& c) { return c.GetSelectionFontEffects(bits); });
}

bool CLMFrameCommands::SetFontName(const QString& face) {
  const SXString name = FromQString(face);
  return OnTarget(
      Editor(), Controller(), [&](ISXRichTextContol& e) { return e.SetFaceName(name); },
      [&](ILMViewController& c) { return c.SetSelectionFontName(name); });
}

bool CLMFrameCommands::SetFontSize(int32_t twips) {
  // Negative sizes are refused before any target is looked up; zero is passed on to the target.
  return twips >= 0 &&
         OnTarget(
             Editor(), Controller(), [&](ISXRichTextContol& e) { return e.SetFontSize(twips); },
             [&](ILMViewController& c) { return c.SetSelectionFontSize(twips); });
}

// Takes the full mask, not one effect, so a caller that wants to change a single effect must read
// the others first, as ToggleFontEffect does.
bool CLMFrameCommands::SetFontEffects(uint32_t bits) {
  return OnTarget(
      Editor(), Controller(), [&](ISXRichTextContol& e) { return e.SetEffects(bits); },
      [&](ILMViewController& c) { return c.SetSelectionFontEffects(bits); });
}

bool CLMFrameCommands::SetTextColor(uint32_t color) {
  return OnTarget(
      Editor(), Controller(), [&](ISXRichTextContol& e) { return e.SetTextColor(color); },
      [&](ILMViewController& c) { return c.SetSelectionTextColor(color); });
}

bool CLMFrameCommands::SetTextBackColor(uint32_t color) {
  return OnTarget(
      Editor(), Controller(), [&](ISXRichTextContol& e) { return e.SetBackColor(color); },
      [&](ILMViewController& c) { return c.SetSelectionTextBackColor(color); });
}

// The controller already speaks in the kAlignment values, while the editor reports a Qt block
// format that has to be converted.
bool CLMFrameCommands::GetAlignment(int32_t& alignment) {
  return OnTarget(
      Editor(), Controller(),
      [&](ISXRichTextContol& e) {
        QTextBlockFormat format;
        // alignment is left untouched on failure, so it means nothing unless the result is true.
        if (!e.GetParaFormat(format)) return false;
        alignment = AlignmentOf(format.alignment());
        return true;
      },
      [&](ILMViewController& c) { return c.GetSelectionAlignment(alignment); });
}

bool CLMFrameCommands::SetAlignment(int32_t alignment) {
  return OnTarget(
      Editor(), Controller(),
      [&](ISXRichTextContol& e) {
        QTextBlockFormat format;
        // Only the alignment is set in this fresh format, so it carries no indent, spacing or
        // other paragraph property along.
        format.setAlignment(QtAlignment(alignment));
        return e.SetParaFormat(format);
      },
      [&](ILMViewController& c) { return c.SetSelectionAlignment(alignment); });
}

// Gives -1 when nothing could be read, else 0 or 1. The value 2, for mixed text, comes only from a
// note.
int32_t CLMFrameCommands::GetFontEffectState(uint32_t bit) {
  if (QTextEdit* note = Note()) return NoteEffectState(note, bit);
  uint32_t bits = 0;
  if (!GetFontEffects(bits)) return -1;
  return (bits & bit) != 0 ? 1 : 0;
}

void CLMFrameCommands::ToggleFontEffect(uint32_t bit) {
  if (QTextEdit* note = Note()) {
    // The note's current effect is flipped over the whole selection.
    QTextCharFormat format;
    // The format at the cursor decides for the whole selection, so mixed text ends up uniform. If
    // the text at the cursor is bold, everything selected becomes normal, even when part of it was
    // normal before.
    SetEffect(format, bit, (EffectsOf(NoteFormat(note)) & bit) == 0);
    MergeIntoNote(note, format);
    return;
  }
  uint32_t bits = 0;
  // The exclusive or flips one bit and keeps the rest: toggling bold on bold italic text leaves
  // italic. When the effects cannot be read, nothing is set, since a guessed mask would wipe out
  // the others.
  if (GetFontEffects(bits)) SetFontEffects(bits ^ bit);
}

void CLMFrameCommands::ChooseFontName(const QString& face) {
  if (QTextEdit* note = Note()) {
    QTextCharFormat format;
    // The format holds the family alone, so size, colour and effects in the selection survive the
    // merge.
    format.setFontFamilies({face});
    MergeIntoNote(note, format);
    return;
  }
  SetFontName(face);
}

void CLMFrameCommands::ChooseFontSize(int32_t twips) {
  // Zero and negative values are no size, and both the note and the other targets are spared them.
  if (twips <= 0) return;
  if (QTextEdit* note = Note()) {
    QTextCharFormat format;
    // Qt wants points: 210 twips become 10.5, and dividing by 20.0 rather than 20 keeps the half.
    format.setFontPointSize(twips / 20.0);
    MergeIntoNote(note, format);
    return;
  }
  SetFontSize(twips);
}

void CLMFrameCommands::PickTextColor(uint32_t color) {
  // The colour must be stored before ApplyColor runs, because that reads the member. It stays
  // remembered even when no target takes it, so kTextColor applies it the next time.
  textColor_ = color;
  ApplyColor(false);
}

void CLMFrameCommands::PickTextBackColor(uint32_t color) {
  // OnTransparent comes through here too, so the base colour it picks becomes the remembered
  // background for kTextBackColor.
  textBackColor_ = color;
  ApplyColor(true);
}

// Returns an empty optional when the colour could not be read. Black is 0, so a plain number could
// not tell the two apart.
std::optional<uint32_t> CLMFrameCommands::ReadColor(bool back) {
  uint32_t color = 0;
  const bool read = OnTarget(
      Editor(), Controller(),
      [&](ISXRichTextContol& e) {
        // The editor reports its background as a signed value, which needs this detour before it
        // fits the unsigned colour used elsewhere.
        int32_t backColor = 0;
        if (!back) return e.GetTextColor(color);
        if (!e.GetBackColor(backColor)) return false;
        color = static_cast<uint32_t>(backColor);
        return true;
      },
      [&](ILMViewController& c) {
        return back ? c.GetSelectionTextBackColor(color) : c.GetSelectionTextColor(color);
      });
  return read ? std::optional<uint32_t>(color) : std::nullopt;
}

void CLMFrameCommands::OnFontStep(int32_t id) {
  const bool up = id == kFontLarger;
  if (QTextEdit* note = Note()) {
    // The size at the cursor stands for the whole selection. It is 0 when the format holds no size
    // in points, for instance a font given in pixels, and the widget's own font size is used then.
    const double points = NoteFormat(note).fontPointSize();
    const int32_t twips = lmformat::TwipsOfPoints(points > 0 ? points : note->font().pointSizeF());
    QTextCharFormat format;
    // One stepped size is merged over everything selected, so text of mixed sizes becomes one
    // size. The step is worked out in twips and turned back into points.
    format.setFontPointSize(lmformat::StepFontSize(twips, up) / 20.0);
    MergeIntoNote(note, format);
    return;
  }
  if (ISXRichTextContol* editor = Editor()) {
    int32_t twips = 0;
    if (editor->GetFontSize(twips)) editor->SetFontSize(lmformat::StepFontSize(twips, up));
  }
  // The controller decides whether the topic being edited takes the step again.
  if (ILMViewController* c = Controller()) c->StepSelectionFontSize(up);
}

void CLMFrameCommands::OnUpdateFontStep(CSXCmdUI* ui) {
  if (Note() != nullptr) {
    // In a note the command stays enabled at any size; the limits are checked for the editor and
    // the controller only.
    ui->Enable(true);
    return;
  }
  int32_t twips = 0;
  const bool read = GetFontSize(twips);
  // Each direction has its own limit, so at the largest size only the larger command is disabled.
  // If no size was read, the limits are not asked at all.
  ui->Enable(read && (ui->GetId() == kFontLarger ? lmformat::CanStepFontSizeUp(twips)
                                                 : lmformat::CanStepFontSizeDown(twips)));
}

namespace {
// Any id other than kBold and kItalic counts as underline, which holds because the table binds
// only the range from kBold to kUnderline.
uint32_t EffectOfCommand(int32_t id) {
  return id == kBold ? CLMFrameCommands::kEffectBold
                     : (id == kItalic ? CLMFrameCommands::kEffectItalic
                                      : CLMFrameCommands::kEffectUnderline);
}
// Any id other than left and centre counts as right, so a further alignment command would need its
// own case here.
int32_t AlignmentOfCommand(int32_t id) {
  return id == kAlignLeft ? CLMFrameCommands::kAlignmentLeft
                          : (id == kAlignCenter ? CLMFrameCommands::kAlignmentCenter
                                                : CLMFrameCommands::kAlignmentRight);
}
}  // namespace

void CLMFrameCommands::OnEffect(int32_t id) {
  ToggleFontEffect(EffectOfCommand(id));
}

void CLMFrameCommands::OnUpdateEffect(CSXCmdUI* ui) {
  const int32_t state = GetFontEffectState(EffectOfCommand(ui->GetId()));
  // The state number doubles as the check value, 2 being the mixed state, so the numbering of
  // NoteEffectState must match what SetCheck takes. When nothing was read, the check is left as it
  // was and the command is disabled.
  if (state >= 0) ui->SetCheck(state);
  ui->Enable(state >= 0);
}

void CLMFrameCommands::OnAlign(int32_t id) {
  const int32_t alignment = AlignmentOfCommand(id);
  if (QTextEdit* note = Note()) {
    note->setAlignment(QtAlignment(alignment));
    return;
  }
  SetAlignment(alignment);
}

void CLMFrameCommands::OnUpdateAlign(CSXCmdUI* ui) {
  int32_t alignment = 0;
  bool read = false;
  if (QTextEdit* note = Note()) {
    alignment = AlignmentOf(note->alignment());
    read = true;
  } else {
    read = GetAlignment(alignment);
  }
  ui->Enable(read);
  // read has to be tested together with the comparison: alignment starts at 0 and would otherwise
  // tick a button if one of the constants has that value.
  ui->SetCheck(read && alignment == AlignmentOfCommand(ui->GetId()) ? CSXCmdUI::kChecked
                                                                    : CSXCmdUI::kUnchecked);
}

// Works from the remembered colour and takes none as an argument, so the plain button and a fresh
// pick share one path.
void CLMFrameCommands::ApplyColor(bool back) {
  const uint32_t color = back ? textBackColor_ : textColor_;
  if (QTextEdit* note = Note()) {
    QTextCharFormat format;
    back ? format.setBackground(FromColorRef(color)) : format.setForeground(FromColorRef(color));
    MergeIntoNote(note, format);
    return;
  }
  back ? SetTextBackColor(color) : SetTextColor(color);
}

void CLMFrameCommands::OnApplyColor(int32_t id) {
  // Of the two ids bound here, kTextBackColor is the background and the other the text colour.
  ApplyColor(id == kTextBackColor);
}

void CLMFrameCommands::OnUpdateColor(CSXCmdUI* ui) {
  if (Note() != nullptr) {
    // The colour of the note's text is not read, so the button keeps the text it last had.
    ui->Enable(true);
    return;
  }
  // The button and its picker show the same colour, so either id of the pair selects the
  // background.
  const bool back = ui->GetId() == kTextBackColor || ui->GetId() == kTextBackColorPicker;
  // The colour travels to the button as decimal text in the packed form of ToColorRef: pure red is
  // "255", pure blue "16711680".
  const std::optional<uint32_t> color = ReadColor(back);
  ui->Enable(color.has_value());
  // The button shows the colour read (black when none could be read).
  ui->SetText(QString::number(color.value_or(0)).toStdU16String());
}

void CLMFrameCommands::OnMoreColors(int32_t id) {
  const bool text = id == kTextColorMore;
  // Fetched before the dialog opens, as the dialog can take the focus and Note() might then find
  // nothing. The last line gives the focus back, after a cancel too.
  QTextEdit* note = Note();
  if (!GetFrameHooks().askColor) return;
  const std::optional<uint32_t> chosen =
      GetFrameHooks().askColor(text ? textColor_ : textBackColor_);
  // A cancelled dialog leaves the remembered colour as it was. A chosen one is stored and applied
  // in the same call.
  if (chosen) text ? PickTextColor(*chosen) : PickTextBackColor(*chosen);
  if (note != nullptr) note->setFocus(Qt::OtherFocusReason);
}

void CLMFrameCommands::OnTransparent() {
  // The page's own colour behind the text, not an empty colour.
  PickTextBackColor(ToColorRef(QApplication::palette().color(QPalette::Base)));
}

void CLMFrameCommands::NoteFontDialog(QTextEdit* note) {
  if (GetFrameHooks().askFont) {
    // The dialog opens with the font seen at the cursor, including what the text inherits from the
    // note's default font.
    QFont initial = NoteFormat(note).font();
    if (const std::optional<QFont> chosen = GetFrameHooks().askFont(initial)) {
      QTextCharFormat format;
      // Copies only the properties that the chosen font marks as set, so the merge does not
      // overwrite others in the selection with defaults.
      format.setFont(*chosen, QTextCharFormat::FontPropertiesSpecifiedOnly);
      // Family and size are written outright, so they are applied even if the font does not mark
      // them as set.
      format.setFontFamilies({chosen->family()});
      // Sizes are held between 8 and 72 points: 96 becomes 72. A font sized in pixels reports -1
      // here and so ends up at 8.
      format.setFontPointSize(std::clamp(chosen->pointSizeF(), 8.0, 72.0));
      MergeIntoNote(note, format);
    }
  }
  // Runs on every path, so the user can go on typing after a choice, a cancel or a missing dialog.
  note->setFocus(Qt::OtherFocusReason);
}

void CLMFrameCommands::OnNoteFontDialog() {
  if (ISXRichTextContol* editor = Editor()) {
    editor->FontDialog();
    if (GetNoteTarget().editor) GetNoteTarget().editor->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (QTextEdit* note = Note()) NoteFontDialog(note);
}

// The editor and the note bring their own font dialogs. Only with neither of them does the dialog
// work on the selected topics, through the controller.
void CLMFrameCommands::OnFormatText() {
  if (ISXRichTextContol* editor = Editor()) {
    editor->FontDialog();
    return;
  }
  if (QTextEdit* note = Note()) {
    NoteFontDialog(note);
    return;
  }
  ILMViewController* c = Controller();
  if (c == nullptr || !GetFrameHooks().askFont) return;
  // These starting values stand in for whatever the three reads below cannot supply, as their
  // results are not tested: an empty face, size 0 and no effects.
  SXString face;
  int32_t twips = 0;
  uint32_t effects = 0;
  c->GetSelectionFontName(face);
  c->GetSelectionFontSize(twips);
  c->GetSelectionFontEffects(effects);
  QFont initial(ToQString(face));
  // Qt accepts only positive point sizes, so an unread size leaves the default size in the dialog.
  if (twips > 0) initial.setPointSizeF(twips / 20.0);
  initial.setBold(effects & kEffectBold);
  initial.setItalic(effects & kEffectItalic);
  initial.setUnderline(effects & kEffectUnderline);
  initial.setStrikeOut(effects & kEffectStrikeout);
  const std::optional<QFont> chosen = GetFrameHooks().askFont(initial);
  if (!chosen) return;
  // Only what changed is applied; a face differing in letter case counts as a change.
  const SXString newFace = FromQString(chosen->family());
  if (newFace != face) c->SetSelectionFontName(newFace);
  const int32_t newTwips = lmformat::TwipsOfPoints(std::clamp(chosen->pointSizeF(), 8.0, 72.0));
  // The clamp keeps the new size at 8 points or more, so it differs from an unread size of 0 and
  // is applied in that case.
  if (newTwips != twips) c->SetSelectionFontSize(newTwips);
  uint32_t newEffects = 0;
  if (chosen->bold()) newEffects |= kEffectBold;
  if (chosen->italic()) newEffects |= kEffectItalic;
  if (chosen->underline()) newEffects |= kEffectUnderline;
  if (chosen->strikeOut()) newEffects |= kEffectStrikeout;
  // The masks are compared and sent whole: adding italic to bold text sends bold and italic
  // together, not italic alone.
  if (newEffects != effects) c->SetSelectionFontEffects(newEffects);
}

void CLMFrameCommands::OnUpdateFontName(CSXCmdUI* ui) {
  if (QTextEdit* note = Note()) {
    ui->Enable(true);
    // Shows the family at the cursor, with the note's default font filled in where the text names
    // none.
    ui->SetText(FromQString(NoteFormat(note).font().family()));
    return;
  }
  QString face;
  const bool read = GetFontName(face);
  ui->Enable(read);
  if (read) ui->SetText(FromQString(face));
}

void CLMFrameCommands::OnUpdateFontSize(CSXCmdUI* ui) {
  if (QTextEdit* note = Note()) {
    ui->Enable(true);
    const double points = NoteFormat(note).fontPointSize();
    // The box is emptied when the text has no size in points. In the branch below, by contrast, a
    // failed read leaves the old text and only disables the box.
    ui->SetText(points > 0 ? FromQString(lmformat::FontSizeText(lmformat::TwipsOfPoints(points)))
                           : SXString());
    return;
  }
  int32_t twips = 0;
  const bool read = GetFontSize(twips);
  ui->Enable(read);
  if (read) ui->SetText(FromQString(lmformat::FontSizeText(twips)));
}

void CLMFrameCommands::OnThemeLoad() {
  ILMViewController* c = Controller();
  if (c == nullptr || !GetFrameHooks().askOpenFile) return;
  const QString path = GetFrameHooks().askOpenFile(QStringLiteral("Load Map Theme"),
                                                   QString::fromLatin1(kThemeFilter));
  if (path.isEmpty()) return;
  // Override cursors stack, so each set needs its restore; put any further early return before
  // this line. themeCommand_ is not touched, so the tick stays on the listed theme that was
  // applied last.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  c->LoadThemeFromFile(FromQString(path));
  QApplication::restoreOverrideCursor();
}

void CLMFrameCommands::OnThemeSave() {
  ILMViewController* c = Controller();
  if (c == nullptr || !GetFrameHooks().askSaveFile) return;
  const QString path = GetFrameHooks().askSaveFile(
      QStringLiteral("Save Map Theme"), QString::fromLatin1(kThemeFilter), QStringLiteral("ixsp"));
  if (!path.isEmpty()) c->SaveThemeAs(FromQString(path));
}

// ---- brainstorming

void CLMFrameCommands::OnBrainstorming() {
  CLMBrainStorm* form = frame_ != nullptr ? frame_->GetBrainStorm() : nullptr;
  if (form == nullptr) return;
  // The state is read only after the toggle, and that new state drives every step below.
  form->TogglePanel();
  const bool on = form->IsPanelShown();
  // While brainstorming the outline is folded away and the split cannot be dragged.
  frame_->GetSplitter()->SetLocked(on);
  if (GetFrameHooks().brainstormLayout) GetFrameHooks().brainstormLayout(on);
  if (on) form->FocusTheme();
  ILMViewController* c = Controller();
  if (c == nullptr) return;
  if (on) {
    c->PrepareBrainstorm();
    return;
  }
  // The session is ended first, so the zoom below is worked out for the map as it is without
  // brainstorming.
  c->EndBrainstorm();
  int32_t fit = c->ComputeFitZoom(ILMViewController::kWholeMap);
  // -1 means that no fitting zoom was found, and the current one is kept. Otherwise the map is
  // shrunk to fit but not enlarged: 60 stays 60, while 140 becomes 100.
  fit = fit == -1 ? frame_->GetZoom() : std::min(fit, 100);
  // The zoom comes before the scroll, because where the map lies in the view depends on it.
  frame_->SetZoom(fit, false);
  c->ScrollRegionIntoView(ILMViewController::kWholeMap);
}

void CLMFrameCommands::OnUpdateBrainstorming(CSXCmdUI* ui) {
  CLMBrainStorm* form = frame_ != nullptr ? frame_->GetBrainStorm() : nullptr;
  const bool on = form != nullptr && form->IsPanelShown();
  // A session that runs can always be ended.
  ui->Enable(on || Controller() != nullptr);
  ui->SetCheck(on ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
}

// ---- exports

void CLMFrameCommands::OnExportOutline(int32_t id) {
  CWLMDocument* doc = frame_ != nullptr ? frame_->GetDocument() : nullptr;
  if (doc == nullptr || !GetFrameHooks().askSaveFile) return;
  struct Export {
    int32_t id;
    ELMFileTypeCode code;
    const char* filter;
    const char* extension;
  };
  static constexpr Export kExports[] = {
      {kExportTextOutline, ELMFileTypeCode::kTextOutline, "Text Files (*.txt)", "txt"},
      {kExportRtfOutline, ELMFileTypeCode::kRtfOutline, "Rich Text Format (*.rtf)", "rtf"},
      {kExportOpml, ELMFileTypeCode::kOpml, "OPML Files (*.opml)", "opml"},
  };
  const Export* e = nullptr;
  for (const Export& row : kExports) {
    if (row.id == id) e = &row;
  }
  // An id without a row in kExports stops here, before any dialog is shown.
  if (e == nullptr) return;
  QString path = GetFrameHooks().askSaveFile(
      QStringLiteral("Export"), QString::fromLatin1(e->filter), QString::fromLatin1(e->extension));
  if (path.isEmpty()) return;
  // The extension is compared in lower case; a name without it gets it.
  if (LMExtensionOf(path) != QLatin1String(e->extension)) {
    // "notes.TXT" is kept as it is and "notes" becomes "notes.txt". A different extension is not
    // replaced, so "notes.md" becomes "notes.md.txt".
    path += QLatin1Char('.') + QString::fromLatin1(e->extension);
  }
  // OnSaveDocument is given a path but no format, so the format has to be set on the document for
  // the length of this one save. It is put back whatever the outcome, or the next ordinary save
  // would write the export format.
  const ELMFileTypeCode previous = doc->GetFileType();
  doc->SetFileType(e->code);
  doc->OnSaveDocument(path);
  doc->SetFileType(previous);
}

void CLMFrameCommands::OnUpdateExport(CSXCmdUI* ui) {
  // Any id other than the two outlines is taken as OPML, which fits the three ids bound to this
  // handler.
  const ELMFileTypeCode code = ui->GetId() == kExportTextOutline  ? ELMFileTypeCode::kTextOutline
                               : ui->GetId() == kExportRtfOutline ? ELMFileTypeCode::kRtfOutline
                                                                  : ELMFileTypeCode::kOpml;
  // Only a format whose writer is built is offered.
  ui->Enable(Controller() != nullptr && LMHasWriter(code));
}

// ---- map themes

namespace {
// Gives 0 without an application object, which disables the theme commands and makes
// OnNextMapTheme return.
int32_t ThemeCount() {
  CLMApplication* app = GetLMApplication();
  return app != nullptr ? static_cast<int32_t>(app->GetThemes().size()) : 0;
}
}  // namespace

void CLMFrameCommands::OnMapTheme(int32_t id) {
  ApplyTheme(id);
}

void CLMFrameCommands::OnNextMapTheme() {
  const int32_t count = ThemeCount();
  if (count == 0) return;
  // The search starts from the theme applied last, and ApplyTheme updates themeCommand_ on
  // success, so repeated calls move on through the list.
  ApplyTheme(lmformat::NextThemeCommand(themeCommand_, count));
}

void CLMFrameCommands::ApplyTheme(int32_t id) {
  CWLMDocument* doc = frame_ != nullptr ? frame_->GetDocument() : nullptr;
  CLMDocument* map = doc != nullptr ? doc->GetLMDocument() : nullptr;
  CLMApplication* app = GetLMApplication();
  // Ids past the theme list name no theme and do nothing.
  const std::optional<int32_t> index = lmformat::ThemeIndexOfCommand(id, ThemeCount());
  // Every test, and the load below, comes before the wait cursor and the undo step. A return after
  // those two have begun would leave them open.
  if (map == nullptr || app == nullptr || !index || map->GetStylePresets() == nullptr) return;
  // The theme becomes a preset of this document, and the pages below are given its index. -1 means
  // that the file could not be loaded; the pages and the tick then stay as they were.
  const int32_t preset = map->GetStylePresets()->LoadThemeFile(app->GetThemes()[*index].path);
  if (preset == -1) return;
  CLMViewManager* views = CLMViewManager::Of(*map);
  CSXStateUndoManager* undo = map->GetStateUndoManager();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Every page takes the theme, undone as one step.
  if (undo != nullptr) undo->BeginCommand(0);
  if (views != nullptr) {
    for (int32_t pageId : views->GetPageIds()) {
      // Pages are visited by id, and one that has no controller is passed over.
      if (CLMIdeoraViewController* c = views->GetController(pageId)) c->ApplyTheme(preset);
    }
  }
  if (undo != nullptr) undo->EndCommand();
  QApplication::restoreOverrideCursor();
  // Recorded only after the theme was applied, since this value sets both the tick in the menu and
  // the starting point of OnNextMapTheme.
  themeCommand_ = id;
}

void CLMFrameCommands::OnUpdateMapTheme(CSXCmdUI* ui) {
  const bool listed = ui->GetId() == kNextMapTheme
                          ? ThemeCount() > 0
                          : lmformat::ThemeIndexOfCommand(ui->GetId(), ThemeCount()).has_value();
  ui->Enable(Controller() != nullptr && listed);
  // The next-theme command is an action, not a choice, so its check is left alone.
  if (ui->GetId() != kNextMapTheme) {
    ui->SetCheck(ui->GetId() == themeCommand_ ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
  }
}

// ---- print set-up

void CLMFrameCommands::OnPrintSetup() {
  CWLMDocument* doc = frame_ != nullptr ? frame_->GetDocument() : nullptr;
  CLMDocument* map = doc != nullptr ? doc->GetLMDocument() : nullptr;
  CSXKernel* kernel = map != nullptr ? map->GetKernel() : nullptr;
  CSXKernelProperty* properties =
      kernel != nullptr ? GetKernelProperties(*kernel->GetObjectManager()) : nullptr;
  // Finding the properties also proves that kernel is not null, which is why it is used below
  // without another test.
  if (properties == nullptr || !GetFrameHooks().askPageSetup) return;
  const std::optional<bool> landscape =
      GetFrameHooks().askPageSetup(properties->GetBool(kPropLandscape, false));
  // An empty optional means cancelled, while false is a real answer, portrait. The two must not be
  // confused, or cancelling would turn the page.
  if (!landscape) return;
  // The write is enclosed in a kernel change, and it opens only once there is something to store,
  // so a cancel causes none.
  kernel->BeginChange();
  properties->SetBool(kPropLandscape, *landscape);
  kernel->EndChange();
}

void CLMFrameCommands::OnUpdatePrintSetup(CSXCmdUI* ui) {
  ui->Enable(frame_ != nullptr && frame_->GetDocument() != nullptr);
}

// ---- the clipart pane's menu and the page list

namespace {
// -1 stands for no picture, whether none is chosen or the hook is not set.
int32_t ClipartPicture() {
  const LMFrameHooks& hooks = GetFrameHooks();
  return hooks.clipartPicture ? hooks.clipartPicture() : -1;
}

// Null for a negative index or a missing hook, so the result of ClipartPicture can be passed
// straight in.
ISXPicture* ClipartImage(int32_t index) {
  const LMFrameHooks& hooks = GetFrameHooks();
  return index >= 0 && hooks.clipartImage ? hooks.clipartImage(index) : nullptr;
}

// The index and the picture itself, so that the map and other programs can both paste it.
void CopyClipart(int32_t index) {
  ISXClipboardController* clipboard = GetClipboardController();
  // If the clipboard cannot be opened, the function leaves before CloseClip, which must only
  // follow a successful open.
  if (clipboard == nullptr || !clipboard->OpenClip(false)) return;
  // The index is stored as the raw bytes of an int32_t, so whoever pastes it must read the same
  // type.
  clipboard->SetFormatData(LMClipboardFormat(ELMClipboardFormat::kClipart), &index, sizeof index);
  // The cast yields null for a missing picture as well as for one of another kind. In both cases
  // the index alone is copied.
  auto* bitmap = dynamic_cast<TKBMContext*>(ClipartImage(index));
  if (bitmap != nullptr && !bitmap->IsEmpty()) clipboard->SetClipImage(*bitmap);
  clipboard->CloseClip();
}
}  // namespace

void CLMFrameCommands::OnClipart(int32_t id) {
  const int32_t index = ClipartPicture();
  if (index < 0) return;
  ILMViewController* c = Controller();
  // Copying is tested first because it needs no page; the other two commands do and stop without a
  // controller.
  if (id == lmpopup::kClipartCopy) {
    CopyClipart(index);
  } else if (c == nullptr) {
    return;
  } else if (id == lmpopup::kClipartAddToTopic) {
    // A topic is given the picture by its index, while inserting needs the picture object itself.
    c->SetSelectionPicture(index);
  } else if (ISXPicture* picture = ClipartImage(index)) {
    c->InsertPicture(picture);
  }
}

void CLMFrameCommands::OnUpdateClipart(CSXCmdUI* ui) {
  const int32_t index = ClipartPicture();
  ILMViewController* c = Controller();
  // For kClipartCopy this is the whole condition. The other two commands narrow it, in line with
  // what OnClipart needs to carry them out.
  bool enabled = index >= 0;
  if (ui->GetId() == lmpopup::kClipartAddToTopic) {
    enabled = enabled && c != nullptr && c->SelectionHasTopic();
  } else if (ui->GetId() == lmpopup::kClipartInsertPicture) {
    enabled = enabled && c != nullptr && ClipartImage(index) != nullptr;
  }
  ui->Enable(enabled);
}

int32_t CLMFrameCommands::PageStepTarget(int32_t id) {
  const LMFrameHooks& hooks = GetFrameHooks();
  // pageListSelect is not called here, but OnPageStep calls it without a test whenever the result
  // is not -1, so it has to be checked in this place.
  if (!hooks.pageListCurrent || !hooks.pageListCount || !hooks.pageListSelect) return -1;
  const int32_t current = hooks.pageListCurrent();
  if (current < 0) return -1;
  const int32_t target = id == kPageNext ? current + 1 : current - 1;
  // With three pages and the last one, index 2, shown, next would give 3 and becomes -1; so does
  // previous from index 0.
  return target >= 0 && target < hooks.pageListCount() ? target : -1;
}

void CLMFrameCommands::OnPageStep(int32_t id) {
  // The first page has no previous and the last no next.
  const int32_t target = PageStepTarget(id);
  if (target >= 0) GetFrameHooks().pageListSelect(target);
}

void CLMFrameCommands::OnNewPage() {
  CWLMDocument* wrapper = frame_ != nullptr ? frame_->GetDocument() : nullptr;
  CLMDocument* doc = wrapper != nullptr ? wrapper->GetLMDocument() : nullptr;
  CSXStateUndoManager* undo = doc != nullptr ? doc->GetStateUndoManager() : nullptr;
  // Tested before the undo step opens, so that each BeginCommand below meets its EndCommand.
  if (Controller() == nullptr || undo == nullptr) return;
  // One undo step takes the page away again.
  undo->BeginCommand(0);
  ILPProject* page = doc->AddPage();
  if (page != nullptr) {
    CLPProjectManager* pages =
        GetManagerAs<CLPProjectManager>(*doc->GetKernel()->GetObjectManager(), ll_LPProjectManager);
    doc->GetKernel()->BeginChange();
    // The number is the manager's count at this moment, after AddPage has run: a count of 3 gives
    // "Page3". Naming happens inside the undo step, so undoing does not leave a separate rename
    // behind.
    page->SetName(u"Page" + SXFromUtf8(std::to_string(pages->GetListCount())));
    doc->GetKernel()->EndChange();
  }
  // Also reached when no page could be made, since the step was already opened.
  undo->EndCommand();
  LMFrameHooks& hooks = GetFrameHooks();
  if (page != nullptr && hooks.pageListCount && hooks.pageListSelect) {
    // The list does not hold the new page yet: its count is the new page's index.
    hooks.pageListSelect(hooks.pageListCount());
  }
}

void CLMFrameCommands::OnUpdatePageStep(CSXCmdUI* ui) {
  // Uses the same target calculation as OnPageStep, so the button is disabled exactly where a step
  // would lead nowhere, and also when no page is shown.
  ui->Enable(Controller() != nullptr && PageStepTarget(ui->GetId()) >= 0);
}
