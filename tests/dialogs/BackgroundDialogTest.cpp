/*
 * Tests how the background window's staged edits move through the controller into the document's
 * kernel properties and the controller's picture store. The fixture joins one document, one
 * controller and one dialog, and saves a small blue PNG as the picture to pick. Each round loads
 * the controller from the kernel, refreshes the window, stages an edit, then confirms or rejects
 * it. The checks read both the store and the properties, since the two must change together or not
 * at all.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QSlider>

#include "dialogs/background/CLMBackgroundDlgController.h"
#include "dialogs/platform/CLMDlgBackground.h"
#include "dialogs/platform/CLMDlgLineFormat.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/platform/QtStrings.h"

namespace ideora::test {
namespace {

class BackgroundDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m.doc->AddPage();
    controller.InitData();
    controller.SetDialog(&dialog);
    picture = QString::fromStdString(dir.file("sky.png").string());
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
  }
  // The controller outlives the dialog, because members are destroyed in reverse order, so the
  // window is detached first.
  void TearDown() override { controller.SetDialog(nullptr); }
  CSXKernelProperty& Props() {
    return *GetKernelProperties(*m.doc->GetKernel()->GetObjectManager());
  }

  MapEditDoc m;
  CLMBackgroundDlgController controller;
  CLMDlgBackground dialog;
  TempDir dir;
  QString picture;
};

TEST_F(BackgroundDialogTest, RemoveImageThenCancelLeavesThePicture) {
  controller.LoadFromDocument(m.doc->GetKernel());
  dialog.UpdateFromController();
  dialog.StagePictureFile(picture);
  dialog.Confirm();
  const int32_t id = Props().GetInt(kPropBackgroundPicture, -1);
  ASSERT_NE(id, -1);
  ASSERT_NE(controller.Pictures().GetPicture(id), nullptr);
  EXPECT_EQ(ToQString(Props().GetString(kPropBackgroundFile)), picture);

  // Remove, then Cancel: neither the store nor the document changes.
  controller.LoadFromDocument(m.doc->GetKernel());
  dialog.UpdateFromController();
  dialog.StageRemoval();
  // Staging shows only in the dialog; -1 means no picture.
  EXPECT_EQ(dialog.StagedPicture(), -1);
  dialog.reject();
  EXPECT_NE(controller.Pictures().GetPicture(id), nullptr);
  EXPECT_EQ(Props().GetInt(kPropBackgroundPicture, -1), id);

  // Remove, then OK: both change.
  controller.LoadFromDocument(m.doc->GetKernel());
  dialog.UpdateFromController();
  dialog.StageRemoval();
  dialog.Confirm();
  EXPECT_EQ(controller.Pictures().GetPicture(id), nullptr);
  // The fallback here is 0, so reading -1 proves that -1 was stored, not that the property is
  // absent.
  EXPECT_EQ(Props().GetInt(kPropBackgroundPicture, 0), -1);
}

TEST_F(BackgroundDialogTest, TransparencyAndColourReachProperty305) {
  controller.LoadFromDocument(m.doc->GetKernel());
  dialog.UpdateFromController();
  dialog.Color()->Pick(0x00336699);
  dialog.Transparency()->setValue(100);
  dialog.Confirm();
  // Transparency goes into the top byte inverted: 100 gives 00 and 0 gives FF, above the unchanged
  // 336699.
  EXPECT_EQ(static_cast<uint32_t>(Props().GetInt(kPropBackgroundColour)), 0x00336699u);
  dialog.Transparency()->setValue(0);
  dialog.Confirm();
  EXPECT_EQ(static_cast<uint32_t>(Props().GetInt(kPropBackgroundColour)), 0xFF336699u);
  // A reload from another document writes nothing back.
  MapEditDoc other;
  other.doc->AddPage();
  other.Undo().ClearHistory();
  CSXKernelProperty* otherProps = GetKernelProperties(*other.doc->GetKernel()->GetObjectManager());
  // -7 marks an absent property, so a load that created one would show up below.
  const int32_t before = otherProps->GetInt(kPropBackgroundColour, -7);
  controller.LoadFromDocument(other.doc->GetKernel());
  EXPECT_EQ(otherProps->GetInt(kPropBackgroundColour, -7), before);
  EXPECT_EQ(other.Undo().GetUndoCount(), 0);
  // Only the low 24 bits are compared, which leaves the transparency byte out. Without a stored
  // colour the data must hold FEF6F4.
  EXPECT_EQ(controller.Data()->color.GetValue() & 0xFFFFFFu,
            static_cast<uint32_t>(before == -7 ? 0x00FEF6F4 : before) & 0xFFFFFFu);
}

}  // namespace
}  // namespace ideora::test
