// Where branch lines meet a topic, and how widely the lines of its subtopics fan out.

#include <cmath>

#include "drawing/styles/CSXDStyle.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"

namespace {

enum Quadrant : int { kUpperLeft = 0, kLowerLeft = 1, kUpperRight = 2, kLowerRight = 3 };

// Upper includes a point level with the centre, left one straight above or below it.
int QuadrantOf(const SXPointD& centre, const SXPointD& point) {
  const bool upper = point.y <= centre.y;
  const bool left = point.x <= centre.x;
  if (left) return upper ? kUpperLeft : kLowerLeft;
  return upper ? kUpperRight : kLowerRight;
}

SXPointD CentreOf(const CSXDDrawing* drawing) {
  const SXPointD p = drawing->GetPosition();
  const SXPointD s = drawing->GetSize();
  return {p.x + s.x / 2, p.y + s.y / 2};
}

constexpr int32_t kAttachCentre = 1;
constexpr int32_t kAttachSpread = 2;
constexpr int32_t kBottomAttachShape = 1;

// Where the line of `topic` leaves it, given the centre of the parent it hangs on.
void TailAttachPoint(CLMTopicDrawing& topic, CSXDStyle& style, const SXPointD& parentCentre,
                     SXPointD& point) {
  const SXPointD p = topic.GetPosition();
  const SXPointD s = topic.GetSize();
  point.y = style.ReadLong(kLMTopicShape) == kBottomAttachShape ? p.y + s.y : p.y + s.y / 2;
  point.x = s.x / 2 + p.x < parentCentre.x ? p.x + s.x : p.x;
}

}  // namespace

bool CLMTopicDrawing::GetTailAttachPoint(SXPointD& point) {
  CSXDStyle* style = GetStyle(false);
  CSXDDrawing* parent = GetParentTopicDrawing();
  if (!style || !parent) return false;
  TailAttachPoint(*this, *style, CentreOf(parent), point);
  return true;
}

bool CLMTopicDrawing::GetTailAttachPointUnder(const CSXDDrawing* parent,
                                              const SXPointD& parentCentre, SXPointD& point) {
  CSXDStyle* style = GetStyle(false);
  if (!style || !parent || GetParentTopicDrawing() != parent) return GetTailAttachPoint(point);
  TailAttachPoint(*this, *style, parentCentre, point);
  return true;
}

bool CLMTopicDrawing::GetChildAttachPoint(CLMTopicDrawing* child, int32_t& lineKind,
                                          SXPointD& point, SXPointD* centre, SXPointD* childAnchor,
                                          bool* childAnchored) {
  if (childAnchored) *childAnchored = false;
  CSXDStyle* style = GetStyle(false);
  if (!style || !child) return false;
  lineKind = child->GetTopicOptionB() != 0 ? 0 : style->ReadLong(kLMBranchLineKind);
  const SXPointD p = GetPosition();
  const SXPointD s = GetSize();
  const SXPointD c{p.x + s.x / 2, p.y + s.y / 2};
  if (centre) *centre = c;
  point.y = style->ReadLong(kLMTopicShape) == kBottomAttachShape ? p.y + s.y : p.y + s.y / 2;
  const int32_t mode = style->ReadLong(kLMSubtopicAnchor);
  if (mode == kAttachCentre) {
    point.x = p.x + s.x / 2;
    return true;
  }
  CSXDDrawing* parent = GetParentTopicDrawing();
  const bool right = parent ? CentreOf(parent).x < c.x : c.x < CentreOf(child).x;
  double offset = 0.0;
  if (mode == kAttachSpread) {
    // Where the child's own line leaves it: its anchor at the child.
    SXPointD anchor = CentreOf(child);
    const bool anchored = child->GetTailAttachPointUnder(this, c, anchor);
    if (anchored && childAnchor) *childAnchor = anchor;
    if (childAnchored) *childAnchored = anchored;
    offset = s.x / 2 * GetSpreadRatio(c, anchor);
  }
  point.x = right ? p.x + s.x - offset : p.x + offset;
  return true;
}

double CLMTopicDrawing::GetSpreadRatio(const SXPointD& centre, const SXPointD& anchor) const {
  if (IsDeleted()) return 0.0;
  const SLMTopicBranchFields& branch = ReadBranch();
  const int q = QuadrantOf(centre, anchor);
  double max = 0.0;
  double min = 0.0;
  if (GetParentTopicDrawing()) {
    const bool upper = q == kUpperLeft || q == kUpperRight;
    const double* spread = branch.spreadMax;
    max = upper ? std::max(spread[kUpperLeft], spread[kUpperRight])
                : std::max(spread[kLowerLeft], spread[kLowerRight]);
  } else {
    max = branch.spreadMax[q];
    min = branch.spreadMin[q];
  }
  if (!(max - min > 0.0)) return 0.0;
  return std::fabs(std::fabs(anchor.y - centre.y) - min) / (max - min);
}

bool CLMTopicDrawing::UpdateChildSpread() {
  if (IsDeleted()) return false;
  // Read at rest: an open lays every line, and a spread stored right is not written.
  const SLMTopicBranchFields& now = ReadBranch();
  const SXPointD c = CentreOf(this);
  double max[4] = {0, 0, 0, 0};
  // A leaf keeps the defaults, as it had them before any line hung on it: a re-lay after undo
  // must store what the step found.
  const double none = now.childLines.empty() ? 0.0 : -1.0;
  double min[4] = {none, none, none, none};
  for (const auto& ref : now.childLines) {
    CSXDConnector* line = ref.Get();
    auto* child = line ? SXDCast<CLMTopicDrawing>(line->GetSource()) : nullptr;
    CSXDStyle* style = child ? child->GetStyle(false) : nullptr;
    CSXDDrawing* parent = style ? child->GetParentTopicDrawing() : nullptr;
    if (!parent) continue;
    SXPointD anchor;
    // A sub-topic hangs on this topic as a rule, whose centre is known already.
    TailAttachPoint(*child, *style, parent == this ? c : CentreOf(parent), anchor);
    const int q = QuadrantOf(c, anchor);
    const double d = std::fabs(anchor.y - c.y);
    max[q] = std::max(max[q], d);
    if (min[q] < 0 || d < min[q]) min[q] = d;
  }
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    changed = changed || std::fabs(now.spreadMax[i] - max[i]) > 1e-6 ||
              std::fabs(now.spreadMin[i] - min[i]) > 1e-6;
  }
  // Painting runs this too: equal values must not open a snapshot of their own.
  if (!changed) return false;
  if (CLMTopicDrawingProp* f = MutableTopicFields()) {
    SLMTopicBranchFields& b = f->branch.Write();
    std::copy(std::begin(max), std::end(max), std::begin(b.spreadMax));
    std::copy(std::begin(min), std::end(min), std::begin(b.spreadMin));
  }
  for (const auto& ref : TopicFields()->branch->childLines)
    if (CSXDConnector* line = ref.Get()) line->GetStateData();
  return true;
}
