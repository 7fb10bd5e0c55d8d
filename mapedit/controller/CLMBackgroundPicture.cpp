#include "mapedit/controller/CLMBackgroundPicture.h"

#include <sys/stat.h>

#include "document/services/LMPaths.h"

std::string CLMBackgroundPicture::Resolve(const SXString& stored, const SXString& documentPath) {
  if (stored.empty()) return {};
  SXString path = LMStoredPathToLocal(stored);
  // Network shares and URLs can stall the interface thread or reach other machines.
  if (path.starts_with(u"//") || path.find(u"://") != SXString::npos) return {};
  if (LMIsDocumentRelativePath(stored)) {
    SXString absolute;
    if (documentPath.empty() || !LMMakeAbsolutePath(absolute, stored, documentPath)) return {};
    path = LMStoredPathToLocal(absolute);
  } else if (!path.starts_with(u"/")) {
    // A bare name or sub-folder path is taken as lying beside the document.
    const SXString folder = LMStoredPathToLocal(documentPath);
    const size_t slash = folder.find_last_of(u'/');
    if (documentPath.empty() || slash == SXString::npos) return {};
    path = folder.substr(0, slash + 1) + path;
  }
  const std::string local = SXToUtf8(path);
  struct stat info {};
  // Devices and FIFOs could block the reader; only plain files of a sane size are opened.
  if (::stat(local.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      info.st_size > kMaxFileBytes)
    return {};
  return local;
}

const CSXImageHolder* CLMBackgroundPicture::Get(const SXString& stored,
                                                const SXString& documentPath) {
  if (!known_ || stored != stored_ || documentPath != documentPath_) {
    known_ = true;
    stored_ = stored;
    documentPath_ = documentPath;
    picture_.reset();
    const std::string file = Resolve(stored, documentPath);
    if (!file.empty()) {
      ++loads_;
      auto holder = std::make_unique<CSXImageHolder>();
      if (holder->LoadFromFile(SXFromUtf8(file)) && holder->GetWidth() > 0)
        picture_ = std::move(holder);
    }
  }
  return picture_.get();
}
