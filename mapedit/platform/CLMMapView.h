#pragma once
// The map pane of a document window: the view host's window (a Qt scroll area) with a page's
// mind-map draw manager bound to it. Painting, mouse, keys, scrolling, drag and drop and printing
// are the host's; the map only fixes how the pane is made, first shown and bound. The map scrolls
// through its draw manager, so the pane's own Qt scroll bars stay off.

#include <QString>

#include "view/platform/CWSXViewWin.h"

class CLMIdeoraDrawManager;
class QWidget;

class CLMMapView : public CWSXViewWin {
 public:
  static constexpr const char* kClassName = "CLMMapView";

  explicit CLMMapView(QWidget* parent = nullptr);
  ~CLMMapView() override;
  CLMMapView(const CLMMapView&) = delete;
  CLMMapView& operator=(const CLMMapView&) = delete;

  // Makes a pane by its class name (the document window creates its panes so); null for any
  // other name.
  static CWSXViewWin* CreateByName(const QString& className, QWidget* parent);

  // Binds a page's draw manager to the pane (null unbinds), then runs the first update.
  void BindDrawManager(CLMIdeoraDrawManager* drawManager);
  CLMIdeoraDrawManager* GetDrawManager() const { return drawManager_; }
  // The first update of a bound pane: the host learns the map's extent and the map is centred.
  void OnInitialUpdate();

 private:
  CLMIdeoraDrawManager* drawManager_ = nullptr;
};
