/*
 * Moves topic format values between the selected drawings and the dialog data, in pixels on the
 * map side and millimetres on the dialog side. SetSelection loads the values of the first selected
 * topic; OnValueStateChanged takes one edited value and has ApplyValue write it to all selected
 * topics. The applying_ flag ties the two together: it keeps the reload caused by a change from
 * overwriting the data. Depending on the value, it ends up in a style, in the branch or in the
 * drawing itself.
 */
#include "dialogs/format/CLMFormatTopicDlgController.h"

#include <cmath>

#include "document/CLMDocument.h"
#include "document/services/ILMAppFunctions.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "dialogs/framework/LMEditableStyle.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapmodel/branch/ILMBranch.h"

namespace {

// At 96 dpi, 10 mm become 10 * 96 * 0.03937 = about 37.8 pixels, and 37.8 * 25.4 / 96 gives the 10
// mm back. The two constants are reciprocals and must stay so, or values drift each time they are
// loaded and applied.
constexpr double kMmPerInch = 25.4;
constexpr double kInchPerMm = 0.03937007874015748;

// A missing style reads as 0, so the loading code needs no test of its own.
int32_t ReadInt(CSXDStyle* style, int32_t id) {
  return style ? style->ReadLong(id) : 0;
}

double ReadNumber(CSXDStyle* style, int32_t id) {
  return style ? style->ReadDouble(id) : 0.0;
}

TSXRect<double> ReadRect(CSXDStyle* style, int32_t id) {
  auto* a = style ? dynamic_cast<ISXStyleAttribRect*>(style->GetAttrib(id, false, false)) : nullptr;
  return a ? a->GetRect() : TSXRect<double>();
}

// Uses the attribute already there when it has the variant interface, otherwise adds one. It can
// still be null, and then the writers below leave the style unchanged.
ISXStyleAttribVariant* VariantOf(CSXDStyle& style, int32_t id) {
  if (auto* a = dynamic_cast<ISXStyleAttribVariant*>(style.GetAttrib(id, true, true))) return a;
  return dynamic_cast<ISXStyleAttribVariant*>(
      style.AddAttrib(id, &CSXDStyleAttribVariant::classID));
}

void WriteInt(CSXDStyle& style, int32_t id, int32_t value) {
  if (ISXStyleAttribVariant* a = VariantOf(style, id)) a->SetLong(value);
}

void WriteNumber(CSXDStyle& style, int32_t id, double value) {
  if (ISXStyleAttribVariant* a = VariantOf(style, id)) a->SetDouble(value);
}

void WriteRect(CSXDStyle& style, int32_t id, const TSXRect<double>& value) {
  auto* a = dynamic_cast<ISXStyleAttribRect*>(style.GetAttrib(id, true, true));
  if (!a) a = dynamic_cast<ISXStyleAttribRect*>(style.AddAttrib(id, &CSXDStyleAttribRect::classID));
  if (a) a->SetRect(value);
}

// Entry -> (ordinary code, main-topic code) of the shape list.
constexpr int32_t kShapeCodes[10][2] = {{-1, 13}, {0, 9},  {1, 10}, {2, 11}, {3, 12},
                                        {4, 13},  {5, 14}, {6, 15}, {7, 16}, {8, 17}};

}  // namespace

// Entry 3 gives code 2 for an ordinary topic and 11 for a main topic. The failure value is -2
// because -1 is a valid code, that of entry 0.
int32_t LMShapeCodeOfEntry(int32_t entry, bool mainTopic) {
  if (entry < 0 || entry > 9) return -2;
  return kShapeCodes[entry][mainTopic ? 1 : 0];
}

// For main topics the table holds 13 twice, at entries 0 and 5. The way back gives 13 - 8 = 5, so
// entry 0 is never answered for them.
int32_t LMShapeEntryOfCode(int32_t code, bool mainTopic) {
  if (mainTopic) return code >= 9 && code <= 17 ? code - 8 : -2;
  return code >= -1 && code <= 8 ? code + 1 : -2;
}

// Swapping twice gives the value back, so the same function converts in both directions.
int32_t LMLineStyleSwap(int32_t value) {
  return value == 5 ? 6 : value == 6 ? 5 : value;
}

// Positions 0 and 1 form one group and those from 2 up the other. The alignment is replaced only
// on crossing between them: 0 to 2 gives 4, 3 to 1 gives 1, and 0 to 1 keeps it.
int32_t LMAlignmentForPicturePosition(int32_t oldPosition, int32_t newPosition, int32_t alignment) {
  const bool wasBeside = oldPosition < 2;
  const bool isBeside = newPosition < 2;
  if (wasBeside && !isBeside) return 4;
  if (!wasBeside && isBeside) return 1;
  return alignment;
}

