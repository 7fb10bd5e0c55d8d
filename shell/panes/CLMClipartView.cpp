/*
 * Shows pictures from the clipart manager as thumbnails and puts the chosen one on the selected
 * topics or on the map. SetMode, ChooseCategory and BrowseTo all end in Fill, which refills the
 * list, its picture store and the places_ table together, then marks the picture the first
 * selected topic carries. List events come back through HandleNotification, where GlobalIndexOf
 * turns a thumbnail into a global picture index by way of places_. A category not yet in memory is
 * requested and shown empty, and its load notification runs Fill again. Marks set by the pane
 * itself are made with its listener side switched off, so they are not taken for clicks.
 */
#include "shell/panes/CLMClipartView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QToolBar>

#include "dialogs/panes/CLMPaneDlgControllers.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "shell/app/CLMApplication.h"
#include "shell/panes/CLLImageListControl.h"
#include "shell/panes/CLMPopupMenus.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"

// The manager pointer may be null when there is no application; Fill, BrowseTo and GlobalIndexOf
// then return early and the pane stays empty. The last call, SetMode, lays out and fills, so the
// widgets, the list and the restored category must all exist before it.
CLMClipartView::CLMClipartView(CLMApplication* application, LMControllerSource source,
                               QWidget* parent)
    : QWidget(parent),
      application_(application),
      clipart_(application != nullptr ? &application->GetClipartManager() : nullptr),
      source_(std::move(source)) {
  setObjectName(QStringLiteral("ClipartView"));
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName(QStringLiteral("ClipartModeBar"));
  auto* group = new QActionGroup(this);
  clipartAction_ = toolbar_->addAction(QStringLiteral("Clipart"));
  clipartAction_->setToolTip(QStringLiteral("Switch to clipart view"));
  picturesAction_ = toolbar_->addAction(QStringLiteral("My Pictures"));
  picturesAction_->setToolTip(QStringLiteral("Switch to pictures view"));
  for (QAction* a : {clipartAction_, picturesAction_}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  // QAction::triggered fires for a user's choice but not for setChecked, so SetMode can set the
  // check marks without calling itself again.
  connect(clipartAction_, &QAction::triggered, this, [this] { SetMode(kClipartMode); });
  connect(picturesAction_, &QAction::triggered, this, [this] { SetMode(kPicturesMode); });
  host_ = new CWSXViewWin(this);
  host_->setObjectName(QStringLiteral("ClipartListHost"));
  list_ = std::make_unique<CLLImageListControl>();
  list_->SetImageStore(&store_);
  list_->orientation = 1;
  list_->SetPictureSize(48, 48);
  list_->leftMargin = list_->topMargin = 0;
  list_->horizontalInset = list_->verticalInset = 2;
  list_->horizontalSpacing = list_->verticalSpacing = 0;
  list_->showCaptions = false;
  list_->hoverHighlight = true;
  // Events pass along a chain: the host's view tells the list, and the list tells this pane. The
  // destructor undoes both links.
  host_->GetHostView()->AddListener(list_.get());
  list_->AddListener(this);
  categoryBox_ = new QComboBox(this);
  categoryBox_->setObjectName(QStringLiteral("CategoryBox"));
  if (clipart_ != nullptr) {
    std::vector<SXString> names;
    clipart_->GetCategoryNames(names);
    for (const SXString& name : names) categoryBox_->addItem(ToQString(name));
    clipart_->AddListener(this);
  }
  // The collection shown last comes back; each one chosen is kept by the controller.
  auto* pane = CSXDialogFactory::Instance().GetControllerAs<CLMClipartViewDlgController>(
      lmdlg::kClipartView);
  // The stored number is an index into the box, so it is checked against the present count: with 5
  // categories a stored 5 is ignored and the first stays chosen. Setting the index in code does
  // not emit activated, so restoring neither stores the value again nor fills the list early.
  if (pane != nullptr && pane->Data() != nullptr) {
    const int stored = pane->Data()->collection.GetValue();
    if (stored >= 0 && stored < categoryBox_->count()) categoryBox_->setCurrentIndex(stored);
  }
  connect(categoryBox_, &QComboBox::activated, this, [this](int index) {
    // The controller is looked up at each choice instead of being captured, so the handler copes
    // with there being none.
    if (auto* c = CSXDialogFactory::Instance().GetControllerAs<CLMClipartViewDlgController>(
            lmdlg::kClipartView);
        c != nullptr && c->Data() != nullptr) {
      c->Data()->collection.SetValue(index);
    }
    ChooseCategory(categoryBox_->currentText());
  });
  browse_ = new QPushButton(QStringLiteral("Browse..."), this);
  browse_->setObjectName(QStringLiteral("BrowseButton"));
  browse_->resize(80, 25);
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Select Your Directory:"), picturesFolder_);
    if (!folder.isEmpty()) BrowseTo(folder);
  });
  SetMode(kClipartMode);
}

