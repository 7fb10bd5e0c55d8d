#pragma once
// Text notes and outlines for a music player's "Notes" folder: UTF-16LE files with a byte order
// mark, none longer than the player reads (1,950 characters); what does not fit goes on in
// "<name>_1", "<name>_2", ...

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/SXString.h"

class CLMDocument;

// Writes the pieces of one export into `folder`/`name`, its continuation files beside it.
class CLMIPodTextWriter {
 public:
  static constexpr size_t kMaxCharacters = 1950;

  CLMIPodTextWriter(std::string folder, std::string name);
  ~CLMIPodTextWriter();
  CLMIPodTextWriter(const CLMIPodTextWriter&) = delete;
  CLMIPodTextWriter& operator=(const CLMIPodTextWriter&) = delete;

  // Whether `name` can be a file of the notes folder: one plain component, no "/" or "\",
  // not "." or "..", no control characters.
  static bool IsValidName(std::string_view name);

  bool Open();
  // Appends a piece whole: when it would pass the limit, it starts the next continuation file.
  bool Write(SXStringView piece);
  bool Close();
  // The files written so far, in order.
  const std::vector<std::string>& Files() const { return files_; }

 private:
  bool OpenFile(const std::string& path);

  std::string folder_;
  std::string name_;
  std::FILE* file_ = nullptr;
  size_t count_ = 0;
  int continuation_ = 0;
  bool failed_ = false;
  std::vector<std::string> files_;
};

class CWLMIPodExporter {
 public:
  explicit CWLMIPodExporter(CLMDocument& document) : document_(document) {}
  // Every topic of every page, depth first, indented by one space per level.
  bool ExportOutline(const std::string& folder, const std::string& name);
  // Every topic with a note: its text, then ">>" and the note.
  bool ExportNotes(const std::string& folder, const std::string& name);
  const std::vector<std::string>& Files() const { return files_; }

 private:
  bool Export(const std::string& folder, const std::string& name, bool notes);

  CLMDocument& document_;
  std::vector<std::string> files_;
};

// The "Notes" folders of the mounted players (volumes holding "iPod_Control"), with the label of
// their volume.
struct SLMPlayerFolder {
  std::string notesFolder;
  std::string label;
};
std::vector<SLMPlayerFolder> LMFindPlayerNotesFolders();
// The same among the given volumes (root path and label).
std::vector<SLMPlayerFolder> LMFindPlayerNotesFolders(
    const std::vector<std::pair<std::string, std::string>>& volumes);

// The map as pictures for a player: every page rendered at one of the player's sizes, written as
// "0.jpg", "1.jpg", ... (or ".png") into `base`/`folderName`. The folder name is one plain
// component (as a notes file name); `base` must exist; an existing folder is written into (the
// caller asks first). False with the reason when nothing could be written.
struct SLMPlayerPictures {
  int format = 0;  // 0 JPEG, 1 PNG
  int size = 0;    // 0 320 x 240, 1 640 x 480, 2 800 x 600, 3 1024 x 768
};
bool LMExportMapPictures(CLMDocument& document, const std::string& base,
                         const std::string& folderName, const SLMPlayerPictures& choice,
                         std::vector<std::string>* written, std::string* error);
