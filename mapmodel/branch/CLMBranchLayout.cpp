// The layout operations of the branch manager: sorting children, arranging a whole map,
// moving single topics with their sub-trees, pushing siblings apart and placing new topics.

#include <cmath>
#include <limits>
#include <algorithm>
#include <utility>

#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/events/CLMEventManager.h"
#include "planning/core/LPKernel.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

// Far enough out that no sub-tree of a map reaches it.
constexpr double kFar = 1e15;
// The fewest topics a subtree keeps its measured extent for: a smaller one is walked again, which
// costs less than keeping an entry for every topic of a large map at its first edit.
constexpr size_t kKeptExtentTopics = 16;
// The farthest a move or an arrangement places a topic: far enough below the largest double
// that the sums the drawings make of places and sizes stay finite.
constexpr double kMaxPlace = 1e300;

bool Placeable(double x, double y) {
  return std::fabs(x) <= kMaxPlace && std::fabs(y) <= kMaxPlace;
}

double CentreX(CLMBranchPos* p) {
  return p->GetPosition().x + p->GetSize().width / 2;
}

// The children of pos as GetChildPos finds them, with the manager and the tree item looked up
// once for the whole list: layout walks visit every topic of a sub-tree.
template <class F>
void ForEachChild(const CLMBranchManager* m, CLMBranchPos* pos, F f) {
  CLPTreeItem* item = m ? pos->GetItem() : nullptr;
  if (!item) return;
  const int32_t n = item->GetChildCount();
  for (int32_t i = 0; i < n; ++i) {
    if (CLMBranchPos* child = m->FindPos(item->ChildItem(i))) f(child);
  }
}

std::vector<CLMBranchPos*> Children(CLMBranchPos* pos) {
  std::vector<CLMBranchPos*> out;
  ForEachChild(GetLMBranchManager(*pos), pos, [&](CLMBranchPos* child) { out.push_back(child); });
  return out;
}

// Visits pos and every descendant, parents before children, in tree order, each with where it
// stands, read from where its parent stands.
template <class F>
void PreOrder(CLMBranchPos* pos, F f) {
  const CLMBranchManager* m = GetLMBranchManager(*pos);
  std::vector<std::pair<CLMBranchPos*, SLMPoint>> stack{{pos, pos->GetPosition()}};
  while (!stack.empty()) {
    // Plain locals, not structured bindings: clang 14 cannot capture those in a lambda.
    CLMBranchPos* const p = stack.back().first;
    const SLMPoint at = stack.back().second;
    stack.pop_back();
    f(p, at);
    const size_t first = stack.size();
    ForEachChild(m, p, [&](CLMBranchPos* child) {
      stack.emplace_back(child, child->GetPositionUnder(p, at));
    });
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
  }
}

// While MeasureExtents walks a page, the positions of its manager by item id, which
// SubtreeExtent finds its topics' children in (no edit happens meanwhile).
struct SMeasuredPage {
  const CLMBranchManager* manager = nullptr;
  const std::vector<CLMBranchPos*>* byItem = nullptr;
};
thread_local SMeasuredPage t_measured;

}  // namespace

CLMBranchPos* CLMBranchManager::AnchorOf(CLMBranchPos* pos) const {
  CLMBranchPos* parent = pos ? pos->GetParentPos() : nullptr;
  return parent && parent->GetParentPos() ? parent : nullptr;
}

void CLMBranchManager::Anchor(CLMBranchPos* pos) {
  if (pos) AnchorTo(pos, AnchorOf(pos));
}

void CLMBranchManager::AnchorTo(CLMBranchPos* pos, CLMBranchPos* anchor) {
  const SLMBranchPosFields* cf = pos ? std::as_const(*pos).Fields() : nullptr;
  if (!cf) return;
  const int32_t id = anchor ? anchor->GetID() : -1;
  if (cf->anchor == id) return;
  if (CLMBranchPos* was = extents_.empty() ? nullptr : pos->GetAnchor()) ForgetExtent(was, true);
  const SLMPoint at = pos->GetPosition();
  SLMPoint base;
  if (anchor) base = anchor == buildParent_ ? buildParentAt_ : anchor->GetPosition();
  SLMBranchPosFields* f = pos->Fields();
  f->anchor = id;
  f->SetStored(at.x, at.y);
  f->SetBase(base.x, base.y);
  ForgetExtent(pos, false);
}

void CLMBranchManager::WritePosition(CLMBranchPos* pos, double x, double y) {
  if (StorePosition(pos, x, y)) ForgetExtent(pos, false);
}

bool CLMBranchManager::StorePosition(CLMBranchPos* pos, double x, double y) {
  if (!pos || !std::as_const(*pos).Fields()) return false;
  SLMPoint base;
  return StorePositionAgainst(pos, x, y, pos->GetAnchorPosition(base) ? &base : nullptr);
}

bool CLMBranchManager::StorePositionAgainst(CLMBranchPos* pos, double x, double y,
                                            const SLMPoint* anchorAt) {
  const SLMBranchPosFields* cf = pos ? std::as_const(*pos).Fields() : nullptr;
  if (!cf) return false;
  // Written against where the anchor stands now, so that it reads back as written.
  const SLMPoint base = anchorAt ? *anchorAt : SLMPoint{};
  const int32_t id = anchorAt ? cf->anchor : -1;
  if (cf->StoredX() == x && cf->StoredY() == y && cf->BaseX() == base.x && cf->BaseY() == base.y &&
      cf->anchor == id) {
    return false;
  }
  SLMBranchPosFields* f = pos->Fields();
  f->SetStored(x, y);
  f->SetBase(base.x, base.y);
  f->anchor = id;
  return true;
}

void CLMBranchManager::PlaceOnly(CLMBranchPos* pos, double x, double y) {
  if (!pos || !std::as_const(*pos).Fields()) return;
  const SLMPoint at = pos->GetPosition();
  std::vector<std::pair<CLMBranchPos*, SLMPoint>> kept;
  ForEachChild(this, pos, [&](CLMBranchPos* child) {
    if (child->GetAnchor() == pos) kept.emplace_back(child, child->GetPositionUnder(pos, at));
  });
  WritePosition(pos, x, y);
  for (const auto& [child, was] : kept) WritePosition(child, was.x, was.y);
}

