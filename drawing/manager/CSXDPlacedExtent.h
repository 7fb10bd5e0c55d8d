#pragma once
// The content bounds of a draw manager's top-level drawings, kept per tree of placement (see
// SXDAnchor): each drawing knows which drawings of its subtree hold the subtree's left, top,
// right and bottom edges. A move of a drawing carries its subtree and changes none of these,
// so a batch costs the drawings it noted and the paths above them, not the page; the bounds
// are the union of the trees' roots, kept as counts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/kernel/CSXDObject.h"
#include "drawing/manager/CSXDContentExtent.h"
#include "framework/core/CSXAlive.h"
#include "framework/core/TSXRect.h"

class CSXDDrawing;
class CSXDObject;

// What a picture at a coarse scale is shown: a counted drawing with its rectangle, or (whole)
// the subtree of placement under a drawing as one rectangle.
struct SXDPlacedDetail {
  CSXDDrawing* drawing = nullptr;
  SXRectD rect;
  bool whole = false;
};

class CSXDPlacedExtent {
 public:
  // Counts the top-level drawings of `owner`.
  explicit CSXDPlacedExtent(const CSXDObject* owner) : owner_(owner) {}
  ~CSXDPlacedExtent();
  CSXDPlacedExtent(const CSXDPlacedExtent&) = delete;
  CSXDPlacedExtent& operator=(const CSXDPlacedExtent&) = delete;

  // Forgets every drawing without reading any of them (they may be gone); room is made for
  // `expected` drawings to be noted next.
  void Clear(size_t expected = 0);
  // The drawing may have moved, changed size or visibility, been placed against another one, or
  // joined or left the top level; `alive` is false for one destroyed since (its address is
  // only a key then).
  void Note(CSXDDrawing* drawing, bool alive);
  // Notes each live drawing of the list, as Note does one by one, after a Clear: the trees
  // come out node for node as those notes make them, each chain hung once instead of each
  // drawing searching and walking its tree.
  void NoteAll(const SXDRefList<CSXDDrawing>& drawings);
  // Brings the noted drawings and the paths above them up to date; the union of the counted
  // drawings, empty when none is counted.
  SXRectD Update();
  size_t GetCount() const { return count_; }

  // After an Update, with trees (not flat): adds to `out` the counted drawings whose painting
  // may reach into `area`, in no order. A drawing's painting is taken to lie within its own
  // rectangle and its anchor's, grown by the reach measured when it was last noted (at least
  // kMinReach, for what changes unnoted: a style, a selection). The trees are walked down only
  // where a subtree may reach the area, so a small area of a large page costs what lies near it.
  void CollectNear(const SXRectD& area, std::vector<CSXDDrawing*>& out) const;
  static constexpr double kMinReach = 32.0;

  // After an Update, with trees: the counted drawings as a picture of `cell` units to a pixel
  // shows them. A subtree narrower or lower than a cell, and shorter than `span` cells the other
  // way, is handed whole; every other counted drawing as itself. The trees are walked down only
  // to the subtrees handed whole, so a large page costs about what the picture can show.
  void CollectAtDetail(double cell, double span, std::vector<SXDPlacedDetail>& out) const;

  // Counts a drawing into one union without a node, while no drawing counted so may move
  // unheard (none placed against a drawing that is no member here): a whole count that no batch
  // follows (a map opened to be looked at) makes no trees. False, with the count as it was, for
  // one that may: the drawings are noted instead. A flat union cannot take one drawing back out:
  // a note waits for a Clear, after which every drawing is noted.
  bool CountFlat(CSXDDrawing* drawing);
  bool IsFlat() const { return flat_; }

  // After an Update, with trees: gives each drawing a key that orders the drawings as `list`
  // (the owner's) does, and each subtree the least key of the drawings in it that `walked`
  // takes. The keys are kept: the changes of the list since the last call are brought over,
  // and the list is keyed whole again only when it changed past following or the nodes were
  // made again. False when a drawing of the list has no node (a walk would not meet it).
  bool Order(const SXDRefList<CSXDDrawing>& list, bool (*walked)(const CSXDDrawing*));
  // After an Order: calls visit(drawing) on the drawings `walked` takes, in the order of the
  // list, but none in a subtree whose bounds `mayHold` rejects nor one whose own rectangle it
  // rejects (rectangles normalised, a little wider than measured); `mayHold` may narrow as the
  // walk goes, never widen. The drawings of `also` (which may move unheard) are visited in
  // their turn wherever they stand. A visit answers false to end the walk. False, before any
  // visit, when a drawing of `also` has no key. With `byCentres` a subtree is handed as the
  // rectangle its drawings' centres (origin plus half the size, as the drawings give them) lie
  // in, to the bit, where its holders can vouch for it; its bounds otherwise.
  bool WalkInOrder(const std::function<bool(const SXRectD&)>& mayHold,
                   const std::function<bool(CSXDDrawing*)>& visit,
                   const std::vector<CSXDDrawing*>& also, bool byCentres = false) const;
  // After an Order: the drawing of least key, of those a walk visits, whose centre (origin plus
  // half the size, as the drawing gives them) lies right of `x` (left of it when `right` is
  // false), visible drawings only, those of `also` read where they stand; null for none. Every
  // visited drawing before it in the order stands on `x` or the other side of it, or is hidden.
  // False when it can not be told (a drawing of `also` has no key or leads).
  bool FirstBeyond(double x, bool right, const std::vector<CSXDDrawing*>& also,
                   CSXDDrawing*& first) const;

