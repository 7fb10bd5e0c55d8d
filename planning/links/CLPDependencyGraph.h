#pragma once
// The precedence graph of the tasks: an edge from A to B says that B comes after A. Link edges
// come from the links (a link into a phase is spread over the phase's leaves); structure edges
// (without link) run from every task to the task of its parent item.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class CLPTask;
class CLPLink;

struct CLPGraphItem {
  CLPTask* from = nullptr;
  CLPTask* to = nullptr;
  CLPLink* link = nullptr;  // null for a structure edge
};

class CLPDependencyGraph {
 public:
  using EdgeMap = std::map<int32_t, CLPGraphItem>;
  // Entries of one task keep their insertion order.
  using Index = std::multimap<CLPTask*, int32_t>;

  CLPDependencyGraph() = default;
  // A copy keeps no journal; an assignment keeps the target's own.
  CLPDependencyGraph(const CLPDependencyGraph& other)
      : edges_(other.edges_),
        fromIndex_(other.fromIndex_),
        toIndex_(other.toIndex_),
        nextId_(other.nextId_),
        linkIn_(other.linkIn_) {}
  CLPDependencyGraph& operator=(const CLPDependencyGraph& other) {
    edges_ = other.edges_;
    fromIndex_ = other.fromIndex_;
    toIndex_ = other.toIndex_;
    nextId_ = other.nextId_;
    linkIn_ = other.linkIn_;
    return *this;
  }
  virtual ~CLPDependencyGraph() = default;

  // From now on both tasks of every added or removed edge (and a removed task itself) are
  // appended to the journal: the tasks whose schedule inputs changed. Clear records nothing.
  void SetJournal(std::vector<CLPTask*>* journal) { journal_ = journal; }

  // The id of the edge from -> to, -1 when there is none or a task is null.
  int32_t FindEdge(CLPTask* from, CLPTask* to) const;
  // The first edge of a pair keeps its link; false when the pair had an edge already.
  bool AddEdge(CLPTask* from, CLPTask* to, CLPLink* link);
  void RemoveEdge(CLPTask* from, CLPTask* to);
  // Removes every edge that leaves or enters the task.
  void RemoveTask(CLPTask* task);
  // Empties the graph; the next edge id keeps growing.
  void Clear();

  const EdgeMap& GetEdges() const { return edges_; }
  const CLPGraphItem* GetEdge(int32_t id) const;
  int32_t GetNextEdgeID() const { return nextId_; }
  bool HasOutgoing(CLPTask* task) const { return fromIndex_.find(task) != fromIndex_.end(); }
  bool HasIncoming(CLPTask* task) const { return toIndex_.find(task) != toIndex_.end(); }
  size_t GetEdgeCount() const { return edges_.size(); }
  // Whether an edge that carries a link enters the task.
  bool HasIncomingLink(CLPTask* task) const {
    auto it = linkIn_.find(task);
    return it != linkIn_.end() && it->second > 0;
  }

  // Calls f(const CLPGraphItem&) for the edges leaving (entering) the task, in insertion order.
  template <class F>
  void ForEachOutgoing(CLPTask* task, F f) const {
    auto range = fromIndex_.equal_range(task);
    for (auto it = range.first; it != range.second; ++it) f(edges_.at(it->second));
  }
  template <class F>
  void ForEachIncoming(CLPTask* task, F f) const {
    auto range = toIndex_.equal_range(task);
    for (auto it = range.first; it != range.second; ++it) f(edges_.at(it->second));
  }
  std::pair<Index::const_iterator, Index::const_iterator> GetOutgoingRange(CLPTask* task) const {
    return fromIndex_.equal_range(task);
  }
  std::pair<Index::const_iterator, Index::const_iterator> GetIncomingRange(CLPTask* task) const {
    return toIndex_.equal_range(task);
  }
  std::vector<CLPGraphItem> GetOutgoing(CLPTask* task) const;
  std::vector<CLPGraphItem> GetIncoming(CLPTask* task) const;

  // Same size and, at every position, the same id, from task and to task (links are not
  // compared): the equality of two snapshots.
  bool SameEdges(const CLPDependencyGraph& other) const;
  // The same edges (from, to, link) whatever their ids and order: what a rebuild must give.
  bool SameShape(const CLPDependencyGraph& other) const;

  // Whether `target` can be reached from `node` (or a node is met twice on one path), the
  // walk of the cycle check; `path` starts with the nodes that already count as on the path.
  // Nodes explored without success are remembered, so every node is expanded once.
  bool FindPath(CLPTask* target, CLPTask* node, std::set<CLPTask*>& path) const;

 private:
  static void EraseEntry(Index& index, CLPTask* key, int32_t id);
  void Forget(int32_t id);

  EdgeMap edges_;
  Index fromIndex_;
  Index toIndex_;
  int32_t nextId_ = 0;
  std::map<CLPTask*, int32_t> linkIn_;  // edges with a link entering each task
  std::vector<CLPTask*>* journal_ = nullptr;
};
