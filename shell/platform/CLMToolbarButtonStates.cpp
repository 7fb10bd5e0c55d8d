/*
 * Filters the events that toolbars and their buttons get when an action changes, and holds back
 * those that would only cause a needless layout. The last look handled is stored per receiver and
 * action. A change with an equal look is swallowed, after a button has been given its new states
 * directly; a new or different look is stored and goes on to Qt.
 */
#include "shell/platform/CLMToolbarButtonStates.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

// Enabled and checked are left out on purpose, since a difference here means a new layout. Icons
// are compared by cache key, so setting a separately built icon counts as a change even if the
// picture is the same.
CLMToolbarButtonStates::Look CLMToolbarButtonStates::LookOf(const QAction* action) {
  Look look;
  look.text = action->text();
  look.iconText = action->iconText();
  look.toolTip = action->toolTip();
  look.statusTip = action->statusTip();
  look.whatsThis = action->whatsThis();
  look.icon = action->icon().cacheKey();
  look.menu = action->menu();
  look.font = action->font();
  look.priority = action->priority();
  look.visible = action->isVisible();
  look.separator = action->isSeparator();
  return look;
}

void CLMToolbarButtonStates::Remember(QObject* receiver, QAction* action) {
  seen_[{receiver, action}] = LookOf(action);
}

// The toolbar should already be filled, as only buttons present now get the filter themselves.
void CLMToolbarButtonStates::Watch(QToolBar* toolbar) {
  toolbar->installEventFilter(this);
  for (QAction* action : toolbar->actions()) {
    Remember(toolbar, action);
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action))) {
      // An inserted control can be a tool button whose default action is not the toolbar's entry;
      // it is left to Qt.
      if (button->defaultAction() != action) continue;
      button->installEventFilter(this);
      Remember(button, action);
    }
  }
  // Gone receivers and actions leave no entry behind whose address a new one could take.
  connect(toolbar, &QObject::destroyed, this, [this](QObject* gone) {
    std::erase_if(seen_, [gone](const auto& entry) { return entry.first.first == gone; });
  });
}

bool CLMToolbarButtonStates::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ActionAdded) {
    QAction* action = static_cast<QActionEvent*>(event)->action();
    // With the entry gone, the first change after adding goes through to Qt and is stored; a
    // second one that only disables the action is then held back.
    seen_.erase({watched, action});
    return false;
  }
  if (event->type() == QEvent::ActionRemoved) {
    seen_.erase({watched, static_cast<QActionEvent*>(event)->action()});
    return false;
  }
  if (event->type() != QEvent::ActionChanged) return false;
  QAction* action = static_cast<QActionEvent*>(event)->action();
  auto* button = qobject_cast<QToolButton*>(watched);
  if (button != nullptr && button->defaultAction() != action) return false;
  const Look now = LookOf(action);
  auto seen = seen_.find({watched, action});
  if (seen == seen_.end() || !(seen->second == now)) {
    // Laid out as Qt lays it out; this look is the one to compare the next change with.
    seen_[{watched, action}] = now;
    return false;
  }
  // For a toolbar there is nothing to copy, because the button gets its own event for the same
  // change.
  if (button != nullptr) {
    // What QToolButton takes from its action besides the look, in its order.
    button->setCheckable(action->isCheckable());
    // Must follow setCheckable(), as a button that is not checkable ignores setChecked().
    button->setChecked(action->isChecked());
    button->setEnabled(action->isEnabled());
  }
  return true;
}
