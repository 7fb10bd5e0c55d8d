#pragma once
// What a document window asks of the controller of the page it shows. The map's controller
// implements it; until a page has one, the window's map commands are disabled.

#include <cstdint>

class CSXCmdUI;

class ILMViewController {
 public:
  enum Region : int32_t { kWholeMap = 0, kSelection = 1 };

  virtual ~ILMViewController() = default;
  // Editing, topic and map commands that the window forwards by id.
  virtual void ExecuteMapCommand(int32_t id) = 0;
  // Fills enable and check of a forwarded command (one query decides).
  virtual void UpdateMapCommand(int32_t id, CSXCmdUI* ui) = 0;
  virtual void SetZoom(double factor) = 0;
  virtual void ScrollRegionIntoView(int32_t region) = 0;
  // The zoom in percent that fits the region; -1 when there is none.
  virtual int32_t ComputeFitZoom(int32_t region) = 0;
  virtual bool CheckSelectionKinds(int32_t kinds) = 0;
  virtual void ArrangeMap(int32_t commandId) = 0;
  virtual bool IsArrangeChecked(int32_t commandId) = 0;
  // 0 map only, 1 outline only, 2 map and outline.
  virtual void SetViewArrangement(int32_t arrangement) = 0;
  // The drawing tool of the page's draw manager (0 none, 1 line, 2 rectangle, 3 ellipse,
  // 4 spline) and the map's insertion modes.
  virtual void SetToolMode(int32_t drawingTool, bool freehandTopic, bool floatingTopic) = 0;
  // The hand that scrolls the map with the mouse.
  virtual void SetHandScroll(bool on) = 0;
  // Whether the map still waits to place a floating topic.
  virtual bool IsFloatingTopicPending() = 0;
};