 private:
  // A large map holds a node for each topic and each branch line, so nodes are small: they lie
  // in chunks and name each other by their place there (0 names none), and a node's children
  // are a list through their sibling links.
  using Index = uint32_t;
  static constexpr Index kNone = 0;
  static constexpr uint32_t kNoKey = UINT32_MAX;
  static constexpr unsigned kChunkBits = 10;
  struct Node {
    CSXDDrawing* drawing = nullptr;
    CSXAliveWatch watch;
    Index parent = kNone;
    Index firstChild = kNone;
    // The siblings; a free node's next is the next free one.
    Index next = kNone;
    Index previous = kNone;
    // The nodes of the subtree whose drawings hold its left, top, right and bottom edges; none
    // when nothing in the subtree is counted.
    Index edges[4] = {};
    // The nodes of the subtree whose drawings' centres lie farthest left, up, right and down,
    // and those centres from the drawing's own origin as the offsets are kept: a look-up by
    // centre reads the holders as they stand only where the offsets' rounding blurs a tie.
    Index centres[4] = {};
    float centreOffsets[4] = {};
    // The largest magnitude the positions of the subtree's drawings were summed from (their
    // places and where they stood), rounded up: a move of the drawing carries the subtree with
    // the rounding of sums that large, not to the bit, so a look-up allows that much.
    float scale = 0;
    // The same edges as the update measured them, from the drawing's own origin and rounded
    // outward: a move of the drawing carries its subtree, so a look-up reads one origin
    // instead of following the chain of anchors of every holder.
    float offsets[4] = {};
    // Its depth while an update orders the nodes; once the update has measured it, its place
    // among the measures of its level.
    int32_t depth = 0;
    // How far the drawing's painting was measured to reach beyond its rectangle and its
    // anchor's; the most of that in its subtree.
    float reach = 0;
    float subtreeReach = 0;
    // The drawing's key in the owner's list (see Order), kNoKey for none; the least key in the
    // subtree of a drawing that walks take.
    uint32_t key = kNoKey;
    uint32_t firstKey = kNoKey;
    bool walked = false;
    bool dirty = false;
    // Placed against a drawing that is no node here: it may move unheard, so it is measured
    // again at every update.
    bool loose = false;
    // Loose as well, and with no children: its chain of anchors runs deeper than a place is
    // followed, so a move far up the chain carries some of what stands below and not the rest.
    bool far = false;
    bool gone = false;
    // Every place and size in the subtree lies on a grid fine and small enough that its sums
    // round nothing: a move carries the subtree to the bit, and its centres' holders still
    // hold them.
    bool exact = false;
    // The drawings that hold the subtree's centres held them to the bit when it was measured,
    // and every subtree below that was not measured again then still stood where it was
    // measured or was carried to the bit: they still hold them while the drawing stands where
    // it was measured (`measuredAt`), or anywhere when exact.
    bool sharp = false;
    // Counted, and not dragged about, when last measured: its centre across then is centreX.
    bool centred = false;
    SXPointD measuredAt;
    double centreX = 0;
  };

  Node& At(Index node) { return chunks_[node >> kChunkBits][node & ((1u << kChunkBits) - 1)]; }
  const Node& At(Index node) const {
    return chunks_[node >> kChunkBits][node & ((1u << kChunkBits) - 1)];
  }
  Index Make(CSXDDrawing* drawing);
  void Free(Index node);
  // The drawings' nodes by the drawing's address: open addressing, at most half full.
  size_t Home(const CSXDDrawing* drawing) const;
  Index Find(const CSXDDrawing* drawing) const;
  void Insert(Index node);
  void Erase(Index node);
  void Grow(size_t count);

