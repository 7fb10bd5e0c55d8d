#include <gtest/gtest.h>

#include "shell/app/LMSpelling.h"
#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/SXSpellSettings.h"

namespace {

// The English dictionary is installed with the program's packages.
TEST(SpellingStart, TheProgramChecksInTheUsersLanguageOrElseEnglish) {
  for (const char* locale : {"en_US", "C", "xx_YY", ""}) {
    ASSERT_TRUE(LMStartSpelling(locale, true)) << locale;
    EXPECT_TRUE(IsSpellCheckEnabled()) << locale;
    auto engine = GetSpellCheckerEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->CheckWord(u"house")) << locale;
    EXPECT_FALSE(engine->CheckWord(u"housse")) << locale;
  }
  // Turned off in the preferences: the engine is there for the Spelling command, nothing is
  // underlined while typing.
  ASSERT_TRUE(LMStartSpelling("en_US", false));
  EXPECT_FALSE(IsSpellCheckEnabled());
  SetSpellCheckEnabled(false);
  SetSpellCheckerEngine(nullptr);
}

}  // namespace
