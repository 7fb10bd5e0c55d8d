#include "shell/panes/CLMPageView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/views/CLMViewManager.h"
#include "planning/project/CLPProject.h"
#include "shell/panes/CLLImageListControl.h"
#include "shell/panes/LMPaneActions.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"

namespace {
constexpr int32_t kVkF2 = 0x71;
constexpr int32_t kVkLeft = 0x25;
constexpr int32_t kVkRight = 0x27;
}  // namespace

CLMPageView::CLMPageView(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("PageView"));
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("PageTabs"));
  tabs_->setDocumentMode(true);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(tabDocuments_.size())) return;
    if (tabDocuments_[static_cast<size_t>(index)] == document_) return;
    document_ = tabDocuments_[static_cast<size_t>(index)];
    pressed_ = -1;
    Rebuild();
  });
  host_ = new CWSXViewWin(this);
  host_->setObjectName(QStringLiteral("PageListHost"));
  list_ = std::make_unique<CLLImageListControl>();
  list_->SetImageStore(&store_);
  list_->hoverHighlight = true;
  list_->fitPictures = true;
  list_->reorderMarker = true;
  list_->ignoreEmptyClicks = true;
  host_->GetHostView()->AddListener(list_.get());
  list_->AddListener(this);
  rename_ = new QLineEdit(host_->viewport());
  rename_->setObjectName(QStringLiteral("PageRename"));
  rename_->setAlignment(Qt::AlignHCenter);
  rename_->hide();
  rename_->installEventFilter(this);
}

CLMPageView::~CLMPageView() {
  list_->RemoveListener(this);
  host_->GetHostView()->RemoveListener(list_.get());
  list_->RemoveAllItems();
}

void CLMPageView::resizeEvent(QResizeEvent*) {
  const int h = tabs_->sizeHint().height();
  tabs_->setGeometry(0, 0, width(), h);
  host_->setGeometry(0, h, width(), std::max(0, height() - h));
  list_->UpdateExtent();
}

std::unique_ptr<TKBMContext> CLMPageView::Preview(ILPProject* page) {
  auto picture = std::make_unique<TKBMContext>();
  if (picture->Create(list_->pictureWidth, list_->pictureHeight)) Render(*picture, page);
  return picture;
}

void CLMPageView::Render(TKBMContext& picture, ILPProject* page) {
  picture.Image().fill(Qt::white);
  CLMViewManager* views = document_ != nullptr ? CLMViewManager::Of(*document_) : nullptr;
  CLMIdeoraDrawManager* map =
      views != nullptr ? views->GetDrawManager(CLMViewManager::PageIdOf(page)) : nullptr;
  if (map != nullptr) {
    map->DrawToBitmap(picture, SXRectD(4, 4, 4, 4), false, nullptr, nullptr, nullptr, 0);
  }
}

void CLMPageView::RefreshPreviews() {
  for (size_t i = 0; i < previews_.size() && i < pages_.size(); ++i) {
    if (!previews_[i]->IsEmpty()) Render(*previews_[i], pages_[i]);
  }
  host_->viewport()->update();
}

void CLMPageView::Rebuild() {
  EndRename(false);
  list_->RemoveAllItems();
  store_.Clear();
  previews_.clear();
  pages_ = lmpane::Pages(document_);
  names_.clear();
  for (ILPProject* page : pages_) {
    previews_.push_back(Preview(page));
    names_.push_back(ToQString(page->GetName()));
    list_->AddItem(-1, previews_.back().get(), page->GetName());
  }
  current_ = -1;
  ILPProject* shown = hooks_.shownPage && document_ ? hooks_.shownPage(document_) : nullptr;
  const int32_t index = IndexOfPage(shown);
  SetEnabled(false);
  list_->SetCurrent(index);
  SetEnabled(true);
  current_ = index;
  host_->viewport()->update();
}

