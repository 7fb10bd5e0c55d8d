#include "shell/platform/CLMActionBinder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include "shell/commands/CLMCommandCatalogue.h"
#include "shell/commands/CLMCommandRouter.h"
#include "view/platform/QtStrings.h"

CLMActionBinder::CLMActionBinder(CLMCommandRouter* router, QWidget* owner)
    : QObject(owner), router_(router), owner_(owner) {
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
  timer_.start();
}

void CLMActionBinder::SetShortcuts(std::map<int32_t, std::vector<std::string>> shortcuts) {
  shortcuts_ = std::move(shortcuts);
}

void CLMActionBinder::CreateKeyOnlyActions() {
  for (const auto& [id, keys] : shortcuts_) Action(id);
}

QAction* CLMActionBinder::Action(int32_t id) {
  auto it = actions_.find(id);
  if (it != actions_.end()) return it->second;
  auto* action = new QAction(QString::fromStdString(CLMCommandCatalogue::MenuText(id)), owner_);
  action->setData(id);
  action->setObjectName(QStringLiteral("cmd%1").arg(id));
  auto keys = shortcuts_.find(id);
  if (keys != shortcuts_.end()) {
    QList<QKeySequence> sequences;
    for (const std::string& key : keys->second) {
      sequences.append(QKeySequence(QString::fromStdString(key), QKeySequence::PortableText));
    }
    action->setShortcuts(sequences);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  owner_->addAction(action);
  connect(action, &QAction::triggered, this, [this, id] {
    router_->Execute(id);
    Refresh();
  });
  actions_[id] = action;
  RefreshAction(action);
  return action;
}

void CLMActionBinder::RefreshAction(QAction* action) {
  const LMCommandState state = router_->Update(action->data().toInt());
  action->setEnabled(state.enabled);
  if (state.check != 0 || action->isCheckable()) {
    action->setCheckable(true);
    action->setChecked(state.check == 1);
  }
  if (state.hasText) {
    // The shortcut text after the tab is Qt's to show.
    const QString text = ToQString(state.text);
    action->setText(text.section(QLatin1Char('\t'), 0, 0));
  }
}

void CLMActionBinder::Refresh() {
  for (auto& [id, action] : actions_) RefreshAction(action);
}

void CLMActionBinder::RefreshMenu(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->data().isValid() && !action->menu()) RefreshAction(action);
  }
}