  bool IsMember(CSXDDrawing* drawing) const;
  // The node of a live top-level drawing, made (and hung under its anchor) if need be.
  Index Ensure(CSXDDrawing* drawing, int hops);
  void Hang(Index node, int hops);
  // Hangs a node that hangs nowhere as the parent's first child.
  void HangFirst(Index node, Index parent);
  // Whether the node, hung under `parent`, keeps its tree within the depth a place is followed.
  bool Fits(Index node, Index parent) const;
  // The node and everything under it stand alone.
  void MakeFar(Index node);
  // Unhooked from its tree, measured at every update until hung again.
  void Loosen(Index node);
  void Detach(Index node);
  void Remove(Index node);
  void MarkDirty(Index node);
  // The edges of a node's subtree as one update measured them: its parent, measured next in the
  // same update, takes them instead of measuring the drawings that hold them again.
  struct SMeasure {
    Index node = kNone;
    double value[4] = {};
    double centre[4] = {};
  };
  // The place a drawing keeps at rest, read once for an update.
  struct SRead;
  // `deeper` holds the measures of the level below, `here` takes the node's; `at` is where the
  // node's drawing stands when known (its origin as read, to the bit), `read` its place when
  // read already.
  void Recompute(Index node, const std::vector<SMeasure>& deeper, std::vector<SMeasure>& here,
                 const SXPointD* at, const SRead* read);
  // The node's subtree as counted now: its edges' holders measured again.
  bool SubtreeRect(const Node& n, SXRectD& r) const;
  // The node's subtree from its drawing's origin (`ownOrigin` when read already) and the
  // offsets kept, a little wider than measured; SubtreeRect for a drawing dragged about.
  bool SubtreeBounds(const Node& n, const SXPointD* ownOrigin, SXRectD& r) const;
  // The rectangle the centres of the node's subtree lie in, read from their holders; false when
  // a holder cannot vouch for it (gone, or dragged away from what it was measured with).
  bool SubtreeCentres(const Node& n, SXRectD& r) const;
  // Whether the drawings that hold the centres of the node's subtree hold them to the bit with
  // the node's drawing at `at`.
  static bool HoldsCentres(const Node& n, const SXPointD& at);
  void CollectUnder(Index node, const SXRectD* anchorRect, const SXRectD& area,
                    std::vector<CSXDDrawing*>& out) const;
  // The node's least key from its own and its children's.
  uint32_t FirstKeyOf(const Node& n) const;
  // The least keys of the node and the nodes above it made again, up to where none changes.
  void KeyChanged(Index node);
  bool KeyAll(const SXDRefList<CSXDDrawing>& list);
  // Brings the keys over by the changes of `list` since it was keyed; false when it can not.
  bool KeyChanges(const SXDRefList<CSXDDrawing>& list);

  const CSXDObject* owner_;
  std::vector<std::unique_ptr<Node[]>> chunks_;
  Index free_ = kNone;
  Index unused_ = 1;  // the first place never handed out
  std::vector<Index> table_;
  unsigned tableBits_ = 0;
  size_t count_ = 0;
  std::vector<Index> dirty_;
  std::vector<Index> loose_;
  // Taken out during an update and freed at its end: the update's lists may still name them.
  std::vector<Index> gone_;
  CSXDContentExtent roots_;
  bool flat_ = false;
  bool flatCounted_ = false;
  SXRectD flatBounds_;
  // The list as the keys stand for it, and what decided which drawings walks take; whether
  // the keys stand for it.
  SXDRefList<CSXDDrawing> keyedList_;
  bool (*walkedBy_)(const CSXDDrawing*) = nullptr;
  bool keyed_ = false;
  // Keys given apart: a list keyed whole leaves this much between neighbours, and half of
  // the keys free after the last for what is appended.
  uint32_t keyStep_ = 1;
  // Nodes made since the list was keyed: each must be given a key by its changes. Past a
  // bound, the list is keyed whole instead.
  std::vector<Index> unkeyed_;
  bool unkeyedOver_ = false;
  // The walked drawings by their centres across, with the place of the least key from each
  // place on and up to each place: made when first asked, then followed by each update and
  // keying (a move carries drawings unnoted only below a drawing that is noted), and made again
  // only after a change that moved much of the page or keyed the list whole.
  struct SAcross {
    double x;
    uint32_t key;
    Index node;
  };
  void MakeAcross() const;
  mutable std::vector<SAcross> across_;
  mutable std::vector<uint32_t> leastFrom_;
  mutable std::vector<uint32_t> leastUpTo_;
  mutable bool acrossMade_ = false;
  // Every node was measured by the last update and nothing was noted since: each drawing still
  // stands where its centre was measured, which the list of centres across is made from
  // instead of reading every drawing's place again.
  bool allMeasured_ = false;
};
