#pragma once
// The ordered list of drawings that a drawing (its children), a layer and the draw manager hold.
// The list lives in the owner's undo snapshot, so undo restores containment and z-order.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "drawing/kernel/CSXDObject.h"
#include "drawing/zones/CSXDActiveZone.h"

class CSXDDrawing;

// The storage part of a snapshot: the children in z-order (first drawn first).
struct SXDStorageFields {
  SXDRefList<CSXDDrawing> children;
  bool Equals(const SXDStorageFields& other) const { return SXDSameIds(children, other.children); }

  SXDStorageFields() = default;
  // A copy shares the list and the look-up table with the fields it copies: those are the
  // snapshot that a step's first write leaves to the undo history. Every snapshot of one list
  // holds the same table (a large page's is megabytes): it stands for one of them at a time,
  // the one last searched, and a search in another first brings it over by the changes between
  // the two lists, which share their unchanged chunks (see CSXChunkedList::ForEachChange). So
  // neither a step nor its undo or redo makes a table again.
  SXDStorageFields(const SXDStorageFields& other) : children(other.children) { ShareIndex(other); }
  SXDStorageFields& operator=(const SXDStorageFields& other) {
    if (this != &other) {
      LeaveIndex();
      children = other.children;
      ShareIndex(other);
    }
    return *this;
  }
  ~SXDStorageFields() { LeaveIndex(); }

  // The position of a child, -1 for none. A long list, or one searched again and again (many
  // drawings made in one step), gets a look-up table; one or two searches of a short list keep
  // walking it, which costs less than a table. The table survives appends, erases, moves and
  // the changes between snapshots: a position it holds is brought up to date by replaying the
  // edits made since it was written (a few hundred at most, then the table is made again).
  int32_t Find(const CSXDDrawing* drawing) const;
  // Whether a look-up table answers Find now, without a walk of the list.
  bool IsIndexed() const;
  // Makes the look-up table now, for a caller about to ask a long list for places again and
  // again (none while a reference of the list is unbound).
  void MakeIndex() const {
    if (!IsIndexed()) BuildIndex();
  }
  // Called after a drawing was appended with children.emplace_back.
  void NoteAppended(const CSXDDrawing* drawing) const;
  // Called after the child at `at` was erased.
  void NoteErased(const CSXDDrawing* drawing, size_t at) const;
  // Called after the child at `from` was moved to `to` (erased, then inserted there).
  void NoteMoved(size_t from, size_t to) const;
  // Called after any other change of the list.
  void DropIndex() const;

 private:
  struct Entry {
    size_t position;
    size_t edits;  // how many logged edits the position already includes
  };
  // One list edit: a move from `from` to `to`, or (`to` is kNone) `removed` entries from `from`
  // on replaced by `added` others (an erase removes one and adds none).
  struct Edit {
    size_t from;
    size_t to;
    size_t removed;
    size_t added;
  };
  using Table = std::unordered_map<const CSXDDrawing*, Entry>;
  // The positions of a whole list in one block (open addressing): made in one pass without an
  // allocation per drawing, as a large page's first edit makes it.
  class FlatTable {
   public:
    explicit FlatTable(size_t count);
    // Keeps the first position of a drawing listed twice.
    void Add(const CSXDDrawing* drawing, size_t position);
    const size_t* Find(const CSXDDrawing* drawing) const;
    // Each position p becomes to[p] (kNone: the drawing went).
    void Renumber(const std::vector<size_t>& to);

