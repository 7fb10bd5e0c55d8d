/*
 * Keeps one QAction per command id and brings its enabled state, check mark and text in line with
 * the router's answers. User events, focus changes and clipboard changes all end in MarkChanged,
 * which starts a single-shot timer; when it fires, RefreshAfterChange updates the actions and then
 * calls the listeners. Triggering an action executes its command and refreshes at once, without
 * the listeners. Shortcuts have to be set before an action is first requested, since Action reads
 * them only while creating it.
 */
#include "shell/platform/CLMActionBinder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include "shell/commands/CLMCommandCatalogue.h"
#include "shell/commands/CLMCommandRouter.h"
#include "view/platform/QtStrings.h"

namespace {

// What the user does that may change a command's state. Paint, timer, hover and mouse-move
// events are left out, and so is anything a refresh itself causes, or it would never rest.
bool IsUserChange(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      return true;
    default:
      return false;
  }
}

}  // namespace

CLMActionBinder::CLMActionBinder(CLMCommandRouter* router, QWidget* owner)
    : QObject(owner), router_(router), owner_(owner) {
  timer_.setSingleShot(true);
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, [this] { RefreshAfterChange(); });
  // Installed on the application object, the filter sees the events of the other windows and
  // dialogs too, not just the owner's.
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this] { MarkChanged(); });
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    connect(clipboard, &QClipboard::dataChanged, this, [this] { MarkChanged(); });
  }
  MarkChanged();
}

CLMActionBinder::~CLMActionBinder() {
  qApp->removeEventFilter(this);
}

bool CLMActionBinder::eventFilter(QObject* watched, QEvent* event) {
  if (IsUserChange(event->type())) MarkChanged();
  // The base class returns false, so events are only observed here and still reach their
  // receivers.
  return QObject::eventFilter(watched, event);
}

void CLMActionBinder::MarkChanged() {
  // A running timer is not restarted, so steady input cannot put the refresh off: with keys at 0,
  // 100 and 200 ms it still comes about 250 ms after the first.
  if (!timer_.isActive()) timer_.start();
}

void CLMActionBinder::AddRefreshListener(std::function<void()> listener) {
  listeners_.push_back(std::move(listener));
}

void CLMActionBinder::RefreshAfterChange() {
  Refresh();
  for (const auto& listener : listeners_) listener();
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
  // RefreshAction and RefreshMenu read the command id back from this data.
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
  // A shortcut works only while its action belongs to a widget, so this is what makes key-only
  // commands reachable.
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
  // An action that was once checkable stays so, and a later state of 0 then clears its mark.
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
  ++refreshes_;
  const CLMCommandRouter::UpdatePass pass(*router_);
  for (auto& [id, action] : actions_) {
    if (!menuOnly_.count(id)) RefreshAction(action);
  }
}

void CLMActionBinder::RefreshMenu(QMenu* menu) {
  const CLMCommandRouter::UpdatePass pass(*router_);
  for (QAction* action : menu->actions()) {
    // Separators and entries without a command id carry no data; toInt would turn that into
    // command 0.
    if (action->data().isValid() && !action->menu()) RefreshAction(action);
  }
}
