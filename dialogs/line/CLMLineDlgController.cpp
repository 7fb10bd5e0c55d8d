/*
 * Loads the line, arrow and fill attributes of the selected drawings into the form's data and
 * writes changed values back one at a time. SetSelection reads the first drawing, marks values
 * that differ in later ones as mixed and refreshes the window, all with the listener off. A change
 * by the user reaches OnValueStateChanged, which opens one command frame and passes the value's id
 * to Apply. Apply writes into each drawing's own style and, for topics, records the attribute and
 * may restyle the level. The applying_ flag holds off reloads meanwhile.
 */
#include "dialogs/line/CLMLineDlgController.h"

#include <algorithm>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "dialogs/framework/LMEditableStyle.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "view/graphics/TKColor.h"

namespace {

// Packs the channels with alpha in the top byte, then blue, green and red in the lowest: opaque
// red is 0xFF0000FF. ColorOf unpacks the same order, so the two must change together.
uint32_t ColorValue(const TK_COLOR& c) {
  return (static_cast<uint32_t>(c.Alpha()) << 24) | (static_cast<uint32_t>(c.Blue()) << 16) |
         (static_cast<uint32_t>(c.Green()) << 8) | c.Red();
}

TK_COLOR ColorOf(uint32_t value) {
  return TK_COLOR::FromARGB(static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                            TKColorRGB);
}

// Leaves out untouched when the style is null or has no such colour attribute; ColorAttr turns
// that into 0, which is also the value of fully transparent black.
bool ReadColor(CSXDStyle* style, int32_t id, uint32_t& out) {
  auto* a =
      style ? dynamic_cast<ISXStyleAttribColor*>(style->GetAttrib(id, false, false)) : nullptr;
  if (!a) return false;
  out = ColorValue(a->GetColor());
  return true;
}

uint32_t ColorAttr(CSXDStyle* style, int32_t id) {
  uint32_t value = 0;
  ReadColor(style, id, value);
  return value;
}

int32_t IntAttr(CSXDStyle* style, int32_t id) {
  return style ? style->ReadLong(id) : 0;
}

void WriteColor(CSXDStyle& style, int32_t id, const TK_COLOR& color) {
  auto* a = dynamic_cast<ISXStyleAttribColor*>(style.GetAttrib(id, true, true));
  // The attribute is added only when the style does not yield one of the right type; if adding
  // fails too, nothing is written.
  if (!a)
    a = dynamic_cast<ISXStyleAttribColor*>(style.AddAttrib(id, &CSXDStyleAttribColor::classID));
  if (a) a->SetColor(color);
}

void WriteInt(CSXDStyle& style, int32_t id, int32_t value) {
  auto* a = dynamic_cast<ISXStyleAttribVariant*>(style.GetAttrib(id, true, true));
  if (!a)
    a = dynamic_cast<ISXStyleAttribVariant*>(style.AddAttrib(id, &CSXDStyleAttribVariant::classID));
  if (a) a->SetLong(value);
}

}  // namespace

// Percentages outside 0 to 100 are clamped. The division truncates: 50 percent gives 50 * 255 /
// 100 = 127.
int32_t LMAlphaOfTransparency(int32_t percent) {
  return (100 - std::clamp(percent, 0, 100)) * 255 / 100;
}

// Undoes LMAlphaOfTransparency: alpha 127 gives (12700 + 254) / 255 = 50 and so 50 percent again,
// where rounding down to 49 would show 51.
int32_t LMTransparencyOfAlpha(int32_t alpha) {
  // 100 - alpha × 100 ÷ 255, truncated: the quotient is rounded up before it is taken away.
  return 100 - (std::clamp(alpha, 0, 255) * 100 + 254) / 255;
}

std::pair<int32_t, int32_t> LMArrowPreset(int32_t preset) {
  static constexpr std::pair<int32_t, int32_t> kPresets[13] = {
      {0, 0}, {1, 0}, {0, 1}, {1, 1}, {5, 0}, {0, 5}, {5, 5},
      {2, 0}, {0, 2}, {2, 2}, {4, 0}, {0, 4}, {4, 4}};
  // Numbers outside the table answer {-1, -1}, a pair that no preset uses.
  if (preset < 0 || preset > 12) return {-1, -1};
  return kPresets[preset];
}

