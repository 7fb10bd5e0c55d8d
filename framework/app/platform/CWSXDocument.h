#pragma once
// Base of the shell's document object (in place of the platform's server document): it makes
// the platform-neutral document through its factory, owns it, and keeps both modified flags in
// step. The shell derives from it and runs its own new and open steps in the two hooks.

#include <memory>

#include "framework/app/CSXDocument.h"

class CWSXDocument {
 public:
  CWSXDocument() = default;
  virtual ~CWSXDocument();
  CWSXDocument(const CWSXDocument&) = delete;
  CWSXDocument& operator=(const CWSXDocument&) = delete;

  // Runs the shell's new step; when it succeeds, makes the document if there is none.
  bool OnNewDocument();
  // Runs the shell's open step; when it succeeds, makes the document if there is none and
  // clears the modified flags.
  bool OnOpenDocument(const SXString& path);
  // The shell's own flag is set, or the document reports changes.
  bool IsModified() const;
  // Keeps the flag as given; the document is modified only for exactly 1.
  void SetModifiedFlag(int flag);
  int GetPlatformModifiedFlag() const { return modified_; }
  ISXDocument* GetSXDocument() const { return document_.get(); }

 protected:
  virtual ISXDocument* CreateSXDocument() = 0;
  virtual bool PlatformNewDocument() { return true; }
  virtual bool PlatformOpenDocument(const SXString& /*path*/) { return true; }

 private:
  int modified_ = 0;
  std::unique_ptr<ISXDocument> document_;
};

// The controller of a shell document: documents record undo as commands.
class CWSXDocumentController : public ISXDocumentController {
 public:
  explicit CWSXDocumentController(CWSXDocument* owner) : owner_(owner) {}
  ISXUndoManager* CreateUndoManager() override;
  CWSXDocument* GetOwner() const { return owner_; }

 private:
  CWSXDocument* owner_;
};
