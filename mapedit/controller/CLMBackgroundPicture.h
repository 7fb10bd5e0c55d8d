#pragma once
// The picture a page background shows (kernel property 307): a path taken from the document, so
// only an existing regular local file below a size cap is opened, a relative path is resolved
// against the document's folder, and the picture is loaded once and kept until the path or the
// document's place changes. Painting never opens a file.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/SXString.h"
#include "view/graphics/TKBMContext.h"

class CLMBackgroundPicture {
 public:
  static constexpr int64_t kMaxFileBytes = 32 * 1024 * 1024;

  // The picture of the stored path; null when the path names no acceptable picture.
  const CSXImageHolder* Get(const SXString& stored, const SXString& documentPath);
  // The local file a stored path names, or empty when it is no acceptable picture file: not a
  // network path or URL, resolved against the document, an existing regular file, not too big.
  static std::string Resolve(const SXString& stored, const SXString& documentPath);
  // How many times a file was opened (once per path change at most).
  int32_t GetLoadCount() const { return loads_; }

 private:
  SXString stored_;
  SXString documentPath_;
  bool known_ = false;
  std::unique_ptr<CSXImageHolder> picture_;
  int32_t loads_ = 0;
};
