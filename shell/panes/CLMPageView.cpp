/*
 * Shows a tab for each open map, holding a list with a thumbnail for each page, and turns clicks,
 * keys and drags there into showing, moving and renaming pages. UpdateFromController matches tabs
 * and thumbnails to the documents the hooks report, and Rebuild fills a tab's parallel vectors,
 * where entry i of pages, names, pictures and sources belongs to thumbnail i. Edits call
 * RedrawPages, which arms one timer, and FlushPreviews then copies the changed previews. A tab's
 * current is the page last shown, which can differ from the list's highlight. A single line edit
 * serves all tabs for renaming.
 */
#include "shell/panes/CLMPageView.h"

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "planning/project/CLPProject.h"
#include "shell/panes/CLLImageListControl.h"
#include "shell/panes/CLMPopupMenus.h"
#include "dialogs/panes/LMPaneActions.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CWSXView.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"

namespace {
// Windows virtual-key codes, which the list's key messages carry as their parameter.
constexpr int32_t kVkF2 = 0x71;
constexpr int32_t kVkLeft = 0x25;
constexpr int32_t kVkRight = 0x27;
}  // namespace

CLMPageView::CLMPageView(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("PageView"));
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("PageTabs"));
  tabs_->setDocumentMode(true);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
  rename_ = new QLineEdit(this);
  rename_->setObjectName(QStringLiteral("PageRename"));
  rename_->setAlignment(Qt::AlignHCenter);
  rename_->hide();
  // The filter lets the pane see Enter, Escape and the loss of focus before the line edit does.
  rename_->installEventFilter(this);
  previewTimer_ = new QTimer(this);
  previewTimer_->setObjectName(QStringLiteral("PreviewTimer"));
  previewTimer_->setSingleShot(true);
  previewTimer_->setInterval(kPreviewDelayMs);
  connect(previewTimer_, &QTimer::timeout, this, [this] { FlushPreviews(); });
}

CLMPageView::~CLMPageView() {
  // The hosts are child widgets and are deleted after open_ with its lists, so each list is
  // unhooked from its host first. The items go before the pictures they show.
  for (const auto& tab : open_) {
    tab->list->RemoveListener(this);
    tab->host->GetHostView()->RemoveListener(tab->list.get());
    tab->list->RemoveAllItems();
  }
}

void CLMPageView::resizeEvent(QResizeEvent*) {
  tabs_->setGeometry(0, 0, width(), height());
}

void CLMPageView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Changes made while the pane was hidden are drawn now.
  if (redrawPending_) previewTimer_->start(0);
}

// ---- tabs

CLMPageView::Tab* CLMPageView::TabOf(const CLMDocument* document) const {
  for (const auto& tab : open_) {
    if (tab->document == document) return tab.get();
  }
  return nullptr;
}

// Tabs are matched by their host widget and not by position. The result is null when no tab is
// open, and callers must check for that.
CLMPageView::Tab* CLMPageView::CurrentTab() const {
  QWidget* host = tabs_->currentWidget();
  for (const auto& tab : open_) {
    if (tab->host == host) return tab.get();
  }
  return nullptr;
}

CLMDocument* CLMPageView::CurrentDocument() const {
  Tab* tab = CurrentTab();
  return tab != nullptr ? tab->document : nullptr;
}

CLLImageListControl* CLMPageView::List() const {
  Tab* tab = CurrentTab();
  return tab != nullptr ? tab->list.get() : nullptr;
}

CWSXViewWin* CLMPageView::Host() const {
  Tab* tab = CurrentTab();
  return tab != nullptr ? tab->host : nullptr;
}

CLLImageListControl* CLMPageView::ListOf(const CLMDocument* document) const {
  Tab* tab = TabOf(document);
  return tab != nullptr ? tab->list.get() : nullptr;
}

CWSXViewWin* CLMPageView::HostOf(const CLMDocument* document) const {
  Tab* tab = TabOf(document);
  return tab != nullptr ? tab->host : nullptr;
}

