#include "shell/document/CWLMDocument.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "document/import/LMImportEntryPoints.h"
#include "drawing/drawings/CSXDDrawingStorage.h"
#include "drawing/layers/CSXDLayer.h"
#include "interchange/mindmanager/MMan5Reader.h"
#include "interchange/msproject/MSProjectImport.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "document/services/ILMAppFunctions.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "shell/app/CLMApplication.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/document/CWLMDocumentManager.h"
#include "shell/document/CWLMDocumentWrap.h"
#include "shell/document/ILMShellPrompts.h"
#include "shell/document/LMExchangeFiles.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/QtStrings.h"

namespace {
const QString kMainIdea = QStringLiteral("Main Idea");

CLPProjectManager* Pages(CLMDocument* doc) {
  if (doc == nullptr || doc->GetKernel() == nullptr) return nullptr;
  return GetManagerAs<CLPProjectManager>(*doc->GetKernel()->GetObjectManager(),
                                         ll_LPProjectManager);
}

QString OpenFailure(const QString& detail = {}) {
  QString text = QString::fromLatin1(CWLMDocument::kOpenFailed);
  if (!detail.isEmpty()) text += QStringLiteral("\n\n") + detail;
  return text;
}
}  // namespace

SX_BEGIN_COMMAND_TABLE(CWLMDocument, CSXResponder)
SX_ON_COMMAND(lmcmd::kFileSave, OnFileSave)
SX_ON_COMMAND(lmcmd::kFileSaveAs, OnFileSaveAs)
SX_ON_COMMAND(lmcmd::kFileSaveAsTemplate, OnFileSaveAsTemplate)
SX_ON_COMMAND(lmcmd::kFileSaveToFtp, OnSaveToFtp)
SX_ON_COMMAND(lmcmd::kFileClose, OnFileClose)
SX_END_COMMAND_TABLE()

CWLMDocument::CWLMDocument(CWLMDocumentManager* manager, ILMShellPrompts* prompts)
    : manager_(manager), prompts_(prompts), wrap_(std::make_unique<CWLMDocumentWrap>(this)) {}

CWLMDocument::~CWLMDocument() = default;

ISXDocument* CWLMDocument::CreateSXDocument() {
  auto* doc = new CLMDocument(wrap_.get());
  doc->InitDocument();
  // The topic buttons and the outline's marker columns draw the application's marker pictures;
  // every page's drawings take them from the document's draw manager.
  CLMApplication* application = GetLMApplication();
  CLMIdeoraDrawManager* drawings =
      doc->GetDrawKernel() != nullptr ? doc->GetDrawKernel()->GetMapDrawManager() : nullptr;
  if (application != nullptr && drawings != nullptr && application->GetMarkerStore() != nullptr) {
    for (const auto& [marker, id] : application->GetMarkerIds()) {
      const auto* picture =
          dynamic_cast<const TKBMContext*>(application->GetMarkerStore()->GetPicture(id));
      if (picture != nullptr) drawings->SetMarkerImage(marker, picture);
    }
  }
  // Each page gets its controller, outline kernel and map drawings from here on.
  if (CLMViewManager* views = CLMViewManager::Install(*doc)) views->ExpectFirstPageShown();
  doc->SetPlatformListener(this);
  return doc;
}

CLMDocument* CWLMDocument::GetLMDocument() const {
  return dynamic_cast<CLMDocument*>(GetSXDocument());
}

bool CWLMDocument::NewDocument() {
  if (!OnNewDocument()) return false;
  CLMDocument* doc = GetLMDocument();
  if (doc == nullptr || doc->AddPage() == nullptr) return false;
  SetModifiedFlag(0);
  fileType_ = ELMFileTypeCode::kNative;
  doc->ClearUndo();
  WatchChanges();
  return true;
}

void CWLMDocument::WatchChanges() {
  CLMDocument* doc = GetLMDocument();
  if (watch_ || doc == nullptr || doc->GetKernel() == nullptr) return;
  auto* events = doc->GetKernel()->GetEventManager();
  if (events == nullptr) return;
  watch_ = std::make_unique<ChangeWatch>(*this);
  events->AttachListener(watch_.get());
}

