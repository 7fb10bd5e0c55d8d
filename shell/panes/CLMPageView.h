#pragma once
// The pane that lists the pages of the open maps: one tab per map, each with a thumbnail list
// of its own, one thumbnail per page in page order, each the page's preview captioned with its
// name. A click shows the page; dragging a thumbnail onto another, or Ctrl+Left and
// Ctrl+Right, moves the page in the map's page order (one undo step); F2, a double click or a
// click on the caption renames it in place. The thumbnail of a page shown in a window can be
// dragged out as a picture. The previews follow each change of a page shortly after the map
// tells the list (through its dialog controller's RedrawPages).

#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/notify/CSXBroadcaster.h"
#include "framework/values/CSXImageStore.h"

class CLLImageListControl;
class CLMDocument;
class CLMIdeoraViewController;
class CWSXViewWin;
class ILPProject;
class QLineEdit;
class QTabBar;
class QTabWidget;
class QTimer;
class TKBMContext;

class CLMPageView : public QWidget, public CSXListener {
 public:
  // The context menu the pane asks for (it shows nothing).
  static constexpr int32_t kPopupKind = 11;
  // How long after a change of a page its thumbnail is drawn again.
  static constexpr int kPreviewDelayMs = 150;

  struct Hooks {
    // The open maps with their titles, and the one of the active window.
    std::function<std::vector<std::pair<CLMDocument*, QString>>()> documents;
    std::function<CLMDocument*()> active;
    // The page a map's window shows, and showing another (activating the map's window).
    std::function<ILPProject*(CLMDocument*)> shownPage;
    std::function<void(CLMDocument*, ILPProject*)> showPage;
    // Whether a window shows the page (only such a page may be dragged out of the list).
    std::function<bool(CLMDocument*, ILPProject*)> isPageOpen;
  };

  explicit CLMPageView(Hooks hooks, QWidget* parent = nullptr);
  ~CLMPageView() override;

  // Follows the open maps (a tab each), their pages and the page shown.
  void UpdateFromController();
  // Draws every thumbnail again from its page's preview.
  void RefreshPreviews();
  // A page's preview was drawn again or went stale: the thumbnails whose previews changed are
  // drawn again shortly after (at once when several changes come together), or when the
  // hidden pane is shown.
  void RedrawPages();
  void SelectPage(int32_t index);
  bool MovePage(int32_t from, int32_t to);
  void BeginRename();
  void EndRename(bool accept = true);
  int32_t IndexOfPage(const ILPProject* page) const;
  bool IsPageOpen(int32_t index) const;

  // The map of the selected tab, its list and its host window; null without tabs.
  CLMDocument* CurrentDocument() const;
  CLLImageListControl* List() const;
  CWSXViewWin* Host() const;
  CLLImageListControl* ListOf(const CLMDocument* document) const;
  CWSXViewWin* HostOf(const CLMDocument* document) const;
  QTabBar* Tabs() const;
  QLineEdit* RenameEdit() const { return rename_; }
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One open map: its tab's window, its thumbnails and the pages they stand for.
  struct Tab {
    CLMDocument* document = nullptr;
    CWSXViewWin* host = nullptr;  // owned by the tab widget
    std::unique_ptr<CLLImageListControl> list;
    std::vector<ILPProject*> pages;
    std::vector<QString> names;
    // The pane's copies of the page previews, so that a page view going away leaves no
    // thumbnail pointing into it.
    std::vector<std::unique_ptr<TKBMContext>> pictures;
    // Of each picture: the page view it was copied from and that view's render count then, so
    // that only changed previews are copied again.
    std::vector<std::pair<const CLMIdeoraViewController*, int32_t>> sources;
    int32_t current = -1;  // the thumbnail of the page shown
  };

  Tab* AttachDocument(CLMDocument* document, const QString& title);
  void DetachDocument(CLMDocument* document);
  Tab* TabOf(const CLMDocument* document) const;
  Tab* CurrentTab() const;
  void Rebuild(Tab& tab);
  bool PagesChanged(const Tab& tab) const;
  void MarkShownPage(Tab& tab);
  // Answers what the picture was copied from. A stale preview is rendered first, or with
  // `renderStale` false the picture is left blank until the next flush renders it.
  std::pair<const CLMIdeoraViewController*, int32_t> Copy(TKBMContext& picture,
                                                          CLMIdeoraViewController* controller,
                                                          bool renderStale = true);
  CLMIdeoraViewController* ControllerOf(const Tab& tab, int32_t index) const;
  void OnTabChanged(int index);
  void FlushPreviews();

  Hooks hooks_;
  QTabWidget* tabs_ = nullptr;
  std::vector<std::unique_ptr<Tab>> open_;  // in tab order
  CSXImageStore store_{false, 0};
  QLineEdit* rename_ = nullptr;
  Tab* renaming_ = nullptr;  // the tab whose page is being renamed
  int32_t pressed_ = -1;
  bool redrawPending_ = false;  // a preview changed since the last flush
  QTimer* previewTimer_ = nullptr;
  bool flushing_ = false;
};
