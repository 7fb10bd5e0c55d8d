#pragma once
// The pane that lists the pages of the open maps: one tab per map, and for the map of the
// active window one thumbnail per page in page order, each a small rendering of the page
// captioned with its name. A click shows the page; dragging a thumbnail onto another, or
// Ctrl+Left and Ctrl+Right, moves the page in the map's page order (one undo step); F2, a
// double click or a click on the caption renames it in place.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "framework/notify/CSXBroadcaster.h"
#include "framework/values/CSXImageStore.h"

class CLLImageListControl;
class CLMDocument;
class CWSXViewWin;
class ILPProject;
class QLineEdit;
class QTabBar;
class TKBMContext;

class CLMPageView : public QWidget, public CSXListener {
 public:
  struct Hooks {
    // The open maps with their titles, and the one of the active window.
    std::function<std::vector<std::pair<CLMDocument*, QString>>()> documents;
    std::function<CLMDocument*()> active;
    // The page a map's window shows, and showing another.
    std::function<ILPProject*(CLMDocument*)> shownPage;
    std::function<void(CLMDocument*, ILPProject*)> showPage;
  };

  explicit CLMPageView(Hooks hooks, QWidget* parent = nullptr);
  ~CLMPageView() override;

  // Follows the open maps, their pages and the page shown; renders the thumbnails again when
  // the pages changed or `previews` is set.
  void UpdateFromController(bool previews = false);
  // Draws every thumbnail again from its page (the thumbnails keep their places).
  void RefreshPreviews();
  void SelectPage(int32_t index);
  bool MovePage(int32_t from, int32_t to);
  void BeginRename();
  void EndRename(bool accept = true);
  int32_t IndexOfPage(const ILPProject* page) const;

  CLMDocument* CurrentDocument() const { return document_; }
  CLLImageListControl* List() const { return list_.get(); }
  CWSXViewWin* Host() const { return host_; }
  QTabBar* Tabs() const { return tabs_; }
  QLineEdit* RenameEdit() const { return rename_; }
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  std::unique_ptr<TKBMContext> Preview(ILPProject* page);
  void Render(TKBMContext& picture, ILPProject* page);

  Hooks hooks_;
  QTabBar* tabs_ = nullptr;
  CWSXViewWin* host_ = nullptr;
  std::unique_ptr<CLLImageListControl> list_;
  CSXImageStore store_{false, 0};
  std::vector<std::unique_ptr<TKBMContext>> previews_;
  std::vector<CLMDocument*> tabDocuments_;
  CLMDocument* document_ = nullptr;
  std::vector<ILPProject*> pages_;  // thumbnail -> page
  std::vector<QString> names_;
  QLineEdit* rename_ = nullptr;
  int32_t pressed_ = -1;
  int32_t current_ = -1;
};
