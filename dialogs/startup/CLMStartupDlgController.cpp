/*
 * Maps a point on the start-up picture to a result id through the spot table, and that id to a
 * choice. RunModal resets the shared dialog data first, then either skips the screen or runs it
 * and writes the action back.
 */
#include "dialogs/startup/CLMStartupDlgController.h"

bool SLMStartupArea::HitTest(double x, double y) const {
  const double w = right - left;
  const double h = bottom - top;
  // An empty or inverted rectangle is never hit, which also keeps the divisions below away from
  // zero.
  if (w <= 0 || h <= 0) return false;
  // Offsets from the centre are scaled so the edge lies at 1. For {154, 98, 266, 170} the point
  // (266, 134) gives dx 1 and dy 0, still a hit.
  const double dy = 2.0 * (y - (top + h / 2.0)) / h;
  const double dx = 2.0 * (x - (left + w / 2.0)) / w;
  return dy * dy + dx * dx <= 1.0;
}

const std::array<SLMStartupSpot, 9>& LMStartupSpots() {
  static const std::array<SLMStartupSpot, 9> spots{{
      {474, 102, 76, 216, 133, {154, 98, 266, 170}, "New Map"},
      {467, 318, 76, 196, 133, {344, 113, 474, 196}, "From Template"},
      {468, 402, 209, 206, 99, {427, 216, 551, 295}, "Open Map"},
      {470, 327, 308, 198, 93, {337, 310, 457, 386}, "Last Edited"},
      {471, 83, 308, 244, 105, {143, 328, 253, 398}, "New Outline"},
      {466, 0, 209, 210, 99, {53, 214, 173, 291}, "Brainstorming"},
      {469, 210, 209, 192, 99, {241, 215, 351, 285}, "Tutorial"},
      {kLMStartupCloseId, 567, 1, 40, 40, {575, 9, 598, 32}, "Close"},
      {kLMStartupDontShowId, 392, 401, 41, 37, {401, 404, 427, 430}, "Don't show again"},
  }};
  return spots;
}

int32_t LMStartupChoiceOf(int32_t resultId) {
  switch (resultId) {
    case 466:
      return kStartupBrainstorming;
    case 467:
      return kStartupTemplate;
    case 468:
      return kStartupOpen;
    case 469:
      return kStartupTutorial;
    case 470:
      return kStartupLastEdited;
    case 471:
      return kStartupOutline;
    case 474:
      return kStartupNewMap;
    default:
      return kStartupNothing;
  }
}

int32_t LMStartupSpotAt(double x, double y) {
  for (const SLMStartupSpot& spot : LMStartupSpots())
    if (spot.area.HitTest(x, y)) return spot.resultId;
  return -1;
}

int32_t CLMStartupDlgController::RunModal() {
  CLMStartupDlgData* data = Data();
  if (!data) return 0;
  data->choice = kStartupNothing;
  if (startupAction_ && *startupAction_ != 0) {
    data->dontShow = true;
    return 1;
  }
  data->dontShow = false;
  const int32_t result = CSXDialogController::RunModal();
  // Written back whatever the result, so closing the screen with the check on counts too.
  if (data->dontShow && startupAction_) *startupAction_ = 1;
  return result;
}
