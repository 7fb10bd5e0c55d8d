/*
 * Gives menus, toolbars, keys and handlers one shared set of numbers, so a command is known by the
 * same id wherever it is raised or handled. The constants share the namespace lmcmd with those of
 * LMFormatCommandIds.h, and a new id has to be free in both headers. Names ending in First and
 * Last bound a run of consecutive ids with both ends included, and the order inside such a run
 * carries meaning. As inline constexpr values they can serve as case labels and in static tables.
 */
#pragma once
// Command ids of the program's menus, toolbars and keyboard table. The numbers are those the
// settings and the keyboard table store, so they never change.

#include <cstdint>

namespace lmcmd {
// Application and document.
inline constexpr int32_t kFileNew = 57600;
inline constexpr int32_t kFileOpen = 57601;
inline constexpr int32_t kFileClose = 57602;
inline constexpr int32_t kFileSave = 57603;
inline constexpr int32_t kFileSaveAs = 57604;
inline constexpr int32_t kFilePageSetup = 57606;
inline constexpr int32_t kFilePrint = 57607;
inline constexpr int32_t kFilePrintPreview = 57609;
// Subtracting the first id gives the zero-based entry: 57618 - 57616 = 2, the third one.
inline constexpr int32_t kFileMruFirst = 57616;  // four entries
inline constexpr int32_t kFileMruLast = 57619;
inline constexpr int32_t kAppExit = 57665;
inline constexpr int32_t kFileNewBrainstorming = 33122;
inline constexpr int32_t kFileBrowseTemplates = 32775;
inline constexpr int32_t kFileSaveAsTemplate = 33123;
inline constexpr int32_t kFileOpenFromFtp = 33032;
inline constexpr int32_t kFileSaveToFtp = 33033;
inline constexpr int32_t kImportOutlook = 32781;
inline constexpr int32_t kImportMindManager = 32782;
inline constexpr int32_t kImportProjectDocument = 32783;
inline constexpr int32_t kImportProjectXml = 32784;
inline constexpr int32_t kImportRtfOutline = 32786;
inline constexpr int32_t kImportIndentedOutline = 32787;
inline constexpr int32_t kImportNumberedOutline = 32788;
inline constexpr int32_t kImportOpml = 32991;
inline constexpr int32_t kStartupDialog = 400;

// Editing, forwarded to the controller of the shown page.
inline constexpr int32_t kEditUndo = 57643;
inline constexpr int32_t kEditRedo = 57644;
inline constexpr int32_t kEditCut = 57635;
inline constexpr int32_t kEditCopy = 57634;
inline constexpr int32_t kEditPaste = 57637;
inline constexpr int32_t kEditFind = 57636;
inline constexpr int32_t kEditDelete = 32803;
inline constexpr int32_t kEditSelectAll = 32808;
inline constexpr int32_t kEditText = 32805;
inline constexpr int32_t kTopicAdd = 32857;
inline constexpr int32_t kTopicAddSub = 32858;
inline constexpr int32_t kTopicIndent = 32860;
inline constexpr int32_t kTopicOutdent = 32861;
inline constexpr int32_t kTopicMoveNext = 32862;
inline constexpr int32_t kTopicMovePrevious = 32863;
inline constexpr int32_t kTopicExpandCollapse = 33184;
inline constexpr int32_t kSelectionForward = 33194;
inline constexpr int32_t kSelectionBack = 33195;
inline constexpr int32_t kAutoNumeration = 32907;
inline constexpr int32_t kFormatTopics = 32869;
// Topic, structure and level commands of the map.
inline constexpr int32_t kInsertCallout = 32832;
inline constexpr int32_t kInsertFloatingTopic = 33243;
inline constexpr int32_t kDetachConnectedObject = 32804;
inline constexpr int32_t kTopicDetach = 32864;
inline constexpr int32_t kTopicRemoveSymbols = 32866;
inline constexpr int32_t kTopicRemovePicture = 33059;
inline constexpr int32_t kRemoveTopic = 33201;
inline constexpr int32_t kTextNoteDelete = 32853;
// Offsets from the first id run on across both groups: 33115 - 33111 = 4 is already the first
// option of B. Tell the groups apart before turning an id into an option number.
inline constexpr int32_t kTopicOptionFirst = 33111;  // option A 33111..33114, B 33115..33119
inline constexpr int32_t kTopicOptionLast = 33119;
// The run can't grow in place: 32898 below it is kOrderingButton and 32905 above it is
// kShowLevelsButton.
inline constexpr int32_t kOrderingFirst = 32899;  // six topic orderings
inline constexpr int32_t kOrderingLast = 32904;
inline constexpr int32_t kLevelCollapse = 33162;
inline constexpr int32_t kLevelExpand = 33163;
// The three levels are consecutive and follow kLevelExpand, so id - kLevelExpand equals the level:
// 33166 - 33163 = 3.
inline constexpr int32_t kLevel1 = 33164;
inline constexpr int32_t kLevel2 = 33165;
inline constexpr int32_t kLevel3 = 33166;
inline constexpr int32_t kLevelShowAll = 33167;

// Document window.
inline constexpr int32_t kZoomIn = 32811;
inline constexpr int32_t kZoomOut = 32812;
inline constexpr int32_t kZoomBox = 32813;
// Eight consecutive ids, closed in by kPaneTaskInfo (32819) and kZoomPrevious (32828). A further
// percentage needs an id outside the run, and range tests would then miss it.
inline constexpr int32_t kZoomPercentFirst = 32820;  // 25% ... 400%
inline constexpr int32_t kZoomPercentLast = 32827;
inline constexpr int32_t kZoomPrevious = 32828;
inline constexpr int32_t kZoomFitSelection = 32829;
inline constexpr int32_t kZoomFitMap = 32830;
inline constexpr int32_t kViewMapAndOutline = 33177;
inline constexpr int32_t kViewMapOnly = 33178;
// The ids follow the order named here, so 32877 - 32875 = 2 means Right. Reordering the directions
// would change what a stored id does.
inline constexpr int32_t kArrangeFirst = 32875;  // Radial, Left, Right, Top, Bottom
inline constexpr int32_t kArrangeLast = 32879;
inline constexpr int32_t kToolSelect = 33132;
inline constexpr int32_t kToolLine = 33133;
inline constexpr int32_t kToolSpline = 33134;
inline constexpr int32_t kToolRectangle = 33135;
inline constexpr int32_t kToolEllipse = 33136;
// A separate id from kZoomBox (32813), just as kToolFloatingTopic differs from
// kInsertFloatingTopic; handling one of a pair doesn't cover the other.
inline constexpr int32_t kToolZoomBox = 33139;
inline constexpr int32_t kToolHandScroll = 33146;
inline constexpr int32_t kToolFloatingTopic = 32831;
inline constexpr int32_t kToolFreehandTopic = 32859;
inline constexpr int32_t kWindowClose = 32922;

// Main frame.
inline constexpr int32_t kPaneLineFill = 32977;
inline constexpr int32_t kPaneTaskInfo = 32819;
inline constexpr int32_t kPaneSymbols = 33020;
inline constexpr int32_t kPaneNote = 32818;
inline constexpr int32_t kPaneCliparts = 33039;
inline constexpr int32_t kPaneHyperlink = 33142;
inline constexpr int32_t kPreferences = 32810;
inline constexpr int32_t kHelp = 57667;
inline constexpr int32_t kCloseAll = 32923;
inline constexpr int32_t kNextWindow = 33172;
inline constexpr int32_t kNextWindowTab = 33173;
inline constexpr int32_t kCloseFrame = 33175;
inline constexpr int32_t kWindowList = 33240;  // Window > Windows...
// Not the themes of a map document, which have their own range from kMapThemeFirst (45000).
inline constexpr int32_t kThemeFirst = 33043;  // workspace themes 0 to 3
inline constexpr int32_t kThemeLast = 33046;
}  // namespace lmcmd
