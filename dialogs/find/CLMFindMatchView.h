#pragma once
// Shows a match of Find and Replace in the program: a topic-text match in the topic's text
// editor on the map with the match selected; a note, hyperlink or resource match by selecting
// the topic and handing the range to the pane that shows that place.

#include <functional>

#include "dialogs/find/CLMFindDlgController.h"

class CLMFindMatchView : public ILMFindMatchView {
 public:
  // The pane of a place (2 note, 3 hyperlink, 4 resources) shows the selected topic and selects
  // the range; false when there is no such pane.
  std::function<bool(int32_t place, int32_t start, int32_t end)> showInPane;

  bool ShowMatch(CLMIdeoraViewController* controller, ILMBranchPos* topic, int32_t place,
                 int32_t start, int32_t end) override;
  void HideMatch(CLMIdeoraViewController* controller, int32_t place) override;
};