std::unique_ptr<CSXDlgData> CLMFormatTopicDlgController::CreateData() {
  auto data = std::make_unique<CLMFormatTopicDlgData>();
  data->SetListener(this);
  return data;
}

// The override comes first, then the screen, then 96. The result is above zero in each case, which
// SetSelection needs because it divides by it.
double CLMFormatTopicDlgController::Dpi() const {
  if (dpiOverride_ > 0) return dpiOverride_;
  ILMAppFunctions* app = LMAppFunctions::Instance();
  const int32_t dpi = app ? app->GetScreenDpiY() : 0;
  return dpi > 0 ? dpi : 96.0;
}

void CLMFormatTopicDlgController::SetMapSelection(
    const CLMIdeoraViewController::SelectionSplit& selection, CLMIdeoraViewController* controller,
    CLMDocument*) {
  SetSelection(selection.drawings, controller);
}

void CLMFormatTopicDlgController::SetSelection(const std::vector<CSXDDrawing*>& selection,
                                               CLMIdeoraViewController* view) {
  // A value being applied changes the map, which reloads the forms; the sheet keeps what the
  // user set on the pages not applied yet, and the selection cannot change meanwhile.
  if (applying_) return;
  // Loading the values must not be taken for edits by the user, which would write them straight
  // back to the map.
  EnableListener(false);
  viewController_ = view;
  topicDrawings_.clear();
  CLMFormatTopicDlgData* d = Data();
  if (d) {
    for (CSXDDrawing* drawing : selection)
      if (auto* topic = dynamic_cast<CLMTopicDrawing*>(drawing)) topicDrawings_.push_back(topic);
  }
  if (d && !topicDrawings_.empty()) {
    const double toMm = kMmPerInch / Dpi();
    // Only the first topic is read, even when the others differ; an edit later goes to all of
    // them.
    CLMTopicDrawing* first = topicDrawings_.front();
    CSXDStyle* style = first->GetStyle(false);
    const int32_t keep = kSXValueStateCompute;
    d->imagePosition.SetValue(ReadInt(style, kLMPicturePlacement), keep);
    d->textAlignment.SetValue(ReadInt(style, kLMPictureAlignment), keep);
    d->lineStyle.SetValue(ReadInt(style, kLMBranchLineKind), keep);
    d->lineAnchor.SetValue(ReadInt(style, kLMSubtopicAnchor), keep);
    d->shape.SetValue(ReadInt(style, kLMTopicShape), keep);
    const TSXRect<double> px = ReadRect(style, kLMTopicMargins);
    const TSXRect<double> mm(px.left * toMm, px.top * toMm, px.right * toMm, px.bottom * toMm);
    d->margins.SetValue(mm, keep);
    // An exact comparison works because all four sides went through the same factor, so equal
    // pixels give equal millimetres.
    d->useLeftMargin.SetValue(mm.left == mm.top && mm.left == mm.right && mm.left == mm.bottom,
                              keep);
    d->customPicture.SetValue(first->GetShapePictureId(), keep);
    d->padding.SetValue(ReadNumber(style, kLMTopicSpacing) * toMm, keep);
    d->textWidth.SetValue(first->GetTextWidth() * toMm, keep);
    // A drawing without a branch leaves both distances at what they were before.
    if (ILMBranchPos* placement = view ? view->FindBranchByDrawing(first) : nullptr) {
      if (ILMBranch* branch = placement->GetBranch()) {
        d->distanceFromParent.SetValue(branch->GetDistanceFromParent() * toMm, keep);
        d->distanceBetweenSiblings.SetValue(branch->GetDistanceBetweenSiblings() * toMm, keep);
      }
    }
  }
  // Valid before the window is refreshed, so that an empty selection disables it at once.
  if (d) d->SetValid(!topicDrawings_.empty());
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
  EnableListener(true);
}

// Judged by the first selected topic only, like the loaded values.
bool CLMFormatTopicDlgController::IsMainTopicSelected() {
  if (topicDrawings_.empty() || !viewController_) return false;
  ILMBranchPos* placement = viewController_->FindBranchByDrawing(topicDrawings_.front());
  return placement && placement->IsCentralTopic();
}

void CLMFormatTopicDlgController::ResetToThemeDefault() {
  if (viewController_) viewController_->ResetLevelToThemeDefault();
}

void CLMFormatTopicDlgController::ApplyToCurrentLevel() {
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
  if (viewController_) viewController_->SetLevelStyleFromTopic();
}

