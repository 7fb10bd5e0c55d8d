/*
 * Shows one set of symbols as a grid of thumbnails, with those common to the selected topics
 * marked. FillSymbols keeps the thumbnail index equal to the symbol number, so marks, clicks,
 * tooltips and drags use the index without a table. A click reaches HandleNotification, which
 * toggles the symbol on the topics and then has UpdateFromController set the marks again from what
 * the topics carry. The last symbols and topics shown are remembered so that repeated updates
 * leave the list alone, and code that changes the list or its marks must reset them.
 */
#include "shell/panes/CLMIconView.h"

#include <QComboBox>
#include <map>

#include "dialogs/panes/CLMPaneDlgControllers.h"
#include "document/symbols/CLMQSymbolLibrary.h"
#include "shell/app/CLMApplication.h"
#include "framework/strings/CSXStringManager.h"
#include "shell/panes/CLLImageListControl.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/CWSXToolTipController.h"
#include "view/platform/CWSXViewWin.h"

// The thumbnails are filled through FillSymbols and not ChooseSet, so building the pane neither
// writes the preference nor calls onSetChanged.
CLMIconView::CLMIconView(CLMApplication* application, LMControllerSource source, QWidget* parent)
    : QWidget(parent), application_(application), source_(std::move(source)) {
  setObjectName(QStringLiteral("IconView"));
  host_ = new CWSXViewWin(this);
  host_->setObjectName(QStringLiteral("SymbolListHost"));
  list_ = std::make_unique<CLLImageListControl>();
  list_->orientation = 1;
  list_->SetPictureSize(20, 20);
  list_->leftMargin = list_->topMargin = 1;
  list_->horizontalInset = list_->verticalInset = 2;
  list_->horizontalSpacing = list_->verticalSpacing = 0;
  // Topics can have several symbols in common, so more than one thumbnail must be able to carry a
  // mark.
  list_->multipleSelection = true;
  list_->showCaptions = false;
  list_->hoverHighlight = true;
  list_->SetImageStore(&store_);
  host_->GetHostView()->AddListener(list_.get());
  list_->AddListener(this);
  setBox_ = new QComboBox(this);
  setBox_->setObjectName(QStringLiteral("SymbolSetBox"));
  setBox_->addItem(QStringLiteral("Modern"));
  setBox_->addItem(QStringLiteral("Classic"));
  connect(setBox_, &QComboBox::activated, this, [this](int index) { ChooseSet(index); });
  const int32_t set = application_ != nullptr ? application_->qSymbolSetStyle : 0;
  setBox_->setCurrentIndex(set == CLMQSymbolLibrary::kSetClassic ? 1 : 0);
  FillSymbols(setBox_->currentIndex());
}

// Symbol 3 is named by text 453. A number outside the library's range gives an empty name instead
// of some unrelated text.
SXString CLMIconView::SymbolName(int32_t symbol) {
  if (symbol < 0 || symbol >= CLMQSymbolLibrary::kSymbolCount) return {};
  return SXLoadText(kFirstNameText + symbol);
}

CLMIconView::~CLMIconView() {
  // The tooltip is registered under the list's address, so it is taken away while the list still
  // exists.
  if (ISXToolTipController* tips = GetToolTipController(); tips != nullptr && list_) {
    tips->RemoveToolTip(list_.get());
  }
  if (list_) {
    list_->RemoveListener(this);
    host_->GetHostView()->RemoveListener(list_.get());
  }
}

void CLMIconView::resizeEvent(QResizeEvent*) {
  const int h = setBox_->sizeHint().height();
  setBox_->setGeometry(0, 0, width(), h);
  // The list gets the height below the set box, never less than zero, and UpdateExtent then
  // recomputes its grid for the new size.
  host_->setGeometry(0, h, width(), std::max(0, height() - h));
  list_->UpdateExtent();
  host_->viewport()->update();
}

// Does nothing when the set is already loaded. Otherwise the items are removed before the store
// that holds their pictures is emptied.
void CLMIconView::FillSymbols(int32_t set) {
  if (application_ == nullptr || set == loadedSet_) return;
  CLMQSymbolLibrary& library = application_->GetSymbolLibrary();
  list_->RemoveAllItems();
  store_.Clear();
  // One thumbnail per symbol, so that a thumbnail's index is its symbol's number. The set
  // ends at the first symbol without a picture of its own (the library shows another there).
  const std::map<int32_t, int32_t> ids = library.GetSetIds(set);
  auto idOf = [&](int32_t symbol) {
    auto it = ids.find(symbol);
    return it == ids.end() ? -1 : it->second;
  };
  for (int32_t symbol = 0; symbol < CLMQSymbolLibrary::kSymbolCount; ++symbol) {
    const int32_t id = idOf(symbol);
    // With ids 40, 41, 42, 40 for symbols 0 to 3, thumbnails 0 to 2 are added and symbol 3 ends
    // the set, as it shows symbol 0's picture. The loop breaks and does not skip, because a
    // skipped symbol would shift later thumbnails away from their numbers.
    if (id < 0 || (symbol > 0 && id == idOf(0))) break;
    ISXPicture* picture = library.GetSymbol(set, symbol);
    if (picture == nullptr) break;
    list_->AddItem(-1, picture, SymbolName(symbol));
  }
  loadedSet_ = set;
  // The new thumbnails carry no marks, so the remembered state is dropped; otherwise the next
  // UpdateFromController could find nothing changed and leave the symbols unmarked.
  shownSymbols_.clear();
  shownTopics_.clear();
  host_->viewport()->update();
}

