#pragma once
// The program's side of the dialogs: their registration at start-up, the map commands that open
// them, and the Line & Fill pane with the Format toolbar's line and fill entries.

#include <cstdint>
#include <functional>

class CLMDocument;
class CLMIdeoraViewController;
class QDockWidget;

// Registers the dialogs and the commands that open them. Once, before the main frame.
void LMInstallDialogs();
// At exit, after the main frame is gone.
void LMRemoveDialogs();
// Puts the Line & Fill form into its pane and lets the Format toolbar's values drive it.
void LMInstallLineFormPane(QDockWidget* pane);
// A document window became active (null: none).
void LMDialogsFollowDocument(CLMDocument* document);
// The page shown in the active window (null: none): modeless dialogs go on there.
void LMDialogsFollowPage(CLMIdeoraViewController* controller);
// How Find and Replace shows a match of a note (2), hyperlink (3) or resources (4) in its pane.
void LMSetFindPanes(std::function<bool(int32_t place, int32_t start, int32_t end)> show);
// Puts the Link form into its pane; it follows the map's selection from then on.
void LMInstallHyperlinkPane(QDockWidget* pane);
// Shows the Link pane with [start, end) of the link selected (a Find match).
bool LMShowHyperlinkMatch(QDockWidget* pane, int32_t start, int32_t end);
// Puts the Task Info form into its pane; it follows the map's selection from then on.
void LMInstallTaskInfoPane(QDockWidget* pane);
// Shows the Task Info pane with [start, end) of the resources selected (a Find match).
bool LMShowTaskInfoMatch(QDockWidget* pane, int32_t start, int32_t end);
