#pragma once
// A document window as the document's window bookkeeping sees it: it shows one page at a time.

class CLMIdeoraDrawManager;
class CSXKernel;
class ILMViewController;
class ILPProject;

class ILMPageWindow {
 public:
  virtual ~ILMPageWindow() = default;
  // Shows a page of the document's kernel: its outline, its map canvas and its controller
  // (null until the page has one).
  virtual void BindPage(CSXKernel* kernel, ILPProject* page, ILMViewController* controller,
                        CLMIdeoraDrawManager* drawManager) = 0;
  virtual void UnbindPage() = 0;
};
