#include "drawing/manager/CSXDPlacedExtent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "drawing/drawings/CSXDDrawing.h"

namespace {

// A chain of anchors is a path up a tree of topics; the bound only stops a broken one.
constexpr int kMaxHops = 4096;
// The deepest a node lies in a tree: a place follows its anchors kMaxHops deep (see
// CSXDActiveZone), so a move of any node carries all of its subtree, and an update's walk up
// from a node reaches the root.
constexpr int kMaxDepth = kMaxHops - 1;

// The drawing's rectangle as the content bounds count it, from its origin as `at` gives it when
// known; false when it is not counted.
bool CountedRect(CSXDDrawing* d, SXRectD& r, const SXPointD* at = nullptr) {
  if (!d->IsVisible()) return false;
  const SXPointD o = at ? *at : d->GetOrigin();
  const SXPointD s = d->GetSize();
  r = SXRectD(o.x, o.y, o.x + s.x, o.y + s.y);
  return !std::isnan(r.left) && !std::isnan(r.top) && !std::isnan(r.right) && !std::isnan(r.bottom);
}

// The same, with the drawing's size `s` read already.
bool CountedRectOfSize(CSXDDrawing* d, const SXPointD& s, SXRectD& r, const SXPointD* at) {
  if (!d->IsVisible()) return false;
  const SXPointD o = at ? *at : d->GetOrigin();
  r = SXRectD(o.x, o.y, o.x + s.x, o.y + s.y);
  return !std::isnan(r.left) && !std::isnan(r.top) && !std::isnan(r.right) && !std::isnan(r.bottom);
}

// The place a drawing keeps, at rest or awake; false for one deleted, or one whose geometry
// lives in its fields (it follows no anchor).
bool KeptPlace(const CSXDDrawing* d, CSXDActiveZone::SXDPlace& place) {
  if (d->IsResting()) return d->ReadPlaceAtRest(place);
  if (d->IsDeleted()) return false;
  // Read as CSXDActiveZone reads it (its working box), without making one.
  const auto* box = static_cast<const CSXDPropBox*>(d->PeekCurrentState());
  const SXDGeometry* g = box ? box->BoxGeometry() : nullptr;
  if (!g) return false;
  place.origin = g->origin;
  place.anchor = *box->BoxAnchor();
  return true;
}

// Where a drawing stands, from where the drawing it is placed against stands (`anchorAt`, null
// when not known): the last step of the walk up its chain of anchors, summed as that walk sums
// it, so the same origin to the bit. A batch that moved a subtree left its drawings awake, and
// their chains are read as often as those at rest. False where the step can not be taken
// alone: a drawing dragged, or placed against another drawing than `anchor`.
bool StepFrom(const CSXDActiveZone::SXDPlace& place, const CSXDDrawing* anchor,
              const SXPointD* anchorAt, SXPointD& at) {
  if (!place.anchor.zone) {
    at = place.origin;
    return true;
  }
  if (!anchorAt || !anchor || place.anchor.zone != anchor) return false;
  at = {place.origin.x + (anchorAt->x - place.anchor.base.x),
        place.origin.y + (anchorAt->y - place.anchor.base.y)};
  return true;
}

bool PlacedFrom(const CSXDDrawing* d, const CSXDDrawing* anchor, const SXPointD* anchorAt,
                SXPointD& at) {
  if (d->HasTransientOrigin()) return false;
  CSXDActiveZone::SXDPlace place;
  return KeptPlace(d, place) && StepFrom(place, anchor, anchorAt, at);
}

// The drawing's centre as a look-up by centre reads it (the expression its callers use, so
// the same bits), from its origin as `at` gives it when known; false when it is not counted.
bool CountedCentre(CSXDDrawing* d, double centre[2], const SXPointD* at = nullptr) {
  if (!d->IsVisible()) return false;
  const SXPointD o = at ? *at : d->GetOrigin();
  const SXPointD s = d->GetSize();
  centre[0] = o.x + s.x / 2;
  centre[1] = o.y + s.y / 2;
  return !std::isnan(centre[0]) && !std::isnan(centre[1]);
}

double Edge(const SXRectD& r, int k) {
  switch (k) {
    case 0:
      return r.left;
    case 1:
      return r.top;
    case 2:
      return r.right;
    default:
      return r.bottom;
  }
}

SXRectD Union(const SXRectD& a, const SXRectD& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool Meets(const SXRectD& a, const SXRectD& b) {
  return !(a.right < b.left || a.left > b.right || a.bottom < b.top || a.top > b.bottom);
}

SXRectD Grown(const SXRectD& r, double by) {
  return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// What the drawing and its child drawings may paint, as their paint checks measure it (a text
// without area paints at its corner); false when none of them is visible.
bool PaintedRect(CSXDDrawing* d, SXRectD& out, int depth, const SXRectD* counted = nullptr) {
  if (!d->IsVisible()) return false;
  // A top-level drawing's bounds are its counted rectangle unless it is turned: not read again
  // (each read follows its chain of anchors).
  SXRectD b = counted && d->GetAngle() == 0.0 ? *counted : d->GetBounds();
  if (b.Width() != 0.0 && b.Height() != 0.0) d->AdjustBounds(b);
  bool any =
      !std::isnan(b.left) && !std::isnan(b.top) && !std::isnan(b.right) && !std::isnan(b.bottom);
  if (any) out = b;
  if (depth >= 16) return any;
  for (const auto& ref : d->Children()) {
    SXRectD c;
    if (CSXDDrawing* child = ref.Get(); child && PaintedRect(child, c, depth + 1)) {
      out = any ? Union(out, c) : c;
      any = true;
    }
  }
  return any;
}

// How far `painted` reaches beyond `within`, never less than the least reach.
float ReachBeyond(const SXRectD& painted, const SXRectD& within) {
  const double most =
      std::max({within.left - painted.left, within.top - painted.top, painted.right - within.right,
                painted.bottom - within.bottom, CSXDPlacedExtent::kMinReach});
  // A reach past what a float holds is taken as endless.
  return std::isfinite(most) && most < 1e30 ? static_cast<float>(most)
                                            : std::numeric_limits<float>::infinity();
}

// Whether sums and differences of such values, and halves of them, round nothing: multiples
// of 2^-16 below 2^32 take at most 50 of a double's 53 bits.
bool OnGrid(double v) {
  if (!(std::fabs(v) < 0x1p32)) return false;
  // Below 2^32 the scaling by a power of two is exact and the scaled value fits an integer.
  const double scaled = v * 0x1p16;
  return scaled == static_cast<double>(static_cast<int64_t>(scaled));
}

bool OnGrid(const SXPointD& p) {
  return OnGrid(p.x) && OnGrid(p.y);
}

double Magnitude(const SXPointD& p) {
  return std::max(std::fabs(p.x), std::fabs(p.y));
}

// Left and top are the least, right and bottom the greatest.
bool Beats(int k, double value, double best) {
  return k < 2 ? value < best : value > best;
}

// An edge's offset as a float no nearer the middle than the measure.
float OutwardOffset(int k, double offset) {
  float f = static_cast<float>(offset);
  if (k < 2 && static_cast<double>(f) > offset) f = std::nextafter(f, -HUGE_VALF);
  if (k >= 2 && static_cast<double>(f) < offset) f = std::nextafter(f, HUGE_VALF);
  return f;
}

// For a list of centres across sorted by x: the place of the least key from each place on, and
// up to each place.
template <class Entry>
void MakeLeast(const std::vector<Entry>& across, std::vector<uint32_t>& leastFrom,
               std::vector<uint32_t>& leastUpTo) {
  const size_t size = across.size();
  leastFrom.resize(size);
  leastUpTo.resize(size);
  for (size_t i = size; i-- > 0;) {
    leastFrom[i] = i + 1 < size && across[leastFrom[i + 1]].key < across[i].key
                       ? leastFrom[i + 1]
                       : static_cast<uint32_t>(i);
  }
  for (size_t i = 0; i < size; ++i) {
    leastUpTo[i] = i > 0 && across[leastUpTo[i - 1]].key < across[i].key ? leastUpTo[i - 1]
                                                                         : static_cast<uint32_t>(i);
  }
}

// Sorts a list of centres across by x, ties in any order (the look-ups take the least key
// among them). A large page's list is sorted by the bits of x, in one pass for each group of
// bits that differs between the entries, where a sort by comparisons took several times that.
template <class Entry>
void SortByX(std::vector<Entry>& across) {
  const auto byX = [](const Entry& a, const Entry& b) { return a.x < b.x; };
  constexpr size_t kFewEntries = 1024;
  if (across.size() < kFewEntries) {
    std::sort(across.begin(), across.end(), byX);
    return;
  }
  // As unsigned numbers the bits order as the doubles do (-0 before +0, which tie as doubles).
  const auto ordered = [](double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u >> 63 ? ~u : u | (uint64_t{1} << 63);
  };
  constexpr unsigned kBits = 11;
  constexpr unsigned kPasses = (64 + kBits - 1) / kBits;
  constexpr uint64_t kDigit = (uint64_t{1} << kBits) - 1;
  std::vector<uint64_t> keys(across.size());
  uint64_t differ = 0;
  for (size_t i = 0; i < across.size(); ++i) {
    keys[i] = ordered(across[i].x);
    differ |= keys[i] ^ keys[0];
  }
  std::vector<Entry> other(across.size());
  std::vector<uint64_t> otherKeys(across.size());
  std::vector<uint32_t> count(kDigit + 1);
  for (unsigned p = 0; p < kPasses; ++p) {
    const unsigned shift = p * kBits;
    // A group of bits every entry shares orders nothing.
    if (((differ >> shift) & kDigit) == 0) continue;
    std::fill(count.begin(), count.end(), 0);
    for (const uint64_t key : keys) ++count[(key >> shift) & kDigit];
    uint32_t sum = 0;
    for (uint32_t& c : count) sum += std::exchange(c, sum);
    for (size_t i = 0; i < across.size(); ++i) {
      const uint32_t to = count[(keys[i] >> shift) & kDigit]++;
      other[to] = across[i];
      otherKeys[to] = keys[i];
    }
    across.swap(other);
    keys.swap(otherKeys);
  }
}

// Takes the entries of the nodes `taken` answers true for out of the list across and merges the
// `added` ones in (the rest keep their order). Of centres that tie, any order answers alike: the
// look-ups take the least key among them.
template <class Entry, class Taken>
void MergeAcross(std::vector<Entry>& across, std::vector<Entry>& added, const Taken& taken) {
  const auto byX = [](const Entry& a, const Entry& b) { return a.x < b.x; };
  std::sort(added.begin(), added.end(), byX);
  across.erase(std::remove_if(across.begin(), across.end(),
                              [&taken](const Entry& e) { return taken(e.node); }),
               across.end());
  const auto kept = static_cast<std::ptrdiff_t>(across.size());
  across.insert(across.end(), added.begin(), added.end());
  std::inplace_merge(across.begin(), across.begin() + kept, across.end(), byX);
}

}  // namespace

struct CSXDPlacedExtent::SRead {
  bool made = false;
  bool resting = false;
  CSXDActiveZone::SXDPlace place;
};

CSXDPlacedExtent::~CSXDPlacedExtent() {
  Clear();
}

void CSXDPlacedExtent::Clear(size_t expected) {
  chunks_.clear();
  free_ = kNone;
  unused_ = 1;
  table_.clear();
  tableBits_ = 0;
  count_ = 0;
  Grow(expected);
  gone_.clear();
  dirty_.clear();
  loose_.clear();
  roots_.Clear();
  flat_ = false;
  flatCounted_ = false;
  flatBounds_ = {};
  keyedList_ = {};
  keyed_ = false;
  unkeyed_.clear();
  unkeyedOver_ = false;
  acrossMade_ = false;
  across_.clear();
  leastFrom_.clear();
  leastUpTo_.clear();
  allMeasured_ = false;
}

bool CSXDPlacedExtent::CountFlat(CSXDDrawing* drawing) {
  if (count_ != 0) return false;
  if (!IsMember(drawing)) {
    flat_ = true;
    return true;
  }
  if (CSXDActiveZone* zone = drawing->GetPlacementAnchor()) {
    // A tree would hold it loose. Anchors that are members move heard, and any note brings
    // the trees: a broken chain among them needs none until then.
    CSXDDrawing* anchor = zone->AsDrawing();
    if (!anchor || anchor == drawing || !IsMember(anchor)) return false;
  }
  flat_ = true;
  SXRectD r;
  if (!CountedRect(drawing, r)) return true;
  if (!flatCounted_) {
    flatBounds_ = r;
    flatCounted_ = true;
  } else {
    flatBounds_ = {std::min(flatBounds_.left, r.left), std::min(flatBounds_.top, r.top),
                   std::max(flatBounds_.right, r.right), std::max(flatBounds_.bottom, r.bottom)};
  }
  return true;
}

// ---- the nodes and the table of them

CSXDPlacedExtent::Index CSXDPlacedExtent::Make(CSXDDrawing* drawing) {
  Index node = free_;
  if (node != kNone) {
    free_ = At(node).next;
    At(node).next = kNone;
  } else {
    node = unused_++;
    if ((node >> kChunkBits) >= chunks_.size())
      chunks_.push_back(std::make_unique<Node[]>(size_t{1} << kChunkBits));
  }
  At(node).drawing = drawing;
  if (keyed_ && !unkeyedOver_) {
    if (unkeyed_.size() < std::max<size_t>(1024, count_ / 4)) {
      unkeyed_.push_back(node);
    } else {
      unkeyedOver_ = true;
      unkeyed_.clear();
    }
  }
  return node;
}

void CSXDPlacedExtent::Free(Index node) {
  Node& n = At(node);
  n = Node();
  n.next = free_;
  free_ = node;
}

size_t CSXDPlacedExtent::Home(const CSXDDrawing* drawing) const {
  const auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(drawing));
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - tableBits_));
}

