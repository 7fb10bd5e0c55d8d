#include "shell/document/LMExchangeFiles.h"

#include "dialogs/platform/LMDialogRegistration.h"
#include "document/CLMDocument.h"
#include "framework/core/SXPhaseTrace.h"
#include "interchange/opml/CLMOpmlConverter.h"
#include "interchange/opml/COPMLTags.h"
#include "interchange/opml/COPMLXmlSerializer.h"
#include "interchange/textoutline/CLMTextOutline.h"
#include "view/platform/QtStrings.h"

bool LMExchangeReads(ELMFileTypeCode code) {
  return code == ELMFileTypeCode::kTextOutline || code == ELMFileTypeCode::kOpml;
}

bool LMExchangeWrites(ELMFileTypeCode code) {
  return code == ELMFileTypeCode::kTextOutline || code == ELMFileTypeCode::kRtfOutline ||
         code == ELMFileTypeCode::kOpml;
}

bool LMImportExchangeFile(CLMDocument& document, ELMFileTypeCode code, const QString& path,
                          int textOutlineDialect, QString& error) {
  if (code == ELMFileTypeCode::kTextOutline) {
    CLMTextOutline reader(&document);
    if (reader.Import(FromQString(path), textOutlineDialect)) return true;
    error = ToQString(reader.GetError());
    return false;
  }
  if (code == ELMFileTypeCode::kOpml) {
    // The whole file is read into records first: a bad file leaves the document as it was.
    OPMLDocumentRecord root;
    SXString reason;
    if (!ImportOPMLFile(FromQString(path), root, reason)) {
      error = ToQString(reason);
      return false;
    }
    SXPhaseTrace::Mark("outline file read");
    CLMOpmlConverter converter(&document, &root);
    if (converter.ImportToDocument()) return true;
    error = QStringLiteral("The outline cannot be added to the map.");
    return false;
  }
  error = QStringLiteral("Importing this format is not built yet.");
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
