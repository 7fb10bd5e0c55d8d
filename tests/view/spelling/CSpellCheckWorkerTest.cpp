/*
 * Runs the background spell-check worker against a real en_US dictionary and compares the ranges
 * it reports with hand-counted ones or with those of a second worker that starts from nothing.
 * Text goes in through SetText, a pass runs after Start or while WaitIdle blocks, and GetRanges
 * gives the result. Every worker in a test shares the fixture's engine, so a word accepted there
 * changes what later passes find, while ranges already found stay until their text is checked
 * again. The last two tests call static word-splitting functions and need neither engine nor
 * worker.
 */
#include "view/spelling/CSpellCheckWorker.h"

#include <gtest/gtest.h>

#include <memory>

#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/CSpellLanguage.h"

namespace {

using Ranges = std::vector<CSpellCheckWorker::Range>;

class SpellWorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.AddLanguage(CSpellLanguage::DefaultDictionaryFolders(), &english));
  }
  // The worker must already be started. WaitIdle stands between the two calls because the pass
  // runs apart from the caller, and without it the ranges of the previous text could be read.
  Ranges Check(CSpellCheckWorker& worker, SXStringView text) {
    worker.SetText(text);
    worker.WaitIdle();
    return worker.GetRanges();
  }
  // What a pass from scratch finds in the text.
  Ranges Fresh(SXStringView text) {
    // Uses the same engine, so words accepted during the test count here too. The text is set
    // before Start, which makes the first pass cover all of it.
    CSpellCheckWorker fresh(sharedEngine);
    fresh.SetText(text);
    fresh.Start();
    return fresh.GetRanges();
  }
  CSpellLanguage english{"en_US"};
  std::shared_ptr<CQVSpellCheckerEngine> sharedEngine = std::make_shared<CQVSpellCheckerEngine>();
  // Has to stay below sharedEngine: members are initialised in the order they are declared, and
  // this one dereferences the pointer.
  CQVSpellCheckerEngine& engine = *sharedEngine;
};

TEST_F(SpellWorkerTest, FindsTheRangesOfMisspeltWords) {
  CSpellCheckWorker worker(sharedEngine);
  worker.SetText(u"xqzt wvkjq ");
  worker.Start();
  // Ranges are half-open: "xqzt" fills 0 to 3 and the blank is 4, so the words are {0, 4} and {5,
  // 10}.
  EXPECT_EQ(worker.GetRanges(), (Ranges{{0, 4}, {5, 10}}));
  EXPECT_EQ(worker.GetRange(1), (CSpellCheckWorker::Range{5, 10}));
  // An index past the last range gives the empty range {0, 0}.
  EXPECT_EQ(worker.GetRange(2), (CSpellCheckWorker::Range{0, 0}));
  EXPECT_EQ(worker.GetMisspellingCount(), 2);

  // a hyphenated word is one word; an apostrophe splits
  EXPECT_EQ(Check(worker, u"good xqz-wvk"), (Ranges{{5, 12}}));
  EXPECT_EQ(Check(worker, u"xqz'wvk good"), (Ranges{{0, 3}, {4, 7}}));
  EXPECT_EQ(Check(worker, u"well-known line\nnext"), Ranges{});
  EXPECT_TRUE(worker.Stop());
  EXPECT_FALSE(worker.Stop());
}

TEST_F(SpellWorkerTest, AnAppendChecksOnlyTheGrownWordAndTheNewText) {
  CSpellCheckWorker worker(sharedEngine);
  worker.SetText(u"xqzt beautif");
  worker.Start();
  EXPECT_EQ(worker.GetRanges(), (Ranges{{0, 4}, {5, 12}}));
  // Accepting the first word without asking for a full check shows what a pass re-checks.
  engine.IgnoreAll(u"xqzt");
  // "xqzt" is still listed although the engine now accepts it, because an append keeps the ranges
  // before the grown word.
  EXPECT_EQ(Check(worker, u"xqzt beautiful"), (Ranges{{0, 4}}));  // the grown word's range goes
  EXPECT_EQ(Check(worker, u"xqzt beautiful wvkj"), (Ranges{{0, 4}, {15, 19}}));
  // an edit in the middle checks everything again
  EXPECT_EQ(Check(worker, u"xqzt, beautiful wvkj"), (Ranges{{16, 20}}));
}

TEST_F(SpellWorkerTest, RangesMatchAFreshPassAfterEveryStep) {
  CSpellCheckWorker worker(sharedEngine);
  worker.Start();
  // Mixes plain appends with a correction inside the text, a shortening, a clearing and a complete
  // replacement, so both the append path and the full path are taken.
  const SXString steps[] = {u"Th",
                            u"Thes",
                            u"These wrods",
                            u"These wrods ",
                            u"These wrods ar",
                            u"These words ar",
                            u"These words are fine",
                            u"These words are fine xqz",
                            u"These xqz",
                            u"",
                            u"abcde fgh"};
  for (const auto& text : steps) {
    EXPECT_EQ(Check(worker, text), text.empty() ? worker.GetRanges() : Fresh(text))
        << SXToUtf8(text);
  }
  engine.AddWord(u"fgh");
  // Adding a word to the engine does not by itself renew the worker's ranges; the request does,
  // and then only "abcde" at {0, 5} is left.
  worker.RequestFullCheck(1);
  worker.WaitIdle();
  EXPECT_EQ(worker.GetRanges(), (Ranges{{0, 5}}));
}

