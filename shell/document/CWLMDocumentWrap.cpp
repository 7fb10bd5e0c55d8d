/*
 * Ties a document's pages to the windows that show them and the controllers that drive them.
 * AttachPageWindow records the window, asks GetController for the page's controller, finds a
 * canvas and hands both to the window along with the map kernel. The lookups and ForgetWindow work
 * on that same record. It holds plain pointers that are not owned here, so a window has to be
 * forgotten before it is destroyed.
 */
#include "shell/document/CWLMDocumentWrap.h"

#include "document/CLMDocument.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/views/CLMViewManager.h"
#include "shell/document/CLMPageControllerAdapter.h"
#include "shell/document/CWLMDocument.h"
#include "shell/frames/ILMPageWindow.h"

namespace {
CWLMDocumentWrap::ControllerSource& Source() {
  static CWLMDocumentWrap::ControllerSource source;
  return source;
}
}  // namespace

void CWLMDocumentWrap::SetControllerSource(ControllerSource source) {
  Source() = std::move(source);
}

CWLMDocumentWrap::CWLMDocumentWrap(CWLMDocument* document)
    : CWSXDocumentController(document), document_(document) {}

CWLMDocumentWrap::~CWLMDocumentWrap() = default;

ISXUndoManager* CWLMDocumentWrap::CreateUndoManager() {
  return new CSXStateUndoManager();
}

// A source that has been set replaces this whole lookup. Otherwise the page's map controller is
// checked on each call, while the adapter is made once per page and reused. This object owns the
// adapter, so callers must not delete it.
ILMViewController* CWLMDocumentWrap::GetController(int32_t pageId) const {
  if (Source()) return Source()(document_, pageId);
  CLMDocument* doc = document_ ? document_->GetLMDocument() : nullptr;
  CLMViewManager* views = doc ? CLMViewManager::Of(*doc) : nullptr;
  if (!views || !views->GetController(pageId)) return nullptr;
  std::unique_ptr<CLMPageControllerAdapter>& adapter = adapters_[pageId];
  if (!adapter) adapter = std::make_unique<CLMPageControllerAdapter>(doc, pageId);
  return adapter.get();
}

bool CWLMDocumentWrap::AttachPageWindow(int32_t pageId, ILPProject* page, ILMPageWindow* window) {
  if (window == nullptr) return false;
  windows_[pageId] = window;
  ILMViewController* controller = GetController(pageId);
  CLMDocument* doc = document_->GetLMDocument();
  CLMViewManager* views = doc ? CLMViewManager::Of(*doc) : nullptr;
  CLMIdeoraDrawManager* canvas =
      views ? views->GetDrawManager(CLMViewManager::PageIdOf(page)) : nullptr;
  // Without a view manager, or when it has no canvas for the page, the kernel's own map canvas is
  // used.
  if (canvas == nullptr && doc && doc->GetDrawKernel()) {
    canvas = doc->GetDrawKernel()->GetMapDrawManager();
  }
  window->BindPage(doc ? doc->GetKernel() : nullptr, page, controller, canvas);
  return controller != nullptr;
}

int32_t CWLMDocumentWrap::FindPageOfWindow(const ILMPageWindow* window) const {
  if (window == nullptr) return -1;
  for (const auto& [page, w] : windows_) {
    if (w == window) return page;
  }
  return -1;
}

ILMPageWindow* CWLMDocumentWrap::FindWindowOfPage(int32_t pageId) const {
  auto it = windows_.find(pageId);
  return it == windows_.end() ? nullptr : it->second;
}

void CWLMDocumentWrap::ForgetWindow(const ILMPageWindow* window) {
  // Attaching a window to a second page leaves its first entry in place, so the walk goes on after
  // a match.
  for (auto it = windows_.begin(); it != windows_.end();) {
    it = it->second == window ? windows_.erase(it) : std::next(it);
  }
}
