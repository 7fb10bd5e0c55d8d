#pragma once
// The document controller of one open map: hands the map document its undo manager and keeps
// which document window shows which page.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "framework/app/platform/CWSXDocument.h"

class CLMIdeoraDrawManager;
class CLMPageControllerAdapter;
class CWLMDocument;
class ILMPageWindow;
class ILMViewController;
class ILPProject;

class CWLMDocumentWrap : public CWSXDocumentController {
 public:
  // The controller of a page. Unset, each page's map controller is reached through an adapter
  // the document keeps; tests set their own.
  using ControllerSource = std::function<ILMViewController*(CWLMDocument*, int32_t pageId)>;
  static void SetControllerSource(ControllerSource source);

  explicit CWLMDocumentWrap(CWLMDocument* document);
  ~CWLMDocumentWrap() override;

  ISXUndoManager* CreateUndoManager() override;

  // Records the window for the page and binds the page to it; false when the page has no
  // controller (the window then shows the page unbound).
  bool AttachPageWindow(int32_t pageId, ILPProject* page, ILMPageWindow* window);
  // The page the window shows, or -1.
  int32_t FindPageOfWindow(const ILMPageWindow* window) const;
  ILMPageWindow* FindWindowOfPage(int32_t pageId) const;
  void ForgetWindow(const ILMPageWindow* window);
  ILMViewController* GetController(int32_t pageId) const;

 private:
  CWLMDocument* document_;
  std::map<int32_t, ILMPageWindow*> windows_;
  mutable std::map<int32_t, std::unique_ptr<CLMPageControllerAdapter>> adapters_;
};
