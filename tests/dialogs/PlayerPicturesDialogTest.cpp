/*
 * Runs the export of a map to a folder of pictures through its dialog, against a temporary folder.
 * A missing path and a folder name that leads out of the path are refused first, then a valid
 * export writes its files. A second dialog shows that the choices are remembered.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <filesystem>

#include "dialogs/platform/CLMDlgExport2iPod.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace ideora::test {
namespace {

TEST(PlayerPicturesDialog, OkWritesThePicturesOrKeepsTheDialogWithTheReason) {
  // A static initialiser runs once per process, so repeating the test does not start the graphics
  // twice.
  static const bool started = [] {
    GraphicsStartup();
    return true;
  }();
  (void)started;
  MapEditDoc m;
  m.doc->AddPage();
  TempDir dir;
  CLMDlgExportMap2iPod dialog(nullptr, *m.doc, QStringLiteral("Plan"));
  dialog.quietMessages = true;
  EXPECT_EQ(dialog.FolderName()->text(), QStringLiteral("Plan"));

  dialog.Path()->setText(QString::fromStdString((dir.path() / "missing").string()));
  dialog.accept();
  // A QDialog that was never closed also reports Rejected, so this shows that accept() did not
  // close it with success.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.LastMessage(), QStringLiteral("Path wasn't found. Make sure it's correct."));

  dialog.Path()->setText(QString::fromStdString(dir.path().string()));
  dialog.FolderName()->setText(QStringLiteral("../Plan"));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "Plan"));

  dialog.FolderName()->setText(QStringLiteral("Plan"));
  dialog.Format(1)->setChecked(true);
  dialog.Size(1)->setChecked(true);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Pictures are numbered from 0 inside the named folder, and format button 1 gives .png.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Plan" / "0.png"));
  EXPECT_TRUE(dialog.LastMessage().startsWith(
      QStringLiteral("Map success exported to pictures in folder ")));

  // The format, size and path stay for the next export.
  CLMDlgExportMap2iPod next(nullptr, *m.doc, QStringLiteral("Other"));
  EXPECT_TRUE(next.Format(1)->isChecked());
  EXPECT_TRUE(next.Size(1)->isChecked());
  EXPECT_EQ(next.Path()->text(), QString::fromStdString(dir.path().string()));
}

}  // namespace
}  // namespace ideora::test
