#include "shell/document/LMExchangeFiles.h"

#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "dialogs/platform/LMDialogRegistration.h"
#include "document/CLMDocument.h"
#include "framework/core/SXPhaseTrace.h"
#include "interchange/opml/CLMOpmlConverter.h"
#include "interchange/opml/COPMLTags.h"
#include "interchange/opml/COPMLXmlSerializer.h"
#include "interchange/textoutline/CLMTextOutline.h"
#include "interchange/textoutline/LMOutlineText.h"
#include "interchange/xml/IX5NewXmlArch.h"
#include "view/platform/QtStrings.h"

bool LMExchangeReads(ELMFileTypeCode code) {
  return code == ELMFileTypeCode::kTextOutline || code == ELMFileTypeCode::kOpml;
}

bool LMExchangeWrites(ELMFileTypeCode code) {
  return code == ELMFileTypeCode::kTextOutline || code == ELMFileTypeCode::kRtfOutline ||
         code == ELMFileTypeCode::kOpml;
}

namespace {

// What an outline file holds, read without a document: a text outline's lines, or an OPML
// file's records; or why it cannot be read.
struct SOutlineFileRead {
  bool ok = false;
  SXString error;
  LMOutlineFileLines lines;
  std::unique_ptr<OPMLDocumentRecord> opml;
};

SOutlineFileRead ReadOutlineFile(ELMFileTypeCode code, const SXString& path) {
  SOutlineFileRead read;
  if (code == ELMFileTypeCode::kTextOutline) {
    read.ok = CLMTextOutline::ReadFileLines(path, read.lines, read.error);
  } else {
    read.opml = std::make_unique<OPMLDocumentRecord>();
    read.ok = ImportOPMLFile(path, *read.opml, read.error);
  }
  return read;
}

struct SReadAhead {
  ELMFileTypeCode code;
  QString path;
  std::future<SOutlineFileRead> read;
};

// The read started ahead and not yet taken. Left untaken, its thread is waited for at exit.
std::optional<SReadAhead>& ReadAhead() {
  static std::optional<SReadAhead> ahead;
  return ahead;
}

SOutlineFileRead TakeOrRead(ELMFileTypeCode code, const QString& path) {
  std::optional<SReadAhead>& ahead = ReadAhead();
  if (ahead && ahead->code == code && ahead->path == path) {
    SOutlineFileRead read = ahead->read.get();
    ahead.reset();
    return read;
  }
  return ReadOutlineFile(code, FromQString(path));
}

}  // namespace

void LMReadExchangeFileAhead(ELMFileTypeCode code, const QString& path) {
  if (!LMExchangeReads(code) || path.isEmpty()) return;
  // The XML library is set up here, before the thread, not by whichever thread parses first.
  CIX5NewXmlArch::InitialiseLibrary();
  // One not taken (its file failed before the import) is let go.
  ReadAhead() = SReadAhead{
      code, path, std::async(std::launch::async, ReadOutlineFile, code, FromQString(path))};
}

bool LMImportExchangeFile(CLMDocument& document, ELMFileTypeCode code, const QString& path,
                          int textOutlineDialect, QString& error) {
  if (!LMExchangeReads(code)) {
    error = QStringLiteral("Importing this format is not built yet.");
    return false;
  }
  // The whole file is read first: a bad file leaves the document as it was.
  SOutlineFileRead read = TakeOrRead(code, path);
  if (!read.ok) {
    error = ToQString(read.error);
    return false;
  }
  if (code == ELMFileTypeCode::kTextOutline) {
    CLMTextOutline reader(&document);
    if (reader.ImportLines(read.lines, textOutlineDialect)) return true;
    error = ToQString(reader.GetError());
    return false;
  }
  SXPhaseTrace::Mark("outline file read");
  CLMOpmlConverter converter(&document, read.opml.get());
  if (converter.ImportToDocument()) return true;
  error = QStringLiteral("The outline cannot be added to the map.");
  return false;
}

bool LMExportExchangeFile(CLMDocument& document, ELMFileTypeCode code, const QString& path,
                          QString& error) {
  if (code == ELMFileTypeCode::kTextOutline || code == ELMFileTypeCode::kRtfOutline) {
    const bool rtf = code == ELMFileTypeCode::kRtfOutline;
    SLMOutlineExportChoice choice;
    // Cancelled: nothing is written and there is nothing to report.
    if (!LMRunOutlineExportOptions(rtf, choice)) return false;
    CLMTextOutline writer(&document);
    writer.SetRtfMode(rtf);
    writer.SetWriteNumbering(choice.numbering);
    writer.SetWriteLinks(choice.links);
    writer.SetWriteNotes(choice.notes);
    writer.SetWriteFormatting(choice.formatting);
    // The RTF outline keeps its tab indentation.
    if (!rtf) {
      writer.SetWriteIndentation(choice.indent);
      writer.SetIndentMode(choice.indentChar);
    }
    if (writer.Export(FromQString(path))) return true;
    error = ToQString(writer.GetError());
    return false;
  }
  if (code == ELMFileTypeCode::kOpml) {
    OPMLDocumentRecord root;
    CLMOpmlConverter converter(&document, &root);
    SXString reason;
    if (converter.ExportFromDocument() && ExportOPMLFile(FromQString(path), root, reason))
      return true;
    error = ToQString(reason);
    return false;
  }
  error = QStringLiteral("Exporting this format is not built yet.");
  return false;
}
