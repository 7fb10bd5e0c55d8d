/*
 * Follows a word's verdict from the locale name to the answer: a language names a pair of
 * dictionary files, an engine loads the pair, and CheckWord and Suggest work on it together with
 * the ignored and the user words. English uses the dictionaries installed on the system, while the
 * encoding tests write small French ones into a temporary folder. The later tests call one engine
 * from two threads and hand engines to the program-wide slot, including one that is still being
 * built.
 */
#include "view/spelling/CQVSpellCheckerEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "tests/support/TestSupport.h"
#include "view/spelling/CSpellLanguage.h"
#include "view/spelling/SXSpellSettings.h"

namespace {

// The final slash matters, because file names are appended to it directly.
const std::string kSystemDicts = "/usr/share/hunspell/";

TEST(CSpellLanguage, NamesItsDictionaryAndFindsTheFilePair) {
  CSpellLanguage english("en_US.UTF-8");
  EXPECT_TRUE(english.HasNames());
  EXPECT_TRUE(english.IsValidLocale());
  EXPECT_EQ(english.GetDictionaryName(), u"en_US");
  EXPECT_EQ(english.GetIso639Name(), u"en");
  EXPECT_EQ(english.GetIso3166Name(), u"US");
  EXPECT_FALSE(english.GetLanguageName().empty());
  // SetEnabled answers the value it replaces: a new language is enabled, so the first call gives
  // true and the second, after it was switched off, false.
  EXPECT_TRUE(english.SetEnabled(false));  // the previous value of a new language
  EXPECT_FALSE(english.SetEnabled(true));

  ideora::test::TempDir dir;
  const std::string dicts = (dir.path() / "dicts").string();
  std::filesystem::create_directory(dicts);
  // Only the .dic is copied at first. Half a pair must be refused and must leave no checker behind
  // in the engine.
  std::filesystem::copy_file(kSystemDicts + "en_US.dic", dicts + "/en_US.dic");
  EXPECT_FALSE(english.HasDictionaryFiles(dicts));  // the .aff is missing
  CQVSpellCheckerEngine engine;
  EXPECT_FALSE(engine.AddLanguage(dicts, &english));
  EXPECT_EQ(engine.GetCheckerCount(), 0u);

  std::filesystem::copy_file(kSystemDicts + "en_US.aff", dicts + "/en_US.aff");
  EXPECT_TRUE(english.HasDictionaryFiles(dicts));
  // The missing folder is passed over, and the folder found comes back with a slash added.
  EXPECT_EQ(english.FindDictionaryFolder({"/nonexistent", dicts}), dicts + "/");
  // Both files are there now, so only the switched-off language can be the reason for the refusal.
  english.SetEnabled(false);
  EXPECT_FALSE(engine.AddLanguage(dicts, &english));
  english.SetEnabled(true);
  EXPECT_TRUE(engine.AddLanguage(dicts, &english));
  EXPECT_EQ(engine.GetCheckerCount(), 1u);
}

TEST(CSpellLanguage, MalformedLocaleNamesHaveNoNamesAndNoFiles) {
  // The names fail in different ways: no country, a path in place of a language, a country in
  // small letters, a language of one letter, or the right shape with unknown codes. With both
  // parts empty, only the joining underscore is left as the dictionary name.
  for (const char* name : {"", "en", "../../etc/passwd_XX", "en_us", "e_US", "qq_ZZ", "C"}) {
    CSpellLanguage language(name);
    EXPECT_FALSE(language.HasNames()) << name;
    EXPECT_EQ(language.GetDictionaryName(), u"_") << name;
    EXPECT_FALSE(language.HasDictionaryFiles(kSystemDicts)) << name;
    EXPECT_FALSE(language.IsValidLocale()) << name;
  }
}

class SpellEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.AddLanguage(CSpellLanguage::DefaultDictionaryFolders(), &english));
  }
  CSpellLanguage english{"en_US"};
  std::vector<SXString> userWords;
  CQVSpellCheckerEngine engine{&userWords};
};

