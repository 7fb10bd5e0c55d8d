/*
 * Keeps the menus, toolbars, keyboard rows and command texts as static tables, each built on first
 * use and then handed out by reference. BuildMenuBar makes the tree of menu entries; Texts walks
 * that tree to find a wording for each command id and adds ids that the menus lack; MenuText and
 * PlainText answer from the result. ResolveShortcuts works apart from the texts: it goes through
 * the keyboard rows and gives a key to at most one command, with the caller's test deciding which
 * commands count. Order settles ties in both, so moving a menu entry or a row can change a text or
 * a key.
 */
#include "shell/commands/CLMCommandCatalogue.h"

#include <algorithm>
#include <set>

#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/panes/CLMPopupMenus.h"

namespace {
using namespace lmcmd;

// The id has to be above 0, because Collect takes no text from entries with 0 or a negative id. In
// the text a single '&' marks the access key and '&&' stands for a real ampersand.
LMMenuItem Cmd(int32_t id, const char* text) {
  return LMMenuItem{id, text, {}, false};
}
// A default entry is already a separator, with id kSeparator and no text, so Collect passes over
// it.
LMMenuItem Sep() {
  return LMMenuItem{};
}
// The children are taken by value and moved into the entry. Every popup shares the id kPopup, so
// its title, such as "&File", never reaches Texts and can't be looked up through MenuText.
LMMenuItem Popup(const char* text, std::vector<LMMenuItem> children, bool documentOnly = false) {
  return LMMenuItem{LMMenuItem::kPopup, text, std::move(children), documentOnly};
}

std::vector<LMMenuItem> BuildMenuBar() {
  std::vector<LMMenuItem> zoom;
  static const char* const kPercents[] = {"25%",  "50%",  "75%",  "100%",
                                          "125%", "150%", "200%", "400%"};
  // The zoom ids must run on without a gap from kZoomPercentFirst, in the order of kPercents: i =
  // 0 pairs the first id with "25%", and i = 3 pairs kZoomPercentFirst + 3 with "100%". The bound
  // 8 is written by hand, so a further percentage needs a higher bound as well as a free id after
  // the last one.
  for (int32_t i = 0; i < 8; ++i) zoom.push_back(Cmd(kZoomPercentFirst + i, kPercents[i]));
  zoom.push_back(Sep());
  zoom.push_back(Cmd(kZoomPrevious, "&Last Zoom"));
  zoom.push_back(Cmd(kZoomFitSelection, "Fit &Selection"));
  zoom.push_back(Cmd(kZoomFitMap, "Fit &Map"));
  // The closing true or false of a popup is its documentOnly mark. File, View, Tools, Window and
  // Help leave it false and so remain without a map, while Export and Export to iPod inside File
  // carry the mark themselves. The Arrange, Topic Ordering and Timer entries count up from a first
  // id, so a wording has to stay with its offset: kTimerPresetFirst + 2 is "00:15:00" wherever it
  // stands in the list. The kRecentFiles entry has no text, as it only holds a place.
  return {
      Popup("&File",
            {Popup("&New",
                   {Cmd(kFileNew, "Blank Document"), Cmd(kFileNewBrainstorming, "Brainstorming..."),
                    Cmd(kFileBrowseTemplates, "Browse Templates...")}),
             Cmd(kFileOpen, "&Open..."), Cmd(kFileOpenFromFtp, "Open &from FTP Server..."),
             Cmd(kFileClose, "&Close"), Sep(), Cmd(kFileSave, "&Save"),
             Cmd(kFileSaveAs, "Save &As..."), Cmd(kFileSaveAsTemplate, "Save as Template..."),
             Cmd(kFileSaveToFtp, "Save to FTP Server..."), Sep(),
             Popup("&Import",
                   {Cmd(kImportOutlook, "Task List (iCalendar)..."),
                    Cmd(kImportMindManager, "MindManager Map..."),
                    Popup("Text Outline", {Cmd(kImportIndentedOutline, "Indented Outline..."),
                                           Cmd(kImportNumberedOutline, "Numerated Outline...")}),
                    Cmd(kImportOpml, "OPML (Outline Processor Markup Language)...")}),
             // The web-page exports live here only: no toolbar of the main window holds them.
             Popup("&Export",
                   {Popup("Web Page", {Cmd(kExportWebMap, "Map View..."),
                                       Cmd(kExportWebOutline, "Outline View...")}),
                    Cmd(kExportGraphic, "Graphic File..."),
                    Cmd(kExportTextOutline, "Text Outline..."),
                    Cmd(kExportRtfOutline, "Rich Text Format Outline..."),
                    Cmd(kExportOpml, "OPML..."), Cmd(kExportOutlook, "Task List (iCalendar)...")},
                   true),
             Popup("Export to iPod",
                   {Cmd(kExportIpodMap, "Map..."), Cmd(kExportIpodOutline, "Outline..."),
                    Cmd(kExportIpodNotes, "Text Notes...")},
                   true),
             Sep(), Cmd(kDocumentProperties, "Document Properties..."), Sep(),
             Cmd(kFilePrint, "&Print..."), Cmd(kFilePrintPreview, "Print Pre&view"),
             Cmd(kPrintMap, "Print Map..."), Cmd(kPreviewMap, "Preview Map"),
             Cmd(kPrintOutline, "Print Outline..."), Cmd(kPreviewOutline, "Preview Outline"),
             Cmd(kFilePageSetup, "P&rint Setup..."), Sep(),
             LMMenuItem{LMMenuItem::kRecentFiles, "", {}, false}, Sep(), Cmd(kAppExit, "E&xit")}),
      Popup("&Edit",
            {Cmd(kEditUndo, "&Undo"), Cmd(kEditRedo, "Redo"), Sep(), Cmd(kEditCut, "Cu&t"),
             Cmd(kEditCopy, "&Copy"), Cmd(kEditPaste, "&Paste"), Cmd(kEditDelete, "Delete"),
             Cmd(kDetachConnectedObject, "Detach Connected Object"), Sep(),
             Cmd(kEditSelectAll, "Select All"), Cmd(kEditText, "Edit Text"),
             Cmd(kEditFind, "&Find and Replace...")},
            true),
      Popup("&View",
            {Cmd(kViewMapAndOutline, "Map and Outline"), Cmd(kViewMapOnly, "Map Only"), Sep(),
             Cmd(kZoomIn, "Zoom &In"), Cmd(kZoomOut, "Zoom &Out"), Popup("&Zoom", zoom), Sep(),
             Cmd(kToolZoomBox, "Zoom Box"), Cmd(kToolHandScroll, "Scroll Hand"), Sep(),
             Popup("&Dialogs",
                   {Cmd(kPaneLineFill, "Line&&Fill Properties"), Cmd(kPaneTaskInfo, "Task Info"),
                    Cmd(kPaneSymbols, "Quick Symbols"), Cmd(kPaneNote, "Text Note"),
                    Cmd(kPaneCliparts, "Clipart"), Cmd(kPaneHyperlink, "HyperLink")})},
            false),
      Popup("&Insert",
            {Cmd(kTopicAdd, "Topic"), Cmd(kTopicAddSub, "Subtopic"),
             Cmd(kInsertCallout, "Callout Topic"), Cmd(kToolFloatingTopic, "Floating Topic"),
             Cmd(kInsertRelationship, "Relationship"), Cmd(kPageNew, "New Page"), Sep(),
             Cmd(kInsertHyperlink, "HyperLink..."),
             Popup("&Picture", {Cmd(kInsertPicture, "From File...")})},
            true),
      Popup(
          "&Format",
          {Cmd(kFormatText, "&Text..."), Cmd(kFormatTopics, "Topics..."),
           Cmd(kFormatLine, "&Line..."), Cmd(kFormatFill, "Fill && Shadow..."),
           Cmd(kFormatBackground, "&Background..."), Sep(),
           Popup("Text Notes",
                 {Cmd(kNoteAdd, "Add"), Cmd(kNoteEdit, "Edit"), Cmd(kTextNoteDelete, "Delete")}),
           Popup("Task Info", {Cmd(kTaskInfoAdd, "Add"), Cmd(kTaskInfoEdit, "Edit"),
                               Cmd(kTaskInfoDelete, "Delete")}),
           Popup("Hyperlink", {Cmd(kHyperlinkEdit, "Edit..."), Cmd(kHyperlinkOpen, "Open"),
                               Cmd(kHyperlinkRemove, "Remove")}),
           Sep(),
           Popup("Map theme",
                 {Cmd(kNextMapTheme, "Next Theme"), Cmd(kResetLevelStyle, "Reset level to default"),
                  Cmd(kResetMapStyle, "Reset map to theme"), Sep(),
                  Cmd(kThemeLoad, "Load from file..."), Cmd(kThemeSave, "Save as new...")})},
          true),
      Popup("&Topic",
            {Cmd(kTopicAdd, "Add Topic"), Cmd(kTopicAddSub, "Add Subtopic"), Sep(),
             Cmd(kTopicIndent, "Topic Indent"), Cmd(kTopicOutdent, "Topic Outdent"),
             Cmd(kTopicMoveNext, "Move To Next Position"),
             Cmd(kTopicMovePrevious, "Move To Previous Position"), Sep(),
             Cmd(kTopicDetach, "Detach Topic"), Cmd(kTopicRemoveSymbols, "Remove Symbols"),
             Cmd(kTopicsToPages, "Move Topics to New Pages"), Sep(),
             Cmd(kToolFloatingTopic, "Floating Topic"),
             Cmd(kToolFreehandTopic, "Freehand Topic Mode")},
            true),
      Popup(
          "&Map",
          {Popup("&Arrange", {Cmd(kArrangeFirst, "Radial"), Cmd(kArrangeFirst + 1, "Left"),
                              Cmd(kArrangeFirst + 2, "Right"), Cmd(kArrangeFirst + 3, "Top"),
                              Cmd(kArrangeFirst + 4, "Bottom")}),
           Popup("Topic &Ordering", {Cmd(kOrderingFirst, "Clockwise From Top"),
                                     Cmd(kOrderingFirst + 1, "Counterclockwise From Top"),
                                     Cmd(kOrderingFirst + 2, "Clockwise From Left"),
                                     Cmd(kOrderingFirst + 3, "Counterclockwise From Left"),
                                     Cmd(kOrderingFirst + 4, "Down Both Sides - Right First"),
                                     Cmd(kOrderingFirst + 5, "Down Both Sides - Left First")}),
           Popup("Topic &Levels", {Cmd(kLevelCollapse, "Collapse"), Cmd(kLevelExpand, "Expand"),
                                   Sep(), Cmd(kLevel1, "Level 1"), Cmd(kLevel2, "Level 2"),
                                   Cmd(kLevel3, "Level 3"), Cmd(kLevelShowAll, "Show All Topics")}),
           Cmd(kSortTopics, "Sort Topics..."), Cmd(kAutoNumeration, "Auto Numeration")},
          true),
      Popup(
          "T&ools",
          {Cmd(kBrainstorming, "Brainstorming..."),
           Popup("&Timer",
                 {Cmd(kTimerStart, "Start Now!"), Sep(), Cmd(kTimerPresetFirst, "00:05:00"),
                  Cmd(kTimerPresetFirst + 1, "00:10:00"), Cmd(kTimerPresetFirst + 2, "00:15:00"),
                  Cmd(kTimerPresetFirst + 3, "00:20:00")}),
           Sep(),
           Popup("&Draw",
                 {Cmd(kToolSelect, "Select"), Cmd(kToolRectangle, "Rectangle"),
                  Cmd(kToolEllipse, "Ellipse"), Cmd(kToolLine, "Line"), Cmd(kToolSpline, "Spline"),
                  Sep(), Cmd(kBringToFront, "Bring to Front"), Cmd(kBringForward, "Bring Forward"),
                  Cmd(kSendBackward, "Send Backward"), Cmd(kSendToBack, "Send to Back")}),
           Sep(), Cmd(kSpelling, "Spelling..."), Cmd(kUserDictionary, "Edit User Dictionary..."),
           Sep(), Cmd(kPreferences, "Preferences...")}),
      Popup("&Window", {Cmd(kCloseAll, "Close All"), Cmd(kNextWindow, "Next Window"), Sep(),
                        Cmd(kWindowList, "&Windows...")}),
      Popup("&Help", {Cmd(kHelp, "Quorvane IDEORA Help"), Sep(), Cmd(kWebsite, "Ideora Website"),
                      Cmd(kCheckUpdates, "Check For Updates"), Sep(),
                      Cmd(kAbout, "&About Quorvane IDEORA...")}),
  };
}

// Walks the tree depth first, taking an entry before its children and earlier siblings before
// later ones. All levels of the recursion write into the same map, which is what lets a text found
// early block a later one from another menu.
void Collect(const std::vector<LMMenuItem>& items, std::map<int32_t, std::string>& out) {
  for (const LMMenuItem& item : items) {
    // The test for ids above 0 leaves out separators, popups and the recent-files place. The count
    // test keeps the first wording of a command that stands in several menus: kTopicAdd is met
    // under Insert as "Topic", so "Add Topic" from the later Topic menu is not stored.
    if (item.id > 0 && !out.count(item.id)) out[item.id] = item.text;
    // Popups nest to several levels, as File holds Import, which holds Text Outline. For a plain
    // command the list of children is empty and the call returns at once.
    Collect(item.children, out);
  }
}

// The first call also builds the menu bar, since the lambda reads MenuBar(). The dependency must
// stay one way: if BuildMenuBar asked for a text, it would re-enter the initialization of a static
// that is still under way, which is undefined behaviour in C++.
const std::map<int32_t, std::string>& Texts() {
  static const std::map<int32_t, std::string> texts = [] {
    std::map<int32_t, std::string> t;
    // The menus have to come first because emplace never replaces an entry. An id they have
    // already named keeps its menu wording, and the lines below take effect only for ids that are
    // not yet in the map.
    Collect(CLMCommandCatalogue::MenuBar(), t);
    // Commands that only toolbars and keys reach.
    t.emplace(kZoomBox, "Zoom");
    t.emplace(kSelectionForward, "Next Topic");
    t.emplace(kSelectionBack, "Previous Topic");
    t.emplace(kTopicExpandCollapse, "Expand or Collapse");
    t.emplace(kNextWindowTab, "Next Window");
    t.emplace(kCloseFrame, "Close Window");
    t.emplace(kWindowClose, "Close Map Window");
    // The Format, Timer and Map Management toolbars' own entries.
    t.emplace(kFontNameBox, "Font");
    t.emplace(kFontSizeBox, "Font Size");
    t.emplace(kFontLarger, "Increase Font Size");
    t.emplace(kFontSmaller, "Decrease Font Size");
    t.emplace(kBold, "Bold");
    t.emplace(kItalic, "Italic");
    t.emplace(kUnderline, "Underline");
    t.emplace(kAlignLeft, "Align Left");
    t.emplace(kAlignCenter, "Center");
    t.emplace(kAlignRight, "Align Right");
    t.emplace(kTextColor, "Text Color");
    t.emplace(kTextBackColor, "Text Background Color");
    t.emplace(kLineColor, "Line Color");
    t.emplace(kFillColor, "Fill Color");
    // Several ids may share one wording, as the four colour entries do here. The map is keyed by
    // id, and nothing in the catalogue searches for an id by its text.
    t.emplace(kTextColorMore, "More Colors...");
    t.emplace(kTextBackColorMore, "More Colors...");
    t.emplace(kLineColorMore, "More Colors...");
    t.emplace(kFillColorMore, "More Colors...");
    t.emplace(kTransparent, "Transparent");
    t.emplace(kLineWeightButton, "Line Weight");
    t.emplace(kLineStyleButton, "Line Style");
    t.emplace(kLineEndsButton, "Line Ends");
    t.emplace(kFillPatternButton, "Fill Pattern");
    t.emplace(kMorePatterns, "More Pattern...");
    t.emplace(kTimerHours, "Hours");
    t.emplace(kTimerMinutes, "Minutes");
    t.emplace(kTimerSeconds, "Seconds");
    t.emplace(kShowLevelsButton, "Show/Hide Topic Levels");
    t.emplace(kArrangeButton, "Arrange map");
    t.emplace(kOrderingButton, "Topic ordering");
    t.emplace(kExportWebButton, "Export to Web Page");
    t.emplace(kNextMapTheme, "Map Themes...");
    t.emplace(kInsertFloatingTopic, "Insert Floating Topic");
    t.emplace(kRemoveTopic, "Remove Topic");
    t.emplace(kRelationshipPane, "Relationship...");
    t.emplace(kTaskInfoEditContext, "Edit Task Info");
    t.emplace(kNoteFontDialog, "Font...");
    // The clipart pane's menu and the page list's steps.
    t.emplace(lmpopup::kClipartAddToTopic, "Add to Topic");
    // The lmpopup ids share this map with the lmcmd ids, so the two sets must not overlap. With an
    // equal id, the text entered first would stay and the later one would be dropped without
    // notice.
    t.emplace(lmpopup::kClipartInsertPicture, "Insert as picture");
    t.emplace(lmpopup::kClipartCopy, "Copy");
    t.emplace(kPagePrevious, "Previous Page");
    t.emplace(kPageNext, "Next Page");
    return t;
  }();
  return texts;
}
}  // namespace

