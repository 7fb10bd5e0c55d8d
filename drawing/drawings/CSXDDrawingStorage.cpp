#include "drawing/drawings/CSXDDrawingStorage.h"

#include <cmath>

#include "drawing/drawings/CSXDDrawing.h"
#include "framework/io/CSXArch.h"

SX_IMPLEMENT_RTTI(CSXDDrawingStorage, RTTIObject)

const SXDRefList<CSXDDrawing>& CSXDDrawingStorage::Children() const {
  static const SXDRefList<CSXDDrawing> kEmpty;
  const SXDStorageFields* s = ReadStorageState();
  return s ? s->children : kEmpty;
}

CSXDDrawing* CSXDDrawingStorage::GetAt(int32_t index) const {
  const auto& list = Children();
  const auto i = static_cast<uint32_t>(index);
  return i < list.size() ? list[i].Get() : nullptr;
}

size_t SXDStorageFields::EditLimit() const {
  return static_cast<size_t>(64 + 2 * std::sqrt(static_cast<double>(children.size())));
}

int32_t SXDStorageFields::Find(const CSXDDrawing* drawing) const {
  if (!drawing) return -1;
  const size_t size = children.size();
  // A long list is worth a table from its first search: a walk that finds nothing (as every
  // drawing added asks) passes every entry, and making the table costs little more.
  constexpr size_t kLong = 2048;
  Index* index = Claim();
  if (!index && size >= kLong && Walked() == 0) {
    BuildIndex();
    index = GetIndex();
  }
  // An erase replays in a compare or two, while folding erases in renumbers the whole table: a
  // run of erases alone (a large subtree deleted) is folded a quarter as often as other edits
  // are made into a table again.
  const bool folds = index && index->indexed == size && index->owner == this && index->erasesOnly &&
                     index->recent.size() <= size / 2 + 64;
  if (folds && index->edits.size() > 4 * EditLimit()) FoldErases();
  if (index && index->indexed == size && !folds &&
      (index->edits.size() > EditLimit() || index->recent.size() > size / 2 + 64)) {
    BuildIndex();
    index = GetIndex();
  }
  if (index && index->indexed == size) {
    Table& recent = index->recent;
    auto mine = recent.find(drawing);
    const Entry* entry = nullptr;
    Entry listed{};
    if (mine != recent.end()) {
      entry = &mine->second;
    } else if (const size_t* at = index->table->Find(drawing)) {
      listed = Entry{*at, 0};
      entry = &listed;
    }
    if (!entry) return -1;
    const size_t at = Replay(entry->position, entry->edits);
    // Replayed past its erase: the drawing went, and only an append or a change between
    // snapshots (which note where they put it) brings it back.
    if (at == kNone) return -1;
    if (at < size && children[at].Get() == drawing) {
      // Only a position of this list's own is kept: one read from the table is replayed again
      // next time, so that a paint asking for hundreds does not fill the table of recent ones.
      if (entry != &listed) recent.insert_or_assign(drawing, Entry{at, index->edits.size()});
      return static_cast<int32_t>(at);
    }
  }
  if (index) DropIndex();
  int32_t found = -1;
  size_t i = 0;
  for (auto it = children.begin(); it != children.end(); ++it, ++i) {
    if (it->Get() == drawing) {
      found = static_cast<int32_t>(i);
      break;
    }
  }
  const size_t walked = Walked() + (found < 0 ? size : i + 1);
  SetWalked(walked);
  // After some walks of the whole list, a table is cheaper.
  constexpr size_t kSmall = 32;
  if (size >= kSmall && walked > 4 * size) BuildIndex();
  return found;
}

