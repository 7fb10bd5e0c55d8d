/*
 * Drives command ids through a CLMCommandRouter whose responders are the frame's commands, the
 * frame, the document and the app, and checks both the state Update returns and what Execute sets
 * off. A fake controller and a fake in-place editor log the calls that reach them, while frame
 * hooks stand in for dialogs, panes, the page list and the clipart manager. The FrameCommands
 * fixture resets the note target, the active editor and the hooks around each case, because these
 * live outside the fixture. Editing and format commands look for their target in a fixed order:
 * the focused note, then the in-place editor, then the bound controller. A case therefore sets up
 * those targets from the last to the first and checks that the ones behind stay silent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/CLMCommandRouter.h"
#include "shell/commands/CLMFrameCommands.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/commands/LMNoteTarget.h"
#include "shell/document/CWLMDocument.h"
#include "shell/panes/CLMPopupMenus.h"
#include "shell/platform/CChildFrame.h"
#include "tests/shell/ShellTestSupport.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"
#include "view/text/ISXRichTextContol.h"

namespace {
using namespace lmcmd;
using ideora::test::RecordingController;

// Records the text-format calls of the window and answers reads from its fields.
class FormatController : public RecordingController {
 public:
  // One ordered log for the setters, so a case can compare kind, value and order of calls at once.
  // The setters do not write back to the fields below: after an effects call the getter still
  // returns the old effects until the case changes them.
  std::vector<std::string> calls;
  SXString face = u"Arial";
  int32_t twips = 240;
  uint32_t effects = 0;
  uint32_t color = 0x0000FF;
  int32_t alignment = 1;
  // False makes the format getters below fail, as when the selection has no readable format.
  bool readable = true;
  // The answer to CheckSelectionKinds whatever kinds are asked for, so it switches the selection
  // rules on or off as a whole.
  bool selectionKinds = true;
  std::vector<SXString> links;
  // Kept apart from calls, so inserting a picture from a file does not show up in the format log.
  std::vector<SXString> pictures;

  bool CheckSelectionKinds(int32_t) override { return selectionKinds; }
  // The comma expression assigns and yields true. With readable false the && stops before it, so
  // the getter fails and the caller's variable keeps its old value; the getters below work the
  // same way.
  bool GetSelectionFontName(SXString& f) override { return readable && (f = face, true); }
  bool GetSelectionFontSize(int32_t& t) override { return readable && (t = twips, true); }
  bool GetSelectionFontEffects(uint32_t& b) override { return readable && (b = effects, true); }
  bool GetSelectionTextColor(uint32_t& c) override { return readable && (c = color, true); }
  bool GetSelectionTextBackColor(uint32_t& c) override { return readable && (c = color, true); }
  bool GetSelectionAlignment(int32_t& a) override { return readable && (a = alignment, true); }
  bool SetSelectionFontName(const SXString& f) override {
    calls.push_back("face " + SXToUtf8(f));
    return true;
  }
  bool SetSelectionFontSize(int32_t t) override {
    calls.push_back("size " + std::to_string(t));
    return true;
  }
  bool SetSelectionFontEffects(uint32_t b) override {
    calls.push_back("effects " + std::to_string(b));
    return true;
  }
  bool SetSelectionTextColor(uint32_t c) override {
    calls.push_back("color " + std::to_string(c));
    return true;
  }
  bool SetSelectionTextBackColor(uint32_t c) override {
    calls.push_back("back " + std::to_string(c));
    return true;
  }
  bool SetSelectionAlignment(int32_t a) override {
    calls.push_back("align " + std::to_string(a));
    return true;
  }
  bool StepSelectionFontSize(bool up) override {
    calls.push_back(up ? "step up" : "step down");
    return true;
  }
  bool LoadThemeFromFile(const SXString& p) override {
    calls.push_back("load " + SXToUtf8(p));
    return true;
  }
  bool SaveThemeAs(const SXString& p) override {
    calls.push_back("save " + SXToUtf8(p));
    return true;
  }
  void EndInPlaceEdit() override { calls.push_back("end edit"); }
  void EditTopicTextInOutline() override { calls.push_back("edit in outline"); }
  std::vector<SXString> GetSelectedHyperlinks() override { return links; }
  void InsertPictureFromFile(const SXString& p) override { pictures.push_back(p); }
  bool hasTopic = true;
  bool SelectionHasTopic() override { return hasTopic; }
  // Logs and succeeds only with a topic selected, so a missing log entry means either that no call
  // came or that it was refused.
  bool SetSelectionPicture(int32_t index) override {
    if (hasTopic) calls.push_back("picture " + std::to_string(index));
    return hasTopic;
  }
  bool InsertPicture(ISXPicture* picture) override {
    // Logs a null picture under another name, so a case expecting "insert" fails if the command
    // passes nothing on.
    calls.push_back(picture != nullptr ? "insert" : "insert nothing");
    return true;
  }
};

// The in-place editor of a topic's text: records what reaches it.
class RecordingEditor : public ISXRichTextContol {
 public:
  // Separate from the controller's log, so a case can tell which of the two a command reached.
  std::vector<std::string> calls;
  // In twips, twenty to the point: 220 is 11 points, and one step up is expected to arrive as 240,
  // or 12 points.
  int32_t twips = 220;
  // Bit 1 is bold here, so pressing Bold is expected to arrive as effects 0.
  uint32_t effects = 1;

  bool CanUndo() override { return true; }
  // Undo is possible and redo is not, which lets a case see that the state came from this editor
  // and not from the controller.
  bool CanRedo() override { return false; }
  bool Undo() override { return Note("undo"); }
  bool Redo() override { return Note("redo"); }
  bool HasSelection() override { return true; }
  bool CanPaste() override { return true; }
  void Clear() override { Note("clear"); }
  void Copy() override { Note("copy"); }
  void Cut() override { Note("cut"); }
  void Paste() override { Note("paste"); }
  bool GetCharFormat(QTextCharFormat&, int32_t) override { return true; }
  bool SetCharFormat(const QTextCharFormat&, int32_t) override { return true; }
  // Reports right alignment even after SetParaFormat, which only logs. A check of the alignment
  // buttons therefore sees Right pressed whatever was set before.
  bool GetParaFormat(QTextBlockFormat& f) override {
    f.setAlignment(Qt::AlignRight);
    return true;
  }
  bool SetParaFormat(const QTextBlockFormat& f) override {
    return Note("para " + std::to_string(static_cast<int>(f.alignment())));
  }
  bool SetFaceName(SXStringView f) override { return Note("face " + SXToUtf8(f)); }
  bool GetFaceName(SXString& f) override {
    f = u"Serif";
    return true;
  }
  bool SetFontSize(int32_t t) override { return Note("size " + std::to_string(t)); }
  bool GetFontSize(int32_t& t) override {
    t = twips;
    return true;
  }
  bool SetEffects(uint32_t b) override { return Note("effects " + std::to_string(b)); }
  bool GetEffects(uint32_t& b) override {
    b = effects;
    return true;
  }
  bool SetTextColor(uint32_t c) override { return Note("color " + std::to_string(c)); }
  bool GetTextColor(uint32_t& c) override {
    c = 7;
    return true;
  }
  bool SetBackColor(uint32_t c) override { return Note("back " + std::to_string(c)); }
  bool GetBackColor(int32_t& c) override {
    c = 9;
    return true;
  }
  bool FontDialog() override { return Note("font dialog"); }
  bool SelectAll() override { return Note("select all"); }

 private:
  // Returns true so that a setter can log and report success in one expression.
  bool Note(const std::string& call) {
    calls.push_back(call);
    return true;
  }
};

// Builds a real document and frame around the fakes. The note target, the active editor and the
// hooks are reached through global accessors, so both SetUp and TearDown reset them; otherwise one
// case would leak its targets into the next.
class FrameCommands : public testing::Test {
 protected:
  void SetUp() override {
    LMDocumentStartup();
    // Must come before the hooks are filled in below, since it would otherwise drop them.
    LMResetFrameHooks();
    GetNoteTarget() = LMNoteTarget{};
    GetActiveTextEditor().control = nullptr;
    doc_ = manager_.NewDocument();
    ASSERT_NE(doc_, nullptr);
    frame_ = std::make_unique<CChildFrame>(doc_, 2);
    frame_->resize(600, 400);
    // Commands ask this function for the focus, so a case picks the focused widget by setting
    // focus_ and needs no shown window. It reads focus_ at the time of the call, and null means
    // that nothing has the focus.
    frame_->Commands()->focusWidget = [this] { return focus_; };
    // No dialog may open in a test: each is cancelled unless a case answers it.
    LMFrameHooks& hooks = GetFrameHooks();
    // Pane ids are only recorded; no pane opens.
    hooks.showPane = [this](int32_t pane) { panes_.push_back(pane); };
    // An empty optional or an empty string is the cancelled answer, so a command that asks must
    // then change nothing. The rows of kRows that expect no effect from Format Text, the theme
    // files and Insert Picture rely on this.
    hooks.askColor = [](uint32_t) { return std::optional<uint32_t>(); };
    hooks.askFont = [](const QFont&) { return std::optional<QFont>(); };
    hooks.askOpenFile = [](const QString&, const QString&) { return QString(); };
    hooks.askSaveFile = [](const QString&, const QString&, const QString&) { return QString(); };
    hooks.askYesNo = [](const QString&) { return false; };
    hooks.openLink = [](const SXString&) { return false; };
    hooks.askPageSetup = [](bool) { return std::optional<bool>(); };
  }
  void TearDown() override {
    GetNoteTarget() = LMNoteTarget{};
    // The editor a case put here was a local of its body and is already destroyed, so the pointer
    // must not outlive the case.
    GetActiveTextEditor().control = nullptr;
    LMResetFrameHooks();
  }
  void Bind(ILMViewController* controller) {
    // Only the controller is given; the other three arguments stay null because the commands under
    // test work through the controller.
    frame_->BindPage(nullptr, nullptr, controller, nullptr);
  }
  void FocusNote() {
    // Both fields are set together: the editor says where the text is, hasFocus that it comes
    // before the in-place editor and the controller.
    GetNoteTarget().editor = &note_;
    GetNoteTarget().hasFocus = true;
  }

  // Declared before manager_ and app_, which take its address. Members are built in this order and
  // destroyed in reverse, so the prompts outlive both, and the frame goes before the manager its
  // document came from.
  ideora::test::ScriptedPrompts prompts_;
  CWLMDocumentManager manager_{&prompts_};
  CQVIdeoraApp app_{&manager_, &prompts_, LMShellPreferences{}};
  CWLMDocument* doc_ = nullptr;
  std::unique_ptr<CChildFrame> frame_;
  // Null until a case sets it, which leaves paste disabled with only a controller bound.
  QWidget* focus_ = nullptr;
  QTextEdit note_;
  std::vector<int32_t> panes_;
  // The chain is a function and not a list because router_ is built before SetUp creates the frame
  // and the document; called then, it would go through a null frame_. The order is from the
  // innermost responder outwards.
  CLMCommandRouter router_{[this] {
    return std::vector<CSXResponder*>{frame_->Commands(), frame_.get(), doc_, &app_};
  }};
};

// How the window decides a forwarded command's state with a controller bound.
enum Rule {
  kAsk,             // the controller's answer for the id (enable and check)
  kWithController,  // enabled whenever a page is shown
  kSelection,       // the selection holds topics or relations
};
// What executing it does: the id reaches the controller, another id does, or a pane shows.
struct Row {
  // The same id is used for the query and for the execution; only what arrives in the end may
  // differ.
  int32_t id;
  Rule rule;
  int32_t executes;  // the id the controller receives; 0 nothing; negative: the pane shown
};
// Most rows pass their own id on. Two kinds differ: kTopicExpandCollapse reaches the controller as
// kLevelExpand, and -4006 means that pane 4006 is shown and no id is sent. A 0 says that no id
// reaches the controller, though the command may still ask through a hook.
const Row kRows[] = {
    {kTopicAdd, kWithController, kTopicAdd},
    {kTopicAddSub, kWithController, kTopicAddSub},
    {kInsertCallout, kAsk, kInsertCallout},
    {kInsertFloatingTopic, kWithController, kInsertFloatingTopic},
    {kTopicDetach, kAsk, kTopicDetach},
    {kTopicRemoveSymbols, kAsk, kTopicRemoveSymbols},
    {kTopicRemovePicture, kAsk, kTopicRemovePicture},
    {kDetachConnectedObject, kAsk, kDetachConnectedObject},
    {kTopicIndent, kAsk, kTopicIndent},
    {kTopicOutdent, kAsk, kTopicOutdent},
    {kTopicMoveNext, kAsk, kTopicMoveNext},
    {kTopicMovePrevious, kAsk, kTopicMovePrevious},
    {kSelectionForward, kWithController, kSelectionForward},
    {kSelectionBack, kWithController, kSelectionBack},
    {32899, kAsk, 32899},
    {32900, kAsk, 32900},
    {32901, kAsk, 32901},
    {32902, kAsk, 32902},
    {32903, kAsk, 32903},
    {32904, kAsk, 32904},
    {kAutoNumeration, kAsk, kAutoNumeration},
    {33162, kAsk, 33162},
    {33163, kAsk, 33163},
    {33164, kAsk, 33164},
    {33165, kAsk, 33165},
    {33166, kAsk, 33166},
    {33167, kAsk, 33167},
    {kTopicExpandCollapse, kWithController, kLevelExpand},
    {kFormatTopics, kAsk, kFormatTopics},
    {kResetLevelStyle, kWithController, kResetLevelStyle},
    {kResetMapStyle, kWithController, kResetMapStyle},
    {33111, kAsk, 33111},
    {33114, kAsk, 33114},
    {33115, kAsk, 33115},
    {33119, kAsk, 33119},
    {kTextNoteDelete, kAsk, kTextNoteDelete},
    {kSpelling, kWithController, kSpelling},
    {kSendToBack, kWithController, kSendToBack},
    {kSendBackward, kWithController, kSendBackward},
    {kBringToFront, kWithController, kBringToFront},
    {kBringForward, kWithController, kBringForward},
    {kInsertHyperlink, kSelection, -4006},
    {kHyperlinkEdit, kSelection, -4006},
    {kHyperlinkRemove, kSelection, kHyperlinkRemove},
    {kFormatFill, kSelection, 0},
    {kFormatFill2, kSelection, 0},
    {kTopicsToPages, kAsk, kTopicsToPages},
    {kEditFind, kWithController, kEditFind},
    {kUserDictionary, kWithController, kUserDictionary},
    {kDocumentProperties, kWithController, kDocumentProperties},
    {kFormatBackground, kWithController, kFormatBackground},
    {kFormatBackgroundHidden, kWithController, kFormatBackgroundHidden},
    {kSortTopics, kWithController, kSortTopics},
    {kExportGraphic, kWithController, kExportGraphic},
    {kTaskInfoDelete, kAsk, kTaskInfoDelete},
    {kTaskInfoDeleteContext, kAsk, kTaskInfoDeleteContext},
    {kEditCut, kAsk, kEditCut},
    {kEditCopy, kAsk, kEditCopy},
    {kEditDelete, kAsk, kEditDelete},
    {kRemoveTopic, kAsk, kRemoveTopic},
    {kEditSelectAll, kWithController, kEditSelectAll},
    {kFormatText, kSelection, 0},
    {kThemeLoad, kWithController, 0},
    {kThemeSave, kWithController, 0},
    {kInsertPicture, kWithController, 0},
    // States the window answers for entries the main frame carries out.
    {kNoteAdd, kAsk, 0},
    {kNoteEdit, kAsk, 0},
    {kTaskInfoAdd, kAsk, 0},
    {kTaskInfoEdit, kAsk, 0},
    {kTaskInfoEditContext, kAsk, 0},
};

// Entries that stay enabled with no page: the toolbar drop-downs, the pane and the colour
// dialog entries, which need no map.
const int32_t kAlwaysEnabled[] = {kShowLevelsButton,  kExportWebButton, kArrangeButton,
                                  kOrderingButton,    kFormatLine,      kTextColorMore,
                                  kTextBackColorMore, kTransparent};
}  // namespace

// No Bind call is made, so the frame has no controller. Execute is run on the disabled ids as
// well, because a shortcut or a stale button could still send one.
TEST_F(FrameCommands, WithoutAControllerEveryMapCommandIsDisabledAndUnchecked) {
  std::vector<int32_t> ids;
  for (const Row& row : kRows) ids.push_back(row.id);
  // These ids have no row in kRows, so they are added here to be held to the same state without a
  // controller.
  for (int32_t id : {kEditUndo,
                     kEditRedo,
                     kEditPaste,
                     kEditClear,
                     kEditText,
                     kFontLarger,
                     kFontSmaller,
                     kBold,
                     kItalic,
                     kUnderline,
                     kAlignLeft,
                     kAlignCenter,
                     kAlignRight,
                     kTextColor,
                     kTextBackColor,
                     kTextColorPicker,
                     kTextBackColorPicker,
                     kFontNameBox,
                     kFontSizeBox,
                     kHyperlinkOpen,
                     lmpopup::kClipartAddToTopic,
                     lmpopup::kClipartInsertPicture,
                     lmpopup::kClipartCopy,
                     kPagePrevious,
                     kPageNext}) {
    ids.push_back(id);
  }
  for (int32_t id : ids) {
    // The state is read before the command runs, so an effect of Execute cannot colour the answer
    // for the same id.
    const LMCommandState s = router_.Update(id);
    EXPECT_FALSE(s.enabled) << id;
    EXPECT_EQ(s.check, CSXCmdUI::kUnchecked) << id;
    // Running one does nothing, and nothing breaks.
    router_.Execute(id);
  }
  // The hyperlink entries show their pane, which needs no map.
  EXPECT_EQ(panes_, std::vector<int32_t>({4006, 4006}));
  // Still without a controller, so what is enabled here cannot come from a page.
  for (int32_t id : kAlwaysEnabled) EXPECT_TRUE(router_.Update(id).enabled) << id;
}

// Each row goes through two rounds. First the controller refuses and checks the id and the
// selection holds nothing, which separates the three rules; then everything is allowed, and the
// row must be enabled and have its listed effect.
TEST_F(FrameCommands, EveryForwardedCommandReachesTheControllerAndItsRuleDecides) {
  FormatController c;
  Bind(&c);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.id);
    // The controller's answer decides only the asked rows.
    c.disabled = {row.id};
    // Checked together with disabled: a kAsk row must show both answers, and the other rows must
    // show neither.
    c.checked = {row.id};
    c.selectionKinds = false;
    LMCommandState s = router_.Update(row.id);
    if (row.rule == kAsk) {
      EXPECT_FALSE(s.enabled);
      EXPECT_EQ(s.check, CSXCmdUI::kChecked);
    } else {
      // With no matching selection a kWithController row stays enabled although the controller
      // refuses the id, while a kSelection row is disabled.
      EXPECT_EQ(s.enabled, row.rule == kWithController);
      EXPECT_EQ(s.check, CSXCmdUI::kUnchecked);
    }
    c.disabled.clear();
    c.checked.clear();
    c.selectionKinds = true;
    // With the refusal gone and a selection present, all three rules come out enabled.
    EXPECT_TRUE(router_.Update(row.id).enabled);

    // One controller serves the whole table, so the logs are emptied to keep the previous row's
    // effect out of this one.
    c.executed.clear();
    panes_.clear();
    router_.Execute(row.id);
    if (row.executes > 0) {
      EXPECT_EQ(c.executed, std::vector<int32_t>{row.executes});
    } else {
      // Covers both 0 and the negative rows: showing a pane must not send an id as well.
      EXPECT_TRUE(c.executed.empty());
    }
    if (row.executes < 0) {
      // The sign is only a marker in the table: -4006 is compared with pane 4006.
      EXPECT_EQ(panes_, std::vector<int32_t>{-row.executes});
    }
  }
}

// Targets are added one by one from the lowest rank to the highest. After each step the logs of
// the targets behind must stay empty.
TEST_F(FrameCommands, EditingGoesToTheNoteThenTheInPlaceEditorThenTheController) {
  FormatController c;
  Bind(&c);
  RecordingEditor editor;
  note_.setPlainText(QStringLiteral("note text"));

  // The controller: undo (its map document's) and the clipboard commands by id.
  c.disabled = {kEditRedo};
  EXPECT_TRUE(router_.Update(kEditUndo).enabled);
  EXPECT_FALSE(router_.Update(kEditRedo).enabled);
  // With neither note nor in-place editor, the controller receives the plain command ids.
  router_.Execute(kEditUndo);
  router_.Execute(kEditCopy);
  EXPECT_EQ(c.executed, (std::vector<int32_t>{kEditUndo, kEditCopy}));
  c.disabled.clear();
  EXPECT_FALSE(router_.Update(kEditPaste).enabled);  // the focus is in neither view
  focus_ = frame_->GetMapView();
  // Paste depends on the focus being in the map or the outline as well as on the controller. In
  // the map view it is enabled; below, in the outline, the controller's refusal disables it again.
  EXPECT_TRUE(router_.Update(kEditPaste).enabled);
  focus_ = frame_->GetOutlineHost();
  c.disabled = {kEditPaste};
  EXPECT_FALSE(router_.Update(kEditPaste).enabled);

  // An in-place editor takes them before the controller.
  GetActiveTextEditor().control = &editor;
  // The controller still refuses kEditPaste from the step above, so the enabled paste in the loop
  // can only be the editor's answer.
  c.executed.clear();
  for (int32_t id : {kEditUndo, kEditCut, kEditCopy, kEditPaste, kEditClear, kEditSelectAll}) {
    EXPECT_TRUE(router_.Update(id).enabled) << id;
    router_.Execute(id);
  }
  // The controller would now allow redo, so the disabled state comes from the editor's CanRedo.
  EXPECT_FALSE(router_.Update(kEditRedo).enabled);
  EXPECT_EQ(editor.calls,
            (std::vector<std::string>{"undo", "cut", "copy", "paste", "clear", "select all"}));
  EXPECT_TRUE(c.executed.empty());

  // The focused note takes them before both.
  FocusNote();
  // The in-place editor stays registered, so the empty log at the end shows that the focused note
  // outranks it.
  editor.calls.clear();
  EXPECT_FALSE(router_.Update(kEditCut).enabled);  // nothing selected in the note
  router_.Execute(kEditSelectAll);
  // The note is a real QTextEdit without a log, so its selection and text are checked instead.
  EXPECT_TRUE(note_.textCursor().hasSelection());
  EXPECT_TRUE(router_.Update(kEditCut).enabled);
  router_.Execute(kEditCut);
  EXPECT_TRUE(note_.toPlainText().isEmpty());
  EXPECT_TRUE(router_.Update(kEditUndo).enabled);
  router_.Execute(kEditUndo);
  // Cut went through the note's own undo stack, so a single undo brings the whole text back.
  EXPECT_EQ(note_.toPlainText(), QStringLiteral("note text"));
  EXPECT_FALSE(router_.Update(kEditClear).enabled);
  EXPECT_TRUE(editor.calls.empty());
  EXPECT_TRUE(c.executed.empty());
}

TEST_F(FrameCommands, DeleteAndEditTextFollowTheFocus) {
  FormatController c;
  Bind(&c);
  QLineEdit pageName;
  // A plain line edit, such as one for a name, is neither of the frame's views, so Delete must not
  // remove topics while it has the focus.
  focus_ = &pageName;
  router_.Execute(kEditDelete);
  EXPECT_TRUE(c.executed.empty());  // the field keeps its Del key

  // F2 in a rich-text field ends the edit; else the hidden side's view gets the focus first.
  focus_ = &note_;
  router_.Execute(kEditText);
  // The focus on a QTextEdit alone decides this; the note target is not set here.
  EXPECT_EQ(c.calls, std::vector<std::string>{"end edit"});
  c.calls.clear();
  focus_ = frame_->GetMapView();
  router_.Execute(kEditText);
  // From the map view the command travels as its id, whereas from the outline it becomes the call
  // EditTopicTextInOutline, which is why the next check reads calls and not executed.
  EXPECT_EQ(c.executed, std::vector<int32_t>{kEditText});
  focus_ = frame_->GetOutlineHost();
  router_.Execute(kEditText);
  EXPECT_EQ(c.calls, std::vector<std::string>{"edit in outline"});
  c.selectionKinds = false;
  // Even with the focus in the outline, Edit Text needs a matching selection.
  EXPECT_FALSE(router_.Update(kEditText).enabled);
}

TEST_F(FrameCommands, FormatCommandsReachTheTargetOfTheFocus) {
  FormatController c;
  Bind(&c);
  // Controller: sizes step through the table, effects flip, alignments and colours apply.
  c.twips = 1440;
  // 1440 twips are 72 points, the top of the size steps, so only Smaller remains. At 160 twips, 8
  // points, it is the other way round.
  EXPECT_FALSE(router_.Update(kFontLarger).enabled);
  EXPECT_TRUE(router_.Update(kFontSmaller).enabled);
  c.twips = 160;
  EXPECT_TRUE(router_.Update(kFontLarger).enabled);
  EXPECT_FALSE(router_.Update(kFontSmaller).enabled);
  // For the controller the window sends only the direction; the controller works out the new size.
  router_.Execute(kFontLarger);
  c.effects = CLMFrameCommands::kEffectBold;
  EXPECT_EQ(router_.Update(kBold).check, 1);
  EXPECT_EQ(router_.Update(kItalic).check, 0);
  // Bold is set, so flipping it gives effects 0. The fake keeps its old value of 1, so Underline
  // then adds its bit 4 to that and gives 5.
  router_.Execute(kBold);
  router_.Execute(kUnderline);
  c.alignment = CLMFrameCommands::kAlignmentCenter;
  EXPECT_EQ(router_.Update(kAlignCenter).check, 1);
  EXPECT_EQ(router_.Update(kAlignLeft).check, 0);
  router_.Execute(kAlignRight);
  // 0x00FF00 arrives as 65280, and Transparent below as back colour 0xFFFFFF, which is 16777215.
  frame_->Commands()->PickTextColor(0x00FF00);
  router_.Execute(kTransparent);
  EXPECT_EQ(c.calls, (std::vector<std::string>{"step up", "effects 0", "effects 5", "align 2",
                                               "color 65280", "back 16777215"}));
  EXPECT_EQ(SXToUtf8(router_.Update(kFontNameBox).text), "Arial");
  // The box shows points: the controller's 160 twips divided by 20.
  EXPECT_EQ(SXToUtf8(router_.Update(kFontSizeBox).text), "8");
  // A getter that fails must disable its entry instead of showing a made-up value. It stays false
  // from here on, so the states that follow cannot come from the controller.
  c.readable = false;
  for (int32_t id : {kFontNameBox, kFontSizeBox, kBold, kAlignLeft, kTextColor, kFontLarger}) {
    EXPECT_FALSE(router_.Update(id).enabled) << id;
  }

  // The in-place editor: the window steps its size and the controller still hears the step.
  RecordingEditor editor;
  GetActiveTextEditor().control = &editor;
  c.calls.clear();
  // The editor's 220 twips step to 240, set by the window itself, and the controller still gets
  // its "step up".
  router_.Execute(kFontLarger);
  router_.Execute(kBold);
  router_.Execute(kAlignCenter);
  frame_->Commands()->ChooseFontName(QStringLiteral("Mono"));
  EXPECT_EQ(editor.calls,
            (std::vector<std::string>{"size 240", "effects 0",
                                      "para " + std::to_string(Qt::AlignHCenter), "face Mono"}));
  EXPECT_EQ(c.calls, std::vector<std::string>{"step up"});
  // The editor reports right alignment although Center was just sent, so the pressed button shows
  // what was read back and not what was last executed.
  EXPECT_EQ(router_.Update(kAlignRight).check, 1);

  // The focused note: its own text changes, nothing else.
  FocusNote();
  editor.calls.clear();
  c.calls.clear();
  note_.setPlainText(QStringLiteral("abcd"));
  // A cursor made on the document is separate from the widget's own, so the selection counts only
  // once setTextCursor hands it over.
  QTextCursor cursor(note_.document());
  cursor.setPosition(0);
  cursor.setPosition(2, QTextCursor::KeepAnchor);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  cursor.mergeCharFormat(bold);
  // The anchor stays at 0, so the selection grows from the bold "ab" to "abcd" and holds both
  // weights, which must show as indeterminate.
  cursor.setPosition(4, QTextCursor::KeepAnchor);
  note_.setTextCursor(cursor);
  EXPECT_EQ(router_.Update(kBold).check, CSXCmdUI::kIndeterminate);
  EXPECT_TRUE(router_.Update(kFontLarger).enabled);
  // 280 twips are 14 points, and the next step up from there is 16.
  frame_->Commands()->ChooseFontSize(280);
  EXPECT_EQ(note_.textCursor().charFormat().fontPointSize(), 14.0);
  router_.Execute(kFontLarger);
  EXPECT_EQ(note_.textCursor().charFormat().fontPointSize(), 16.0);
  router_.Execute(kAlignCenter);
  // The mask drops the vertical flags, which the block's alignment may carry as well.
  EXPECT_EQ(note_.document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
  EXPECT_TRUE(editor.calls.empty());
  EXPECT_TRUE(c.calls.empty());
}

// Text in the note font of the preferences has no format of its own: the toolbar reads the
// note font, and Bold takes a bold note font off at the first press.
TEST_F(FrameCommands, NoteTextWithoutAFormatOfItsOwnReadsAsTheNoteFont) {
  FormatController c;
  Bind(&c);
  FocusNote();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(16);
  font.setBold(true);
  // The font becomes the document's default and not a format of the characters, so the char format
  // has no family, size or weight to read.
  note_.document()->setDefaultFont(font);
  note_.setPlainText(QStringLiteral("plain"));
  // Leaves a caret without a selection; Bold then changes only the format for text typed next.
  note_.moveCursor(QTextCursor::End);
  EXPECT_EQ(router_.Update(kBold).check, 1);
  EXPECT_EQ(router_.Update(kItalic).check, 0);
  EXPECT_EQ(SXToUtf8(router_.Update(kFontSizeBox).text), "16");
  EXPECT_EQ(SXToUtf8(router_.Update(kFontNameBox).text), "DejaVu Sans");
  router_.Execute(kBold);
  // Bold is off for the caret after one press; a command that took the missing weight for normal
  // would have switched it on.
  EXPECT_EQ(router_.Update(kBold).check, 0);
  note_.selectAll();
  EXPECT_EQ(router_.Update(kBold).check, 1);  // the text itself is still in the bold note font
  EXPECT_TRUE(c.calls.empty());
}

// The font dialog starts from the selection's format, and only the parts that differ from it may
// be written back.
TEST_F(FrameCommands, FormatTextAppliesOnlyWhatChangedAndThemeFilesGoToTheController) {
  FormatController c;
  Bind(&c);
  c.face = u"Arial";
  c.twips = 240;
  c.effects = CLMFrameCommands::kEffectBold;
  GetFrameHooks().askFont = [](const QFont& initial) -> std::optional<QFont> {
    QFont f = initial;
    f.setFamily(QStringLiteral("arial"));  // only the letter case differs
    // Bold was already set and the size is untouched, so neither may produce a call. The family
    // counts as changed because the comparison heeds letter case.
    f.setBold(true);
    return f;
  };
  router_.Execute(kFormatText);
  EXPECT_EQ(c.calls, std::vector<std::string>{"face arial"});

  c.calls.clear();
  // The same answer serves both the theme and the picture command, and each must pass the path to
  // its own controller method.
  GetFrameHooks().askOpenFile = [](const QString&, const QString&) {
    return QStringLiteral("/tmp/t.ixsp");
  };
  GetFrameHooks().askSaveFile = [](const QString&, const QString&, const QString&) {
    return QString();  // cancelled
  };
  router_.Execute(kThemeLoad);
  router_.Execute(kThemeSave);
  router_.Execute(kInsertPicture);
  // No "save" entry: the empty path of the cancelled dialog must not reach the controller.
  EXPECT_EQ(c.calls, std::vector<std::string>{"load /tmp/t.ixsp"});
  EXPECT_EQ(c.pictures, std::vector<SXString>{u"/tmp/t.ixsp"});
}

TEST_F(FrameCommands, OpeningHyperlinksAsksBeforeMoreThanAHandful) {
  FormatController c;
  Bind(&c);
  std::vector<SXString> opened;
  int asked = 0;
  bool agree = false;
  // The hooks below capture locals by reference, so they may be called only while this case runs;
  // TearDown replaces them.
  GetFrameHooks().openLink = [&](const SXString& link) {
    opened.push_back(link);
    return true;
  };
  GetFrameHooks().askYesNo = [&](const QString&) {
    ++asked;
    return agree;
  };
  c.links = {u"https://a.example", u"", u"https://b.example"};
  router_.Execute(kHyperlinkOpen);
  // Three links are selected and the empty one is skipped, so two open, and so few need no
  // question.
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(asked, 0);
  // One more than the limit is the smallest number that asks.
  c.links.assign(CLMFrameCommands::kLinksWithoutAsking + 1, u"https://c.example");
  opened.clear();
  router_.Execute(kHyperlinkOpen);
  // One question covers the whole batch, and a refusal opens none of it.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(opened.empty());
  agree = true;
  router_.Execute(kHyperlinkOpen);
  EXPECT_EQ(opened.size(), c.links.size());
}

// No controller is bound: page setup and the exports work on the document alone.
TEST_F(FrameCommands, PrintSetUpKeepsTheOrientationInTheMapAndExportsRestoreTheFileType) {
  CSXKernel* kernel = doc_->GetLMDocument()->GetKernel();
  CSXKernelProperty* properties = GetKernelProperties(*kernel->GetObjectManager());
  ASSERT_NE(properties, nullptr);
  std::vector<bool> offered;
  const bool initial = properties->GetBool(kPropLandscape, false);
  // The opposite of the present value, so the change shows whichever orientation the new map
  // starts with.
  std::optional<bool> answer = !initial;
  GetFrameHooks().askPageSetup = [&](bool landscape) {
    offered.push_back(landscape);
    return answer;
  };
  router_.Execute(kFilePageSetup);
  // The fallback is the old value, so a property that was never written would fail here.
  EXPECT_EQ(properties->GetBool(kPropLandscape, initial), !initial);
  answer.reset();  // cancelled: nothing changes
  router_.Execute(kFilePageSetup);
  EXPECT_EQ(properties->GetBool(kPropLandscape, initial), !initial);
  // The second dialog is offered the stored new value, which shows that the setting is read back
  // from the map.
  EXPECT_EQ(offered, (std::vector<bool>{initial, !initial}));

  // An outline export names the file with its extension and leaves the native type in place.
  std::vector<QString> suffixes;
  GetFrameHooks().askSaveFile = [&](const QString&, const QString&, const QString& suffix) {
    // Records the proposed extension and then cancels, so no file is written.
    suffixes.push_back(suffix);
    return QString();
  };
  for (int32_t id : {kExportTextOutline, kExportRtfOutline, kExportOpml}) router_.Execute(id);
  EXPECT_EQ(suffixes, (std::vector<QString>{QStringLiteral("txt"), QStringLiteral("rtf"),
                                            QStringLiteral("opml")}));
  // Checked after three cancelled exports: none may leave its own type on the document, or a later
  // plain save would use it.
  EXPECT_EQ(doc_->GetFileType(), ELMFileTypeCode::kNative);
}

namespace {
// The clipart menu's entries act on the picture the menu was opened on; the page steps move
// through the page list and stop at its ends.
struct PaneRow {
  int32_t id;
  int32_t picture;  // the clipart menu's picture, -1 none
  bool hasTopic;    // a topic is selected on the map
  bool hasImage;    // the clipart manager has the picture
  int32_t page;     // the page list's current page, of three
  bool enabled;
  std::string call;  // what reaches the controller ("select N": the page list)
};
// Page numbers start at 0 and the list has three. From page 1 Next selects 2; on page 2 it is
// disabled, as is Previous on page 0, and -1 means that no page is current. Adding to a topic
// needs a picture and a topic, while inserting needs the picture's image but no topic.
const PaneRow kPaneRows[] = {
    {lmpopup::kClipartAddToTopic, 3, true, true, 0, true, "picture 3"},
    {lmpopup::kClipartAddToTopic, 3, false, true, 0, false, ""},
    {lmpopup::kClipartAddToTopic, -1, true, true, 0, false, ""},
    {lmpopup::kClipartInsertPicture, 3, false, true, 0, true, "insert"},
    {lmpopup::kClipartInsertPicture, 3, false, false, 0, false, ""},
    {lmpopup::kClipartInsertPicture, -1, false, true, 0, false, ""},
    {lmpopup::kClipartCopy, 3, false, true, 0, true, ""},
    {lmpopup::kClipartCopy, -1, false, true, 0, false, ""},
    {kPageNext, -1, false, false, 1, true, "select 2"},
    {kPageNext, -1, false, false, 2, false, ""},
    {kPagePrevious, -1, false, false, 2, true, "select 1"},
    {kPagePrevious, -1, false, false, 0, false, ""},
    {kPageNext, -1, false, false, -1, false, ""},
};
}  // namespace

TEST_F(FrameCommands, ClipartMenuAndPageStepsActOnTheirPanes) {
  FormatController c;
  Bind(&c);
  TKBMContext image;
  ASSERT_TRUE(image.Create(8, 8));
  LMFrameHooks& hooks = GetFrameHooks();
  for (const PaneRow& row : kPaneRows) {
    SCOPED_TRACE(testing::Message()
                 << row.id << " picture " << row.picture << " page " << row.page);
    c.calls.clear();
    c.hasTopic = row.hasTopic;
    // The hooks are set again for each row because they capture the row by reference.
    hooks.clipartPicture = [&] { return row.picture; };
    hooks.clipartImage = [&](int32_t index) -> ISXPicture* {
      // Gives the image only for the row's own index, so a command that asks for another one gets
      // null.
      return row.hasImage && index == row.picture ? &image : nullptr;
    };
    hooks.pageListCurrent = [&] { return row.page; };
    hooks.pageListCount = [] { return 3; };
    hooks.pageListSelect = [&](int32_t index) {
      // Page selection goes into the controller's log, so one comparison covers both and also
      // catches an unwanted extra call.
      c.calls.push_back("select " + std::to_string(index));
    };
    // Without this, the format left by an earlier copy would make a later row look as if it had
    // copied.
    QApplication::clipboard()->clear();
    EXPECT_EQ(router_.Update(row.id).enabled, row.enabled);
    // Also run for disabled rows, which must then have no effect even when executed.
    router_.Execute(row.id);
    EXPECT_EQ(c.calls,
              row.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.call});
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    const QString clipart = CSXClpBrdFormatManager::MimeTypeForName(u"CBF_LM_CLIPART");
    // Only an enabled Copy may put the clipart format on the clipboard; the other rows must leave
    // it without one.
    const bool copied = row.id == lmpopup::kClipartCopy && row.enabled;
    EXPECT_EQ(clip != nullptr && clip->hasFormat(clipart), copied);
    if (copied && clip != nullptr) {
      // The index as four bytes beside the picture itself.
      const QByteArray bytes = clip->data(clipart);
      ASSERT_EQ(bytes.size(), 4);
      int32_t index = 0;
      // Copied out with memcpy because the byte array promises no alignment for an int32_t; the
      // bytes are in the machine's own order.
      std::memcpy(&index, bytes.constData(), 4);
      EXPECT_EQ(index, row.picture);
      EXPECT_TRUE(clip->hasImage());
    }
  }
}
