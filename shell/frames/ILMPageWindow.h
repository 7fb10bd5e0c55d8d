#pragma once
// A document window as the document's window bookkeeping sees it: it shows one page at a time.

class CLMIdeoraDrawManager;
class ILMViewController;

class ILMPageWindow {
 public:
  virtual ~ILMPageWindow() = default;
  // Shows a page: its controller (may be null until the page has one) and its map canvas.
  virtual void BindPage(ILMViewController* controller, CLMIdeoraDrawManager* drawManager) = 0;
  virtual void UnbindPage() = 0;
};
