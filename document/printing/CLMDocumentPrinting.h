#pragma once
// Printing of a map document: the printing delegate the page's views ask for the page count, the
// page a preview opens on and each page's content. It prints the map of the page shown in the
// active window (actual size, at the view's zoom, or fitted to a number of pages), its outline,
// or the text notes of every topic.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/TSXRect.h"
#include "framework/core/SXString.h"
#include "view/views/ISXView.h"

class CLMDocument;
class CLMIdeoraDrawManager;
class CSXView;
struct CSXPrinterInfo;
class ISXRichTextService;
class ITKGraphics;
class TKBMContext;

// What a print can hold (the document window's print commands).
enum ELMPrintContent : int32_t {
  kLMPrintOutline = 0,
  kLMPrintMap = 1,
  kLMPrintTextNotes = 2,
};

// Tiles across and down are capped, so that a margin, a zoom or a page count read from a file
// cannot make a print of millions of pages.
inline constexpr int32_t kLMMaxPrintTiles = 100;

// The printable area in map units (screen pixels at zoom 1), inside the margin.
struct SLMPrintArea {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
  // A print needs room on the page once the margins are taken off.
  bool IsUsable() const;
};

// margin in centimetres.
SLMPrintArea LMComputePrintArea(double margin, const CSXPrinterInfo& info);

// One thing printed and the pages it takes in the job.
struct SLMPrintEntry {
  CSXView* view = nullptr;  // not owned
  int32_t content = kLMPrintMap;
  int32_t firstPage = 0;
  int32_t lastPage = 0;
  // Map: x and y of the tile boundaries in map units. Outline: the indentation of each printed
  // row, and the first row of each page followed by the row count.
  std::vector<double> columns;
  std::vector<double> rows;
  double scale = 1.0;
};

// Map print sizes (document property 300).
enum ELMPrintSize : int32_t { kLMPrintActualSize = 0, kLMPrintZoom = 1, kLMPrintFit = 2 };

// Lays the map's bounds out in tiles of the page size: actual size, at `zoom`, or fitted to
// `fitPages` added pages. A map without width or height prints as one empty page. False (the
// entry untouched) for a page without room or a zoom that is not positive.
bool LMPaginateMap(const SXRectD& bounds, double pageWidth, double pageHeight, int32_t size,
                   int32_t fitPages, double zoom, SLMPrintEntry& entry);

// The tile a page of a map entry prints (index from 1): pages run row by row. False outside
// the grid.
bool LMMapTileOfPage(const SLMPrintEntry& entry, int32_t index, int32_t& row, int32_t& column);

// One printed row of an outline: its indentation and height.
struct SLMOutlinePrintRow {
  int32_t index = 0;  // row index in the grid
  double indent = 0.0;
  double height = 0.0;
};
// Breaks the rows into pages: a row that does not fit under the rows before it starts a page,
// and a row taller than a page has a page of its own (never an empty page before it).
void LMPaginateOutline(const std::vector<SLMOutlinePrintRow>& rows, int32_t rowCount,
                       double pageHeight, SLMPrintEntry& entry);

// What an outline print reads of the outline: its rows in order, and the text service that
// measures and draws their texts.
class ILMOutlinePrintSource {
 public:
  virtual ~ILMOutlinePrintSource() = default;
  virtual int32_t GetRowCount() = 0;
  // False for a row that is hidden or gone.
  virtual bool IsRowPrinted(int32_t index) = 0;
  // The number of ancestors below the root row (0 for the central topic).
  virtual int32_t GetRowDepth(int32_t index) = 0;
  virtual SXString GetRowText(int32_t index) = 0;
  // Empty when the outline shows no numbers.
  virtual SXString GetRowNumber(int32_t index) = 0;
  virtual std::vector<const TKBMContext*> GetRowSymbols(int32_t index) = 0;
  virtual ISXRichTextService* GetTextService() = 0;
};

// One topic's note on a page of a text-notes print.
struct SLMNotesPrintLine {
  int32_t page = 0;
  SXString title;
  SXString note;
};

class CLMDocumentPrinting : public ISXPrintingDelegate {
 public:
  explicit CLMDocumentPrinting(CLMDocument& document);
  ~CLMDocumentPrinting() override;

  // Empties the print list and enters the one thing to print: the map's draw manager, or the
  // outline (with its source) for the outline and the text notes. Any other content leaves the
  // list empty.
  void SetPrintContent(int32_t content, CLMIdeoraDrawManager* map, CSXView* outlineView,
                       std::unique_ptr<ILMOutlinePrintSource> outline);
  void SetPreviewedView(CSXView* view) { previewed_ = view; }
  // Lays every entry out; the page count, 0 to cancel printing.
  int32_t CountPrintPages();

  const std::vector<SLMPrintEntry>& GetEntries() const { return entries_; }
  const std::vector<SLMNotesPrintLine>& GetNotesLines() const { return notes_; }
  const SLMPrintArea& GetPrintArea() const { return area_; }

  // ISXPrintingDelegate.
  void GetPageCount(int32_t* count) override;
  void GetPreviewPage(int32_t* page) override;
  void OnBeginPrinting() override;
  void OnEndPrinting() override;
  void PrintReserved1(int32_t, int32_t) override {}
  void PrintReserved2(int32_t, int32_t) override {}
  void PrintPage(int32_t page, ITKGraphics* graphics) override;

 private:
  bool LayOutMap(SLMPrintEntry& entry);
  void LayOutOutline(SLMPrintEntry& entry);
  bool LayOutNotes(SLMPrintEntry& entry);
  void PrintMapPage(const SLMPrintEntry& entry, int32_t index, ITKGraphics& graphics);
  void PrintOutlinePage(const SLMPrintEntry& entry, int32_t index, ITKGraphics& graphics);
  void PrintNotesPage(int32_t page, ITKGraphics& graphics);
  double SymbolStripWidth(int32_t row);

  CLMDocument& document_;
  std::vector<SLMPrintEntry> entries_;
  std::vector<SLMNotesPrintLine> notes_;
  SLMPrintArea area_;
  bool printNotes_ = false;
  CSXView* previewed_ = nullptr;
  CLMIdeoraDrawManager* map_ = nullptr;
  std::unique_ptr<ILMOutlinePrintSource> outline_;
  int32_t total_ = 0;
};