CLMBranchPos* CLMBranchManager::GetCentralOf(CLMBranchPos* pos) const {
  CLPTreeItem* item = pos ? pos->GetItem() : nullptr;
  CLPProject* project = item ? item->GetProject() : nullptr;
  return project ? dynamic_cast<CLMBranchPos*>(GetRootBranchPos(project)) : nullptr;
}

void CLMBranchManager::SortChildren(CLMBranchPos* pos, int32_t code, bool backwards) {
  std::vector<CLMBranchPos*> children = Children(pos);
  const size_t n = children.size();
  if (n < 2) return;
  const SLMPoint p = pos->GetPosition();
  std::vector<SLMPoint> corners(n);
  std::vector<SXString> names;
  std::vector<double> values(n, 0);
  for (size_t i = 0; i < n; ++i) {
    corners[i] = children[i]->GetPosition();
    CLMBranch* branch = children[i]->GetBranchObject();
    CLPTask* task = branch ? branch->GetTaskObject() : nullptr;
    if (code == kSortAlphanumeric || code == kSortAlphabetic) {
      names.push_back(task ? LMToPlainText(task->GetName()) : SXString());
    } else if (code == kSortComplete) {
      values[i] = task ? task->GetComplete() : 0;
    } else if (code == kSortNumber) {
      const SLMBranchFields* f = branch ? branch->Fields() : nullptr;
      values[i] = f ? LMNumberSymbolValue(f->Rare().symbols.ToVector()) : -1;
    }
  }
  std::vector<size_t> order = LMStableOrder(n, [&](size_t a, size_t b) {
    switch (code) {
      case kSortAlphanumeric:
        return LMAlphanumericLess(names[a], names[b], backwards);
      case kSortAlphabetic:
        return LMAlphabeticLess(names[a], names[b], backwards);
      case kSortComplete:
      case kSortNumber:
        return backwards ? values[b] < values[a] : values[a] < values[b];
      default:
        return LMOrderingLess(code, corners[a], corners[b], p);
    }
  });
  for (size_t i = 0; i < n; ++i) {
    CLPTreeItem* item = children[order[i]]->GetItem();
    if (item && item->GetIndex() != static_cast<int32_t>(i)) {
      item->ChangeParent(item->GetParent(), static_cast<int32_t>(i));
    }
  }
}

void CLMBranchManager::SortSubtree(ILMBranchPos* topic, int32_t code, int32_t depth,
                                   bool backwards) {
  auto* pos = dynamic_cast<CLMBranchPos*>(topic);
  if (!pos || code < 0 || code > 9) return;
  LPChange bracket(*this);
  SortChildren(pos, code, backwards);
  if (depth != -1) {
    --depth;
    if (depth <= 0 && depth != -1) return;
  }
  const double px = pos->GetPosition().x;
  for (CLMBranchPos* child : Children(pos)) {
    if (code > 5) {
      SortSubtree(child, code, depth, backwards);
    } else {
      SortSubtree(child, px < child->GetPosition().x ? 0 : 2, depth, false);
    }
  }
}

void CLMBranchManager::ArrangeMap(ILMBranchPos* centralTopic, int32_t arrangement,
                                  int32_t ordering) {
  auto* m = dynamic_cast<CLMBranchPos*>(centralTopic);
  CLMBranch* mb = m ? m->GetBranchObject() : nullptr;
  if (!mb) return;
  LPChange bracket(*this);
  const SLMPoint corner = m->GetPosition();
  const SLMSize size = mb->GetSize();
  const double spacing = mb->GetDistanceBetweenSiblings();
  const double gap = mb->GetDistanceFromParent();

  // The sub-trees as layout nodes: node 0.. are the central topic's children. The topics are
  // listed first, each with its parent's node (-1: the central topic) and its children's run
  // in the list, so that the nodes are made at once.
  std::vector<CLMBranchPos*> topics = Children(m);
  const int32_t count = static_cast<int32_t>(topics.size());
  std::vector<int32_t> parents(topics.size(), -1);
  std::vector<std::pair<int32_t, int32_t>> runs;  // first child's node, how many
  runs.reserve(topics.size());
  for (size_t i = 0; i < topics.size(); ++i) {
    const auto first = static_cast<int32_t>(topics.size());
    if (topics[i]->AreSubBranchesVisible()) {
      ForEachChild(this, topics[i], [&](CLMBranchPos* child) {
        topics.push_back(child);
        parents.push_back(static_cast<int32_t>(i));
      });
    }
    runs.emplace_back(first, static_cast<int32_t>(topics.size()) - first);
  }
  std::vector<SLMLayoutNode> nodes(topics.size());
  for (size_t i = 0; i < topics.size(); ++i) {
    CLMBranchPos* t = topics[i];
    SLMLayoutNode& node = nodes[i];
    if (CLMBranch* b = t->GetBranchObject()) {
      const SLMBranchFields* f = b->Fields();
      node.width = f->Width();
      node.height = f->Height();
      node.gap = f->DistanceFromParent();
      node.spacing = f->DistanceBetweenSiblings();
    }
    node.expanded = t->AreSubBranchesVisible();
    const auto [first, children] = runs[i];
    node.children.resize(static_cast<size_t>(children));
    for (int32_t c = 0; c < children; ++c) node.children[static_cast<size_t>(c)] = first + c;
  }
  const std::vector<SLMSideCall> calls =
      LMArrangeCalls(arrangement, ordering, count, corner.y + size.height / 2, spacing / 2);
  std::vector<SLMLayoutOutput> outs(calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    const SLMSideCall& call = calls[i];
    // Room for every topic at once: a large map's lists would otherwise be copied as they grow.
    // Room not written costs no memory.
    outs[i].targets.reserve(topics.size());
    outs[i].sides.reserve(topics.size());
    LMLayoutSide(nodes, call.members, call.left, call.reverse, call.y0,
                 call.left ? corner.x : corner.x + size.width, spacing, gap, call.alignment,
                 outs[i]);
  }
  // Topics so large that their places run out of range (or overflow) leave the map as it was.
  for (const SLMLayoutOutput& out : outs) {
    for (const SLMLayoutTarget& t : out.targets) {
      if (!Placeable(t.point.x, t.point.y)) return;
    }
  }
  mb->SetSide(arrangement);
  for (const SLMLayoutOutput& out : outs) ApplyLayout(m, topics, parents, out);
}

