#pragma once
// The number rules of the format and view controls: font-size steps, the zoom box's text, the
// map-theme command cycle and the line-end presets of the Format toolbar.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace lmformat {
// One standard size larger or smaller (twips); off the table by 20 twips (one point).
int32_t StepFontSize(int32_t twips, bool up);
// Larger works up to 71.95 pt, smaller above 8 pt.
bool CanStepFontSizeUp(int32_t twips);
bool CanStepFontSizeDown(int32_t twips);
// The standard sizes in points, as the size box lists them.
const std::vector<int32_t>& StandardFontSizes();
// A size in points as twips, rounded; and the text a size box shows for twips ("10.5").
int32_t TwipsOfPoints(double points);
QString FontSizeText(int32_t twips);
// The size typed into a size box, in twips; none for text that is no size in 1 to 1638 pt.
std::optional<int32_t> ParseFontSize(const QString& text);

// The zoom range of the document window.
inline constexpr int32_t kMinZoom = 5;
inline constexpr int32_t kMaxZoom = 400;
int32_t ClampZoom(int32_t percent);
// The number at the start of a text as the C library reads it ("125%" 125, "abc" 0).
int32_t LeadingNumber(const QString& text);
QString ZoomText(int32_t percent);

// Map themes: commands 45000 up to one per theme. The next command after `current`, wrapping
// within `themeCount`; the list index of a command, none past the list.
int32_t NextThemeCommand(int32_t current, int32_t themeCount);
std::optional<int32_t> ThemeIndexOfCommand(int32_t id, int32_t themeCount);

// The two line ends a line-end preset (ids 354-366) sets: start and finish kinds.
struct LMLineEnds {
  int32_t start = 0;
  int32_t finish = 0;
};
std::optional<LMLineEnds> LineEndsOfCommand(int32_t id);
// How a line-end item is previewed (popup value 0-12): kind, start arrow, both ends.
struct LMLineEndPreview {
  int32_t kind = 0;
  bool start = false;
  bool alternate = false;
};
std::optional<LMLineEndPreview> LineEndPreviewOfValue(int32_t value);
}  // namespace lmformat