SXDStorageFields::Index* SXDStorageFields::Claim() const {
  Index* index = GetIndex();
  if (!index) return nullptr;
  if (!index->table) {
    SetWalked(0);
    return nullptr;
  }
  if (index->owner == this) return index;
  const SXDRefList<CSXDDrawing>& from = index->owner ? index->owner->children : index->list;
  // What this list changed from the one the table follows, as edits to replay; each drawing
  // placed anew is noted where it stands now.
  const size_t room = EditLimit() > index->edits.size() ? EditLimit() - index->edits.size() : 0;
  bool unbound = false;
  const bool followed =
      index->indexed == from.size() &&
      children.ForEachChange(
          from, room, [](const auto& a, const auto& b) { return a == b; },
          [&](size_t at, size_t removed, size_t added) {
            index->edits.push_back({at, kNone, removed, added});
            index->erasesOnly = false;
            for (size_t i = at; i < at + added; ++i) {
              if (const CSXDDrawing* child = children[i].Get()) {
                index->recent.insert_or_assign(child, Entry{i, index->edits.size()});
              } else {
                unbound = true;
              }
            }
          });
  if (followed && !unbound) {
    index->owner = this;
    index->indexed = children.size();
    index->list.clear();
    return index;
  }
  // Too far apart: the table is made again for this list, and the others follow it from here.
  index->owner = this;
  index->list.clear();
  BuildIndex();
  index = GetIndex();
  return index && index->table ? index : nullptr;
}

bool SXDStorageFields::IsIndexed() const {
  const Index* index = Claim();
  return index && index->indexed == children.size();
}

void SXDStorageFields::BuildIndex() const {
  // Not while references are still unbound (a list being read).
  auto table = std::make_unique<FlatTable>(children.size());
  size_t at = 0;
  for (auto it = children.begin(); it != children.end(); ++it, ++at) {
    const CSXDDrawing* child = it->Get();
    if (!child) {
      DropIndex();
      return;
    }
    table->Add(child, at);
  }
  Index* index = GetIndex();
  if (index && index->owner == this) {
    // Made again in place: the other snapshots of the list follow this one.
    index->table = std::move(table);
    index->recent = Table();
    index->edits = std::vector<Edit>();
    index->indexed = children.size();
    index->listed = children.size();
    index->erased = std::vector<bool>();
    index->erasesOnly = true;
    return;
  }
  auto* made = new Index;
  made->table = std::move(table);
  made->indexed = children.size();
  made->listed = children.size();
  made->owner = this;
  SetIndex(made);
}

SXDStorageFields::FlatTable::FlatTable(size_t count) {
  size_t capacity = 16;
  shift_ = 60;
  while (capacity < 2 * count) {
    capacity *= 2;
    --shift_;
  }
  slots_.assign(capacity, {nullptr, 0});
  mask_ = capacity - 1;
}

size_t SXDStorageFields::FlatTable::SlotOf(const CSXDDrawing* drawing) const {
  // Drawings are aligned heap blocks: the low bits say nothing, the multiply spreads the rest.
  const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(drawing));
  return static_cast<size_t>((bits >> 4) * 0x9E3779B97F4A7C15ULL >> shift_);
}

void SXDStorageFields::FlatTable::Add(const CSXDDrawing* drawing, size_t position) {
  for (size_t i = SlotOf(drawing);; i = (i + 1) & mask_) {
    auto& slot = slots_[i];
    if (slot.first == drawing) return;
    if (slot.first == nullptr) {
      slot = {drawing, position};
      return;
    }
  }
}

void SXDStorageFields::FlatTable::Renumber(const std::vector<size_t>& to) {
  for (auto& slot : slots_) {
    if (slot.first && slot.second != kNone) slot.second = to[slot.second];
  }
}

void SXDStorageFields::FoldErases() const {
  Index* index = GetIndex();
  // The drawings the table lists keep their order and stand before every one appended since.
  // The new places are written into room kept from the fold before: a large deletion folds a
  // page's list tens of times, and fresh room as long as the list each time (megabytes the
  // system clears page by page) cost more than the renumbering itself.
  thread_local std::vector<size_t> to;
  to.assign(index->listed, kNone);
  size_t next = 0;
  for (size_t p = 0; p < index->listed; ++p) {
    if (p >= index->erased.size() || !index->erased[p]) to[p] = next++;
  }
  index->table->Renumber(to);
  // Room for a list far shorter than the one folded last goes back.
  if (to.capacity() > 4 * index->listed + 4096) std::vector<size_t>().swap(to);
  for (auto it = index->recent.begin(); it != index->recent.end();) {
    const size_t at = Replay(it->second.position, it->second.edits);
    if (at == kNone) {
      it = index->recent.erase(it);
    } else {
      it->second = Entry{at, 0};
      ++it;
    }
  }
  index->listed = next;
  index->erased = std::vector<bool>();
  index->edits.clear();
}