void CLMBranchManager::ApplyLayout(CLMBranchPos* central, const std::vector<CLMBranchPos*>& nodes,
                                   const std::vector<int32_t>& parents,
                                   const SLMLayoutOutput& out) {
  CLMEventManager* ev = Events();
  // A parent laid out in the same pass is judged where it will stand, not where it stood:
  // children are applied before their parents. By node; NaN for a node this pass leaves.
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> targetX(nodes.size(), kNone);
  for (const SLMLayoutTarget& t : out.targets) targetX[static_cast<size_t>(t.node)] = t.point.x;
  // Where every topic stands, read down the tree (parents come first in the list) instead of up
  // each topic's anchors: a topic is applied before its ancestors, and the topics applied before
  // it are below it or beside it, so it still stands there when applied. A topic anchored
  // elsewhere than to its parent, or deeper than a read up its anchors follows, is read as it
  // stands.
  constexpr int32_t kReadDepth = 4000;
  struct SStanding {
    SLMPoint at;
    SLMPoint anchorAt;
    bool known = false;
    bool anchored = false;
    int32_t depth = 0;
  };
  const SLMPoint centralAt = central->GetPosition();
  std::vector<SStanding> standing(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int32_t parent = parents[i];
    const SStanding* up = parent >= 0 ? &standing[static_cast<size_t>(parent)] : nullptr;
    const CLMBranchPos* upPos = parent >= 0 ? nodes[static_cast<size_t>(parent)] : central;
    const SLMBranchPosFields* f = std::as_const(*nodes[i]).Fields();
    SStanding& own = standing[i];
    own.depth = up ? up->depth + 1 : 1;
    if (!f || own.depth > kReadDepth) continue;
    if (f->anchor < 0) {
      own.at = {f->StoredX(), f->StoredY()};
      own.known = true;
    } else if ((!up || up->known) && f->anchor == upPos->GetID()) {
      own.anchorAt = up ? up->at : centralAt;
      own.at = {f->StoredX() + (own.anchorAt.x - f->BaseX()),
                f->StoredY() + (own.anchorAt.y - f->BaseY())};
      own.known = own.anchored = true;
    }
  }
  const auto standsAt = [&](size_t i) {
    return standing[i].known ? standing[i].at : nodes[i]->GetPosition();
  };
  // Where each topic and its parent stood before anything moved: a topic changes side when it
  // stood on one side of its parent and ends on the other, wherever the parent goes.
  std::vector<double> oldX(nodes.size(), kNone);
  const double centralX = centralAt.x;
  for (const SLMLayoutTarget& t : out.targets) {
    const auto s = static_cast<size_t>(t.node);
    oldX[s] = standsAt(s).x;
    const int32_t parent = parents[s];
    if (parent >= 0 && std::isnan(oldX[static_cast<size_t>(parent)]))
      oldX[static_cast<size_t>(parent)] = standsAt(static_cast<size_t>(parent)).x;
  }
  for (const auto& [node, side] : out.sides) {
    if (CLMBranch* b = nodes[static_cast<size_t>(node)]->GetBranchObject()) b->TakeSide(side);
  }
  // Each node's children in the list, in tree order: a parent placed alone keeps them where they
  // stand, and they are read here rather than found again through the tree.
  std::vector<int32_t> childStart(nodes.size() + 1, 0);
  for (const int32_t parent : parents) {
    if (parent >= 0) ++childStart[static_cast<size_t>(parent) + 1];
  }
  for (size_t i = 0; i < nodes.size(); ++i) childStart[i + 1] += childStart[i];
  std::vector<int32_t> childList(static_cast<size_t>(childStart.back()));
  {
    std::vector<int32_t> next(childStart.begin(), childStart.end() - 1);
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (const int32_t parent = parents[i]; parent >= 0)
        childList[static_cast<size_t>(next[static_cast<size_t>(parent)]++)] =
            static_cast<int32_t>(i);
    }
  }
  // PlaceOnly, with where the topic and its anchor stand known; false when not all of its
  // children are in the list (a folded topic), and PlaceOnly finds them itself.
  std::vector<std::pair<CLMBranchPos*, SLMPoint>> kept;
  const auto placeAlone = [&](size_t node, SLMPoint to) {
    CLMBranchPos* s = nodes[node];
    const SStanding& own = standing[node];
    CLPTreeItem* item = s->GetItem();
    const auto first = static_cast<size_t>(childStart[node]);
    const auto end = static_cast<size_t>(childStart[node + 1]);
    if (!own.known || !item || static_cast<size_t>(item->GetChildCount()) != end - first)
      return false;
    const SLMPoint at = own.at;
    kept.clear();
    for (size_t c = first; c < end; ++c) {
      CLMBranchPos* child = nodes[static_cast<size_t>(childList[c])];
      const SLMBranchPosFields* f = std::as_const(*child).Fields();
      if (!f || f->anchor != s->GetID()) continue;
      kept.emplace_back(
          child, SLMPoint{f->StoredX() + (at.x - f->BaseX()), f->StoredY() + (at.y - f->BaseY())});
    }
    const SLMPoint* anchorAt = own.anchored ? &own.anchorAt : nullptr;
    if (StorePositionAgainst(s, to.x, to.y, anchorAt)) ForgetExtent(s, false);
    // Where it stands now, as a read up its anchors gives it.
    const SLMPoint now =
        anchorAt ? SLMPoint{to.x + (anchorAt->x - anchorAt->x), to.y + (anchorAt->y - anchorAt->y)}
                 : to;
    for (const auto& [child, was] : kept) {
      if (StorePositionAgainst(child, was.x, was.y, &now)) ForgetExtent(child, false);
    }
    return true;
  };
  for (const SLMLayoutTarget& t : out.targets) {
    const auto node = static_cast<size_t>(t.node);
    CLMBranchPos* s = nodes[node];
    const int32_t parent = parents[node];
    const SLMPoint old = standsAt(node);
    double px = centralX;
    double parentOld = centralX;
    if (parent >= 0) {
      const auto p = static_cast<size_t>(parent);
      px = std::isnan(targetX[p]) ? standsAt(p).x : targetX[p];
      parentOld = oldX[p];
    }
    const bool crossed = (oldX[node] < parentOld) != (t.point.x < px);
    if (crossed && ev) ev->RaiseBranchPosMirrorAttachedShapes(s, old.x, old.y, 1);
    if (t.block && standing[node].known) {
      // MoveBy, with where the topic and its anchor stand known.
      const double dx = t.point.x - old.x;
      const double dy = t.point.y - old.y;
      if (std::isfinite(dx) && std::isfinite(dy) && Placeable(old.x + dx, old.y + dy)) {
        if (ev) ev->RaiseBranchPosUpdatePos(s, old.x, old.y);
        const SStanding& own = standing[node];
        if (StorePositionAgainst(s, old.x + dx, old.y + dy, own.anchored ? &own.anchorAt : nullptr))
          ForgetExtent(s, false);
      }
      if (crossed) TurnOver(s, false);
    } else if (t.block) {
      MoveBy(s, t.point.x - old.x, t.point.y - old.y, false);
      if (crossed) TurnOver(s, false);
    } else {
      // Its children were laid out before it and stay where they were put.
      if (old == t.point) continue;
      if (ev) ev->RaiseBranchPosUpdatePos(s, old.x, old.y);
      if (!placeAlone(node, t.point)) PlaceOnly(s, t.point.x, t.point.y);
    }
  }
}

