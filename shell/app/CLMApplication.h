#pragma once
// The mind-map application's process-wide object: the services that outlive documents (the
// clipart manager, the quick-symbol library, the marker pictures, the older-format import
// library, the list of map themes) and the user's preferences, read from the settings store
// when it is made and written back when it goes.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "document/symbols/CLMApplicationPictures.h"
#include "document/symbols/CLMQSymbolLibrary.h"
#include "framework/core/SXString.h"
#include "framework/values/CSXImageStore.h"
#include "shell/app/CLMClipartManager.h"

class CSXLibraryLoader;

struct ThemeEntry {
  SXString path;
  SXString name;
};

class CLMApplication {
 public:
  static constexpr const char16_t* kGroup = u"Preferences";
  static constexpr const char* kImportLibrary = "VI4RovavuVirezo.so";

  // Folders the object works with; the program's come from the application services.
  struct Folders {
    SXString app;
    SXString templates;
    SXString cliparts;
    SXString pictures;
    std::vector<SXString> themes;
    std::map<int32_t, SXString> markers;
  };

  explicit CLMApplication(CLMClipartManager::Poster poster = {});
  CLMApplication(CLMClipartManager::Poster poster, Folders folders);
  virtual ~CLMApplication();
  CLMApplication(const CLMApplication&) = delete;
  CLMApplication& operator=(const CLMApplication&) = delete;

  // Marker pictures, quick symbols, clipart categories and the theme list; once at start-up.
  void LoadThemes();
  void LoadMarkerPictures();

  SXString GetTemplateFolderPath() const { return templateFolderPath; }
  void SetTemplateFolderPath(const SXString& path) { templateFolderPath = path; }

  CLMClipartManager& GetClipartManager() { return clipart_; }
  CLMQSymbolLibrary& GetSymbolLibrary() { return symbols_; }
  // The pictures the map views draw topics' symbols and cliparts with.
  CLMApplicationPictures& GetPictures() { return pictures_; }
  CSXImageStore* GetMarkerStore() const { return markerStore_.get(); }
  const std::map<int32_t, int32_t>& GetMarkerIds() const { return markerIds_; }
  const std::vector<ThemeEntry>& GetThemes() const { return themes_; }
  // Whether the older-format import library was found and offers every entry point; when not,
  // the reason to tell the user.
  bool HasImportLibrary() const;
  const SXString& GetImportLibraryMessage() const { return importMessage_; }
  void* GetImportProc(const char* name) const;

  // Reads and writes the "Preferences" group; the constructor and destructor call them.
  void ReadPreferences();
  void WritePreferences();

  // ---- preferences, used directly by the rest of the program
  int32_t startupAction = 0;
  SXString templatePath;
  SXString templateFolderPath;
  bool useNickName = true;
  SXString nickName;
  int32_t defaultView = 0;
  int32_t qSymbolSetStyle = 1;
  SXString topicFontName = u"Arial";
  int32_t topicFontSize = 10;
  uint32_t topicFontColor = 0xFF000000u;
  bool topicFontBold = false;
  bool topicFontItalic = false;
  int32_t measurementUnits = 0;
  int32_t currentTheme = 0;
  SXString mapStyle;

 private:
  void LoadImportLibrary();
  static SXString DefaultNickName();

  CLMClipartManager clipart_;
  CLMQSymbolLibrary symbols_;
  CLMApplicationPictures pictures_{&symbols_};
  std::unique_ptr<CSXImageStore> markerStore_;
  std::map<int32_t, int32_t> markerIds_;
  std::unique_ptr<CSXLibraryLoader> importLibrary_;
  SXString importMessage_;
  Folders folders_;
  std::vector<ThemeEntry> themes_;
};

// The object held by the running program; null outside its run (tests make their own).
CLMApplication* GetLMApplication();
void SetLMApplication(CLMApplication* application);
