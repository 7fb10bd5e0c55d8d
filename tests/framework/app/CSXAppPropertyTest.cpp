/*
 * Checks the typed settings store on top of a registry file, together with the helpers that turn
 * numbers into text and back. Most store tests open the root key through CSXAppProperty, write
 * values, and read them back through the same store or through a second registry loaded from the
 * file. Key handles belong to the store that gave them out, and reads are checked for leaving
 * their output untouched on failure. The hold tests cover when changes reach the disk, and the
 * number tests compare against printf under two locales.
 */
#include "framework/app/CSXAppProperty.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/platform/CSXRegistry.h"
#include "framework/platform/SXCNumbers.h"
#include "tests/support/TestSupport.h"

using ideora::test::TempDir;

namespace {

// Each test gets a registry file in a folder of its own. The order of the members matters:
// registry_ needs the path from dir_, and being declared later it is destroyed first, while the
// folder still exists.
class AppPropertyTest : public testing::Test {
 protected:
  void SetUp() override { SetAppInfo(1, u"Quorvane Ideora 5"); }
  TempDir dir_;
  CSXRegistry registry_{dir_.file("registry")};
};

}  // namespace

TEST_F(AppPropertyTest, RootKeyIsTheCompanyAndApplicationPath) {
  EXPECT_EQ(CSXAppProperty::RootKeyPath(1), u"Software\\Tolvarik\\Quorvane Ideora 5");
  EXPECT_EQ(GetAppInfo(12345), u"");
  CSXAppProperty store(1, &registry_);
  SXHKEY root = store.OpenRootKey();
  ASSERT_NE(root, nullptr);
  // The value is written through the root handle and read back through a path and a value name in
  // different letter case. That shows both handles reach the same key and that names are compared
  // without regard to case.
  EXPECT_TRUE(store.WriteDWordValue(root, u"x", 1));
  SXHKEY viaUser = store.OpenKey(SX_HKEY_CURRENT_USER, u"software\\TOLVARIK\\quorvane ideora 5");
  ASSERT_NE(viaUser, nullptr);
  int x = 0;
  EXPECT_TRUE(store.ReadDWordValue(viaUser, u"X", x));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(store.OpenKey(SX_HKEY_CURRENT_USER, u"Software\\Missing"), nullptr);
  EXPECT_EQ(store.CreateKey(SX_HKEY_CURRENT_USER, u"Software\\Other"), nullptr)
      << "creating needs a key the store handed out";
}

TEST_F(AppPropertyTest, ValuesKeepTheirTypes) {
  CSXAppProperty store(1, &registry_);
  SXHKEY prefs = store.CreateKey(store.OpenRootKey(), u"Preferences");
  ASSERT_NE(prefs, nullptr);
  // These bytes are exactly a little-endian DWORD 5. Reading them as an integer must still fail,
  // because the stored type decides and not the size.
  const uint8_t four[4] = {5, 0, 0, 0};
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(store.WriteBinaryValue(prefs, u"FourBytes", four, 4));
  ASSERT_TRUE(store.WriteBinaryValue(prefs, u"TenBytes", ten, 10));
  ASSERT_TRUE(store.WriteDWordValue(prefs, u"Int", -7));
  ASSERT_TRUE(store.WriteStringValue(prefs, u"Text", u"Main Idea \u20ac"));
  ASSERT_TRUE(store.WriteDoubleValue(prefs, u"Zoom", 2.5));

  int i = 42;
  EXPECT_FALSE(store.ReadDWordValue(prefs, u"FourBytes", i)) << "binary is not a DWORD";
  EXPECT_FALSE(store.ReadDWordValue(prefs, u"Text", i));
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(store.ReadDWordValue(prefs, u"int", i));
  EXPECT_EQ(i, -7);

  uint8_t buffer[10] = {};
  // Ten bytes do not go into eight, so the result is 0 and nothing is copied, not even the part
  // that would fit. The zero in buffer[0] proves it, as the stored block starts with 1.
  EXPECT_EQ(store.ReadBinaryValue(prefs, u"TenBytes", buffer, 8), 0u) << "does not fit";
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(store.ReadBinaryValue(prefs, u"TenBytes", buffer, 10), 10u);
  EXPECT_EQ(buffer[9], 10);
  EXPECT_EQ(store.ReadBinaryValue(prefs, u"Int", buffer, 10), 0u);

  SXString s = u"unchanged";
  EXPECT_FALSE(store.ReadStringValue(prefs, u"Int", s));
  EXPECT_EQ(s, u"unchanged");
  EXPECT_TRUE(store.ReadStringValue(prefs, u"TEXT", s));
  EXPECT_EQ(s, u"Main Idea \u20ac");

  // A double is kept as text with six decimals, so it can also be read as a string. The reverse
  // does not hold for integers: a DWORD is not accepted as a double.
  EXPECT_TRUE(store.ReadStringValue(prefs, u"Zoom", s));
  EXPECT_EQ(s, u"2.500000");
  double d = 0;
  EXPECT_TRUE(store.ReadDoubleValue(prefs, u"Zoom", d));
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(store.ReadDoubleValue(prefs, u"Int", d));
  EXPECT_FALSE(store.ReadDoubleValue(prefs, u"Missing", d));
}

