#pragma once
// What the application services need of a map document: its kernel and the two paths its
// relative links are measured from.

#include "framework/core/SXString.h"

class CSXKernel;

class ILMMapDocument {
 public:
  virtual ~ILMMapDocument() = default;
  virtual CSXKernel* GetDocumentKernel() const = 0;
  // The path the document was last opened from or saved to; empty before either.
  virtual SXString GetDocumentPath() const = 0;
  // The "Save path" entry of the document information; empty when there is none.
  virtual SXString GetStoredSavePath() const = 0;
  // Made in this run by importing another program's file: its links were not written here.
  virtual bool IsFromImport() const { return false; }
};
