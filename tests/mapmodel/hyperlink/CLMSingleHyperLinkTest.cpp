/*
 * Exercises a holder for at most one hyperlink and the text form it is saved in: target, kind and
 * option separated by carriage returns and closed by a carriage return and line feed. The tests
 * compare ToString with literal texts, feed texts to FromString, and finally check how the holder
 * treats indices, repeated adds and copies. The separators shape most of the rules, since a target
 * may not contain the character that ends a field.
 */
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"

#include <gtest/gtest.h>

namespace {

HyperLinkRecord Link(SXString target, int32_t kind, int32_t option) {
  HyperLinkRecord r;
  r.target = std::move(target);
  r.kind = kind;
  r.option = option;
  return r;
}

TEST(HyperLinkTextForm, EveryKindRoundTrips) {
  const struct {
    HyperLinkRecord link;
    SXString text;
  } cases[] = {
      {Link(u"", kLinkNone, 0), u"\r0\r0\r\n"},
      {Link(u"https://example.org/a?b=c", kLinkUrl, 0), u"https://example.org/a?b=c\r1\r0\r\n"},
      {Link(MakeTopicLinkTarget(4711), kLinkTopic, 0), u"4711\r2\r0\r\n"},
      {Link(u"../maps/plan \u00e9t\u00e9.qvid", kLinkFile, 1),
       u"../maps/plan \u00e9t\u00e9.qvid\r3\r1\r\n"},
      {Link(u"/home/u/Documents", kLinkFolder, 2), u"/home/u/Documents\r4\r2\r\n"},
      {Link(u"someone@example.org", kLinkEmail, 0), u"someone@example.org\r5\r0\r\n"},
  };
  // The literal text fixes the form itself, while reading the holder's own output back shows that
  // writer and reader agree. Either check alone would miss a change made to both sides.
  for (const auto& c : cases) {
    CLMSingleHyperLink holder;
    holder.AddLink(c.link);
    EXPECT_EQ(holder.ToString(), c.text) << c.link.kind;
    CLMSingleHyperLink back;
    ASSERT_TRUE(back.FromString(holder.ToString())) << c.link.kind;
    // Stops the test here if no link was read, because the next line dereferences the pointer.
    ASSERT_NE(back.GetLink(0), nullptr);
    EXPECT_EQ(*back.GetLink(0), c.link) << c.link.kind;
  }
  EXPECT_EQ(GetHyperLinkKeyword(kLinkNone), u"_NONE_");
  EXPECT_EQ(GetHyperLinkKeyword(kLinkUrl), u"_URL_");
  EXPECT_EQ(GetHyperLinkKeyword(kLinkTopic), u"_TOPICID_");
  EXPECT_EQ(GetHyperLinkKeyword(kLinkFile), u"_FILE_");
  EXPECT_EQ(GetHyperLinkKeyword(kLinkFolder), u"_FOLDER_");
  EXPECT_EQ(GetHyperLinkKeyword(kLinkEmail), u"_EMAIL_");
  // The kinds in the rows above run from 0 to 5, so 6 is the first value past them.
  EXPECT_EQ(GetHyperLinkKeyword(6), u"");
}

TEST(HyperLinkTextForm, LineBreaksInTheTargetBecomeBlanksButALoneLineFeedStays) {
  CLMSingleHyperLink holder;
  holder.AddLink(Link(u"a\r\nb", kLinkFile, 2));
  // The pair of carriage return and line feed turns into one blank, not two. Left as it was, the
  // carriage return would end the target early when the text is read back.
  EXPECT_EQ(holder.ToString(), u"a b\r3\r2\r\n");
  CLMSingleHyperLink back;
  ASSERT_TRUE(back.FromString(holder.ToString()));
  EXPECT_EQ(*back.GetLink(0), Link(u"a b", kLinkFile, 2));

  // Traced from the left: the first carriage return gives a blank, the following pair gives one
  // more, and the single one before z gives another. The line feed before w is no separator by
  // itself and stays.
  holder.SetLink(0, Link(u"x\r\r\ny\rz\nw", kLinkUrl, 0));
  EXPECT_EQ(holder.ToString(), u"x  y z\nw\r1\r0\r\n");
}

// Out-of-range numbers fall back to 0 and not to the nearest bound: kind 9 and option 7 both read
// as 0. Leading blanks and a plus sign are accepted and digits end at the first other character,
// so "  +4z" is 4. Extra fields and further lines are ignored, but a missing option or a missing
// line end rejects the whole text.
TEST(HyperLinkTextForm, ParsingRejectsShortFormsAndClampsValues) {
  const struct {
    SXString text;
    bool ok;
    HyperLinkRecord link;
  } cases[] = {
      {u"x\r9\r7\r\n", true, Link(u"x", 0, 0)},
      {u"x\r-1\r3\r\n", true, Link(u"x", 0, 0)},
      {u"x\r  +4z\r 2\r\n", true, Link(u"x", 4, 2)},
      {u"x\r99999999999999999999\r1\r\n", true, Link(u"x", 0, 1)},
      {u"x\r\r\r\n", true, Link(u"x", 0, 0)},
      {u"x\r1\r0\rextra\r\n", true, Link(u"x", 1, 0)},
      {u"x\r1\r0\r\ny\r2\r0\r\n", true, Link(u"x", 1, 0)},
      {u"x\r1\r\n", false, {}},
      {u"x\r1\r0", false, {}},
      {u"", false, {}},
      {u"\r\n", false, {}},
  };
  for (const auto& c : cases) {
    CLMSingleHyperLink holder;
    // The holder starts with a link, so a rejected text can be seen to leave it alone and an
    // accepted one to replace it.
    holder.AddLink(Link(u"before", kLinkUrl, 1));
    EXPECT_EQ(holder.FromString(c.text), c.ok) << SXToUtf8(c.text);
    ASSERT_NE(holder.GetLink(0), nullptr);
    EXPECT_EQ(*holder.GetLink(0), c.ok ? c.link : Link(u"before", kLinkUrl, 1)) << SXToUtf8(c.text);
  }
}

TEST(HyperLinkHolder, HoldsAtMostOneLink) {
  CLMSingleHyperLink holder;
  EXPECT_EQ(holder.GetLinkCount(), 0);
  EXPECT_EQ(holder.ToString(), u"");
  holder.AddLink(Link(u"first", kLinkUrl, 0));
  // A second add is dropped and does not replace the first link; replacing takes SetLink.
  holder.AddLink(Link(u"second", kLinkUrl, 0));
  EXPECT_EQ(holder.GetLinkCount(), 1);
  EXPECT_EQ(holder.GetLink(0)->target, u"first");
  EXPECT_EQ(holder.GetLink(1), nullptr);
  EXPECT_EQ(holder.GetLink(-1), nullptr);

  // Index 1 is out of range even with one link held, so the call neither appends nor overwrites.
  holder.SetLink(1, Link(u"ignored", kLinkUrl, 0));
  EXPECT_EQ(holder.GetLink(0)->target, u"first");
  // The argument is the record the holder itself handed out, so its target must still be intact
  // after the call.
  holder.SetLink(0, *holder.GetLink(0));  // itself: unchanged
  EXPECT_EQ(holder.GetLink(0)->target, u"first");
  holder.SetLink(0, Link(u"third", kLinkFolder, 2));
  EXPECT_EQ(*holder.GetLink(0), Link(u"third", kLinkFolder, 2));

  // The copy is made before the removal and keeps its link afterwards, so the two holders do not
  // share a record.
  CLMSingleHyperLink copy(holder);
  holder.RemoveLink(1);
  EXPECT_EQ(holder.GetLinkCount(), 1);
  holder.RemoveLink(0);
  EXPECT_EQ(holder.GetLinkCount(), 0);
  EXPECT_EQ(copy.GetLink(0)->target, u"third");
}

}  // namespace
