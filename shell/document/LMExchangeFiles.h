#pragma once
// Opening and exporting the exchange formats (text and RTF outlines, OPML): which codes have a
// reader or a writer here, and the calls that run them on a map document.

#include <QString>

#include "shell/document/LMFileTypes.h"

class CLMDocument;

bool LMExchangeReads(ELMFileTypeCode code);
bool LMExchangeWrites(ELMFileTypeCode code);

// Starts reading an outline file (text or OPML) on a thread of its own, beside the program's
// start: the import of the same path and code takes what it read, as it would have read it.
// Nothing for other codes; a read ahead still waiting to be taken is let go.
void LMReadExchangeFileAhead(ELMFileTypeCode code, const QString& path);

// Reads the file into the fresh document; false with the reason shown to the user.
bool LMImportExchangeFile(CLMDocument& document, ELMFileTypeCode code, const QString& path,
                          int textOutlineDialect, QString& error);
// Writes the document in the format, after its options dialog; false with the reason, or with
// an empty reason when the user cancelled.
bool LMExportExchangeFile(CLMDocument& document, ELMFileTypeCode code, const QString& path,
                          QString& error);
