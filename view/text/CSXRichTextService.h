#pragma once
// The rich-text service: every topic text and note is loaded, measured, drawn and formatted
// through one of these. Text beginning with "{\rtf" is RTF, anything else plain text.

#include <QTextCursor>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"
#include "view/graphics/CTKFont.h"
#include "view/graphics/TKColor.h"
#include "view/text/ISXRichTextService.h"

class CSXRichEditWnd;
class CSXView;
class ITKGraphics;
class IVTextHost;
class QPainter;
class QTextCharFormat;
class QTextDocument;

// One run of equal character format.
struct RichTextFormatRun {
  SXString faceName;
  int32_t size = 0;       // points
  int32_t italic = 0;     // 2 when italic
  int32_t bold = 0;       // 1 when bold
  int32_t underline = 0;  // 4 when underlined
  int32_t strikeOut = 0;  // 8 when struck out
  TK_COLOR textColor;     // the window-text colour when automatic
  TK_COLOR backColor;     // the window colour when automatic
  uint8_t charSet = 0;
  uint8_t pitchAndFamily = 0;
  int32_t count = 0;  // character positions in the run
  bool SameFormat(const RichTextFormatRun& o) const;
};

// Deletes the edit window unless its parent window took it along already.
struct CSXRichEditWndDeleter {
  void operator()(CSXRichEditWnd* window) const;
};

class CSXRichTextService : public ISXRichTextService {
  SX_DECLARE_RTTI(CSXRichTextService)

 public:
  enum Effects : uint32_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
  enum Alignment : int32_t { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 4 };
  enum SelectionType : int32_t { kSelEmpty = 0, kSelText = 1, kSelMultiChar = 4 };
  static constexpr uint32_t kWindowTextColor = 0x000000;
  static constexpr uint32_t kWindowColor = 0xFFFFFF;
  static constexpr double kInitialWrapWidth = 227.0;

  CSXRichTextService();
  ~CSXRichTextService() override;
  CSXRichTextService(const CSXRichTextService&) = delete;
  CSXRichTextService& operator=(const CSXRichTextService&) = delete;

  static bool IsRtfText(SXStringView text);

  void SetDrawMode(int32_t mode) override { drawMode_ = mode; }
  int32_t GetDrawMode() const override { return drawMode_; }

  // Loads a text; false (and the content unchanged) for RTF that cannot be read.
  bool SetText(SXStringView text) override;
  // As SetText, for a text only formatted and read back: nothing is laid out until its size is
  // asked, where every later edit would lay the whole text out again.
  bool SetTextToFormat(SXStringView text) { return LoadText(text, false); }
  SXString GetText(bool rtf) const override;
  int32_t GetTextLength() const override;

  void SetSelection(int32_t start, int32_t end) override;  // (0, -1) selects everything
  bool SelectRange(int32_t start, int32_t end) override;
  void ReplaceSelection(SXStringView text) override;
  int32_t GetSelectionType() const override;
  bool IsActive() const override;

  // Drawing in logical units of the surface's world transform. Only the QPainter-backed
  // implementation of the drawing interface can take rich text; others draw nothing.
  void Draw(ITKGraphics& graphics, const SXRectD& bounds, const SXRectD* clip) override;
  void DrawText(ITKGraphics& graphics, const SXRectD& bounds, SXStringView text,
                const SXRectD* clip) override;
  void DrawContent(ITKGraphics& graphics, const SXRectD& bounds, const SXRectD* clip) override;
  void DrawTextAt(ITKGraphics& graphics, const SXRectD& bounds, SXStringView text,
                  const SXRectD* clip, int32_t wrapWidth) override;
  void ClearBatch() override;
  void FlushBatch(ITKGraphics& graphics) override;
  void DrawBatchItem(ITKGraphics& graphics, const SXRectD& rect, SXStringView text,
                     int32_t wrapWidth, const SXRectD* clip) override;
  size_t GetBatchSize() const { return batchTexts_.size(); }
  SXRectD GetBatchBounds() const { return batchBounds_; }

  // The size the text takes when wrapped at `width` (pixels at zoom 1).
  bool Measure(double& width, double& height, SXStringView text, double wrapAt) override;
  bool NoteLayout(const SXRectD& rect) override;
  SXPointD GetLastLayoutSize() const { return lastLayout_; }
  void SetWrapWidth(double width) override;
  double GetWrapWidth() const override { return wrapWidth_; }

