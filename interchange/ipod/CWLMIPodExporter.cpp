/*
 * Exports a map's topics as small text files and its pages as pictures, and finds the player
 * folders they can go to. A text export opens a writer, walks the topic trees of all pages while
 * handing over one piece per topic, then closes the writer and takes its file list. The writer
 * remembers its first failure, so later pieces are refused and Close reports it. The picture
 * export shares only the name check with the writer: it prepares the folder, renders the pages and
 * saves them one by one.
 */
#include "interchange/ipod/CWLMIPodExporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QStorageInfo>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "document/CLMDocument.h"
#include "document/pictures/LMPictureFiles.h"
#include "mapedit/export/CLMPictureExport.h"
#include "view/graphics/TKBMContext.h"
#include "framework/kernel/CSXKernel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

CLMIPodTextWriter::CLMIPodTextWriter(std::string folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

CLMIPodTextWriter::~CLMIPodTextWriter() {
  Close();
}

bool CLMIPodTextWriter::IsValidName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (const char c : name) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative and being
    // taken for control characters.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool CLMIPodTextWriter::OpenFile(const std::string& path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  // The count covers text only; the byte order mark written below is not part of it.
  count_ = 0;
  // Never through a link planted under the name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    return false;
  }
  // Listed as soon as the file exists, so a file whose byte order mark fails to be written still
  // appears in Files().
  files_.push_back(path);
  static const unsigned char kBom[] = {0xFF, 0xFE};
  return std::fwrite(kBom, 1, 2, file_) == 2;
}

bool CLMIPodTextWriter::Open() {
  continuation_ = 0;
  failed_ = !IsValidName(name_) || !OpenFile(folder_ + "/" + name_);
  return !failed_;
}