QTabBar* CLMPageView::Tabs() const {
  return tabs_->tabBar();
}

CLMPageView::Tab* CLMPageView::AttachDocument(CLMDocument* document, const QString& title) {
  auto tab = std::make_unique<Tab>();
  tab->document = document;
  tab->host = new CWSXViewWin;
  tab->host->setObjectName(QStringLiteral("PageListHost"));
  tab->list = std::make_unique<CLLImageListControl>();
  CLLImageListControl& list = *tab->list;
  list.SetImageStore(&store_);
  list.hoverHighlight = true;
  list.fitPictures = true;
  list.reorderMarker = true;
  list.ignoreEmptyClicks = true;
  tab->host->GetHostView()->AddListener(&list);
  list.AddListener(this);
  Tab* added = tab.get();
  // The tab enters open_ before addTab, because adding the first tab can emit currentChanged, and
  // OnTabChanged looks the tab up there. The Tab is held by pointer, so its address, which
  // renaming_ and the list pointers rely on, stays the same when the vector grows.
  open_.push_back(std::move(tab));
  tabs_->addTab(added->host, title);
  Rebuild(*added);
  return added;
}

void CLMPageView::DetachDocument(CLMDocument* document) {
  auto at = std::find_if(open_.begin(), open_.end(),
                         [&](const auto& tab) { return tab->document == document; });
  if (at == open_.end()) return;
  Tab& tab = **at;
  // The edit is dropped, not accepted: the document may be closed already, and EndRename(false)
  // returns before it touches the document or its pages.
  if (renaming_ == &tab) EndRename(false);
  // The rename edit is lent to a tab's window; it stays the pane's.
  if (rename_->parentWidget() == tab.host->viewport()) rename_->setParent(this);
  tab.list->RemoveListener(this);
  tab.host->GetHostView()->RemoveListener(tab.list.get());
  tab.list->RemoveAllItems();
  tabs_->removeTab(tabs_->indexOf(tab.host));
  // QTabWidget::removeTab does not delete the page widget, so that is done here. The entry in
  // open_ is erased last because tab refers into it.
  delete tab.host;
  open_.erase(at);
}

void CLMPageView::OnTabChanged(int index) {
  Tab* tab = CurrentTab();
  if (index < 0 || tab == nullptr) return;
  // A press in one map's list must not be completed by a release in another's, which would move a
  // page there.
  pressed_ = -1;
  if (renaming_ != nullptr && renaming_ != tab) EndRename();
  // The page current in that map's list is shown, in its window (else the page it shows).
  const int32_t current = tab->list->GetCurrent() >= 0 ? tab->list->GetCurrent() : tab->current;
  if (current >= 0 && current < static_cast<int32_t>(tab->pages.size()) && hooks_.showPage) {
    hooks_.showPage(tab->document, tab->pages[static_cast<size_t>(current)]);
  }
}

void CLMPageView::UpdateFromController() {
  const auto documents =
      hooks_.documents ? hooks_.documents() : std::vector<std::pair<CLMDocument*, QString>>();
  // Without the blocker, adding, removing or choosing a tab here would run OnTabChanged, and its
  // showPage call would switch pages during a mere refresh.
  const QSignalBlocker quiet(tabs_);
  // The closed documents are gathered first, since DetachDocument erases from open_ and would
  // upset a loop running over it.
  std::vector<CLMDocument*> gone;
  for (const auto& tab : open_) {
    const bool open = std::any_of(documents.begin(), documents.end(),
                                  [&](const auto& d) { return d.first == tab->document; });
    if (!open) gone.push_back(tab->document);
  }
  for (CLMDocument* document : gone) DetachDocument(document);
  for (const auto& [document, title] : documents) {
    Tab* tab = TabOf(document);
    if (tab == nullptr) {
      AttachDocument(document, title);
      continue;
    }
    const int at = tabs_->indexOf(tab->host);
    if (tabs_->tabText(at) != title) tabs_->setTabText(at, title);
    if (PagesChanged(*tab)) {
      Rebuild(*tab);
    } else {
      MarkShownPage(*tab);
    }
  }
  // With no active document no tab is found, and the tab in front stays there.
  if (Tab* active = TabOf(hooks_.active ? hooks_.active() : nullptr)) {
    tabs_->setCurrentWidget(active->host);
  }
}

