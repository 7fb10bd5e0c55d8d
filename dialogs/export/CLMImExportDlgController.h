#pragma once
// The options of the picture export: which objects, the size (fitted to pixels or the map's own
// at a zoom), the format, the file or folder and whether to show the result. The options stay
// with the controller for the run of the program.

#include <cstdint>
#include <optional>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"
#include "mapedit/export/CLMPictureExport.h"

class CLMImExportDlgData : public CSXDlgData {
 public:
  CSXValueStateT<int32_t> objects{0, 0};   // 0 the selection, 1 all, 2 slide show
  CSXValueStateT<int32_t> sizeMode{1, 1};  // 0 fit to size, 1 original size at a zoom
  CSXValueStateT<int32_t> zoom{2, 100};    // percent
  CSXValueStateT<int32_t> width{3, 1024};  // pixels
  CSXValueStateT<int32_t> height{4, 768};
  CSXValueStateT<bool> currentPageOnly{5, true};
  CSXValueStateT<bool> showAfterExport{9, false};
  CSXValueStateT<bool> hasSelection{10, false};
  CSXValueStateT<int32_t> proposedSize{6, 5};
  CSXValueStateT<int32_t> format{7, 1};  // 0 BMP, 1 JPG, 2 GIF, 3 TIFF, 4 PNG
  CSXValueStateT<SXString> path{8};      // without extension after OK, or the folder
};

class CLMImExportDlgController : public CSXDialogController,
                                 public CSXValueStateListener,
                                 public ILMImageExportDialog {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMImExportDlgData* Data() const { return static_cast<CLMImExportDlgData*>(GetData()); }

  void SetHasSelection(bool has) { Data()->hasSelection.SetValue(has); }
  SXString GetFilePath() const { return Data()->path.GetValue(); }

  // The context the export gives: the content's sizes, the pages, whether anything is selected.
  SLMImageExportProposal proposal;
  SXString defaultName = u"Map";
  // The "Custom" size: of the selection when the objects are the selection, else of the page.
  std::pair<double, double> CustomSize(int32_t objects) const;

  // ILMImageExportDialog: the dialog on the controller's data; the choice from it on OK.
  bool Run(SLMImageExportChoice& choice, const SLMImageExportProposal& proposal) override;
  // The choice the data holds.
  SLMImageExportChoice Choice() const;
};

// ---- the rules of the dialog
inline constexpr int32_t kLMExportZoomMin = 10;
inline constexpr int32_t kLMExportZoomMax = 1000;
inline constexpr int32_t kLMExportWidthMax = 2000;
inline constexpr int32_t kLMExportHeightMax = 1500;
// A picture of more pixels than this is refused before anything is rendered.
inline constexpr int64_t kLMExportMaxPixels = 64LL * 1000 * 1000;

// One file when the selection is exported, or all of the current page; else a folder of files.
bool LMExportSingleFile(int32_t objects, bool currentPageOnly);
// The extension: from the last "." of the file name (not of a folder) to the end, when that is
// at most 5 characters with the dot; empty when there is none.
SXString LMExportPathExtension(const SXString& path);
SXString LMExportWithoutExtension(const SXString& path);
// "BMP", "JPG", "GIF", "TIFF", "PNG" by index.
SXString LMExportFormatName(int32_t format);
// The path as the mode wants it: a file gets the format's extension when it has none, a folder
// loses its extension.
SXString LMExportPathForMode(const SXString& path, bool singleFile, int32_t format);
// A new format replaces an extension the path has.
SXString LMExportPathForFormat(const SXString& path, int32_t format);
// The other side of a locked aspect ratio (width / height); nothing when the ratio cannot be
// used (a zero or unknown size never divides).
std::optional<int32_t> LMExportLockedHeight(int32_t width, double ratio);
std::optional<int32_t> LMExportLockedWidth(int32_t height, double ratio);
std::optional<double> LMExportRatio(int32_t width, int32_t height);
// The proposed sizes 2-6 (index 0 is the screen's, 1 the custom size); (0, 0) for others.
std::pair<int32_t, int32_t> LMExportProposedSize(int32_t index);
// Why the choice cannot be exported (too large, empty), or empty when it can. The content is
// the size the "Original size" mode scales.
SXString LMExportSizeProblem(int32_t sizeMode, int32_t width, int32_t height, int32_t zoom,
                             double contentWidth, double contentHeight);