void CLMFormatTopicDlgController::OnValueStateChanged(CSXBaseValueState*, int32_t id) {
  if (!Data() || topicDrawings_.empty()) return;
  // Set before the frame opens and cleared after the inner block has closed it, so a reload set
  // off at either end is ignored by SetSelection as well.
  applying_ = true;
  {
    CLMCommandFrame frame(viewController_ ? viewController_->GetDocument() : nullptr);
    ApplyValue(id);
    if (viewController_) viewController_->UpdatePagePreview();
  }
  applying_ = false;
}

// Writes the one value named by id to each selected topic. An id without a case, such as 4, writes
// nothing but still refreshes the drawings. Each BeginChange needs its EndChange, so the loop must
// not return early.
void CLMFormatTopicDlgController::ApplyValue(int32_t id) {
  CLMFormatTopicDlgData& d = *Data();
  const double toPx = Dpi() * kInchPerMm;
  CLMIdeoraViewController* view = viewController_;
  CLMIdeoraDrawKernel* drawKernel = view ? view->GetDrawKernel() : nullptr;
  CSXDContext* context = drawKernel ? drawKernel->GetContext() : nullptr;
  if (context) context->BeginChange();
  // A copy: the change may reload the forms.
  const std::vector<CLMTopicDrawing*> drawings = topicDrawings_;
  std::vector<ILMBranchPos*> restyle;
  for (CLMTopicDrawing* drawing : drawings) {
    // An earlier pass of the loop, or the map since the selection, may have deleted this one.
    if (drawing->IsDeleted()) continue;
    ILMBranchPos* placement = view ? view->FindBranchByDrawing(drawing) : nullptr;
    CSXDStyle* own = LMEditableStyleOf(view, drawing, placement);
    // Stays 0 for values not kept in a style (5, 6, 9 and 11), so nothing is recorded for them
    // below.
    int32_t attribute = 0;
    switch (id) {
      case 0:
        attribute = kLMPicturePlacement;
        if (own) WriteInt(*own, attribute, d.imagePosition.GetValue());
        break;
      case 1:
        attribute = kLMPictureAlignment;
        if (own) WriteInt(*own, attribute, d.textAlignment.GetValue());
        break;
      case 8:
        attribute = kLMTopicShape;
        if (own) WriteInt(*own, attribute, d.shape.GetValue());
        break;
      case 2:
      case 3:
        attribute = id == 2 ? kLMBranchLineKind : kLMSubtopicAnchor;
        if (own)
          WriteInt(*own, attribute, id == 2 ? d.lineStyle.GetValue() : d.lineAnchor.GetValue());
        // The direct children are shown again along with the topic itself; deeper levels are not
        // touched.
        drawing->Show();
        if (placement && view) {
          for (int32_t i = 0; i < placement->GetChildCount(); ++i)
            if (ILMTopicDrawing* child = view->FindTopicDrawing(placement->GetChildBranchPos(i)))
              child->AsDrawing()->Show();
        }
        break;
      case 5:
      case 6:
        // The distances belong to the branch in the model and not to a style, hence the kernel
        // change around the write. A topic without a branch is skipped.
        if (ILMBranch* branch = placement ? placement->GetBranch() : nullptr) {
          CLMKernelChange change(view->GetDocument());
          if (id == 5) {
            branch->SetDistanceFromParent(d.distanceFromParent.GetValue() * toPx);
          } else {
            branch->SetDistanceBetweenSiblings(d.distanceBetweenSiblings.GetValue() * toPx);
          }
        }
        break;
      case 7: {
        attribute = kLMTopicMargins;
        const TSXRect<double>& mm = d.margins.GetValue();
        if (own)
          WriteRect(
              *own, attribute,
              TSXRect<double>(mm.left * toPx, mm.top * toPx, mm.right * toPx, mm.bottom * toPx));
        break;
      }
      case 9:
        drawing->SetShapePictureId(d.customPicture.GetValue());
        break;
      case 10:
        attribute = kLMTopicSpacing;
        if (own) WriteNumber(*own, attribute, d.padding.GetValue() * toPx);
        break;
      case 11:
        drawing->SetTextWidthWhole(d.textWidth.GetValue() * toPx);
        break;
      default:
        break;
    }
    if (attribute != 0 && placement && view) {
      // Recorded, so that restyling the level later keeps what was set on the topic by hand.
      view->RecordStyleAttribute(placement, attribute);
      // Only collected here, because applying the level style reaches the whole subtree and may
      // touch topics this loop has yet to handle.
      if (id == 0 || id == 1 || id == 8) restyle.push_back(placement);
    }
    drawing->RefreshLayout();
    drawing->InvalidateAll();
  }
  if (context) context->EndChange();
  // Runs after every selected topic has its own value and the context change is closed. An entry
  // is added only when a view exists, so view is not null here.
  for (ILMBranchPos* placement : restyle)
    view->ApplyLevelStyle(placement, CLMIdeoraViewController::kWholeSubtree);
}
