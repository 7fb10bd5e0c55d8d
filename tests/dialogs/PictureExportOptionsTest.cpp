/*
 * Checks the picture export in two layers. The free functions decide on extensions, single file or
 * folder, locked ratios and refused sizes from plain numbers. The dialog tests then work the real
 * widgets and check that those rules show up in the path, size and zoom fields, and that Confirm
 * either refuses with a message or stores the choice in the controller. UpdateFromController has
 * to run before the widgets are used, since it fills them from the controller's data and proposal.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "dialogs/export/CLMImExportDlgController.h"
#include "dialogs/platform/CLMDlgImExport.h"

namespace {

TEST(PictureExportRules, ExtensionsAndModes) {
  EXPECT_EQ(LMExportPathExtension(u"C:\\Pictures\\Plan.jpg"), u".jpg");
  EXPECT_EQ(LMExportPathExtension(u"/p/Plan.jpeg"), u".jpeg");
  EXPECT_EQ(LMExportPathExtension(u"/p/Plan.photo"), u"");    // more than 4 after the dot
  EXPECT_EQ(LMExportPathExtension(u"/p/my.maps/Plan"), u"");  // a folder's dot
  // In folder mode (false) the extension goes. In single-file mode (true) a bare path gets the one
  // of the given format, here 1 for .jpg, while an extension already present stays, as .bmp does.
  EXPECT_EQ(LMExportPathForMode(u"C:\\Pictures\\Plan.jpg", false, 1), u"C:\\Pictures\\Plan");
  EXPECT_EQ(LMExportPathForMode(u"/p/Plan", true, 1), u"/p/Plan.jpg");
  EXPECT_EQ(LMExportPathForMode(u"/p/Plan.bmp", true, 1), u"/p/Plan.bmp");
  EXPECT_EQ(LMExportPathForFormat(u"C:\\Pictures\\Plan.jpg", 4), u"C:\\Pictures\\Plan.png");
  // A change of format only replaces an extension; a bare path, as used for a folder, stays bare.
  EXPECT_EQ(LMExportPathForFormat(u"/p/Plan", 4), u"/p/Plan");
  // Choice 0 gives one file with or without the page limit, choice 1 only with it, and choice 2
  // not even then.
  EXPECT_TRUE(LMExportSingleFile(0, false));
  EXPECT_TRUE(LMExportSingleFile(1, true));
  EXPECT_FALSE(LMExportSingleFile(1, false));
  EXPECT_FALSE(LMExportSingleFile(2, true));
}

TEST(PictureExportRules, ZeroSizesNeverDivideAndLargePicturesAreRefused) {
  EXPECT_FALSE(LMExportRatio(1024, 0).has_value());
  EXPECT_FALSE(LMExportRatio(0, 768).has_value());
  EXPECT_FALSE(LMExportLockedHeight(800, 0.0).has_value());
  EXPECT_FALSE(LMExportLockedWidth(600, std::numeric_limits<double>::infinity()).has_value());
  // 1024 / 768 is 4/3, so width 800 gives 800 / (4/3) = 600, and height 600 gives 600 * 4/3 = 800.
  EXPECT_EQ(LMExportLockedHeight(800, 1024.0 / 768.0), 600);
  EXPECT_EQ(LMExportLockedWidth(600, 1024.0 / 768.0), 800);
  // Mode 0 judges the entered width and height and ignores the 0 x 0 page. Mode 1 judges the page
  // size times the zoom and ignores the entered zeros.
  EXPECT_TRUE(LMExportSizeProblem(0, 1024, 768, 100, 0, 0).empty());
  EXPECT_FALSE(LMExportSizeProblem(0, 0, 768, 100, 0, 0).empty());
  EXPECT_TRUE(LMExportSizeProblem(1, 0, 0, 100, 3000, 2000).empty());
  // 9000 at 1000 percent is 90000, and the size in the message is 20 pixels larger on each side.
  const SXString huge = LMExportSizeProblem(1, 0, 0, 1000, 9000, 9000);
  EXPECT_NE(huge.find(u"90020 x 90020 pixels"), SXString::npos);
  // The picture would be small, but a zoom of 5 percent is refused by itself.
  EXPECT_FALSE(LMExportSizeProblem(1, 0, 0, 5, 100, 100).empty());
}

class PictureExportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller.InitData();
    controller.SetDialog(&dialog);
    dialog.quietMessages = true;
    controller.proposal.pageWidth = 640;
    controller.proposal.pageHeight = 0;  // an empty page
    controller.proposal.pageCount = 2;
  }
  // The dialog is declared last and so destroyed first; detaching it here keeps the controller
  // from holding a pointer to a destroyed dialog.
  void TearDown() override { controller.SetDialog(nullptr); }
  CLMImExportDlgController controller;
  CLMDlgImExport dialog;
};

TEST_F(PictureExportDialogTest, WithoutASelectionAllIsShownAndSelectedDisabled) {
  controller.Data()->path.SetValue(u"/tmp/Plan.jpg");
  dialog.UpdateFromController();
  EXPECT_EQ(dialog.Objects()->checkedId(), 1);
  EXPECT_FALSE(dialog.Objects()->button(0)->isEnabled());
  // The opening shows the proposed size, not the stored one.
  EXPECT_EQ(dialog.Width()->value(), 1024);
  EXPECT_EQ(dialog.Height()->value(), 768);
  EXPECT_EQ(dialog.Path()->text(), QStringLiteral("/tmp/Plan.jpg"));
}

TEST_F(PictureExportDialogTest, LockedRatioCustomSizeAndFolderMode) {
  controller.Data()->path.SetValue(u"/tmp/Plan.jpg");
  controller.Data()->sizeMode.SetValue(0);
  dialog.UpdateFromController();
  dialog.LockRatio()->setChecked(true);
  dialog.Width()->setValue(800);
  // The ratio locked in is 1024 : 768, so 800 wide becomes 600 high. The edited size no longer
  // matches the proposed one, and the list moves to its custom entry, index 1.
  EXPECT_EQ(dialog.Height()->value(), 600);
  EXPECT_EQ(dialog.ProposedSize()->currentIndex(), 1);
  // "All" without "Current page only" is a folder of pictures.
  dialog.CurrentPageOnly()->setChecked(false);
  dialog.Objects()->button(1)->click();
  EXPECT_EQ(dialog.Path()->text(), QStringLiteral("/tmp/Plan"));
  EXPECT_TRUE(dialog.NameLabel()->text().startsWith(QStringLiteral("Folder")));
  // Limiting "All" to the current page makes it a single file again, so the path gets its .jpg
  // back.
  dialog.CurrentPageOnly()->click();
  EXPECT_EQ(dialog.Path()->text(), QStringLiteral("/tmp/Plan.jpg"));
  dialog.Format()->setCurrentIndex(4);
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test emits
  // it itself.
  dialog.Format()->activated(4);
  EXPECT_EQ(dialog.Path()->text(), QStringLiteral("/tmp/Plan.png"));
  // The custom size of an empty page has a zero side: the ratio is kept, nothing divides.
  dialog.ProposedSize()->setCurrentIndex(1);
  dialog.ProposedSize()->activated(1);
  EXPECT_EQ(dialog.Height()->value(), 0);
  // With the ratio locked the width still follows the kept ratio; a zero side never divides.
  dialog.Width()->setValue(300);
  // The ratio of 4/3 survived the zero height: 300 / (4/3) = 225.
  EXPECT_EQ(dialog.Height()->value(), 225);
  // Unlocked first, so that the heights 0 and 200 can be set without moving the width.
  dialog.LockRatio()->setChecked(false);
  dialog.Height()->setValue(0);
  ASSERT_FALSE(dialog.Confirm());  // a zero side cannot be exported
  EXPECT_FALSE(dialog.LastProblem().isEmpty());
  dialog.Height()->setValue(200);
  ASSERT_TRUE(dialog.Confirm());
  EXPECT_EQ(controller.Data()->path.GetValue(), u"/tmp/Plan");  // stored without extension
  // The stored path has lost its .png, so the format is carried by this index alone.
  EXPECT_EQ(controller.Choice().formatIndex, 4);
}

TEST_F(PictureExportDialogTest, ZoomIsClampedAndHugePicturesRefusedWithAMessage) {
  controller.proposal.pageWidth = 9000;
  controller.proposal.pageHeight = 9000;
  controller.Data()->path.SetValue(u"/tmp/Plan");
  dialog.UpdateFromController();
  dialog.SizeModes()->button(1)->click();
  dialog.Zoom()->setValue(995);
  // 995 + 10 would be 1005; the spin box stops at its maximum instead.
  dialog.Zoom()->stepBy(10);
  EXPECT_EQ(dialog.Zoom()->value(), kLMExportZoomMax);
  dialog.Zoom()->setValue(0);
  EXPECT_EQ(dialog.Zoom()->value(), kLMExportZoomMin);
  dialog.Zoom()->setValue(1000);
  // 9000 x 9000 at 1000 percent is about 90000 pixels a side, over 8 billion in all and far beyond
  // the limit of 64 million.
  EXPECT_FALSE(dialog.Confirm());
  EXPECT_TRUE(dialog.LastProblem().contains(QStringLiteral("64 million pixels")));
  // At 50 percent the sides are about 4500 pixels, roughly 20 million in all, which is within the
  // limit.
  dialog.Zoom()->setValue(50);
  EXPECT_TRUE(dialog.Confirm());
  EXPECT_EQ(controller.Choice().zoomPercent, 50);
}

}  // namespace
