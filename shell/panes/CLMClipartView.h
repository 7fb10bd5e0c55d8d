#pragma once
// The docked pane from which pictures go onto topics: clipart mode shows one clipart category
// chosen in a box, pictures mode the user's pictures folder (which a "Browse..." button points
// elsewhere). A click gives the picture to the selected topics, a right click opens the clipart
// menu, and a picture can be dragged onto the map. A category is loaded on the clipart
// manager's worker the first time it is shown; the list fills when its load notification comes.

#include <QWidget>
#include <memory>
#include <vector>

#include "framework/notify/CSXBroadcaster.h"
#include "framework/values/CSXImageStore.h"
#include "dialogs/panes/LMPaneActions.h"

class CLLImageListControl;
class CLMClipartViewDlgController;
class CLMApplication;
class CLMClipartManager;
class CWSXViewWin;
class QAction;
class QComboBox;
class QPushButton;
class QToolBar;

class CLMClipartView : public QWidget, public CSXListener {
 public:
  static constexpr const char16_t* kDragFormat = u"CBF_LM_CLIPART";
  enum Mode : int32_t { kClipartMode = 0, kPicturesMode = 1 };

  CLMClipartView(CLMApplication* application, LMControllerSource source, QWidget* parent = nullptr);
  ~CLMClipartView() override;

  void UpdateFromController();
  void SetMode(int32_t mode);
  int32_t GetMode() const { return mode_; }
  // Shows another category, as the category box does.
  void ChooseCategory(const QString& name);
  // The pictures folder chosen with the browse button (tests call it directly).
  void BrowseTo(const QString& folder);
  // The global picture index of a thumbnail; -1 when its category is not loaded.
  int32_t GlobalIndexOf(int32_t thumbnail);

  CLLImageListControl* List() const { return list_.get(); }
  CWSXViewWin* Host() const { return host_; }
  QComboBox* CategoryBox() const { return categoryBox_; }
  QPushButton* BrowseButton() const { return browse_; }
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  // The global index of the picture the clipart menu was opened on, while it shows; -1 else.
  int32_t MenuPicture() const { return menuPicture_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fill();
  void Layout();
  void ShowPictureOfSelection();
  void OnContextMenu(int32_t thumbnail);
  QString Category() const;
  static CLMClipartViewDlgController* Pane(CLMIdeoraViewController* controller,
                                           const std::vector<ILMBranchPos*>& topics);

  CLMApplication* application_;
  CLMClipartManager* clipart_;
  LMControllerSource source_;
  QToolBar* toolbar_ = nullptr;
  QAction* clipartAction_ = nullptr;
  QAction* picturesAction_ = nullptr;
  QComboBox* categoryBox_ = nullptr;
  QPushButton* browse_ = nullptr;
  CWSXViewWin* host_ = nullptr;
  CSXImageStore store_{false, 0};
  std::unique_ptr<CLLImageListControl> list_;
  std::vector<int32_t> places_;  // thumbnail -> place in its category or folder
  int32_t mode_ = kClipartMode;
  int32_t modeShown_ = -1;
  QString categoryShown_;
  QString picturesFolder_;
  bool categoryLoadedShown_ = false;
  int32_t pressed_ = -1;
  std::vector<ILMBranchPos*> shownTopics_;
  int32_t menuPicture_ = -1;
};
