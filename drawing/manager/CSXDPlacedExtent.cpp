#include "drawing/manager/CSXDPlacedExtent.h"

#include <algorithm>
#include <cmath>

#include "drawing/drawings/CSXDDrawing.h"

namespace {

// A chain of anchors is a path up a tree of topics; the bound only stops a broken one.
constexpr int kMaxHops = 4096;

// The drawing's rectangle as the content bounds count it; false when it is not counted.
bool CountedRect(CSXDDrawing* d, SXRectD& r) {
  if (!d->IsVisible()) return false;
  const SXPointD o = d->GetOrigin();
  const SXPointD s = d->GetSize();
  r = SXRectD(o.x, o.y, o.x + s.x, o.y + s.y);
  return !std::isnan(r.left) && !std::isnan(r.top) && !std::isnan(r.right) && !std::isnan(r.bottom);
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

// Left and top are the least, right and bottom the greatest.
bool Beats(int k, double value, double best) {
  return k < 2 ? value < best : value > best;
}

}  // namespace

CSXDPlacedExtent::~CSXDPlacedExtent() {
  Clear();
}

void CSXDPlacedExtent::Clear(size_t expected) {
  for (auto& [drawing, node] : nodes_) {
    (void)drawing;
    delete node;
  }
  nodes_.clear();
  nodes_.reserve(expected);
  for (Node* node : gone_) delete node;
  gone_.clear();
  dirty_.clear();
  loose_.clear();
  roots_.Clear();
}

bool CSXDPlacedExtent::IsMember(CSXDDrawing* drawing) const {
  return drawing && !drawing->IsDeleted() && drawing->GetParent() == owner_;
}

void CSXDPlacedExtent::MarkDirty(Node* node) {
  if (node->dirty || node->gone) return;
  node->dirty = true;
  dirty_.push_back(node);
}

void CSXDPlacedExtent::Detach(Node* node) {
  Node* parent = node->parent;
  if (!parent) {
    roots_.Set(node->drawing, nullptr);
    return;
  }
  auto& siblings = parent->children;
  if (auto it = std::find(siblings.begin(), siblings.end(), node); it != siblings.end())
    siblings.erase(it);
  node->parent = nullptr;
  MarkDirty(parent);
}

void CSXDPlacedExtent::Remove(Node* node) {
  Detach(node);
  // What stood against it stays where it stands, measured at every update until it is placed
  // again (or noted gone).
  for (Node* child : node->children) {
    child->parent = nullptr;
    if (!child->loose) {
      child->loose = true;
      loose_.push_back(child);
    }
    MarkDirty(child);
  }
  node->children.clear();
  node->gone = true;
  nodes_.erase(node->drawing);
  gone_.push_back(node);
}

CSXDPlacedExtent::Node* CSXDPlacedExtent::Ensure(CSXDDrawing* drawing, int hops) {
  // One look-up for a drawing met for the first time, as every drawing is when all are counted
  // anew.
  auto [it, added] = nodes_.try_emplace(drawing, nullptr);
  if (!added) {
    if (it->second->watch.IsAlive()) return it->second;
    // An object destroyed unheard whose address a new one took.
    Remove(it->second);
    if (!IsMember(drawing)) return nullptr;
    it = nodes_.try_emplace(drawing, nullptr).first;
  } else if (!IsMember(drawing)) {
    nodes_.erase(it);
    return nullptr;
  }
  auto* node = new Node;
  node->drawing = drawing;
  node->watch = drawing->RTTIObject::WatchAlive();
  it->second = node;
  Hang(node, hops + 1);
  MarkDirty(node);
  return node;
}

void CSXDPlacedExtent::Hang(Node* node, int hops) {
  CSXDActiveZone* zone = node->drawing->GetPlacementAnchor();
  CSXDDrawing* anchor = zone ? zone->AsDrawing() : nullptr;
  Node* parent = nullptr;
  if (anchor && anchor != node->drawing && hops < kMaxHops) {
    parent = Ensure(anchor, hops);
    // A broken chain that comes back to the node is no tree.
    for (Node* up = parent; up; up = up->parent) {
      if (up == node) {
        parent = nullptr;
        break;
      }
    }
  }
  const bool loose = zone && !parent;
  if (loose && !node->loose) loose_.push_back(node);
  node->loose = loose;
  if (node->parent != parent) {
    Detach(node);
    if (parent) {
      parent->children.push_back(node);
      node->parent = parent;
      MarkDirty(parent);
    }
  }
  MarkDirty(node);
}

void CSXDPlacedExtent::Note(CSXDDrawing* drawing, bool alive) {
  auto it = nodes_.find(drawing);
  Node* node = it != nodes_.end() ? it->second : nullptr;
  if (node && (!alive || !node->watch.IsAlive())) {
    Remove(node);
    node = nullptr;
  }
  if (!alive) return;
  if (!IsMember(drawing)) {
    if (node) Remove(node);
    return;
  }
  if (!node) {
    Ensure(drawing, 0);
    return;
  }
  Hang(node, 0);
}

void CSXDPlacedExtent::Recompute(Node* node) {
  Node* best[4] = {};
  double value[4] = {};
  const auto offer = [&](Node* holder, const SXRectD& r, int k) {
    const double v = Edge(r, k);
    if (!best[k] || Beats(k, v, value[k])) {
      best[k] = holder;
      value[k] = v;
    }
  };
  SXRectD r;
  if (CountedRect(node->drawing, r)) {
    for (int k = 0; k < 4; ++k) offer(node, r, k);
  }
  for (Node* child : node->children) {
    Node* measured = nullptr;
    bool counted = false;
    for (int k = 0; k < 4; ++k) {
      Node* holder = child->edges[k];
      if (!holder) continue;
      // One drawing often holds several edges of a subtree: it is measured once.
      if (holder != measured) {
        measured = holder;
        counted = CountedRect(holder->drawing, r);
      }
      if (counted) offer(holder, r, k);
    }
  }
  std::copy(best, best + 4, node->edges);
  if (node->parent) return;
  if (!best[0]) {
    roots_.Set(node->drawing, nullptr);
    return;
  }
  const SXRectD bounds(value[0], value[1], value[2], value[3]);
  roots_.Set(node->drawing, &bounds);
}

SXRectD CSXDPlacedExtent::Update() {
  // Loose drawings are measured each time; one whose anchor became a node is hung under it.
  if (!loose_.empty()) {
    std::vector<Node*> loose;
    loose.swap(loose_);
    for (Node* node : loose) {
      if (node->gone || !node->loose) continue;
      node->loose = false;
      if (node->watch.IsAlive()) Hang(node, 0);
    }
  }
  if (!dirty_.empty()) {
    // Deepest first, so that a node is measured after every child of it that changed; a
    // parent is marked as its children are measured.
    int32_t deepest = 0;
    for (Node* node : dirty_) {
      int32_t depth = 0;
      for (Node* up = node->parent; up && depth < kMaxHops; up = up->parent) ++depth;
      node->depth = depth;
      deepest = std::max(deepest, depth);
    }
    std::vector<std::vector<Node*>> levels(static_cast<size_t>(deepest) + 1);
    for (Node* node : dirty_) {
      if (!node->gone) levels[static_cast<size_t>(node->depth)].push_back(node);
    }
    dirty_.clear();
    for (size_t level = levels.size(); level-- > 0;) {
      for (Node* node : levels[level]) {
        if (node->gone || !node->dirty) continue;
        node->dirty = false;
        Recompute(node);
        if (Node* parent = node->parent; parent && !parent->dirty) {
          parent->dirty = true;
          levels[level - 1].push_back(parent);
        }
      }
    }
    // Marks made while measuring (none in a sound tree) wait for the next update.
    dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(), [](Node* n) { return n->gone; }),
                 dirty_.end());
  }
  for (Node* node : gone_) delete node;
  gone_.clear();
  return roots_.GetUnion();
}