std::unique_ptr<CSXDlgData> CLMLineDlgController::CreateData() {
  auto data = std::make_unique<CLMLineDlgData>();
  data->SetListener(this);
  return data;
}

void CLMLineDlgController::SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                                           CLMIdeoraViewController* controller, CLMDocument*) {
  SetSelection(selection.drawings, controller);
}

void CLMLineDlgController::SetSelection(const std::vector<CSXDDrawing*>& selection,
                                        CLMIdeoraViewController* view) {
  // The map reloads the forms after each applied value; the form already shows it.
  if (applying_) return;
  EnableListener(false);
  drawings_ = selection;
  viewController_ = view;
  CLMLineDlgData* d = Data();
  if (d) d->SetValid(!drawings_.empty());
  if (d && !drawings_.empty()) {
    const int32_t keep = kSXValueStateCompute;
    CSXDStyle* first = drawings_.front()->GetStyle(false);
    const uint32_t line = ColorAttr(first, SXDLineColor);
    d->lineColor.SetValue(line, keep);
    // An alpha of 0 or 1 means no line and shows as style 0, whatever style is stored. Apply
    // writes alpha 1 for that choice, and a missing colour reads as 0 and counts the same.
    d->lineStyle.SetValue((line >> 24) > 1 ? IntAttr(first, SXDLineStyle) : 0, keep);
    // The form counts weights from 0 and the style counts widths from 1, so width 3 loads as 2;
    // Apply adds the 1 back.
    d->weight.SetValue(IntAttr(first, SXDLineWidth) - 1, keep);
    d->startArrow.SetValue(IntAttr(first, SXDLineStartCap), keep);
    d->endArrow.SetValue(IntAttr(first, SXDLineEndCap), keep);
    d->fillColor.SetValue(ColorAttr(first, SXDFillColor), keep);
    d->fillBackColor.SetValue(ColorAttr(first, SXDFillBackColor), keep);
    d->pattern.SetValue(IntAttr(first, SXDFillStyle), keep);
    // Each further drawing is compared with the first one only; a single difference is enough to
    // mark a value as mixed.
    for (size_t i = 1; i < drawings_.size(); ++i) {
      CSXDStyle* other = drawings_[i]->GetStyle(false);
      if (ColorAttr(other, SXDLineColor) != line) d->lineColor.SetValue(0, kSXValueStateMixed);
      if (IntAttr(other, SXDLineStyle) != IntAttr(first, SXDLineStyle))
        d->lineStyle.SetValue(1, kSXValueStateMixed);
      const std::pair<int32_t, CSXBaseValueState*> ints[] = {{SXDLineWidth, &d->weight},
                                                             {SXDLineStartCap, &d->startArrow},
                                                             {SXDLineEndCap, &d->endArrow},
                                                             {SXDFillStyle, &d->pattern}};
      for (const auto& [id, state] : ints)
        if (IntAttr(other, id) != IntAttr(first, id)) state->SetState(kSXValueStateMixed);
      const std::pair<int32_t, CSXBaseValueState*> colours[] = {
          {SXDFillColor, &d->fillColor}, {SXDFillBackColor, &d->fillBackColor}};
      for (const auto& [id, state] : colours)
        if (ColorAttr(other, id) != ColorAttr(first, id)) state->SetState(kSXValueStateMixed);
    }
  }
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
  // Switched on last, so that a value state changed while the window fills is not applied to the
  // drawings.
  EnableListener(true);
}

void CLMLineDlgController::OnValueStateChanged(CSXBaseValueState*, int32_t id) {
  // Without a selection the value is only kept.
  if (!Data() || drawings_.empty()) return;
  // Set around the whole inner block, so a reload set off when the command frame closes is ignored
  // as well.
  applying_ = true;
  {
    CLMCommandFrame frame(viewController_ ? viewController_->GetDocument() : nullptr);
    Apply(id);
    if (viewController_) viewController_->UpdatePagePreview();
  }
  applying_ = false;
}

