#include "shell/document/CWLMDocumentManager.h"

#include <QFileInfo>
#include <QWidget>

#include "framework/core/SXPhaseTrace.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/LMExchangeFiles.h"
#include "shell/document/ILMShellPrompts.h"
#include "shell/document/LMFileTypes.h"
#include "shell/frames/ILMPageWindow.h"
#include "shell/platform/LMAfterFirstPaint.h"
#include "shell/platform/LMHeapGrowth.h"

CWLMDocumentManager::CWLMDocumentManager(ILMShellPrompts* prompts) : prompts_(prompts) {}

CWLMDocumentManager::~CWLMDocumentManager() {
  readAhead_.reset();
  // Windows go before their documents.
  for (auto& doc : documents_) {
    if (windows_ != nullptr) windows_->DestroyDocumentWindows(doc.get());
  }
  documents_.clear();
}

void CWLMDocumentManager::Changed() const {
  if (onChanged) onChanged();
}

CWLMDocument* CWLMDocumentManager::Adopt(std::unique_ptr<CWLMDocument> document,
                                         bool walkLookUpsOwed) {
  CWLMDocument* doc = document.get();
  documents_.push_back(std::move(document));
  if (windows_ != nullptr) {
    SXPhaseTrace::Mark("document read");
    ILMPageWindow* window = windows_->CreateDocumentWindow(doc);
    SXPhaseTrace::Mark("document window made");
    if (window == nullptr || !doc->ShowFirstPage(window)) {
      windows_->DestroyDocumentWindows(doc);
      documents_.pop_back();
      prompts_->ShowError(QString::fromLatin1(kCreateFailed));
      return nullptr;
    }
    // The window goes before its document: while it can be painted, the document is there.
    if (walkLookUpsOwed) {
      LMAfterFirstPaint(dynamic_cast<QWidget*>(window), [doc] {
        doc->MakeFirstPageWalkLookUps();
        SXPhaseTrace::Mark("first page's walk look-ups made");
      });
    }
  }
  Changed();
  return doc;
}

CWLMDocument* CWLMDocumentManager::NewDocument() {
  auto doc = std::make_unique<CWLMDocument>(this, prompts_);
  if (!doc->NewDocument()) {
    prompts_->ShowError(QString::fromLatin1(kCreateFailed));
    return nullptr;
  }
  doc->SetTitle(QString::fromLatin1(kUntitledBase) + QString::number(++untitled_));
  return Adopt(std::move(doc));
}

CWLMDocument* CWLMDocumentManager::FindByPath(const QString& path) const {
  for (const auto& doc : documents_) {
    if (!doc->GetPathName().isEmpty() && doc->GetPathName() == path) return doc.get();
  }
  return nullptr;
}

std::unique_ptr<CWLMDocument> CWLMDocumentManager::Read(const QString& path, QString& failure) {
  auto doc = std::make_unique<CWLMDocument>(this, prompts_);
  doc->SetTextOutlineDialect(textOutlineKind);
  failure = doc->OpenDocument(path, xmlAsMindManager);
  return doc;
}

void CWLMDocumentManager::ReadAhead(const QString& given) {
  if (given.isEmpty() || readAhead_) return;
  const QString path = QFileInfo(given).absoluteFilePath();
  const ELMFileTypeCode code = LMFileTypeForExtension(LMExtensionOf(path), xmlAsMindManager).code;
  // An outline's file is read on a thread while the window is built; the import into the
  // document waits for it once the window stands.
  if (LMExchangeReads(code)) LMReadExchangeFileAhead(code, path);
  if (code != ELMFileTypeCode::kNative) return;
  SReadAhead ahead;
  ahead.path = path;
  ahead.document = Read(path, ahead.failure);
  SXPhaseTrace::Mark("document read ahead");
  readAhead_ = std::move(ahead);
}

