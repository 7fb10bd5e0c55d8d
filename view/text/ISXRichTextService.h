/*
 * Declares what a rich-text service can do, as pure virtual operations on top of a broadcaster,
 * and holds no text or format itself. The calls share the state an implementation keeps: text,
 * selection, wrap width, alignment and font are set by one call and read or used by others.
 * Drawing and measuring calls that take a text parameter stand beside those that work without one.
 */
#pragma once
// The interface of the rich-text services: listeners hear about the text being edited, and every
// topic text and note is loaded, measured, drawn and formatted through these operations.

#include <cstdint>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"
#include "framework/notify/CSXBroadcaster.h"
#include "view/graphics/CTKFont.h"

class ITKGraphics;
// Only declared here, since the vector is passed by reference; code that touches the runs needs
// the full definition.
struct RichTextFormatRun;

// Every operation is pure, so one added here must be implemented in each concrete service before
// it can be created.
class ISXRichTextService : public CSXBroadcaster {
  SX_DECLARE_RTTI(ISXRichTextService)

 public:
  virtual void SetDrawMode(int32_t mode) = 0;
  virtual int32_t GetDrawMode() const = 0;
  virtual bool SetText(SXStringView text) = 0;
  virtual SXString GetText(bool rtf) const = 0;
  virtual int32_t GetTextLength() const = 0;
  // (0, -1) selects everything.
  virtual void SetSelection(int32_t start, int32_t end) = 0;
  virtual bool SelectRange(int32_t start, int32_t end) = 0;
  virtual void ReplaceSelection(SXStringView text) = 0;
  virtual int32_t GetSelectionType() const = 0;
  virtual bool IsActive() const = 0;
  // The clip is a pointer where the bounds are a reference, so a caller can pass null for it.
  virtual void Draw(ITKGraphics& graphics, const SXRectD& bounds, const SXRectD* clip) = 0;
  virtual void DrawText(ITKGraphics& graphics, const SXRectD& bounds, SXStringView text,
                        const SXRectD* clip) = 0;
  virtual void DrawContent(ITKGraphics& graphics, const SXRectD& bounds, const SXRectD* clip) = 0;
  virtual void DrawTextAt(ITKGraphics& graphics, const SXRectD& bounds, SXStringView text,
                          const SXRectD* clip, int32_t wrapWidth) = 0;
  virtual void ClearBatch() = 0;
  virtual void FlushBatch(ITKGraphics& graphics) = 0;
  virtual void DrawBatchItem(ITKGraphics& graphics, const SXRectD& rect, SXStringView text,
                             int32_t wrapWidth, const SXRectD* clip) = 0;
  // Width and height are results, written through the references; the wrap position is given per
  // call, apart from SetWrapWidth.
  virtual bool Measure(double& width, double& height, SXStringView text, double wrapAt) = 0;
  virtual bool NoteLayout(const SXRectD& rect) = 0;
  virtual void SetWrapWidth(double width) = 0;
  virtual double GetWrapWidth() const = 0;
  virtual void SetAlignment(int32_t kind) = 0;
  virtual void SetFont(const CTKFont& font) = 0;
  // Font, both colours and alignment in one call, for which there are also separate setters.
  virtual void SetFormat(const CTKFont& font, uint32_t textColor, uint32_t backColor,
                         int32_t alignment) = 0;
  virtual void GetFont(TKLogFont& font) const = 0;
  virtual bool SetFaceName(SXStringView face) = 0;
  virtual bool GetFaceName(SXString& face) const = 0;
  // A twip is a twentieth of a point, so 12 points are 240 twips.
  virtual bool SetFontSize(int32_t twips) = 0;
  virtual bool GetFontSize(int32_t& twips) const = 0;
  virtual bool SetEffects(uint32_t flags) = 0;
  virtual bool GetEffects(uint32_t& flags) const = 0;
  virtual bool SetTextColor(uint32_t colorRef) = 0;
  virtual bool GetTextColor(uint32_t& colorRef) const = 0;
  // Takes an unsigned colour, while GetBackColor gives back a signed one, as it needs -1 for a
  // mixed selection.
  virtual bool SetBackColor(uint32_t colorRef) = 0;
  // -1 when the selection's backgrounds differ.
  virtual bool GetBackColor(int32_t& colorRef) const = 0;
  virtual void Copy() = 0;
  virtual void Cut() = 0;
  virtual void Paste() = 0;
  virtual void Clear() = 0;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  // Const here but not in ISXRichTextContol: a class deriving from both has to override the two
  // signatures separately.
  virtual bool CanUndo() const = 0;
  virtual bool CanRedo() const = 0;
  virtual bool HasSelection() const = 0;
  virtual bool CanPaste() const = 0;
  virtual int32_t GetFormatRuns(std::vector<RichTextFormatRun>& runs) const = 0;
};
