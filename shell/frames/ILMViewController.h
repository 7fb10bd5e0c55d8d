#pragma once
// What a document window asks of the controller of the page it shows. The map's controller
// implements it; until a page has one, the window's map commands are disabled.

#include <cstdint>
#include <vector>

#include "framework/core/SXString.h"

class CSXCmdUI;
class ISXPicture;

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

  // ---- Format, theme, brainstorming and editing operations of the document window's commands.
  // Each answers false (or nothing) until the page's controller supplies it.
  // Text formats of the selected topics: colours are 0x00BBGGRR, sizes twips, effects the bits
  // 1 bold, 2 italic, 4 underline, 8 strikeout, alignments 1 left, 2 right, 3 centre.
  virtual bool GetSelectionFontName(SXString& /*face*/) { return false; }
  virtual bool GetSelectionFontSize(int32_t& /*twips*/) { return false; }
  virtual bool GetSelectionFontEffects(uint32_t& /*bits*/) { return false; }
  virtual bool GetSelectionTextColor(uint32_t& /*color*/) { return false; }
  virtual bool GetSelectionTextBackColor(uint32_t& /*color*/) { return false; }
  virtual bool GetSelectionAlignment(int32_t& /*alignment*/) { return false; }
  virtual bool SetSelectionFontName(const SXString& /*face*/) { return false; }
  virtual bool SetSelectionFontSize(int32_t /*twips*/) { return false; }
  virtual bool SetSelectionFontEffects(uint32_t /*bits*/) { return false; }
  virtual bool SetSelectionTextColor(uint32_t /*color*/) { return false; }
  virtual bool SetSelectionTextBackColor(uint32_t /*color*/) { return false; }
  virtual bool SetSelectionAlignment(int32_t /*alignment*/) { return false; }
  virtual bool StepSelectionFontSize(bool /*up*/) { return false; }
  // Map themes of the page.
  virtual bool LoadThemeFromFile(const SXString& /*path*/) { return false; }
  virtual bool SaveThemeAs(const SXString& /*path*/) { return false; }
  virtual bool ApplyPreset(int32_t /*presetIndex*/) { return false; }
  // Editing text: ends the in-place edit of the map; starts one in the outline.
  virtual void EndInPlaceEdit() {}
  virtual void EditTopicTextInOutline() {}
  // The hyperlink texts of the selected topics, in selection order.
  virtual std::vector<SXString> GetSelectedHyperlinks() { return {}; }
  // Attaches the picture to the first selected topic, else places it freely.
  virtual void InsertPictureFromFile(const SXString& /*path*/) {}
  // Brainstorming: the page's state, the idea typed so far, the main topic's plain text.
  virtual void PrepareBrainstorm() {}
  virtual void EndBrainstorm() {}
  virtual void SetPendingIdea(const SXString& /*text*/) {}
  virtual void AddBrainstormTopic() {}
  virtual bool GetMainTopicText(SXString& /*text*/) { return false; }
  virtual void SetMainTopicText(const SXString& /*text*/) {}

  // ---- Pictures from the clipart pane (global picture indexes).
  virtual bool SelectionHasTopic() { return false; }
  // Every selected topic shows the picture, as one undo step; false with no topic selected.
  virtual bool SetSelectionPicture(int32_t /*index*/) { return false; }
  // The picture on the map by itself, as one undo step; false without a picture.
  virtual bool InsertPicture(ISXPicture* /*picture*/) { return false; }
};
