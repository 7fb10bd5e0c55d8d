/*
 * Moves preferences between the program's settings struct and the dialog's value states. Loading
 * clamps a copy of the settings and fills the states from it while the listener is paused. From
 * then on, a change notification copies the one state it names into the caller's struct, and
 * ApplyData copies the whole set. The struct is held by plain pointer, so it must outlive the
 * controller's use of it.
 */
#include "dialogs/preferences/CLMPreferencesDlgController.h"

#include <algorithm>

SLMPreferences LMClampPreferences(SLMPreferences p, int32_t themeCount) {
  // A default-constructed struct supplies the fallbacks, so a changed default in the header
  // applies here too.
  const SLMPreferences defaults;
  if (p.startupAction < 0 || p.startupAction > 3) p.startupAction = defaults.startupAction;
  if (p.defaultView < 0 || p.defaultView > 2) p.defaultView = defaults.defaultView;
  if (p.qSymbolSetStyle < 0 || p.qSymbolSetStyle > 1) p.qSymbolSetStyle = defaults.qSymbolSetStyle;
  if (p.measurementUnits < 0 || p.measurementUnits > 1)
    p.measurementUnits = defaults.measurementUnits;
  // Unlike the choices, a size keeps as much of its value as fits: 100 becomes 72 and 0 becomes 1.
  p.noteFontSize = std::clamp(p.noteFontSize, kLMNoteFontSizeMin, kLMNoteFontSizeMax);
  if (p.noteFontName.empty()) p.noteFontName = defaults.noteFontName;
  // With no themes the limit is still 1, so index 0 passes; with five themes, index 5 falls back
  // to 0.
  if (p.mapStyle < 0 || p.mapStyle >= std::max(themeCount, 1)) p.mapStyle = 0;
  return p;
}

SLMPreferences CLMPreferencesDlgData::Values() const {
  SLMPreferences p;
  p.startupAction = startupAction.GetValue();
  p.templatePath = templatePath.GetValue();
  p.useNickName = useNickName.GetValue();
  p.nickName = nickName.GetValue();
  p.defaultView = defaultView.GetValue();
  p.qSymbolSetStyle = qSymbolSetStyle.GetValue();
  p.noteFontName = noteFontName.GetValue();
  p.noteFontSize = noteFontSize.GetValue();
  p.noteFontColor = noteFontColor.GetValue();
  p.noteFontBold = noteFontBold.GetValue();
  p.noteFontItalic = noteFontItalic.GetValue();
  p.measurementUnits = measurementUnits.GetValue();
  p.mapStyle = mapStyle.GetValue();
  return p;
}

std::unique_ptr<CSXDlgData> CLMPreferencesDlgController::CreateData() {
  auto data = std::make_unique<CLMPreferencesDlgData>();
  data->SetListener(this);
  return data;
}

void CLMPreferencesDlgController::LoadFromApplication(SLMPreferences* target,
                                                      std::vector<SXString> themeNames) {
  // Both members are replaced before the early return, so a null target also detaches the previous
  // one.
  target_ = target;
  themeNames_ = std::move(themeNames);
  CLMPreferencesDlgData* d = Data();
  if (!d || !target_) return;
  // Only the copy is clamped; the target keeps its stored values until a change or ApplyData
  // writes them.
  const SLMPreferences p = LMClampPreferences(*target_, static_cast<int32_t>(themeNames_.size()));
  {
    // Notifications raised while the states are filled are dropped, so loading does not write to
    // the target.
    const CSXListenerPause pause(*this);
    d->startupAction.SetValue(p.startupAction);
    d->templatePath.SetValue(p.templatePath);
    d->useNickName.SetValue(p.useNickName);
    d->nickName.SetValue(p.nickName);
    d->defaultView.SetValue(p.defaultView);
    d->qSymbolSetStyle.SetValue(p.qSymbolSetStyle);
    d->noteFontName.SetValue(p.noteFontName);
    d->noteFontSize.SetValue(p.noteFontSize);
    d->noteFontColor.SetValue(p.noteFontColor);
    d->noteFontBold.SetValue(p.noteFontBold);
    d->noteFontItalic.SetValue(p.noteFontItalic);
    d->measurementUnits.SetValue(p.measurementUnits);
    d->mapStyle.SetValue(p.mapStyle);
  }
  RefreshDialog();
}

void CLMPreferencesDlgController::ApplyData() {
  if (target_ && Data()) *target_ = Data()->Values();
}

void CLMPreferencesDlgController::OnValueStateChanged(CSXBaseValueState*, int32_t id) {
  if (!IsListenerEnabled() || !target_ || !Data()) return;
  const CLMPreferencesDlgData& d = *Data();
  SLMPreferences& t = *target_;
  // The ids are those given to the states in CLMPreferencesDlgData. A new setting needs its id and
  // a case here, and a line in both Values and LoadFromApplication.
  switch (id) {
    case 0:
      t.startupAction = d.startupAction.GetValue();
      break;
    case 1:
      t.templatePath = d.templatePath.GetValue();
      break;
    case 2:
      t.useNickName = d.useNickName.GetValue();
      break;
    case 3:
      t.nickName = d.nickName.GetValue();
      break;
    case 4:
      t.defaultView = d.defaultView.GetValue();
      break;
    case 5:
      t.qSymbolSetStyle = d.qSymbolSetStyle.GetValue();
      break;
    case 6:
      t.noteFontName = d.noteFontName.GetValue();
      break;
    case 7:
      t.noteFontSize = d.noteFontSize.GetValue();
      break;
    case 8:
      t.noteFontColor = d.noteFontColor.GetValue();
      break;
    case 9:
      t.noteFontBold = d.noteFontBold.GetValue();
      break;
    case 10:
      t.noteFontItalic = d.noteFontItalic.GetValue();
      break;
    case 11:
      t.measurementUnits = d.measurementUnits.GetValue();
      break;
    case 12:
      t.mapStyle = d.mapStyle.GetValue();
      break;
    default:
      break;
  }
}
