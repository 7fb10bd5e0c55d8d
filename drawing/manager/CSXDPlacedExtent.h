#pragma once
// The content bounds of a draw manager's top-level drawings, kept per tree of placement (see
// SXDAnchor): each drawing knows which drawings of its subtree hold the subtree's left, top,
// right and bottom edges. A move of a drawing carries its subtree and changes none of these,
// so a batch costs the drawings it noted and the paths above them, not the page; the bounds
// are the union of the trees' roots, kept as counts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "drawing/manager/CSXDContentExtent.h"
#include "framework/core/CSXAlive.h"
#include "framework/core/TSXRect.h"

class CSXDDrawing;
class CSXDObject;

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
  // Brings the noted drawings and the paths above them up to date; the union of the counted
  // drawings, empty when none is counted.
  SXRectD Update();
  size_t GetCount() const { return nodes_.size(); }

 private:
  struct Node {
    CSXDDrawing* drawing = nullptr;
    CSXAliveWatch watch;
    Node* parent = nullptr;
    std::vector<Node*> children;
    // The nodes of the subtree whose drawings hold its left, top, right and bottom edges; null
    // when nothing in the subtree is counted.
    Node* edges[4] = {};
    int32_t depth = 0;
    bool dirty = false;
    // Placed against a drawing that is no node here: it may move unheard, so it is measured
    // again at every update.
    bool loose = false;
    bool gone = false;
  };

  bool IsMember(CSXDDrawing* drawing) const;
  // The node of a live top-level drawing, made (and hung under its anchor) if need be.
  Node* Ensure(CSXDDrawing* drawing, int hops);
  void Hang(Node* node, int hops);
  void Detach(Node* node);
  void Remove(Node* node);
  void MarkDirty(Node* node);
  void Recompute(Node* node);

  const CSXDObject* owner_;
  std::unordered_map<const CSXDDrawing*, Node*> nodes_;
  std::vector<Node*> dirty_;
  std::vector<Node*> loose_;
  // Taken out during an update and freed at its end: the update's lists may still name them.
  std::vector<Node*> gone_;
  CSXDContentExtent roots_;
};