TEST_F(SpellEngineTest, ChecksAndSuggestsWithTheSystemDictionary) {
  EXPECT_TRUE(engine.CheckWord(u"hello"));
  EXPECT_TRUE(engine.CheckWord(u"well-known"));
  EXPECT_TRUE(engine.CheckWord(u"don\u2019t"));  // beyond ASCII through the dictionary encoding
  EXPECT_FALSE(engine.CheckWord(u"helo"));
  EXPECT_FALSE(engine.CheckWord(u"\U0001F600"));
  EXPECT_FALSE(engine.CheckWord(SXString(120, u'a')));  // longer than a dictionary word may be

  // The old entry shows that Suggest empties the list before filling it.
  std::vector<SXString> suggestions{u"stale"};
  EXPECT_TRUE(engine.Suggest(u"helo", suggestions));
  // Searched for rather than expected at a fixed place, since the order of suggestions depends on
  // the installed dictionary.
  EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), u"hello"), suggestions.end());
  EXPECT_EQ(std::find(suggestions.begin(), suggestions.end(), u"stale"), suggestions.end());
}

TEST_F(SpellEngineTest, IgnoredAndUserWordsAreCorrect) {
  EXPECT_FALSE(engine.CheckWord(u"Ideora"));
  engine.IgnoreAll(u"Ideora");
  engine.IgnoreAll(u"Ideora");
  EXPECT_TRUE(engine.IsIgnored(u"Ideora"));
  EXPECT_FALSE(engine.IsIgnored(u"ideora"));  // case matters
  EXPECT_TRUE(engine.CheckWord(u"Ideora"));
  EXPECT_FALSE(engine.CheckWord(u"ideora"));

  engine.AddWord(u"qvid");
  engine.AddWord(u"qvid");
  ASSERT_EQ(userWords.size(), 1u);  // the application's list, without duplicates
  EXPECT_TRUE(engine.IsUserWord(u"qvid"));
  EXPECT_TRUE(engine.CheckWord(u"qvid"));
}

TEST(CQVSpellCheckerEngine, WithoutDictionariesOnlyListedWordsAreCorrect) {
  // Built without a user list as well: added words must still be remembered, and Suggest must
  // clear the list even when it answers false.
  CQVSpellCheckerEngine engine;
  EXPECT_FALSE(engine.CheckWord(u"hello"));
  engine.AddWord(u"hello");
  EXPECT_TRUE(engine.CheckWord(u"hello"));
  std::vector<SXString> list{u"old"};
  EXPECT_FALSE(engine.Suggest(u"helo", list));
  EXPECT_TRUE(list.empty());
}

TEST_F(SpellEngineTest, SharedBetweenThreads) {
  std::atomic<bool> stop{false};
  std::thread checker([&] {
    while (!stop) {
      engine.CheckWord(u"speling");
      engine.CheckWord(u"word");
    }
  });
  std::vector<SXString> list;
  for (int i = 0; i < 50; ++i) {
    // EXPECT and not ASSERT, because returning from here would destroy a thread that has not been
    // joined, and that ends the program.
    EXPECT_TRUE(engine.Suggest(u"speling", list));
    // i % 7 + 1 runs from 1 to 7, so the 50 calls add only seven different words, "wx" to
    // "wxxxxxxx". The rest are duplicates, hence the 7 at the end.
    engine.AddWord(u"w" + SXString(static_cast<size_t>(i % 7 + 1), u'x'));
    engine.IgnoreAll(u"i" + SXString(static_cast<size_t>(i % 5 + 1), u'y'));
  }
  // Must come before join, or the checker would loop for ever.
  stop = true;
  checker.join();
  EXPECT_EQ(userWords.size(), 7u);
}

}  // namespace