const std::vector<LMMenuItem>& CLMCommandCatalogue::MenuBar() {
  static const std::vector<LMMenuItem> bar = BuildMenuBar();
  return bar;
}

// Rows carry plain numbers where the menus use named ids, so a renumbered command must be changed
// here too. Besides deciding who gets a key, row order fixes the order of a command's keys: 57634
// gets "Ctrl+C" and then "Ctrl+Ins". Keys are compared as exact text, so one key must be spelled
// the same way in every row that names it.
const std::vector<LMAccelerator>& CLMCommandCatalogue::KeyboardTable() {
  // Redo is Ctrl+Y (the menu shows the key that really fires); Ctrl+Shift+Z is Zoom Box.
  static const std::vector<LMAccelerator> table = {
      {"Ctrl+E", 32942},
      {"Ctrl+L", 32941},
      {"Ctrl+R", 32943},
      {"Ctrl+Q", 33175},
      {"Alt+F4", 57665},
      {"Shift+Tab", 33195},
      {"Tab", 33194},
      {"Shift+F1", 57669},
      {"Ctrl+]", 33209},
      {"Ctrl+Shift+]", 33208},
      {"Ctrl+3", 33136},
      {"Ctrl+4", 33133},
      {"Ctrl+2", 33135},
      {"Ctrl+1", 33132},
      {"Esc", 33132},
      {"Ctrl+[", 33207},
      {"Ctrl+Shift+[", 33206},
      {"Ctrl+5", 33134},
      {"Ctrl+C", 57634},
      {"Ctrl+Ins", 57634},
      {"Shift+Del", 57635},
      {"Ctrl+X", 57635},
      {"Del", 32803},
      {"Backspace", 32803},
      {"Ctrl+D", 32809},
      {"F2", 32805},
      {"Ctrl+F", 57636},
      {"Ctrl+V", 57637},
      {"Shift+Ins", 57637},
      {"Ctrl+*", 32810},
      {"Ctrl+Y", 57644},
      {"Ctrl+A", 32808},
      {"F7", 33040},
      {"Alt+Backspace", 57643},
      {"Ctrl+Z", 57643},
      {"Ctrl+Shift+F4", 57602},
      {"Ctrl+N", 57600},
      {"Ctrl+O", 57601},
      {"Ctrl+P", 33022},
      {"Ctrl+F3", 33024},
      {"Ctrl+Alt+P", 33023},
      {"Ctrl+Alt+F3", 33025},
      {"Ctrl+Shift+P", 57606},
      {"Ctrl+S", 57603},
      {"Ctrl+Shift+S", 57604},
      {"Ctrl+Alt+S", 33123},
      {"Ctrl+B", 32917},
      {"Ctrl+I", 32918},
      {"Ctrl+U", 32919},
      {"Ctrl+,", 32807},
      {"Ctrl+.", 32806},
      {"Ctrl+T", 32844},
      {"F1", 57667},
      {"Ctrl+Shift+E", 32838},
      {"Ctrl+Alt+N", 32772},
      {"Ctrl+F6", 57680},
      {"PgDown", 33189},
      {"Ctrl+End", 33191},
      {"Ctrl+Home", 33190},
      {"PgUp", 33188},
      {"Shift+F6", 57681},
      {"Ctrl+Shift+[", 33196},
      {"Ctrl+Shift+]", 33197},
      {"Ctrl+F6", 33172},
      {"Ctrl+Tab", 33173},
      {"Ctrl+Alt+B", 32776},
      {"Ins", 32858},
      {"Shift+Return", 32858},
      {"Return", 32857},
      {"Ctrl+Down", 32862},
      {"Ctrl+Up", 32863},
      {"Ctrl+Right", 32860},
      {"Ctrl+Left", 32861},
      {"F4", 33039},
      {"Ctrl+Return", 33184},
      {"F8", 32977},
      {"F3", 33178},
      {"Shift+F3", 33177},
      {"F9", 33020},
      {"F10", 32819},
      {"F5", 32818},
      {"Ctrl+Shift+Z", 33139},
      {"Ctrl+=", 32811},
      {"Ctrl+-", 32812},
      {"Ctrl+F4", 32922},
      {"Ctrl+W", 32922},
      // Zoom In shows Ctrl++: typed as Ctrl+Shift+= on most keyboards.
      {"Ctrl++", 32811},
  };
  return table;
}

