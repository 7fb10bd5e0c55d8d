#pragma once
// The dialogs this library builds, registered with the dialog factory at start-up with their
// windows, and the entry points the program's commands call.

#include "framework/core/SXString.h"

class CLMDocument;
class CLMIdeoraViewController;
class CLMDlgLineFormat;
class CLMDlgHyperlink;
class CLMDlgTaskInfoFloat;
class QWidget;

#include <cstdint>
#include <functional>

// Registers the controllers (topic format, document properties, background, picture export,
// line and fill) and makes the windows of the modal ones. Once, after the application exists.
void LMRegisterDialogs();
// At exit: the windows first, then the controllers.
void LMReleaseDialogs();
// The Line & Fill form for its docking pane, attached to the line controller.
CLMDlgLineFormat* LMCreateLineFormPane(QWidget* parent);
// A document window became active (null: none is): the properties and background follow it.
void LMActivateDocument(CLMDocument* document);
// Format > Topics on the page's selection; false when the sheet is not registered.
bool LMShowFormatTopics(CLMIdeoraViewController& controller);
// File > Document Properties and Format > Background of the document.
bool LMShowDocumentProperties(CLMDocument* document);
bool LMShowBackground(CLMDocument* document);
// File > Export > Web Page > Map View... (or Outline View...): the options dialog with the
// title as the proposed name, then the export and its result dialog. False when the options
// were cancelled or there is no document.
bool LMExportWebPages(CLMDocument* document, bool asMap, const SXString& title);

// The choices of the outline export options.
struct SLMOutlineExportChoice {
  bool indent = true;
  int32_t indentChar = 0;  // 0 tab, 1 blank
  bool links = true;
  bool notes = true;
  bool numbering = false;
  bool formatting = false;
};
// Runs "Export to Outline" (or "Export to RTF Outline"); false when the user cancelled. Without
// the dialog registered the defaults are the choice.
bool LMRunOutlineExportOptions(bool rtf, SLMOutlineExportChoice& choice);
// Edit > Find on the controller's page: the modeless Find and Replace window over the program's
// main window, made at its first opening; false when Find is not registered.
bool LMShowFind(CLMIdeoraViewController& controller);
// The page shown changed (null: none is): an open Find window goes on searching there.
void LMFindFollowPage(CLMIdeoraViewController* controller);
// The panes that show a note, hyperlink or resource match (place 2, 3, 4) with the range selected.
void LMSetFindPaneHook(std::function<bool(int32_t place, int32_t start, int32_t end)> hook);
// The Link pane's form, attached to the hyperlink controller.
CLMDlgHyperlink* LMCreateHyperlinkPane(QWidget* parent);
// Map > Sort Topics: the options, then the sort of the page as one undo step; false when the
// dialog is not registered or was cancelled.
bool LMShowSortTopics(CLMIdeoraViewController& controller);
// The Task Info pane's form, attached to the task information controller.
CLMDlgTaskInfoFloat* LMCreateTaskInfoPane(QWidget* parent);
// Delete Task Info on the page's selection; Remove Symbols, with the completion of the topics
// whose progress symbol goes reset first. One undo step each.
void LMDeleteTaskInfo(CLMIdeoraViewController& controller);
void LMRemoveSymbols(CLMIdeoraViewController& controller);
