/*
 * Stores a directed graph as edge records under growing ids, with two multimaps that find those
 * ids by from-task and by to-task. Adding and removing keep these containers and the count of link
 * edges entering each task in step, so an edit that bypassed one of them would leave ids pointing
 * at nothing. With a journal set, an edit of edges also notes the tasks it concerns. The lookups,
 * the comparisons of two graphs and the path search only read this state.
 */
#include "planning/links/CLPDependencyGraph.h"

#include <algorithm>
#include <tuple>
#include <utility>

int32_t CLPDependencyGraph::FindEdge(CLPTask* from, CLPTask* to) const {
  if (from == nullptr || to == nullptr) return -1;
  // At most one edge joins a pair and it sits in both index ranges, so the walk may stop when
  // either range is exhausted: both are walked in step, which costs the shorter one (a fan's
  // hub or a phase with many children has a long range).
  auto out = fromIndex_.equal_range(from);
  auto in = toIndex_.equal_range(to);
  // With 1000 edges leaving from and 2 entering to, the loop ends after at most 2 steps.
  while (out.first != out.second && in.first != in.second) {
    if (edges_.at(out.first->second).to == to) return out.first->second;
    if (edges_.at(in.first->second).from == from) return in.first->second;
    ++out.first;
    ++in.first;
  }
  return -1;
}

bool CLPDependencyGraph::AddEdge(CLPTask* from, CLPTask* to, CLPLink* link) {
  if (from == nullptr || to == nullptr) return false;
  if (FindEdge(from, to) != -1) return false;
  const int32_t id = nextId_++;
  if (journal_) journal_->insert(journal_->end(), {from, to});
  edges_.emplace(id, CLPGraphItem{from, to, link});
  if (link) ++linkIn_[to];
  // The upper_bound hint places the new entry behind the task's existing ones, which is what keeps
  // the walks in insertion order.
  fromIndex_.emplace_hint(fromIndex_.upper_bound(from), from, id);
  toIndex_.emplace_hint(toIndex_.upper_bound(to), to, id);
  return true;
}

// Erasing by key would drop all the entries of the task, so the one with this id is looked up
// inside the key's range. An id that is not there changes nothing.
void CLPDependencyGraph::EraseEntry(Index& index, CLPTask* key, int32_t id) {
  auto range = index.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == id) {
      index.erase(it);
      return;
    }
  }
}

void CLPDependencyGraph::RemoveEdge(CLPTask* from, CLPTask* to) {
  const int32_t id = FindEdge(from, to);
  if (id == -1) return;
  if (journal_) journal_->insert(journal_->end(), {from, to});
  EraseEntry(fromIndex_, from, id);
  EraseEntry(toIndex_, to, id);
  Forget(id);
}

// Drops the edge record and its share in linkIn_, but leaves the index entries to the caller. The
// record is read before it is erased, because link and to decide which count goes down. An unknown
// id is ignored, which RemoveTask needs for an edge from a task to itself, since it passes that id
// twice.
void CLPDependencyGraph::Forget(int32_t id) {
  auto it = edges_.find(id);
  if (it == edges_.end()) return;
  if (it->second.link) {
    auto count = linkIn_.find(it->second.to);
    if (count != linkIn_.end() && --count->second <= 0) linkIn_.erase(count);
  }
  edges_.erase(it);
}

