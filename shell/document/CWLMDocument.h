#pragma once
// The shell's document of one open map: it wraps the map document, opens a file by its
// extension's file type, saves by the current file type, keeps the path, title, modified and
// imported state, and handles the document's File commands.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "document/CLMDocument.h"
#include "framework/app/platform/CWSXDocument.h"
#include "framework/kernel/CSXKernelEvent.h"
#include "framework/notify/CSXResponder.h"
#include "shell/document/LMFileTypes.h"

class CWLMDocumentManager;
class CWLMDocumentWrap;
class ILMPageWindow;
class ILMShellPrompts;

class CWLMDocument : public CSXResponder, public CWSXDocument, public CLMPlatformDocumentListener {
  SX_DECLARE_COMMAND_TABLE()

 public:
  static constexpr const char* kOpenFailed = "Failed to open document.";
  static constexpr const char* kSaveFailed = "Failed to save document.";

  CWLMDocument(CWLMDocumentManager* manager, ILMShellPrompts* prompts);
  ~CWLMDocument() override;

  static const CSXCommandTable& Table() { return StaticCommandTable(); }

  CLMDocument* GetLMDocument() const;
  CWLMDocumentWrap* GetWrap() const { return wrap_.get(); }

  // A new map with its first page; nothing to undo, not modified.
  bool NewDocument();
  // Opens the file into this fresh document; an empty answer on success, else the message to
  // show (the document is then discarded by the caller).
  QString OpenDocument(const QString& path, bool xmlAsMindManager);
  // Reads with the code's reader; the file type is native again afterwards.
  // Reads a foreign file into the document; on failure `error` says why when the reader knows.
  bool ImportFile(const QString& path, ELMFileTypeCode code, QString* error = nullptr);
  // Binds the first page to the window; false when the map has no page.
  bool ShowFirstPage(ILMPageWindow* window);
  // Makes the look-ups by place (and the layers' position tables) that the first page's window
  // paints from, so that its first paint finds them made.
  void MakeFirstPageLookUps();
  // And those its arrow keys and edits walk, which its first paint does not need (each made on
  // first use otherwise).
  void MakeFirstPageWalkLookUps();
  // Writes with the current file type: to the own path when `path` is empty (and only then
  // the modified flag is cleared, after the write succeeded), else to `path`.
  bool OnSaveDocument(const QString& path);

  // The File commands; each answers whether the document was written.
  bool DoFileSave();
  bool DoSaveAs();
  bool DoSaveAsTemplate();

  ELMFileTypeCode GetFileType() const { return fileType_; }
  void SetFileType(ELMFileTypeCode code) { fileType_ = code; }
  bool IsImported() const { return imported_; }
  // The dialect a ".txt" file is read in: 0 indented, 1 numbered.
  void SetTextOutlineDialect(int dialect) { textOutlineDialect_ = dialect; }
  const QString& GetPathName() const { return path_; }
  // Takes the path and the title from it; adds it to the recent files when asked.
  void SetPathName(const QString& path, bool addToRecent);
  const QString& GetTitle() const { return title_; }
  void SetTitle(const QString& title);
  QString GetTitleWithoutExtension() const;

  // File > Save to FTP Server: the window runs the FTP dialog on the saved file.
  static std::function<void(CWLMDocument&)> saveToFtp;
  // The FTP location of the last upload, offered again at the next (never the password).
  QString ftpServer;
  QString ftpLogin;
  QString ftpFolder;
  bool ftpPlain = false;

  // Called after the title or the modified state may have changed.
  std::function<void()> onStateChanged;
  void NotifyStateChanged() const;

  // CLMPlatformDocumentListener.
  void OnDocumentNotification(int32_t first, int32_t second) override;
  int32_t GetCurrentPageId() override;

 protected:
  ISXDocument* CreateSXDocument() override;

 private:
  void OnFileSave();
  void OnFileSaveAs();
  void OnFileSaveAsTemplate();
  void OnSaveToFtp();
  void OnFileClose();
  // From here on every change of the map marks the document modified.
  void WatchChanges();

  // Hears the kernel's change batches.
  class ChangeWatch : public CSXEventListenerT<CSXEventEnum> {
   public:
    explicit ChangeWatch(CWLMDocument& owner) : owner_(owner) {}
    int OnEvent(Event&) override {
      changed_ = true;
      return 0;
    }
    int OnDispatchEnd() override;

   private:
    CWLMDocument& owner_;
    bool changed_ = false;
  };

  CWLMDocumentManager* manager_;
  ILMShellPrompts* prompts_;
  std::unique_ptr<CWLMDocumentWrap> wrap_;
  // Goes before the map document it listens to (members before bases).
  std::unique_ptr<ChangeWatch> watch_;
  ELMFileTypeCode fileType_ = ELMFileTypeCode::kNative;
  bool imported_ = false;
  int textOutlineDialect_ = 0;
  QString importError_;
  // What a successful import passed over, shown once the file is open.
  QString importWarnings_;
  int32_t themeCommand_ = 45000;
  QString path_;
  QString title_;
};
