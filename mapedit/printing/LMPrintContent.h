#pragma once
// Puts the page shown in the active document window into the document's print list: its map,
// its outline or the text notes, with the document as the printing delegate of the printed view.

#include <cstdint>
#include <memory>

#include "document/printing/CLMDocumentPrinting.h"

class CLMDocument;
class CLMGridControl;

// The outline of a page as the document's printing reads it.
class CLMGridOutlinePrintSource : public ILMOutlinePrintSource {
 public:
  explicit CLMGridOutlinePrintSource(CLMGridControl& grid) : grid_(grid) {}
  int32_t GetRowCount() override;
  bool IsRowPrinted(int32_t index) override;
  int32_t GetRowDepth(int32_t index) override;
  SXString GetRowText(int32_t index) override;
  SXString GetRowNumber(int32_t index) override;
  std::vector<const TKBMContext*> GetRowSymbols(int32_t index) override;
  ISXRichTextService* GetTextService() override;

 private:
  CLMGridControl& grid_;
};

// Content: 0 outline, 1 map, 2 text notes (ELMPrintContent); the page is the platform listener's
// current page (-1: the first page). False (and an empty print list) when that page has
// no view or the content is unknown.
bool LMSetPrintContent(CLMDocument& document, int32_t content);