// Comparing the vectors finds pages added, removed or reordered. Once they are equal, names has an
// entry for each page. The names are kept as copies because a rename leaves the page pointer the
// same.
bool CLMPageView::PagesChanged(const Tab& tab) const {
  const std::vector<ILPProject*> pages = lmpane::Pages(tab.document);
  if (pages != tab.pages) return true;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (ToQString(pages[i]->GetName()) != tab.names[i]) return true;
  }
  return false;
}

// Null for an index out of range, a document without a view manager or a page without a
// controller; Copy draws a blank page for it.
CLMIdeoraViewController* CLMPageView::ControllerOf(const Tab& tab, int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(tab.pages.size())) return nullptr;
  CLMViewManager* views = tab.document != nullptr ? CLMViewManager::Of(*tab.document) : nullptr;
  return views != nullptr
             ? views->GetController(CLMViewManager::PageIdOf(tab.pages[static_cast<size_t>(index)]))
             : nullptr;
}

// Fills the picture and returns what it was made from: the controller and its render count. A
// blank page is returned with the count -1, so FlushPreviews does not take it for a copy of a real
// render.
std::pair<const CLMIdeoraViewController*, int32_t> CLMPageView::Copy(
    TKBMContext& picture, CLMIdeoraViewController* controller, bool renderStale) {
  // A preview to render waits for the next flush: a large page's picture takes long, and a map
  // being opened is shown first.
  if (!renderStale && controller != nullptr && controller->IsPagePreviewStale()) {
    if (picture.IsEmpty()) picture.Create(200, 100);
    picture.Image().fill(Qt::white);
    RedrawPages();
    return {controller, -1};
  }
  const TKBMContext* preview = controller != nullptr ? controller->GetPagePreview() : nullptr;
  if (preview != nullptr && !preview->IsEmpty()) {
    picture.SetFromImage(preview->Image());
    // The count is read after GetPagePreview, so that a render made by that call is included and
    // the next flush does not copy the same picture again.
    return {controller, controller->GetPreviewRenderCount()};
  }
  // A page without a view of its own shows a blank page.
  if (picture.IsEmpty()) picture.Create(200, 100);
  picture.Image().fill(Qt::white);
  return {controller, -1};
}

void CLMPageView::Rebuild(Tab& tab) {
  if (renaming_ == &tab) EndRename(false);
  // The items go before the pictures. The list is given plain pointers to them, and the tab owns
  // the pictures.
  tab.list->RemoveAllItems();
  tab.pictures.clear();
  tab.sources.clear();
  tab.pages = lmpane::Pages(tab.document);
  tab.names.clear();
  for (size_t i = 0; i < tab.pages.size(); ++i) {
    auto picture = std::make_unique<TKBMContext>();
    tab.sources.push_back(Copy(*picture, ControllerOf(tab, static_cast<int32_t>(i)), flushing_));
    tab.names.push_back(ToQString(tab.pages[i]->GetName()));
    tab.list->AddItem(-1, picture.get(), tab.pages[i]->GetName());
    // Moving the unique_ptr leaves the picture at the same address. FlushPreviews later draws into
    // that same object, which is why it needs only a repaint and no new item.
    tab.pictures.push_back(std::move(picture));
  }
  // The list is new and has no highlight, so -1 matches it and lets MarkShownPage set the mark for
  // page 0 as well.
  tab.current = -1;
  MarkShownPage(tab);
  tab.host->viewport()->update();
  // The pictures of a map just opened are rendered in the next pass of the event loop, not
  // after the delay that gathers edits: the window is then at rest as soon as it is painted.
  if (redrawPending_ && !flushing_) previewTimer_->start(0);
}