CSXDPlacedExtent::Index CSXDPlacedExtent::Find(const CSXDDrawing* drawing) const {
  if (table_.empty()) return kNone;
  const size_t mask = table_.size() - 1;
  for (size_t at = Home(drawing);; at = (at + 1) & mask) {
    const Index node = table_[at];
    if (node == kNone || At(node).drawing == drawing) return node;
  }
}

void CSXDPlacedExtent::Grow(size_t count) {
  if (2 * count <= table_.size()) return;
  unsigned bits = 6;
  while ((size_t{1} << bits) < 2 * count) ++bits;
  std::vector<Index> old(size_t{1} << bits, kNone);
  old.swap(table_);
  tableBits_ = bits;
  const size_t mask = table_.size() - 1;
  for (Index node : old) {
    if (node == kNone) continue;
    size_t at = Home(At(node).drawing);
    while (table_[at] != kNone) at = (at + 1) & mask;
    table_[at] = node;
  }
}

void CSXDPlacedExtent::Insert(Index node) {
  Grow(count_ + 1);
  const size_t mask = table_.size() - 1;
  size_t at = Home(At(node).drawing);
  while (table_[at] != kNone) at = (at + 1) & mask;
  table_[at] = node;
  ++count_;
}

void CSXDPlacedExtent::Erase(Index node) {
  if (table_.empty()) return;
  const size_t mask = table_.size() - 1;
  size_t hole = Home(At(node).drawing);
  while (table_[hole] != node) {
    if (table_[hole] == kNone) return;
    hole = (hole + 1) & mask;
  }
  table_[hole] = kNone;
  --count_;
  // The entries after the hole that it would have stopped from being found move into it.
  for (size_t at = (hole + 1) & mask; table_[at] != kNone; at = (at + 1) & mask) {
    const size_t home = Home(At(table_[at]).drawing);
    const bool reached = hole < at ? (home > hole && home <= at) : (home > hole || home <= at);
    if (reached) continue;
    table_[hole] = table_[at];
    table_[at] = kNone;
    hole = at;
  }
}