bool CLMIPodTextWriter::Write(SXStringView piece) {
  if (failed_ || file_ == nullptr) return false;
  // Counts UTF-16 units, not bytes. With 1900 units written, a piece of 50 still fits at exactly
  // 1950, while one of 60 opens "<name>_1" and is written there from the start.
  if (count_ + piece.size() > kMaxCharacters) {
    ++continuation_;
    if (!OpenFile(folder_ + "/" + name_ + "_" + std::to_string(continuation_))) {
      failed_ = true;
      return false;
    }
  }
  std::string bytes;
  bytes.reserve(piece.size() * 2);
  for (const char16_t unit : piece) {
    // Low byte first whatever the machine's own byte order, to match the FF FE mark.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  count_ += piece.size();
  return !failed_;
}

bool CLMIPodTextWriter::Close() {
  // fclose flushes buffered text, so a full disk may show only here. Clearing file_ afterwards
  // lets the destructor call Close again without closing twice.
  if (file_ != nullptr && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

bool CWLMIPodExporter::ExportOutline(const std::string& folder, const std::string& name) {
  return Export(folder, name, false);
}

bool CWLMIPodExporter::ExportNotes(const std::string& folder, const std::string& name) {
  return Export(folder, name, true);
}

bool CWLMIPodExporter::Export(const std::string& folder, const std::string& name, bool notes) {
  files_.clear();
  CLMIPodTextWriter writer(folder, name);
  if (!writer.Open()) {
    // Even a failed Open may have created a file, so the list is handed on for the caller to see.
    files_ = writer.Files();
    return false;
  }
  CSXKernel* kernel = document_.GetKernel();
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
  bool ok = true;
  // Held in a std::function because the lambda has to call itself by name for the children.
  const std::function<void(ILMBranchPos*, int)> walk = [&](ILMBranchPos* topic, int level) {
    ILPTask* task = topic->GetBranch() != nullptr ? topic->GetBranch()->GetTask() : nullptr;
    if (task != nullptr) {
      const SXString text = LMToPlainText(task->GetName());
      if (!notes) {
        // Write stands before "&& ok" so that it is called for every topic, while an earlier
        // failure still keeps ok false. A topic at level 2 starts with two spaces.
        ok = writer.Write(SXString(static_cast<size_t>(level), u' ') + text + u"\r\n") && ok;
      } else {
        const SXString note = LMToPlainText(task->GetNote());
        // Heading and note go as one piece, so a file change cannot fall between them.
        if (!note.empty()) ok = writer.Write(text + u"\r\n>>" + note + u"\r\n\r\n") && ok;
      }
    }
    // Children are visited even when the topic has no task or no note, so nothing below it is
    // lost.
    for (int32_t i = 0; i < topic->GetChildCount(); ++i) {
      if (ILMBranchPos* child = topic->GetChildBranchPos(i)) walk(child, level + 1);
    }
  };
  for (int32_t i = 0; pages != nullptr && branches != nullptr && i < pages->GetListCount(); ++i) {
    CLPProject* page = pages->GetListItem(i);
    CLPTreeItem* root = page != nullptr ? page->GetTreeItemOf() : nullptr;
    // The walk starts at the root's children with level 0; the root item itself is not written.
    for (int32_t k = 0; root != nullptr && k < root->GetChildCount(); ++k) {
      if (ILMBranchPos* top = branches->FindBranchPosByTreeItem(root->GetChild(k))) walk(top, 0);
    }
  }
  ok = writer.Close() && ok;
  files_ = writer.Files();
  return ok;
}

std::vector<SLMPlayerFolder> LMFindPlayerNotesFolders(
    const std::vector<std::pair<std::string, std::string>>& volumes) {
  std::vector<SLMPlayerFolder> found;
  for (const auto& [rootPath, label] : volumes) {
    const QDir root(QString::fromStdString(rootPath));
    // The mark of a player is "iPod_Control" under the volume's root. The "Notes" path is built
    // without checking that it exists.
    if (!root.exists(QStringLiteral("iPod_Control"))) continue;
    found.push_back({root.filePath(QStringLiteral("Notes")).toStdString(), label});
  }
  return found;
}

std::vector<SLMPlayerFolder> LMFindPlayerNotesFolders() {
  std::vector<std::pair<std::string, std::string>> volumes;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // Volumes that are not ready, such as an empty drive, are left out before their paths are
    // looked into.
    if (volume.isValid() && volume.isReady()) {
      volumes.emplace_back(volume.rootPath().toStdString(), volume.name().toStdString());
    }
  }
  return LMFindPlayerNotesFolders(volumes);
}

bool LMExportMapPictures(CLMDocument& document, const std::string& base,
                         const std::string& folderName, const SLMPlayerPictures& choice,
                         std::vector<std::string>* written, std::string* error) {
  namespace fs = std::filesystem;
  written->clear();
  if (!CLMIPodTextWriter::IsValidName(folderName)) {
    *error = "The folder name cannot hold \"/\" or \"\\\".";
    return false;
  }
  std::error_code ec;
  if (base.empty() || !fs::is_directory(base, ec)) {
    *error = "Path wasn't found. Make sure it's correct.";
    return false;
  }
  // The link test comes first and on its own because is_directory follows links and would accept
  // one that leads to a folder.
  const fs::path folder = fs::path(base) / folderName;
  // Never into a link planted under the name.
  if (fs::is_symlink(folder, ec) || (fs::exists(folder, ec) && !fs::is_directory(folder, ec))) {
    *error = "The folder " + folder.string() + " cannot be written to.";
    return false;
  }
  fs::create_directory(folder, ec);
  // Success is judged by ec, since create_directory also returns false, without an error, for a
  // folder that already exists.
  if (ec) {
    *error = "The folder " + folder.string() + " could not be made: " + ec.message();
    return false;
  }
  static constexpr int kSizes[4][2] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
  // Sizes out of range fall to the nearest entry: -1 gives 320 x 240 and 7 gives 1024 x 768.
  const int* size = kSizes[std::clamp(choice.size, 0, 3)];
  std::vector<std::unique_ptr<TKBMContext>> pictures;
  LMRenderPagePictures(document, 0, 0, size[0], size[1], pictures);
  const char* extension = choice.format == 1 ? ".png" : ".jpg";
  for (size_t i = 0; i < pictures.size(); ++i) {
    // The number is the picture's index, so a failed one leaves a gap: if the second of three
    // fails, "0.jpg" and "2.jpg" remain. The save call gets the format only through the extension.
    const fs::path file = folder / (std::to_string(i) + extension);
    // A picture that cannot be written is passed over; the others still go.
    if (SaveBitmapAsImageFile(SXFromUtf8(file.string()), pictures[i].get()))
      written->push_back(file.string());
  }
  // One saved picture is enough for success; a caller that needs all of them has to look at the
  // written list.
  if (written->empty()) {
    *error = pictures.empty() ? "The map has no page to picture."
                              : "No picture could be written into " + folder.string() + ".";
    return false;
  }
  return true;
}
