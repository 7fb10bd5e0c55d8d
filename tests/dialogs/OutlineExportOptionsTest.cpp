/*
 * Checks the options windows for text and RTF outline export, first as dialogs driven directly
 * with a controller, then through the entry function that runs the registered windows. Settings go
 * from the controller's data to the boxes with UpdateFromController and come back with
 * ApplyToData. The registered windows run modally and block the caller, so their answer is queued
 * on a timer beforehand.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QSet>
#include <QApplication>
#include <QTimer>
#include <functional>

#include "dialogs/export/CLMOutlineExportDlgController.h"
#include "dialogs/platform/CLMDlgOutlineExport.h"
#include "dialogs/platform/LMDialogRegistration.h"
#include "framework/dialogs/CSXDialogFactory.h"

namespace {

TEST(OutlineExportOptions, TextDialogEnablesIndentCharactersWithIndentsOnly) {
  CLMOutlineExportDlgController controller;
  controller.InitData();
  CLMDlgOutlineExport dialog;
  controller.SetDialog(&dialog);
  dialog.UpdateFromController();
  // The defaults: tab indentation, links and notes, no numbers.
  EXPECT_TRUE(dialog.UseIndents()->isChecked());
  EXPECT_TRUE(dialog.Tabulation()->isChecked());
  EXPECT_TRUE(dialog.Hyperlinks()->isChecked());
  EXPECT_TRUE(dialog.Notes()->isChecked());
  EXPECT_FALSE(dialog.Numeration()->isChecked());
  EXPECT_TRUE(dialog.Tabulation()->isEnabled());
  EXPECT_FALSE(dialog.Formatting()->isEnabled());
  // Clearing "Use indents" disables the characters at once and reaches the data.
  dialog.UseIndents()->setChecked(false);
  EXPECT_FALSE(dialog.Tabulation()->isEnabled());
  EXPECT_FALSE(dialog.Space()->isEnabled());
  // No apply has been called yet: this box writes to the data as soon as it changes.
  EXPECT_EQ(controller.Data()->useIndents.GetValue(), 0);
  dialog.UseIndents()->setChecked(true);
  dialog.Space()->setChecked(true);
  dialog.Numeration()->setChecked(true);
  ASSERT_TRUE(dialog.ApplyToData());
  // Tab and space are radio buttons, so checking one clears the other; the data hold 1 for space.
  EXPECT_EQ(controller.Data()->indentChar.GetValue(), 1);
  EXPECT_EQ(controller.Data()->useNumeration.GetValue(), 1);
  EXPECT_FALSE(dialog.Formatting()->isEnabled());
  controller.SetDialog(nullptr);
}

TEST(OutlineExportOptions, RtfDialogOffersFormattingAndHasNoIndentControls) {
  CLMOutlineRTFExportDlgController controller;
  controller.InitData();
  CLMDlgOutlineRTFExport dialog;
  controller.SetDialog(&dialog);
  // Formatting is enabled only when the data allow it, so this must be set before the boxes are
  // loaded.
  controller.Data()->formattingAllowed.SetValue(1);
  // A value other than the default, so that an apply which reset the missing control's setting
  // would be noticed.
  controller.Data()->indentChar.SetValue(1);
  dialog.UpdateFromController();
  EXPECT_EQ(dialog.UseIndents(), nullptr);
  EXPECT_TRUE(dialog.Formatting()->isEnabled());
  dialog.Formatting()->setChecked(true);
  ASSERT_TRUE(dialog.ApplyToData());
  EXPECT_EQ(controller.Data()->includeFormatting.GetValue(), 1);
  EXPECT_EQ(controller.Data()->indentChar.GetValue(), 1);  // kept: the window has no such control
  controller.SetDialog(nullptr);
}

// Accepts (or rejects) the next modal dialog once it shows.
// Two boxes with one access key make Alt+key toggle only the first of them.
TEST(OutlineExportOptions, EveryAccessKeyIsItsOwn) {
  for (bool rtf : {false, true}) {
    CLMDlgOutlineExport dialog(rtf);
    // A new set for each window: keys must differ within one dialog, but both dialogs may use the
    // same letter.
    QSet<QChar> keys;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
      const QString text = button->text();
      const qsizetype amp = text.indexOf(QLatin1Char('&'));
      // Skips buttons without a marker, and a marker at the very end, which has no letter after
      // it.
      if (amp < 0 || amp + 1 >= text.size()) continue;
      // Access keys ignore case, so "S" and "s" would clash.
      const QChar key = text.at(amp + 1).toLower();
      EXPECT_FALSE(keys.contains(key)) << "rtf " << rtf << ": " << text.toStdString();
      keys.insert(key);
    }
    // Without a lower limit the test would also pass if no button had a key at all.
    EXPECT_GE(keys.size(), rtf ? 4 : 7);
  }
}

// Must be called before the window is run, because that call returns only after the window closes.
// The change is captured by value, since the timer fires after this function has returned. It runs
// before a cancel as well, so it can also hold checks.
void AnswerNextDialog(bool ok, const std::function<void(CLMDlgOutlineExport&)>& change) {
  QTimer::singleShot(0, [ok, change] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = dynamic_cast<CLMDlgOutlineExport*>(w);
      if (!d || !d->isVisible()) continue;
      change(*d);
      if (ok) {
        d->ApplyToData();
        d->accept();
      } else {
        d->reject();
      }
      return;
    }
  });
}

TEST(OutlineExportOptions, EntriesRunTheRegisteredWindowsAndKeepTheChoices) {
  SLMOutlineExportChoice choice;
  // Before registration: the defaults, nothing shown.
  ASSERT_TRUE(LMRunOutlineExportOptions(false, choice));
  EXPECT_TRUE(choice.indent);
  EXPECT_FALSE(choice.formatting);
  LMRegisterDialogs();
  AnswerNextDialog(true, [](CLMDlgOutlineExport& d) {
    EXPECT_FALSE(d.Formatting()->isEnabled());
    d.Space()->setChecked(true);
    d.Notes()->setChecked(false);
  });
  ASSERT_TRUE(LMRunOutlineExportOptions(false, choice));
  EXPECT_EQ(choice.indentChar, 1);
  EXPECT_FALSE(choice.notes);
  EXPECT_FALSE(choice.formatting);
  // The RTF dialog: a ticked formatting box reaches the writer.
  AnswerNextDialog(true, [](CLMDlgOutlineExport& d) {
    EXPECT_EQ(d.UseIndents(), nullptr);
    d.Formatting()->setChecked(true);
  });
  // A fresh choice for RTF. Its notes stay on although the text export just turned them off, so
  // the two exports do not share their settings.
  SLMOutlineExportChoice rtf;
  ASSERT_TRUE(LMRunOutlineExportOptions(true, rtf));
  EXPECT_TRUE(rtf.formatting);
  EXPECT_TRUE(rtf.notes);
  // The text dialog proposes its last choices again; Cancel ends the export.
  AnswerNextDialog(false, [](CLMDlgOutlineExport& d) { EXPECT_TRUE(d.Space()->isChecked()); });
  EXPECT_FALSE(LMRunOutlineExportOptions(false, choice));
  // Takes the registration back, so that later tests start without it, as this one did.
  LMReleaseDialogs();
}

}  // namespace
