#pragma once
// Binds Qt actions to command ids: triggering an action runs its command through the router,
// and the router's update rules set the actions' enabled state, check mark and text before a
// menu shows, after every command and a few times a second for the toolbars and keys.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CLMCommandRouter;
class QAction;
class QMenu;
class QWidget;

class CLMActionBinder : public QObject {
 public:
  static constexpr int kRefreshMs = 250;

  CLMActionBinder(CLMCommandRouter* router, QWidget* owner);

  // The action of a command, made on first request with the catalogue's text and the keys.
  QAction* Action(int32_t id);
  // Keys bound to commands that no menu or toolbar shows get their actions here too.
  void SetShortcuts(std::map<int32_t, std::vector<std::string>> shortcuts);
  void CreateKeyOnlyActions();
  const std::map<int32_t, QAction*>& Actions() const { return actions_; }
  // Runs the update rules of every action, or of the actions of one menu.
  void Refresh();
  void RefreshMenu(QMenu* menu);
  void RefreshAction(QAction* action);

 private:
  CLMCommandRouter* router_;
  QWidget* owner_;
  std::map<int32_t, QAction*> actions_;
  std::map<int32_t, std::vector<std::string>> shortcuts_;
  QTimer timer_;
};
