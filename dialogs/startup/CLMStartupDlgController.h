#pragma once
// The start-up screen: a picture with round spots through which the user picks how to begin,
// a check spot that stops the screen from coming again and a close spot. The controller shows it
// only while the start-up action asks for it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "dialogs/framework/CSXDialogController.h"

// What the user picked.
enum ELMStartupChoice : int32_t {
  kStartupNothing = 0,
  kStartupNewMap = 1,
  kStartupTemplate = 2,
  kStartupOpen = 3,
  kStartupLastEdited = 4,
  kStartupOutline = 5,
  kStartupBrainstorming = 6,
  kStartupTutorial = 7,
};

// A spot's hot area: the ellipse inscribed in the rectangle, in client pixels of the screen.
struct SLMStartupArea {
  int32_t left, top, right, bottom;
  bool HitTest(double x, double y) const;
};

// One spot of the screen: its result id, the top-left corner and size of its picture, and its
// hot area.
struct SLMStartupSpot {
  int32_t resultId;
  int32_t x, y, width, height;
  SLMStartupArea area;
  const char* label;
};

inline constexpr int32_t kLMStartupWidth = 608;
inline constexpr int32_t kLMStartupHeight = 438;
inline constexpr int32_t kLMStartupDontShowId = 472;
inline constexpr int32_t kLMStartupCloseId = 478;
const std::array<SLMStartupSpot, 9>& LMStartupSpots();
// The choice a spot's result id stands for; 0 for the close spot, the check spot and any other.
int32_t LMStartupChoiceOf(int32_t resultId);
// The result id of the spot whose area holds the point; -1 when none does.
int32_t LMStartupSpotAt(double x, double y);

class CLMStartupDlgData : public CSXDlgData {
 public:
  int32_t choice = kStartupNothing;
  bool dontShow = false;
};

class CLMStartupDlgController : public CSXDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override {
    return std::make_unique<CLMStartupDlgData>();
  }
  CLMStartupDlgData* Data() const { return static_cast<CLMStartupDlgData*>(GetData()); }

  // The program's start-up action, read and written through the pointer.
  void SetStartupAction(int32_t* action) { startupAction_ = action; }
  // With a start-up action other than 0 nothing is shown and don't-show is reported; otherwise
  // the screen runs, and its check spot turned on makes the action 1 (a new map next time).
  int32_t RunModal() override;

 private:
  int32_t* startupAction_ = nullptr;
};