void CLMBranchManager::MoveBy(CLMBranchPos* pos, double dx, double dy, bool silent) {
  if (!pos || !std::as_const(*pos).Fields() || !std::isfinite(dx) || !std::isfinite(dy)) return;
  const SLMPoint old = pos->GetPosition();
  // A move too far leaves the topic where it is, so that a saved map always opens again.
  if (!Placeable(old.x + dx, old.y + dy)) return;
  if (CLMEventManager* ev = Events()) {
    if (!silent) {
      ev->RaiseBranchPosUpdatePos(pos, old.x, old.y);
    } else {
      // The root's move is told elsewhere; the subtrees below it are told here.
      ForEachChild(this, pos, [&](CLMBranchPos* child) {
        const SLMPoint at = child->GetPositionUnder(pos, old);
        ev->RaiseBranchPosUpdatePos(child, at.x, at.y);
      });
    }
  }
  WritePosition(pos, old.x + dx, old.y + dy);
}

void CLMBranchManager::MoveSubtreeTo(CLMBranchPos* pos, double x, double y, bool noArrange) {
  if (!pos || !std::isfinite(x) || !std::isfinite(y)) return;
  const SLMPoint old = pos->GetPosition();
  MoveBy(pos, x - old.x, y - old.y, false);
  if (!noArrange) ReorderAfterMove(pos);
}

void CLMBranchManager::SetPositionOnly(CLMBranchPos* pos, double x, double y) {
  if (!pos || !std::as_const(*pos).Fields() || !std::isfinite(x) || !std::isfinite(y)) return;
  LPChange bracket(*this);
  const SLMPoint old = pos->GetPosition();
  if (CLMEventManager* ev = Events()) ev->RaiseBranchPosUpdatePos(pos, old.x, old.y);
  PlaceOnly(pos, x, y);
}

void CLMBranchManager::MoveList(const std::vector<CLMBranchPos*>& list, double dx, double dy,
                                bool skipFirst, bool skipLast, bool placedOnly) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  LPChange bracket(*this);
  const size_t first = skipFirst ? 1 : 0;
  const size_t end = skipLast && !list.empty() ? list.size() - 1 : list.size();
  for (size_t i = first; i < end; ++i) {
    if (placedOnly && !list[i]->IsPlaced()) continue;
    MoveBy(list[i], dx, dy, false);
  }
}

void CLMBranchManager::Mirror(CLMBranchPos* pos, CLMBranchPos* reference) {
  if (!pos) return;
  if (!reference) reference = pos->GetParentPos();
  if (!reference) return;
  const double refX = reference->GetPosition().x;
  const double refW = reference->GetSize().width;
  CLMEventManager* ev = Events();
  // Every place is read before any is written: a written topic carries its sub-topics. Parents
  // come first, so that each topic is written against its parent's new place.
  std::vector<std::pair<CLMBranchPos*, SLMPoint>> subtree;
  PreOrder(pos, [&](CLMBranchPos* p, SLMPoint at) { subtree.emplace_back(p, at); });
  // Every topic keeps its row, so the kept extents (rows only) of the subtree and of the
  // subtrees holding it stay true: a handed-over main topic is not measured again.
  for (const auto& [p, at] : subtree) {
    if (ev) ev->RaiseBranchPosUpdatePos(p, at.x, at.y);
    StorePosition(p, LMMirrorX(at.x, p->GetSize().width, refX, refW), at.y);
  }
}

void CLMBranchManager::FlipSide(CLMBranchPos* pos) {
  if (!pos) return;
  std::vector<std::pair<CLMBranchPos*, SLMPoint>> subtree;
  PreOrder(pos, [&](CLMBranchPos* p, SLMPoint at) { subtree.emplace_back(p, at); });
  FlipSides(subtree);
}

void CLMBranchManager::FlipSides(const std::vector<std::pair<CLMBranchPos*, SLMPoint>>& subtree) {
  CLMEventManager* ev = Events();
  for (const auto& [p, at] : subtree) {
    if (CLMBranch* b = p->GetBranchObject()) {
      if (b->GetSide() == 2) {
        b->TakeSide(1);
      } else if (b->GetSide() == 1) {
        b->TakeSide(2);
      }
    }
    if (ev) ev->RaiseBranchPosMirrorAttachedShapes(p, at.x, at.y, 0);
  }
}

void CLMBranchManager::TurnOver(CLMBranchPos* pos, bool flip) {
  // Only what stands below pos is mirrored: a leaf not flipped stays as it is (a layout hands
  // thousands of leaves to the other side of their parents).
  if (CLPTreeItem* item = flip ? nullptr : pos->GetItem(); item && item->GetChildCount() == 0)
    return;
  // One walk for both passes: a main topic handed to the other side carries thousands of topics.
  // The passes stay apart, each over the whole subtree, so that the events come in the order
  // FlipSide and Mirror give them.
  std::vector<std::pair<CLMBranchPos*, SLMPoint>> subtree;
  PreOrder(pos, [&](CLMBranchPos* p, SLMPoint at) { subtree.emplace_back(p, at); });
  if (flip) FlipSides(subtree);
  const double refX = subtree.front().second.x;
  const double refW = pos->GetSize().width;
  CLMEventManager* ev = Events();
  for (size_t i = 1; i < subtree.size(); ++i) {
    const auto& [p, at] = subtree[i];
    if (ev) ev->RaiseBranchPosUpdatePos(p, at.x, at.y);
    StorePosition(p, LMMirrorX(at.x, p->GetSize().width, refX, refW), at.y);
  }
}

