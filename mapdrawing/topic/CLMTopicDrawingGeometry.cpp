// Where branch lines meet a topic, and how widely the lines of its subtopics fan out.

#include <cmath>
#include <deque>

#include "drawing/styles/CSXDStyle.h"
#include "framework/core/TSXPointerTable.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapdrawing/topic/LMChildAnchorsOnce.h"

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

// Where the line of `topic` leaves it, given the centre of the parent it hangs on; `bottom`:
// its shape takes its lines at its bottom.
void TailAttachPointAt(CLMTopicDrawing& topic, const SXPointD* position, bool bottom,
                       const SXPointD& parentCentre, SXPointD& point) {
  const SXPointD p = position ? *position : topic.GetPosition();
  const SXPointD s = topic.GetSize();
  point.y = bottom ? p.y + s.y : p.y + s.y / 2;
  point.x = s.x / 2 + p.x < parentCentre.x ? p.x + s.x : p.x;
}

void TailAttachPoint(CLMTopicDrawing& topic, CSXDStyle& style, const SXPointD& parentCentre,
                     SXPointD& point) {
  TailAttachPointAt(topic, nullptr, style.ReadLong(kLMTopicShape) == kBottomAttachShape,
                    parentCentre, point);
}

// What a parent's anchors for its sub-topics' lines are measured from.
struct SParentValues {
  CSXDStyle* style = nullptr;
  int32_t lineKind = 0;
  int32_t mode = 0;
  bool bottom = false;
  SXPointD p;
  SXPointD s;
  SXPointD c;
  // Hangs under a parent of its own, and stands right of that one's centre.
  bool hung = false;
  bool right = false;
};

bool ReadParentValues(const CLMTopicDrawing& topic, SParentValues& v) {
  v.style = const_cast<CLMTopicDrawing&>(topic).GetStyle(false);
  if (!v.style) return false;
  v.lineKind = v.style->ReadLong(kLMBranchLineKind);
  v.bottom = v.style->ReadLong(kLMTopicShape) == kBottomAttachShape;
  v.mode = v.style->ReadLong(kLMSubtopicAnchor);
  v.p = topic.GetPosition();
  v.s = topic.GetSize();
  v.c = {v.p.x + v.s.x / 2, v.p.y + v.s.y / 2};
  if (v.mode != kAttachCentre) {
    const CSXDDrawing* parent = topic.GetParentTopicDrawing();
    v.hung = parent != nullptr;
    v.right = v.hung && CentreOf(parent).x < v.c.x;
  }
  return true;
}

// A sub-topic's anchor as its parent's spread measured it, and where the sub-topic stood then
// (placed, when known).
struct SChildAnchor {
  const CSXDDrawing* parent = nullptr;
  SXPointD parentCentre;
  SXPointD anchor;
  SXPointD placed;
  bool placedKnown = false;
};

struct SAnchorsOnce {
  int depth = 0;
  TSXPointerTable<const CLMTopicDrawing*, const SParentValues*> parents;
  std::deque<SParentValues> parentValues;
  TSXPointerTable<const CLMTopicDrawing*, SChildAnchor*> children;
  std::deque<SChildAnchor> childAnchors;
};
thread_local SAnchorsOnce tAnchorsOnce;

// The parent's values, read once while a scope stands; null when it has no style.
const SParentValues* ParentValuesOnce(const CLMTopicDrawing& topic) {
  SAnchorsOnce& once = tAnchorsOnce;
  if (const SParentValues* known = once.parents.Find(&topic)) return known;
  SParentValues v;
  if (!ReadParentValues(topic, v)) return nullptr;
  const SParentValues* kept = &once.parentValues.emplace_back(v);
  once.parents.Set(&topic, kept);
  return kept;
}

void KeepChildAnchor(const CLMTopicDrawing& child, const SChildAnchor& measured) {
  SAnchorsOnce& once = tAnchorsOnce;
  if (SChildAnchor* known = once.children.Find(&child)) {
    *known = measured;
    return;
  }
  once.children.Set(&child, &once.childAnchors.emplace_back(measured));
}

}  // namespace

bool LMKeptPlacedOrigin(const CLMTopicDrawing* child, SXPointD& at) {
  if (tAnchorsOnce.depth == 0) return false;
  const SChildAnchor* known = tAnchorsOnce.children.Find(child);
  if (!known || !known->placedKnown) return false;
  at = known->placed;
  return true;
}

CLMChildAnchorsOnce::CLMChildAnchorsOnce(size_t lines) {
  SAnchorsOnce& once = tAnchorsOnce;
  if (once.depth++ == 0 && lines > 0) once.children.reserve(lines);
}

CLMChildAnchorsOnce::~CLMChildAnchorsOnce() {
  SAnchorsOnce& once = tAnchorsOnce;
  if (--once.depth > 0) return;
  once.parents.clear();
  once.parentValues.clear();
  once.children.clear();
  once.childAnchors.clear();
}