TEST_F(AppPropertyTest, StringsWithoutTerminatorAndDoubleText) {
  CSXAppProperty store(1, &registry_);
  SXHKEY root = store.OpenRootKey();
  // As another program could leave them: no terminating zero unit, an odd byte, text numbers.
  SXRegKey* key = root->key;
  // Strings are stored as two-byte units, low byte first. These five bytes hold the units "a" and
  // "b" plus half a unit, which is dropped, so the result is "ab".
  key->SetValue(u"NoZero", kSXRegSz, {'a', 0, 'b', 0, 'c'});
  // The second unit is zero and ends the string there, although "b" follows it in the stored
  // bytes.
  key->SetValue(u"Early", kSXRegSz, {'a', 0, 0, 0, 'b', 0, 0, 0});
  SXString s;
  EXPECT_TRUE(store.ReadStringValue(root, u"NoZero", s));
  EXPECT_EQ(s, u"ab");
  EXPECT_TRUE(store.ReadStringValue(root, u"Early", s));
  EXPECT_EQ(s, u"a");

  struct Case {
    const char16_t* text;
    bool ok;
    double value;
  };
  // The longest number at the start counts, after leading blanks, and the rest is ignored: "1,5"
  // stops at the comma and gives 1. Text with no number at the start fails, and so does 1e999,
  // which is beyond the range of a double. On failure the 99 set before the call must survive.
  const Case cases[] = {
      {u"  \t3.25xyz", true, 3.25}, {u"-1e3", true, -1000}, {u"+0.5", true, 0.5}, {u"7", true, 7},
      {u"abc", false, 99},          {u"", false, 99},       {u"--1", false, 99},  {u"1,5", true, 1},
      {u"1e999", false, 99},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(store.WriteStringValue(root, u"D", c.text));
    double d = 99;
    EXPECT_EQ(store.ReadDoubleValue(root, u"D", d), c.ok) << SXToUtf8(c.text);
    EXPECT_EQ(d, c.value) << SXToUtf8(c.text);
  }
}

TEST_F(AppPropertyTest, KeysOutsideTheStoreAreRefused) {
  CSXAppProperty store(1, &registry_);
  CSXAppProperty other(1, &registry_);
  SXHKEY root = store.OpenRootKey();
  // Both stores sit on the same registry and open the same key, yet this handle must be refused by
  // the first store. Handles are tied to the store, not to the key behind them.
  SXHKEY foreign = other.OpenRootKey();
  SXHKEY sub = store.CreateKey(root, u"Group");
  ASSERT_NE(sub, nullptr);
  store.CloseKey(sub);  // the handle is gone now
  store.CloseKey(sub);  // and closing it again does nothing

  int i = 0;
  // The entry is there to show that a refused enumeration leaves the list as it was.
  std::vector<SXString> names{u"x"};
  for (SXHKEY bad : {foreign, SX_HKEY_CURRENT_USER, static_cast<SXHKEY>(nullptr)}) {
    EXPECT_FALSE(store.WriteDWordValue(bad, u"v", 1));
    EXPECT_FALSE(store.ReadDWordValue(bad, u"v", i));
    EXPECT_FALSE(store.EnumValues(bad, names));
    EXPECT_FALSE(store.EnumSubKeys(bad, names));
    EXPECT_EQ(store.CreateKey(bad, u"x"), nullptr);
  }
  EXPECT_EQ(names, std::vector<SXString>{u"x"});
  // Closing the handle did not delete the key: it can be opened again, and the root handle still
  // works.
  EXPECT_NE(store.OpenKey(root, u"group"), nullptr);
}

