#pragma once
// The page controller's ear on its draw manager: the drawing kernel's events, its questions,
// and the background it asks to be painted.

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/kernel/CSXDObject.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "framework/notify/CSXBroadcaster.h"

class CLMIdeoraDrawManager;
class CLMIdeoraViewController;

class CLMCanvasListener : public CSXDDrawKernelEventListener,
                          public CSXListener,
                          public ISXDBackgroundDrawListener {
 public:
  CLMCanvasListener(CLMIdeoraViewController& controller, CLMIdeoraDrawManager& drawManager);
  ~CLMCanvasListener() override;
  CLMCanvasListener(const CLMCanvasListener&) = delete;
  CLMCanvasListener& operator=(const CLMCanvasListener&) = delete;

  int OnEvent(Event& event) override;
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  void DrawBackground(ITKGraphics* graphics, const SXRectD& area, const SXRectD& visible) override;

  CLMIdeoraDrawManager& GetDrawManager() const { return drawManager_; }
  CSXDDrawing* GetDropTarget() const { return dropTarget_.Get(); }
  // Moves the drop highlight (null: none).
  void SetDropTarget(CSXDDrawing* target);

 private:
  CLMIdeoraViewController& controller_;
  CLMIdeoraDrawManager& drawManager_;
  SXDRef<CSXDDrawing> dropTarget_;
};