std::vector<CLMBranchPos*> CLMBranchManager::CollectChildren(CLMBranchPos* pos,
                                                             CLMBranchPos* excluded,
                                                             int32_t selector,
                                                             bool placedOnly) const {
  std::vector<CLMBranchPos*> out;
  if (!pos || !pos->AreSubBranchesVisible()) return out;
  const SLMPoint p = pos->GetPosition();
  for (CLMBranchPos* child : Children(pos)) {
    if (child == excluded || (placedOnly && !child->IsPlaced())) continue;
    const SLMPoint c = child->GetPositionUnder(pos, p);
    const bool take = selector == 0   ? c.x < p.x
                      : selector == 1 ? c.x >= p.x
                      : selector == 2 ? c.y < p.y
                                      : c.y >= p.y;
    if (take) out.push_back(child);
  }
  return out;
}

void CLMBranchManager::SubtreeExtent(CLMBranchPos* pos, double& top, double& bottom) const {
  if (!pos) return;
  const CLMBranchManager* m = GetLMBranchManager(*pos);
  if (!m) m = this;
  const std::vector<CLMBranchPos*>* byItem = t_measured.manager == m ? t_measured.byItem : nullptr;
  const auto findPos = [&](const CLPTreeItem* item) {
    const int32_t id = item ? item->GetID() : -1;
    return byItem && id >= 0 && static_cast<size_t>(id) < byItem->size()
               ? (*byItem)[static_cast<size_t>(id)]
               : m->FindPos(item);
  };
  m->DropExtentsAfterRewind();
  // A subtree is kept only where every topic in it stands against its parent: a move of its
  // root then carries all of it, and the kept rows shift with the root.
  struct Open {
    CLMBranchPos* pos;
    SLMPoint at;
    CLPTreeItem* item;
    int32_t next;
    int32_t count;
    double top;
    double bottom;
    bool whole;
    // The topics walked in the subtree, a kept one below counted as the least a kept one holds.
    size_t topics = 1;
  };
  auto kept = [&](CLMBranchPos* p, double y, double& t, double& b) {
    if (!m->keepExtents_) return false;
    auto it = m->extents_.find(p->GetID());
    if (it == m->extents_.end()) return false;
    t = it->second.top + (y - it->second.atY);
    b = it->second.bottom + (y - it->second.atY);
    return true;
  };
  auto open = [](CLMBranchPos* p, SLMPoint at) {
    CLPTreeItem* item = p->AreSubBranchesVisible() ? p->GetItem() : nullptr;
    return Open{
        p, at, item, 0, item ? item->GetChildCount() : 0, at.y, at.y + p->GetSize().height, true};
  };
  const SLMPoint rootAt = pos->GetPosition();
  double t = 0;
  double b = 0;
  if (kept(pos, rootAt.y, t, b)) {
    top = std::min(top, t);
    bottom = std::max(bottom, b);
    return;
  }
  std::vector<Open> path{open(pos, rootAt)};
  while (true) {
    Open& o = path.back();
    if (o.next < o.count) {
      CLMBranchPos* child = findPos(o.item->ChildItem(o.next++));
      if (!child || !child->IsPlaced()) continue;
      const SLMPoint at = child->GetPositionUnder(o.pos, o.at);
      const SLMBranchPosFields* cf = std::as_const(*child).Fields();
      if (!cf || cf->anchor != o.pos->GetID()) o.whole = false;
      if (kept(child, at.y, t, b)) {
        o.top = std::min(o.top, t);
        o.bottom = std::max(o.bottom, b);
        o.topics += kKeptExtentTopics;
      } else {
        path.push_back(open(child, at));
      }
      continue;
    }
    const Open done = o;
    path.pop_back();
    if (done.whole && m->keepExtents_ && done.topics >= kKeptExtentTopics) {
      m->extents_[done.pos->GetID()] = SKeptExtent{done.top, done.bottom, done.at.y};
    }
    if (path.empty()) {
      top = std::min(top, done.top);
      bottom = std::max(bottom, done.bottom);
      return;
    }
    Open& parent = path.back();
    parent.top = std::min(parent.top, done.top);
    parent.bottom = std::max(parent.bottom, done.bottom);
    parent.whole = parent.whole && done.whole;
    parent.topics += done.topics;
  }
}

void CLMBranchManager::MeasureExtents(ILMBranchPos* central) const {
  auto* pos = dynamic_cast<CLMBranchPos*>(central);
  if (!pos || !keepExtents_) return;
  // Every topic of the page is walked: one pass over the positions costs less than a search
  // for each.
  const std::vector<CLMBranchPos*> byItem = PositionsByItemId();
  const SMeasuredPage measuring{this, &byItem};
  const SMeasuredPage before = std::exchange(t_measured, measuring);
  ForEachChild(this, pos, [&](CLMBranchPos* child) {
    double top = kFar;
    double bottom = -kFar;
    if (child->IsPlaced()) SubtreeExtent(child, top, bottom);
  });
  t_measured = before;
}

void CLMBranchManager::DropExtentsAfterRewind() const {
  const CSXStateUndoManager* undo = GetOwner();
  const uint64_t rewinds = undo ? undo->GetRewindCount() : 0;
  if (rewinds == extentsRewind_) return;
  // One undo or redo since the extents were last in step, whose changes are known: only the
  // subtrees those touched are measured again. After a cancel, or more than one rewind, all.
  const SXStateUndoChanges* changes =
      undo && rewinds == extentsRewind_ + 1 ? undo->GetRewindChanges(rewinds) : nullptr;
  extentsRewind_ = rewinds;
  if (extents_.empty()) return;
  if (!changes) {
    extents_.clear();
    return;
  }
  for (const SXStateUndoChange& change : *changes) {
    const bool gone = change.kind == 3;
    if (auto* pos = SXCachedCast<CLMBranchPos>(change.object)) {
      // One that went away is no one's child now: the item it hung under changed as well.
      if (gone) {
        extents_.erase(pos->GetID());
      } else {
        EraseKeptFrom(pos, true);
      }
    } else if (gone) {
      // Its parent's item is in the list too.
    } else if (auto* item = SXCachedCast<CLPTreeItem>(change.object)) {
      EraseKeptFrom(FindPos(item), true);
    } else if (auto* branch = SXCachedCast<CLMBranch>(change.object)) {
      EraseBranchKept(branch);
    }
  }
}