// Highlights the page the window shows, without calling showPage.
void CLMPageView::MarkShownPage(Tab& tab) {
  ILPProject* shown = hooks_.shownPage ? hooks_.shownPage(tab.document) : nullptr;
  const auto at = std::find(tab.pages.begin(), tab.pages.end(), shown);
  const int32_t index = at == tab.pages.end() ? -1 : static_cast<int32_t>(at - tab.pages.begin());
  // Compares with tab.current and not with the list, so a highlight cleared by a click on empty
  // space is not put back by a refresh. During a rename the highlight must stay, since EndRename
  // takes the page to rename from it; current is left too, so a later call catches up.
  if (index == tab.current || renaming_ == &tab) return;
  SetEnabled(false);
  tab.list->SetCurrent(index);
  SetEnabled(true);
  tab.current = index;
}

// ---- previews

void CLMPageView::RedrawPages() {
  // The previews this flush renders tell the list again; they are copied already.
  if (flushing_) return;
  redrawPending_ = true;
  // A running timer is not restarted, so a steady run of edits cannot put off the redraw for ever.
  if (!previewTimer_->isActive()) previewTimer_->start();
}

void CLMPageView::FlushPreviews() {
  // A flush brought forward leaves the delay for the next edits as it was.
  previewTimer_->setInterval(kPreviewDelayMs);
  if (!isVisible()) return;  // drawn when the pane is shown again
  // While this is set, RedrawPages returns at once, so the flush cannot arm itself again, and a
  // Rebuild reached through UpdateFromController renders stale previews straight away.
  flushing_ = true;
  redrawPending_ = false;
  // Maps closed and pages gone since the last look go first, so that no controller of theirs is
  // asked for a preview.
  UpdateFromController();
  for (const auto& tab : open_) {
    bool changed = false;
    for (size_t i = 0; i < tab->pictures.size(); ++i) {
      CLMIdeoraViewController* controller = ControllerOf(*tab, static_cast<int32_t>(i));
      if (controller == nullptr) continue;
      // These are references into the entry that is overwritten below, so they may be read only
      // before that assignment.
      const auto& [source, renders] = tab->sources[i];
      if (controller == source && !controller->IsPagePreviewStale() &&
          controller->GetPreviewRenderCount() == renders)
        continue;
      // An edit that leaves the page's picture as it was (often, on a large map, where a topic
      // is far below a pixel) leaves the list unpainted.
      const QImage before = tab->pictures[i]->Image();
      tab->sources[i] = Copy(*tab->pictures[i], controller);
      if (tab->pictures[i]->Image() != before) changed = true;
    }
    if (changed) tab->host->viewport()->update();
  }
  flushing_ = false;
}

// Copies every page's preview without the checks of FlushPreviews, and does so even when the pane
// is hidden.
void CLMPageView::RefreshPreviews() {
  for (const auto& tab : open_) {
    for (size_t i = 0; i < tab->pictures.size(); ++i) {
      tab->sources[i] = Copy(*tab->pictures[i], ControllerOf(*tab, static_cast<int32_t>(i)));
    }
    tab->host->viewport()->update();
  }
}

// ---- pages

int32_t CLMPageView::IndexOfPage(const ILPProject* page) const {
  Tab* tab = CurrentTab();
  if (tab == nullptr) return -1;
  const auto at = std::find(tab->pages.begin(), tab->pages.end(), page);
  return at == tab->pages.end() ? -1 : static_cast<int32_t>(at - tab->pages.begin());
}

