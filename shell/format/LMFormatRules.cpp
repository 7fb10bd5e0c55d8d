/*
 * Converts and steps the numbers behind the format and view controls, without changing any shared
 * state. Font sizes are held in twips, 20 to a point: ParseFontSize turns typed text into twips
 * and FontSizeText turns them back. Commands and popup values are looked up in fixed tables by
 * their distance from the first id, after a range check that yields no value outside the table.
 */
#include "shell/format/LMFormatRules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lmformat {
namespace {
// The standard sizes in twips: 8 ... 72 points.
constexpr std::array<int32_t, 16> kSizes = {160, 180, 200, 220, 240, 280, 320, 360,
                                            400, 440, 480, 520, 560, 720, 960, 1440};
// The largest size a size box takes, in points.
constexpr double kMaxPoints = 1638;
}  // namespace

const std::vector<int32_t>& StandardFontSizes() {
  // Built on the first call and then shared, so the returned reference stays valid. Every table
  // size divides by 20 without remainder.
  static const std::vector<int32_t> points = [] {
    std::vector<int32_t> p;
    for (int32_t twips : kSizes) p.push_back(twips / 20);
    return p;
  }();
  return points;
}

int32_t TwipsOfPoints(double points) {
  return static_cast<int32_t>(std::lround(points * 20.0));
}

QString FontSizeText(int32_t twips) {
  return QString::number(twips / 20.0);
}

std::optional<int32_t> ParseFontSize(const QString& text) {
  bool ok = false;
  const double points = text.trimmed().toDouble(&ok);
  // Written as !(points > 0) so that NaN is refused as well; infinity fails the upper limit.
  if (!ok || !(points > 0) || points > kMaxPoints) return std::nullopt;
  return TwipsOfPoints(points);
}

int32_t StepFontSize(int32_t twips, bool up) {
  if (up) {
    for (size_t i = 0; i + 1 < kSizes.size(); ++i) {
      // The lower bound is included here and the upper one in the downward search, so a size in
      // the table moves a full entry: 220 goes up to 240 or down to 200. A size between entries
      // goes to its neighbour: 210 gives 220 or 200.
      if (kSizes[i] <= twips && twips < kSizes[i + 1]) return kSizes[i + 1];
    }
    return twips + 20;
  }
  for (size_t i = kSizes.size() - 1; i >= 1; --i) {
    if (kSizes[i - 1] < twips && twips <= kSizes[i]) return kSizes[i - 1];
  }
  return twips - 20;
}

bool CanStepFontSizeUp(int32_t twips) {
  return twips >= 0 && twips < 1440;
}

bool CanStepFontSizeDown(int32_t twips) {
  // 160 is the smallest table size; 161 can still step down, to 160.
  return twips > 160;
}

int32_t ClampZoom(int32_t percent) {
  return std::clamp(percent, kMinZoom, kMaxZoom);
}

int32_t LeadingNumber(const QString& text) {
  int i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  int64_t value = 0;
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    // Capping after each digit keeps the 64-bit value from overflowing however long the text is. A
    // sign without digits gives 0.
    value = std::min<int64_t>(value * 10 + (text[i].unicode() - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(negative ? -value : value);
}

QString ZoomText(int32_t percent) {
  return QStringLiteral("%1%").arg(percent);
}

int32_t NextThemeCommand(int32_t current, int32_t themeCount) {
  const int32_t next = current + 1;
  // With three themes the last command is 45002, so 45003 wraps to 45000.
  return next > 44999 + themeCount ? 45000 : next;
}

std::optional<int32_t> ThemeIndexOfCommand(int32_t id, int32_t themeCount) {
  const int32_t index = id - 45000;
  if (index < 0 || index >= themeCount) return std::nullopt;
  return index;
}

std::optional<LMLineEnds> LineEndsOfCommand(int32_t id) {
  static constexpr LMLineEnds kEnds[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {5, 0}, {0, 5}, {5, 5},
                                         {2, 0}, {0, 2}, {2, 2}, {4, 0}, {0, 4}, {4, 4}};
  if (id < 354 || id > 366) return std::nullopt;
  return kEnds[id - 354];
}

std::optional<LMLineEndPreview> LineEndPreviewOfValue(int32_t value) {
  // Rows match those of LineEndsOfCommand, value 0 standing for id 354. In both-ends rows the kind
  // is a picture position: value 6 has 2, the picture of kind 5 heads, as id 360 sets.
  static constexpr LMLineEndPreview kPreviews[] = {
      {0, false, false}, {1, true, false},  {1, false, false}, {1, false, true},  {5, true, false},
      {5, false, false}, {2, false, true},  {2, true, false},  {2, false, false}, {3, false, true},
      {4, true, false},  {4, false, false}, {4, false, true}};
  if (value < 0 || value > 12) return std::nullopt;
  return kPreviews[value];
}
}  // namespace lmformat