  // Formats of the selection.
  void SetAlignment(int32_t kind) override;
  void SetFont(const CTKFont& font) override;
  void SetFont(const TKLogFont& font);
  void SetFormat(const CTKFont& font, uint32_t textColor, uint32_t backColor,
                 int32_t alignment) override;
  // Height in points (positive), not pixels.
  void GetFont(TKLogFont& font) const override;
  bool SetFaceName(SXStringView face) override;
  bool GetFaceName(SXString& face) const override;
  bool SetFontSize(int32_t twips) override;
  bool GetFontSize(int32_t& twips) const override;
  bool SetEffects(uint32_t flags) override;
  bool GetEffects(uint32_t& flags) const override;
  bool SetTextColor(uint32_t colorRef) override;
  bool GetTextColor(uint32_t& colorRef) const override;
  bool SetBackColor(uint32_t colorRef) override;

  // Tells the listeners that Enter (0) or Escape (1) was pressed; true when one handled it.
  bool NotifyKey(int32_t code);

  // Editing commands over the selection. The clipboard carries plain text and RTF ("text/rtf");
  // RTF from other programs goes through the same reader as any other outside RTF.
  void Copy() override;
  void Cut() override;
  void Paste() override;
  void Clear() override;
  bool Undo() override;
  bool Redo() override;
  bool CanUndo() const override;
  bool CanRedo() const override;
  bool HasSelection() const override;
  bool CanPaste() const override;
  static constexpr qsizetype kMaxPastedRtf = 16 * 1024 * 1024;

  // Runs of equal format over every position including the final paragraph mark; the result is
  // the number of positions visited (0 for an empty text, the vector then untouched).
  bool GetBackColor(
      int32_t& colorRef) const override;  // -1 when the selection's backgrounds differ
  int32_t GetFormatRuns(std::vector<RichTextFormatRun>& runs) const override;

  // Height in twips the service sets for a size in twips: whole points.
  static int32_t WholePointTwips(int32_t twips);

  IVTextHost& GetHost() { return *host_; }
  QTextDocument& GetDocument() const;

  // ---- in-place editing through the service's edit window (pixels of the view's window)
  // The edge of the edited box that stays where it is while the text grows or shrinks: a text
  // left of what it hangs on grows toward the left, away from it.
  enum class KeptEdge : int32_t { kLeft, kRight, kMiddle };
  void SetKeptEdge(KeptEdge edge) { keptEdge_ = edge; }
  KeptEdge GetKeptEdge() const { return keptEdge_; }
  void BeginEdit(double left, double top, double right, double bottom, CSXView* view);
  void EndEdit();
  void MoveEditor(double left, double top, double right, double bottom);
  // A click at a point of the edit window: places the caret there while editing.
  void ClickAt(int32_t x, int32_t y);
  // Paints the text being edited, as the edit window shows it.
  void DrawToDC(QPainter& painter);
  CSXRichEditWnd* GetEditWindow();
  CSXView* GetView() const { return view_; }
  QTextCursor& GetSelectionCursor() { return Selection(); }
  // The edit window went with its parent window.
  void ForgetEditWindow() { (void)editWnd_.release(); }

 private:
  // Loads an item's text for measuring or drawing: an unreadable RTF text gives what could be
  // read of it, never the previous item's text. `measure` false (a text loaded only to be drawn,
  // which lays it out at its box's width anyway): the natural size is measured when asked.
  void LoadItemText(SXStringView text, bool measure = true);
  bool LoadText(SXStringView text, bool measure);
  void AfterLoad(bool measure);
  // The selection, the text put into the text engine first when it waits as runs.
  QTextCursor& Selection() const;
  struct SelectionFormat;
  SelectionFormat ReadSelection() const;
  void Merge(const QTextCharFormat& format);
  static QPainter* PainterOf(ITKGraphics& graphics);

  std::unique_ptr<IVTextHost> host_;
  mutable QTextCursor selection_;
  int32_t drawMode_ = 0;
  std::vector<SXString> batchTexts_;
  std::vector<SXRectD> batchRects_;
  std::vector<SXRectD> batchClips_;
  std::vector<int32_t> batchWraps_;
  SXRectD batchBounds_;
  bool measured_ = false;
  SXPointD lastLayout_;
  double wrapWidth_ = kInitialWrapWidth;
  CSXView* view_ = nullptr;
  KeptEdge keptEdge_ = KeptEdge::kLeft;
  std::unique_ptr<CSXRichEditWnd, CSXRichEditWndDeleter> editWnd_;
};

// A service as the program creates them: batched drawing.
std::unique_ptr<CSXRichTextService> CreateRichTextService();
