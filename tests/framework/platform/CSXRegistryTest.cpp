/*
 * Tests the settings store: a tree of keys holding typed values, the text form of that tree, and
 * the file that keeps it. The tests start with the tree alone, go on to Serialize and Parse, and
 * then run Load, Save and Flush on files in a temporary directory. Changing the tree does not mark
 * the store dirty; callers do that with MarkDirty, and Flush writes nothing until they have. The
 * last test looks at the process-wide store, whose path comes from the environment.
 */
#include "framework/platform/CSXRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

using ideora::test::ReadWholeFile;
using ideora::test::TempDir;
using ideora::test::WriteWholeFile;

namespace {

std::vector<uint8_t> Text(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string FileText(const std::filesystem::path& p) {
  const auto bytes = ReadWholeFile(p);
  return std::string(bytes.begin(), bytes.end());
}

// A file renamed into place brings its own inode, while one rewritten in place keeps the old
// number, so comparing two results tells the two apart. 0 means the file could not be examined.
ino_t Inode(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A store with every kind of value and the characters the text form must escape.
void Fill(SXRegKey& root) {
  SXRegKey* app =
      root.CreateSubKey(u"Software")->CreateSubKey(u"Tolvarik")->CreateSubKey(u"Quorvane Ideora 5");
  SXRegKey* prefs = app->CreateSubKey(u"Preferences");
  prefs->SetValue(u"StartupAction", kSXRegDWord, {3, 0, 0, 0});
  // Strings are stored as raw UTF-16LE bytes, terminator included: here 'a', U+00E4 and a zero
  // unit.
  prefs->SetValue(u"Name", kSXRegSz, {'a', 0, 0xE4, 0, 0, 0});
  // The name uses characters that have a meaning in the text form: = ends a name, % starts an
  // escape, brackets and backslash belong to key lines, and a line break ends the line.
  prefs->SetValue(u"odd=name%[x]\\y\n\u0416", kSXRegSz, {'%', 0, '\n', 0, 0x16, 0x04, 0, 0});
  prefs->SetValue(u"Block", kSXRegBinary, {0, 1, 0xFE, 0xFF});
  prefs->SetValue(u"", kSXRegBinary, {});
  // This and the next two values do not fit their type or have an unusual one: a string without
  // its zero unit, a dword of two bytes, and type 7. They must come back with the same bytes and
  // type, not repaired.
  prefs->SetValue(u"Unterminated", kSXRegSz, {'a', 0, 'b', 0});
  prefs->SetValue(u"ShortDword", kSXRegDWord, {1, 2});
  prefs->SetValue(u"Other", 7, {1, 2, 3});
  app->CreateSubKey(u"Settings");
  app->CreateSubKey(u"Empty Key");
}

}  // namespace

TEST(SXRegistry, NamesCompareWithoutCase) {
  SXRegKey key(u"root");
  SXRegKey* sub = key.CreateSubKey(u"Preferences");
  EXPECT_EQ(key.FindSubKey(u"PREFERENCES"), sub);
  EXPECT_EQ(key.CreateSubKey(u"preferences"), sub);
  EXPECT_EQ(key.SubKeys().size(), 1u);
  // The two spellings differ in every letter's case, including one outside ASCII, so folding only
  // A to Z would leave two values here.
  sub->SetValue(u"\u00c4rger", kSXRegDWord, {1, 0, 0, 0});
  sub->SetValue(u"\u00e4RGER", kSXRegDWord, {2, 0, 0, 0});
  ASSERT_EQ(sub->Values().size(), 1u);
  EXPECT_EQ(sub->Values()[0].name, u"\u00c4rger") << "the first spelling stays";
  EXPECT_EQ(sub->Values()[0].data[0], 2);
  EXPECT_TRUE(SXRegNamesEqual(u"\u0416", u"\u0436"));
  EXPECT_FALSE(SXRegNamesEqual(u"a", u"ab"));
}

TEST(SXRegistry, TextFormIsExact) {
  SXRegKey root(u"");
  SXRegKey* k = root.CreateSubKey(u"Software")->CreateSubKey(u"A=B");
  k->SetValue(u"n", kSXRegDWord, {0xFF, 0xFF, 0xFF, 0xFF});
  k->SetValue(u"s", kSXRegSz, {'1', 0, '%', 0, 0, 0});
  k->SetValue(u"b", kSXRegBinary, {0xAB, 0x01});
  // Each key has a line with its full path, parents first, and the root is the empty path. Dwords
  // are written in decimal, binary data as hex pairs. The string's zero unit is not written: bytes
  // 31 00 25 00 00 00 become "1%25", since the percent sign is itself escaped as its code 25.
  EXPECT_EQ(CSXRegistry::Serialize(root),
            "Ideora registry 1\n"
            "[]\n"
            "[Software]\n"
            "[Software\\A%3DB]\n"
            "dword:n=4294967295\n"
            "sz:s=1%25\n"
            "binary:b=ab01\n"
            "end\n");
}

TEST(SXRegistry, SavesAndLoadsEveryValueExactly) {
  TempDir dir;
  const auto file = dir.file("config/ideora/registry");
  {
    // This store is gone before the second one loads, so whatever comes back was read from the
    // file.
    CSXRegistry store(file);
    ASSERT_TRUE(store.Load()) << "a missing file is an empty store";
    Fill(store.Root());
    store.MarkDirty();
    ASSERT_TRUE(store.Save()) << store.LastError();
  }
  CSXRegistry again(file);
  ASSERT_TRUE(again.Load()) << again.LastError();
  // Equal texts would not reveal a detail that Serialize drops from both trees, so the lookups
  // after the comparison check bytes and types directly.
  SXRegKey expected(u"");
  Fill(expected);
  EXPECT_EQ(CSXRegistry::Serialize(again.Root()), CSXRegistry::Serialize(expected));
  const SXRegKey* prefs = again.Root()
                              .FindSubKey(u"software")
                              ->FindSubKey(u"tolvarik")
                              ->FindSubKey(u"QUORVANE IDEORA 5")
                              ->FindSubKey(u"preferences");
  ASSERT_NE(prefs, nullptr);
  const SXRegValue* odd = prefs->FindValue(u"ODD=NAME%[X]\\Y\n\u0436");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->data, (std::vector<uint8_t>{'%', 0, '\n', 0, 0x16, 0x04, 0, 0}));
  EXPECT_EQ(prefs->FindValue(u"Unterminated")->data, (std::vector<uint8_t>{'a', 0, 'b', 0}));
  EXPECT_EQ(prefs->FindValue(u"ShortDword")->type, uint32_t(kSXRegDWord));
  EXPECT_EQ(prefs->FindValue(u"Other")->type, 7u);
}

TEST(SXRegistry, WritesBesideAndRenames) {
  TempDir dir;
  const auto file = dir.file("registry");
  CSXRegistry store(file);
  store.Root().CreateSubKey(u"One");
  ASSERT_TRUE(store.Save());
  const ino_t first = Inode(file);
  store.Root().CreateSubKey(u"Two");
  EXPECT_TRUE(store.Flush()) << "nothing marked dirty: nothing written";
  EXPECT_EQ(Inode(file), first);
  store.MarkDirty();
  ASSERT_TRUE(store.Flush());
  EXPECT_NE(Inode(file), first) << "the old file is replaced whole, never rewritten in place";
  EXPECT_NE(FileText(file).find("[Two]"), std::string::npos);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "no temporary file is left behind";

  // A failed write leaves the old file and no temporary behind, and says so.
  const auto blocked = dir.file("blocked");
  // A file cannot be renamed over a folder, so a folder at the store's own path makes Save fail.
  // The inner folder shows afterwards that the obstacle was neither removed nor emptied.
  std::filesystem::create_directories(blocked / "inside");
  CSXRegistry cannot(blocked);
  cannot.Root().CreateSubKey(u"X");
  cannot.MarkDirty();
  EXPECT_FALSE(cannot.Save());
  EXPECT_NE(cannot.LastError().find("cannot write"), std::string::npos) << cannot.LastError();
  // Flush acts only on a dirty store, so the mark must survive a failure for a later Flush to try
  // again.
  EXPECT_TRUE(cannot.IsDirty());
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
  entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2) << "the settings file and the folder in the way";