// Gives the dialog controller the selection to act on and returns it, or null when none is
// registered. Callers then fall back to the lmpane functions directly.
CLMClipartViewDlgController* CLMClipartView::Pane(CLMIdeoraViewController* controller,
                                                  const std::vector<ILMBranchPos*>& topics) {
  auto* pane = CSXDialogFactory::Instance().GetControllerAs<CLMClipartViewDlgController>(
      lmdlg::kClipartView);
  // The pane acts on the page it shows, whichever view told the controller last.
  if (pane != nullptr) pane->SetSelection(controller, topics);
  return pane;
}

// The listeners must come off here: list_ is a member and is destroyed before the base class
// deletes the child widget host_, whose view would otherwise keep a pointer to a list that is
// gone. store_ is declared before list_ and so outlives it.
CLMClipartView::~CLMClipartView() {
  if (clipart_ != nullptr) clipart_->RemoveListener(this);
  list_->RemoveListener(this);
  host_->GetHostView()->RemoveListener(list_.get());
}

// Pictures mode has no category and gives an empty name. Fill compares this result with
// categoryShown_ to tell whether the list is still current.
QString CLMClipartView::Category() const {
  return mode_ == kClipartMode ? categoryBox_->currentText() : QString();
}

// Stacks the toolbar, then the category box in clipart mode or the browse button along the bottom
// in pictures mode, and gives the list what is left. UpdateExtent comes last because the list's
// grid depends on the host's new size.
void CLMClipartView::Layout() {
  const int w = width();
  int top = toolbar_->sizeHint().height();
  toolbar_->setGeometry(0, 0, w, top);
  int bottom = height();
  if (mode_ == kClipartMode) {
    const int h = categoryBox_->sizeHint().height();
    categoryBox_->setGeometry(0, top, w, h);
    top += h;
  } else {
    // With a pane 300 high and the button 25 high, the button sits at 272 to 297 and the list ends
    // at 269, which leaves 3 pixels above and below the button.
    browse_->move(2, height() - browse_->height() - 3);
    bottom -= browse_->height() + 6;
  }
  // In a very low pane the bars can take more than the whole height, so the list's height is held
  // at zero or more.
  host_->setGeometry(0, top, w, std::max(0, bottom - top));
  list_->UpdateExtent();
}

void CLMClipartView::resizeEvent(QResizeEvent*) {
  Layout();
}

// A value other than kPicturesMode counts as clipart mode, so mode_ holds one of the two. The
// layout follows the visibility changes because each mode reserves room for a different control.
void CLMClipartView::SetMode(int32_t mode) {
  mode_ = mode == kPicturesMode ? kPicturesMode : kClipartMode;
  clipartAction_->setChecked(mode_ == kClipartMode);
  picturesAction_->setChecked(mode_ == kPicturesMode);
  categoryBox_->setVisible(mode_ == kClipartMode);
  browse_->setVisible(mode_ == kPicturesMode);
  Layout();
  Fill();
}

