#pragma once
// Graphic export of a map: the selection, a page, every page or a slide show of a page rendered
// into bitmaps and written as BMP, JPEG, GIF, TIFF or PNG files.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"

class CLMDocument;
class CLMIdeoraViewController;
class CSXDDrawing;
class ILPProject;
class TKBMContext;

// One export run.
struct SLMPictureExportSettings {
  // The chosen file path without extension; for several pictures the pictures' folder plus the
  // file name.
  SXString basePath;
  SXString extension;  // "bmp", "jpg", "gif", "tiff" or "png"
  SXRectD bounds;      // its width and height give the picture size
  SXRectD margins{10.0, 10.0, 10.0, 10.0};
  bool singlePicture = true;  // false: a slide show
  bool scaled = false;        // the size follows the page's bounds times the scale
  double scale = 1.0;
  int32_t counter = 0;  // pictures named so far
  // What the run wrote and what it could not write, in order.
  std::vector<SXString> written;
  std::vector<SXString> failed;
};

// The image-export dialog's choices.
struct SLMImageExportChoice {
  int32_t objects = 1;  // 0 "Selected", 1 "All", 2 "Slide show"
  bool currentPageOnly = true;
  int32_t sizeMode = 1;  // 0 "Fit to size", 1 "Original size"
  int32_t width = 800;
  int32_t height = 600;
  int32_t zoomPercent = 100;
  int32_t formatIndex = 4;  // 0 BMP, 1 JPG, 2 GIF, 3 TIFF, 4 PNG
  SXString path;
  bool showAfterExport = false;
};

// What the dialog is told: the proposed size (of the selection when objects is "Selected",
// else of the page), the page count and whether anything is selected.
struct SLMImageExportProposal {
  double pageWidth = 0.0;
  double pageHeight = 0.0;
  double selectionWidth = 0.0;
  double selectionHeight = 0.0;
  int32_t pageCount = 0;
  bool hasSelection = false;
};

// The image-export dialog; the dialogs install theirs, tests a fake.
class ILMImageExportDialog {
 public:
  virtual ~ILMImageExportDialog() = default;
  // True for OK; the choice comes in with the last values and goes out with the user's.
  virtual bool Run(SLMImageExportChoice& choice, const SLMImageExportProposal& proposal) = 0;
};
// Installs the dialog (not owned; null removes it) and answers the previous one.
ILMImageExportDialog* LMSetImageExportDialog(ILMImageExportDialog* dialog);

// The file extension of a format index; empty for an unknown index.
SXString LMExportExtension(int32_t formatIndex);
// The name of the picture with this counter: "base.ext", then "base (2).ext", "base (3).ext".
// Built to any length: a name the file system refuses fails when it is written.
SXString LMExportFileName(const SXString& basePath, const SXString& extension, int32_t counter);

// The drawings a "Selected" export renders: the selection in its order, and the branch line of
// each selected topic whose parent topic was selected before it.
std::vector<CSXDDrawing*> LMExportSelectionList(const std::vector<CSXDDrawing*>& selected);

// Pictures of every page (for the iPod export), all of the size right - left by bottom - top,
// appended to `out`: for each page in the pages' order the whole map, then one picture per topic
// with subtopics (and a central topic without any) showing it with its direct subtopics and the
// branch lines between them, fitted with margins of 20 over the page's background.
void LMRenderPagePictures(CLMDocument& document, double left, double top, double right,
                          double bottom, std::vector<std::unique_ptr<TKBMContext>>& out);

class CLMPictureExport {
 public:
  explicit CLMPictureExport(CLMDocument& document) : document_(document) {}

  // The whole command from the current page's controller: the dialog, then the run. 1 for OK,
  // 0 when the dialog was cancelled or there is none.
  int32_t ExportGraphicFile(CLMIdeoraViewController& current);
  // The run for the dialog's choice. A failure is reported with a message and the picture is not
  // shown; true when every picture was written.
  bool Export(CLMIdeoraViewController& current, const SLMImageExportChoice& choice);
  // Writes the pictures of one page; the counter after the page, 0 when the first picture could
  // not be written.
  int32_t RenderPageToFiles(ILPProject* page, SLMPictureExportSettings& settings);
  // Every page in the pages' order; a page that fails does not stop the others. False when any
  // picture could not be written.
  bool ExportAllPages(SLMPictureExportSettings& settings);

  const SLMPictureExportSettings& GetLastRun() const { return last_; }

 private:
  bool WritePicture(CLMIdeoraViewController& controller, const SXRectD& size, const SXRectD& source,
                    const std::vector<CSXDDrawing*>* only, SLMPictureExportSettings& settings);
  void Report(const SLMPictureExportSettings& settings);

  CLMDocument& document_;
  SLMPictureExportSettings last_;
};
