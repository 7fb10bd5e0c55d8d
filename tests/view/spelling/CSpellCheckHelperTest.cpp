/*
 * Runs the spelling helper on a rich text service without any window, through a control that wraps
 * the service. Once started, the helper finds the unknown words as character ranges, which the
 * tests read only after it has gone idle. A context menu is prepared for a character position, and
 * a command is then chosen by its index in that menu. Each test checks what the command did to the
 * text, the engine or the user list, and what the next pass still marks.
 */
#include "view/spelling/CSpellCheckHelper.h"

#include <gtest/gtest.h>

#include <memory>

#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/CSpellLanguage.h"
#include "view/text/CSXRichTextService.h"

namespace {

using Ranges = std::vector<CSpellCheckWorker::Range>;

class SpellHelperTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.AddLanguage(CSpellLanguage::DefaultDictionaryFolders(), &english));
  }
  Ranges RangesOf(CSpellCheckHelper& helper) {
    helper.WaitIdle();
    Ranges out;
    // GetRange answers {0, 0} past the last range. A word is never empty, so this cannot be
    // mistaken for a result.
    for (int i = 0; helper.GetRange(i) != CSpellCheckWorker::Range{0, 0}; ++i) {
      out.push_back(helper.GetRange(i));
    }
    return out;
  }
  size_t Find(const CSpellCheckHelper& helper, int32_t id) {
    const auto& menu = helper.GetMenu();
    for (size_t i = 0; i < menu.size(); ++i) {
      if (menu[i].id == id) return i;
    }
    // The menu's size stands for "not found", so callers compare the answer with it before using
    // it as an index.
    return menu.size();
  }
  CSpellLanguage english{"en_US"};
  std::vector<SXString> userWords;
  std::shared_ptr<CQVSpellCheckerEngine> sharedEngine =
      std::make_shared<CQVSpellCheckerEngine>(&userWords);
  CQVSpellCheckerEngine& engine = *sharedEngine;
  CSXRichTextService service;
  CSXRichTextSpellControl control{service};
};

TEST_F(SpellHelperTest, MenuOfAMisspeltWordAndItsSuggestion) {
  // The blank after \par only ends the control word, so the text is "This is wrng", a line break
  // and "and more", 21 characters in all. "wrng" takes 8 to 12, the end not included.
  service.SetText(u"{\\rtf1 This is wrng\\par and more}");
  CSpellCheckHelper helper(control, sharedEngine);
  helper.Start();
  EXPECT_TRUE(helper.IsRunning());
  EXPECT_EQ(RangesOf(helper), (Ranges{{8, 12}}));

  EXPECT_FALSE(helper.PrepareContextMenu(7));   // the blank
  EXPECT_FALSE(helper.PrepareContextMenu(5));   // "is" is a word
  EXPECT_FALSE(helper.PrepareContextMenu(21));  // after the last character
  EXPECT_FALSE(helper.HasMenu());

  ASSERT_TRUE(helper.PrepareContextMenu(10));
  EXPECT_EQ(helper.GetClickedWord(), (CSpellCheckWorker::Range{8, 12}));
  const auto& menu = helper.GetMenu();
  size_t suggestions = 0;
  // Suggestions come first in the menu, and the separator after them ends the count.
  while (suggestions < menu.size() && menu[suggestions].id == CSpellCheckHelper::kSuggestion &&
         !menu[suggestions].IsSeparator()) {
    ++suggestions;
  }
  EXPECT_GE(suggestions, 1u);
  EXPECT_LE(suggestions, CSpellCheckHelper::kMaxMenuSuggestions);
  ASSERT_LT(Find(helper, CSpellCheckHelper::kIgnoreAll), menu.size());
  EXPECT_EQ(menu.back().id, CSpellCheckHelper::kFont);
  EXPECT_TRUE(menu[suggestions].IsSeparator());
  EXPECT_EQ(menu[suggestions + 1].text, u"Spelling...\tF7");

  // Copied first, because the command discards the menu that holds the text.
  const SXString replacement = menu[0].text;
  helper.OnMenuCommand(0);
  EXPECT_FALSE(helper.HasMenu());
  EXPECT_EQ(service.GetText(false), u"This is " + replacement + u"\nand more");
  EXPECT_EQ(RangesOf(helper), Ranges{});
  // Stop tells whether the helper was running, so the second call answers false.
  EXPECT_TRUE(helper.Stop());
  EXPECT_FALSE(helper.Stop());
}

TEST_F(SpellHelperTest, IgnoreAllAndAddFromTheMenu) {
  service.SetText(u"Ideora qvid Ideora");
  CSpellCheckHelper helper(control, sharedEngine);
  helper.Start();
  EXPECT_EQ(RangesOf(helper), (Ranges{{0, 6}, {7, 11}, {12, 18}}));

  // Position 13 is in the second "Ideora", yet ignoring it clears the first one at 0 as well.
  ASSERT_TRUE(helper.PrepareContextMenu(13));
  helper.OnMenuCommand(Find(helper, CSpellCheckHelper::kIgnoreAll));
  EXPECT_TRUE(engine.IsIgnored(u"Ideora"));
  EXPECT_EQ(RangesOf(helper), (Ranges{{7, 11}}));

  ASSERT_TRUE(helper.PrepareContextMenu(7));
  helper.OnMenuCommand(Find(helper, CSpellCheckHelper::kAddToDictionary));
  EXPECT_EQ(userWords, std::vector<SXString>{u"qvid"});
  EXPECT_EQ(RangesOf(helper), Ranges{});
}

TEST_F(SpellHelperTest, SpellingItemRunsTheProgramsCommand) {
  service.SetText(u"wrng");
  CSpellCheckHelper helper(control, sharedEngine);
  int runs = 0;
  helper.SetSpellingCommand([&] { ++runs; });
  helper.Start();
  ASSERT_TRUE(helper.PrepareContextMenu(0));
  helper.OnMenuCommand(Find(helper, CSpellCheckHelper::kSpelling));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(helper.HasMenu());

  service.SetText(u"zzqxjvkwzzqxjvkw");
  // The text was changed from outside, so the helper has to be told before it is asked for a menu.
  helper.OnTextChanged();
  ASSERT_TRUE(helper.PrepareContextMenu(3));
  const size_t none = Find(helper, CSpellCheckHelper::kNoSuggestions);
  // Whether such a word gets suggestions depends on the installed dictionary, so the check runs
  // only if the item is there.
  if (none < helper.GetMenu().size()) {
    helper.OnMenuCommand(none);
    EXPECT_TRUE(helper.HasMenu());  // "No suggestions" leaves the menu open
  }
}

TEST_F(SpellHelperTest, UnderlineOffsetFromTheLargestFontSize) {
  CSpellCheckHelper helper(control, sharedEngine);
  // RTF gives \fs in half points: 20 is 10 points and 48 is 24 points. The larger one decides,
  // wherever it stands in the text.
  service.SetText(u"{\\rtf1 \\fs20 a{\\fs48 b}}");
  EXPECT_EQ(helper.GetUnderlineOffset(96, 0), 36);  // ceil(48 * 72 / 96)
  service.SetText(u"plain");
  EXPECT_EQ(helper.GetUnderlineOffset(96, 0), 18);  // the default 12 points
  // 24 half points * 72 / 120 is 14.4, which is rounded up to 15.
  EXPECT_EQ(helper.GetUnderlineOffset(120, 0), 15);
}

}  // namespace
