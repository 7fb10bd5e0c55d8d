/*
 * Pins how texts are registered and found in two ways: under a number the caller picks, where the
 * pointer itself is kept, and under a key, where the manager copies both strings and hands out the
 * number. A subclass hook can replace a keyed text when it is read. The last test works on the
 * instance shared by the process, so it must not count on fresh numbers.
 */
#include "framework/strings/CSXStringManager.h"

#include <gtest/gtest.h>

namespace {

// Turns null into a visible text, so a missing entry fails the comparison instead of building a
// string from a null pointer.
SXString Str(const char16_t* text) {
  return text != nullptr ? SXString(text) : SXString(u"<null>");
}

// A manager with a translation for one key, to show that the hook's text wins and is kept.
class CTranslatingManager : public CSXStringManager {
 public:
  bool LookUpKey(const char* key, SXString& text) override {
    ++lookUps;
    // False leaves the registered default in use.
    if (std::string(key) != "greeting") return false;
    text = u"Hallo";
    return true;
  }
  int lookUps = 0;
};

}  // namespace

TEST(StringManager, FixedTextsByIdKeepThePointerAndTheLastRegistration) {
  CSXStringManager manager;
  // Static arrays, because the manager keeps these pointers and reads no copy.
  static const char16_t first[] = u"first";
  static const char16_t second[] = u"second";
  EXPECT_EQ(manager.RegisterText(7, first), 7);
  EXPECT_EQ(manager.GetText(7), first);  // not copied
  EXPECT_EQ(manager.RegisterText(7, second), 7);
  EXPECT_EQ(manager.GetText(7), second);
  EXPECT_EQ(manager.RegisterText(7, nullptr), 7);  // null registers nothing
  EXPECT_EQ(manager.GetText(7), second);
  EXPECT_EQ(manager.GetText(8), nullptr);
  EXPECT_EQ(manager.GetText(-1), nullptr);
}

TEST(StringManager, KeyedTextsGetConsecutiveIdsFromOne) {
  CSXStringManager manager;
  // Nothing is registered for an empty or null key; the answer is the counter, still 0.
  EXPECT_EQ(manager.RegisterKeyedText("", u"ignored"), 0);
  EXPECT_EQ(manager.RegisterKeyedText(nullptr, u"ignored"), 0);
  char key[] = "line.solid";
  char16_t text[] = u"Solid";
  EXPECT_EQ(manager.RegisterKeyedText(key, text), 1);
  EXPECT_EQ(manager.RegisterKeyedText("line.dash", u"Dash"), 2);
  EXPECT_EQ(manager.RegisterKeyedText("", u"ignored"), 2);  // answers the current counter
  // Key and text were copied.
  key[0] = 'X';
  text[0] = u'X';
  EXPECT_EQ(Str(manager.GetKeyedText(1)), u"Solid");
  EXPECT_EQ(Str(manager.GetKeyedText(2)), u"Dash");
  EXPECT_EQ(manager.GetKeyedText(3), nullptr);
  EXPECT_EQ(manager.GetKeyedText(0), nullptr);
}

TEST(StringManager, FixedAndKeyedIdsAreSeparateNumberSpaces) {
  CSXStringManager manager;
  const int32_t keyed = manager.RegisterKeyedText("unit.hour", u"h");
  manager.RegisterText(keyed, u"fixed under the same number");
  EXPECT_EQ(Str(manager.GetKeyedText(keyed)), u"h");
  EXPECT_EQ(Str(manager.GetText(keyed)), u"fixed under the same number");
}

TEST(StringManager, KeyHookReplacesTheDefaultTextOnce) {
  CTranslatingManager manager;
  const int32_t greeting = manager.RegisterKeyedText("greeting", u"Hello");
  const int32_t other = manager.RegisterKeyedText("farewell", u"Bye");
  EXPECT_EQ(Str(manager.GetKeyedText(greeting)), u"Hallo");
  EXPECT_EQ(Str(manager.GetKeyedText(greeting)), u"Hallo");
  EXPECT_EQ(Str(manager.GetKeyedText(other)), u"Bye");
  // One call for each key so far: the second read of the greeting did not ask again.
  EXPECT_EQ(manager.lookUps, 2);  // the resolved text is kept; the default is asked each time
  EXPECT_EQ(Str(manager.GetKeyedText(other)), u"Bye");
  EXPECT_EQ(manager.lookUps, 3);
}

TEST(StringManager, ProcessWideInstanceAndHelpers) {
  ISXStringManager* manager = GetStringManager();
  EXPECT_EQ(manager, GetStringManager());
  manager->RegisterText(0x7FFF0001, u"Finish");
  // Earlier registrations in the process may have moved the counter, so the returned id is used,
  // not a fixed 1.
  const int32_t keyed = manager->RegisterKeyedText("tests.keyed", u"Keyed");
  EXPECT_EQ(SXLoadText(0x7FFF0001), u"Finish");
  // The helpers give an empty string where the manager itself gives null.
  EXPECT_EQ(SXLoadText(0x7FFF0002), u"");
  EXPECT_EQ(SXLoadKeyedText(keyed), u"Keyed");
  EXPECT_EQ(SXLoadKeyedText(keyed + 1000), u"");
}