CWLMDocument* CWLMDocumentManager::OpenDocumentFile(const QString& given) {
  if (given.isEmpty()) return nullptr;
  // Always the full path the caller chose; never folded to another case.
  const QString path = QFileInfo(given).absoluteFilePath();
  if (LMExtensionOf(path) == QLatin1String("qvit")) return OpenTemplateAsNew(path);
  if (CWLMDocument* open = FindByPath(path)) {
    if (windows_ != nullptr) windows_->ActivateDocumentWindow(open);
    return open;
  }
  QString failure;
  std::unique_ptr<ILMHeapRoom> room;
  std::unique_ptr<CWLMDocument> doc;
  bool walkLookUpsOwed = false;
  if (readAhead_ && readAhead_->path == path) {
    doc = std::move(readAhead_->document);
    failure = readAhead_->failure;
    readAhead_.reset();
    // Made here, once the window is built, rather than on a thread beside its building: a new
    // thread's heap takes fresh pages, whose first writes cost that thread more than the whole
    // building of the window, where this thread reuses the room its read left. The window's
    // first refreshes, timed from its building, come due meanwhile rather than after it shows.
    // Those its keys and edits walk wait for its first paint.
    if (failure.isEmpty()) {
      doc->MakeFirstPageLookUps();
      SXPhaseTrace::Mark("first page's look-ups made");
      walkLookUpsOwed = true;
    }
  } else {
    // Held until the window is made: its first page's look-ups take heap too.
    room = LMMakeHeapRoom(path, xmlAsMindManager);
    doc = Read(path, failure);
  }
  if (!failure.isEmpty()) {
    prompts_->ShowError(failure);
    return nullptr;
  }
  if (doc->IsImported()) {
    // An imported map gets its path without extension, so that Save asks for a native name.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    doc->SetPathName(dot > 0 ? path.left(dot) : path, true);
  } else {
    doc->SetPathName(path, true);
  }
  return Adopt(std::move(doc), walkLookUpsOwed);
}

CWLMDocument* CWLMDocumentManager::OpenTemplateAsNew(const QString& path) {
  auto doc = std::make_unique<CWLMDocument>(this, prompts_);
  const QString failure = doc->OpenDocument(path, xmlAsMindManager);
  if (!failure.isEmpty()) {
    prompts_->ShowError(failure);
    return nullptr;
  }
  doc->SetTitle(QString::fromLatin1(kUntitledBase) + QString::number(++untitled_));
  return Adopt(std::move(doc));
}

bool CWLMDocumentManager::SaveModified(CWLMDocument* document) {
  if (document == nullptr || !document->IsModified()) return true;
  switch (prompts_->AskSaveChanges(document->GetTitle())) {
    case ILMShellPrompts::Answer::kYes:
      return document->DoFileSave();
    case ILMShellPrompts::Answer::kNo:
      return true;
    case ILMShellPrompts::Answer::kCancel:
      break;
  }
  return false;
}

bool CWLMDocumentManager::CloseDocument(CWLMDocument* document) {
  if (!SaveModified(document)) return false;
  for (auto it = documents_.begin(); it != documents_.end(); ++it) {
    if (it->get() != document) continue;
    if (windows_ != nullptr) windows_->DestroyDocumentWindows(document);
    documents_.erase(it);
    Changed();
    return true;
  }
  return false;
}

bool CWLMDocumentManager::CloseAll() {
  for (const auto& doc : documents_) {
    if (!SaveModified(doc.get())) return false;
  }
  while (!documents_.empty()) {
    CWLMDocument* doc = documents_.back().get();
    if (windows_ != nullptr) windows_->DestroyDocumentWindows(doc);
    documents_.pop_back();
  }
  Changed();
  return true;
}

ILMPageWindow* CWLMDocumentManager::ActivePageWindow(const CWLMDocument* document) const {
  (void)document;
  return windows_ != nullptr ? windows_->ActivePageWindow() : nullptr;
}

void CWLMDocumentManager::AddToRecent(const QString& path) {
  recent_.Add(path);
  recent_.Save();
  Changed();
}