void CLMBranchManager::EraseKeptFrom(CLMBranchPos* pos, bool itself) const {
  if (extents_.empty() || !pos) return;
  if (itself) extents_.erase(pos->GetID());
  // A kept subtree holds only kept subtrees but for those too small to be kept, which lie fewer
  // than kKeptExtentTopics levels below a large one: once the climb passed as many ancestors
  // not kept, one of them was large, and none above it is kept.
  size_t missed = 0;
  for (CLMBranchPos* p = pos->GetParentPos(); p && missed < kKeptExtentTopics;
       p = p->GetParentPos()) {
    missed = extents_.erase(p->GetID()) > 0 ? 0 : missed + 1;
  }
}

void CLMBranchManager::EraseBranchKept(CLMBranch* branch) const {
  CLPTask* task = branch ? branch->GetTaskObject() : nullptr;
  CLPTreeItem* item = task ? task->GetTreeItemOf() : nullptr;
  if (!item) return;
  EraseKeptFrom(FindPos(item), true);
  for (int32_t k = 0; k < item->GetPlacementCount(); ++k) {
    EraseKeptFrom(FindPos(item->PlacementItem(k)), true);
  }
}

void CLMBranchManager::ForgetExtent(CLMBranchPos* pos, bool itself) {
  DropExtentsAfterRewind();
  EraseKeptFrom(pos, itself);
}

void CLMBranchManager::ForgetBranchExtents(CLMBranch* branch) {
  if (extents_.empty() || !branch) return;
  DropExtentsAfterRewind();
  EraseBranchKept(branch);
}

void CLMBranchManager::SetKeepExtents(bool on) {
  keepExtents_ = on;
  extents_.clear();
}

void CLMBranchManager::ReorderAfterMove(CLMBranchPos* pos) {
  CLMBranchPos* parent = pos->GetParentPos();
  CLMBranchPos* target = pos->GetLevel() > 0 ? parent : pos;
  CLMBranch* parentBranch = parent ? parent->GetBranchObject() : nullptr;
  if (target) SortSubtree(target, parentBranch ? parentBranch->GetTopicOrdering() : 0, -1, false);
}

void CLMBranchManager::SetPosition(CLMBranchPos* pos, double x, double y, bool resolve, bool mark,
                                   bool noArrange, CLMBranchPos* reference, CLMBranchPos* parent,
                                   bool sideByCentral) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!pos || !std::as_const(*pos).Fields()) return;
  const SLMPoint now = pos->GetPosition();
  if (now.x == x && now.y == y) return;
  if (quickMove_ && pos->GetLevel() <= 0 && !resolve && !mark && !noArrange &&
      !pos->IsCentralTopic()) {
    PlaceOnly(pos, x, y);
    pos->Fields()->mark = false;
    return;
  }
  LPChange bracket(*this);
  const double oldCentre = CentreX(pos);
  MoveBy(pos, x - now.x, y - now.y, false);
  if (!parent) parent = pos->GetParentPos();
  if (!reference) reference = parent;
  CLMBranch* branch = pos->GetBranchObject();
  const int32_t side = branch ? branch->GetSide() : 0;
  bool crossed = false;
  bool flip = false;
  if (sideByCentral) {
    CLMBranchPos* central = GetCentralOf(pos);
    if (parent && central) {
      const bool right = CentreX(parent) > CentreX(central);
      if ((right && side == 2) || (!right && side == 1)) {
        flip = true;
        crossed = true;
      }
    }
  } else if (reference && parent) {
    const double newCentre = CentreX(pos);
    const bool rightwards = oldCentre <= CentreX(reference) && newCentre >= CentreX(parent);
    const bool leftwards = oldCentre >= CentreX(reference) && newCentre <= CentreX(parent);
    crossed = rightwards || leftwards;
    flip = (rightwards && side == 2) || (leftwards && side == 1);
  }
  if (crossed) TurnOver(pos, flip);
  pos->Fields()->mark = mark;
  if (resolve && !suspendOverlaps_) ResolveOverlaps(pos, noArrange, parent);
  if (!noArrange) ReorderAfterMove(pos);
}

void CLMBranchManager::ResolveOverlaps(ILMBranchPos* topic, bool noArrange) {
  ResolveOverlaps(dynamic_cast<CLMBranchPos*>(topic), noArrange, nullptr);
}

void CLMBranchManager::ResolveOverlaps(CLMBranchPos* pos, bool noArrange, CLMBranchPos* group,
                                       const double* orderCentre) {
  if (suspendOverlaps_) return;
  LPChange bracket(*this);
  for (; pos && pos->GetLevel() >= 1;
       pos = pos->GetParentPos(), group = nullptr, orderCentre = nullptr) {
    if (!group) group = pos->GetParentPos();
    if (!group) return;
    int32_t side = 0;
    GetSides(pos, &side, nullptr);
    const bool central = group->IsCentralTopic();
    struct Sibling {
      CLMBranchPos* pos;
      double top;
      double bottom;
      double Centre() const { return (top + bottom) / 2; }
    };
    std::vector<Sibling> siblings;
    for (CLMBranchPos* s : Children(group)) {
      if (s == pos || !s->IsPlaced()) continue;
      if (central) {
        int32_t h = 0;
        GetSides(s, &h, nullptr);
        if (h != side) continue;
      }
      Sibling entry{s, kFar, -kFar};
      SubtreeExtent(s, entry.top, entry.bottom);
      siblings.push_back(entry);
    }
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const Sibling& a, const Sibling& b) { return a.Centre() < b.Centre(); });
    double top = kFar;
    double bottom = -kFar;
    SubtreeExtent(pos, top, bottom);
    const double centre = orderCentre ? *orderCentre : (top + bottom) / 2;
    size_t k = 0;
    while (k < siblings.size() && siblings[k].Centre() < centre) ++k;
    CLMBranch* gb = group->GetBranchObject();
    const double d = gb ? gb->GetDistanceBetweenSiblings() : 0;
    for (size_t j = k; j-- > 0;) {
      const double limit = (j + 1 == k) ? top : siblings[j + 1].top;
      Sibling& s = siblings[j];
      if (s.bottom > limit - d) {
        const double delta = s.bottom - (limit - d);
        const SLMPoint at = s.pos->GetPosition();
        MoveSubtreeTo(s.pos, at.x, at.y - delta, noArrange);
        s.top -= delta;
        s.bottom -= delta;
      }
    }
    for (size_t j = k; j < siblings.size(); ++j) {
      const double limit = (j == k) ? bottom : siblings[j - 1].bottom;
      Sibling& s = siblings[j];
      if (s.top < limit + d) {
        const double delta = limit + d - s.top;
        const SLMPoint at = s.pos->GetPosition();
        MoveSubtreeTo(s.pos, at.x, at.y + delta, noArrange);
        s.top += delta;
        s.bottom += delta;
      }
    }
  }
}