int CWLMDocument::ChangeWatch::OnDispatchEnd() {
  if (!changed_) return 0;
  changed_ = false;
  // The map's own flag may already be set by the page controller during this dispatch; the
  // window learns of the change only through the shell's flag.
  const bool was = owner_.GetPlatformModifiedFlag() == 1;
  owner_.SetModifiedFlag(1);
  if (!was) owner_.NotifyStateChanged();
  return 0;
}

QString CWLMDocument::OpenDocument(const QString& path, bool xmlAsMindManager) {
  if (path.isEmpty()) return OpenFailure();
  {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      return OpenFailure(path + QStringLiteral(": ") + file.errorString());
    }
    if (file.size() == 0) return OpenFailure(path + QStringLiteral(": the file is empty."));
  }
  if (!OnOpenDocument(FromQString(path))) return OpenFailure(path);
  LMFileTypeMatch match = LMFileTypeForExtension(LMExtensionOf(path), xmlAsMindManager);
  // An ".xml" file goes to the reader of its root element, whichever entry opened it.
  if (match.code == ELMFileTypeCode::kProjectXml || match.code == ELMFileTypeCode::kMindManager) {
    const std::string root = IXXmlRootName(path.toStdString());
    if (LMExtensionOf(path) == QLatin1String("xml") && root == "Project")
      match.code = ELMFileTypeCode::kProjectXml;
    if (LMExtensionOf(path) == QLatin1String("xml") && root == "Map")
      match.code = ELMFileTypeCode::kMindManager;
  }
  imported_ = match.imported;
  importWarnings_.clear();
  QString why;
  if (!match.known || !ImportFile(path, match.code, &why)) {
    return OpenFailure(why.isEmpty() ? path : path + QStringLiteral("\n\n") + why);
  }
  CLPProjectManager* pages = Pages(GetLMDocument());
  if (pages == nullptr || pages->GetListCount() == 0) return OpenFailure(path);
  GetLMDocument()->ClearUndo();
  SetModifiedFlag(0);
  WatchChanges();
  if (!importWarnings_.isEmpty())
    prompts_->ShowInfo(path + QStringLiteral("\n\n") + importWarnings_);
  return {};
}

bool CWLMDocument::ImportFile(const QString& path, ELMFileTypeCode code, QString* error) {
  // The exchange formats' readers join the document's import dispatch once.
  static const bool registered = (IXRegisterImporters(), IXRegisterProjectImporter(), true);
  (void)registered;
  fileType_ = code;
  bool ok = false;
  CLMDocument* doc = GetLMDocument();
  if (doc != nullptr && code == ELMFileTypeCode::kNative) {
    ok = doc->OpenFromFile(FromQString(path));
  } else if (doc != nullptr && LMExchangeReads(code)) {
    importError_.clear();
    // The history is cleared once the file is open: the import is the document's first step.
    ok = LMImportAsOpening(*doc, [&] {
      return LMImportExchangeFile(*doc, code, path, textOutlineDialect_, importError_);
    });
    if (!ok && error != nullptr) *error = importError_;
  } else if (doc != nullptr) {
    SXString why;
    const auto importByCode = [&] {
      return LMImportByCode(*doc, static_cast<int32_t>(code), FromQString(path), why);
    };
    // The planning documents' imports settle their own history.
    ok = code == ELMFileTypeCode::kMindManager ? LMImportAsOpening(*doc, importByCode)
                                               : importByCode();
    if (!ok && error != nullptr) *error = ToQString(why);
    if (ok) importWarnings_ = ToQString(why);
  }
  fileType_ = ELMFileTypeCode::kNative;
  return ok;
}

namespace {

// The map canvas of the document's first page; null when it has none.
CLMIdeoraDrawManager* FirstPageCanvas(CLMDocument* doc, CLPProjectManager* pages) {
  if (doc == nullptr || pages == nullptr || pages->GetListCount() == 0) return nullptr;
  CLMViewManager* views = CLMViewManager::Of(*doc);
  CLMIdeoraDrawManager* canvas =
      views ? views->GetDrawManager(CLMViewManager::PageIdOf(pages->GetListItem(0))) : nullptr;
  if (canvas == nullptr && doc->GetDrawKernel()) canvas = doc->GetDrawKernel()->GetMapDrawManager();
  return canvas;
}

}  // namespace