  // With an empty path the store lives in memory only: there is nothing to read, which counts as
  // success, and nowhere to write, which does not.
  CSXRegistry nowhere{std::filesystem::path()};
  EXPECT_TRUE(nowhere.Load());
  EXPECT_FALSE(nowhere.Save());
}

TEST(SXRegistry, DamagedFileFallsBackAndIsKept) {
  const std::string good = "Ideora registry 1\n[]\n[A]\ndword:x=1\nend\n";
  // The closing "end" line with its line break shows that the file is complete, so a text lacking
  // either is damaged even if every line before it parses. 4294967296 is one more than a dword can
  // hold.
  const std::string damaged[] = {
      "",                                                   // empty
      "Ideora registry 2\n[]\nend\n",                       // unknown version
      "Ideora registry 1\n[]\n[A]\ndword:x=1\n",            // cut before the last line
      "Ideora registry 1\n[]\n[A]\ndword:x=1\nend",         // last line cut
      "Ideora registry 1\ndword:x=1\nend\n",                // value outside any key
      "Ideora registry 1\n[A]\nsz:x=%4\nend\n",             // escape cut short
      "Ideora registry 1\n[A]\nsz:x=%zz\nend\n",            // bad escape
      "Ideora registry 1\n[A]\nsz:x=\xC3(\nend\n",          // malformed UTF-8
      "Ideora registry 1\n[A]\nbinary:x=abc\nend\n",        // odd hex
      "Ideora registry 1\n[A]\ndword:x=12a\nend\n",         // bad number
      "Ideora registry 1\n[A]\ndword:x=4294967296\nend\n",  // too large
      "Ideora registry 1\n[A]\nqword:x=1\nend\n",           // unknown kind
      "Ideora registry 1\n[A\\\\B]\nend\n",                 // empty key name
      "Ideora registry 1\n[A]\nend\n[B]\n",                 // text after the end
      "Ideora registry 1\n[A]\nsz x=1\nend\n",              // no kind
  };
  for (const std::string& text : damaged) {
    // A new directory for each text, so that a registry.damaged left by an earlier one cannot
    // satisfy the check below.
    TempDir dir;
    const auto file = dir.file("registry");
    WriteWholeFile(file, Text(text));
    CSXRegistry store(file);
    EXPECT_FALSE(store.Load()) << text;
    EXPECT_TRUE(store.IsDamaged()) << text;
    EXPECT_NE(store.LastError().find("damaged"), std::string::npos) << store.LastError();
    // Keys read before the bad line must go too: in many of these texts [A] is well formed and
    // comes first.
    EXPECT_TRUE(store.Root().SubKeys().empty()) << "defaults: " << text;
    EXPECT_EQ(FileText(file), text) << "loading never writes";

    // Saving now would replace the only copy of the old settings with a nearly empty tree, hence
    // the check for the copy kept aside.
    store.Root().CreateSubKey(u"New");
    store.MarkDirty();
    ASSERT_TRUE(store.Save()) << store.LastError();
    EXPECT_EQ(FileText(dir.file("registry.damaged")), text) << "kept aside before writing";
    CSXRegistry reread(file);
    EXPECT_TRUE(reread.Load()) << reread.LastError();
    EXPECT_NE(reread.Root().FindSubKey(u"new"), nullptr);
  }
  // The control case: the intact text must load, or the refusals above would prove little.
  TempDir dir;
  WriteWholeFile(dir.file("registry"), Text(good));
  CSXRegistry store(dir.file("registry"));
  EXPECT_TRUE(store.Load()) << store.LastError();
}

