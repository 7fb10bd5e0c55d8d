/*
 * Checks how preferences are repaired on loading and how the preferences sheet writes them back.
 * LMClampPreferences is tested on plain values. The other tests load a values struct into the
 * sheet through the controller, change widgets, and call ApplyNow, which either writes into that
 * struct or refuses with an alert and leaves it alone. The workspace theme and the spelling choice
 * take another way: they reach the program through callbacks, which the tests record.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "dialogs/platform/CLMDlgPreferences.h"
#include "dialogs/preferences/CLMPreferencesDlgController.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

TEST(Preferences, StoredValuesOutOfRangeAreClamped) {
  SLMPreferences p;
  p.startupAction = 9;
  p.defaultView = -1;
  p.qSymbolSetStyle = 7;
  p.measurementUnits = 2;
  p.noteFontSize = 500;
  p.noteFontName.clear();
  p.mapStyle = 3;
  // The second argument is the number of map styles, so index 3 is just past the end and falls
  // back to 0, while 2 is kept further down. The note font size moves to the nearer end of 1 to 72
  // instead: 500 becomes 72 and 0 becomes 1.
  const SLMPreferences c = LMClampPreferences(p, 3);
  EXPECT_EQ(c.startupAction, 0);
  EXPECT_EQ(c.defaultView, 0);
  EXPECT_EQ(c.qSymbolSetStyle, 1);
  EXPECT_EQ(c.measurementUnits, 0);
  EXPECT_EQ(c.noteFontSize, 72);
  // An empty face name is replaced, so a loaded note font has a name.
  EXPECT_EQ(c.noteFontName, u"Arial");
  EXPECT_EQ(c.mapStyle, 0);
  p.noteFontSize = 0;
  p.mapStyle = 2;
  EXPECT_EQ(LMClampPreferences(p, 3).noteFontSize, 1);
  EXPECT_EQ(LMClampPreferences(p, 3).mapStyle, 2);
  // Values in range stay as they are.
  SLMPreferences ok;
  ok.startupAction = 3;
  ok.defaultView = 2;
  ok.qSymbolSetStyle = 0;
  ok.measurementUnits = 1;
  EXPECT_EQ(LMClampPreferences(ok, 1), ok);
}

// Answers the sheet's questions from a script and records its alerts.
class ScriptedSheet : public CLMDlgPreferences {
 public:
  QStringList alerts;
  QStringList questions;
  // The scripted reply to AskYesNo is Yes until a test changes it.
  bool answer = true;

 protected:
  void Alert(const QString& text, const QString&) override { alerts << text; }
  bool AskYesNo(const QString& text) override {
    questions << text;
    return answer;
  }
  // No file is picked here; the tests type the template path into the edit field.
  QString AskTemplateFile(const QString&) override { return {}; }
};

// The struct values plays the program's live preferences. The controller gets its address, so a
// successful ApplyNow shows up there directly, and a refused one can be recognised by the old
// values.
class PreferencesSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    controller.SetDialog(&sheet);
    controller.InitData();
    values.noteFontName = u"DejaVu Sans";
    values.nickName = u"Kim";
    // Four themes with index 2 as the current one. The callback records what is applied, because
    // the theme is not part of SLMPreferences.
    sheet.SetWorkspaceThemes({"A", "B", "C", "D"}, 2, [this](int t) { workspace.push_back(t); });
    controller.LoadFromApplication(&values, {u"Default", u"Blue", u"Plain"});
  }
  ScriptedSheet sheet;
  CLMPreferencesDlgController controller;
  SLMPreferences values;
  std::vector<int> workspace;
};

TEST_F(PreferencesSheet, ApplyNowHandsEveryChangedValueToTheProgramAtOnce) {
  EXPECT_EQ(sheet.NickName()->text(), QStringLiteral("Kim"));
  EXPECT_EQ(sheet.MapTheme()->count(), 3);
  // Apply starts disabled, turns on with the first edit and goes off again once the edits are
  // applied.
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
  sheet.StartupButton(3)->click();
  EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
  sheet.ViewButton(2)->click();
  sheet.NickName()->setText(QStringLiteral("Robin"));
  sheet.UseNickName()->setChecked(false);
  sheet.QuickSymbols()->setCurrentIndex(0);
  sheet.SizeBox()->setEditText(QStringLiteral("14"));
  sheet.BoldButton()->click();
  sheet.Units()->setCurrentIndex(1);
  sheet.MapTheme()->setCurrentIndex(2);
  sheet.WorkspaceTheme()->setCurrentIndex(0);
  ASSERT_TRUE(sheet.ApplyNow());
  EXPECT_EQ(values.startupAction, 3);
  EXPECT_EQ(values.defaultView, 2);
  EXPECT_EQ(values.nickName, u"Robin");
  EXPECT_FALSE(values.useNickName);
  EXPECT_EQ(values.qSymbolSetStyle, 0);
  EXPECT_EQ(values.noteFontSize, 14);
  EXPECT_TRUE(values.noteFontBold);
  EXPECT_EQ(values.measurementUnits, 1);
  EXPECT_EQ(values.mapStyle, 2);
  // The callback ran exactly once, with the newly chosen index 0.
  EXPECT_EQ(workspace, std::vector<int>{0});
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
  // Another start-up choice stores an empty template path.
  EXPECT_TRUE(values.templatePath.empty());
}

TEST_F(PreferencesSheet, TheNoteFontSizeMustLieBetweenOneAndSeventyTwo) {
  // 0 and 73 lie just outside the range, and the other two are not numbers. The alerts are cleared
  // on each round, so the comparison below proves one alert per attempt.
  for (const char* text : {"0", "73", "ab", ""}) {
    sheet.alerts.clear();
    sheet.SizeBox()->setEditText(QString::fromLatin1(text));
    EXPECT_FALSE(sheet.ApplyNow()) << text;
    EXPECT_EQ(sheet.alerts, QStringList{QStringLiteral("Incorrect font size!")}) << text;
    // The refusal also brings the page with index 3 to the front, where the user can correct the
    // size.
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 3);
  }
  // None of the four refused attempts touched the stored size, which is still the default of 10.
  EXPECT_EQ(values.noteFontSize, 10);
  for (const char* text : {"72", "1"}) {
    sheet.SizeBox()->setEditText(QString::fromLatin1(text));
    EXPECT_TRUE(sheet.ApplyNow()) << text;
    EXPECT_EQ(values.noteFontSize, QString::fromLatin1(text).toInt());
  }
  // Untouched, the face shown is the one kept.
  EXPECT_EQ(values.noteFontName, sheet.FontBox()->currentFont().family().toStdU16String());
}

TEST_F(PreferencesSheet, AFaceShownThroughASubstituteIsKeptUntilTheUserPicksAnother) {
  // The default face, which a machine without it shows through a substitute (on X11 with
  // fontconfig the box names the substitute's family).
  values.noteFontName = u"Arial";
  controller.LoadFromApplication(&values, {u"Default"});
  // SetUp loaded "DejaVu Sans", so the sheet is filled once more to make Arial the face that has
  // to be kept.
  sheet.FillFromData(controller.GetData());
  sheet.SizeBox()->setEditText(QStringLiteral("12"));
  // Only the size was edited. Applying it must not write back the substitute's name just because
  // the font box shows it.
  ASSERT_TRUE(sheet.ApplyNow());
  EXPECT_EQ(values.noteFontName, u"Arial");
  EXPECT_EQ(values.noteFontSize, 12);
  // A face the user picks is the one stored.
  const QString picked = sheet.FontBox()->itemText(sheet.FontBox()->count() - 1);
  sheet.FontBox()->setCurrentFont(QFont(picked));
  EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
  ASSERT_TRUE(sheet.ApplyNow());
  // Compared with what the box reports and not with the picked text, since the font box may
  // resolve a name to another family.
  EXPECT_EQ(values.noteFontName, sheet.FontBox()->currentFont().family().toStdU16String());
}

TEST_F(PreferencesSheet, OpenTemplateNeedsAnExistingTemplateFileWithItsExtension) {
  TempDir dir;
  const std::string base = (dir.path() / "plan").string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // sheet looks for it.
  std::ofstream(base + ".qvit") << "x";
  sheet.StartupButton(2)->click();
  EXPECT_TRUE(sheet.TemplateEdit()->isEnabled());
  sheet.TemplateEdit()->setText(QString());
  EXPECT_FALSE(sheet.ApplyNow());
  EXPECT_EQ(sheet.alerts, QStringList{QStringLiteral("Please enter Template file name.")});
  // Without the extension the sheet asks, and Yes adds it.
  sheet.alerts.clear();
  sheet.TemplateEdit()->setText(QString::fromStdString(base));
  // The typed name has no extension and no such file exists; only after the scripted Yes does the
  // name lead to plan.qvit, and the apply succeeds.
  ASSERT_TRUE(sheet.ApplyNow());
  EXPECT_EQ(
      sheet.questions,
      QStringList{QStringLiteral("Would you like to add .qvit extension to your file name?")});
  EXPECT_EQ(sheet.TemplateEdit()->text(), QString::fromStdString(base + ".qvit"));
  EXPECT_EQ(values.startupAction, 2);
  EXPECT_EQ(values.templatePath, QString::fromStdString(base + ".qvit").toStdU16String());
  // A template that is not there is refused.
  sheet.answer = false;
  sheet.TemplateEdit()->setText(QString::fromStdString(base + "-gone"));
  // With No as the answer the name stays without its extension and is refused with one alert. The
  // path stored by the earlier apply remains.
  EXPECT_FALSE(sheet.ApplyNow());
  EXPECT_EQ(sheet.alerts.size(), 1);
  EXPECT_EQ(values.templatePath, QString::fromStdString(base + ".qvit").toStdU16String());
  // Choosing "Create new document" afterwards stores an empty path.
  sheet.StartupButton(1)->click();
  ASSERT_TRUE(sheet.ApplyNow());
  EXPECT_TRUE(values.templatePath.empty());
  EXPECT_EQ(values.startupAction, 1);
}

TEST_F(PreferencesSheet, CancelAfterApplyNowKeepsTheAppliedValues) {
  sheet.ViewButton(1)->click();
  ASSERT_TRUE(sheet.ApplyNow());
  sheet.ViewButton(2)->click();
  // Cancel drops only what was changed after the last apply: view 2 was picked but not applied, so
  // view 1 stays.
  sheet.reject();
  EXPECT_EQ(values.defaultView, 1);
}

TEST_F(PreferencesSheet, TheSpellingPageChoosesAmongInstalledLanguagesAndKeepsTheOthers) {
  SLMSpellChoice applied;
  int applies = 0;
  SLMSpellChoice stored;
  stored.enabled = {0x0407, 0x0409};  // German is not installed
  // Only these two languages are offered. The stored choice also names 0x0407, which gets no row
  // in the list and therefore cannot be unticked there.
  sheet.SetSpelling({{0x0409, "en_US", "/d/", u"English (United States)"},
                     {0x040C, "fr_FR", "/d/", u"French (France)"}},
                    stored, [&](const SLMSpellChoice& c) {
                      applied = c;
                      ++applies;
                    });
  ASSERT_EQ(sheet.Languages()->count(), 2);
  EXPECT_EQ(sheet.Languages()->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(sheet.Languages()->item(1)->checkState(), Qt::Unchecked);
  sheet.Languages()->item(0)->setCheckState(Qt::Unchecked);
  sheet.Languages()->item(1)->setCheckState(Qt::Checked);
  sheet.SpellAsYouType()->setChecked(false);
  ASSERT_TRUE(sheet.ApplyNow());
  EXPECT_EQ(applies, 1);
  EXPECT_FALSE(applied.useSpellCheck);
  // English was unticked and French ticked. 0x0407 is carried over from the stored choice, so a
  // language missing on this machine is not lost by applying the sheet.
  EXPECT_EQ(applied.enabled, (std::set<uint32_t>{0x0407, 0x040C}));
}

}  // namespace
}  // namespace ideora::test