TEST_F(AppPropertyTest, EnumerationsInOrderAndStopAtLongNames) {
  CSXAppProperty store(1, &registry_);
  SXHKEY root = store.OpenRootKey();
  for (const char16_t* n : {u"Zeta", u"alpha", u"Mid"}) store.WriteDWordValue(root, n, 1);
  store.CreateKey(root, u"Settings");
  store.CreateKey(root, u"Preferences");
  // The old entry must vanish, since a successful enumeration replaces the list. Names come back
  // in the order of creation, not sorted, and values and subkeys are listed apart.
  std::vector<SXString> names{u"stale"};
  EXPECT_TRUE(store.EnumValues(root, names));
  EXPECT_EQ(names, (std::vector<SXString>{u"Zeta", u"alpha", u"Mid"}));
  EXPECT_TRUE(store.EnumSubKeys(root, names));
  EXPECT_EQ(names, (std::vector<SXString>{u"Settings", u"Preferences"}));

  // 255 units is the longest name an enumeration accepts. The 256-unit name makes it fail, but the
  // list then keeps the four names found earlier: Zeta, alpha, Mid and the 255-unit one.
  store.WriteDWordValue(root, SXString(255, u'n'), 1);
  EXPECT_TRUE(store.EnumValues(root, names));
  store.WriteDWordValue(root, SXString(256, u'l'), 1);
  EXPECT_FALSE(store.EnumValues(root, names));
  EXPECT_EQ(names.size(), 4u) << "the names before the long one";
}

TEST_F(AppPropertyTest, ChangesReachTheFile) {
  {
    CSXAppProperty store(1, &registry_);
    SXHKEY prefs = store.CreateKey(store.OpenRootKey(), u"Preferences");
    store.WriteDWordValue(prefs, u"StartupAction", 3);
    store.CloseKey(prefs);
  }
  // A second registry object on the same file sees only what was written to disk, not what the
  // first one holds in memory.
  CSXRegistry reread(dir_.file("registry"));
  ASSERT_TRUE(reread.Load());
  CSXAppProperty store(1, &reread);
  SXHKEY prefs = store.OpenKey(store.OpenRootKey(), u"Preferences");
  int action = 0;
  EXPECT_TRUE(store.ReadDWordValue(prefs, u"StartupAction", action));
  EXPECT_EQ(action, 3);
}