// ---- the trees

bool CSXDPlacedExtent::IsMember(CSXDDrawing* drawing) const {
  return drawing && !drawing->IsDeleted() && drawing->GetParent() == owner_;
}

void CSXDPlacedExtent::MarkDirty(Index node) {
  Node& n = At(node);
  if (n.dirty || n.gone) return;
  n.dirty = true;
  dirty_.push_back(node);
}

void CSXDPlacedExtent::Detach(Index node) {
  Node& n = At(node);
  const Index parent = n.parent;
  if (parent == kNone) {
    roots_.Set(n.drawing, nullptr);
    return;
  }
  if (n.previous != kNone) {
    At(n.previous).next = n.next;
  } else {
    At(parent).firstChild = n.next;
  }
  if (n.next != kNone) At(n.next).previous = n.previous;
  n.next = kNone;
  n.previous = kNone;
  n.parent = kNone;
  MarkDirty(parent);
}

void CSXDPlacedExtent::Remove(Index node) {
  Detach(node);
  Node& n = At(node);
  // What stood against it stays where it stands, measured at every update until it is placed
  // again (or noted gone).
  for (Index child = n.firstChild; child != kNone;) {
    const Index next = At(child).next;
    Loosen(child);
    child = next;
  }
  n.firstChild = kNone;
  n.gone = true;
  Erase(node);
  gone_.push_back(node);
}

CSXDPlacedExtent::Index CSXDPlacedExtent::Ensure(CSXDDrawing* drawing, int hops) {
  if (const Index found = Find(drawing); found != kNone) {
    if (At(found).watch.IsAlive()) return found;
    // An object destroyed unheard whose address a new one took.
    Remove(found);
  }
  if (!IsMember(drawing)) return kNone;
  const Index node = Make(drawing);
  At(node).watch = drawing->RTTIObject::WatchAlive();
  Insert(node);
  Hang(node, hops + 1);
  MarkDirty(node);
  return node;
}

void CSXDPlacedExtent::Hang(Index node, int hops) {
  CSXDActiveZone* zone = At(node).drawing->GetPlacementAnchor();
  CSXDDrawing* anchor = zone ? zone->AsDrawing() : nullptr;
  Index parent = kNone;
  if (anchor && anchor != At(node).drawing && hops < kMaxHops) {
    parent = Ensure(anchor, hops);
    // A broken chain that comes back to the node is no tree; a node without children (every
    // node a load makes, as it is made) is above none.
    const Index above = At(node).firstChild != kNone ? parent : kNone;
    for (Index up = above; up != kNone; up = At(up).parent) {
      if (up == node) {
        parent = kNone;
        break;
      }
    }
  }
  const bool far = parent != kNone && parent != At(node).parent && !Fits(node, parent);
  if (far) parent = kNone;
  Node& n = At(node);
  const bool loose = zone && parent == kNone;
  if (loose && !n.loose) loose_.push_back(node);
  n.loose = loose;
  n.far = far;
  if (far) MakeFar(node);
  if (n.parent != parent) {
    Detach(node);
    if (parent != kNone) HangFirst(node, parent);
  }
  MarkDirty(node);
}

void CSXDPlacedExtent::HangFirst(Index node, Index parent) {
  Node& n = At(node);
  Node& p = At(parent);
  n.next = p.firstChild;
  if (p.firstChild != kNone) At(p.firstChild).previous = node;
  p.firstChild = node;
  n.parent = parent;
  MarkDirty(parent);
}

bool CSXDPlacedExtent::Fits(Index node, Index parent) const {
  int depth = 1;
  for (Index up = parent;; up = At(up).parent) {
    if (At(up).far) return false;
    if (At(up).parent == kNone) break;
    if (++depth > kMaxDepth) return false;
  }
  // The subtree hung with it, deepest first; a sound tree holds no cycle.
  std::vector<std::pair<Index, int>> open;
  for (Index child = At(node).firstChild; child != kNone; child = At(child).next)
    open.emplace_back(child, depth + 1);
  while (!open.empty()) {
    const auto [at, below] = open.back();
    open.pop_back();
    if (below > kMaxDepth) return false;
    for (Index child = At(at).firstChild; child != kNone; child = At(child).next)
      open.emplace_back(child, below + 1);
  }
  return true;
}

void CSXDPlacedExtent::MakeFar(Index node) {
  std::vector<Index> open;
  for (Index child = At(node).firstChild; child != kNone; child = At(child).next)
    open.push_back(child);
  At(node).firstChild = kNone;
  while (!open.empty()) {
    const Index at = open.back();
    open.pop_back();
    Node& c = At(at);
    for (Index child = c.firstChild; child != kNone; child = At(child).next) open.push_back(child);
    c.firstChild = kNone;
    c.far = true;
    Loosen(at);
  }
}

void CSXDPlacedExtent::Loosen(Index node) {
  Node& n = At(node);
  n.parent = kNone;
  n.next = kNone;
  n.previous = kNone;
  if (!n.loose) {
    n.loose = true;
    loose_.push_back(node);
  }
  MarkDirty(node);
}

void CSXDPlacedExtent::Note(CSXDDrawing* drawing, bool alive) {
  allMeasured_ = false;
  Index node = Find(drawing);
  if (node != kNone && (!alive || !At(node).watch.IsAlive())) {
    Remove(node);
    node = kNone;
  }
  if (!alive) return;
  if (!IsMember(drawing)) {
    if (node != kNone) Remove(node);
    return;
  }
  if (node == kNone) {
    Ensure(drawing, 0);
    return;
  }
  Hang(node, 0);
}

