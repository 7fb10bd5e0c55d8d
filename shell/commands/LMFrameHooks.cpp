/*
 * Supplies the real dialogs, link opening and clipart lookup behind a single table of replaceable
 * functions. Callers reach the table through GetFrameHooks, which fills it on first use; whoever
 * swaps an entry changes it for all later callers until LMResetFrameHooks puts the defaults back.
 */
#include "shell/commands/LMFrameHooks.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>

#include "document/services/ILMAppFunctions.h"
#include "shell/app/CLMApplication.h"

namespace {
// Asked anew for each dialog, since the active window changes; null when no window of the program
// is active, which leaves the dialog without a parent.
QWidget* Owner() {
  return QApplication::activeWindow();
}

void Install(LMFrameHooks& h) {
  h.askColor = [](uint32_t initial) -> std::optional<uint32_t> {
    // Colours are packed with red in the lowest byte: red 255, green 128, blue 0 is 0x0080FF. A
    // cancelled dialog returns an invalid colour, passed on as no value rather than as black.
    const QColor chosen = QColorDialog::getColor(
        QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF), Owner());
    if (!chosen.isValid()) return std::nullopt;
    return static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
           (static_cast<uint32_t>(chosen.blue()) << 16);
  };
  h.askFont = [](const QFont& initial) -> std::optional<QFont> {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, Owner());
    if (!ok) return std::nullopt;
    return font;
  };
  h.askOpenFile = [](const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(Owner(), title, QString(), filter);
  };
  h.askSaveFile = [](const QString& title, const QString& filter, const QString& suffix) {
    // Built as an object because the static save function takes no default suffix; the suffix is
    // added only to names typed without one. Cancelling gives an empty string.
    QFileDialog dialog(Owner(), title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
  };
  h.askYesNo = [](const QString& question) {
    return QMessageBox::question(Owner(), QApplication::applicationDisplayName(), question) ==
           QMessageBox::Yes;
  };
  h.askPageSetup = [](bool landscape) -> std::optional<bool> {
    QPrinter printer;
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dialog(&printer, Owner());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Only the orientation leaves this function; the printer is local, so other choices end with
    // it.
    return printer.pageLayout().orientation() == QPageLayout::Landscape;
  };
  h.showMessage = [](const QString& text) {
    QMessageBox::information(Owner(), QApplication::applicationDisplayName(), text);
  };
  // The application services open web and mail links through the desktop and ask before a
  // local program or script; nothing goes through a shell command line.
  h.openLink = [](const SXString& text) {
    CLMSingleHyperLink holder;
    // Only the first link in the text is opened; text that yields none returns false.
    const HyperLinkRecord* link = holder.FromString(text) ? holder.GetLink(0) : nullptr;
    return link != nullptr && LMAppFunctions::Instance()->OpenHyperLink(*link, nullptr);
  };
  h.clipartImage = [](int32_t index) -> ISXPicture* {
    CLMApplication* app = GetLMApplication();
    return app != nullptr ? app->GetClipartManager().GetImage(index) : nullptr;
  };
}
}  // namespace

LMFrameHooks& GetFrameHooks() {
  static LMFrameHooks hooks = [] {
    LMFrameHooks h;
    Install(h);
    return h;
  }();
  return hooks;
}

void LMResetFrameHooks() {
  LMFrameHooks& h = GetFrameHooks();
  // Assigning a fresh table first also clears entries Install doesn't set. The object stays the
  // same, so references already held remain valid.
  h = LMFrameHooks{};
  Install(h);
}