const size_t* SXDStorageFields::FlatTable::Find(const CSXDDrawing* drawing) const {
  for (size_t i = SlotOf(drawing);; i = (i + 1) & mask_) {
    const auto& slot = slots_[i];
    if (slot.first == drawing) return &slot.second;
    if (slot.first == nullptr) return nullptr;
  }
}

void SXDStorageFields::SetIndex(Index* index) const {
  static_assert(alignof(Index) > 1, "the lowest bit tells a table from a count");
  LeaveIndex();
  state_ = index ? reinterpret_cast<uintptr_t>(index) : 1;
}

void SXDStorageFields::SetWalked(size_t walked) const {
  LeaveIndex();
  state_ = walked << 1 | 1;
}

void SXDStorageFields::ShareIndex(const SXDStorageFields& other) {
  Index* theirs = other.GetIndex();
  if (!theirs || !theirs->table) {
    state_ = 1;
    return;
  }
  ++theirs->holders;
  // The copy is the one a step goes on to write, and its list is the other's now.
  if (theirs->owner == &other) theirs->owner = this;
  state_ = reinterpret_cast<uintptr_t>(theirs);
}

void SXDStorageFields::LeaveIndex() const {
  Index* index = GetIndex();
  state_ = 1;
  if (!index) return;
  if (--index->holders == 0) {
    delete index;
    return;
  }
  if (index->owner == this) {
    index->owner = nullptr;
    index->list = children;
  }
}

size_t SXDStorageFields::Replay(size_t position, size_t fromEdit) const {
  size_t p = position;
  const Index* index = GetIndex();
  const std::vector<Edit>& edits = index->edits;
  if (index->erasesOnly) {
    // Each edit erased one entry: a loop without branches to mispredict, as a large deletion
    // replays thousands of them for every drawing it looks up.
    for (size_t k = fromEdit; k < edits.size(); ++k) {
      const size_t at = edits[k].from;
      if (p == at) return kNone;
      p -= static_cast<size_t>(p > at);
    }
    return p;
  }
  for (size_t k = fromEdit; k < edits.size() && p != kNone; ++k) {
    const Edit& e = edits[k];
    if (e.to == kNone) {
      if (p >= e.from + e.removed)
        p = p - e.removed + e.added;
      else if (p >= e.from)
        p = kNone;
    } else if (p == e.from) {
      p = e.to;
    } else if (e.from < e.to) {
      if (p > e.from && p <= e.to) --p;
    } else if (p >= e.to && p < e.from) {
      ++p;
    }
  }
  return p;
}

void SXDStorageFields::NoteAppended(const CSXDDrawing* drawing) const {
  Index* index = GetIndex();
  if (!index) return;
  if (index->owner != this || !index->table || index->indexed + 1 != children.size() || !drawing) {
    DropIndex();
    return;
  }
  index->recent.insert_or_assign(drawing, Entry{index->indexed, index->edits.size()});
  ++index->indexed;
}

void SXDStorageFields::NoteErased(const CSXDDrawing* drawing, size_t at) const {
  Index* index = GetIndex();
  if (!index) return;
  if (index->owner != this || !index->table || index->indexed != children.size() + 1 || !drawing) {
    DropIndex();
    return;
  }
  // The table keeps its entry: replayed past this edit, it answers that the drawing went.
  if (index->erasesOnly) {
    // One appended since goes from after every drawing the table lists: their places hold.
    const size_t* listed = index->table->Find(drawing);
    const bool appended = index->recent.count(drawing) != 0;
    if (listed && *listed != kNone && *listed < index->listed &&
        (index->erased.size() <= *listed || !index->erased[*listed])) {
      if (appended) {
        index->erasesOnly = false;
      } else {
        if (index->erased.size() < index->listed) index->erased.resize(index->listed);
        index->erased[*listed] = true;
      }
    } else if (!appended) {
      index->erasesOnly = false;
    }
  }
  index->recent.erase(drawing);
  --index->indexed;
  index->edits.push_back({at, kNone, 1, 0});
}

void SXDStorageFields::NoteMoved(size_t from, size_t to) const {
  Index* index = GetIndex();
  if (!index) return;
  if (index->owner != this || !index->table || index->indexed != children.size()) {
    DropIndex();
    return;
  }
  index->erasesOnly = false;
  index->edits.push_back({from, to, 0, 0});
}

