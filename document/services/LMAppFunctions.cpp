/*
 * Carries out the application services with the help of the installed shell, the document's kernel
 * and the folder listing functions. Following a link runs from FollowHyperLink, which parses the
 * task's stored link, to OpenHyperLink, which acts by link kind: topics go to GoToTopic, files and
 * folders to OpenLocalTarget, web and mail addresses to the shell's OpenUrl. When OpenHyperLink
 * answers false, BrowseLinkTarget may supply another target, which is written back to the task.
 * The topic methods share FindTopic, and the picture and theme listings start from the folder that
 * GetAppFolder keeps in the single instance.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <charconv>
#include <string>
#include <unistd.h>

#include "document/services/ILMAppFunctions.h"
#include "document/services/ILMAppShell.h"
#include "document/services/ILMMapDocument.h"
#include "document/services/LMPaths.h"
#include "document/startup/LMStartupTexts.h"
#include "framework/io/platform/SXPosixFiles.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/platform/SXMessageBox.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "planning/tree/CLPTreeItemManager.h"
#include "view/platform/QtStrings.h"
#include "view/text/CSXRtfReader.h"

namespace {

// A local static behind a function is ready whenever it is first used, whatever the order in which
// source files are initialised.
LMAppFunctions*& InstancePointer() {
  static LMAppFunctions* instance = nullptr;
  return instance;
}
bool& Released() {
  static bool released = false;
  return released;
}

// Adds a slash only where one is missing; an empty folder stays empty, so it does not turn into
// the root folder "/".
SXString WithSeparator(SXString folder) {
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  return folder;
}

// The folder of the running program: Qt knows it once an application exists, the kernel
// always does.
SXString ProgramFolder() {
  if (QCoreApplication::instance()) {
    return WithSeparator(FromQString(QCoreApplication::applicationDirPath()));
  }
  // readlink adds no terminating zero, so the length comes from its result alone. A result that
  // fills the buffer may be cut short and is refused in favour of the current folder. Otherwise
  // the text is kept up to and including the last slash: "/opt/maps/app" gives "/opt/maps/".
  std::string buffer(2048, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return u"./";
  buffer.resize(static_cast<size_t>(n));
  return SXFromUtf8(buffer.substr(0, buffer.rfind('/') + 1));
}

// A topic id written in decimal; -1 for anything else.
int32_t ParseTopicId(const SXString& text) {
  const std::string s = SXToUtf8(text);
  int32_t id = -1;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
  // The whole text must be the number: "12" gives 12, while "12a", an empty text and a value too
  // large for 32 bits give -1. A text such as "-5" does parse, but FindTopic rejects every
  // negative id.
  return (ec == std::errc() && end == s.data() + s.size()) ? id : -1;
}

// The id belongs to CSXObject, not to the task interface, hence the cast across. A null task also
// gives -1, which cannot match because FindTopic searches only for ids from 0 up.
int32_t TaskId(const ILPTask* task) {
  const auto* object = dynamic_cast<const CSXObject*>(task);
  return object ? object->GetID() : -1;
}

// A null `task` means nothing was found. When it is set, `page` is set too.
struct FoundTopic {
  CLPProject* page = nullptr;
  CLPTreeItem* item = nullptr;  // null for the page's root task
  ILPTask* task = nullptr;
};

// Only the first page is searched, as the links between topics have always been kept.
FoundTopic FindTopic(int32_t topicId, ILMMapDocument* document) {
  // The root task is compared on its own before the tree items are walked, and a hit there leaves
  // `item` null. A hit also proves that the document, its kernel and its object manager exist,
  // which GoToTopic relies on.
  FoundTopic found;
  CSXKernel* kernel = document ? document->GetDocumentKernel() : nullptr;
  CSXObjectManager* objects = kernel ? kernel->GetObjectManager() : nullptr;
  if (topicId < 0 || !objects) return found;
  auto* pages = GetManagerAs<CLPProjectManager>(*objects, ll_LPProjectManager);
  CLPProject* page = (pages && pages->GetListCount() > 0) ? pages->GetListItem(0) : nullptr;
  if (!page) return found;
  if (TaskId(page->GetRootTask()) == topicId) return {page, nullptr, page->GetRootTask()};
  CLPTreeItemManager* items = page->TreeItemManager();
  if (!items) return found;
  for (auto it = items->Items(nullptr, false); !it.IsEnd(); it.Next()) {
    CLPTreeItem* item = it.Get();
    ILPTask* task = item ? item->GetTask() : nullptr;
    if (task && TaskId(task) == topicId) return {page, item, task};
  }
  return found;
}

// Files that run as programs when the desktop opens them.
bool IsExecutableFile(const QFileInfo& info) {
  // Folders normally carry the execute permission too, so they must be ruled out before it is
  // tested. The suffix list then catches scripts and launchers that lack the permission but have a
  // handler that may run them.
  if (!info.isFile()) return false;
  if (info.isExecutable()) return true;
  static const QStringList kSuffixes = {"desktop", "sh",  "bash", "py",  "pl",  "exe",
                                        "bat",     "cmd", "com",  "jar", "run", "appimage"};
  return kSuffixes.contains(info.suffix().toLower());
}

SXString Caption() {
  return LMText(ELMText::kMainFrame);
}

}  // namespace

LMAppFunctions* LMAppFunctions::Instance() {
  // Once Release has run this answers null instead of making a second instance, so code that runs
  // during exit must be ready for null.
  if (!InstancePointer() && !Released()) InstancePointer() = new LMAppFunctions();
  return InstancePointer();
}

void LMAppFunctions::Release() {
  delete InstancePointer();
  InstancePointer() = nullptr;
  Released() = true;
}

// An empty folder clears the stored value, and the next GetAppFolder works it out again.
void LMAppFunctions::SetAppFolder(const SXString& folder) {
  appFolder_ = WithSeparator(folder);
}

SXString LMAppFunctions::GetAppFolder() {
  if (appFolder_.empty()) appFolder_ = ProgramFolder();
  return appFolder_;
}

// Has no trailing separator, unlike the icon and clipart folders below.
SXString LMAppFunctions::GetTemplatesFolder() {
  return GetAppFolder() + u"Templates";
}

SXString LMAppFunctions::GetIconsFolder() {
  return GetAppFolder() + u"Icons/";
}

SXString LMAppFunctions::GetClipartsFolder() {
  return GetAppFolder() + u"Cliparts/";
}

const char16_t* LMAppFunctions::MarkerFileName(int32_t marker) {
  static const char16_t* const kNames[] = {u"task_note.png", u"task_info.png", u"hyperlink.png",
                                           u"plus.png",      u"minus.png",     u"yellow_dot.png",
                                           u"green_dot.png"};
  // The bound must match the table's length. LoadMarkerImages appends the result to a folder
  // without a null check, so its loop must stay within the same range.
  return (marker >= 0 && marker < 7) ? kNames[marker] : nullptr;
}

// Appends the pictures numbered 001, 002 and so on until a number has no file. With 001, 002 and
// 004 present, only the first two are listed. At most one file is taken for each number, so in a
// vector that was empty on entry, picture n sits at index n - 1.
bool LMAppFunctions::ListNumberedImages(std::vector<SXString>& paths, const SXString& setName) {
  const SXString folder = GetIconsFolder() + setName + u"/";
  const std::string folderUtf8 = SXToUtf8(folder);
  for (int n = 1;; ++n) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "%03d.*", n);
    bool found = false;
    for (const SXDirEntry& entry : SXListFolder(folderUtf8, stem)) {
      if (entry.isDirectory) continue;
      paths.push_back(folder + SXFromUtf8(entry.name));
      found = true;
      break;
    }
    if (!found) break;
  }
  return true;
}

bool LMAppFunctions::LoadMarkerImages(std::map<int32_t, SXString>& paths) {
  const SXString folder = GetIconsFolder();
  for (int32_t marker = 0; marker < 7; ++marker) paths[marker] = folder + MarkerFileName(marker);
  return true;
}

// Answers folders rather than files: the program's own first, then the user's. The mkpath call
// makes the general data folder when needed, but not the theme folder beneath it.
bool LMAppFunctions::ListThemeFiles(std::vector<SXString>& folders) {
  folders.clear();
  folders.push_back(GetAppFolder() + u"Themes/");
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty() && QDir().mkpath(data)) {
    folders.push_back(WithSeparator(FromQString(data)) + u"Quorvane IDEORA 5/Themes/");
  }
  return true;
}

bool LMAppFunctions::ListClipartFolders(std::vector<SXString>& names) {
  for (const SXDirEntry& entry : SXListFolder(SXToUtf8(GetClipartsFolder()), "*")) {
    if (!entry.isDirectory || entry.name == "." || entry.name == "..") continue;
    // The name is cut at its last dot, so "Office.set" is listed as "Office". A dot in first place
    // is left alone, since cutting there would leave an empty name.
    const size_t dot = entry.name.rfind('.');
    names.push_back(
        SXFromUtf8(dot == std::string::npos || dot == 0 ? entry.name : entry.name.substr(0, dot)));
  }
  return true;
}

bool LMAppFunctions::ListPngFiles(std::vector<SXString>& paths, const SXString& subFolder) {
  const SXString folder = GetClipartsFolder() + subFolder + u"/";
  for (const SXDirEntry& entry : SXListFolder(SXToUtf8(folder), "*.png")) {
    if (!entry.isDirectory) paths.push_back(folder + SXFromUtf8(entry.name));
  }
  return true;
}

// Makes the folder when it does not exist yet; an empty result means there is none or it could not
// be made.
SXString LMAppFunctions::GetMyPicturesFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty() || !QDir().mkpath(pictures)) return SXString();
  return FromQString(pictures);
}

bool LMAppFunctions::ListImageFiles(std::vector<SXString>& paths, const SXString& folder) {
  // ListFolderFiles appends, so the results of the patterns add up, grouped by pattern in this
  // order rather than sorted by name.
  for (const char16_t* pattern : {u"*.png", u"*.bmp", u"*.jpg", u"*.jpeg", u"*.gif", u"*.emf",
                                  u"*.wmf", u"*.ico", u"*.icon"}) {
    ListFolderFiles(paths, folder, pattern);
  }
  return true;
}

bool LMAppFunctions::ListFolderFiles(std::vector<SXString>& paths, const SXString& folder,
                                     const SXString& pattern) {
  const SXString base = WithSeparator(folder);
  for (const SXDirEntry& entry : SXListFolder(SXToUtf8(base), SXToUtf8(pattern))) {
    if (entry.isDirectory || entry.name == "." || entry.name == "..") continue;
    paths.push_back(base + SXFromUtf8(entry.name));
  }
  return true;
}

// True when the user wants to choose another target. OpenHyperLink returns the opposite, because
// its false is what starts the picker. Kinds other than topic and file get the folder text.
bool LMAppFunctions::AskForNewLink(int32_t kind) {
  const ELMText text = kind == kLinkTopic  ? ELMText::kLinkToTaskInvalid
                       : kind == kLinkFile ? ELMText::kLinkToFileInvalid
                                           : ELMText::kLinkToFolderInvalid;
  return ShowMessageBox(LMText(text), Caption(), kSXMBYesNo) == kSXMBResultYes;
}

// False means the target could not be reached or the desktop refused it, and OpenHyperLink then
// offers to replace the link. Relative targets are measured from the document's file path, not its
// "Save path".
bool LMAppFunctions::OpenLocalTarget(const SXString& target, bool folder,
                                     ILMMapDocument* document) {
  SXString absolute = target;
  if (LMIsDocumentRelativePath(target) && !MakeAbsolutePath(absolute, target, document, false)) {
    return false;
  }
  // Stored links separate folders with '\', which is an ordinary character in a local file name,
  // so they are converted before the file system is asked.
  const QFileInfo info(ToQString(LMStoredPathToLocal(absolute)));
  // The canonical path has its symbolic links resolved and is empty when nothing exists there. The
  // program check, the question and the opening all use it, so a link named "notes.txt" that
  // points to a script is judged as the script.
  const QString canonical = info.canonicalFilePath();
  if (canonical.isEmpty()) return false;
  const QFileInfo resolved(canonical);
  // Only folder links insist on the type; a file link that leads to a folder still opens it.
  if (folder && !resolved.isDir()) return false;
  if (IsExecutableFile(resolved)) {
    const SXString question =
        u"\"" + FromQString(canonical) + u"\" is a program or script.\nDo you want to run it?";
    // Declining is the user's choice, not a broken link.
    if (ShowMessageBox(question, Caption(), kSXMBYesNo | kSXMBIconWarning) != kSXMBResultYes) {
      return true;
    }
  }
  return LMGetAppShell().OpenUrl(FromQString(QUrl::fromLocalFile(canonical).toString()));
}

bool LMAppFunctions::OpenHyperLink(const HyperLinkRecord& link, ILMMapDocument* document) {
  // These kinds lead out of the document, so for an imported document they need the user's consent
  // first. Topic links stay inside it and are followed without a question.
  const bool leaves = link.kind == kLinkUrl || link.kind == kLinkFile || link.kind == kLinkFolder ||
                      link.kind == kLinkEmail;
  if (leaves && !link.target.empty() && document && document->IsFromImport()) {
    const SXString question = u"This link comes from an imported file:\n\"" + link.target +
                              u"\"\nDo you want to open it?";
    // Declining is the user's choice, not a broken link.
    if (ShowMessageBox(question, Caption(), kSXMBYesNo | kSXMBIconWarning) != kSXMBResultYes)
      return true;
  }
  switch (link.kind) {
    case kLinkTopic: {
      if (!document) return false;
      // Text that is not a number becomes -1, which GoToTopic reports as not found, so a damaged
      // topic link ends in the same question as a deleted topic.
      if (GoToTopic(ParseTopicId(link.target), document)) return true;
      return !AskForNewLink(kLinkTopic);
    }
    case kLinkUrl: {
      if (link.target.empty()) return true;
      // Only web addresses: a link from a file must not name a program, a local file or
      // another handler. A failed web address is not reported.
      QUrl url(ToQString(link.target).trimmed(), QUrl::StrictMode);
      if (url.isValid() && url.scheme().isEmpty()) {
        url = QUrl(QStringLiteral("http://") + ToQString(link.target).trimmed(), QUrl::StrictMode);
      }
      const QString scheme = url.scheme().toLower();
      if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "ftp")) {
        // Full encoding matters because the default shell parses the text again in strict mode.
        LMGetAppShell().OpenUrl(FromQString(url.toString(QUrl::FullyEncoded)));
      }
      return true;
    }
    case kLinkFile:
    case kLinkFolder: {
      if (link.target.empty()) return true;
      if (OpenLocalTarget(link.target, link.kind == kLinkFolder, document)) return true;
      return !AskForNewLink(link.kind);
    }
    case kLinkEmail: {
      if (link.target.empty()) return true;
      // The address only: no query part, so a link cannot add headers or attachments.
      QString address = ToQString(link.target).trimmed();
      // Drops the seven characters of "mailto:" in any letter case, so the prefix is not doubled
      // when it is added again below. "MailTo:team?cc=other" ends up as "team".
      if (address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) address.remove(0, 7);
      address = address.section(QLatin1Char('?'), 0, 0);
      if (!address.isEmpty()) {
        // Only '@' is spared besides the characters that never need encoding. A '%' in the address
        // becomes "%25", so an encoded question mark cannot turn back into the start of a query.
        const QByteArray encoded = QUrl::toPercentEncoding(address, "@");
        LMGetAppShell().OpenUrl(u"mailto:" + SXFromUtf8(encoded.toStdString()));
      }
      return true;
    }
    default:
      // An unknown kind counts as handled, so the user is not asked to replace it.
      return true;
  }
}

// Without a document there is no base for relative paths. Programs and scripts still raise the
// question, and declining it answers true.
bool LMAppFunctions::ShellOpen(const SXString& path) {
  return OpenLocalTarget(path, false, nullptr);
}

void LMAppFunctions::FollowHyperLink(ILPTask* task, ILMMapDocument* document) {
  if (!task) return;
  CLMSingleHyperLink holder;
  // The stored link text takes precedence; the task's hyperlink number is used only when that text
  // yields no link, and -1 there means none.
  const HyperLinkRecord* link =
      holder.FromString(task->GetHyperlink()) ? holder.GetLink(0) : nullptr;
  if (link) {
    if (OpenHyperLink(*link, document)) return;
    SXString target;
    BrowseLinkTarget(target, *link, document);
    // BrowseLinkTarget starts from the old target, so an unchanged one means the picker was
    // cancelled, or that there was no document or no picker for this kind. The task is then left
    // untouched.
    if (target == link->target) return;
    // Works on a copy so that the link's other fields survive the change. The new target is stored
    // but not opened.
    HyperLinkRecord changed = *link;
    changed.target = target;
    holder.SetLink(0, changed);
    task->SetHyperlink(holder.ToString(), -1);
    LMGetAppShell().RefreshHyperlinkDialog();
  } else if (task->GetHyperlinkNumber() != -1) {
    GoToTopic(task->GetHyperlinkNumber(), document);
  }
}

bool LMAppFunctions::MakeRelativePath(SXString& out, const SXString& path, ILMMapDocument* document,
                                      bool useSavePath) {
  if (LMIsDocumentRelativePath(path)) {
    out = path;
    return true;
  }
  // Without a document the result is emptied, yet the answer is still true; callers cannot tell
  // this case from the return value.
  if (!document) {
    out.clear();
    return true;
  }
  out = LMMakeRelativePath(
      path, useSavePath ? document->GetStoredSavePath() : document->GetDocumentPath());
  return true;
}

bool LMAppFunctions::MakeAbsolutePath(SXString& out, const SXString& path, ILMMapDocument* document,
                                      bool useSavePath) {
  // Set first because LMMakeAbsolutePath leaves `out` alone when it fails, so the caller still
  // gets the original path along with false.
  out = path;
  if (!document || !LMIsDocumentRelativePath(path)) return true;
  return LMMakeAbsolutePath(
      out, path, useSavePath ? document->GetStoredSavePath() : document->GetDocumentPath());
}

void LMAppFunctions::BrowseLinkTarget(SXString& out, const HyperLinkRecord& link,
                                      ILMMapDocument* document) {
  out = link.target;
  if (!document) return;
  ILMAppShell& shell = LMGetAppShell();
  if (link.kind == kLinkTopic) {
    if (auto id = shell.ChooseTopic(*document, ParseTopicId(link.target))) {
      out = MakeTopicLinkTarget(*id);
    }
  } else if (link.kind == kLinkFile) {
    if (auto path = shell.ChooseFile()) out = *path;
  } else if (link.kind == kLinkFolder) {
    if (auto path = shell.ChooseFolder()) out = *path;
  }
}

bool LMAppFunctions::GoToTopic(int32_t topicId, ILMMapDocument* document) {
  const FoundTopic found = FindTopic(topicId, document);
  if (!found.task) return false;
  ILMAppShell& shell = LMGetAppShell();
  if (!found.item) {
    // The root task has no tree item; a null topic makes the shell select the page's central
    // topic.
    shell.ShowTopic(*document, found.page, nullptr);
    return true;
  }
  CSXKernel* kernel = document->GetDocumentKernel();
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
  CLMBranchPos* topic = branches ? branches->FindPos(found.item) : nullptr;
  if (topic) {
    // Unfolding to show a link's target is no edit of the user's.
    CSXStateUndoManager* undo = kernel->GetStateUndoManager();
    // The earlier state is remembered and put back, so recording that was already off is not
    // switched on by following a link.
    const bool recording = undo && undo->IsRecording();
    if (undo) undo->SetRecording(false);
    // Opens each folded ancestor so that the topic becomes visible; whether the topic itself is
    // folded stays as it is.
    for (CLMBranchPos* p = topic->GetParentPos(); p; p = p->GetParentPos()) {
      if (p->AreSubBranchesVisible()) continue;
      kernel->BeginChange();
      p->SetSubBranchesVisible(true);
      kernel->EndChange();
    }
    if (undo) undo->SetRecording(recording);
  }
  shell.ShowTopic(*document, found.page, topic);
  return true;
}

// Builds the path from the page name down, such as "Plan\Work\Draft". The walk goes upwards from
// the topic, so the names are collected first and added in reverse. The root item is skipped
// because the page name stands for it, and the root task gives the page name alone. An unknown id
// leaves `out` empty.
void LMAppFunctions::GetTopicText(SXString& out, int32_t topicId, ILMMapDocument* document) {
  out.clear();
  const FoundTopic found = FindTopic(topicId, document);
  if (!found.task) return;
  std::vector<SXString> names;
  for (CLPTreeItem* item = found.item; item && !item->IsRoot(); item = item->ParentItem()) {
    ILPTask* task = item->GetTask();
    names.push_back(task ? RtfToPlainText(SXStringView(task->GetName())) : SXString());
  }
  out = found.page->GetName();
  for (auto it = names.rbegin(); it != names.rend(); ++it) out += u"\\" + *it;
}

bool LMAppFunctions::TopicIdExists(int32_t topicId, ILMMapDocument* document) {
  return FindTopic(topicId, document).task != nullptr;
}

// This and the methods below ask for the shell on each call, so a newly installed shell takes
// effect at once.
void LMAppFunctions::ShowTextNotePane() {
  LMGetAppShell().ShowTextNotePane();
}

void LMAppFunctions::ShowTaskInfoPane() {
  LMGetAppShell().ShowTaskInfoPane();
}

uint32_t LMAppFunctions::GetWindowColor() {
  return LMGetAppShell().GetWindowColor();
}

int32_t LMAppFunctions::GetScreenDpiY() {
  return LMGetAppShell().GetScreenDpiY();
}

int32_t LMAppFunctions::GetScreenDpiX() {
  return LMGetAppShell().GetScreenDpiX();
}