const std::vector<CLMCommandCatalogue::Toolbar>& CLMCommandCatalogue::Toolbars() {
  // An id of 0 has the same value as LMMenuItem::kSeparator. The other ids get their texts from
  // the menus or from the lines added in Texts: kFontLarger is in no menu and takes "Increase Font
  // Size" from there. A new command that only a toolbar holds needs such a line too, or PlainText
  // returns an empty string for it.
  static const std::vector<Toolbar> bars = {
      {"Main",
       "MainToolbar",
       {kFileNew, kFileOpen, kFileSave, 0, kFilePrint, kFilePrintPreview, 0, kEditUndo, kEditRedo,
        0, kEditCut, kEditCopy, kEditPaste, kEditDelete, 0, kEditFind}},
      {"View",
       "ViewToolbar",
       {kZoomIn, kZoomOut, kZoomBox, kToolZoomBox, kToolHandScroll, 0, kPaneNote, kPaneTaskInfo}},
      {"Format",
       "FormatToolbar",
       {kFontNameBox,
        kFontSizeBox,
        kFontLarger,
        kFontSmaller,
        0,
        kBold,
        kItalic,
        kUnderline,
        0,
        kAlignLeft,
        kAlignCenter,
        kAlignRight,
        0,
        kTextColor,
        kTextBackColor,
        kLineColor,
        kFillColor,
        0,
        kLineWeightButton,
        kLineStyleButton,
        kLineEndsButton,
        kFillPatternButton}},
      {"Timer", "TimerToolbar", {kTimerStart, 0, kTimerHours, kTimerMinutes, kTimerSeconds}},
      {"Topic Management",
       "TopicToolbar",
       {kTopicAdd, kTopicAddSub, 0, kTopicOutdent, kTopicIndent, kTopicMovePrevious, kTopicMoveNext,
        0, kToolFloatingTopic, kInsertCallout, kInsertRelationship, kInsertHyperlink, 0,
        kToolFreehandTopic, kFormatTopics}},
      {"Map Management",
       "MapToolbar",
       {kBrainstorming, 0, kShowLevelsButton, kArrangeButton, kOrderingButton, kSortTopics, 0,
        kAutoNumeration, kNextMapTheme}},
      {"Drawing Tools",
       "DrawingToolbar",
       {kToolSelect, kToolRectangle, kToolEllipse, kToolLine, kToolSpline}},
  };
  return bars;
}

