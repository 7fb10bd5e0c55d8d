#pragma once
// Keeps the buttons of toolbars in step with their actions' enabled and checked states without
// laying the toolbars out again. Qt answers any change of an action with a new layout of each
// toolbar that shows it (and, through its size, of the main window), which a key that only
// enables or disables a few commands does not need: a change that leaves what a button is laid
// out by as it was (text, picture, tips, visibility, menu, font) is handed to the button alone.

#include <QFont>
#include <QObject>
#include <QString>
#include <map>
#include <utility>

class QAction;
class QMenu;
class QToolBar;

class CLMToolbarButtonStates : public QObject {
 public:
  explicit CLMToolbarButtonStates(QObject* parent) : QObject(parent) {}
  // Follows the toolbar's actions and buttons as they stand now and as they are added.
  void Watch(QToolBar* toolbar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What a toolbar lays a button out by.
  struct Look {
    QString text;
    QString iconText;
    QString toolTip;
    QString statusTip;
    QString whatsThis;
    qint64 icon = 0;
    QMenu* menu = nullptr;
    QFont font;
    int priority = 0;
    bool visible = false;
    bool separator = false;
    bool operator==(const Look&) const = default;
  };
  static Look LookOf(const QAction* action);
  void Remember(QObject* receiver, QAction* action);

  // The look each toolbar and button last handled, by receiver and action.
  std::map<std::pair<const QObject*, const QAction*>, Look> seen_;
};