void CLMPageView::UpdateFromController(bool previews) {
  const auto documents =
      hooks_.documents ? hooks_.documents() : std::vector<std::pair<CLMDocument*, QString>>();
  std::vector<CLMDocument*> ids;
  for (const auto& [doc, title] : documents) ids.push_back(doc);
  if (ids != tabDocuments_) {
    const QSignalBlocker quiet(tabs_);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    for (const auto& [doc, title] : documents) tabs_->addTab(title);
    tabDocuments_ = ids;
  }
  CLMDocument* active = hooks_.active ? hooks_.active() : nullptr;
  const auto at = std::find(tabDocuments_.begin(), tabDocuments_.end(), active);
  if (at != tabDocuments_.end()) {
    const QSignalBlocker quiet(tabs_);
    tabs_->setCurrentIndex(static_cast<int>(at - tabDocuments_.begin()));
  }
  bool changed = active != document_ || previews;
  document_ = active;
  if (!changed) {
    const std::vector<ILPProject*> pages = lmpane::Pages(document_);
    changed = pages != pages_;
    for (size_t i = 0; !changed && i < pages.size(); ++i) {
      changed = ToQString(pages[i]->GetName()) != names_[i];
    }
  }
  if (changed) {
    Rebuild();
    return;
  }
  ILPProject* shown = hooks_.shownPage && document_ ? hooks_.shownPage(document_) : nullptr;
  const int32_t index = IndexOfPage(shown);
  if (index != current_ && !rename_->isVisible()) {
    SetEnabled(false);
    list_->SetCurrent(index);
    SetEnabled(true);
    current_ = index;
  }
}

int32_t CLMPageView::IndexOfPage(const ILPProject* page) const {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] == page) return static_cast<int32_t>(i);
  }
  return -1;
}

void CLMPageView::SelectPage(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(pages_.size())) return;
  if (list_->GetCurrent() != index) {
    SetEnabled(false);
    list_->SetCurrent(index);
    SetEnabled(true);
  }
  current_ = index;
  if (hooks_.showPage) hooks_.showPage(document_, pages_[static_cast<size_t>(index)]);
}

bool CLMPageView::MovePage(int32_t from, int32_t to) {
  if (!lmpane::MovePage(document_, from, to)) return false;
  Rebuild();
  SelectPage(to);
  return true;
}

void CLMPageView::BeginRename() {
  EndRename();
  const int32_t index = list_->GetCurrent();
  if (index < 0 || index >= static_cast<int32_t>(pages_.size())) return;
  SXRectD r = list_->GetCaptionRect(index);
  list_->DocToViewRect(r);
  rename_->setGeometry(static_cast<int>(r.left) + 1, static_cast<int>(r.top),
                       static_cast<int>(r.right - r.left),
                       std::max(static_cast<int>(r.bottom - r.top), rename_->sizeHint().height()));
  rename_->setText(names_[static_cast<size_t>(index)]);
  rename_->selectAll();
  rename_->show();
  rename_->raise();
  rename_->setFocus();
}

void CLMPageView::EndRename(bool accept) {
  if (!rename_->isVisible()) return;
  rename_->hide();
  const int32_t index = list_->GetCurrent();
  if (!accept || index < 0 || index >= static_cast<int32_t>(pages_.size())) return;
  lmpane::RenamePage(document_, pages_[static_cast<size_t>(index)], FromQString(rename_->text()));
  Rebuild();
}

bool CLMPageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rename_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape) {
        EndRename(false);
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
  if (m == nullptr || sender != list_.get()) return false;
  using M = CSXImageListNotificationMessage;
  const int32_t index = m->GetParam();
  switch (m->GetId()) {
    case M::kDoubleClick:
      if (rename_->isVisible()) {
        EndRename();
      } else {
        BeginRename();
      }
      break;
    case M::kButtonDown:
      EndRename();
      SelectPage(index);
      pressed_ = index;
      break;
    case M::kButtonUp: {
      if (pressed_ < 0) break;
      const int32_t from = pressed_;
      pressed_ = -1;
      if (index >= 0 && index != from) {
        MovePage(from, index);
      } else if (index >= 0 && index == list_->GetCurrent()) {
        const SXRectD caption = list_->GetCaptionRect(index);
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
      if (index != -1) SelectPage(index);
      break;
    case M::kKeyDown:
      // The list has moved its highlight already; the page that was current moves.
      if ((m->GetValue() & 2) != 0 && current_ >= 0) {
        if (index == kVkLeft && current_ > 0) {
          MovePage(current_, current_ - 1);
        } else if (index == kVkRight && current_ + 1 < static_cast<int32_t>(pages_.size())) {
          MovePage(current_, current_ + 1);
        } else {
          SetEnabled(false);
          list_->SetCurrent(current_);
          SetEnabled(true);
        }
      }
      break;
    case M::kKeyUp:
      if (index == kVkF2) BeginRename();
      break;
    case M::kMayDrag:
      // Pages move inside the list only.
      m->SetParam(0);
      break;
    default:
      break;
  }
  return false;
}