void CSXDPlacedExtent::NoteAll(const SXDRefList<CSXDDrawing>& drawings) {
  allMeasured_ = false;
  // Each drawing is noted alone from the first that is not the plain case here (the trees
  // already counted, a chain of anchors that comes back to itself, runs very long or hangs too
  // deep): the nodes made until then are the ones those notes would have made.
  constexpr size_t kLongChain = 256;
  bool alone = count_ != 0 || flat_;
  // The drawings without a node that a noted one is placed through, itself first; their nodes.
  std::vector<CSXDDrawing*> chain;
  std::vector<Index> made;
  // The ancestors of each node made here: a chain fits under its anchor without a walk up.
  std::vector<int32_t> ancestors;
  for (const auto& ref : drawings) {
    CSXDDrawing* d = ref.Get();
    if (!d) continue;
    if (alone) {
      Note(d, true);
      continue;
    }
    // One made as an anchor already is hung as a note of it would hang it again.
    if (!IsMember(d) || Find(d) != kNone) continue;
    chain.assign(1, d);
    Index parent = kNone;
    bool loose = false;
    bool plain = true;
    for (CSXDDrawing* at = d;;) {
      CSXDActiveZone* zone = at->GetPlacementAnchor();
      CSXDDrawing* anchor = zone ? zone->AsDrawing() : nullptr;
      if (!anchor || anchor == at || !IsMember(anchor)) {
        loose = zone != nullptr;
        break;
      }
      if (const Index found = Find(anchor); found != kNone) {
        parent = found;
        break;
      }
      if (chain.size() >= kLongChain ||
          std::find(chain.begin(), chain.end(), anchor) != chain.end()) {
        plain = false;
        break;
      }
      chain.push_back(anchor);
    }
    const int32_t above = parent != kNone ? ancestors[parent] + 1 : 0;
    if (!plain || static_cast<size_t>(above) + chain.size() > static_cast<size_t>(kMaxDepth)) {
      alone = true;
      Note(d, true);
      continue;
    }
    // Made in the order the notes make them (the drawing, then its anchors upward), hung from
    // the top down as their calls return.
    made.clear();
    for (CSXDDrawing* c : chain) {
      const Index node = Make(c);
      At(node).watch = c->RTTIObject::WatchAlive();
      Insert(node);
      made.push_back(node);
    }
    if (ancestors.size() < unused_)
      ancestors.resize(std::max<size_t>(unused_, 2 * ancestors.size()));
    int32_t depth = above;
    for (size_t i = made.size(); i-- > 0;) {
      const Index node = made[i];
      const Index up = i + 1 < made.size() ? made[i + 1] : parent;
      if (up != kNone) {
        HangFirst(node, up);
      } else if (loose) {
        At(node).loose = true;
        loose_.push_back(node);
      }
      MarkDirty(node);
      ancestors[node] = depth++;
    }
  }
}

void CSXDPlacedExtent::Recompute(Index node, const std::vector<SMeasure>& deeper,
                                 std::vector<SMeasure>& here, const SXPointD* at,
                                 const SRead* read) {
  Index best[4] = {};
  double value[4] = {};
  const auto offer = [&](Index holder, double v, int k) {
    if (best[k] == kNone || Beats(k, v, value[k])) {
      best[k] = holder;
      value[k] = v;
    }
  };
  Index inner[4] = {};
  double centre[4] = {};
  const auto offerCentre = [&](Index holder, double v, int k) {
    if (inner[k] == kNone || Beats(k, v, centre[k])) {
      inner[k] = holder;
      centre[k] = v;
    }
  };
  Node& n = At(node);
  const SXPointD size = n.drawing->GetSize();
  SXRectD r;
  const bool own = CountedRectOfSize(n.drawing, size, r, at);
  // The place the drawing's position is summed from: the origin it keeps and, against an
  // anchor, the anchor's position it was written at (read only from a place at rest).
  double scale = 0;
  bool exact = true;
  bool sharp = true;
  const SXPointD placedAt = own ? SXPointD(r.left, r.top) : at ? *at : n.drawing->GetOrigin();
  {
    scale = std::max(Magnitude(placedAt), Magnitude({placedAt.x + size.x, placedAt.y + size.y}));
    exact = OnGrid(placedAt) && OnGrid(size);
    CSXDActiveZone::SXDPlace place;
    const bool resting =
        read ? read->resting : n.drawing->IsResting() && n.drawing->ReadPlaceAtRest(place);
    if (resting) {
      if (read) place = read->place;
      scale = std::max({scale, Magnitude(place.origin), Magnitude(place.anchor.base)});
      exact = exact && OnGrid(place.origin) && OnGrid(place.anchor.base);
    } else {
      scale = std::max(scale, Magnitude(n.drawing->GetStoredOrigin()));
      exact = exact && n.parent == kNone && !n.loose && !n.far;
    }
  }
  n.centred = false;
  if (own) {
    for (int k = 0; k < 4; ++k) offer(node, Edge(r, k), k);
    // The rectangle's corner is the origin as read: its chain of anchors is not walked again.
    const double c[2] = {r.left + size.x / 2, r.top + size.y / 2};
    if (!std::isnan(c[0]) && !std::isnan(c[1])) {
      for (int k = 0; k < 4; ++k) offerCentre(node, c[k % 2], k);
      // Where a drag shows it, not where it stands.
      n.centred = !n.drawing->HasTransientOrigin();
      n.centreX = c[0];
    }
  }
  n.reach = static_cast<float>(kMinReach);
  if (SXRectD painted; own && PaintedRect(n.drawing, painted, 0, &r)) {
    n.reach = ReachBeyond(painted, r);
    // Painting toward the anchor (a line to it) lies within the two; the anchor is measured
    // only then.
    if (SXRectD anchor;
        n.reach > kMinReach && n.parent != kNone && CountedRect(At(n.parent).drawing, anchor))
      n.reach = ReachBeyond(painted, Union(r, anchor));
  }
  n.subtreeReach = n.reach;
  n.firstKey = n.walked ? n.key : kNoKey;
  for (Index child = n.firstChild; child != kNone; child = At(child).next) {
    const Node& c = At(child);
    scale = std::max(scale, static_cast<double>(c.scale));
    exact = exact && c.exact;
    n.subtreeReach = std::max(n.subtreeReach, c.subtreeReach);
    n.firstKey = std::min(n.firstKey, c.firstKey);
    // Measured in this update (a subtree noted as a whole, as a load notes the page): the
    // drawings that hold its edges stand as they did then.
    const auto slot = static_cast<size_t>(c.depth);
    if (c.depth >= 0 && slot < deeper.size() && deeper[slot].node == child) {
      sharp = sharp && (c.centres[0] == kNone || c.sharp);
      for (int k = 0; k < 4; ++k) {
        if (c.edges[k] != kNone) offer(c.edges[k], deeper[slot].value[k], k);
        if (c.centres[k] != kNone) offerCentre(c.centres[k], deeper[slot].centre[k], k);
      }
      continue;
    }
    // Carried unheard since it was measured: its holders may hold no longer.
    if (sharp && c.centres[0] != kNone) sharp = HoldsCentres(c, c.drawing->GetOrigin());
    Index centred = kNone;
    bool central = false;
    double at[2] = {};
    for (int k = 0; k < 4; ++k) {
      const Index holder = c.centres[k];
      if (holder == kNone) continue;
      if (holder != centred) {
        centred = holder;
        central = CountedCentre(At(holder).drawing, at);
      }
      if (central) offerCentre(holder, at[k % 2], k);
    }
    Index measured = kNone;
    bool counted = false;
    SXRectD held;
    for (int k = 0; k < 4; ++k) {
      const Index holder = c.edges[k];
      if (holder == kNone) continue;
      // One drawing often holds several edges of a subtree: it is measured once.
      if (holder != measured) {
        measured = holder;
        counted = CountedRect(At(holder).drawing, held);
      }
      if (counted) offer(holder, Edge(held, k), k);
    }
  }
  std::copy(best, best + 4, n.edges);
  std::copy(inner, inner + 4, n.centres);
  n.scale = std::isnan(scale) ? std::numeric_limits<float>::infinity() : OutwardOffset(2, scale);
  n.exact = exact;
  n.sharp = sharp;
  n.measuredAt = placedAt;
  if (best[0] != kNone || inner[0] != kNone) {
    const SXPointD o = own ? SXPointD(r.left, r.top) : at ? *at : n.drawing->GetOrigin();
    for (int k = 0; k < 4; ++k) {
      if (best[0] != kNone) n.offsets[k] = OutwardOffset(k, value[k] - (k % 2 ? o.y : o.x));
      if (inner[0] != kNone) n.centreOffsets[k] = OutwardOffset(k, centre[k] - (k % 2 ? o.y : o.x));
    }
  }
  n.depth = static_cast<int32_t>(here.size());
  here.push_back({node,
                  {value[0], value[1], value[2], value[3]},
                  {centre[0], centre[1], centre[2], centre[3]}});
  if (n.parent != kNone) return;
  if (best[0] == kNone) {
    roots_.Set(n.drawing, nullptr);
    return;
  }
  const SXRectD bounds(value[0], value[1], value[2], value[3]);
  roots_.Set(n.drawing, &bounds);
}