// Keys nest as deep as the registry lets them (512 levels) and no deeper: a file nesting them
// without end would otherwise overflow the stack when the store is written or freed.
TEST(SXRegistry, KeyNestingIsBounded) {
  const auto file = [](size_t depth) {
    std::string path = "a";
    for (size_t i = 1; i < depth; ++i) path += "\\a";
    return "Ideora registry 1\n[]\n[" + path + "]\ndword:x=1\nend\n";
  };
  SXRegKey deepest(u"");
  std::string error;
  ASSERT_TRUE(CSXRegistry::Parse(file(512), deepest, error)) << error;
  const SXRegKey* key = &deepest;
  for (int level = 0; level < 512 && key != nullptr; ++level) key = key->FindSubKey(u"a");
  ASSERT_NE(key, nullptr);
  EXPECT_NE(key->FindValue(u"x"), nullptr);
  // 513 is the first depth past the limit; 200000 would exhaust the stack if the check came only
  // after the keys were built and freed recursively.
  for (const size_t depth : {513u, 200000u}) {
    SXRegKey root(u"");
    EXPECT_FALSE(CSXRegistry::Parse(file(depth), root, error)) << depth;
    EXPECT_EQ(error, "line 3 is damaged");
  }
}

TEST(SXRegistry, DefaultPathFollowsXdgConfigHome) {
  // The test run has to set this variable beforehand; without it the test fails instead of being
  // skipped.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(xdg, nullptr);
  EXPECT_EQ(CSXRegistry::DefaultPath(), std::filesystem::path(xdg) / "ideora" / "registry");
  EXPECT_EQ(SXGetRegistry().File(), CSXRegistry::DefaultPath());
}
