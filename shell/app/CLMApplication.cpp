/*
 * Builds the application's long-lived services and preferences, and fills in the theme list in a
 * second step. Construction takes the folders, tries the import library, sets defaults and lets
 * stored preferences override them; only then is the symbol set chosen and the picture source
 * connected to the clipart manager. LoadThemes comes later and needs the preferences already read,
 * because the stored map style decides which theme becomes current. Destruction writes the
 * preferences back. The global pointer only refers to an instance and doesn't own it.
 */
#include "shell/app/CLMApplication.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "document/services/ILMAppFunctions.h"
#include "framework/app/CSXPreferencesArch.h"
#include "framework/io/CSXArch.h"
#include "framework/platform/CSXLibraryLoader.h"

namespace {

// Not owned: SetLMApplication stores it as given, and the destructor of the object it points to
// resets it.
CLMApplication* g_application = nullptr;

// What the older-format import needs of its library.
constexpr const char* kImportEntryPoints[] = {"IX4OpenDocument", "IX4ReadRecords",
                                              "IX4CloseDocument"};

// Folds only the letters A to Z, so "Default.ixsp" equals "default.ixsp", while accented letters
// must match exactly.
bool SameCaseless(SXStringView a, SXStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// An empty folder stays empty; adding the slash would turn it into the root folder.
SXString WithSeparator(SXString folder) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

CLMApplication::Folders ProgramFolders() {
  CLMApplication::Folders f;
  LMAppFunctions* services = LMAppFunctions::Instance();
  f.app = services->GetAppFolder();
  f.templates = services->GetTemplatesFolder();
  f.cliparts = services->GetClipartsFolder();
  f.pictures = services->GetMyPicturesFolder();
  services->ListThemeFiles(f.themes);
  services->LoadMarkerImages(f.markers);
  return f;
}

}  // namespace

CLMApplication* GetLMApplication() {
  return g_application;
}

void SetLMApplication(CLMApplication* application) {
  g_application = application;
}

CLMApplication::CLMApplication(CLMClipartManager::Poster poster)
    : CLMApplication(std::move(poster), ProgramFolders()) {}

// The order of the steps matters: LoadImportLibrary reads folders_.app, and the defaults for the
// template folder and nickname must be in place before ReadPreferences, which replaces them only
// where a value is stored.
CLMApplication::CLMApplication(CLMClipartManager::Poster poster, Folders folders)
    : clipart_(std::move(poster)),
      markerStore_(std::make_unique<CSXImageStore>(true, 0)),
      folders_(std::move(folders)) {
  LoadImportLibrary();
  templateFolderPath = folders_.templates;
  nickName = DefaultNickName();
  ReadPreferences();
  // Any stored value other than classic selects the modern set; qSymbolSetStyle itself keeps the
  // stored value and is written back unchanged.
  pictures_.SetSymbolSet(qSymbolSetStyle == CLMQSymbolLibrary::kSetClassic
                             ? CLMQSymbolLibrary::kSetClassic
                             : CLMQSymbolLibrary::kSetModern);
  // Both callbacks hold this, which stays valid because the object can't be copied. pictures_ is
  // declared after clipart_ and so is destroyed before it.
  pictures_.SetClipartSource([this](int32_t index) { return clipart_.GetImage(index); });
  pictures_.SetClipartCheck([this](int32_t index) { return clipart_.HasPicture(index); });
}

CLMApplication::~CLMApplication() {
  // Another instance may be the registered one, for example beside one made by a test, so the
  // pointer is cleared only if it is this object.
  if (g_application == this) g_application = nullptr;
  WritePreferences();
  markerStore_.reset();
  importLibrary_.reset();
}

// Gives an empty string when neither the account record nor USER offers a name.
SXString CLMApplication::DefaultNickName() {
  // The account's full name (the first field of its comment), else the login name.
  if (const passwd* account = getpwuid(getuid())) {
    if (account->pw_gecos != nullptr) {
      std::string full = account->pw_gecos;
      // Without a comma, find gives npos and the whole text is kept. "Full Name,Room 1" becomes
      // "Full Name"; ",Room 1" becomes empty and falls through to the login name.
      full = full.substr(0, full.find(','));
      if (!full.empty()) return SXFromUtf8(full);
    }
    if (account->pw_name != nullptr && *account->pw_name) return SXFromUtf8(account->pw_name);
  }
  const char* user = std::getenv("USER");
  return user != nullptr ? SXFromUtf8(user) : SXString();
}

// Leaves importMessage_ empty only when the library is loaded and has all the entry points;
// HasImportLibrary relies on that.
void CLMApplication::LoadImportLibrary() {
  importLibrary_ = std::make_unique<CSXLibraryLoader>();
  // Only the copy inside the installation is loaded, never one found on a search path.
  const std::string path = SXToUtf8(WithSeparator(folders_.app)) + kImportLibrary;
  // With an empty program folder the path would be a bare file name, which the system loader would
  // look up on its search path, so Load isn't even tried.
  if (folders_.app.empty() || !importLibrary_->Load(path.c_str())) {
    importMessage_ =
        u"The import library for older files is not installed (" + SXFromUtf8(path) + u").";
    return;
  }
  for (const char* name : kImportEntryPoints) {
    // The first missing entry point ends the check. The library stays loaded, but the message
    // makes it count as absent.
    if (importLibrary_->GetProc(name) == nullptr) {
      importMessage_ = u"The import library for older files lacks " + SXFromUtf8(name) + u".";
      return;
    }
  }
}

bool CLMApplication::HasImportLibrary() const {
  return importLibrary_ && importLibrary_->IsLoaded() && importMessage_.empty();
}

// Answers null for every name when the library is incomplete, even for an entry point it does
// have.
void* CLMApplication::GetImportProc(const char* name) const {
  return HasImportLibrary() ? importLibrary_->GetProc(name) : nullptr;
}

// A value that is missing or fails its range check leaves the member as it was: a stored
// StartupAction of 7 keeps the default 0. If the group can't be opened, all defaults stay.
void CLMApplication::ReadPreferences() {
  CSXPreferencesArch ar(true);
  if (!ar.OpenGroup(kGroup)) return;
  int value = 0;
  SXString text;
  if (ar.ReadInt(u"StartupAction", value) && value >= 0 && value <= 3) startupAction = value;
  if (ar.ReadString(u"TemplatePath", text)) templatePath = text;
  if (ar.ReadString(u"TemplateFolderPath", text)) templateFolderPath = text;
  if (ar.ReadInt(u"UseNickName", value)) useNickName = value > 0;
  if (ar.ReadString(u"NickName", text)) nickName = text;
  if (ar.ReadInt(u"DefaultView", value) && value >= 0 && value <= 2) defaultView = value;
  if (ar.ReadInt(u"QSymbolSetStyle", value)) qSymbolSetStyle = value;
  // An empty font name is ignored, whereas an empty nickname or path is accepted as the user's
  // choice.
  if (ar.ReadString(u"TopicNameFontName", text) && !text.empty()) topicFontName = text;
  if (ar.ReadInt(u"TopicNameFontSize", value)) topicFontSize = value;
  // Colours are stored as signed numbers; opaque black, 0xFF000000, is stored as -16777216 and the
  // cast restores its bits.
  if (ar.ReadInt(u"TopicNameFontColor", value)) topicFontColor = static_cast<uint32_t>(value);
  if (ar.ReadInt(u"TopicNameFontBold", value)) topicFontBold = value > 0;
  if (ar.ReadInt(u"TopicNameFontItalic", value)) topicFontItalic = value > 0;
  if (ar.ReadInt(u"MeasurementUnits", value) && value >= 0 && value <= 1) measurementUnits = value;
  if (ar.ReadString(u"MapStyle", text)) mapStyle = text;
  ar.CloseGroup();
}

void CLMApplication::WritePreferences() {
  CSXPreferencesArch ar(false);
  if (!ar.OpenGroup(kGroup)) return;
  if (topicFontName.empty()) topicFontName = u"Arial";
  ar.WriteInt(u"StartupAction", startupAction);
  ar.WriteString(u"TemplatePath", templatePath);
  ar.WriteString(u"TemplateFolderPath", templateFolderPath);
  ar.WriteInt(u"UseNickName", useNickName ? 1 : 0);
  ar.WriteString(u"NickName", nickName);
  ar.WriteInt(u"DefaultView", defaultView);
  ar.WriteInt(u"QSymbolSetStyle", qSymbolSetStyle);
  ar.WriteString(u"TopicNameFontName", topicFontName);
  ar.WriteInt(u"TopicNameFontSize", topicFontSize);
  ar.WriteInt(u"TopicNameFontColor", static_cast<int>(topicFontColor));
  ar.WriteInt(u"TopicNameFontBold", topicFontBold ? 1 : 0);
  ar.WriteInt(u"TopicNameFontItalic", topicFontItalic ? 1 : 0);
  ar.WriteInt(u"MeasurementUnits", measurementUnits);
  // The theme is stored by path, as its index depends on the files found at the next start. An
  // index outside the list stores an empty path, which LoadThemes replaces with its default.
  const bool inList = currentTheme >= 0 && static_cast<size_t>(currentTheme) < themes_.size();
  ar.WriteString(u"MapStyle",
                 inList ? themes_[static_cast<size_t>(currentTheme)].path : SXString());
  ar.CloseGroup();
}

// A marker without a file gets no entry in markerIds_, so users of the map must expect gaps.
void CLMApplication::LoadMarkerPictures() {
  for (int32_t marker = 0; marker <= 6; ++marker) {
    auto it = folders_.markers.find(marker);
    if (it == folders_.markers.end()) continue;
    markerIds_[marker] = markerStore_->AddFromFile(it->second);
  }
}

void CLMApplication::LoadThemes() {
  LoadMarkerPictures();
  symbols_.Load();
  clipart_.Scan(folders_.cliparts, folders_.pictures);
  themes_.clear();
  for (const SXString& folder : folders_.themes) {
    const SXString base = WithSeparator(folder);
    // Without a stored style, the first theme folder supplies the default; for later folders
    // mapStyle is no longer empty.
    if (mapStyle.empty()) mapStyle = base + u"default.ixsp";
    std::vector<SXString> files;
    LMAppFunctions::Instance()->ListFolderFiles(files, base, u"*.ixsp");
    for (const SXString& path : files) {
      ThemeEntry entry{path, SXString()};
      CSXArch ar(path, true);
      if (ar.IsOpen()) {
        // The header before the name: tag, version and style count.
        int32_t tag = 0;
        int32_t version = 0;
        int32_t count = 0;
        // The three values are read only to move past them; the name can't be reached otherwise.
        ar.ReadInt(tag);
        ar.ReadLong(version);
        ar.ReadLong(count);
        SXString name;
        ar.ReadWString(name);
        // A file that can't be opened or read this far is still listed, with an empty name.
        if (!ar.HasError()) entry.name = name;
      }
      // The size before push_back is the index this entry is about to get. If no path matches,
      // currentTheme keeps its value.
      if (SameCaseless(path, mapStyle)) currentTheme = static_cast<int32_t>(themes_.size());
      themes_.push_back(std::move(entry));
    }
  }
}