// The neighbours are copied out first: the erasures below invalidate the ranges, and Forget
// removes the records that name the other ends.
void CLPDependencyGraph::RemoveTask(CLPTask* task) {
  if (task == nullptr) return;
  std::vector<std::pair<int32_t, CLPTask*>> successors;
  std::vector<std::pair<int32_t, CLPTask*>> predecessors;
  auto out = fromIndex_.equal_range(task);
  for (auto it = out.first; it != out.second; ++it) {
    successors.emplace_back(it->second, edges_.at(it->second).to);
  }
  auto in = toIndex_.equal_range(task);
  for (auto it = in.first; it != in.second; ++it) {
    predecessors.emplace_back(it->second, edges_.at(it->second).from);
  }
  if (journal_) {
    journal_->push_back(task);
    for (const auto& [id, other] : successors) journal_->push_back(other);
    for (const auto& [id, other] : predecessors) journal_->push_back(other);
  }
  fromIndex_.erase(task);
  toIndex_.erase(task);
  for (const auto& [id, other] : successors) {
    if (other != task) EraseEntry(toIndex_, other, id);
    Forget(id);
  }
  for (const auto& [id, other] : predecessors) {
    if (other != task) EraseEntry(fromIndex_, other, id);
    Forget(id);
  }
}

void CLPDependencyGraph::Clear() {
  edges_.clear();
  linkIn_.clear();
  fromIndex_.clear();
  toIndex_.clear();
}

const CLPGraphItem* CLPDependencyGraph::GetEdge(int32_t id) const {
  auto it = edges_.find(id);
  return it == edges_.end() ? nullptr : &it->second;
}

std::vector<CLPGraphItem> CLPDependencyGraph::GetOutgoing(CLPTask* task) const {
  std::vector<CLPGraphItem> result;
  ForEachOutgoing(task, [&](const CLPGraphItem& e) { result.push_back(e); });
  return result;
}

std::vector<CLPGraphItem> CLPDependencyGraph::GetIncoming(CLPTask* task) const {
  std::vector<CLPGraphItem> result;
  ForEachIncoming(task, [&](const CLPGraphItem& e) { result.push_back(e); });
  return result;
}

bool CLPDependencyGraph::SameEdges(const CLPDependencyGraph& other) const {
  if (edges_.size() != other.edges_.size()) return false;
  return std::equal(
      edges_.begin(), edges_.end(), other.edges_.begin(), [](const auto& a, const auto& b) {
        return a.first == b.first && a.second.from == b.second.from && a.second.to == b.second.to;
      });
}

bool CLPDependencyGraph::SameShape(const CLPDependencyGraph& other) const {
  if (edges_.size() != other.edges_.size()) return false;
  auto shape = [](const EdgeMap& edges) {
    std::vector<std::tuple<CLPTask*, CLPTask*, CLPLink*>> v;
    v.reserve(edges.size());
    for (const auto& [id, e] : edges) v.emplace_back(e.from, e.to, e.link);
    // Sorting takes ids and insertion order out of the comparison. The order is that of the
    // pointers, so both graphs must refer to the same task and link objects.
    std::sort(v.begin(), v.end());
    return v;
  };
  return shape(edges_) == shape(other.edges_);
}

// Depth-first walk with its own stack, so a long chain does not deepen the call stack. When it
// fails, path again holds just what the caller passed in; when it succeeds, path also keeps the
// nodes down to where the walk stopped. The start node is not compared with target.
bool CLPDependencyGraph::FindPath(CLPTask* target, CLPTask* node, std::set<CLPTask*>& path) const {
  if (path.count(node) != 0) return true;
  // In a graph without cycles a node that once failed to reach the target fails again on any
  // other path, so remembering it keeps the walk linear instead of one visit per path.
  std::set<CLPTask*> dead;
  struct Frame {
    CLPTask* node;
    Index::const_iterator next;
    Index::const_iterator end;
  };
  std::vector<Frame> stack;
  auto push = [&](CLPTask* n) {
    path.insert(n);
    auto range = fromIndex_.equal_range(n);
    stack.push_back({n, range.first, range.second});
  };
  push(node);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.end) {
      path.erase(top.node);
      dead.insert(top.node);
      stack.pop_back();
      continue;
    }
    CLPTask* to = edges_.at(top.next->second).to;
    // The iterator moves on before push, which may reallocate the stack and leave top dangling.
    ++top.next;
    if (to == target || path.count(to) != 0) return true;
    if (dead.count(to) != 0) continue;
    push(to);
  }
  return false;
}