void CLMIconView::ChooseSet(int32_t set) {
  if (set != 0 && set != 1) return;
  // Changing the index in code does not emit activated, so this does not lead back into ChooseSet.
  if (setBox_->currentIndex() != set) setBox_->setCurrentIndex(set);
  if (application_ != nullptr) application_->qSymbolSetStyle = set;
  FillSymbols(set);
  if (onSetChanged) onSetChanged(set);
  UpdateFromController();
}

// Two switches with similar names are used: setEnabled greys the host widget, while SetEnabled
// stops this pane from hearing its list while the marks are cleared.
void CLMIconView::EnableControls(bool enable) {
  host_->setEnabled(enable);
  if (!enable) {
    SetEnabled(false);
    list_->ClearSelection();
    SetEnabled(true);
  }
}

void CLMIconView::UpdateFromController() {
  CLMIdeoraViewController* controller = source_ ? source_() : nullptr;
  const std::vector<ILMBranchPos*> topics = lmpane::SelectedTopics(controller);
  EnableControls(!topics.empty());
  if (application_ == nullptr) return;
  const std::vector<int32_t> symbols =
      lmpane::CommonSymbols(application_->GetSymbolLibrary(), topics);
  // Both must match: other topics may share the same symbols, and the same topics may have gained
  // or lost one.
  if (symbols == shownSymbols_ && topics == shownTopics_) return;
  shownSymbols_ = symbols;
  shownTopics_ = topics;
  // The marks are set with the pane deaf to its own list.
  SetEnabled(false);
  list_->ClearSelection();
  for (int32_t symbol : symbols) {
    // The sets can differ in length, so a topic may carry a symbol number the chosen set has no
    // thumbnail for; it gets no mark.
    if (symbol < list_->GetItemCount()) list_->ToggleSelection(symbol);
  }
  SetEnabled(true);
  host_->viewport()->update();
}

bool CLMIconView::HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  auto* m = SXCastTo<CSXImageListNotificationMessage>(notification);
  if (m == nullptr || sender != list_.get()) return false;
  using M = CSXImageListNotificationMessage;
  switch (m->GetId()) {
    case M::kButtonDown:
      pressed_ = m->GetParam();
      break;
    case M::kCurrentChanged: {
      const int32_t symbol = m->GetParam();
      CLMIdeoraViewController* controller = source_ ? source_() : nullptr;
      if (symbol < 0 || controller == nullptr || application_ == nullptr) break;
      // The pane does not listen to its list while the topics change, so an event the list sends
      // meanwhile cannot start a second toggle.
      SetEnabled(false);
      if (auto* pane = CSXDialogFactory::Instance().GetControllerAs<CLMIconViewDlgController>(
              lmdlg::kIconView)) {
        pane->SetSelection(lmpane::SelectedTopics(controller), controller->GetDocument(),
                           controller);
        pane->ToggleSymbolOnSelection(symbol);
      } else {
        lmpane::ToggleSymbol(controller, application_->GetSymbolLibrary(),
                             lmpane::SelectedTopics(controller), symbol);
      }
      SetEnabled(true);
      // Symbol numbers start at 0, so a list holding only -1 equals no real result and
      // UpdateFromController cannot return early. That matters because the list may have changed
      // its own marks on the click, even when the common symbols end up the same as before.
      shownSymbols_.assign(1, -1);  // the marks follow the topics again
      UpdateFromController();
      break;
    }
    case M::kDragRequest:
      // The symbol's number travels: the thumbnail pressed.
      m->SetParam(pressed_);
      m->SetValue(GetClipboardFormatManager()->RegisterFormat(kDragFormat));
      break;
    case M::kHoverItem:
      // The tooltip is tied to the list as a whole, so moving to another thumbnail sets a new text
      // under the same owner.
      if (ISXToolTipController* tips = GetToolTipController()) {
        tips->SetToolTip(SymbolName(m->GetParam()), list_.get());
      }
      break;
    case M::kHoverNone:
      if (ISXToolTipController* tips = GetToolTipController()) tips->RemoveToolTip(list_.get());
      break;
    default:
      break;
  }
  return false;
}