SXRectD CSXDPlacedExtent::Update() {
  if (flat_) return flatCounted_ ? flatBounds_ : SXRectD();
  // Loose drawings are measured each time; one whose anchor became a node is hung under it.
  if (!loose_.empty()) {
    std::vector<Index> loose;
    loose.swap(loose_);
    for (Index node : loose) {
      Node& n = At(node);
      if (n.gone || !n.loose) continue;
      n.loose = false;
      if (n.watch.IsAlive()) Hang(node, 0);
    }
  }
  // The list of centres across follows a change in place: a noted drawing that stands where it
  // stood (a look, a text of the same size) keeps its entry, and so does each child it carries
  // that stands where it stood too (a child not noted itself carries its own subtree as it
  // stands); what moved is listed again with its subtree, and what went is taken out. A change
  // that moved much of the page has the list made again when it is next asked.
  if (acrossMade_ && (!dirty_.empty() || !gone_.empty())) {
    std::vector<uint32_t> where(unused_, kNoKey);
    for (size_t i = 0; i < across_.size(); ++i) where[across_[i].node] = static_cast<uint32_t>(i);
    // The nodes whose subtrees' entries are made again.
    std::vector<uint8_t> redo(unused_, 0);
    std::vector<Index> again;
    // Past this many, making the list again when it is next asked costs the edit nothing.
    const size_t most = across_.size() / 64 + 64;
    const auto centreNow = [this](Index node, double& x) {
      const Node& n = At(node);
      double c[2];
      if (n.gone || !n.walked || n.key == kNoKey || !n.watch.IsAlive() || !IsMember(n.drawing) ||
          !CountedCentre(n.drawing, c))
        return false;
      x = c[0];
      return true;
    };
    const auto standsAsListed = [&](Index node) {
      double x = 0;
      const bool listed = centreNow(node, x);
      const uint32_t at = where[node];
      return at == kNoKey ? !listed : listed && x == across_[at].x;
    };
    const auto redoSubtree = [&](Index node) {
      std::vector<Index> open{node};
      while (!open.empty() && again.size() <= most) {
        const Index at = open.back();
        open.pop_back();
        if (redo[at]) continue;
        redo[at] = 1;
        again.push_back(at);
        for (Index child = At(at).firstChild; child != kNone; child = At(child).next)
          open.push_back(child);
      }
    };
    for (Index node : gone_) {
      if (!redo[node]) again.push_back(node);
      redo[node] = 1;
    }
    for (size_t i = 0; i < dirty_.size() && again.size() <= most; ++i) {
      const Index node = dirty_[i];
      if (At(node).gone) continue;
      if (!standsAsListed(node)) {
        redoSubtree(node);
        continue;
      }
      for (Index child = At(node).firstChild; child != kNone; child = At(child).next) {
        const Node& c = At(child);
        // Noted itself, it is looked at in its turn; a leaf left out of the list stays out (it
        // would be noted if it were shown).
        if (c.dirty || (where[child] == kNoKey && c.firstChild == kNone)) continue;
        if (where[child] == kNoKey || !standsAsListed(child)) redoSubtree(child);
      }
    }
    if (again.size() > most) {
      acrossMade_ = false;
    } else if (!again.empty()) {
      std::vector<SAcross> added;
      for (Index node : again) {
        if (double x = 0; centreNow(node, x)) added.push_back({x, At(node).key, node});
      }
      MergeAcross(across_, added, [&redo](Index node) { return redo[node] != 0; });
      MakeLeast(across_, leastFrom_, leastUpTo_);
    }
  }
  if (!dirty_.empty()) {
    // Deepest first, so that a node is measured after every child of it that changed; a
    // parent is marked as its children are measured.
    int32_t deepest = 0;
    for (Index node : dirty_) {
      int32_t depth = 0;
      for (Index up = At(node).parent; up != kNone && depth < kMaxHops; up = At(up).parent) ++depth;
      At(node).depth = depth;
      deepest = std::max(deepest, depth);
    }
    std::vector<std::vector<Index>> levels(static_cast<size_t>(deepest) + 1);
    for (Index node : dirty_) {
      if (!At(node).gone) levels[static_cast<size_t>(At(node).depth)].push_back(node);
    }
    // Where the drawings stand, read from the top down when much of the page is measured: a
    // drawing stands one step from its anchor, where reading its origin alone walks (or looks
    // up) its chain of anchors again. A few are read alone, as a table for the whole page would
    // cost more than they do: an edit that moves a subtree of a large map (a few hundred of its
    // thousands of drawings) already pays for one.
    // The places read for the table are the ones the measures read: each is read once.
    std::vector<SXPointD> placed;
    std::vector<uint8_t> known;
    std::vector<SRead> reads;
    if (dirty_.size() * 32 >= unused_) {
      placed.resize(unused_);
      known.assign(unused_, 0);
      reads.resize(unused_);
      for (const std::vector<Index>& nodes : levels) {
        for (Index node : nodes) {
          const Node& n = At(node);
          if (n.gone || !n.watch.IsAlive()) continue;
          SRead& read = reads[node];
          read.resting = n.drawing->IsResting() && n.drawing->ReadPlaceAtRest(read.place);
          read.made = true;
          if (n.drawing->HasTransientOrigin()) continue;
          CSXDActiveZone::SXDPlace awake;
          if (!read.resting && !KeptPlace(n.drawing, awake)) continue;
          const Index parent = n.parent;
          const bool anchorKnown = parent != kNone && known[parent];
          if (StepFrom(read.resting ? read.place : awake,
                       parent != kNone ? At(parent).drawing : nullptr,
                       anchorKnown ? &placed[parent] : nullptr, placed[node]))
            known[node] = 1;
        }
      }
    }
    dirty_.clear();
    // Only two levels of measures are kept at a time: a node's children lie one level deeper.
    std::vector<SMeasure> deeper;
    std::vector<SMeasure> here;
    size_t measured = 0;
    for (size_t level = levels.size(); level-- > 0;) {
      deeper.swap(here);
      here.clear();
      // Sized once: a large page's widest level holds most of its nodes.
      here.reserve(levels[level].size());
      for (Index node : levels[level]) {
        Node& n = At(node);
        if (n.gone || !n.dirty) continue;
        n.dirty = false;
        Recompute(node, deeper, here, !known.empty() && known[node] ? &placed[node] : nullptr,
                  !reads.empty() && reads[node].made ? &reads[node] : nullptr);
        ++measured;
        // A sound tree's root lies at level 0.
        if (const Index parent = At(node).parent;
            parent != kNone && !At(parent).dirty && level > 0) {
          At(parent).dirty = true;
          levels[level - 1].push_back(parent);
        }
      }
    }
    // Marks made while measuring (none in a sound tree) wait for the next update.
    dirty_.erase(
        std::remove_if(dirty_.begin(), dirty_.end(), [this](Index node) { return At(node).gone; }),
        dirty_.end());
    // A loose drawing may move unheard, and so may what a later update would measure.
    allMeasured_ = measured == count_ && dirty_.empty() && loose_.empty();
  }
  for (Index node : gone_) Free(node);
  gone_.clear();
  return roots_.GetUnion();
}

