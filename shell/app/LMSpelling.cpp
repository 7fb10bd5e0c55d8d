#include "shell/app/LMSpelling.h"

#include <memory>

#include "shell/app/CLMShellSettings.h"
#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/CSpellLanguage.h"
#include "view/spelling/SXSpellSettings.h"

bool LMStartSpelling(const std::string& locale, bool enabled) {
  auto engine = std::make_shared<CQVSpellCheckerEngine>();
  const std::vector<std::string> folders = CSpellLanguage::DefaultDictionaryFolders();
  for (const std::string& name : {locale, std::string("en_US")}) {
    if (name.empty()) continue;
    CSpellLanguage language(name);
    if (engine->AddLanguage(folders, &language)) break;
  }
  if (engine->GetCheckerCount() == 0) {
    SetSpellCheckEnabled(false);
    return false;
  }
  SetSpellCheckerEngine(std::move(engine));
  SetSpellCheckEnabled(enabled);
  return true;
}

bool LMUseSpellCheckPreference() {
  return CLMShellSettings::ReadInt(QStringLiteral("Preferences"), QStringLiteral("UseSpellCheck"),
                                   1) != 0;
}
