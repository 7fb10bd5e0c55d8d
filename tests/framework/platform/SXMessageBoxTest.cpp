/*
 * Tests the path of a message box: integer flags become a request with buttons and an icon, the
 * current presenter answers it, and the answer becomes a number. The presenter is chosen through a
 * scope object, and the headless one records requests and takes queued answers, so no window is
 * needed.
 */
#include "framework/platform/SXMessageBox.h"

#include <gtest/gtest.h>

TEST(SXMessageBox, FlagsChooseButtonsAndIcon) {
  struct Case {
    int flags;
    SXMessageBoxButtons buttons;
    SXMessageBoxIcon icon;
  };
  // The icon digit is compared as a whole: 0x300 is Warning, not 0x100 and 0x200 combined, and
  // 0x500 matches no icon. Likewise 2 + 4 is a button set of its own. Adding 1 or 0x1000 leaves
  // the result unchanged.
  const Case cases[] = {
      {0, SXMessageBoxButtons::Ok, SXMessageBoxIcon::None},
      {4 + 0x200, SXMessageBoxButtons::YesNo, SXMessageBoxIcon::Question},
      {8, SXMessageBoxButtons::YesNo, SXMessageBoxIcon::None},
      {16 + 0x400, SXMessageBoxButtons::YesNo, SXMessageBoxIcon::Error},
      {2 + 0x100, SXMessageBoxButtons::OkCancel, SXMessageBoxIcon::Information},
      {2 + 4, SXMessageBoxButtons::RetryCancel, SXMessageBoxIcon::None},
      {0x300 + 1 + 0x1000, SXMessageBoxButtons::Ok, SXMessageBoxIcon::Warning},
      {0x500, SXMessageBoxButtons::Ok, SXMessageBoxIcon::None},
  };
  for (const Case& c : cases) {
    const SXMessageBoxRequest r = SXMakeMessageBoxRequest(u"t", u"c", c.flags);
    EXPECT_EQ(r.buttons, c.buttons) << c.flags;
    EXPECT_EQ(r.icon, c.icon) << c.flags;
  }
}

TEST(SXMessageBox, WithoutPresenterShowsNothingAndAnswersOne) {
  CSXMessageBoxPresenterScope none(nullptr);
  // Flag 4 asks yes or no, where Yes is 2 and No is 3, so 1 commits to neither.
  EXPECT_EQ(ShowMessageBox(u"Save?", u"Ideora", 4), 1);
}

TEST(SXMessageBox, HeadlessPresenterRecordsAndMapsAnswers) {
  CSXHeadlessMessageBoxPresenter headless;
  CSXMessageBoxPresenterScope scope(&headless);
  EXPECT_EQ(ShowMessageBox(u"Done.", u"Ideora", 0), 0);                // default OK
  EXPECT_EQ(ShowMessageBox(u"Replace it?", u"Ideora", 4 + 0x200), 2);  // default Yes
  headless.QueueAnswer(SXMessageBoxAnswer::No);
  EXPECT_EQ(ShowMessageBox(u"Replace it?", u"Ideora", 4), 3);
  headless.QueueAnswer(SXMessageBoxAnswer::Cancel);
  EXPECT_EQ(ShowMessageBox(u"Go on?", u"Ideora", 2), 1);
  EXPECT_EQ(ShowMessageBox(u"Again?", u"Ideora", 2 + 4), 1);  // retry is "any other answer"

  ASSERT_EQ(headless.Requests().size(), 5u);
  EXPECT_EQ(headless.Requests()[1].text, u"Replace it?");
  EXPECT_EQ(headless.Requests()[1].caption, u"Ideora");
  EXPECT_EQ(headless.Requests()[1].icon, SXMessageBoxIcon::Question);
  for (auto a : {SXMessageBoxAnswer::Abort, SXMessageBoxAnswer::Ignore, SXMessageBoxAnswer::Retry})
    EXPECT_EQ(SXMessageBoxResult(a), 1);
}