// ---- looking up what lies near an area

bool CSXDPlacedExtent::SubtreeRect(const Node& n, SXRectD& r) const {
  double value[4] = {};
  const Index* edges = n.edges;
  Index measured = kNone;
  SXRectD m;
  bool counted = false;
  for (int k = 0; k < 4; ++k) {
    if (edges[k] == kNone) return false;
    if (edges[k] != measured) {
      measured = edges[k];
      counted = CountedRect(At(measured).drawing, m);
    }
    if (!counted) return false;
    value[k] = Edge(m, k);
  }
  r = SXRectD(value[0], value[1], value[2], value[3]);
  return true;
}

bool CSXDPlacedExtent::SubtreeBounds(const Node& n, const SXPointD* ownOrigin, SXRectD& r) const {
  if (n.edges[0] == kNone) return false;
  // Held where the drag puts it, with its subtree where it stood: measured as it is.
  if (n.drawing->HasTransientOrigin()) return SubtreeRect(n, r);
  const SXPointD o = ownOrigin ? *ownOrigin : n.drawing->GetOrigin();
  r = SXRectD(o.x + n.offsets[0], o.y + n.offsets[1], o.x + n.offsets[2], o.y + n.offsets[3]);
  // The subtree's drawings were measured from their own chains of anchors, whose sums round a
  // little differently from the origin's plus the offset.
  const double most = std::max({std::fabs(r.left), std::fabs(r.top), std::fabs(r.right),
                                std::fabs(r.bottom), static_cast<double>(n.scale)});
  r = Grown(r, 1.0 + most * 1e-9);
  return true;
}

bool CSXDPlacedExtent::SubtreeCentres(const Node& n, SXRectD& r) const {
  double value[4] = {};
  Index measured = kNone;
  double c[2] = {};
  for (int k = 0; k < 4; ++k) {
    const Index holder = n.centres[k];
    if (holder == kNone) return false;
    if (holder != measured) {
      measured = holder;
      const Node& h = At(holder);
      // A dragged holder stands apart from the drawings it was measured against.
      if (h.gone || !h.watch.IsAlive() || h.drawing->HasTransientOrigin() ||
          !CountedCentre(h.drawing, c))
        return false;
    }
    value[k] = c[k % 2];
  }
  r = SXRectD(value[0], value[1], value[2], value[3]);
  return true;
}

bool CSXDPlacedExtent::HoldsCentres(const Node& n, const SXPointD& at) {
  return n.sharp && ((n.exact && OnGrid(at)) || (at.x == n.measuredAt.x && at.y == n.measuredAt.y));
}

void CSXDPlacedExtent::CollectUnder(Index node, const SXRectD* anchorRect, const SXRectD& area,
                                    std::vector<CSXDDrawing*>& out) const {
  // Deep trees are walked with a list of their own instead of the stack. A drawing at rest is
  // placed from where its anchor stands, known from the walk down to it.
  struct SOpen {
    Index node;
    bool hasAnchor;
    bool anchorPlaced;
    SXRectD anchor;
    SXPointD placed;
  };
  std::vector<SOpen> open;
  open.push_back(
      {node, anchorRect != nullptr, false, anchorRect ? *anchorRect : SXRectD(), SXPointD()});
  while (!open.empty()) {
    const SOpen at = open.back();
    open.pop_back();
    const Node& n = At(at.node);
    if (n.gone) continue;
    SXPointD placed;
    const bool known = PlacedFrom(n.drawing, n.parent != kNone ? At(n.parent).drawing : nullptr,
                                  at.anchorPlaced ? &at.placed : nullptr, placed);
    SXRectD r;
    const bool own = CountedRect(n.drawing, r, known ? &placed : nullptr);
    const SXPointD origin = known ? placed : own ? SXPointD(r.left, r.top) : SXPointD();
    SXRectD sub;
    if (!SubtreeBounds(n, known || own ? &origin : nullptr, sub)) continue;
    if (at.hasAnchor) sub = Union(sub, at.anchor);
    if (!Meets(Grown(sub, n.subtreeReach), area)) continue;
    if (own) {
      const SXRectD within = at.hasAnchor ? Union(r, at.anchor) : r;
      if (Meets(Grown(within, n.reach), area)) out.push_back(n.drawing);
    }
    for (Index child = n.firstChild; child != kNone; child = At(child).next)
      open.push_back({child, own, known, r, placed});
  }
}

void CSXDPlacedExtent::CollectNear(const SXRectD& area, std::vector<CSXDDrawing*>& out) const {
  if (flat_) return;
  roots_.ForEach([&](const void* key, const SXRectD&) {
    if (const Index node = Find(static_cast<const CSXDDrawing*>(key)); node != kNone)
      CollectUnder(node, nullptr, area, out);
  });
}

void CSXDPlacedExtent::CollectAtDetail(double cell, double span,
                                       std::vector<SXDPlacedDetail>& out) const {
  if (flat_) return;
  std::vector<Index> open;
  roots_.ForEach([&](const void* key, const SXRectD&) {
    if (const Index node = Find(static_cast<const CSXDDrawing*>(key)); node != kNone)
      open.push_back(node);
  });
  while (!open.empty()) {
    const Index at = open.back();
    open.pop_back();
    const Node& n = At(at);
    if (n.gone) continue;
    SXRectD sub;
    if (!SubtreeBounds(n, nullptr, sub)) continue;
    const double least = std::min(sub.Width(), sub.Height());
    const double most = std::max(sub.Width(), sub.Height());
    if (n.firstChild != kNone && least < cell && most < span * cell) {
      out.push_back({n.drawing, sub, true});
      continue;
    }
    if (SXRectD r; CountedRect(n.drawing, r)) out.push_back({n.drawing, r, false});
    for (Index child = n.firstChild; child != kNone; child = At(child).next) open.push_back(child);
  }
}

// ---- the drawings in the order of the owner's list

uint32_t CSXDPlacedExtent::FirstKeyOf(const Node& n) const {
  uint32_t first = n.walked ? n.key : kNoKey;
  for (Index child = n.firstChild; child != kNone; child = At(child).next)
    first = std::min(first, At(child).firstKey);
  return first;
}

