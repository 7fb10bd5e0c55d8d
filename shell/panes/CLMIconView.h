#pragma once
// The docked pane of quick symbols: the symbols of the chosen set ("Modern" or "Classic") as a
// grid of small thumbnails, those every selected topic carries marked, a click toggling a symbol
// on the selected topics, the symbol's name in a tooltip and a drag of a symbol onto the map.

#include <QWidget>
#include <memory>
#include <vector>

#include "framework/notify/CSXBroadcaster.h"
#include "framework/values/CSXImageStore.h"
#include "dialogs/panes/LMPaneActions.h"

class CLLImageListControl;
class CLMApplication;
class CWSXViewWin;
class QComboBox;

class CLMIconView : public QWidget, public CSXListener {
 public:
  static constexpr const char16_t* kDragFormat = u"CBF_LM_QSYMBOL";
  // The user interface names symbol n by the text registered under this id plus n.
  static constexpr int32_t kFirstNameText = 450;
  static SXString SymbolName(int32_t symbol);

  CLMIconView(CLMApplication* application, LMControllerSource source, QWidget* parent = nullptr);
  ~CLMIconView() override;

  void UpdateFromController();
  void EnableControls(bool enable);
  // Chooses the set (0 "Modern", 1 "Classic") as the set box does; kept in the preferences.
  void ChooseSet(int32_t set);
  // Tells the map views to draw symbols of the chosen set; set by the main frame.
  std::function<void(int32_t set)> onSetChanged;

  CLLImageListControl* List() const { return list_.get(); }
  CWSXViewWin* Host() const { return host_; }
  QComboBox* SetBox() const { return setBox_; }
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FillSymbols(int32_t set);

  CLMApplication* application_;
  LMControllerSource source_;
  QComboBox* setBox_ = nullptr;
  CWSXViewWin* host_ = nullptr;
  CSXImageStore store_{false, 0};
  std::unique_ptr<CLLImageListControl> list_;
  int32_t loadedSet_ = -1;
  int32_t pressed_ = -1;
  std::vector<int32_t> shownSymbols_;
  std::vector<ILMBranchPos*> shownTopics_;
};