void CWLMDocument::MakeFirstPageLookUps() {
  CLMIdeoraDrawManager* canvas = FirstPageCanvas(GetLMDocument(), Pages(GetLMDocument()));
  if (canvas == nullptr) return;
  // Any small area: asking near it makes the look-ups for the whole page.
  const SXRectD bounds = canvas->GetKeptContentBounds();
  std::vector<CSXDDrawing*> near;
  canvas->CollectNear(SXRectD(bounds.left, bounds.top, bounds.left + 1, bounds.top + 1), near);
  // The layers' tables of places, which a paint that finds a few drawings orders them by (the
  // area above may have found none, and then made none).
  for (int32_t i = 0; i < canvas->GetLayerCount(); ++i) {
    const CSXDLayer* layer = canvas->GetLayerAt(i);
    const SXDStorageFields* storage =
        layer && layer->IsVisible() ? layer->ReadStorageState() : nullptr;
    if (storage) storage->MakeIndex();
  }
}

void CWLMDocument::MakeFirstPageWalkLookUps() {
  CLMDocument* doc = GetLMDocument();
  CLPProjectManager* pages = Pages(doc);
  CLMIdeoraDrawManager* canvas = FirstPageCanvas(doc, pages);
  if (canvas == nullptr) return;
  // The order the arrow keys walk the drawings in, the page's own list of drawings' table of
  // places (which a topic's delete takes its drawings out of), and the extents of the subtrees
  // an edit places its topics among.
  canvas->MakeKeyWalkOrder();
  if (const SXDStorageFields* own = canvas->ReadStorageState()) own->MakeIndex();
  if (auto* branches =
          GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager))
    branches->MeasureExtents(branches->GetRootBranchPos(pages->GetListItem(0)));
}

bool CWLMDocument::ShowFirstPage(ILMPageWindow* window) {
  CLPProjectManager* pages = Pages(GetLMDocument());
  if (pages == nullptr || pages->GetListCount() == 0 || window == nullptr) return false;
  // Until the map has a controller the page is shown unbound; that is not a failure.
  CLPProject* first = pages->GetListItem(0);
  wrap_->AttachPageWindow(first->GetID(), first, window);
  return true;
}

