#pragma once
// Command ids of the formatting, insertion, drawing-order, dialog, export, theme, timer and help
// commands and of the toolbar controls. Stored in settings and the keyboard table: never change.

#include <cstdint>

namespace lmcmd {
// Editing beyond the Edit menu's basics.
inline constexpr int32_t kEditClear = 57632;

// Topic and map commands forwarded to the page's controller (more in LMCommandIds.h).
inline constexpr int32_t kInsertRelationship = 32833;
inline constexpr int32_t kResetLevelStyle = 33153;
inline constexpr int32_t kResetMapStyle = 33154;
inline constexpr int32_t kNoteAdd = 33105;
inline constexpr int32_t kNoteEdit = 32852;
inline constexpr int32_t kTaskInfoAdd = 33107;
inline constexpr int32_t kTaskInfoEdit = 32936;
inline constexpr int32_t kTaskInfoEditContext = 32847;
inline constexpr int32_t kTaskInfoDelete = 32937;
inline constexpr int32_t kTaskInfoDeleteContext = 33080;
inline constexpr int32_t kSpelling = 33040;
inline constexpr int32_t kUserDictionary = 33041;
inline constexpr int32_t kSendToBack = 33206;
inline constexpr int32_t kSendBackward = 33207;
inline constexpr int32_t kBringToFront = 33208;
inline constexpr int32_t kBringForward = 33209;
inline constexpr int32_t kInsertHyperlink = 32838;
inline constexpr int32_t kHyperlinkEdit = 32851;
inline constexpr int32_t kHyperlinkOpen = 32850;
inline constexpr int32_t kHyperlinkRemove = 32934;
inline constexpr int32_t kFormatLine = 32842;
inline constexpr int32_t kFormatFill = 32843;
inline constexpr int32_t kFormatFill2 = 33109;
inline constexpr int32_t kShowLevelsButton = 32905;
inline constexpr int32_t kExportWebButton = 32791;
inline constexpr int32_t kArrangeButton = 32874;
inline constexpr int32_t kOrderingButton = 32898;
inline constexpr int32_t kInsertPicture = 32834;
inline constexpr int32_t kInsertPictureFromFile = 32840;
inline constexpr int32_t kTopicsToPages = 33245;
inline constexpr int32_t kSortTopics = 32906;
inline constexpr int32_t kDocumentProperties = 32979;
inline constexpr int32_t kFormatBackground = 33151;
inline constexpr int32_t kFormatBackgroundHidden = 32836;
inline constexpr int32_t kExportGraphic = 32789;
inline constexpr int32_t kBrainstorming = 32776;
inline constexpr int32_t kPrintMap = 33022;
inline constexpr int32_t kPreviewMap = 33023;
inline constexpr int32_t kPrintOutline = 33024;
inline constexpr int32_t kPreviewOutline = 33025;

// Text formats.
inline constexpr int32_t kFontNameBox = 32799;
inline constexpr int32_t kFontSizeBox = 32800;
inline constexpr int32_t kFontLarger = 32806;
inline constexpr int32_t kFontSmaller = 32807;
inline constexpr int32_t kBold = 32917;
inline constexpr int32_t kItalic = 32918;
inline constexpr int32_t kUnderline = 32919;
inline constexpr int32_t kAlignLeft = 32941;
inline constexpr int32_t kAlignCenter = 32942;
inline constexpr int32_t kAlignRight = 32943;
inline constexpr int32_t kTextColor = 32944;
inline constexpr int32_t kTextBackColor = 32945;
inline constexpr int32_t kLineColor = 32946;
inline constexpr int32_t kFillColor = 32947;
inline constexpr int32_t kTextColorPicker = 301;
inline constexpr int32_t kTextBackColorPicker = 302;
inline constexpr int32_t kLineColorPicker = 303;
inline constexpr int32_t kFillColorPicker = 304;
inline constexpr int32_t kTextColorMore = 306;
inline constexpr int32_t kTextBackColorMore = 307;
inline constexpr int32_t kLineColorMore = 308;
inline constexpr int32_t kFillColorMore = 309;
inline constexpr int32_t kTransparent = 367;
inline constexpr int32_t kNoteFontDialog = 57696;
inline constexpr int32_t kFormatText = 32844;
inline constexpr int32_t kThemeLoad = 33155;
inline constexpr int32_t kThemeSave = 33156;

// Line and fill presets of the Format toolbar.
inline constexpr int32_t kLineWeightButton = 32949;
inline constexpr int32_t kLineStyleButton = 32950;
inline constexpr int32_t kLineEndsButton = 32951;
inline constexpr int32_t kFillPatternButton = 32952;
inline constexpr int32_t kMorePatterns = 312;
inline constexpr int32_t kLineWeightFirst = 313;  // values 1-8
inline constexpr int32_t kLineWeightLast = 320;
inline constexpr int32_t kLineStyleFirst = 321;  // values 0-16
inline constexpr int32_t kLineStyleLast = 337;
inline constexpr int32_t kFillPatternFirst = 338;  // values 0-15
inline constexpr int32_t kFillPatternLast = 353;
inline constexpr int32_t kLineEndFirst = 354;  // values 0-12
inline constexpr int32_t kLineEndLast = 366;
inline constexpr int32_t kRelationshipPane = 33144;

// Timer toolbar.
inline constexpr int32_t kTimerStart = 32916;
inline constexpr int32_t kTimerPresetFirst = 32929;  // 5, 10, 15, 20 minutes
inline constexpr int32_t kTimerPresetLast = 32932;
inline constexpr int32_t kTimerHours = 32953;
inline constexpr int32_t kTimerMinutes = 32954;
inline constexpr int32_t kTimerSeconds = 32955;

// Exports, themes and print setup of the map document.
inline constexpr int32_t kExportWebMap = 32797;
inline constexpr int32_t kExportWebOutline = 32798;
inline constexpr int32_t kExportTextOutline = 32795;
inline constexpr int32_t kExportRtfOutline = 32796;
inline constexpr int32_t kExportOpml = 32992;
inline constexpr int32_t kExportOutlook = 33161;
inline constexpr int32_t kExportIpodMap = 33125;
inline constexpr int32_t kExportIpodOutline = 33126;
inline constexpr int32_t kExportIpodNotes = 33128;
inline constexpr int32_t kMapThemeFirst = 45000;
inline constexpr int32_t kMapThemeLast = 45999;
inline constexpr int32_t kNextMapTheme = 33232;
inline constexpr int32_t kMapStyleSelector = 32909;

// The pages of a map, through the page list (no menu entry or key).
inline constexpr int32_t kPagePrevious = 33192;
inline constexpr int32_t kPageNext = 33193;
// A blank page after the last one, shown at once (the page list's menu and Insert > Page).
inline constexpr int32_t kPageNew = 33310;

// Help.
inline constexpr int32_t kAbout = 57664;
inline constexpr int32_t kWebsite = 32926;
inline constexpr int32_t kCheckUpdates = 32928;
inline constexpr int32_t kAssistant = 32772;
}  // namespace lmcmd
