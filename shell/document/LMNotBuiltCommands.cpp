/*
 * Gives commands that have no dialog yet an entry that shows a message in its place.
 * LMAddNotBuiltCommands writes one entry per row of the list into the table, and its action passes
 * LMNotBuiltText to the frame's message hook, if one is set.
 */
#include "shell/document/LMNotBuiltCommands.h"

#include <QString>

#include "mapedit/controller/CLMIdeoraViewController.h"
#include "shell/commands/CLMCommandCatalogue.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/commands/LMFrameHooks.h"

namespace {
constexpr LMNotBuiltCommand kNotBuilt[] = {
    {lmcmd::kFormatBackgroundHidden, nullptr},
    {lmcmd::kResetMapStyle, nullptr},
    {lmcmd::kSendBackward, nullptr},
    {lmcmd::kBringForward, nullptr},
};
}  // namespace

std::span<const LMNotBuiltCommand> LMNotBuiltCommands() {
  return kNotBuilt;
}

QString LMNotBuiltText(int32_t id) {
  QString name = QString::fromStdString(CLMCommandCatalogue::PlainText(id));
  // The dots of a menu text such as "Name..." would read badly inside the sentence.
  if (name.endsWith(QStringLiteral("..."))) name.chop(3);
  if (name.isEmpty()) name = QStringLiteral("This command");
  return QStringLiteral("%1 is not built yet.").arg(name);
}

void LMAddNotBuiltCommands(CLMPageControllerAdapter::Table& table) {
  for (const LMNotBuiltCommand& row : kNotBuilt) {
    // Assignment replaces an entry already stored under the id, so handlers meant to win must be
    // added afterwards.
    table[row.id] = CLMPageControllerAdapter::Entry{
        [](CLMIdeoraViewController&, int32_t id) {
          if (GetFrameHooks().showMessage) GetFrameHooks().showMessage(LMNotBuiltText(id));
        },
        [enabled = row.enabled](CLMIdeoraViewController& c, int32_t, CSXCmdUI* ui) {
          ui->Enable(enabled == nullptr || enabled(c));
        }};
  }
}