void CSXDPlacedExtent::KeyChanged(Index node) {
  for (Index at = node; at != kNone; at = At(at).parent) {
    Node& n = At(at);
    const uint32_t first = FirstKeyOf(n);
    if (first == n.firstKey) return;
    n.firstKey = first;
  }
}

bool CSXDPlacedExtent::KeyAll(const SXDRefList<CSXDDrawing>& list) {
  keyed_ = false;
  acrossMade_ = false;
  keyedList_ = {};
  unkeyed_.clear();
  unkeyedOver_ = false;
  const size_t size = list.size();
  if (size >= (size_t{1} << 30)) return false;
  keyStep_ = static_cast<uint32_t>(std::max<size_t>(1, (size_t{1} << 31) / (size + 1)));
  for (Index node = 1; node < unused_; ++node) {
    Node& n = At(node);
    n.key = kNoKey;
    n.firstKey = kNoKey;
    n.walked = false;
  }
  uint32_t key = 0;
  for (const auto& ref : list) {
    key += keyStep_;
    CSXDDrawing* d = ref.Get();
    const Index node = d ? Find(d) : kNone;
    if (node == kNone || At(node).gone || !At(node).watch.IsAlive() || At(node).key != kNoKey)
      return false;
    Node& n = At(node);
    n.key = key;
    n.walked = walkedBy_(d);
    // The keys rise along the list: the first walked drawing met in a subtree holds its least
    // key, and the climb stops at the first node above that has one (as all above it have).
    if (!n.walked) continue;
    for (Index at = node; at != kNone && At(at).firstKey == kNoKey; at = At(at).parent)
      At(at).firstKey = key;
  }
  keyedList_ = list;
  keyed_ = true;
  return true;
}

bool CSXDPlacedExtent::KeyChanges(const SXDRefList<CSXDDrawing>& list) {
  const size_t size = list.size();
  if (size >= (size_t{1} << 30)) return false;
  // The stretches of the list that hold drawings placed anew (added or moved).
  std::vector<std::pair<size_t, size_t>> placed;
  const size_t limit = 64 + size / 64;
  const bool followed = list.ForEachChange(
      keyedList_, limit, [](const auto& a, const auto& b) { return a == b; },
      [&](size_t at, size_t, size_t added) {
        if (added == 0) return;
        if (!placed.empty() && placed.back().second == at) {
          placed.back().second += added;
        } else {
          placed.emplace_back(at, at + added);
        }
      });
  if (!followed) return false;
  // The key of a drawing that kept its place; false for none.
  const auto keyAt = [&](size_t i, uint32_t& key) {
    CSXDDrawing* d = list[i].Get();
    const Index node = d ? Find(d) : kNone;
    if (node == kNone || At(node).gone || At(node).key == kNoKey) return false;
    key = At(node).key;
    return true;
  };
  std::vector<Index> changed;
  for (const auto& [from, to] : placed) {
    // Between the keys of the neighbours that kept their places; what is appended leaves room
    // for more.
    uint32_t low = 0;
    uint32_t high = kNoKey;
    if (from > 0 && !keyAt(from - 1, low)) return false;
    if (to < size && !keyAt(to, high)) return false;
    const uint64_t count = to - from;
    if (high <= low || uint64_t{high} - low - 1 < count) return false;
    const uint64_t step = to < size
                              ? (uint64_t{high} - low) / (count + 1)
                              : std::min<uint64_t>(keyStep_, (uint64_t{high} - low - 1) / count);
    for (size_t i = from; i < to; ++i) {
      CSXDDrawing* d = list[i].Get();
      const Index node = d ? Find(d) : kNone;
      if (node == kNone || At(node).gone || !At(node).watch.IsAlive()) return false;
      At(node).key = static_cast<uint32_t>(low + step * (i - from + 1));
      At(node).walked = walkedBy_(d);
      changed.push_back(node);
    }
  }
  for (Index node : changed) KeyChanged(node);
  // A drawing keyed anew is listed across under its new key.
  if (acrossMade_ && !changed.empty()) {
    std::vector<Index> taken = changed;
    std::sort(taken.begin(), taken.end());
    std::vector<SAcross> added;
    for (Index node : changed) {
      const Node& n = At(node);
      if (double c[2]; n.walked && IsMember(n.drawing) && CountedCentre(n.drawing, c))
        added.push_back({c[0], n.key, node});
    }
    MergeAcross(across_, added, [&taken](Index node) {
      return std::binary_search(taken.begin(), taken.end(), node);
    });
    MakeLeast(across_, leastFrom_, leastUpTo_);
  }
  keyedList_ = list;
  return true;
}

bool CSXDPlacedExtent::Order(const SXDRefList<CSXDDrawing>& list,
                             bool (*walked)(const CSXDDrawing*)) {
  if (flat_ || !walked) return false;
  if (keyed_ && walkedBy_ == walked && !unkeyedOver_ && KeyChanges(list)) {
    // A node made again for a drawing that kept its place in the list has no key yet.
    const bool all = std::all_of(unkeyed_.begin(), unkeyed_.end(), [this](Index node) {
      const Node& n = At(node);
      return !n.drawing || n.gone || n.key != kNoKey;
    });
    unkeyed_.clear();
    if (all) return true;
  }
  walkedBy_ = walked;
  return KeyAll(list);
}

namespace {

// A rectangle with its edges in order, a little wider than measured.
SXRectD Loose(const SXRectD& r) {
  SXRectD n(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom));
  const double most =
      std::max({std::fabs(n.left), std::fabs(n.top), std::fabs(n.right), std::fabs(n.bottom)});
  return Grown(n, 1.0 + most * 1e-9);
}

}  // namespace