void SXDStorageFields::DropIndex() const {
  Index* index = GetIndex();
  if (index && index->owner == this) {
    // The list changed in a way the table cannot follow: it answers for no snapshot any more,
    // and its memory goes now rather than with the last snapshot holding it.
    index->table.reset();
    index->recent = Table();
    index->edits = std::vector<Edit>();
    index->owner = nullptr;
  }
  SetWalked(0);
}

int32_t CSXDDrawingStorage::IndexOf(const CSXDDrawing* drawing) const {
  const SXDStorageFields* s = ReadStorageState();
  return s ? s->Find(drawing) : -1;
}

CSXDDrawing* CSXDDrawingStorage::FindChildByClass(const ClassID* record) const {
  for (const auto& ref : Children()) {
    if (ref.Get() && ref->GetClassID() == record) return ref.Get();
  }
  return nullptr;
}

bool CSXDDrawingStorage::ListAppend(CSXDDrawing* drawing) {
  SXDStorageFields* s = GetStorageState();
  if (!s || !drawing || IndexOf(drawing) >= 0) return false;
  s->children.emplace_back(drawing);
  s->NoteAppended(drawing);
  return true;
}

bool CSXDDrawingStorage::ListErase(const CSXDDrawing* drawing) {
  SXDStorageFields* s = GetStorageState();
  const int32_t i = IndexOf(drawing);
  if (!s || i < 0) return false;
  s->children.erase(static_cast<size_t>(i));
  s->NoteErased(drawing, static_cast<size_t>(i));
  return true;
}

void CSXDDrawingStorage::ListMove(int32_t from, int32_t to) {
  SXDStorageFields* s = GetStorageState();
  if (!s || from == to) return;
  const SXDRef<CSXDDrawing> ref = s->children[static_cast<size_t>(from)];
  s->children.erase(static_cast<size_t>(from));
  s->children.insert(static_cast<size_t>(to), ref);
  s->NoteMoved(static_cast<size_t>(from), static_cast<size_t>(to));
}

void CSXDDrawingStorage::SendToBack(CSXDDrawing* drawing) {
  const int32_t i = IndexOf(drawing);
  if (i > 0) ListMove(i, 0);
}

void CSXDDrawingStorage::BringToFront(CSXDDrawing* drawing) {
  const int32_t i = IndexOf(drawing);
  if (i >= 0 && i + 1 < GetCount()) ListMove(i, GetCount() - 1);
}

void CSXDDrawingStorage::MoveTo(CSXDDrawing* drawing, int32_t index) {
  const int32_t i = IndexOf(drawing);
  if (index < 0 || index >= GetCount() || i < 0 || i == index) return;
  ListMove(i, index);
}

void CSXDDrawingStorage::CollectInRect(SXDZoneList& out, const SXRectD& rect) {
  const SXDRefList<CSXDDrawing> list = Children();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->Get()) it->Get()->CollectInRect(out, rect);
  }
}

CSXDActiveZone* CSXDDrawingStorage::HitTest(const SXPointD& point) {
  const SXDRefList<CSXDDrawing> list = Children();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!it->Get()) continue;
    if (CSXDActiveZone* hit = it->Get()->HitTest(point)) return hit;
  }
  return nullptr;
}

void CSXDDrawingStorage::SerializeChildren(CSXArch& ar, CSXObjectManager_RTTIObject& om) {
  SXDStorageFields* s = GetStorageState();
  if (!s) {
    ar.SetError();
    return;
  }
  if (ar.IsStoring()) {
    om.WriteObjectRefVector(ar, s->children);
  } else {
    om.ReadObjectRefVector(ar, s->children);
    s->DropIndex();
  }
}

void CSXDDrawingStorage::RemoveAll() {
  if (SXDStorageFields* s = GetStorageState()) {
    s->children.clear();
    s->DropIndex();
  }
}

void CSXDDrawingStorage::Add(CSXDDrawing* drawing) {
  ListAppend(drawing);
}

bool CSXDDrawingStorage::Remove(CSXDDrawing* drawing) {
  return ListErase(drawing);
}

bool CSXDDrawingStorage::DeleteChild(CSXDDrawing* drawing) {
  return Remove(drawing);
}
