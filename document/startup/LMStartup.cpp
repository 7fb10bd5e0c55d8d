/*
 * Runs the map side's start-up work once and keeps the clipboard format ids it obtains in one
 * shared array, which LMClipboardFormat reads after making sure that the start-up has run.
 */
#include "document/startup/LMStartup.h"

#include <array>

#include "document/startup/LMStartupTexts.h"
#include "mapmodel/LMMapModel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/core/LPPlanningManagers.h"
#include "planning/schedule/LPSchedulingManagers.h"
#include "view/graphics/TKGraphicsStartup.h"
#include "view/platform/CSXClipboard.h"
#include "view/text/CSXRtfReader.h"

namespace {

// Indexed by ELMClipboardFormat, so the order and number of the names must match the enum.
constexpr const char16_t* kFormatNames[] = {u"CBF_LM_BRANCH",  u"CBF_LM_CLIPART",
                                            u"CBF_LM_QSYMBOL", u"SX_UNICODE_STRING",
                                            u"SX_IMAGE",       u"SX_RTF_TEXT"};

std::array<int32_t, static_cast<size_t>(ELMClipboardFormat::kCount)>& FormatIds() {
  static std::array<int32_t, static_cast<size_t>(ELMClipboardFormat::kCount)> ids{};
  return ids;
}

}  // namespace

void LMDocumentStartup() {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so that a call coming back here while it runs returns at once
  // instead of registering twice.
  done = true;
  LPRegisterPlanningManagers();
  LPRegisterSchedulingManagers();
  LMRegisterMapModelManagers();
  GraphicsStartup();
  LMSetPlainTextHook([](const SXString& rich) { return RtfToPlainText(SXStringView(rich)); });
  LMRegisterStartupTexts();
  for (size_t i = 0; i < FormatIds().size(); ++i) {
    FormatIds()[i] = GetClipboardFormatManager()->RegisterFormat(kFormatNames[i]);
  }
}

int32_t LMClipboardFormat(ELMClipboardFormat format) {
  LMDocumentStartup();
  return FormatIds()[static_cast<size_t>(format)];
}