   private:
    size_t SlotOf(const CSXDDrawing* drawing) const;
    std::vector<std::pair<const CSXDDrawing*, size_t>> slots_;
    size_t mask_ = 0;
    int shift_ = 60;  // the product's top bits pick the slot
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // Past this many edits since the table was made, making it again costs less than replaying.
  size_t EditLimit() const;
  void BuildIndex() const;
  // Brings the table over the erases logged since it was made, in one pass over it: a large
  // deletion erases thousands of drawings one by one, and making the table again at each
  // limit of edits cost most of it.
  void FoldErases() const;
  size_t Replay(size_t position, size_t fromEdit) const;
  // Made only for a list searched again and again, so that every other drawing's fields carry
  // one pointer for it. Shared by the snapshots of one list (see the copy).
  struct Index {
    // Positions of the list as it stood when the table was made (or its erases were folded
    // in). Null once the list it stood for changed past following: then it answers for no
    // snapshot.
    std::unique_ptr<FlatTable> table;
    size_t listed = 0;  // the size of that list
    // While every edit logged erased a drawing: the table's positions of those it lists.
    std::vector<bool> erased;
    bool erasesOnly = true;
    // Positions found or made since: appended drawings, the drawings a change between
    // snapshots brought in, and positions found again.
    Table recent;
    std::vector<Edit> edits;
    size_t indexed = 0;  // the list's size the table and edits stand for
    uint32_t holders = 1;
    // The fields whose list the positions stand for; null once those went, and `list` then
    // holds what their list was.
    const SXDStorageFields* owner = nullptr;
    SXDRefList<CSXDDrawing> list;
  };
  // The table brought over to this snapshot's list (see the copy); null when there is none or
  // it could not be (the fields then hold none).
  Index* Claim() const;
  void ShareIndex(const SXDStorageFields& other);
  // Lets go of the table; as its owner, leaves it what the list is.
  void LeaveIndex() const;
  // Every drawing's fields hold one word for both: the table, or (lowest bit set) how many
  // entries the walks since there was none passed, which tells when to make one.
  Index* GetIndex() const { return (state_ & 1) != 0 ? nullptr : reinterpret_cast<Index*>(state_); }
  size_t Walked() const { return (state_ & 1) != 0 ? state_ >> 1 : 0; }
  void SetIndex(Index* index) const;
  void SetWalked(size_t walked) const;
  mutable uintptr_t state_ = 1;
};

class CSXDDrawingStorage : public virtual RTTIObject {
  SX_DECLARE_RTTI(CSXDDrawingStorage)

 public:
  ~CSXDDrawingStorage() override = default;

  // The owner's current snapshot part, for writing; null while the owner is deleted.
  virtual SXDStorageFields* GetStorageState() const = 0;
  // The same part for reading, where the owner can give it without a private copy.
  virtual const SXDStorageFields* ReadStorageState() const { return GetStorageState(); }

  CSXDDrawing* FindChildByClass(const ClassID* record) const;
  virtual void SendToBack(CSXDDrawing* drawing);
  virtual void BringToFront(CSXDDrawing* drawing);
  virtual void MoveTo(CSXDDrawing* drawing, int32_t index);
  // Children from last to first.
  virtual void CollectInRect(SXDZoneList& out, const SXRectD& rect);
  virtual CSXDActiveZone* HitTest(const SXPointD& point);
  // The child list as references (ids in files).
  void SerializeChildren(CSXArch& ar, CSXObjectManager_RTTIObject& om);

  // The list of the current snapshot (empty while the owner is deleted).
  const SXDRefList<CSXDDrawing>& Children() const;
  int32_t GetCount() const { return static_cast<int32_t>(Children().size()); }
  bool IsEmpty() const { return Children().empty(); }
  // The index is taken as unsigned: null unless below the count.
  CSXDDrawing* GetAt(int32_t index) const;
  int32_t IndexOf(const CSXDDrawing* drawing) const;
  virtual void RemoveAll();
  virtual void Add(CSXDDrawing* drawing);
  virtual bool Remove(CSXDDrawing* drawing);
  virtual bool DeleteChild(CSXDDrawing* drawing);

 protected:
  // List edits of a plain storage: no parents, no subscriptions.
  bool ListAppend(CSXDDrawing* drawing);
  bool ListErase(const CSXDDrawing* drawing);
  void ListMove(int32_t from, int32_t to);
};
