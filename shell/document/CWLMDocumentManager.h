#pragma once
// The open maps of the program and the one document template: new maps with numbered untitled
// names, opening by path (a template opens as a new untitled map), closing with the question
// for unsaved changes, and the recent-file list.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shell/document/CLMRecentFiles.h"

class CWLMDocument;
class ILMPageWindow;
class ILMShellPrompts;

// The main window's side: one document window per open map.
class ILMDocumentWindows {
 public:
  virtual ~ILMDocumentWindows() = default;
  virtual ILMPageWindow* CreateDocumentWindow(CWLMDocument* document) = 0;
  virtual void DestroyDocumentWindows(CWLMDocument* document) = 0;
  virtual void ActivateDocumentWindow(CWLMDocument* document) = 0;
  virtual ILMPageWindow* ActivePageWindow() = 0;
};

class CWLMDocumentManager {
 public:
  static constexpr const char* kUntitledBase = "QVMap";
  static constexpr const char* kCreateFailed = "Failed to create empty document.";

  explicit CWLMDocumentManager(ILMShellPrompts* prompts);
  ~CWLMDocumentManager();

  // Null windows: documents live without windows (tests).
  void SetWindows(ILMDocumentWindows* windows) { windows_ = windows; }

  CWLMDocument* NewDocument();
  // Opens the file at its full path. A map already open is activated; a template file becomes
  // a new untitled map; a failure shows its message and leaves nothing open.
  CWLMDocument* OpenDocumentFile(const QString& path);
  CWLMDocument* OpenTemplateAsNew(const QString& path);
  // A map named at launch: read before the main window is built. The OpenDocumentFile that
  // follows for the same path takes the map (or shows why it could not be read) instead of
  // reading it again, and makes the look-ups its first page's window paints from, and once that
  // window has painted, those its arrow keys and edits walk. Only a map of our own format: an
  // import may have things to tell, which wait for the window.
  void ReadAhead(const QString& path);

  // Asks about unsaved changes and saves when told to; false when the user cancelled or the
  // save did not happen.
  bool SaveModified(CWLMDocument* document);
  // Asks, then closes the document and its windows; false when cancelled.
  bool CloseDocument(CWLMDocument* document);
  bool CloseAll();

  const std::vector<std::unique_ptr<CWLMDocument>>& Documents() const { return documents_; }
  CWLMDocument* FindByPath(const QString& path) const;
  ILMPageWindow* ActivePageWindow(const CWLMDocument* document) const;

  CLMRecentFiles& Recent() { return recent_; }
  void AddToRecent(const QString& path);

  // The import commands' choices for ".xml" and ".txt" files.
  bool xmlAsMindManager = false;
  int textOutlineKind = 0;

  // Called when a map opens or closes, or the recent files change.
  std::function<void()> onChanged;

 private:
  // With the walk look-ups owed, they are made once the document's window has first painted.
  CWLMDocument* Adopt(std::unique_ptr<CWLMDocument> document, bool walkLookUpsOwed = false);
  // Reads the file into a new document; the reason it could not, if it could not.
  std::unique_ptr<CWLMDocument> Read(const QString& path, QString& failure);
  void Changed() const;

  ILMShellPrompts* prompts_;
  ILMDocumentWindows* windows_ = nullptr;
  std::vector<std::unique_ptr<CWLMDocument>> documents_;
  CLMRecentFiles recent_;
  int untitled_ = 0;
  struct SReadAhead {
    QString path;
    std::unique_ptr<CWLMDocument> document;
    QString failure;
  };
  std::optional<SReadAhead> readAhead_;
};
