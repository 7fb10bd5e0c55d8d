#pragma once
// The platform-neutral document: owns the undo manager it gets from its controller, keeps the
// modified flag, the printing properties and the page size, and offers the undo operations.

#include <cstdint>
#include <memory>
#include <optional>

#include "framework/core/SXString.h"
#include "framework/notify/CSXResponder.h"

class ISXUndoManager;
class ISXDocument;

// A document's printing settings. The two fonts belong to the graphics layer's printing code.
struct CSXPrintingProperties {
  int32_t value = 0;
  int32_t pagesAcross = 1;  // pagesAcross x pagesDown pages are printed
  int32_t pagesDown = 1;
  bool flag = false;
  double marginLeft = 0;
  double marginTop = 0;
  double marginRight = 0;
  double marginBottom = 0;
  SXString header;
  SXString footer;
};

// Gives a document its undo manager.
class ISXDocumentController {
 public:
  virtual ~ISXDocumentController() = default;
  virtual ISXDocument* GetDocument() { return nullptr; }
  // A new undo manager, owned by the caller.
  virtual ISXUndoManager* CreateUndoManager() = 0;
  // Passed on from the document; what it means is the controller's business.
  virtual void OnDocumentEvent(int32_t /*event*/) {}
};

class ISXUndoDelegate {
 public:
  virtual ~ISXUndoDelegate() = default;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
};

class ISXDocumentDelegate {
 public:
  virtual ~ISXDocumentDelegate() = default;
  virtual ISXDocument* GetDocument() = 0;
  virtual bool Initialize() = 0;
  virtual bool CheckDocument() = 0;
  virtual void CloseDocument() = 0;
  virtual void ResetDocument() = 0;
  virtual bool IsModified() const = 0;
  virtual bool LoadDocument(const SXString& path, void* data) = 0;
  virtual bool SaveDocument(const SXString& path, void* data) = 0;
};

class ISXDocument : public ISXUndoDelegate, public ISXDocumentDelegate {
 public:
  virtual bool InitDocument() = 0;
  virtual void ResetModified() = 0;
  virtual bool DoLoad(const SXString& path, void* data) = 0;
  virtual bool StoreAs(const SXString& path, void* data) = 0;
  virtual bool DoSave() = 0;
  virtual const SXString* GetPathName() const = 0;
  virtual void* GetPathData() const = 0;
  virtual void SetModified(bool modified) = 0;
  virtual void EnableUndo() = 0;
  virtual void DisableUndo() = 0;
  virtual bool IsUndoEnabled() const = 0;
  virtual bool SetUndoLimit(int32_t limit) = 0;
  virtual int32_t GetUndoLimit() const = 0;
  virtual int32_t GetRedoCount() const = 0;
  virtual void BeginCommand() = 0;
  virtual void EndCommand() = 0;
  virtual bool CancelCommand() = 0;
  virtual bool IsInCommand() const = 0;
  virtual bool CanUndo() const = 0;
  virtual bool CanRedo() const = 0;
  virtual bool UndoLast() = 0;
  virtual bool RedoLast() = 0;
  virtual void ClearUndo() = 0;
  virtual CSXPrintingProperties& GetPrintingProperties() = 0;
  virtual void GetPageSize(double& width, double& height) const = 0;
  virtual void SetPageSize(double width, double height) = 0;
  virtual ISXUndoManager* GetUndoManager() const = 0;
};

class CSXDocument : public CSXResponder, public ISXDocument, public ISXDocumentController {
  SX_DECLARE_RTTI(CSXDocument)

 public:
  // The controller (not owned) hands out the undo manager in InitDocument.
  explicit CSXDocument(ISXDocumentController* controller);
  ~CSXDocument() override;

  bool Undo() override;
  bool Redo() override;
  ISXDocument* GetDocument() override { return this; }
  bool Initialize() override { return InitDocument(); }
  bool CheckDocument() override { return IsDocumentValid(); }
  void CloseDocument() override {}
  void ResetDocument() override { ResetModified(); }
  bool IsModified() const override { return modified_; }
  bool LoadDocument(const SXString& path, void* data) override { return DoLoad(path, data); }
  bool SaveDocument(const SXString& path, void* data) override { return StoreAs(path, data); }

  // Clears the modified flag and the history, then takes a new undo manager from the
  // controller when there is one.
  bool InitDocument() override;
  void ResetModified() override;
  bool DoLoad(const SXString& path, void* data) override;
  // Saves under a new path through DoSave; on failure the old path and value come back.
  // False for a document that has no path or no value yet.
  bool StoreAs(const SXString& path, void* data) override;
  bool DoSave() override { return false; }
  const SXString* GetPathName() const override { return path_ ? &*path_ : nullptr; }
  void* GetPathData() const override { return pathData_; }
  void SetModified(bool modified) override { modified_ = modified; }

  // Each answers false or 0 while the document has no undo manager.
  void EnableUndo() override;
  void DisableUndo() override;
  bool IsUndoEnabled() const override;
  bool SetUndoLimit(int32_t limit) override;
  int32_t GetUndoLimit() const override;
  int32_t GetRedoCount() const override;
  void BeginCommand() override;
  void EndCommand() override;
  bool CancelCommand() override;
  bool IsInCommand() const override;
  bool CanUndo() const override;
  bool CanRedo() const override;
  bool UndoLast() override;
  bool RedoLast() override;
  void ClearUndo() override;
  CSXPrintingProperties& GetPrintingProperties() override { return printing_; }
  void GetPageSize(double& width, double& height) const override;
  void SetPageSize(double width, double height) override;
  ISXUndoManager* GetUndoManager() const override { return undo_.get(); }

  // The controller part: a document answers itself and passes events on to its controller.
  ISXUndoManager* CreateUndoManager() override;
  void OnDocumentEvent(int32_t event) override;
  virtual bool IsDocumentValid() const { return true; }

  // Sets the path and its value without saving (the shell does this after a load).
  void SetPath(const SXString& path, void* data);

 private:
  std::optional<SXString> path_;
  void* pathData_ = nullptr;
  ISXDocumentController* controller_;
  std::unique_ptr<ISXUndoManager> undo_;
  CSXPrintingProperties printing_;
  bool modified_ = false;
  double pageWidth_ = 2100;  // A4 in tenths of a millimetre
  double pageHeight_ = 2970;
};