// Separator, popup and recent-files ids are not stored in Texts, so they give an empty string just
// as an unknown id does. The result is a copy that the caller may change.
std::string CLMCommandCatalogue::MenuText(int32_t id) {
  auto it = Texts().find(id);
  return it == Texts().end() ? std::string() : it->second;
}

// Drops the access-key marks and turns a doubled '&' into one: "Cu&t" becomes "Cut" and
// "Line&&Fill Properties" becomes "Line&Fill Properties". Trailing dots stay, so "&Open..."
// becomes "Open...".
std::string CLMCommandCatalogue::PlainText(int32_t id) {
  std::string out;
  const std::string text = MenuText(id);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // The comma puts both actions under the if. One '&' is written and i moves to the second,
      // which the loop's own step then passes; without that move "&&&&" would give three
      // ampersands instead of two. A '&' at the very end has no partner and is dropped.
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// A command that has no handler, or that lost all its keys to earlier rows, gets no entry in the
// result, so a list that is present is never empty. The test runs once for each row whose key is
// still free, so it can be asked about the same id more than once.
std::map<int32_t, std::vector<std::string>> CLMCommandCatalogue::ResolveShortcuts(
    const std::function<bool(int32_t)>& hasHandler) {
  std::map<int32_t, std::vector<std::string>> out;
  std::set<std::string> taken;
  for (const LMAccelerator& row : KeyboardTable()) {
    // The key is claimed before the handler is asked about, and that order matters. "Ctrl+F6"
    // stands first with 57680 and later with 33172: when 57680 has no handler, the key stays
    // unbound and does not pass on to 33172.
    if (!taken.insert(row.key).second) continue;
    if (hasHandler(row.id)) out[row.id].push_back(row.key);
  }
  // A menu shows its command's first key: the one the menu texts name goes first.
  static const std::pair<int32_t, const char*> kShownKeys[] = {
      {kEditUndo, "Ctrl+Z"}, {kEditCut, "Ctrl+X"}, {kZoomIn, "Ctrl++"}};
  // This step only reorders keys that a command has already won. A command without an entry, or
  // one whose preferred key went to an earlier row, is left as it is.
  for (const auto& [id, key] : kShownKeys) {
    auto it = out.find(id);
    if (it == out.end()) continue;
    auto shown = std::find(it->second.begin(), it->second.end(), key);
    // Rotating the range that ends with the preferred key brings it to the front and moves the
    // ones before it back by one, in their old order. Zoom In goes from "Ctrl+=", "Ctrl++" to
    // "Ctrl++", "Ctrl+=". A key that is already first stays where it is.
    if (shown != it->second.end()) std::rotate(it->second.begin(), shown, shown + 1);
  }
  return out;
}
