#pragma once
// Tools > Preferences: the application-wide settings on four pages. The controller copies each
// value the pages change into the program's settings at once, so Apply Now keeps what it applied
// even when the sheet is cancelled afterwards.

#include <cstdint>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"

// The settings the sheet edits, as the program keeps them.
struct SLMPreferences {
  int32_t startupAction = 0;  // 0 start-up screen, 1 new map, 2 open the template, 3 last map
  SXString templatePath;
  bool useNickName = true;
  SXString nickName;
  int32_t defaultView = 0;      // 0 map, 1 outline, 2 map and outline
  int32_t qSymbolSetStyle = 1;  // 0 modern, 1 classic
  SXString noteFontName = u"Arial";
  int32_t noteFontSize = 10;
  uint32_t noteFontColor = 0xFF000000u;  // 0x00BBGGRR; the high byte set means automatic
  bool noteFontBold = false;
  bool noteFontItalic = false;
  int32_t measurementUnits = 0;  // 0 millimetres, 1 inches
  int32_t mapStyle = 0;          // index into the map themes
  bool operator==(const SLMPreferences&) const = default;
};

// The limits the pages offer.
inline constexpr int32_t kLMNoteFontSizeMin = 1;
inline constexpr int32_t kLMNoteFontSizeMax = 72;
inline constexpr const char16_t* kLMTemplateExtension = u".qvit";

// Brings stored values the pages cannot show back into their ranges: choices to their defaults,
// the note size to the nearest limit, the map theme to the first of `themeCount` (0 when there
// are none).
SLMPreferences LMClampPreferences(SLMPreferences p, int32_t themeCount);

class CLMPreferencesDlgData : public CSXDlgData {
 public:
  CSXValueStateT<int32_t> startupAction{0, 0};
  CSXValueStateT<SXString> templatePath{1};
  CSXValueStateT<bool> useNickName{2, true};
  CSXValueStateT<SXString> nickName{3};
  CSXValueStateT<int32_t> defaultView{4, 0};
  CSXValueStateT<int32_t> qSymbolSetStyle{5, 1};
  CSXValueStateT<SXString> noteFontName{6, u"Arial"};
  CSXValueStateT<int32_t> noteFontSize{7, 10};
  CSXValueStateT<uint32_t> noteFontColor{8, 0xFF000000u};
  CSXValueStateT<bool> noteFontBold{9, false};
  CSXValueStateT<bool> noteFontItalic{10, false};
  CSXValueStateT<int32_t> measurementUnits{11, 0};
  CSXValueStateT<int32_t> mapStyle{12, 0};

  SLMPreferences Values() const;
};

class CLMPreferencesDlgController : public CSXDialogController, public CSXValueStateListener {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMPreferencesDlgData* Data() const { return static_cast<CLMPreferencesDlgData*>(GetData()); }

  // Loads the settings (clamped) and keeps `target`, which every changed value is written to
  // from then on. The names of the map themes fill the Format page's list.
  void LoadFromApplication(SLMPreferences* target, std::vector<SXString> themeNames);
  const std::vector<SXString>& ThemeNames() const { return themeNames_; }
  // Copies every value at once.
  void ApplyData() override;

  void OnValueStateChanged(CSXBaseValueState* state, int32_t id) override;

 private:
  SLMPreferences* target_ = nullptr;
  std::vector<SXString> themeNames_;
};