bool CSXDPlacedExtent::WalkInOrder(const std::function<bool(const SXRectD&)>& mayHold,
                                   const std::function<bool(CSXDDrawing*)>& visit,
                                   const std::vector<CSXDDrawing*>& also, bool byCentres) const {
  if (!keyed_ || flat_) return false;
  enum : uint8_t { kSubtree, kOwn, kAlso };
  // A subtree (with where its anchor stands when known) or a drawing (with its rectangle),
  // waiting for its turn by key.
  struct SItem {
    uint32_t key;
    Index node;
    uint8_t kind;
    bool anchorPlaced;
    SXPointD placed;
    SXRectD rect;
  };
  std::vector<SItem> heap;
  for (CSXDDrawing* d : also) {
    const Index node = d ? Find(d) : kNone;
    if (node == kNone || At(node).key == kNoKey) return false;
    if (At(node).walked) heap.push_back({At(node).key, node, kAlso, false, {}, {}});
  }
  const auto isAlso = [&](const CSXDDrawing* d) {
    return std::find(also.begin(), also.end(), d) != also.end();
  };
  roots_.ForEach([&](const void* key, const SXRectD&) {
    const Index node = Find(static_cast<const CSXDDrawing*>(key));
    if (node != kNone && At(node).firstKey != kNoKey)
      heap.push_back({At(node).firstKey, node, kSubtree, false, {}, {}});
  });
  const auto later = [](const SItem& a, const SItem& b) { return a.key > b.key; };
  std::make_heap(heap.begin(), heap.end(), later);
  const auto push = [&](const SItem& item) {
    heap.push_back(item);
    std::push_heap(heap.begin(), heap.end(), later);
  };
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const SItem at = heap.back();
    heap.pop_back();
    const Node& n = At(at.node);
    if (n.gone) continue;
    if (at.kind != kSubtree) {
      if (at.kind == kOwn && (isAlso(n.drawing) || !mayHold(Loose(at.rect)))) continue;
      if (IsMember(n.drawing) && !visit(n.drawing)) return true;
      continue;
    }
    if (!n.watch.IsAlive()) {
      // Destroyed unheard: what stands against it is walked without its bounds.
      for (Index child = n.firstChild; child != kNone; child = At(child).next) {
        if (At(child).firstKey != kNoKey)
          push({At(child).firstKey, child, kSubtree, false, {}, {}});
      }
      continue;
    }
    SXPointD placed;
    const bool known = PlacedFrom(n.drawing, n.parent != kNone ? At(n.parent).drawing : nullptr,
                                  at.anchorPlaced ? &at.placed : nullptr, placed);
    SXRectD r;
    const bool own = CountedRect(n.drawing, r, known ? &placed : nullptr);
    const SXPointD origin = known ? placed : own ? SXPointD(r.left, r.top) : SXPointD();
    SXRectD sub;
    if (!SubtreeBounds(n, known || own ? &origin : nullptr, sub)) continue;
    if (byCentres && n.centres[0] != kNone && !n.drawing->HasTransientOrigin()) {
      // The centres from the offsets lie within a little of where they stand: a rectangle a
      // little wider holds them all, one a little narrower none but theirs. Only between the
      // two are the holders read.
      const SXPointD o = known || own ? origin : n.drawing->GetOrigin();
      const SXRectD kept(o.x + n.centreOffsets[0], o.y + n.centreOffsets[1],
                         o.x + n.centreOffsets[2], o.y + n.centreOffsets[3]);
      const double most =
          std::max({std::fabs(kept.left), std::fabs(kept.top), std::fabs(kept.right),
                    std::fabs(kept.bottom), static_cast<double>(n.scale)});
      if (!mayHold(Grown(kept, 1.0 + most * 1e-9))) continue;
      const SXRectD within = Grown(kept, -(2.0 + most * 1e-6));
      const bool sure =
          within.left <= within.right && within.top <= within.bottom && mayHold(within);
      if (SXRectD centres;
          !sure && HoldsCentres(n, o) && SubtreeCentres(n, centres) && !mayHold(centres))
        continue;
    } else if (!mayHold(Loose(sub))) {
      continue;
    }
    if (own && n.walked && n.key != kNoKey) push({n.key, at.node, kOwn, false, {}, r});
    for (Index child = n.firstChild; child != kNone; child = At(child).next) {
      if (At(child).firstKey != kNoKey)
        push({At(child).firstKey, child, kSubtree, known, placed, {}});
    }
  }
  return true;
}

void CSXDPlacedExtent::MakeAcross() const {
  across_.clear();
  // At most the counted drawings, taken at once: grown by doubling, a large page's list wrote
  // about twice its size of fresh memory, whose faults were most of its making.
  across_.reserve(count_);
  const auto takes = [&](const Node& n) {
    return n.drawing && !n.gone && n.walked && n.key != kNoKey && n.watch.IsAlive() &&
           IsMember(n.drawing);
  };
  const auto take = [&](Index node, const SXPointD* placed) {
    const Node& n = At(node);
    if (!takes(n)) return;
    if (double c[2]; CountedCentre(n.drawing, c, placed)) across_.push_back({c[0], n.key, node});
  };
  if (allMeasured_) {
    // Each centre as the last update measured it, to the bit what a read of the drawing's place
    // gives now; a drawing dragged about then or now, or not counted then, is read.
    for (Index node = 1; node < unused_; ++node) {
      const Node& n = At(node);
      if (!takes(n)) continue;
      if (n.centred && !n.drawing->HasTransientOrigin()) {
        across_.push_back({n.centreX, n.key, node});
      } else {
        take(node, nullptr);
      }
    }
  } else {
    // The trees from their roots down: a drawing at rest stands one step from where its anchor
    // stands, where reading its origin alone follows its chain of anchors up again.
    struct SOpen {
      Index node;
      bool anchorPlaced;
      SXPointD anchorAt;
    };
    std::vector<SOpen> open;
    size_t nodes = 0;
    size_t reached = 0;
    for (Index root = 1; root < unused_; ++root) {
      const Node& r = At(root);
      if (r.drawing) ++nodes;
      if (!r.drawing || r.gone || r.parent != kNone) continue;
      open.push_back({root, false, {}});
      while (!open.empty()) {
        const SOpen at = open.back();
        open.pop_back();
        ++reached;
        const Node& n = At(at.node);
        SXPointD placed;
        const bool known = !n.gone && n.drawing && n.watch.IsAlive() &&
                           PlacedFrom(n.drawing, n.parent != kNone ? At(n.parent).drawing : nullptr,
                                      at.anchorPlaced ? &at.anchorAt : nullptr, placed);
        take(at.node, known ? &placed : nullptr);
        for (Index child = n.firstChild; child != kNone; child = At(child).next) {
          // One neither taken nor above others (a branch line) is passed over.
          if (const Node& c = At(child); c.walked || c.firstChild != kNone) {
            open.push_back({child, known, placed});
          } else {
            ++reached;
          }
        }
      }
    }
    // Should a node hang under one no tree reaches, every node is read alone.
    if (reached != nodes) {
      across_.clear();
      for (Index node = 1; node < unused_; ++node) take(node, nullptr);
    }
  }
  SortByX(across_);
  MakeLeast(across_, leastFrom_, leastUpTo_);
  acrossMade_ = true;
}

bool CSXDPlacedExtent::FirstBeyond(double x, bool right, const std::vector<CSXDDrawing*>& also,
                                   CSXDDrawing*& first) const {
  first = nullptr;
  if (!keyed_ || flat_ || std::isnan(x)) return false;
  if (!acrossMade_) MakeAcross();
  const auto isAlso = [&](const CSXDDrawing* d) {
    return std::find(also.begin(), also.end(), d) != also.end();
  };
  uint32_t key = kNoKey;
  Index found = kNone;
  const auto byX = [](const SAcross& a, double v) { return a.x < v; };
  const auto atX = [](double v, const SAcross& a) { return v < a.x; };
  const size_t at =
      right ? static_cast<size_t>(std::upper_bound(across_.begin(), across_.end(), x, atX) -
                                  across_.begin())
            : static_cast<size_t>(std::lower_bound(across_.begin(), across_.end(), x, byX) -
                                  across_.begin());
  const bool any = right ? at < across_.size() : at > 0;
  if (any) {
    const SAcross& least = across_[right ? leastFrom_[at] : leastUpTo_[at - 1]];
    const Node& n = At(least.node);
    // What may be dragged unheard is read where it stands, never where it stood.
    if (n.gone || n.key != least.key || !n.watch.IsAlive() || isAlso(n.drawing)) return false;
    key = least.key;
    found = least.node;
  }
  for (CSXDDrawing* d : also) {
    const Index node = d ? Find(d) : kNone;
    if (node == kNone || At(node).key == kNoKey) return false;
    const Node& n = At(node);
    double c[2];
    if (!n.walked || n.key >= key || !IsMember(d) || !CountedCentre(d, c)) continue;
    if (right ? c[0] > x : c[0] < x) {
      key = n.key;
      found = node;
    }
  }
  if (found != kNone) first = At(found).drawing;
  return true;
}