// A held store writes nothing while keys are closed (each close flushes) and everything once the
// last hold goes, or when it is destroyed still held (a launch that ends before its window shows).
TEST(AppPropertyHeld, ChangesReachTheFileWhenTheHoldEnds) {
  SetAppInfo(1, u"Quorvane Ideora 5");
  enum class End { kRelease, kNestedReleases, kDestroyed };
  for (const End end : {End::kRelease, End::kNestedReleases, End::kDestroyed}) {
    SCOPED_TRACE(static_cast<int>(end));
    TempDir dir;
    const auto file = dir.file("registry");
    // Reads the value through a fresh registry each time, so it reports the state of the file. It
    // returns false when the file does not load or when the key or the value is absent.
    const auto stored = [&file](int& action) {
      CSXRegistry reread(file);
      if (!reread.Load()) return false;
      CSXAppProperty store(1, &reread);
      SXHKEY prefs = store.OpenKey(store.OpenRootKey(), u"Preferences");
      return prefs && store.ReadDWordValue(prefs, u"StartupAction", action);
    };
    {
      CSXRegistry registry(file);
      registry.Hold();
      // Holds are counted. With two of them the first Release succeeds but writes nothing, and the
      // file appears only after the second.
      if (end == End::kNestedReleases) registry.Hold();
      {
        CSXAppProperty store(1, &registry);
        // Two rounds with a close after each give the store two occasions to write too early. Only
        // the second value, 3, may be found in the file later.
        for (int action : {2, 3}) {
          SXHKEY prefs = store.CreateKey(store.OpenRootKey(), u"Preferences");
          ASSERT_TRUE(store.WriteDWordValue(prefs, u"StartupAction", action));
          store.CloseKey(prefs);
        }
      }
      EXPECT_FALSE(std::filesystem::exists(file)) << "held: nothing written yet";
      EXPECT_TRUE(registry.IsDirty());
      if (end == End::kNestedReleases) {
        EXPECT_TRUE(registry.Release());
        EXPECT_FALSE(std::filesystem::exists(file)) << "one hold is left";
      }
      if (end != End::kDestroyed) {
        EXPECT_TRUE(registry.Release());
        EXPECT_FALSE(registry.IsHeld());
        EXPECT_FALSE(registry.IsDirty());
        int action = 0;
        EXPECT_TRUE(stored(action));
        EXPECT_EQ(action, 3);
      }
    }
    // For kDestroyed this is the first look at the file: the registry went out of scope still
    // held, so its destructor must have written the changes.
    int action = 0;
    EXPECT_TRUE(stored(action));
    EXPECT_EQ(action, 3) << "the last value written while held";
  }
  // An explicit save does not wait for the hold.
  TempDir dir;
  CSXRegistry registry(dir.file("registry"));
  registry.Hold();
  registry.Root().CreateSubKey(u"Now");
  registry.MarkDirty();
  EXPECT_TRUE(registry.Save());
  EXPECT_TRUE(std::filesystem::exists(dir.file("registry")));
}

TEST(AppPropertyShared, OneStorePerId) {
  auto a = CreateAppProperty(1);
  auto b = CreateAppProperty(1);
  auto c = CreateAppProperty(2);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(&a->Registry(), &SXGetRegistry());
}

// Under a locale with a decimal comma, numbers stored as text still use the point.
TEST(SXCNumbers, IgnoreTheProcessLocale) {
  TempDir dir;
  const std::string locale = (dir.path() / "de_DE.UTF-8").string();
  const std::string cmd = "localedef -i de_DE -f UTF-8 '" + locale + "' >/dev/null 2>&1";
  const char* oldPath = std::getenv("LOCPATH");
  // A copy is needed because setenv may invalidate the pointer that getenv returned.
  const std::string saved = oldPath != nullptr ? oldPath : "";
  // The C library looks for compiled locales in this folder, and the locale built there has the
  // same name that is passed to setlocale. So the test needs no installed German locale, only
  // localedef and its sources.
  setenv("LOCPATH", dir.path().c_str(), 1);
  const bool built = std::system(cmd.c_str()) == 0 && std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (oldPath != nullptr) {
    setenv("LOCPATH", saved.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  if (!built) GTEST_SKIP() << "no de_DE locale can be built here (Debian package \"locales\")";
  char printed[32];
  std::snprintf(printed, sizeof printed, "%lf", 2.5);
  const std::string c = SXFormatDoubleC(2.5);
  double parsed = 0;
  const bool ok = SXParseDoubleC("1.25", parsed);
  // The results are collected first and the locale is reset before the checks. A failing ASSERT
  // leaves the function at once and would otherwise leave the decimal comma active for later
  // tests.
  std::setlocale(LC_ALL, "C");
  ASSERT_STREQ(printed, "2,500000") << "the locale is active";
  EXPECT_EQ(c, "2.500000");
  EXPECT_TRUE(ok);
  EXPECT_EQ(parsed, 1.25);
}

TEST(SXCNumbers, FormatsAsPrintfInTheCLocale) {
  for (double v : {0.0, -0.0, 1.0 / 3, -2.5, 1e15, 123456.0000005, 1e-7, 5e300}) {
    // The longest case is 5e300, with 301 digits, a point and six decimals: 308 characters and the
    // terminating zero.
    char expected[512];
    std::snprintf(expected, sizeof expected, "%lf", v);
    EXPECT_EQ(SXFormatDoubleC(v), expected) << v;
  }
  EXPECT_EQ(SXFormatFloatC(0.1f), "0.100000");
}