bool CLMPageView::IsPageOpen(int32_t index) const {
  Tab* tab = CurrentTab();
  if (tab == nullptr || index < 0 || index >= static_cast<int32_t>(tab->pages.size())) return false;
  // Without the hook no page counts as open, so kMayDrag is answered with 0.
  return hooks_.isPageOpen &&
         hooks_.isPageOpen(tab->document, tab->pages[static_cast<size_t>(index)]);
}

// Highlights a page and has its window show it. An index past the end does nothing. The highlight
// is set with the pane not listening, since showPage is called here directly.
void CLMPageView::SelectPage(int32_t index) {
  Tab* tab = CurrentTab();
  if (tab == nullptr || index >= static_cast<int32_t>(tab->pages.size())) return;
  if (index < 0) {
    // Empty space: no thumbnail is current; the page shown stays shown.
    SetEnabled(false);
    tab->list->SetCurrent(-1);
    SetEnabled(true);
    return;
  }
  if (tab->list->GetCurrent() != index) {
    SetEnabled(false);
    tab->list->SetCurrent(index);
    SetEnabled(true);
  }
  // Set before the hook, so that a refresh started by showPage finds the page already current.
  tab->current = index;
  if (hooks_.showPage) hooks_.showPage(tab->document, tab->pages[static_cast<size_t>(index)]);
}

// A refused move changes nothing. After a move Rebuild would highlight the page shown, so
// SelectPage(to) then chooses the moved page at its new place.
bool CLMPageView::MovePage(int32_t from, int32_t to) {
  Tab* tab = CurrentTab();
  if (tab == nullptr || !lmpane::MovePage(tab->document, from, to)) return false;
  Rebuild(*tab);
  SelectPage(to);
  return true;
}

void CLMPageView::BeginRename() {
  EndRename();
  Tab* tab = CurrentTab();
  if (tab == nullptr) return;
  const int32_t index = tab->list->GetCurrent();
  if (index < 0 || index >= static_cast<int32_t>(tab->pages.size())) return;
  SXRectD r = tab->list->GetCaptionRect(index);
  // The caption's rectangle is in the list's scrolled coordinates, while the edit is placed in the
  // viewport, so it is converted first.
  tab->list->DocToViewRect(r);
  // setParent hides a widget, so show must be called again below. The viewport is the parent so
  // that the edit lies over the caption.
  rename_->setParent(tab->host->viewport());
  rename_->setGeometry(static_cast<int>(r.left) + 1, static_cast<int>(r.top),
                       static_cast<int>(r.right - r.left),
                       std::max(static_cast<int>(r.bottom - r.top), rename_->sizeHint().height()));
  rename_->setText(tab->names[static_cast<size_t>(index)]);
  rename_->selectAll();
  renaming_ = tab;
  rename_->show();
  rename_->raise();
  rename_->setFocus();
}

void CLMPageView::EndRename(bool accept) {
  Tab* tab = renaming_;
  if (tab == nullptr) return;
  // Cleared before hide, because hiding the focused edit can send FocusOut, and the event filter
  // would then call EndRename(true). That nested call finds nothing to rename, which also keeps
  // Escape from accepting the text.
  renaming_ = nullptr;
  rename_->hide();
  const int32_t index = tab->list->GetCurrent();
  if (!accept || index < 0 || index >= static_cast<int32_t>(tab->pages.size())) return;
  // The page may have gone meanwhile (an undo); then nothing is renamed.
  ILPProject* page = tab->pages[static_cast<size_t>(index)];
  const std::vector<ILPProject*> pages = lmpane::Pages(tab->document);
  // Only pointers are compared, so a page that no longer exists is not touched.
  if (std::find(pages.begin(), pages.end(), page) == pages.end()) return;
  lmpane::RenamePage(tab->document, page, FromQString(rename_->text()));
  Rebuild(*tab);
}

