/*
 * Checks how CLMApplication reads its preferences when it is built and writes them back when it is
 * destroyed. SetUp gives each test a settings name of its own, Store seeds the "Preferences"
 * group, and the test then builds an application in an inner block. Once that block has ended,
 * ReadInt and ReadString look at what the destructor left behind. Theme files come from WriteTheme
 * and reach the application through Folders, and the theme list is filled only by a call to
 * LoadThemes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/app/CSXPreferencesArch.h"
#include "framework/io/CSXArch.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CLMShellSettings.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

SXString Str(const fs::path& p) {
  return SXFromUtf8(p.string());
}

// Writes a small theme file whose fields follow one another without names, so the order and widths
// of the writes are the format. The name goes in as the fourth field and is what the theme list
// shows. A failed ASSERT leaves only this helper, not the test that called it.
void WriteTheme(const fs::path& path, const SXString& name) {
  fs::create_directories(path.parent_path());
  CSXArch ar(Str(path), false);
  ASSERT_TRUE(ar.IsOpen());
  ar.WriteInt(0x50534958);
  ar.WriteLong(1001);
  ar.WriteLong(0);
  ar.WriteWString(name);
  ar.WriteLong(5);
}

class ApplicationPreferences : public testing::Test {
 protected:
  void SetUp() override {
    // The counter outlives each fixture, so the first test in a process uses "... tests 1", the
    // next "... tests 2", and none reads what another has stored.
    static int run = 0;
    CLMShellSettings::SetApplicationName(QStringLiteral("Ideora preferences tests %1").arg(++run));
  }

  // Only paths are filled in; no folder is created here. A test that needs one on disk must make
  // it, and ThemesMissingOrUnnamed relies on one being absent.
  CLMApplication::Folders Folders(std::vector<fs::path> themes) {
    CLMApplication::Folders f;
    f.app = Str(dir_.path() / "app");
    f.templates = Str(dir_.path() / "app" / "Templates");
    for (const fs::path& p : themes) f.themes.push_back(Str(p));
    return f;
  }

  // Writes raw values into the "Preferences" group.
  template <class Fill>
  void Store(Fill fill) {
    // False opens the store for writing; the two readers below pass true.
    CSXPreferencesArch ar(false);
    ASSERT_TRUE(ar.OpenGroup(u"Preferences"));
    fill(ar);
    ar.CloseGroup();
  }

  int ReadInt(const char16_t* name) {
    CSXPreferencesArch ar(true);
    // Stays -99 when the group does not open, a value none of the tests expects.
    int value = -99;
    if (ar.OpenGroup(u"Preferences")) {
      ar.ReadInt(name, value);
      ar.CloseGroup();
    }
    return value;
  }
  SXString ReadString(const char16_t* name) {
    CSXPreferencesArch ar(true);
    // Differs from the empty string, so a test can tell an empty stored value from a group that
    // does not open.
    SXString value = u"<missing>";
    if (ar.OpenGroup(u"Preferences")) {
      ar.ReadString(name, value);
      ar.CloseGroup();
    }
    return value;
  }

  ideora::test::TempDir dir_;
};

TEST_F(ApplicationPreferences, DefaultsWithoutAStoredGroup) {
  CLMApplication app({}, Folders({}));
  EXPECT_EQ(app.startupAction, 0);
  // With nothing stored, the template folder is the one handed over in Folders.
  EXPECT_EQ(app.templateFolderPath, Str(dir_.path() / "app" / "Templates"));
  EXPECT_TRUE(app.useNickName);
  EXPECT_FALSE(app.nickName.empty());
  EXPECT_EQ(app.qSymbolSetStyle, 1);
  EXPECT_EQ(app.topicFontName, u"Arial");
  EXPECT_EQ(app.topicFontSize, 10);
  EXPECT_EQ(app.topicFontColor, 0xFF000000u);
  // The import library is looked for only inside the installation, and its absence is told.
  EXPECT_FALSE(app.HasImportLibrary());
  EXPECT_NE(app.GetImportLibraryMessage().find(u"not installed"), SXString::npos);
}

TEST_F(ApplicationPreferences, AnImportLibraryWithoutItsEntryPointsIsRefused) {
  // Any shared library in the installation's place under the import library's name.
  const fs::path app = dir_.path() / "app";
  fs::create_directories(app);
  // This path exists only on some Linux systems; elsewhere the test is skipped rather than failed.
  const fs::path some = "/lib/x86_64-linux-gnu/libz.so.1";
  if (!fs::exists(some)) GTEST_SKIP() << "no shared library to stand in";
  fs::copy_file(some, app / CLMApplication::kImportLibrary);
  CLMApplication app1({}, Folders({}));
  EXPECT_FALSE(app1.HasImportLibrary());
  EXPECT_NE(app1.GetImportLibraryMessage().find(u"lacks IX4OpenDocument"), SXString::npos);
  // The library is refused as a whole, so asking for an entry point gives null instead of a stray
  // address.
  EXPECT_EQ(app1.GetImportProc("IX4OpenDocument"), nullptr);
}

TEST_F(ApplicationPreferences, StoredValuesRoundTripAndOutOfRangeOnesAreIgnored) {
  // StartupAction 7, DefaultView 3 and MeasurementUnits 2 lie outside their ranges and must read
  // as 0. The empty font name must read as "Arial", and any nonzero bold value, here 5, as true.
  Store([](CSXPreferencesArch& ar) {
    ar.WriteInt(u"StartupAction", 7);
    ar.WriteInt(u"DefaultView", 3);
    ar.WriteInt(u"MeasurementUnits", 2);
    ar.WriteString(u"TopicNameFontName", u"");
    ar.WriteString(u"TemplatePath", u"/t/one.qvit");
    ar.WriteString(u"TemplateFolderPath", u"/t");
    ar.WriteString(u"NickName", u"Kim");
    ar.WriteInt(u"UseNickName", 0);
    ar.WriteInt(u"TopicNameFontSize", 14);
    ar.WriteInt(u"TopicNameFontBold", 5);
    ar.WriteInt(u"QSymbolSetStyle", 0);
    ar.WriteString(u"CurrentClipartCollection", u"kept by others");
  });
  {
    CLMApplication app({}, Folders({}));
    EXPECT_EQ(app.startupAction, 0);
    EXPECT_EQ(app.defaultView, 0);
    EXPECT_EQ(app.measurementUnits, 0);
    EXPECT_EQ(app.topicFontName, u"Arial");
    EXPECT_EQ(app.templatePath, u"/t/one.qvit");
    EXPECT_EQ(app.templateFolderPath, u"/t");
    EXPECT_EQ(app.nickName, u"Kim");
    EXPECT_FALSE(app.useNickName);
    EXPECT_EQ(app.topicFontSize, 14);
    EXPECT_TRUE(app.topicFontBold);
    EXPECT_EQ(app.qSymbolSetStyle, 0);
    // Both changes are made just before the block ends, so only the write in the destructor can
    // carry them into the store.
    app.topicFontName.clear();
    app.startupAction = 3;
  }
  // Written back at the end: an empty font name becomes "Arial"; values of others stay.
  EXPECT_EQ(ReadString(u"TopicNameFontName"), u"Arial");
  EXPECT_EQ(ReadInt(u"StartupAction"), 3);
  // The 5 stored above was read into a flag, so it comes back as 1.
  EXPECT_EQ(ReadInt(u"TopicNameFontBold"), 1);
  EXPECT_EQ(ReadString(u"CurrentClipartCollection"), u"kept by others");
  CLMApplication again({}, Folders({}));
  EXPECT_EQ(again.startupAction, 3);
  EXPECT_EQ(again.nickName, u"Kim");
}

TEST_F(ApplicationPreferences, TheThemeListPicksTheCurrentThemeByPathWithoutCase) {
  const fs::path first = dir_.path() / "themes1";
  const fs::path second = dir_.path() / "themes2";
  // Both themes lie in the second folder while the first exists but is empty, so the search has to
  // go on past the first.
  WriteTheme(second / "Ocean.ixsp", u"Ocean preset");
  WriteTheme(second / "Forest.ixsp", u"Forest preset");
  fs::create_directories(first);
  // Only the case of the file name differs from the file on disk, "Forest.ixsp".
  std::string stored = (second / "FOREST.IXSP").string();
  Store([&](CSXPreferencesArch& ar) { ar.WriteString(u"MapStyle", SXFromUtf8(stored)); });
  {
    CLMApplication app({}, Folders({first, second}));
    app.LoadThemes();
    ASSERT_EQ(app.GetThemes().size(), 2u);
    const ThemeEntry& current = app.GetThemes()[static_cast<size_t>(app.currentTheme)];
    EXPECT_EQ(current.path, Str(second / "Forest.ixsp"));
    EXPECT_EQ(current.name, u"Forest preset");
  }
  // The path is written as the list has it.
  EXPECT_EQ(ReadString(u"MapStyle"), Str(second / "Forest.ixsp"));
}

TEST_F(ApplicationPreferences, ThemesMissingOrUnnamed) {
  const fs::path first = dir_.path() / "themes1";
  const fs::path second = dir_.path() / "themes2";
  fs::create_directories(first);
  {
    // No theme at all: nothing current, and the style is written empty.
    CLMApplication app({}, Folders({first, second}));
    // The second folder has not been created yet, so loading must cope with a missing folder as
    // well as an empty one.
    app.LoadThemes();
    EXPECT_TRUE(app.GetThemes().empty());
    // An empty style names "default.ixsp" in the first folder, though it does not exist.
    EXPECT_EQ(app.mapStyle, Str(first) + u"/default.ixsp");
  }
  EXPECT_EQ(ReadString(u"MapStyle"), u"");
  // A style naming a file that is gone: the first theme found becomes the stored one; a file
  // that cannot be read still gets its entry.
  WriteTheme(second / "Only.ixsp", u"Only");
  // Two bytes are fewer than WriteTheme's first field takes, so no name can be read from this
  // file.
  ideora::test::WriteWholeFile(second / "Broken.ixsp", {1, 2});
  Store([&](CSXPreferencesArch& ar) { ar.WriteString(u"MapStyle", u"/gone/x.ixsp"); });
  // The test does not rely on which of the two files is listed first; it keeps the path of entry 0
  // for the comparison after the application is gone.
  SXString firstFound;
  {
    CLMApplication app({}, Folders({first, second}));
    app.LoadThemes();
    EXPECT_EQ(app.currentTheme, 0);
    ASSERT_EQ(app.GetThemes().size(), 2u);
    firstFound = app.GetThemes()[0].path;
  }
  EXPECT_EQ(ReadString(u"MapStyle"), firstFound);
}

}  // namespace
