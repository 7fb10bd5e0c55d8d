#include "document/startup/LMStartup.h"

#include "document/startup/LMStartupTexts.h"
#include "mapmodel/LMMapModel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/core/LPPlanningManagers.h"
#include "planning/schedule/LPSchedulingManagers.h"
#include "view/graphics/TKGraphicsStartup.h"
#include "view/text/CSXRtfReader.h"

void LMDocumentStartup() {
  static bool done = false;
  if (done) return;
  done = true;
  LPRegisterPlanningManagers();
  LPRegisterSchedulingManagers();
  LMRegisterMapModelManagers();
  GraphicsStartup();
  LMSetPlainTextHook([](const SXString& rich) { return RtfToPlainText(SXStringView(rich)); });
  LMRegisterStartupTexts();
}
