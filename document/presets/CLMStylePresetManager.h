#pragma once
// The document's style presets (map themes): named sets of drawing styles by style key (0 the
// central topic, 1 main topics, 2 to 5 deeper levels, 6 and 7 callouts and their subtopics,
// 8 and 9 floating topics and theirs, 10 relations). The styles live in the document's drawing
// kernel; a preset only points at them. File item 460, and the theme files (".ixsp").

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/serialize/CSXSerializationManager.h"
#include "framework/values/CSXImageStore.h"
#include "view/graphics/TKColor.h"

class CLMIdeoraDrawKernel;
class CSXDStyle;

// The theme file the application marks as its default (the shell sets it from its theme
// list); an empty path means none.
void LMSetDefaultThemePath(const SXString& path);
const SXString& LMGetDefaultThemePath();

struct CLMStylePreset {
  std::map<int32_t, CSXDStyle*> styles;
  SXString name;
  int32_t kind = 0;
  bool hasPicture = false;
  std::unique_ptr<ISXPicture> picture;
};

class CLMStylePresetManager : public ISXSerializationItem {
 public:
  static constexpr int32_t kItemId = 460;
  static constexpr int32_t kThemeVersion = 1001;
  static constexpr int32_t kStyleKeyCount = 11;
  static constexpr int32_t kDefaultPresetKind = 5;

  explicit CLMStylePresetManager(CLMIdeoraDrawKernel* kernel);
  ~CLMStylePresetManager() override;

  // Loading reads into a staging table that replaces the presets in Finish, so a failed load
  // leaves them as they were; a file without this item keeps them too.
  void Prepare(CSXArch& ar) override;
  bool Serialize(CSXArch& ar) override;
  void Finish(CSXArch& ar) override;
  int32_t GetId() const override { return kItemId; }

  CLMStylePreset* FindPreset(int32_t id) const;
  CLMStylePreset* GetCurrentPreset() const { return FindPreset(currentId_); }
  void SelectPreset(int32_t id);
  // -1 for an empty name or no styles; otherwise the new preset's id, which becomes current.
  int32_t AddPreset(const SXString& name, int32_t kind,
                    const std::map<int32_t, CSXDStyle*>& styles);
  // Removes the preset and its styles from the drawing kernel.
  bool RemovePreset(int32_t id);
  void BuildDefaultPreset();

  bool SaveThemeFile(int32_t presetId, const SXString& path);
  bool SaveCurrentTheme(const SXString& path) { return SaveThemeFile(currentId_, path); }
  // The new preset's id (now current), or -1; a file that fails adds nothing.
  int32_t LoadThemeFile(const SXString& path);

  int32_t GetCurrentId() const { return currentId_; }
  int32_t GetLastId() const { return lastId_; }
  const std::map<int32_t, std::unique_ptr<CLMStylePreset>>& GetPresets() const { return presets_; }

  // The name a theme file takes: its file name without the last extension.
  static SXString ThemeNameFromPath(const SXString& path);

 private:
  struct StagedPreset {
    int32_t id = 0;
    std::unique_ptr<CLMStylePreset> preset;
    std::vector<std::pair<int32_t, int32_t>> styleIds;
  };

  std::map<int32_t, std::map<int32_t, int32_t>> pending_;
  std::map<int32_t, std::unique_ptr<CLMStylePreset>> presets_;
  CLMIdeoraDrawKernel* kernel_;
  int32_t lastId_ = -1;
  int32_t currentId_ = 0;
  int32_t themeVersion_ = kThemeVersion;
  std::vector<StagedPreset> staged_;
  bool read_ = false;  // this load read the item
};
