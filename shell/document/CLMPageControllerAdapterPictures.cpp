/*
 * Applies clipart pane pictures to the selected topics or the map, leaving the work to the lmpane
 * functions.
 */
#include "shell/document/CLMPageControllerAdapter.h"
#include "dialogs/panes/LMPaneActions.h"

bool CLMPageControllerAdapter::SelectionHasTopic() {
  return !lmpane::SelectedTopics(Controller()).empty();
}

bool CLMPageControllerAdapter::SetSelectionPicture(int32_t index) {
  CLMIdeoraViewController* c = Controller();
  const std::vector<ILMBranchPos*> topics = lmpane::SelectedTopics(c);
  // False tells the caller that no topic was selected and no picture set.
  if (topics.empty()) return false;
  lmpane::SetPicture(c, topics, index);
  return true;
}

bool CLMPageControllerAdapter::InsertPicture(ISXPicture* picture) {
  return lmpane::InsertPicture(Controller(), picture);
}
