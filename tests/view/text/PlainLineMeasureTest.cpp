#include "view/text/CSXPlainLineMeasure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/text/CSXRichTextService.h"

namespace {

// Every text the short cut answers for gets the size the full rich-text measure gives, at every
// width; what it refuses goes the full way. Ordinary topic texts must take the short cut.
TEST(CSXPlainLineMeasure, AnswersExactlyAsTheRichTextMeasure) {
  std::vector<SXString> texts = {
      u"",
      u" ",
      u"a",
      u"Main Idea",
      u"Topic number 12345",
      u"A note of the topic",
      u"AV To Ty Wa Yo LT",  // kerning pairs
      u"fi fl ffi office",   // ligatures
      u"  leading spaces",
      u"trailing spaces   ",
      u"double  spaces  inside",
      u"no\u00a0break\u00a0spaces",
      u"tilde~and\u007fdelete",
      u"next\u0085line",
      u"soft\u00adhyphen",
      u"zero\u200bwidth space",
      u"Gr\u00f6\u00dfe \u00c5ngstr\u00f6m \u0141\u00f3d\u017a",
      u"e\u0301 combining a\u0308",
      u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
      u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439",
      u"\u6f22\u5b57 topic \u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8",
      u"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22",  // Thai
      u"\u0939\u093f\u0928\u094d\u0926\u0940 text",   // Devanagari
      u"\u05e9\u05dc\u05d5\u05dd world",              // Hebrew
      u"\u0645\u0631\u062d\u0628\u0627",              // Arabic
      u"smile \U0001F642 and \U0001F44D\U0001F3FD",   // emoji
      u"a\tb\tc",
      u"\tled by a tab",
      u"line\nbreak",
      u"carriage\rreturn",
      u"crlf\r\nend",
      u"line\u2028separator",
      u"paragraph\u2029separator",
      u"object\ufffcmark",
      u"{\\rtf1\\ansi Topic}",
      u"{\\rtf not quite",
      SXString(40, u'W'),
      SXString(400, u'i'),
  };
  SXString words;
  for (int i = 0; i < 60; ++i) {
    words += u"word" + SXFromUtf8(std::to_string(i)) + u" ";
    texts.push_back(words);  // from one word to many lines, through the width's edge
  }
  SXString letters;
  for (int i = 0; i < 80; ++i) {
    letters += static_cast<char16_t>(u'a' + i % 26);
    if (i % 3 == 0) texts.push_back(letters);
  }
  for (int i = 0; i < 200; i += 7)
    texts.push_back(u"Topic number " + SXFromUtf8(std::to_string(i)));

  CSXRichTextService full;
  CSXPlainLineMeasure plain;
  int answered = 0;
  for (double wrap : {227.0, 10000.0, 100.0, 226.4, 31.0, 1.0, 0.0, -5.0, 5e12}) {
    for (const SXString& text : texts) {
      double fullWidth = 0;
      double fullHeight = 0;
      ASSERT_TRUE(full.Measure(fullWidth, fullHeight, text, wrap));
      double width = -1;
      double height = -1;
      if (!plain.Measure(text, wrap, width, height)) {
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
        continue;
      }
      ++answered;
      EXPECT_EQ(width, fullWidth) << SXToUtf8(text) << " at " << wrap;
      EXPECT_EQ(height, fullHeight) << SXToUtf8(text) << " at " << wrap;
    }
  }
  EXPECT_GT(answered, 300);

  // Texts the short cut must leave to the full measure.
  for (const SXString& text :
       {SXString(u"line\nbreak"), SXString(u"{\\rtf1\\ansi Topic}"), SXString(u"\u05e9\u05dc"),
        SXString(200, u'W'), SXString(u"a\u2029b"), SXString(u"rub\u007fout"),
        SXString(u"next\u0085line"), SXString(u"c1\u009fend")}) {
    double width = 0;
    double height = 0;
    EXPECT_FALSE(plain.Measure(text, 227.0, width, height)) << SXToUtf8(text);
  }
  // And ones it must take.
  for (const SXString& text : {SXString(u"Topic number 99999"), SXString(u""), SXString(u" ~}"),
                               SXString(u"\u6f22\u5b57 topic"), SXString(u"Gr\u00f6\u00dfe")}) {
    double width = 0;
    double height = 0;
    EXPECT_TRUE(plain.Measure(text, 227.0, width, height)) << SXToUtf8(text);
  }
}

// Texts summed from their words get what one layout of the whole text gives: kerning pairs
// inside words and across them, ligatures, repeated and new words, digits, Latin letters, and
// lengths up to the width's edge. A summing measure (trying the font at once) is compared with
// one that never sums.
TEST(CSXPlainLineMeasure, WordSumsAnswerAsTheWholeLine) {
  std::vector<SXString> texts = {
      u"AV To Ty Wa Yo LT",
      u"A V T o Y a L T W A",
      u"Y A T Y 1 A 1 T a Y \u00c0 T \u00dd A",
      u"To. Ty, Yo; \"Quoted\" (paren) [bracket] {brace}",
      u"fi fl ffi office affluent",
      u"r. y, f' f\" 7/ 1. 11 111 1,1",
      u"Topic number 0",
      u"Topic number 12345",
      u"Topic number 99999",
      u"0123456789 9876543210 1111 7777 1717",
      u"1 11 111 1111 11111 101 110 2024 1.1.1 x1 1x 41 14 74 47",
      u"Gr\u00f6\u00dfe \u00c5ngstr\u00f6m \u00c6sir \u00e6 \u00f8 \u00a9 \u00bf \u00ff",
      u"x",
      u"W",
      u"Main Idea",
      u"A note of the topic",
      u"a-b c/d e_f g~h i|j k@l",
      u"double  spaces",
      u" leading",
      u"trailing ",
      u"soft\u00adhyphen",
      u"no\u00a0break",
      u"\u0141\u00f3d\u017a mixed",
  };
  SXString words;
  for (int i = 0; i < 40; ++i) {
    words += (i % 3 ? u"Wave" : u"AVATAR") + SXFromUtf8(std::to_string(i * 37));
    texts.push_back(words);  // toward and past the width's edge
    words += u' ';
  }
  for (int i = 0; i < 3000; i += 97)
    texts.push_back(u"Task " + SXFromUtf8(std::to_string(i)) + u" of Yves' T.V. plan");

  CSXPlainLineMeasure whole(static_cast<size_t>(-1));
  CSXPlainLineMeasure summed(0);
  int sums = 0;
  for (double wrap : {227.0, 10000.0, 100.0, 31.0}) {
    for (const SXString& text : texts) {
      double w1 = -1, h1 = -1, w2 = -1, h2 = -1;
      const bool a = whole.Measure(text, wrap, w1, h1);
      const bool b = summed.Measure(text, wrap, w2, h2);
      EXPECT_EQ(a, b) << SXToUtf8(text) << " at " << wrap;
      EXPECT_EQ(w1, w2) << SXToUtf8(text) << " at " << wrap;
      EXPECT_EQ(h1, h2) << SXToUtf8(text) << " at " << wrap;
      sums += b;
    }
  }
  EXPECT_FALSE(whole.SumsWords());
  // Under the test's fonts the trial passes; were it to fail, nothing above was summed.
  EXPECT_TRUE(summed.SumsWords());
  EXPECT_GT(sums, 100);
}

}  // namespace
