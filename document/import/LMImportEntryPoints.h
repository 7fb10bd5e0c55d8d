#pragma once
// The entry points through which a map document takes in a foreign file. Each hands the file to
// its reader and brings the document into the state the map needs; the planning documents of the
// sibling product are converted here. A failed import says why and leaves the document as it was.

#include <cstdint>
#include <functional>

#include "framework/core/SXString.h"

class CLMDocument;

// The codes by which an open picks its reader (the import dispatch's own numbering).
enum ELMImportCode : int32_t {
  kLMImportIX4Document = 0,
  kLMImportIX4Drawing = 1,
  kLMImportNative = 2,
  kLMImportIX4Template = 3,
  kLMImportIX4Other1 = 4,
  kLMImportIX4Other2 = 5,
  kLMImportMindManager5 = 6,
  kLMImportPlanningOld = 8,
  kLMImportMSProjectXml = 9,
  kLMImportTextOutline = 10,
  kLMImportOPML = 16,
  kLMImportPlanning = 17,
};

// A reader of the exchange formats, registered at start-up by the layer that has it. On failure
// `error` says why; on success it holds what the user is to be told was passed over, or nothing.
using LMImporter =
    std::function<bool(CLMDocument& document, const SXString& path, SXString& error)>;
void LMSetImporter(int32_t code, LMImporter importer);

// Lays every page out from its central topic once a reader filled the kernel.
void LMFinishImport(CLMDocument& document);

// A planning document (".qvp"): its pages, tasks, resources and assignments join the document;
// nothing is left to undo. False with the reason when the file is not one or does not read.
bool LMImportProjectDocument(CLMDocument& document, const SXString& path, SXString& error);

// Runs `import` as the opening step of a document made for the file, whose history an open clears
// anyway: what the import makes starts the history instead of being steps in it, as a map file
// read from disk does, so that no step keeps copies of what a later step of the import changes
// and the new objects rest once it ends. The document is the one the import alone makes. A failed
// import is taken back whole. Inside an open step the import runs as it is.
bool LMImportAsOpening(CLMDocument& document, const std::function<bool()>& import);

// By import code: the native file, the planning documents, or the registered reader.
bool LMImportByCode(CLMDocument& document, int32_t code, const SXString& path, SXString& error);