bool CLMPageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rename_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape) {
        EndRename(false);
        // Returning true keeps the key from the line edit. FocusOut falls through to the default,
        // so the edit still handles it.
        return true;
      }
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EndRename(true);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      EndRename(true);
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool CLMPageView::HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  auto* m = SXCastTo<CSXImageListNotificationMessage>(notification);
  Tab* tab = CurrentTab();
  if (m == nullptr || tab == nullptr || sender != tab->list.get()) return false;
  using M = CSXImageListNotificationMessage;
  // Pages added or removed since the last look (an undo, another window): the thumbnails are
  // brought up to date first, and this event is dropped.
  if (m->GetId() != M::kHoverItem && m->GetId() != M::kHoverNone &&
      lmpane::Pages(tab->document) != tab->pages) {
    QTimer::singleShot(0, this, [this] { UpdateFromController(); });
    // The item number in the question refers to the old thumbnails, so the drag is refused.
    if (m->GetId() == M::kMayDrag) m->SetParam(0);
    return false;
  }
  // The parameter is a thumbnail for mouse events but a key code for key events. The value differs
  // too: a pointer to a point for kButtonUp, the modifiers for kKeyDown, a thumbnail for kMayDrag.
  const int32_t index = m->GetParam();
  switch (m->GetId()) {
    case M::kDoubleClick:
      if (renaming_ != nullptr) {
        EndRename();
      } else {
        BeginRename();
      }
      break;
    case M::kButtonDown:
      EndRename();
      SelectPage(index);
      // A press on empty space stores -1, and the release that follows is then ignored.
      pressed_ = index;
      break;
    case M::kButtonUp: {
      if (pressed_ < 0) break;
      const int32_t from = pressed_;
      pressed_ = -1;
      // Pressed on 0 and released on 2 moves page 0 to place 2. Released on the page it was
      // pressed on, it begins a rename if the point lies in the caption; the 1e-8 lets rounding at
      // the edges pass. Released outside the thumbnails, it does nothing.
      if (index >= 0 && index != from) {
        MovePage(from, index);
      } else if (index >= 0 && index == tab->list->GetCurrent()) {
        const SXRectD caption = tab->list->GetCaptionRect(index);
        const auto* p = reinterpret_cast<const SXPointD*>(m->GetValue());
        if (p != nullptr && p->x >= caption.left - 1e-8 && p->x <= caption.right + 1e-8 &&
            p->y >= caption.top - 1e-8 && p->y <= caption.bottom + 1e-8) {
          BeginRename();
        }
      }
      break;
    }
    case M::kRightDown:
      EndRename();
      // A right click on empty space keeps the highlight, unlike a left one, but kRightUp still
      // opens the menu.
      if (index != -1) SelectPage(index);
      break;
    case M::kRightUp:
      if (CWLPPopupMenuController* menus = GetPopupMenuController()) {
        menus->ShowPopupMenu(kPopupKind);
      }
      break;
    case M::kKeyDown: {
      // The list has moved its highlight already; the page that was current moves.
      const int32_t current = tab->current;
      // Bit 2 is Ctrl. With 5 pages and page 4 current, Ctrl+Right finds no place 5, so the else
      // branch puts the list's highlight back on page 4; Ctrl with another key ends there too.
      // Without Ctrl the highlight moves alone, and no page is shown.
      if ((m->GetValue() & 2) != 0 && current >= 0) {
        if (index == kVkLeft && current > 0) {
          MovePage(current, current - 1);
        } else if (index == kVkRight && current + 1 < static_cast<int32_t>(tab->pages.size())) {
          MovePage(current, current + 1);
        } else {
          SetEnabled(false);
          tab->list->SetCurrent(current);
          SetEnabled(true);
        }
      }
      break;
    }
    case M::kKeyUp:
      if (index == kVkF2) BeginRename();
      break;
    case M::kMayDrag:
      // Only a page shown in a window leaves the list (as its picture).
      m->SetParam(IsPageOpen(static_cast<int32_t>(m->GetValue())) ? 1 : 0);
      break;
    default:
      break;
  }
  return false;
}