bool CLMTopicDrawing::GetTailAttachPoint(SXPointD& point) {
  CSXDStyle* style = GetStyle(false);
  CSXDDrawing* parent = GetParentTopicDrawing();
  if (!style || !parent) return false;
  TailAttachPoint(*this, *style, CentreOf(parent), point);
  return true;
}

bool CLMTopicDrawing::GetTailAttachPointUnder(const CSXDDrawing* parent,
                                              const SXPointD& parentCentre, SXPointD& point) {
  if (tAnchorsOnce.depth > 0) {
    const SChildAnchor* known = tAnchorsOnce.children.Find(this);
    if (known && parent && known->parent == parent &&
        LMSameBits(known->parentCentre, parentCentre)) {
      point = known->anchor;
      return true;
    }
  }
  CSXDStyle* style = GetStyle(false);
  if (!style || !parent || GetParentTopicDrawing() != parent) return GetTailAttachPoint(point);
  TailAttachPoint(*this, *style, parentCentre, point);
  return true;
}

bool CLMTopicDrawing::GetChildAttachPoint(CLMTopicDrawing* child, int32_t& lineKind,
                                          SXPointD& point, SXPointD* centre, SXPointD* childAnchor,
                                          bool* childAnchored) {
  if (childAnchored) *childAnchored = false;
  SParentValues read;
  const SParentValues* v = nullptr;
  if (tAnchorsOnce.depth > 0) {
    v = ParentValuesOnce(*this);
  } else if (ReadParentValues(*this, read)) {
    v = &read;
  }
  if (!v || !child) return false;
  lineKind = child->GetTopicOptionB() != 0 ? 0 : v->lineKind;
  const SXPointD p = v->p;
  const SXPointD s = v->s;
  const SXPointD c = v->c;
  if (centre) *centre = c;
  point.y = v->bottom ? p.y + s.y : p.y + s.y / 2;
  const int32_t mode = v->mode;
  if (mode == kAttachCentre) {
    point.x = p.x + s.x / 2;
    return true;
  }
  const bool right = v->hung ? v->right : c.x < CentreOf(child).x;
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
  const SXPointD at = GetPosition();
  const SXPointD size = GetSize();
  const SXPointD c = {at.x + size.x / 2, at.y + size.y / 2};
  // A sub-topic placed against this topic stands where its chain of places sums it from this
  // topic's place: summed here from the place just read, instead of walking this topic's chain
  // again for every sub-topic. Only where the walk would go that way: topics awake, no transient
  // origin, held by no zone (their position is then their placed origin).
  const auto plain = [](const CLMTopicDrawing& t) {
    CSXDObject* holder = t.GetParent();
    return !t.IsResting() && !t.IsAtRest() && !t.HasTransientOrigin() &&
           !(holder && holder->AsActiveZone());
  };
  const bool placedHere = plain(*this) && PeekCurrentState() != nullptr;
  const auto placedUnder = [&](const CLMTopicDrawing& child, SXPointD& placed) {
    if (!placedHere || child.IsDeleted() || !plain(child)) return false;
    const CSXDPropBox* box = child.ReadBox();
    const SXDGeometry* g = box ? box->BoxGeometry() : nullptr;
    const SXDAnchor* a = box ? box->BoxAnchor() : nullptr;
    if (!g || !a || a->zone != this) return false;
    placed = {g->origin.x + (at.x - a->base.x), g->origin.y + (at.y - a->base.y)};
    return true;
  };
  double max[4] = {0, 0, 0, 0};
  // A leaf keeps the defaults, as it had them before any line hung on it: a re-lay after undo
  // must store what the step found.
  const double none = now.childLines.empty() ? 0.0 : -1.0;
  double min[4] = {none, none, none, none};
  // The sub-topics of one parent share a few looks: each one's shape is read once.
  const CSXDStyle* shapeOf = nullptr;
  bool bottom = false;
  for (const auto& ref : now.childLines) {
    CSXDConnector* line = ref.Get();
    auto* child = line ? SXDCast<CLMTopicDrawing>(line->GetSource()) : nullptr;
    CSXDStyle* style = child ? child->GetStyle(false) : nullptr;
    CSXDDrawing* parent = style ? child->GetParentTopicDrawing() : nullptr;
    if (!parent) continue;
    SXPointD anchor;
    // A sub-topic hangs on this topic as a rule, whose centre is known already.
    const SXPointD parentCentre = parent == this ? c : CentreOf(parent);
    if (style != shapeOf) {
      shapeOf = style;
      bottom = style->ReadLong(kLMTopicShape) == kBottomAttachShape;
    }
    SChildAnchor measured{parent, parentCentre, {}, {}, false};
    measured.placedKnown = placedUnder(*child, measured.placed);
    TailAttachPointAt(*child, measured.placedKnown ? &measured.placed : nullptr, bottom,
                      parentCentre, anchor);
    // Laying the line measures the same anchor again, and places the line against the sub-topic.
    measured.anchor = anchor;
    if (tAnchorsOnce.depth > 0) KeepChildAnchor(*child, measured);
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
