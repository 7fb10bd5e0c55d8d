/*
 * Loads the user's words, warns of what could not be read, and restarts the spelling engine with
 * the stored choice of languages.
 */
#include "shell/app/LMSpelling.h"

#include <QtGlobal>

#include "dialogs/spelling/LMSpellSettings.h"
#include "shell/app/CLMShellSettings.h"

bool LMStartSpelling(const std::string& locale, bool enabled) {
  // The languages chosen in the preferences, else the user's, else English; and the user's words.
  std::vector<std::string> bad;
  if (!LMReadUserWords(LMUserWordsPath(), LMUserWords(), bad))
    qWarning("The user dictionary %s could not be read.", LMUserWordsPath().c_str());
  for (const std::string& line : bad)
    qWarning("The user dictionary %s: %s was left out.", LMUserWordsPath().c_str(), line.c_str());
  SLMSpellChoice choice = LMLoadSpellChoice();
  // The caller's flag replaces the stored on/off setting; the rest of the choice stays as loaded.
  choice.useSpellCheck = enabled;
  return LMRestartSpelling(choice, locale, true);
}

bool LMUseSpellCheckPreference() {
  return CLMShellSettings::ReadInt(QStringLiteral("Preferences"), QStringLiteral("UseSpellCheck"),
                                   1) != 0;
}
