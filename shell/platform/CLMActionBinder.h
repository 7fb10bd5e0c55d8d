#pragma once
// Binds Qt actions to command ids: triggering an action runs its command through the router,
// and the router's update rules set the actions' enabled state, check mark and text before a
// menu shows, after every command, and shortly after the user did something (a key, a click,
// the wheel, a focus or window change, the clipboard). With nothing done, nothing runs.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CLMCommandRouter;
class QAction;
class QEvent;
class QMenu;
class QWidget;

class CLMActionBinder : public QObject {
 public:
  static constexpr int kRefreshMs = 250;

  CLMActionBinder(CLMCommandRouter* router, QWidget* owner);
  ~CLMActionBinder() override;

  // The action of a command, made on first request with the catalogue's text and the keys.
  QAction* Action(int32_t id);
  // Keys bound to commands that no menu or toolbar shows get their actions here too.
  void SetShortcuts(std::map<int32_t, std::vector<std::string>> shortcuts);
  void CreateKeyOnlyActions();
  const std::map<int32_t, QAction*>& Actions() const { return actions_; }
  // Commands shown only in menus whose state costs a walk over the map: their rules run when
  // their menu opens, not in Refresh.
  void SetMenuOnly(std::set<int32_t> ids) { menuOnly_ = std::move(ids); }
  // Runs the update rules of every action (but the menu-only ones), or of the actions of one
  // menu.
  void Refresh();
  void RefreshMenu(QMenu* menu);
  void RefreshAction(QAction* action);
  // Something the commands' states may follow changed without the user's doing (a document
  // opened from outside, a clock that ran out): the states are looked at again shortly.
  void MarkChanged();
  bool IsRefreshPending() const { return timer_.isActive(); }
  // Run by the refresh that follows a change, after the actions' rules (the toolbars' boxes,
  // the panes).
  void AddRefreshListener(std::function<void()> listener);
  // How often the update rules of the actions ran; for tests.
  int64_t RefreshCount() const { return refreshes_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RefreshAfterChange();

  CLMCommandRouter* router_;
  QWidget* owner_;
  std::map<int32_t, QAction*> actions_;
  std::map<int32_t, std::vector<std::string>> shortcuts_;
  std::set<int32_t> menuOnly_;
  std::vector<std::function<void()>> listeners_;
  QTimer timer_;
  int64_t refreshes_ = 0;
};
