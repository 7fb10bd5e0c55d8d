#pragma once
// Opening and exporting the exchange formats (text and RTF outlines, OPML): which codes have a
// reader or a writer here, and the calls that run them on a map document.

#include <QString>

#include "shell/document/LMFileTypes.h"

class CLMDocument;

bool LMExchangeReads(ELMFileTypeCode code);
bool LMExchangeWrites(ELMFileTypeCode code);

// Reads the file into the fresh document; false with the reason shown to the user.
bool LMImportExchangeFile(CLMDocument& document, ELMFileTypeCode code, const QString& path,
                          int textOutlineDialect, QString& error);
// Writes the document in the format, after its options dialog; false with the reason, or with
// an empty reason when the user cancelled.
bool LMExportExchangeFile(CLMDocument& document, ELMFileTypeCode code, const QString& path,
                          QString& error);
