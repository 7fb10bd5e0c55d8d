/*
 * Holds the rules of the picture export dialog as free functions and runs the dialog itself. The
 * functions work on their arguments alone: they adjust paths to the format or mode, derive one
 * side from a locked ratio and explain why a size is refused. Run passes the export's proposal to
 * the dialog, waits for it to close and, if it was accepted, collects the value states into the
 * caller's choice.
 */
#include "dialogs/export/CLMImExportDlgController.h"

#include <cmath>
#include <string>

namespace {
constexpr const char16_t* kFormats[5] = {u"BMP", u"JPG", u"GIF", u"TIFF", u"PNG"};
// Entry 0 belongs to proposed size 2, so index 2 gives 320 x 240 and index 6 gives 2000 x 1500.
constexpr std::pair<int32_t, int32_t> kSizes[5] = {
    {320, 240}, {640, 480}, {800, 600}, {1024, 768}, {2000, 1500}};

SXString Lower(SXString s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

SXString Number(int64_t n) {
  const std::string s = std::to_string(n);
  // The digits and the minus sign are ASCII, so widening each char gives the right UTF-16 text.
  return SXString(s.begin(), s.end());
}
}  // namespace

bool LMExportSingleFile(int32_t objects, bool currentPageOnly) {
  return objects == 0 || (objects == 1 && currentPageOnly);
}

SXString LMExportPathExtension(const SXString& path) {
  const size_t dot = path.find_last_of(u'.');
  const size_t slash = path.find_last_of(u"/\\");
  if (dot == SXString::npos || (slash != SXString::npos && slash > dot)) return {};
  // The dot counts: ".jpeg" is 5 characters and passes, while ".backup" is 7 and stays part of the
  // name.
  if (path.size() - dot > 5) return {};
  return path.substr(dot);
}

SXString LMExportWithoutExtension(const SXString& path) {
  const SXString ext = LMExportPathExtension(path);
  return path.substr(0, path.size() - ext.size());
}

SXString LMExportFormatName(int32_t format) {
  return format >= 0 && format < 5 ? SXString(kFormats[format]) : SXString();
}

SXString LMExportPathForMode(const SXString& path, bool singleFile, int32_t format) {
  if (!singleFile) return LMExportWithoutExtension(path);
  // An empty path stays empty instead of turning into a bare ".jpg".
  if (!LMExportPathExtension(path).empty() || path.empty()) return path;
  return path + u"." + Lower(LMExportFormatName(format));
}

SXString LMExportPathForFormat(const SXString& path, int32_t format) {
  // A path without an extension, such as a folder, is left alone; "map.jpg" with format 4 becomes
  // "map.png".
  if (LMExportPathExtension(path).empty()) return path;
  return LMExportWithoutExtension(path) + u"." + Lower(LMExportFormatName(format));
}

std::optional<double> LMExportRatio(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  return static_cast<double>(width) / height;
}

std::optional<int32_t> LMExportLockedHeight(int32_t width, double ratio) {
  // Written as a negated comparison so that NaN is refused together with zero and negative ratios.
  if (!(ratio > 0.0) || !std::isfinite(ratio)) return std::nullopt;
  // Fractions are cut off, not rounded: width 500 at ratio 1.5 gives 333. Going back from 333
  // gives 499, so the two functions are not exact inverses.
  const double h = std::trunc(width / ratio);
  // The bound is checked while the value is still a double, because converting one outside the
  // int32_t range is undefined.
  if (!(h >= 0.0 && h <= 1e9)) return std::nullopt;
  return static_cast<int32_t>(h);
}

std::optional<int32_t> LMExportLockedWidth(int32_t height, double ratio) {
  if (!(ratio > 0.0) || !std::isfinite(ratio)) return std::nullopt;
  const double w = std::trunc(height * ratio);
  if (!(w >= 0.0 && w <= 1e9)) return std::nullopt;
  return static_cast<int32_t>(w);
}

std::pair<int32_t, int32_t> LMExportProposedSize(int32_t index) {
  return index >= 2 && index <= 6 ? kSizes[index - 2] : std::pair<int32_t, int32_t>{0, 0};
}

SXString LMExportSizeProblem(int32_t sizeMode, int32_t width, int32_t height, int32_t zoom,
                             double contentWidth, double contentHeight) {
  double w = width;
  double h = height;
  // In this mode width and height are ignored and the size comes from the content: 800 x 600 at
  // 150 % makes 1220 x 920 with the margins.
  if (sizeMode == 1) {
    if (zoom < kLMExportZoomMin || zoom > kLMExportZoomMax)
      return u"The zoom must lie between " + Number(kLMExportZoomMin) + u" and " +
             Number(kLMExportZoomMax) + u" %.";
    // The export adds margins of 10 pixels on every side.
    w = std::max(0.0, contentWidth) * zoom / 100.0 + 20.0;
    h = std::max(0.0, contentHeight) * zoom / 100.0 + 20.0;
  } else if (width < 1 || height < 1) {
    return u"The width and the height of the picture must be at least 1 pixel.";
  }
  // A partly covered pixel counts as a whole one. The product is formed in double, where two large
  // int32_t sides cannot overflow. 8000 x 8000 is exactly the limit and still passes; 8001 x 8000
  // is refused.
  const double pixels = std::ceil(w) * std::ceil(h);
  if (pixels > static_cast<double>(kLMExportMaxPixels)) {
    return u"The picture would be " + Number(static_cast<int64_t>(std::ceil(w))) + u" x " +
           Number(static_cast<int64_t>(std::ceil(h))) +
           u" pixels, more than the 64 million pixels a picture may have. Choose a smaller "
           u"size or zoom.";
  }
  return {};
}

std::unique_ptr<CSXDlgData> CLMImExportDlgController::CreateData() {
  auto data = std::make_unique<CLMImExportDlgData>();
  data->SetListener(this);
  return data;
}

SLMImageExportChoice CLMImExportDlgController::Choice() const {
  const CLMImExportDlgData& d = *Data();
  SLMImageExportChoice c;
  c.objects = d.objects.GetValue();
  c.currentPageOnly = d.currentPageOnly.GetValue();
  c.sizeMode = d.sizeMode.GetValue();
  c.width = d.width.GetValue();
  c.height = d.height.GetValue();
  c.zoomPercent = d.zoom.GetValue();
  c.formatIndex = d.format.GetValue();
  c.path = d.path.GetValue();
  c.showAfterExport = d.showAfterExport.GetValue();
  return c;
}

std::pair<double, double> CLMImExportDlgController::CustomSize(int32_t objects) const {
  // Without a selection the page's size is used even when the objects are set to the selection.
  if (objects == 0 && proposal.hasSelection)
    return {proposal.selectionWidth, proposal.selectionHeight};
  return {proposal.pageWidth, proposal.pageHeight};
}

bool CLMImExportDlgController::Run(SLMImageExportChoice& choice,
                                   const SLMImageExportProposal& given) {
  CLMImExportDlgData* d = Data();
  if (!d) return false;
  // The selection state and the proposal are both set before RunModal, so the open dialog works
  // with this export's context and not the previous one's.
  d->hasSelection.SetValue(given.hasSelection);
  proposal = given;
  // When the dialog is not accepted, the caller's choice stays untouched.
  if (!RunModal()) return false;
  choice = Choice();
  return true;
}