// When the box has another text it is changed first, because Fill takes the category from the box
// and not from the argument. A name the box does not hold leaves its choice as it was.
void CLMClipartView::ChooseCategory(const QString& name) {
  if (categoryBox_->currentText() != name) categoryBox_->setCurrentText(name);
  Fill();
}

// The folder is read even in clipart mode; its pictures then appear at the next switch to pictures
// mode.
void CLMClipartView::BrowseTo(const QString& folder) {
  if (clipart_ == nullptr) return;
  picturesFolder_ = folder;
  clipart_->ReloadMyPictures(FromQString(folder));
  modeShown_ = -1;  // the next fill reads the folder again
  Fill();
}

void CLMClipartView::Fill() {
  if (clipart_ == nullptr) return;
  const QString category = Category();
  const SXString name = FromQString(category);
  const bool loaded = mode_ == kPicturesMode || clipart_->IsCategoryLoaded(name);
  const bool same = mode_ == modeShown_ && category == categoryShown_;
  // Refills when the mode or category changed, or when the category shown empty has since been
  // loaded. First showing: not the same, so the load is requested and categoryLoadedShown_ becomes
  // false. Load notification: the same but now loaded, so the pictures are copied. A further call
  // finds nothing new and only refreshes the mark.
  if (!same || (loaded && !categoryLoadedShown_)) {
    // The items name their pictures by id in store_, so they go before the store is emptied.
    // places_ is cleared with them, since entry n must describe thumbnail n.
    list_->RemoveAllItems();
    store_.Clear();
    places_.clear();
    if (mode_ == kPicturesMode) {
      clipart_->CopyMyPictures(&store_, &places_);
    } else if (loaded) {
      clipart_->CopyCategoryPictures(name, &store_, &places_);
    } else if (!clipart_->IsCategoryLoading(name)) {
      // Shown empty until the worker's notification for this category comes.
      clipart_->RequestCategoryLoad(name);
    }
    list_->SetItems(&store_);
    modeShown_ = mode_;
    categoryShown_ = category;
    categoryLoadedShown_ = loaded;
  }
  ShowPictureOfSelection();
  host_->viewport()->update();
}

// Marks the thumbnail of the first selected topic's picture, or none if that topic has no picture
// or its picture is not in the category shown.
void CLMClipartView::ShowPictureOfSelection() {
  CLMIdeoraViewController* controller = source_ ? source_() : nullptr;
  const std::vector<ILMBranchPos*> topics = lmpane::SelectedTopics(controller);
  shownTopics_ = topics;
  // This is the listener switch, not the widget's setEnabled. Without it SetCurrent could come
  // back as kCurrentChanged and put the picture on every selected topic.
  SetEnabled(false);
  list_->ClearSelection();
  ILMBranch* branch = topics.empty() ? nullptr : topics.front()->GetBranch();
  const int32_t index = branch ? branch->GetPictureId() : -1;
  int32_t place = -1;
  // categoryLoadedShown_ is set only in Fill, past its null check, so it also guards clipart_
  // here.
  if (index >= 0 && categoryLoadedShown_ &&
      clipart_->GetLocalIndex(index, FromQString(Category()), place)) {
    for (size_t t = 0; t < places_.size(); ++t) {
      if (places_[t] == place) list_->SetCurrent(static_cast<int32_t>(t));
    }
  }
  SetEnabled(true);
}

void CLMClipartView::UpdateFromController() {
  CLMIdeoraViewController* controller = source_ ? source_() : nullptr;
  // The topics are compared by pointer and are not followed, so old entries of shownTopics_ may
  // belong to topics that no longer exist.
  if (lmpane::SelectedTopics(controller) != shownTopics_) {
    ShowPictureOfSelection();
    host_->viewport()->update();
  }
}

// Goes from thumbnail to place through places_, and from place to global index through the
// manager. A click on empty space arrives as -1 and gives -1, as does a missing manager, so a
// result of 0 or more also tells the callers that clipart_ is set.
int32_t CLMClipartView::GlobalIndexOf(int32_t thumbnail) {
  if (clipart_ == nullptr || thumbnail < 0 || thumbnail >= static_cast<int32_t>(places_.size())) {
    return -1;
  }
  const SXString name = FromQString(Category());
  if (mode_ == kClipartMode && !clipart_->IsCategoryLoaded(name)) return -1;
  return clipart_->GetGlobalIndex(places_[static_cast<size_t>(thumbnail)], name);
}