void CLMBranchManager::AdjustForResize(ILMBranchPos* topic, const SLMSize* oldSize,
                                       const SLMSize* newSize) {
  auto* pos = dynamic_cast<CLMBranchPos*>(topic);
  CLMBranch* branch = pos ? pos->GetBranchObject() : nullptr;
  if (!branch || !oldSize || !newSize || suspendOverlaps_) return;
  if (oldSize->width != newSize->width) {
    const double growth = newSize->width - oldSize->width;
    const int32_t side = branch->GetSide();
    if (side == 2) {
      LPChange bracket(*this);
      MoveBy(pos, -growth, 0, false);
    } else if (side == 1) {
      LPChange bracket(*this);
      for (CLMBranchPos* child : Children(pos)) MoveBy(child, growth, 0, false);
    } else if (side == 0) {
      const SLMPoint at = pos->GetPosition();
      SetPositionOnly(pos, at.x - growth / 2, at.y);
      LPChange bracket(*this);
      for (CLMBranchPos* child : CollectChildren(pos, nullptr, 0, false)) {
        MoveBy(child, -growth / 2, 0, false);
      }
      for (CLMBranchPos* child : CollectChildren(pos, nullptr, 1, false)) {
        MoveBy(child, growth / 2, 0, false);
      }
    }
  }
  if (oldSize->height < newSize->height) {
    // The topic keeps its place among its siblings however far it grows: they are ordered
    // against the extent it had before, or a tall enough growth would push the sibling below it
    // up over it.
    const double at = pos->GetPosition().y;
    double top = at;
    double bottom = at + oldSize->height;
    if (pos->AreSubBranchesVisible())
      for (CLMBranchPos* child : Children(pos))
        if (child->IsPlaced()) SubtreeExtent(child, top, bottom);
    const double centre = (top + bottom) / 2;
    LPChange bracket(*this);
    ResolveOverlaps(pos, true, nullptr, &centre);
  }
}

void CLMBranchManager::PlaceBeside(CLMBranchPos* topic, CLMBranchPos* neighbour, bool below,
                                   bool adjacent, bool mark) {
  if (!topic || !neighbour) return;
  const SLMPoint n = neighbour->GetPosition();
  const SLMSize ns = neighbour->GetSize();
  const SLMSize ts = topic->GetSize();
  double x = n.x;
  CLMBranchPos* np = neighbour->GetParentPos();
  if (np && CentreX(neighbour) < CentreX(np)) x -= ts.width - ns.width;
  CLMBranchPos* parent = topic->GetParentPos();
  CLMBranch* pb = parent ? parent->GetBranchObject() : nullptr;
  const int32_t side = pb ? pb->GetSide() : 0;
  const double sp = pb ? pb->GetDistanceBetweenSiblings() : 0;
  double y = 0;
  if (below && adjacent) {
    y = side == 4 ? n.y + sp + ts.height + 1 : side == 3 ? n.y + 1 : n.y + (sp + ts.height) / 2 - 1;
  } else if (below) {
    double top = kFar;
    double bottom = -kFar;
    SubtreeExtent(neighbour, top, bottom);
    y = bottom + sp;
  } else if (adjacent) {
    y = side == 4   ? n.y - (sp + ts.height) + 1
        : side == 3 ? n.y - 1
                    : n.y - (sp + ts.height) / 2 + 1;
  } else {
    double top = kFar;
    double bottom = -kFar;
    SubtreeExtent(topic, top, bottom);
    y = n.y - sp - (bottom - topic->GetPosition().y);
  }
  SetPosition(topic, x, y, true, mark, true);
}

void CLMBranchManager::PlaceTopic(ILMBranchPos* topic, ILMBranchPos* reference,
                                  ILMBranchPos* parent) {
  if (suspendOverlaps_) return;
  PlaceTopicEx(dynamic_cast<CLMBranchPos*>(topic), nullptr, dynamic_cast<CLMBranchPos*>(parent),
               dynamic_cast<CLMBranchPos*>(reference), 1, 0);
}

