// The floating dialogs that follow the map's selection, and the tip texts of topics.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/CLMDocument.h"
#include "document/services/ILMAppFunctions.h"
#include "document/startup/LMStartupTexts.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/selection/CSXDSelectionManager.h"
#include "framework/strings/CSXStringManager.h"
#include "framework/values/CSXDateTime.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "mapmodel/branch/ILMBranch.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "view/platform/CWSXToolTipController.h"
#include "view/text/CSXRtfReader.h"

namespace {

// Widens each char to one UTF-16 unit, which is right only for 7-bit text; the callers pass digits
// and dots printed by snprintf.
SXString Ascii(const char* text) {
  SXString out;
  for (const char* p = text; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

// A day number that FromDayNumber rejects gives an empty string, so the tip line then holds its
// label alone.
SXString DateText(double dayNumber) {
  CSXDateTime date;
  if (!date.FromDayNumber(dayNumber)) return {};
  char buffer[32];
  // The widths are minimums: day 5, month 3, year 2024 prints as 05.03.2024.
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d", date.day, date.month, date.year);
  return Ascii(buffer);
}

// The unit stands before the number and carries its own colon, so unit 2 with a duration of 3
// reads "day(s): 3" after the label. An unknown unit adds nothing.
const char16_t* DurationUnitText(int32_t unit) {
  switch (unit) {
    case 1:
      return u"hour(s): ";
    case 2:
      return u"day(s): ";
    case 3:
      return u"week(s): ";
    case 4:
      return u"month(s): ";
    default:
      return u"";
  }
}

// The break goes in front of a line only when text is already there, so whichever line comes
// first, the tip has no leading or trailing break.
void AppendLine(SXString& text, const SXString& line) {
  if (!text.empty()) text += u"\r\n";
  text += line;
}

}  // namespace

// Sorts the selection into all drawings, and the placements and branches of its topics. Without a
// draw manager or a selection the split comes back empty.
CLMIdeoraViewController::SelectionSplit CLMIdeoraViewController::CollectSelection() {
  SelectionSplit split;
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ISXDDrawingSelection* selection = dm ? dm->GetSelection() : nullptr;
  if (!selection) return split;
  for (CSXDDrawing* d : selection->GetSelected()) {
    // A topic's image is left out entirely, so selecting one adds nothing to any list.
    if (!d || dynamic_cast<CLMTopicImageDrawing*>(d)) continue;
    split.drawings.push_back(d);
    auto* topic = dynamic_cast<CLMTopicDrawing*>(d);
    if (!topic) continue;
    // A topic drawing without a placement stays in drawings only. The two pushes below go
    // together, so topics[i] and branches[i] describe the same topic.
    if (ILMBranchPos* placement = FindBranchByDrawing(topic)) {
      split.topics.push_back(placement);
      split.branches.push_back(placement->GetBranch());
    }
  }
  return split;
}

namespace {

// The selection the floating dialogs were last given: whose, which list, at which change.
struct HandedSelection {
  const CLMIdeoraViewController* controller = nullptr;
  const CSXDSelectionManager* selection = nullptr;
  uint64_t changes = 0;
  bool operator==(const HandedSelection&) const = default;
};
// Shared by all controllers: handing over one controller's selection replaces the record of
// another's.
HandedSelection handed;

// Without a selection of the expected class the record holds null and a count of 0.
HandedSelection SelectionOf(const CLMIdeoraViewController* controller, CLMIdeoraDrawManager* dm) {
  const auto* selection =
      dm ? dynamic_cast<const CSXDSelectionManager*>(dm->GetSelection()) : nullptr;
  return {controller, selection, selection ? selection->GetChangeCount() : 0};
}

}  // namespace

// Cheap to call repeatedly: the dialogs are updated only if the controller, the selection object
// or its change count differs from the record. With count 7 handed over, a call at 7 does nothing
// and one at 8 updates.
void LMFollowSelection(CLMIdeoraViewController& controller) {
  if (!(SelectionOf(&controller, controller.GetDrawManager()) == handed))
    controller.UpdateFloatingDialogs();
}

// The record compares addresses, so it must not outlive its controller: a later one at the same
// address could otherwise pass for already handed over. A record of another controller is kept.
void LMForgetSelectionOf(const CLMIdeoraViewController* controller) {
  if (handed.controller == controller) handed = {};
}

void CLMIdeoraViewController::UpdateFloatingDialogs() {
  // Recorded before the dialogs are told, so a call of LMFollowSelection from within
  // SetMapSelection finds the selection already handed over and does not start a second round.
  handed = SelectionOf(this, GetDrawManager());
  const SelectionSplit split = CollectSelection();
  CSXDialogFactory& factory = CSXDialogFactory::Instance();
  // The order in which the dialogs learn of the selection is the program's: line format, symbols,
  // cliparts, note, hyperlink, topic format, task information.
  for (int32_t key : {lmdlg::kLineFormat, lmdlg::kIconView, lmdlg::kClipartView, lmdlg::kTextNote,
                      lmdlg::kHyperlink, lmdlg::kTopicFormat, lmdlg::kTaskInfo}) {
    // A dialog with no controller of this type under its key is skipped, and the rest are still
    // told.
    if (auto* dialog = factory.GetControllerAs<ILMSelectionDialogController>(key))
      dialog->SetMapSelection(split, this, document_);
  }
}

SXString CLMIdeoraViewController::BuildNoteTip(ILMBranch* branch) {
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  if (!task) return {};
  return RtfToPlainText(SXStringView(task->GetNote()));
}

// Describes only the first link of the task's hyperlink text. Text that does not parse, or holds
// no link, gives an empty tip.
SXString CLMIdeoraViewController::BuildHyperlinkTip(ILMBranch* branch) {
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  if (!task) return {};
  CLMSingleHyperLink link;
  if (!link.FromString(SXStringView(task->GetHyperlink())) || link.GetLinkCount() < 1) return {};
  const HyperLinkRecord* record = link.GetLink(0);
  if (!record) return {};
  SXString text;
  static constexpr ELMText kLabels[] = {ELMText::kLinkTypeUrl, ELMText::kLinkTypeTopicId,
                                        ELMText::kLinkTypeFile, ELMText::kLinkTypeFolder,
                                        ELMText::kLinkTypeEmail};
  // Kinds 1 to 5 map to indexes 0 to 4, so kind 3 takes the file label. Any other kind gets no
  // label, and the range test keeps the index inside the array.
  if (record->kind >= 1 && record->kind <= 5) text = LMText(kLabels[record->kind - 1]);
  if (record->kind == kLinkTopic) {
    if (document_) {
      SXString name;
      char* end = nullptr;
      const std::string digits(record->target.begin(), record->target.end());
      // The target of a topic link is the topic's id in decimal; text that does not start with a
      // number gives 0.
      const long id = std::strtol(digits.c_str(), &end, 10);
      // Without the application functions the name stays empty and the tip is the label alone.
      if (ILMAppFunctions* app = LMAppFunctions::Instance())
        app->GetTopicText(name, static_cast<int32_t>(id), document_);
      text += name;
    } else {
      text += u"ID=" + record->target;
    }
  } else {
    text += record->target;
  }
  return text;
}

// Each bit of the mask for the branch's placement on this page switches one line on. The order of
// the tests is the order of the lines, so completion (0x10) comes before resources (0x08).
SXString CLMIdeoraViewController::BuildTaskInfoTip(ILMBranch* branch) {
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  if (!task) return {};
  const int32_t mask = GetTaskInfoMask(branch->GetBranchPos(page_));
  SXString text;
  if (mask & 0x01) AppendLine(text, LMText(ELMText::kStartDate) + DateText(task->GetStartDate()));
  if (mask & 0x02) AppendLine(text, LMText(ELMText::kDueDate) + DateText(task->GetFinishDate()));
  if (mask & 0x04) {
    char buffer[64];
    // Rounds to a whole number, so 2.6 units show as 3.
    std::snprintf(buffer, sizeof buffer, "%.0f", task->GetDurationInUnits());
    AppendLine(text, LMText(ELMText::kDuration) + DurationUnitText(task->GetDurationUnit()) +
                         Ascii(buffer));
  }
  if (mask & 0x10) {
    char buffer[32];
    // Completion is stored as a fraction, and the cast cuts the decimals: 0.456 shows as 45.
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(task->GetComplete() * 100.0));
    AppendLine(text, LMText(ELMText::kComplete) + Ascii(buffer));
  }
  if (mask & 0x08) {
    SXString resources;
    // The resource text comes from the task information dialog's controller. When there is none,
    // the line still appears with its label only.
    if (auto* pane = CSXDialogFactory::Instance().GetControllerAs<ILMTaskInfoDialogController>(
            lmdlg::kTaskInfo))
      resources = pane->GetResourceText(task);
    AppendLine(text, LMText(ELMText::kResources) + resources);
  }
  return text;
}

SXString CLMIdeoraViewController::BuildSymbolTip(CSXDActiveZone* symbolZone) {
  auto* topic = symbolZone ? dynamic_cast<CLMTopicDrawing*>(symbolZone->GetDrawing()) : nullptr;
  if (!topic) return {};
  const int32_t symbol = topic->SymbolIdOfZone(symbolZone->GetId());
  ISXStringManager* strings = GetStringManager();
  // A negative symbol id is never added to the base, so it cannot reach the text of some other
  // string.
  const char16_t* name =
      strings && symbol >= 0 ? strings->GetText(kLMSymbolNameBase + symbol) : nullptr;
  return name ? SXString(name) : SXString();
}

void CLMIdeoraViewController::ShowSymbolTip(CSXDActiveZone* symbolZone, CSXView* view) {
  const SXString tip = BuildSymbolTip(symbolZone);
  ISXToolTipController* tips = GetToolTipController();
  if (!tips || !view) return;
  // An empty tip removes the view's current one, so moving to a zone without a name does not leave
  // the previous symbol's tip showing.
  if (tip.empty()) {
    tips->RemoveToolTip(view);
  } else {
    tips->SetToolTip(tip, view);
  }
}