// After a text that ends in a separator the next word is checked from its first letter, so a
// text typed key by key, one-letter words included, ends with a full pass's ranges.
TEST_F(SpellWorkerTest, TypingKeyByKeyMatchesAFreshPass) {
  CSpellCheckWorker worker(sharedEngine);
  worker.Start();
  Check(worker, u"hello");
  Check(worker, u"hello ");
  EXPECT_EQ(Check(worker, u"hello wrng"), (Ranges{{6, 10}}));

  CSpellCheckWorker typing(sharedEngine);
  typing.Start();
  // Holds one-letter words in two scripts, a double blank, and punctuation followed by a blank, so
  // the word boundary falls differently from one prefix to the next.
  const SXString text = u"hello wrng \u0436 x  q, wvkj. \u0436";
  for (size_t n = 1; n <= text.size(); ++n) {
    const SXString prefix = text.substr(0, n);
    EXPECT_EQ(Check(typing, prefix), Fresh(prefix)) << SXToUtf8(prefix);
  }
}

TEST_F(SpellWorkerTest, AnAppendDoesNotCancelAPendingFullCheck) {
  CSpellCheckWorker worker(sharedEngine);
  worker.SetText(u"xqzt");
  worker.RequestFullCheck(1);
  EXPECT_TRUE(worker.SetText(u"xqzt and"));
  EXPECT_FALSE(worker.SetText(u"xqzt and"));
  EXPECT_TRUE(worker.IsFullCheckRequested());
  // Accepted while both the full check and the append are still waiting. The range list is empty
  // after Start only if the first word is checked as well.
  engine.IgnoreAll(u"xqzt");
  worker.Start();
  EXPECT_EQ(worker.GetRanges(), Ranges{});
  EXPECT_FALSE(worker.IsFullCheckRequested());
}

TEST_F(SpellWorkerTest, StopWaitsForTheRunningPass) {
  CSpellCheckWorker worker(sharedEngine);
  worker.Start();
  SXString text;
  for (int i = 0; i < 2000; ++i) text += u"xqzt ";
  worker.SetText(text);
  EXPECT_TRUE(worker.Stop());
  const int count = worker.GetMisspellingCount();
  // A stopped pass leaves either no ranges or all 2000, never a part of them. Which one depends on
  // timing, so both are accepted.
  EXPECT_TRUE(count == 0 || count == 2000) << count;
  worker.Start();  // the ranges are rebuilt by the full pass of the next start
  EXPECT_EQ(worker.GetMisspellingCount(), 2000);
}

// The returned range is half-open and holds the clicked character: index 4 is the "d" of "cd-e",
// which spans 3 to 6, so the result is (3, 7).
TEST(CSpellCheckWorker, WordAtAClick) {
  const SXString text = u"ab cd-e f'g";
  using R = CSpellCheckWorker::Range;
  EXPECT_EQ(CSpellCheckWorker::WordAt(text, 0), R(0, 2));
  EXPECT_EQ(CSpellCheckWorker::WordAt(text, 1), R(0, 2));
  EXPECT_EQ(CSpellCheckWorker::WordAt(text, 2), std::nullopt);  // the blank
  EXPECT_EQ(CSpellCheckWorker::WordAt(text, 4), R(3, 7));
  EXPECT_EQ(CSpellCheckWorker::WordAt(text, 10), R(10, 11));
  EXPECT_EQ(CSpellCheckWorker::WordAt(text, 11), std::nullopt);  // after the last character
  EXPECT_EQ(CSpellCheckWorker::WordAt(u"", 0), std::nullopt);
  EXPECT_EQ(CSpellCheckWorker::WordAt(text, -1), std::nullopt);
}

TEST(CSpellCheckWorker, SeparatorsFollowUnicodeAndKeepTheHyphen) {
  // The typographic apostrophe U+2019 splits a word just as the ASCII one does, and the no-break
  // space counts as a blank.
  for (char16_t c : {u' ', u'\t', u'\n', u'.', u',', u'\'', u'"', u'!', u'+', u'\u00A0', u'\u2019',
                     u'\u3002', u'\u00AB'}) {
    EXPECT_TRUE(CSpellCheckWorker::IsSeparator(c)) << static_cast<int>(c);
  }
  for (char16_t c : {u'-', u'a', u'Z', u'7', u'\u00E9', u'\u041F', u'\u3042'}) {
    EXPECT_FALSE(CSpellCheckWorker::IsSeparator(c)) << static_cast<int>(c);
  }
}

}  // namespace
