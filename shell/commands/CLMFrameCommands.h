#pragma once
// The editing, formatting, topic, map, drawing-order, hyperlink and picture commands of a
// document window. Editing and formatting commands go to the first of three targets: the text
// note while it has the focus, else the topic text being edited in place, else the selected
// topics through the controller of the shown page. The rest forward to that controller. Without
// a target a command does nothing and its item is disabled or unchecked.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "framework/notify/CSXResponder.h"

class CChildFrame;
class ILMViewController;
class ISXRichTextContol;
class QTextEdit;
class QWidget;

// The window's commands whose state follows a common rule, and the map commands it forwards to
// the controller by id, as rows made from one table; the window's own handlers come first.
class CLMForwardedCommands : public CSXResponder {
 protected:
  static const CSXCommandTable& StaticCommandTable();
};

class CLMFrameCommands : public CLMForwardedCommands {
  SX_DECLARE_COMMAND_TABLE()
  friend class CLMForwardedCommands;

 public:
  // Effect bits and paragraph alignments of the text formats.
  static constexpr uint32_t kEffectBold = 1, kEffectItalic = 2, kEffectUnderline = 4,
                            kEffectStrikeout = 8;
  static constexpr int32_t kAlignmentLeft = 1, kAlignmentRight = 2, kAlignmentCenter = 3;
  // More links than this are opened only after the user agreed.
  static constexpr int32_t kLinksWithoutAsking = 5;
  static constexpr const char* kThemeFilter = "Ideora theme (*.ixsp)";

  explicit CLMFrameCommands(CChildFrame* frame);

  static const CSXCommandTable& Table() { return StaticCommandTable(); }

  // Tools > Brainstorming: the strip above the map, the locked split, the hidden panes.
  void DispatchBrainstorming() { OnBrainstorming(); }
  // The map theme last applied to the document: 45000 + its index in the theme list.
  int32_t GetThemeCommand() const { return themeCommand_; }

  // The window that has the keyboard focus (tests put their own in place).
  std::function<QWidget*()> focusWidget;

  // The three targets.
  QTextEdit* Note() const;
  ISXRichTextContol* Editor() const;
  ILMViewController* Controller() const;

  // Text formats of the current target; each answers whether it could be read or applied.
  bool GetFontName(QString& face);
  bool GetFontSize(int32_t& twips);
  bool GetFontEffects(uint32_t& bits);
  bool SetFontName(const QString& face);
  bool SetFontSize(int32_t twips);
  bool SetFontEffects(uint32_t bits);
  bool SetTextColor(uint32_t color);
  bool SetTextBackColor(uint32_t color);
  bool GetAlignment(int32_t& alignment);
  bool SetAlignment(int32_t alignment);
  // 1 on, 0 off, 2 mixed in the note's selection, -1 unreadable.
  int32_t GetFontEffectState(uint32_t bit);
  void ToggleFontEffect(uint32_t bit);

  // What the Format toolbar's boxes and colour popups hand over.
  void ChooseFontName(const QString& face);
  void ChooseFontSize(int32_t twips);
  void PickTextColor(uint32_t color);
  void PickTextBackColor(uint32_t color);
  // The colour a colour button shows: the target's colour, none when unreadable.
  std::optional<uint32_t> ReadColor(bool back);
  uint32_t GetTextColorChoice() const { return textColor_; }
  uint32_t GetTextBackColorChoice() const { return textBackColor_; }

 private:
  bool HasTarget() const;
  bool FocusIsMapView() const;
  bool FocusIsOutline() const;

  // Editing: Undo, Redo, Cut, Copy, Paste, Clear and Select All by one table of targets.
  void OnEdit(int32_t id);
  void OnUpdateEdit(CSXCmdUI* ui);
  void OnDelete(int32_t id);
  void OnEditText();
  void OnUpdateEditText(CSXCmdUI* ui);

  // Forwarded map commands: asked, always enabled with a controller, or without any action.
  void OnForward(int32_t id);
  void OnUpdateAsk(CSXCmdUI* ui);
  void OnUpdateWithController(CSXCmdUI* ui);
  void OnUpdateSelectionKinds(CSXCmdUI* ui);
  void OnNoAction();
  void OnExpandOrCollapse();
  void OnShowPane(int32_t id);
  void OnOpenHyperlinks();
  void OnInsertPicture();
  void OnInsertPictureNothing();

  // Formatting.
  void OnFontStep(int32_t id);
  void OnUpdateFontStep(CSXCmdUI* ui);
  void OnEffect(int32_t id);
  void OnUpdateEffect(CSXCmdUI* ui);
  void OnAlign(int32_t id);
  void OnUpdateAlign(CSXCmdUI* ui);
  // The text colour or the text background colour (`back`) of the window's colour buttons.
  void ApplyColor(bool back);
  void OnApplyColor(int32_t id);
  void OnUpdateColor(CSXCmdUI* ui);
  void OnMoreColors(int32_t id);
  void OnTransparent();
  void OnUpdateAlways(CSXCmdUI* ui);
  void OnNoteFontDialog();
  void OnFormatText();
  void OnUpdateFontName(CSXCmdUI* ui);
  void OnUpdateFontSize(CSXCmdUI* ui);
  void OnThemeLoad();
  void OnThemeSave();

  // Brainstorming, exports, map themes and print set-up of the document.
  void OnBrainstorming();
  void OnUpdateBrainstorming(CSXCmdUI* ui);
  void OnExportOutline(int32_t id);
  void OnUpdateExport(CSXCmdUI* ui);
  void OnMapTheme(int32_t id);
  void OnNextMapTheme();
  void OnUpdateMapTheme(CSXCmdUI* ui);
  void ApplyTheme(int32_t id);
  void OnPrintSetup();
  void OnUpdatePrintSetup(CSXCmdUI* ui);

  // The clipart pane's menu (the picture it was opened on) and the page list's steps.
  void OnClipart(int32_t id);
  void OnUpdateClipart(CSXCmdUI* ui);
  void OnPageStep(int32_t id);
  void OnNewPage();
  void OnUpdatePageStep(CSXCmdUI* ui);
  // The page index a step leads to; -1 when there is none.
  static int32_t PageStepTarget(int32_t id);

  // The note's font dialog; the focus goes back to the note either way.
  void NoteFontDialog(QTextEdit* note);

  CChildFrame* frame_;
  uint32_t textColor_;
  uint32_t textBackColor_;
  // A new document starts at the first theme, so the first Next applies the second.
  int32_t themeCommand_ = 45000;
};