bool CWLMDocument::OnSaveDocument(const QString& path) {
  const QString target = path.isEmpty() ? path_ : path;
  CLMDocument* doc = GetLMDocument();
  if (!LMHasWriter(fileType_)) {
    prompts_->ShowInfo(QStringLiteral("Saving in this format is not built yet."));
    return false;
  }
  if (LMExchangeWrites(fileType_)) {
    // An export writes a copy: the document keeps its own file, name and modified state.
    QString reason;
    const bool written = doc != nullptr && !target.isEmpty() &&
                         LMExportExchangeFile(*doc, fileType_, target, reason);
    if (!written && reason.isEmpty() && doc != nullptr && !target.isEmpty()) return false;
    if (!written) {
      prompts_->ShowError(QStringLiteral("The export was not written.\n\n") + target +
                          (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
      return false;
    }
    LMAppFunctions::Instance()->ShellOpen(FromQString(target));
    return true;
  }
  // The file calls leave the system's reason in errno when they fail.
  errno = 0;
  const bool ok =
      doc != nullptr && !target.isEmpty() && doc->SaveAs(FromQString(target), kLMFileMap);
  const int reason = errno;
  if (!ok) {
    QString text = QString::fromLatin1(kSaveFailed) + QStringLiteral("\n\n") + target;
    if (reason != 0) text += QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(reason));
    prompts_->ShowError(text);
    return false;
  }
  if (path.isEmpty()) SetModifiedFlag(0);
  NotifyStateChanged();
  return true;
}

bool CWLMDocument::DoFileSave() {
  if (path_.isEmpty() || path_.endsWith(QLatin1String(".qvit")) || imported_) return DoSaveAs();
  return OnSaveDocument(QString());
}

bool CWLMDocument::DoSaveAs() {
  QString initial;
  if (path_.isEmpty()) {
    CLMDocument* doc = GetLMDocument();
    const QString proposed = doc ? ToQString(doc->GetDefaultFileName()) : QString();
    if (!proposed.isEmpty() && proposed != kMainIdea) initial = proposed;
    if (initial.isEmpty()) initial = GetTitleWithoutExtension();
  } else {
    initial = path_;
  }
  const ILMShellPrompts::SaveChoice choice = prompts_->AskSaveFile(
      QStringLiteral("Save As"), initial, LMSaveAsFilter(), QStringLiteral("qvid"));
  const auto& entries = LMSaveAsEntries();
  if (choice.path.isEmpty()) return false;
  const LMSaveAsEntry& entry =
      entries[choice.entry >= 0 && static_cast<size_t>(choice.entry) < entries.size()
                  ? static_cast<size_t>(choice.entry)
                  : 0];
  const ELMFileTypeCode remembered = fileType_;
  const QString target = LMWithExtension(choice.path, entry.extension);
  fileType_ = entry.code;
  bool ok = false;
  if (entry.asTemplate) {
    const bool wasModified = IsModified();
    ok = OnSaveDocument(target);
    SetModifiedFlag(wasModified ? 1 : 0);
  } else {
    // The document takes the new name only once the file is written.
    ok = OnSaveDocument(target);
    if (ok) {
      SetPathName(target, true);
      imported_ = false;
      SetModifiedFlag(0);
    }
  }
  fileType_ = remembered;
  NotifyStateChanged();
  return ok;
}

bool CWLMDocument::DoSaveAsTemplate() {
  QString initial;
  CLMDocument* doc = GetLMDocument();
  const QString proposed = doc ? ToQString(doc->GetDefaultFileName()) : QString();
  initial = !proposed.isEmpty() && proposed != kMainIdea ? proposed : GetTitleWithoutExtension();
  const ILMShellPrompts::SaveChoice choice =
      prompts_->AskSaveFile(QStringLiteral("Save as Template"), initial,
                            {LMSaveAsEntries()[1].filter}, QStringLiteral("qvit"));
  if (choice.path.isEmpty()) return false;
  const bool wasModified = IsModified();
  const ELMFileTypeCode remembered = fileType_;
  fileType_ = ELMFileTypeCode::kNative;
  const bool ok = OnSaveDocument(LMWithExtension(choice.path, QStringLiteral("qvit")));
  fileType_ = remembered;
  SetModifiedFlag(wasModified ? 1 : 0);
  NotifyStateChanged();
  return ok;
}

void CWLMDocument::SetPathName(const QString& path, bool addToRecent) {
  path_ = path;
  title_ = QFileInfo(path).fileName();
  if (addToRecent && manager_ != nullptr) manager_->AddToRecent(path);
  NotifyStateChanged();
}

void CWLMDocument::SetTitle(const QString& title) {
  title_ = title;
  NotifyStateChanged();
}

QString CWLMDocument::GetTitleWithoutExtension() const {
  const qsizetype dot = title_.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? title_ : title_.left(dot);
}

void CWLMDocument::NotifyStateChanged() const {
  if (onStateChanged) onStateChanged();
}

void CWLMDocument::OnDocumentNotification(int32_t, int32_t) {}

int32_t CWLMDocument::GetCurrentPageId() {
  return manager_ != nullptr ? wrap_->FindPageOfWindow(manager_->ActivePageWindow(this)) : -1;
}

void CWLMDocument::OnFileSave() {
  DoFileSave();
}
void CWLMDocument::OnFileSaveAs() {
  DoSaveAs();
}
void CWLMDocument::OnFileSaveAsTemplate() {
  DoSaveAsTemplate();
}

std::function<void(CWLMDocument&)> CWLMDocument::saveToFtp;

void CWLMDocument::OnSaveToFtp() {
  if (!saveToFtp) {
    prompts_->ShowInfo(QStringLiteral("Saving to an FTP server is not built yet."));
    return;
  }
  // What goes up is the file as saved.
  if (path_.isEmpty() || IsModified()) {
    if (!DoFileSave()) return;
  }
  saveToFtp(*this);
}

void CWLMDocument::OnFileClose() {
  if (manager_ != nullptr) manager_->CloseDocument(this);
}
