#pragma once
// The user-interface texts of the map side that live outside the resource string table: fixed
// ids (shape, line, callout and quick-symbol names) and string keys (labels, messages, default
// topic texts). They are registered with the string manager during static initialisation, the
// keys in table order, so in a process where nothing registers keys before them they get the
// running numbers 1 to 54.

#include <cstdint>

#include "framework/core/SXString.h"

enum class ELMText : int32_t {
  kStartDate,
  kDueDate,
  kDuration,
  kComplete,
  kResources,
  kLinkTypeUrl,
  kLinkTypeTopicId,
  kLinkTypeFile,
  kLinkTypeFolder,
  kLinkTypeEmail,
  kErrDirExistReplaceData,
  kErrDirPathNotFound,
  kIpodExportOutlineCaption,
  kIpodExportOutlineGood,
  kIpodExportOutlineBad,
  kIpodExportNotesCaption,
  kIpodExportNotesGood,
  kIpodExportNotesBad,
  kIpodNotFound,
  kIpodExportMapSync,
  kLinkToTaskInvalid,
  kLinkToFileInvalid,
  kLinkToFolderInvalid,
  kLinkInvalid,
  kMainFrame,
  kPrintTextNotesNotFound,
  kFileFormat7,
  kFileFormat8,
  kFileFormat9,
  kFileFormat11,
  kFileFormat12,
  kFileFormat13,
  // The seventeen texts of the number-format manager come here (its own registration).
  kMainIdeaDefault,
  kMainTopicDefault,
  kSubtopicDefault,
  kFloatingTopicDefault,
  kCalloutDefault,
  kCount
};

// Registers every text once (static initialisation does it; later calls do nothing).
void LMRegisterStartupTexts();

// The running number the string manager answered for the text's key.
int32_t LMTextNumber(ELMText text);
// The text, looked up by that number.
SXString LMText(ELMText text);
// The key a text is registered under ("LM_START_DATE", ...).
const char* LMTextKey(ELMText text);

// Fixed-id texts: quick symbol n is named under id kLMSymbolNameBase + n.
inline constexpr int32_t kLMSymbolNameBase = 450;
inline constexpr int32_t kLMSymbolCount = 100;