namespace {

// A dictionary pair of our own in a given encoding.
void WriteDictionary(const std::filesystem::path& folder, const std::string& encoding,
                     const std::string& words) {
  std::filesystem::create_directories(folder);
  // The TRY line lists the letters tried when suggestions are built. The byte \xe9 is "é" in
  // Latin-1, which lets "cafe" lead to "café".
  const std::string aff = "SET " + encoding + "\nTRY abcdefghijklmnopqrstuvwxyz\xe9\n";
  ideora::test::WriteWholeFile(folder / "fr_FR.aff", {aff.begin(), aff.end()});
  ideora::test::WriteWholeFile(folder / "fr_FR.dic", {words.begin(), words.end()});
}

TEST(CQVSpellChecker, ConvertsToAndFromTheDictionaryEncoding) {
  ideora::test::TempDir dir;
  // A .dic file starts with its word count, here 2.
  WriteDictionary(dir.path(), "ISO8859-1", "2\ncaf\xe9\nbonjour\n");  // Latin-1 bytes
  CSpellLanguage french("fr_FR");
  CQVSpellCheckerEngine engine;
  ASSERT_TRUE(engine.AddLanguage(dir.path().string(), &french));
  EXPECT_TRUE(engine.CheckWord(u"caf\u00E9"));
  EXPECT_TRUE(engine.CheckWord(u"bonjour"));
  EXPECT_FALSE(engine.CheckWord(u"caf\u0416"));  // not in Latin-1 at all
  std::vector<SXString> suggestions;
  ASSERT_TRUE(engine.Suggest(u"cafe", suggestions));
  EXPECT_EQ(suggestions.front(), u"caf\u00E9");
}

TEST(CQVSpellChecker, AnUnknownEncodingKnowsNoWord) {
  ideora::test::TempDir dir;
  WriteDictionary(dir.path(), "NO-SUCH-ENCODING", "1\nbonjour\n");
  CSpellLanguage french("fr_FR");
  CQVSpellCheckerEngine engine;
  ASSERT_TRUE(engine.AddLanguage(dir.path().string(), &french));  // the checker exists
  // The word stands in the .dic file, but without a known encoding it cannot be converted for the
  // lookup, so it counts as wrong.
  EXPECT_FALSE(engine.CheckWord(u"bonjour"));
  std::vector<SXString> suggestions;
  EXPECT_FALSE(engine.Suggest(u"bonjou", suggestions));
}

}  // namespace

namespace {

// An engine handed over while its dictionaries still load: whoever asks first waits for it and
// gets it, and a later engine set in its place (the preferences changing at start-up) wins even
// when the build ends after it.
TEST(SpellCheckerEngineSlot, AnEngineStillBuildingIsWaitedForAndCanBeReplaced) {
  // Holds the build back until the test lets it go. The future is shared because the lambda keeps
  // a copy of it.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto slow = [released] {
    released.wait();
    auto engine = std::make_shared<CQVSpellCheckerEngine>();
    engine->AddWord(u"zorp");
    return engine;
  };

  SetSpellCheckerEngineWhenBuilt(std::async(std::launch::async, slow));
  // The release comes from another thread, as the call below may already be waiting for the
  // engine.
  std::thread opener([&release] { release.set_value(); });
  const std::shared_ptr<CQVSpellCheckerEngine> built = GetSpellCheckerEngine();
  opener.join();
  ASSERT_NE(built, nullptr);
  EXPECT_TRUE(built->CheckWord(u"zorp"));
  EXPECT_EQ(GetSpellCheckerEngine(), built);

  std::promise<void> second;
  std::shared_future<void> secondReleased = second.get_future().share();
  SetSpellCheckerEngineWhenBuilt(std::async(std::launch::async, [secondReleased] {
    secondReleased.wait();
    return std::make_shared<CQVSpellCheckerEngine>();
  }));
  auto replacement = std::make_shared<CQVSpellCheckerEngine>();
  // A future from std::async waits in its destructor for its task, so replacing it can block this
  // thread. The release therefore comes from another one, with a short delay so that the
  // replacement is normally set while the build is still held.
  std::thread late([&second] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    second.set_value();
  });
  SetSpellCheckerEngine(replacement);
  late.join();
  EXPECT_EQ(GetSpellCheckerEngine(), replacement);

  // Clears the slot, so that no engine stays behind for other tests.
  SetSpellCheckerEngine(nullptr);
  EXPECT_EQ(GetSpellCheckerEngine(), nullptr);
}

}  // namespace