void CLMClipartView::OnContextMenu(int32_t thumbnail) {
  CWLPPopupMenuController* menus = GetPopupMenuController();
  if (menus == nullptr || thumbnail < 0 || clipart_ == nullptr) return;
  const SXString category = FromQString(Category());
  if (mode_ == kClipartMode && !clipart_->IsCategoryLoaded(category) &&
      !clipart_->IsCategoryLoading(category)) {
    clipart_->RequestCategoryLoad(category);
  }
  // The menu's commands run through the document window while it shows and read the picture
  // from here; with a topic selected the menu starts with "Add to Topic".
  CLMIdeoraViewController* controller = source_ ? source_() : nullptr;
  // Set only around the call that shows the menu, so MenuPicture() gives -1 at other times.
  menuPicture_ = GlobalIndexOf(thumbnail);
  menus->ShowPopupMenu(lmpane::SelectedTopics(controller).empty() ? 22 : 23);
  menuPicture_ = -1;
}

bool CLMClipartView::HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  if (auto* loaded = SXCastTo<CLMClipartLoadNotificationMessage>(notification)) {
    // Delivered on the user-interface thread; only the category shown matters.
    if (mode_ == kClipartMode &&
        loaded->GetCategory() == FromQString(categoryBox_->currentText())) {
      // Layout follows Fill because it ends in UpdateExtent, which fits the scrollable area to the
      // thumbnails just added.
      Fill();
      Layout();
    }
    return false;
  }
  auto* m = SXCastTo<CSXImageListNotificationMessage>(notification);
  if (m == nullptr || sender != list_.get()) return false;
  using M = CSXImageListNotificationMessage;
  CLMIdeoraViewController* controller = source_ ? source_() : nullptr;
  switch (m->GetId()) {
    case M::kButtonDown:
      // Kept for the drag question, which is answered from the thumbnail the press began on.
      pressed_ = m->GetParam();
      break;
    case M::kDoubleClick: {
      // With no topic selected the picture goes on the map by itself.
      const int32_t index = GlobalIndexOf(m->GetParam());
      const std::vector<ILMBranchPos*> topics = lmpane::SelectedTopics(controller);
      if (index < 0) break;
      if (auto* pane = Pane(controller, topics)) {
        if (topics.empty()) {
          pane->InsertAsPicture(clipart_->GetImage(index));
        } else {
          pane->ApplyToSelection(index);
        }
      } else if (topics.empty()) {
        lmpane::InsertPicture(controller, clipart_->GetImage(index));
      } else {
        lmpane::SetPicture(controller, topics, index);
      }
      break;
    }
    case M::kCurrentChanged: {
      const int32_t index = GlobalIndexOf(m->GetParam());
      const std::vector<ILMBranchPos*> topics = lmpane::SelectedTopics(controller);
      if (index < 0) break;
      if (auto* pane = Pane(controller, topics)) {
        pane->ApplyToSelection(index);
      } else {
        lmpane::SetPicture(controller, topics, index);
      }
      break;
    }
    case M::kRightUp:
      OnContextMenu(m->GetParam());
      break;
    case M::kKeyDown:
      // Ctrl with a key belongs to the window's commands.
      return (m->GetValue() & 2) != 0;
    // The answer is written into the message: the global index as parameter and the clipboard
    // format as value. When the pressed place has no picture they are -1 and 0.
    case M::kDragRequest: {
      const int32_t index = GlobalIndexOf(pressed_);
      m->SetParam(index);
      m->SetValue(index >= 0 ? GetClipboardFormatManager()->RegisterFormat(kDragFormat) : 0);
      break;
    }
    default:
      break;
  }
  return false;
}
