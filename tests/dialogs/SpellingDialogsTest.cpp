/*
 * Covers spell checking from the walk over a document's words to the stored settings. The walk
 * gets topics and an engine through SetTexts; Start shows the first unknown word, and Ignore,
 * IgnoreAll, Add and Change deal with it and move on, returning false once nothing is left. The
 * later tests check the user's word list as a file and in its dialog, the mapping of language ids
 * to dictionaries on disk, and the saved language choice. The walk tests need an installed en_US
 * dictionary, whereas the language tests write small dictionaries of their own.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/platform/CLMDlgSpellCheck.h"
#include "dialogs/spelling/CLMSpellCheckDlgController.h"
#include "dialogs/spelling/LMSpellSettings.h"
#include "framework/app/CSXPreferencesArch.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/CSpellLanguage.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {
namespace {

// Passing "C" as the system locale leaves nothing to fall back on: without an installed en_US
// dictionary the engine has no checker, which SetUp reports.
std::shared_ptr<CQVSpellCheckerEngine> English() {
  SLMSpellChoice choice;
  choice.enabled.insert(0x0409);
  return LMBuildSpellEngine(
      LMActiveSpellLanguages(choice, "C", CSpellLanguage::DefaultDictionaryFolders()), {});
}

std::string U8(const SXString& s) {
  return SXToUtf8(s);
}

bool Has(const std::vector<SXString>& list, const SXString& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

class SpellingWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = English();
    ASSERT_GT(engine->GetCheckerCount(), 0u) << "the en_US dictionary is installed";
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    central = m.Central(page);
    m.Command([&] { Task(central)->SetName(u"Main"); });
  }
  static ILPTask* Task(ILMBranchPos* p) { return p->GetBranch()->GetTask(); }
  // Only hands over the topics; the search begins with walk.Start(). With noteOnly the topics' own
  // texts are left out.
  void Check(std::vector<ILMBranchPos*> topics, bool noteOnly = false) {
    walk.SetTexts(m.doc.get(), std::move(topics), noteOnly, engine);
  }
  // Every word the walk shows, ignored one by one, as "word@place".
  std::vector<std::string> IgnoreEverything() {
    std::vector<std::string> seen;
    // Start and Ignore both return whether a word is now shown, so one loop condition serves for
    // the first word and the rest. Ignoring moves on without changing the text.
    for (bool shown = walk.Start(); shown; shown = walk.Ignore())
      seen.push_back(U8(walk.CurrentWord()) + "@" + std::to_string(walk.CurrentPlace()));
    return seen;
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  ILMBranchPos* central = nullptr;
  std::shared_ptr<CQVSpellCheckerEngine> engine;
  // Declared last and so destroyed first, while the document and the engine it was given still
  // exist.
  CLMSpellCheckDlgController walk;
};

TEST_F(SpellingWalkTest, ANoteWithTwoErrorsShowsBothWithSuggestionsThenCompletes) {
  ILMBranchPos* a = m.AddTopic(central, u"Plan");
  m.Command([&] { Task(a)->SetNote(u"Thiss note has a mistakke."); });
  Check({a}, true);
  ASSERT_TRUE(walk.Start());
  EXPECT_EQ(walk.CurrentWord(), u"Thiss");
  EXPECT_EQ(walk.CurrentPlace(), CLMSpellCheckDlgController::kPlaceNote);
  EXPECT_TRUE(Has(walk.Suggestions(), u"This")) << walk.Suggestions().size();
  ASSERT_TRUE(walk.Ignore());
  EXPECT_EQ(walk.CurrentWord(), u"mistakke");
  // The range is start and end with the end left out: "Thiss note has a " takes 17 characters and
  // the word has 8, hence 17 to 25.
  EXPECT_EQ(walk.Word(), (CLMSpellCheckDlgController::Range{17, 25}));
  EXPECT_TRUE(Has(walk.Suggestions(), u"mistake"));
  // False means that no further word was found, not that ignoring failed.
  EXPECT_FALSE(walk.Ignore());
  EXPECT_TRUE(walk.IsFinished());
  EXPECT_TRUE(walk.CurrentWord().empty());
}

TEST_F(SpellingWalkTest, WalksEachTopicsTextThenItsNoteInTheGivenOrder) {
  ILMBranchPos* a = m.AddTopic(central, u"Goood start");
  ILMBranchPos* b = m.AddTopic(central, u"Fine");
  ILMBranchPos* c = m.AddTopic(central, u"Cleen");
  m.Command([&] {
    Task(a)->SetNote(u"a notte");
    // A correct text with a wrong note: only the note is visited.
    Task(b)->SetNote(u"badd");
  });
  Check({central, a, b, c});
  // Place 1 is the topic's text and place 2 its note. Both places of a topic are finished before
  // the next topic, and correct texts such as "Main" and "Fine" add nothing.
  EXPECT_EQ(IgnoreEverything(),
            (std::vector<std::string>{"Goood@1", "notte@2", "badd@2", "Cleen@1"}));
  // Nothing to find: the walk is complete at once.
  Check({central, b});
  // The wrong note is cleared after Check and before Start, so this also shows that the walk does
  // not rely on text read when the topics were handed over.
  m.Command([&] { Task(b)->SetNote(u""); });
  EXPECT_FALSE(walk.Start());
  EXPECT_TRUE(walk.IsFinished());
}

TEST_F(SpellingWalkTest, ChangeWritesTheTopicAsOneUndoStepAndShowsAnUnknownReplacementNext) {
  ILMBranchPos* a = m.AddTopic(central, u"the wrogn word");
  // Drops the steps that built the topic, leaving only the walk's own changes to undo.
  m.Undo().ClearHistory();
  Check({a});
  ASSERT_TRUE(walk.Start());
  ASSERT_EQ(walk.CurrentWord(), u"wrogn");
  // The replacement is itself unknown, so it is shown next.
  ASSERT_TRUE(walk.Change(u"wrnog"));
  EXPECT_EQ(TopicName(a), "the wrnog word");
  EXPECT_EQ(walk.CurrentWord(), u"wrnog");
  // The new word is known and no other error follows, so the change is written and the walk ends
  // with false.
  EXPECT_FALSE(walk.Change(u"wrong"));
  EXPECT_EQ(TopicName(a), "the wrong word");
  // Each change is one step of the user's undo.
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_EQ(TopicName(a), "the wrnog word");
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_EQ(TopicName(a), "the wrogn word");
}

TEST_F(SpellingWalkTest, ChangeKeepsTheFormattingOfARichNote) {
  ILMBranchPos* a = m.AddTopic(central, u"Plan");
  // Only the wrong word is bold, so its replacement has to go into that run without disturbing the
  // plain text on either side.
  const SXString rich = uR"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs20 plain \b boldd\b0  end\par})";
  m.Command([&] { Task(a)->SetNote(rich); });
  Check({a}, true);
  ASSERT_TRUE(walk.Start());
  ASSERT_EQ(walk.CurrentWord(), u"boldd");
  EXPECT_FALSE(walk.Change(u"bold"));
  const SXString note = Task(a)->GetNote();
  ASSERT_TRUE(CSXRtfReader::IsRtf(SXStringView(note)));
  EXPECT_NE(note.find(u"\\b"), SXString::npos) << U8(note);
  // Read as plain text, the note must show the corrected word between its old neighbours, which
  // proves that the replacement hit the right place in the RTF source.
  EXPECT_NE(RtfToPlainText(SXStringView(note)).find(u"plain bold end"), SXString::npos)
      << U8(RtfToPlainText(SXStringView(note)));
}

TEST_F(SpellingWalkTest, IgnoreAllAndAddTakeEveryOccurrenceOutOfTheWalk) {
  ILMBranchPos* a = m.AddTopic(central, u"zorp zorp fiddel zorp");
  ILMBranchPos* b = m.AddTopic(central, u"zorp and fiddel");
  std::vector<SXString> userWords;
  int saved = 0;
  // Add appends to this list through the pointer, and onWordAdded then gives the owner the chance
  // to save it.
  walk.SetUserWords(&userWords);
  walk.onWordAdded = [&] { ++saved; };
  Check({a, b});
  ASSERT_TRUE(walk.Start());
  ASSERT_EQ(walk.CurrentWord(), u"zorp");
  ASSERT_TRUE(walk.IgnoreAll());
  // All three "zorp" are gone: the next word is "fiddel".
  EXPECT_EQ(walk.CurrentWord(), u"fiddel");
  // The offset counts from the start of the unchanged text: two times "zorp " is 10 characters.
  EXPECT_EQ(walk.Word().first, 10);
  EXPECT_FALSE(walk.Add());  // the second topic's words are known now
  EXPECT_TRUE(walk.IsFinished());
  // Only Add stores a word for the user. "zorp" was merely ignored, so it is not in the list and
  // did not trigger the callback.
  EXPECT_EQ(userWords, std::vector<SXString>{u"fiddel"});
  EXPECT_EQ(saved, 1);
  // Add also teaches the word to the engine that the walk was given.
  EXPECT_TRUE(engine->CheckWord(u"fiddel"));
}

TEST_F(SpellingWalkTest, TheDialogShowsTheWordInRedAndTellsWhenTheCheckIsComplete) {
  ILMBranchPos* a = m.AddTopic(central, u"Plan");
  m.Command([&] { Task(a)->SetNote(u"Thiss note has a mistakke."); });
  CLMDlgSpellCheck dialog;
  walk.SetDialog(&dialog);
  walk.InitData();
  Check({a}, true);
  int completed = 0;
  dialog.onComplete = [&] { ++completed; };
  std::vector<std::string> shown;
  std::vector<std::string> firstSuggestion;
  std::vector<std::string> listed;
  std::vector<bool> red;
  std::vector<bool> firstWordRed;
  // Declared before it is assigned, so that the lambda can capture it by reference and queue
  // itself again.
  std::function<void()> step;
  step = [&] {
    // Once the dialog has closed, this ends the chain of timers.
    if (!dialog.isVisible()) return;
    shown.push_back(dialog.TextBox()->toPlainText().toStdString());
    // The replacement offered is the first suggestion of the list.
    firstSuggestion.push_back(dialog.ChangeTo()->text().toStdString());
    listed.push_back(dialog.Suggestions()->count() > 0
                         ? dialog.Suggestions()->item(0)->text().toStdString()
                         : std::string());
    QTextCursor c(dialog.TextBox()->document());
    const auto [start, end] = walk.Word();
    // QTextCursor::charFormat reports the character before the cursor, so the position is one past
    // the start of the word.
    c.setPosition(start + 1);
    red.push_back(c.charFormat().foreground().color() == QColor(255, 0, 0));
    c.setPosition(1);  // inside the first word, which is shown first and then ignored
    firstWordRed.push_back(c.charFormat().foreground().color() == QColor(255, 0, 0));
    dialog.IgnoreButton()->click();
    // Queued instead of called directly, so the next round runs from the event loop after the
    // click has been handled and the next word is shown.
    QTimer::singleShot(0, &dialog, step);
  };
  // The first round must be queued before ShowDialog, which returns only after the dialog has
  // closed.
  QTimer::singleShot(0, &dialog, step);
  EXPECT_TRUE(walk.ShowDialog());
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Thiss note has a mistakke.");
  EXPECT_EQ(firstSuggestion, listed);
  ASSERT_EQ(firstSuggestion.size(), 2u);
  EXPECT_FALSE(firstSuggestion[0].empty());
  EXPECT_FALSE(firstSuggestion[1].empty());
  EXPECT_EQ(red, (std::vector<bool>{true, true}));
  // In the second round the first word has lost its red, so only the current word is marked.
  EXPECT_EQ(firstWordRed, (std::vector<bool>{true, false}));
  // The dialog is local while the walk belongs to the fixture and lives longer, so it must not
  // keep the pointer.
  walk.SetDialog(nullptr);
}

// ---- user dictionary

TEST(UserDictionary, WordsRoundTripAndBadLinesAreToldAndLeftOut) {
  TempDir dir;
  // The folder "sub" does not exist yet, so writing has to create it.
  const std::filesystem::path file = dir.path() / "sub" / "user.dic";
  const std::vector<SXString> words{u"Ideora", u"zorp", u"Grüße"};
  ASSERT_TRUE(LMWriteUserWords(file, words));
  std::vector<SXString> read;
  std::vector<std::string> bad;
  ASSERT_TRUE(LMReadUserWords(file, read, bad));
  EXPECT_EQ(read, words);
  EXPECT_TRUE(bad.empty());
  {
    std::ofstream out(file, std::ios::binary);
    // Eight lines: "good" with a carriage return that is stripped, an empty line, two words, bytes
    // that are not UTF-8, 101 letters, "good" again, a word with a tab, and "last" without a line
    // end. The empty line and the repeat are skipped without a message; the other four left out
    // are reported by line number.
    out << "good\r\n\ntwo words\n\xC3\x28\n" << std::string(101, 'a') << "\ngood\ntab\there\nlast";
  }
  // The list still holds the three words read before, so the result below also shows that reading
  // replaces its content.
  ASSERT_TRUE(LMReadUserWords(file, read, bad));
  EXPECT_EQ(read, (std::vector<SXString>{u"good", u"last"}));
  EXPECT_EQ(bad, (std::vector<std::string>{"line 3: not one word", "line 4: not UTF-8",
                                           "line 5: longer than a word", "line 7: not one word"}));
  // A missing file is an empty list, not an error.
  ASSERT_TRUE(LMReadUserWords(dir.path() / "none.dic", read, bad));
  EXPECT_TRUE(read.empty());
}

TEST(UserDictionary, TheDialogAddsChangesAndDeletesAsTheListRules) {
  std::vector<SXString> words{u"pear", u"apple"};
  int changes = 0;
  CLMDlgUserDic dialog;
  // The dialog edits the caller's vector through this pointer. The vector keeps its own order, and
  // only the list on screen is sorted.
  dialog.SetWords(&words);
  dialog.onChanged = [&] { ++changes; };
  dialog.Reload();
  ASSERT_EQ(dialog.List()->count(), 2);
  EXPECT_EQ(dialog.List()->item(0)->text(), QStringLiteral("apple"));  // sorted
  EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("apple"));
  // The selected word typed again: Change stays off; a word already there: Add stays off.
  dialog.Edit()->setText(QStringLiteral("apple"));
  EXPECT_FALSE(dialog.ChangeButton()->isEnabled());
  dialog.Edit()->setText(QStringLiteral("pear"));
  EXPECT_FALSE(dialog.AddButton()->isEnabled());
  EXPECT_TRUE(dialog.ChangeButton()->isEnabled());
  dialog.Edit()->setText(QStringLiteral("two words"));
  EXPECT_FALSE(dialog.AddButton()->isEnabled());
  dialog.Edit()->setText(QStringLiteral("banana"));
  ASSERT_TRUE(dialog.AddButton()->isEnabled());
  dialog.AddButton()->click();
  // The new word goes to the end of the vector but to row 1 of the sorted list, and it becomes the
  // selected entry.
  EXPECT_EQ(words, (std::vector<SXString>{u"pear", u"apple", u"banana"}));
  EXPECT_EQ(dialog.List()->currentItem()->text(), QStringLiteral("banana"));
  EXPECT_EQ(dialog.List()->item(1)->text(), QStringLiteral("banana"));
  // Change replaces the word in place.
  dialog.Edit()->setText(QStringLiteral("cherry"));
  dialog.ChangeButton()->click();
  EXPECT_EQ(words, (std::vector<SXString>{u"pear", u"apple", u"cherry"}));
  // Deleting the last entry moves the caret to the new last one.
  dialog.List()->setCurrentRow(2);
  // Row 2 of the sorted list is "pear", which is element 0 of the vector. Deletion therefore has
  // to go by the word and not by the row number.
  ASSERT_EQ(dialog.List()->currentItem()->text(), QStringLiteral("pear"));
  dialog.DeleteButton()->click();
  EXPECT_EQ(words, (std::vector<SXString>{u"apple", u"cherry"}));
  EXPECT_EQ(dialog.List()->currentRow(), 1);
  // One call each for the add, the change and the delete; typing and selecting do not count.
  EXPECT_EQ(changes, 3);
}

// ---- languages

TEST(SpellLanguages, OneTableKeyedByTheStoredIdsMapsToInstalledDictionaries) {
  EXPECT_EQ(LMSpellLanguageId("en_US"), 0x0409u);
  // An encoding suffix after the locale is ignored, and an unknown locale gives 0.
  EXPECT_EQ(LMSpellLanguageId("de_DE.UTF-8"), 0x0407u);
  EXPECT_EQ(LMSpellLanguageId("xx_YY"), 0u);
  ASSERT_NE(LMFindSpellLanguage(0x040C), nullptr);
  EXPECT_STREQ(LMFindSpellLanguage(0x040C)->locale, "fr_FR");
  EXPECT_EQ(LMFindSpellLanguage(0x1234), nullptr);
  // Each id and each locale once.
  for (const SLMSpellLanguageRow& row : LMSpellLanguageTable()) {
    // Looking up a row's locale must lead back to that row's id, so a locale listed twice with
    // different ids would fail.
    EXPECT_EQ(LMSpellLanguageId(row.locale), row.id) << row.locale;
  }
  TempDir dir;
  std::ofstream(dir.path() / "fr_FR.aff") << "SET UTF-8\n";
  std::ofstream(dir.path() / "fr_FR.dic") << "1\nbonjour\n";
  // A language counts as installed only with both its .aff and its .dic file, so German is not
  // found below.
  std::ofstream(dir.path() / "de_DE.aff") << "SET UTF-8\n";  // without its word list
  const std::vector<std::string> folders{dir.path().string() + "/"};
  const std::vector<SLMInstalledLanguage> installed = LMInstalledSpellLanguages(folders);
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0].id, 0x040Cu);
  EXPECT_EQ(U8(installed[0].name), "French (France)");
  // The chosen languages that are installed; without one, the system's, else none here.
  SLMSpellChoice choice;
  choice.enabled = {0x0407, 0x040C};
  // German is chosen but not installed, so French alone is left.
  ASSERT_EQ(LMActiveSpellLanguages(choice, "C", folders).size(), 1u);
  choice.enabled = {0x0407};
  // None of the chosen languages is installed, so the system locale decides. With "C" in the next
  // check there is no match either, and the result stays empty.
  ASSERT_EQ(LMActiveSpellLanguages(choice, "fr_FR", folders).size(), 1u);
  EXPECT_TRUE(LMActiveSpellLanguages(choice, "C", folders).empty());
  // The choice still names only German, so French comes in through the system locale, and the
  // extra list adds "zorp". "house" is in neither source and must be refused.
  const auto engine =
      LMBuildSpellEngine(LMActiveSpellLanguages(choice, "fr_FR", folders), {u"zorp"});
  EXPECT_TRUE(engine->CheckWord(u"bonjour"));
  EXPECT_TRUE(engine->CheckWord(u"zorp"));
  EXPECT_FALSE(engine->CheckWord(u"house"));
}

TEST(SpellLanguages, TheChoiceSurvivesTheSettingsAndAShortBlockEnablesNothing) {
  SLMSpellChoice choice;
  choice.useSpellCheck = false;
  choice.enabled = {0x0409, 0x040C};
  ASSERT_TRUE(LMSaveSpellChoice(choice));
  EXPECT_EQ(LMLoadSpellChoice(), choice);
  // An empty set has to replace the two ids saved before; otherwise switching off the last
  // language would not last.
  choice.enabled.clear();
  ASSERT_TRUE(LMSaveSpellChoice(choice));
  EXPECT_EQ(LMLoadSpellChoice(), choice);
  {
    // A count that promises more than the block holds, and a block of 3 bytes.
    CSXPreferencesArch ar(false);
    ASSERT_TRUE(ar.OpenGroup(u"Preferences"));
    // The choice saved last was empty, so an id loaded after this could come only from these
    // bytes.
    const uint8_t three[3] = {9, 4, 0};
    ar.WriteBinary(u"LangDictMap", three, 3);
    ar.WriteInt(u"SizeOfLangDictMap", 5);
    ar.CloseGroup();
  }
  // The stored count must not be believed over the real length of the block: loading gives no
  // language at all instead of a partial one.
  EXPECT_TRUE(LMLoadSpellChoice().enabled.empty());
}

}  // namespace
}  // namespace ideora::test