void CLMBranchManager::PlaceTopicEx(CLMBranchPos* t, CLMBranchPos* s, CLMBranchPos* g,
                                    CLMBranchPos* reference, int32_t count, int32_t index) {
  if (!t || suspendOverlaps_) return;
  if (!g) g = t->GetParentPos();
  CLMBranch* gb = g ? g->GetBranchObject() : nullptr;
  if (!gb) return;
  LPChange bracket(*this);
  const int32_t side = gb->GetSide();
  const int32_t ordering = gb->GetTopicOrdering();
  const double sp = gb->GetDistanceBetweenSiblings();
  const double gap = gb->GetDistanceFromParent();
  const SLMSize gs = gb->GetSize();
  const SLMPoint gp = g->GetPosition();
  const SLMSize ts = t->GetSize();
  const std::vector<CLMBranchPos*> left = CollectChildren(g, t, 0, true);
  const std::vector<CLMBranchPos*> right = CollectChildren(g, t, 1, true);
  if (!s) {
    const int32_t at = g->GetChildCount() + index - count - 1;
    if (at >= 0) s = g->GetChildPos(at);
  }
  const bool central = g->IsCentralTopic();

  if (!central) {
    if (g->GetLevel() < 1 && s) {
      CLMBranch* sb = s->GetBranchObject();
      const SLMPoint sp2 = s->GetPosition();
      SetPosition(t, sp2.x, sp2.y + ts.height + (sb ? sb->GetDistanceFromParent() : 0), true, true,
                  true);
      return;
    }
    double x = 0;
    double y = 0;
    if (!s) {
      CLMBranchPos* gParent = g->GetParentPos();
      y = gp.y;
      x = (gParent && gp.x <= gParent->GetPosition().x) ? gp.x - ts.width - gap
                                                        : gp.x + gs.width + gap;
    } else {
      const SLMPoint at = s->GetPosition();
      const SLMSize ss = s->GetSize();
      x = CentreX(s) < gp.x + gs.width / 2 ? at.x + ss.width - ts.width : at.x;
      y = at.y + (ss.height + sp) / 2;
    }
    SetPosition(t, x, y, true, true, true, reference, g, true);
    return;
  }

  // Under the central topic: two columns, and the fuller side may hand a topic over.
  const double leftCol = gp.x - gap - ts.width;
  const double rightCol = gp.x + gs.width + gap;
  const double startY = side == kArrangeTop ? gp.y - sp - gs.height : gp.y + sp;
  const bool topBottom = side == kArrangeTop || side == kArrangeBottom;
  if (!s) {
    bool useRight = false;
    if (ordering == 0 || ordering == 1 || ordering == 4) {
      useRight = !(side == kArrangeLeft || (side == kArrangeTop && ordering == 1));
    } else {
      useRight = side == kArrangeRight || (side == kArrangeTop && ordering == 3);
    }
    SetPosition(t, useRight ? rightCol : leftCol, startY, true, true, true);
    return;
  }
  if (left.empty() && !right.empty() && side != kArrangeRight) {
    SetPosition(t, leftCol, startY, true, true, true);
    return;
  }
  if (right.empty() && side != kArrangeLeft) {
    SetPosition(t, rightCol, startY, true, true, true);
    return;
  }
  if (left.empty() && right.empty()) {
    SetPosition(t, leftCol, startY, true, true, true);
    return;
  }

  const SLMPoint sAt = s->GetPosition();
  if (sAt.x == gp.x) return;
  const bool sLeft = sAt.x < gp.x;
  const size_t nL = left.size();
  const size_t nR = right.size();
  const bool wrapAdjacent = !topBottom;
  auto wrap = [&](CLMBranchPos* a, CLMBranchPos* b, bool below) -> double {
    if (!a || !b || a == b) return -1;
    PlaceBeside(a, b, below, wrapAdjacent, false);
    return a->GetSize().height;
  };
  // Moves every placed child then on one side (0 left, 1 right) by dy.
  auto moveSide = [&](int32_t selector, double dy) {
    MoveList(CollectChildren(g, nullptr, selector, true), 0, dy, false, false, true);
  };
  auto halfStep = [&](double h) { return (h + sp) / 2; };
  const bool canLeft = side != kArrangeLeft;    // a topic may go over to the right
  const bool canRight = side != kArrangeRight;  // a topic may go over to the left
  CLMBranchPos* L0 = left.empty() ? nullptr : left.front();
  CLMBranchPos* Llast = left.empty() ? nullptr : left.back();
  CLMBranchPos* R0 = right.empty() ? nullptr : right.front();
  CLMBranchPos* Rlast = right.empty() ? nullptr : right.back();
  const bool defaultAdjacent = !topBottom;
  const double gy = gp.y;

  switch (ordering) {
    case 0:
      if (sLeft) {
        PlaceBeside(t, s, false, side == kArrangeTop ? nL < nR : true, true);
        if (nL >= nR && canLeft) {
          const double h = wrap(L0, Rlast, true);
          if (h >= 0 && side == kArrangeTop) moveSide(1, -(h + sp));
          if (h >= 0 && !topBottom) moveSide(0, halfStep(h));
        }
      } else {
        PlaceBeside(t, s, true, defaultAdjacent, true);
        if (side == kArrangeTop) moveSide(nL < nR ? 0 : 1, -(ts.height + sp));
        if (nL < nR && canRight) {
          const double h = wrap(Rlast, L0, true);
          if (h >= 0 && !topBottom) moveSide(1, halfStep(h));
        }
      }
      break;
    case 2:
      if (!sLeft) {
        PlaceBeside(t, s, false, side == kArrangeTop ? nR < nL : true, true);
        if (nR >= nL && canRight) {
          const double h = wrap(R0, Llast, true);
          if (h >= 0 && !topBottom) moveSide(1, halfStep(h));
        }
      } else {
        PlaceBeside(t, s, true, defaultAdjacent, true);
        if (nR < nL && canLeft) {
          const double h = wrap(Llast, R0, true);
          if (h >= 0 && !topBottom) moveSide(0, -halfStep(h));
        }
      }
      break;
    case 4:
    case 5: {
      const bool fewer = sLeft ? nR < nL : nL < nR;
      const bool adjacent = side == kArrangeTop ? true : side == kArrangeBottom ? fewer : true;
      PlaceBeside(t, s, true, adjacent, true);
      double h = -1;
      if (!sLeft && nL < nR && canRight) {
        h = ordering == 4 ? wrap(Rlast, L0, false) : wrap(R0, Llast, true);
        if (h >= 0 && !topBottom) moveSide(1, -halfStep(h));
      } else if (sLeft && nR < nL && canLeft) {
        h = ordering == 4 ? wrap(L0, Rlast, true) : wrap(Llast, R0, false);
        if (h >= 0 && !topBottom) moveSide(0, -halfStep(h));
      }
      break;
    }
    case 1:
    case 3: {
      // The last member met walking a group while the test holds.
      auto walk = [&](const std::vector<CLMBranchPos*>& group, bool backwards, bool above) {
        CLMBranchPos* visited = nullptr;
        for (size_t k = 0; k < group.size(); ++k) {
          CLMBranchPos* m = group[backwards ? group.size() - 1 - k : k];
          const double y = m->GetPosition().y;
          if (above ? !(y < gy) : !(y > gy)) break;
          visited = m;
        }
        return visited;
      };
      auto belowS = [&]() {
        if (sAt.y != gy) PlaceBeside(t, s, true, sAt.y < gy, true);
      };
      if (ordering == 1 && !sLeft) {
        if (nL < nR && canRight) wrap(walk(right, true, true), Llast, false);
        belowS();
      } else if (ordering == 1) {
        if (nR < nL && canLeft) {
          if (CLMBranchPos* v = walk(left, false, false); v && v != L0) {
            PlaceBeside(L0, v, true, false, false);
          }
        }
        PlaceBeside(t, s, false, true, true);
      } else if (sLeft) {
        belowS();
        if (nR < nL && canLeft) wrap(walk(left, true, true), Rlast, false);
      } else {
        PlaceBeside(t, s, false, true, true);
        if (nL < nR && canRight) {
          if (CLMBranchPos* v = walk(left, false, false); v && R0) {
            PlaceBeside(R0, v, true, false, false);
          }
        }
      }
      break;
    }
    default:
      break;
  }
}
