#pragma once
// The options of the two web exports (outline view and map view) and the dialog that follows
// each export with the list of what it wrote. The options stay with their controller for the
// run of the program; nothing is stored.

#include <cstdint>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"
#include "interchange/web/CLMWebExport.h"

class CLMDocument;

// Keys of the dialog factory.
namespace lmdlg {
inline constexpr int32_t kHtmlExportOutline = 8;
inline constexpr int32_t kHtmlExportMap = 9;
inline constexpr int32_t kHtmlResult = 20;
}  // namespace lmdlg

class CLMHtmlExportDlgData : public CSXDlgData {
 public:
  SLMWebOutlineOptions outline;
  SLMWebMapOptions map;

  const SXString& GetFilePath() const { return filePath_; }
  void SetFilePath(const SXString& path) { filePath_ = path; }

 private:
  SXString filePath_;
};

class CLMHtmlExportDlgController : public CSXDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMHtmlExportDlgData* Data() const { return static_cast<CLMHtmlExportDlgData*>(GetData()); }

  void SetDefaultName(const SXString& name) { defaultName_ = name; }
  const SXString& GetDefaultName() const { return defaultName_; }
  // The map's preview bar is offered only for a document of more than one page.
  void SetPreviewBar(bool on) { Data()->map.exportPreviewBar = on; }

 private:
  SXString defaultName_;
};

class CLMHtmlResultDlgData : public CSXDlgData {
 public:
  // Full paths, each followed by "\r\n".
  SXString fileList;
  bool complete = false;
  SXString error;
  void SetFileList(const SXString& list) { fileList = list; }
  const SXString& GetFileList() const { return fileList; }
};

class CLMHtmlResultDlgController : public CSXDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMHtmlResultDlgData* Data() const { return static_cast<CLMHtmlResultDlgData*>(GetData()); }
  // Takes what an export wrote and whether it finished.
  void SetResult(const SLMWebExportResult& result);
};

// The path as the dialogs keep it: ".html" added when the file name has no extension.
SXString LMWebPathWithExtension(const SXString& path);
// The path's text before the extension of its file name.
SXString LMWebPathWithoutExtension(const SXString& path);
// The first line of a file list that names a page (".html" or ".htm", any case); empty when
// none does. Lines end at CR or LF; empty lines are skipped.
SXString LMFirstWebPage(const SXString& fileList);
