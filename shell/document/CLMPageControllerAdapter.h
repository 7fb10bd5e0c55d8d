#pragma once
// The document window's view of a page's map controller. Forwarded commands go through one
// table of (execute, update) entries by command id; a command without an entry is disabled, so
// a command whose operation is not built yet never pretends to run.

#include <cstdint>
#include <functional>
#include <map>

#include "shell/frames/ILMViewController.h"

class CLMDocument;
class CLMIdeoraViewController;

class CLMPageControllerAdapter : public ILMViewController {
 public:
  using Execute = std::function<void(CLMIdeoraViewController& controller, int32_t id)>;
  // Fills enable and check; the entry is asked only while the page has a controller.
  using Update = std::function<void(CLMIdeoraViewController& controller, int32_t id, CSXCmdUI* ui)>;
  struct Entry {
    Execute execute;
    Update update;
  };
  using Table = std::map<int32_t, Entry>;

  // The commands every page's adapter knows; more are added with Register.
  static Table& Commands();
  static void Register(int32_t first, int32_t last, Execute execute, Update update);

  // The map canvas's zoom, fit, scrolling and mouse tools, set by the canvas's own code. While
  // unset they change nothing, fit answers -1 (no zoom) and no floating topic is pending.
  struct CanvasHooks {
    std::function<void(CLMIdeoraViewController&, double factor)> setZoom;
    std::function<void(CLMIdeoraViewController&, int32_t region)> scrollRegionIntoView;
    std::function<int32_t(CLMIdeoraViewController&, int32_t region)> computeFitZoom;
    std::function<void(CLMIdeoraViewController&, int32_t arrangement)> setViewArrangement;
    std::function<void(CLMIdeoraViewController&, int32_t tool, bool freehand, bool floating)>
        setToolMode;
    std::function<void(CLMIdeoraViewController&, bool on)> setHandScroll;
    std::function<bool(CLMIdeoraViewController&)> isFloatingTopicPending;
  };
  static CanvasHooks& Canvas();

  CLMPageControllerAdapter(CLMDocument* document, int32_t pageId);

  // Looked up on every call: an undo can take the page's view away and bring it back.
  CLMIdeoraViewController* Controller() const;
  int32_t GetPageId() const { return pageId_; }

  // ILMViewController.
  void ExecuteMapCommand(int32_t id) override;
  void UpdateMapCommand(int32_t id, CSXCmdUI* ui) override;
  void SetZoom(double factor) override;
  void ScrollRegionIntoView(int32_t region) override;
  int32_t ComputeFitZoom(int32_t region) override;
  bool CheckSelectionKinds(int32_t kinds) override;
  void ArrangeMap(int32_t commandId) override;
  bool IsArrangeChecked(int32_t commandId) override;
  void SetViewArrangement(int32_t arrangement) override;
  void SetToolMode(int32_t drawingTool, bool freehandTopic, bool floatingTopic) override;
  void SetHandScroll(bool on) override;
  bool IsFloatingTopicPending() override;

  // Text formats and map themes of the format commands (CLMPageControllerAdapterFormat.cpp).
  bool GetSelectionFontName(SXString& face) override;
  bool GetSelectionFontSize(int32_t& twips) override;
  bool GetSelectionFontEffects(uint32_t& bits) override;
  bool GetSelectionTextColor(uint32_t& color) override;
  bool GetSelectionTextBackColor(uint32_t& color) override;
  bool SetSelectionFontName(const SXString& face) override;
  bool SetSelectionFontSize(int32_t twips) override;
  bool SetSelectionFontEffects(uint32_t bits) override;
  bool SetSelectionTextColor(uint32_t color) override;
  bool SetSelectionTextBackColor(uint32_t color) override;
  bool StepSelectionFontSize(bool up) override;
  bool LoadThemeFromFile(const SXString& path) override;
  bool SaveThemeAs(const SXString& path) override;
  bool ApplyPreset(int32_t presetIndex) override;

  // Brainstorming on the page's map (CLMPageControllerAdapterBrainstorm.cpp).
  void PrepareBrainstorm() override;
  void EndBrainstorm() override;
  void SetPendingIdea(const SXString& text) override;
  void AddBrainstormTopic() override;
  bool GetMainTopicText(SXString& text) override;
  void SetMainTopicText(const SXString& text) override;

  // Pictures from the clipart pane (CLMPageControllerAdapterPictures.cpp).
  bool SelectionHasTopic() override;
  bool SetSelectionPicture(int32_t index) override;
  bool InsertPicture(ISXPicture* picture) override;

 private:
  CLMDocument* document_;
  int32_t pageId_;
};
