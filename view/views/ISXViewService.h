#pragma once
// The small drawing services a platform view offers the views bound to it: system colours, frames,
// check boxes and expand buttons drawn through the drawing interface.

#include <cstdint>

#include "framework/core/TSXRect.h"

class ITKGraphics;
class CTKBrush;
struct TK_PEN;

class ISXViewService {
 public:
  enum SystemColorRole : int32_t {
    kWindowColor = 0,
    kHighlightColor = 1,
    kWindowTextColor = 2,
    kHighlightTextColor = 3,
  };

  virtual ~ISXViewService() = default;
  // A Windows colour (0x00BBGGRR) for roles 0-3; any other value is answered unchanged.
  virtual uint32_t GetSystemColor(int32_t role) = 0;
  // A null pen or brush takes the default frame look.
  virtual void DrawFrame(ITKGraphics* graphics, const SXRectD& rect, const TK_PEN* pen,
                         const CTKBrush* brush) = 0;
  virtual void DrawGreyFrame(ITKGraphics* graphics, const SXRectD& rect) = 0;
  // Draws on the view's current graphics; the first argument is not read.
  virtual void DrawCheckBox(ITKGraphics* unused, const SXRectD& rect, bool checked) = 0;
  virtual void DrawExpandButton(ITKGraphics* graphics, const SXRectD& rect, bool expanded) = 0;
  virtual void DrawRaisedFrame(ITKGraphics* graphics, const SXRectD& rect, void* unused) = 0;
};
