/*
 * Creates the data for the web export dialogs, hands an export's result to the result dialog, and
 * holds the path rules they need. The path functions share ExtensionDot, so they agree on what
 * counts as an extension.
 */
#include "dialogs/export/CLMHtmlExportDlgController.h"

namespace {

size_t ExtensionDot(const SXString& path) {
  const size_t slash = path.rfind(u'/');
  const size_t dot = path.rfind(u'.');
  // A dot before the last slash belongs to a folder: "/maps.v2/plan" has no extension.
  if (dot == SXString::npos || (slash != SXString::npos && dot < slash)) return SXString::npos;
  return dot;
}

char16_t Lower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

std::unique_ptr<CSXDlgData> CLMHtmlExportDlgController::CreateData() {
  return std::make_unique<CLMHtmlExportDlgData>();
}

std::unique_ptr<CSXDlgData> CLMHtmlResultDlgController::CreateData() {
  return std::make_unique<CLMHtmlResultDlgData>();
}

void CLMHtmlResultDlgController::SetResult(const SLMWebExportResult& result) {
  Data()->SetFileList(result.files);
  Data()->complete = result.ok;
  Data()->error = result.error;
}

SXString LMWebPathWithExtension(const SXString& path) {
  if (path.empty() || ExtensionDot(path) != SXString::npos) return path;
  return path + u".html";
}

SXString LMWebPathWithoutExtension(const SXString& path) {
  const size_t dot = ExtensionDot(path);
  return dot == SXString::npos ? path : path.substr(0, dot);
}

SXString LMFirstWebPage(const SXString& fileList) {
  size_t start = 0;
  while (start < fileList.size()) {
    size_t end = fileList.find_first_of(u"\r\n", start);
    if (end == SXString::npos) end = fileList.size();
    const SXString line = fileList.substr(start, end - start);
    // Steps over one line-end character only; the LF of a CR LF pair then gives an empty line,
    // which the check below skips.
    start = end + 1;
    const size_t dot = ExtensionDot(line);
    if (line.empty() || dot == SXString::npos) continue;
    SXString extension;
    for (char16_t c : line.substr(dot + 1)) extension += Lower(c);
    // The line is returned as written; only the copy of its extension was lowered for the
    // comparison.
    if (extension == u"html" || extension == u"htm") return line;
  }
  return {};
}
