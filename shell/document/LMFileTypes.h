#pragma once
// The file-type codes the map document opens and saves by, the extensions that pick them, and
// the file-dialog filters built from the types that have a reader or a writer.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The document's file-type code (the map document's own save-format enumeration is another).
enum class ELMFileTypeCode : int32_t {
  kOlderFamily = 0,
  kSiblingDrawing = 1,
  kNative = 2,
  kSiblingDrawingTemplate = 3,
  kOlderFamily4 = 4,
  kOlderFamily5 = 5,
  kMindManager = 6,
  kPicture = 7,
  kPlanningProject = 8,
  kProjectXml = 9,
  kTextOutline = 10,
  kRtfOutline = 11,
  kWebMap = 12,
  kWebOutline = 13,
  kOpml = 16,
  kSiblingPlanning = 17,
};

struct LMFileTypeMatch {
  ELMFileTypeCode code = ELMFileTypeCode::kNative;
  bool imported = false;
  bool known = false;  // false: no code takes the extension, the open fails
};

// Maps a file's extension (without '.', any case) to its code, first match wins; "xml" is a
// MindManager map when `xmlAsMindManager` is set, else Project XML.
LMFileTypeMatch LMFileTypeForExtension(const QString& extension, bool xmlAsMindManager);
// The extension of a path: the text after the last '.', with A to Z lowered; empty without '.'.
QString LMExtensionOf(const QString& path);
// Whether a reader is built for opening, or a writer for saving, with the code.
bool LMHasReader(ELMFileTypeCode code);
bool LMHasWriter(ELMFileTypeCode code);

// File > Open's filter in Qt's form ("Description (*.a *.b)"), only entries and patterns that
// a built reader can open.
QStringList LMOpenFilter();

// The entries of Save As that have a writer, in dialog order.
struct LMSaveAsEntry {
  QString filter;     // Qt form
  QString extension;  // appended unless the chosen name ends with it
  ELMFileTypeCode code;
  bool asTemplate;  // written beside; the document keeps its path and modified flag
};
const std::vector<LMSaveAsEntry>& LMSaveAsEntries();
QStringList LMSaveAsFilter();
// The path with the entry's extension appended unless it already ends with it (any case).
QString LMWithExtension(const QString& path, const QString& extension);