void CLMLineDlgController::Apply(int32_t id) {
  CLMLineDlgData& d = *Data();
  CLMIdeoraViewController* view = viewController_;
  CLMIdeoraDrawKernel* kernel = view ? view->GetDrawKernel() : nullptr;
  CSXDContext* context = kernel ? kernel->GetContext() : nullptr;
  // A fill colour over no pattern shows nothing: the pattern becomes the plain fill.
  bool patternSwitched = false;
  if ((id == 3 || id == 4) && d.pattern.GetValue() == 0) {
    // The listener is off for this change, since a notification would start a second Apply, for
    // the pattern, inside this one. Its earlier state is put back afterwards.
    const bool listening = IsListenerEnabled();
    EnableListener(false);
    d.pattern.SetValue(1, kSXValueStateCompute);
    EnableListener(listening);
    patternSwitched = true;
    if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
  }
  // The loop below leaves an iteration only with continue, so EndChange is always reached after
  // it. A new return in between would leave the change open.
  if (context) context->BeginChange();
  std::vector<ILMBranchPos*> restyle;
  // A copy is walked, so a change to drawings_ during the loop cannot invalidate the iteration.
  const std::vector<CSXDDrawing*> drawings = drawings_;
  for (CSXDDrawing* drawing : drawings) {
    if (!drawing || drawing->IsDeleted()) continue;
    auto* topic = dynamic_cast<CLMTopicDrawing*>(drawing);
    // Stays null for drawings that are not topics and when there is no view. Such drawings get the
    // new attribute, but nothing is recorded or restyled for them.
    ILMBranchPos* placement = view && topic ? view->FindBranchByDrawing(topic) : nullptr;
    CSXDStyle* own = LMEditableStyleOf(view, drawing, placement);
    if (!own) continue;
    std::vector<int32_t> recorded;
    // Tells whether the change also goes to the topic's level. Weight and both arrows switch it
    // off and stay with the topic itself.
    bool level = true;
    switch (id) {
      case 0:
        WriteColor(*own, SXDLineColor, ColorOf(d.lineColor.GetValue()));
        recorded = {SXDLineColor};
        break;
      case 1:
        if (d.lineStyle.GetValue() == 0) {
          // No line: the first style with a nearly transparent colour, read back as none.
          WriteInt(*own, SXDLineStyle, 1);
          WriteColor(*own, SXDLineColor, TK_COLOR::FromARGB(1, 0xFE, 0xFE, 0xFE, TKColorARGB));
        } else {
          WriteInt(*own, SXDLineStyle, d.lineStyle.GetValue());
          WriteColor(*own, SXDLineColor, ColorOf(d.lineColor.GetValue()));
        }
        // Both attributes are recorded because the choice of no line is kept in the colour's
        // alpha, not in the line style.
        recorded = {SXDLineStyle, SXDLineColor};
        break;
      case 2:
        WriteInt(*own, SXDLineWidth, d.weight.GetValue() + 1);
        recorded = {SXDLineWidth};
        level = false;
        break;
      case 3:
      case 4: {
        const int32_t attribute = id == 3 ? SXDFillColor : SXDFillBackColor;
        WriteColor(*own, attribute,
                   ColorOf(id == 3 ? d.fillColor.GetValue() : d.fillBackColor.GetValue()));
        recorded = {attribute};
        // The switch above changed only the form's data, so the plain fill still has to be written
        // into each drawing and recorded with the colour.
        if (patternSwitched) {
          WriteInt(*own, SXDFillStyle, 1);
          recorded.push_back(SXDFillStyle);
        }
        break;
      }
      case 5:
        WriteInt(*own, SXDFillStyle, d.pattern.GetValue());
        recorded = {SXDFillStyle};
        break;
      case 6:
        WriteInt(*own, SXDLineStartCap, d.startArrow.GetValue());
        recorded = {SXDLineStartCap};
        level = false;
        break;
      case 7:
        WriteInt(*own, SXDLineEndCap, d.endArrow.GetValue());
        recorded = {SXDLineEndCap};
        level = false;
        break;
      default:
        break;
    }
    // An id that no case handles leaves recorded empty, so nothing is recorded and no level is
    // restyled.
    if (placement && !recorded.empty()) {
      for (int32_t attribute : recorded) view->RecordStyleAttribute(placement, attribute);
      if (level) restyle.push_back(placement);
    }
    drawing->InvalidateAll();
  }
  if (context) context->EndChange();
  // Runs after EndChange, when all selected drawings have their new values. An entry in restyle
  // implies a view, because placements are found only through one.
  for (ILMBranchPos* placement : restyle)
    view->ApplyLevelStyle(placement, CLMIdeoraViewController::kWholeSubtree);
}
