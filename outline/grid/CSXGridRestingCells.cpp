#include "outline/grid/CSXGridRestingCells.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/core/SXDouble.h"
#include "framework/io/CSXArch.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {
// Made once and never freed: references are checked against it during every load.
CSXGridControlCell* CellExemplar() {
  static CSXGridControlCell* const kCell = new CSXGridControlCell(nullptr);
  return kCell;
}

// Texts met lately mostly differ at their ends (numbered topics), if their lengths are equal.
bool SameText(SXStringView a, SXStringView b) {
  return a.size() == b.size() &&
         (a.empty() || (a.back() == b.back() &&
                        std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0));
}

// Only the cells of plain rows: a header row's cells show their columns' captions.
CSXGridControlRow* PlainRow(CSXGridObjectBase* object) {
  if (!object || object->GetClassID() != &CSXGridControlRow::classID) return nullptr;
  return static_cast<CSXGridControlRow*>(object);
}
}  // namespace

const CSXGridRestingCells::SRecord* CSXGridRestingCells::Find(int32_t id) const {
  if (records_.empty() || id < records_.front().id || id > records_.back().id) return nullptr;
  auto found = [&](size_t at) {
    lastFound_ = at;
    return records_[at].value != kGone ? &records_[at] : nullptr;
  };
  for (size_t at = lastFound_; at < records_.size() && at <= lastFound_ + 1; ++at) {
    if (records_[at].id == id) return found(at);
  }
  // A load reserves the ids of a row's cells together, row after row, so the ids rise at a
  // nearly even step: the place the step gives is at or beside the record, and the search
  // only has to cover the gap between them.
  const size_t last = records_.size() - 1;
  const auto span = static_cast<uint64_t>(records_.back().id - records_.front().id);
  const auto offset = static_cast<uint64_t>(id - records_.front().id);
  size_t low = span == 0 ? 0 : static_cast<size_t>(offset * last / span);
  size_t high = low;
  size_t step = 1;
  while (low > 0 && records_[low].id >= id) {
    high = low;
    low = low > step ? low - step : 0;
    step *= 2;
  }
  while (high < last && records_[high].id < id) {
    low = high;
    high = std::min(last, high + step);
    step *= 2;
  }
  const auto begin = records_.begin();
  auto it = std::lower_bound(begin + static_cast<std::ptrdiff_t>(low),
                             begin + static_cast<std::ptrdiff_t>(high) + 1, id,
                             [](const SRecord& r, int32_t key) { return r.id < key; });
  if (it == records_.end() || it->id != id) return nullptr;
  return found(static_cast<size_t>(it - begin));
}

bool CSXGridRestingCells::ListsRunOnce(const CSXGridCellList& ids, size_t begin, size_t end) const {
  if (ids.size() != end - begin) return false;
  for (size_t i = begin; i < end; ++i) {
    // Rising ids are distinct: each is then listed exactly once.
    if (ids[i - begin] != records_[i].id || (i > begin && records_[i].id <= records_[i - 1].id))
      return false;
  }
  return true;
}

CSXGridRestingCells::SRecord* CSXGridRestingCells::Find(int32_t id) {
  return const_cast<SRecord*>(std::as_const(*this).Find(id));
}

CSXGridControlRow* CSXGridRestingCells::RowOf(const SRecord& record) const {
  return IsPending(record) ? nullptr : PlainRow(store_.FindObject(record.owner));
}

bool SXGridRestingValues::Equals(const SXGridRestingValues& o) const {
  return text == o.text && SXSameBits(extentWidth, o.extentWidth) &&
         SXSameBits(extentHeight, o.extentHeight) && flags == o.flags &&
         contentKind == o.contentKind && styleId == o.styleId;
}

SXGridCellFields SXGridRestingValues::Fields() const {
  SXGridCellFields fields;
  fields.flags = flags;
  fields.text = text;
  fields.extentWidth = extentWidth;
  fields.extentHeight = extentHeight;
  fields.contentKind = contentKind;
  fields.styleId = styleId;
  return fields;
}

SXString CSXGridRestingCells::TextOf(int32_t id) const {
  const SRecord* record = Find(id);
  return record ? SXString(Text(values_[record->value])) : SXString();
}

SXStringView CSXGridRestingCells::Text(const SValues& values) const {
  if (values.textLength == 0) return {};
  return {textPages_[values.textPage].get() + values.textAt, values.textLength};
}

bool CSXGridRestingCells::Same(const SValues& kept, const SXGridRestingValues& values) const {
  return SXSameBits(kept.extentWidth, values.extentWidth) &&
         SXSameBits(kept.extentHeight, values.extentHeight) && kept.flags == values.flags &&
         kept.contentKind == values.contentKind && kept.styleId == values.styleId &&
         SameText(Text(kept), values.text);
}

SXGridRestingValues CSXGridRestingCells::Unpacked(uint32_t index) const {
  const SValues& kept = values_[index];
  SXGridRestingValues values;
  values.text = SXString(Text(kept));
  values.extentWidth = kept.extentWidth;
  values.extentHeight = kept.extentHeight;
  values.flags = kept.flags;
  values.contentKind = kept.contentKind;
  values.styleId = kept.styleId;
  return values;
}

uint32_t CSXGridRestingCells::ValueIndex(const SXGridRestingValues& values, size_t column) {
  SMet* above = column < kColumns ? &byColumn_[column] : nullptr;
  if (above && columnMet_[column] && Same(above->values, values)) return above->index;
  const SMet* met = nullptr;
  // The cells of one row are read one after the other, one per column.
  for (size_t i = 0; i < recentCount_ && !met; ++i) {
    if (Same(recent_[i].values, values)) met = &recent_[i];
  }
  SMet added;
  if (!met) {
    SValues& kept = added.values;
    kept.extentWidth = values.extentWidth;
    kept.extentHeight = values.extentHeight;
    kept.flags = values.flags;
    kept.contentKind = values.contentKind;
    kept.styleId = values.styleId;
    if (const size_t length = values.text.size()) {
      // Pages of 32K characters; a longer text takes a page of its own size.
      constexpr size_t kPage = size_t{1} << 15;
      if (textPages_.empty() || pageSize_ - pageUsed_ < length) {
        pageSize_ = std::max(kPage, length);
        textPages_.push_back(std::make_unique_for_overwrite<char16_t[]>(pageSize_));
        pageUsed_ = 0;
      }
      std::copy(values.text.begin(), values.text.end(), textPages_.back().get() + pageUsed_);
      kept.textPage = static_cast<uint32_t>(textPages_.size() - 1);
      kept.textAt = static_cast<uint32_t>(pageUsed_);
      kept.textLength = static_cast<uint32_t>(length);
      pageUsed_ += length;
    }
    added.index = static_cast<uint32_t>(values_.size());
    values_.push_back(kept);
    if (recentCount_ < kRecent) {
      recent_[recentCount_++] = added;
    } else {
      recent_[nextRecent_] = added;
      nextRecent_ = (nextRecent_ + 1) % kRecent;
    }
    met = &added;
  }
  if (above) {
    *above = *met;
    columnMet_[column] = true;
  }
  return met->index;
}

bool CSXGridRestingCells::KeepsAtRest(const ClassID* classId) const {
  if (classId != &CSXGridControlCell::classID) return false;
  // Only a load that starts the history (a document's open): a cell made after a load that
  // can be undone would miss from the load's step.
  CSXGridContextBase* context = store_.GetContext();
  CSXStateUndoManager* undo = context ? context->GetUndoManager() : nullptr;
  return undo && undo->IsStepBaseline();
}

bool CSXGridRestingCells::ReadResting(CSXArch& ar, const ClassID* classId, int32_t storedId,
                                      int32_t id) {
  (void)classId;
  (void)storedId;
  // The record as the cell reads it (CSXGridControlCell::Serialize).
  const int32_t owner = ar.ReadObjectRef();
  SXGridRestingValues fields;
  ar.ReadUInt32(fields.flags);
  ar.ReadWString(fields.text);
  ar.ReadDouble(fields.extentWidth);
  ar.ReadDouble(fields.extentHeight);
  const int32_t version = store_.GetStoredKernelVersion();
  if (version >= 0 && version < 2) {
    int32_t dropped = 0;
    ar.ReadLong(dropped);
  }
  ar.ReadLong(fields.contentKind);
  ar.ReadLong(fields.styleId);
  const int32_t ownStyle = ar.ReadObjectRef();
  // A row's cells are stored one after the other, in column order.
  if (owner != readOwner_) {
    readOwner_ = owner;
    readColumn_ = 0;
  } else {
    ++readColumn_;
  }
  // A cell with a style of its own is made: the style's reference is bound with the load's.
  if (ar.HasError() || ownStyle != -1) return false;
  records_.push_back({id, owner, ValueIndex(fields, readColumn_)});
  return true;
}

void CSXGridRestingCells::ExpectResting(size_t objects) {
  readOwner_ = -1;
  // Most objects of an outline are cells: room for all at once rather than grown by copies.
  records_.reserve(records_.size() + objects);
}

void CSXGridRestingCells::EndRestingLoad(CSXGridObjectManager& store, bool ok) {
  // The load's records stay pending (none is made) until each is placed.
  const size_t start = loadStart_;
  if (!ok) {
    for (size_t i = start; i < records_.size(); ++i) store.ForgetResting(records_[i].id, this);
    records_.resize(start);
    records_.shrink_to_fit();
    return;
  }
  const bool atRest = KeepsAtRest(&CSXGridControlCell::classID);
  std::vector<SRecord> made;
  size_t kept = start;
  // A row's records come one after the other: its row is looked up once for the run.
  for (size_t begin = start; begin < records_.size();) {
    const int32_t stored = records_[begin].owner;
    size_t end = begin + 1;
    while (end < records_.size() && records_[end].owner == stored) ++end;
    // The owner as the load binds references: an object read in this load.
    const int32_t owner = stored == -1 ? -1 : store.FindLoadedId(stored);
    CSXGridControlRow* row = atRest && owner >= 0 ? PlainRow(store.FindObject(owner)) : nullptr;
    const CSXGridCellList* ids = row && row->IsAlive() ? &row->GetCells() : nullptr;
    const bool listedInOrder = ids && ListsRunOnce(*ids, begin, end);
    for (size_t i = begin; i < end; ++i) {
      SRecord record = records_[i];
      record.owner = owner;
      // Kept when the row's list is all that names the cell, once: a made cell is bound in
      // every reference, a cell at rest only there.
      int32_t listed = 0;
      if (listedInOrder) {
        listed = 1;
      } else if (ids) {
        listed = static_cast<int32_t>(std::count(ids->begin(), ids->end(), record.id));
      }
      if (listed == 1 && store.CountRestingRefs(record.id) == 1) {
        records_[kept++] = record;
      } else {
        made.push_back(record);
      }
    }
    begin = end;
  }
  records_.resize(kept);
  // The room reserved for objects that were not cells kept at rest goes back.
  if (records_.capacity() - records_.size() > records_.size() / 8) records_.shrink_to_fit();
  loadStart_ = kept;
  // Made as the load would have made them, in its step; owners once all are made, since a
  // cell's owner may be another cell of the load.
  std::vector<std::pair<CSXGridControlCell*, const SRecord*>> cells;
  cells.reserve(made.size());
  for (const SRecord& record : made) {
    auto* cell = dynamic_cast<CSXGridControlCell*>(
        store.MakeReserved(&CSXGridControlCell::classID, record.id));
    if (cell) cells.emplace_back(cell, &record);
  }
  for (const auto& [cell, record] : cells) {
    CSXGridObjectBase* owner = record->owner >= 0 ? store.FindObject(record->owner) : nullptr;
    cell->TakeRestingValues(Unpacked(record->value).Fields(),
                            dynamic_cast<CSXGridControlObject*>(owner));
  }
}

void CSXGridRestingCells::ForgetLastLoad() {
  const size_t from = std::min(lastLoad_, records_.size());
  for (size_t i = from; i < records_.size(); ++i) {
    if (records_[i].value != kGone) store_.ForgetResting(records_[i].id, this);
  }
  records_.resize(from);
  loadStart_ = std::min(loadStart_, records_.size());
}

const ClassID* CSXGridRestingCells::GetRestingClass(int32_t id) const {
  return Find(id) ? &CSXGridControlCell::classID : nullptr;
}

bool CSXGridRestingCells::IsRestingAlive(int32_t id) const {
  const SRecord* record = Find(id);
  if (!record) return false;
  if (IsPending(*record)) return true;
  CSXGridControlRow* row = RowOf(*record);
  return row && row->IsAlive();
}

void CSXGridRestingCells::MarkAlive(CSXGridIdMarks& alive) const {
  // A row's records lie together: its row is looked up once for them.
  bool haveOwner = false;
  int32_t owner = -1;
  bool ownerAlive = false;
  for (const SRecord& record : records_) {
    if (record.value == kGone) continue;
    if (!IsPending(record) && (!haveOwner || record.owner != owner)) {
      haveOwner = true;
      owner = record.owner;
      CSXGridControlRow* row = RowOf(record);
      ownerAlive = row && row->IsAlive();
    }
    if (IsPending(record) || ownerAlive) alive.Mark(record.id);
  }
}

CSXGridObjectBase* CSXGridRestingCells::GetRestingExemplar(int32_t id) const {
  return Find(id) ? CellExemplar() : nullptr;
}

void CSXGridRestingCells::StoreResting(int32_t id, CSXArch& ar) const {
  const SRecord* record = Find(id);
  CSXGridControlRow* row = record ? RowOf(*record) : nullptr;
  if (!row) {
    ar.SetError();
    return;
  }
  // The bytes the made cell writes (CSXGridControlCell::Serialize), with no style of its own.
  const SValues& f = values_[record->value];
  ar.WriteLong(store_.GetStoredId(row, row->GetID()));
  ar.WriteUInt32(f.flags);
  ar.WriteWString(SXString(Text(f)));
  ar.WriteDouble(f.extentWidth);
  ar.WriteDouble(f.extentHeight);
  ar.WriteLong(f.contentKind);
  ar.WriteLong(f.styleId);
  ar.WriteLong(-1);
}

CSXGridObjectBase* CSXGridRestingCells::MakeResting(int32_t id) {
  SRecord* record = Find(id);
  // A record of the load under way is made only when the load has ended.
  if (!record || IsPending(*record)) return nullptr;
  CSXGridControlRow* row = RowOf(*record);
  if (!row || row->IsDeleted()) return nullptr;
  const uint32_t value = std::exchange(record->value, kGone);
  auto* cell =
      dynamic_cast<CSXGridControlCell*>(store_.MakeReserved(&CSXGridControlCell::classID, id));
  if (!cell) return nullptr;
  cell->TakeRestingValues(Unpacked(value).Fields(), row);
  // Made as it stood since the load: no step, unless the row is itself new in the open step
  // (its load), which then makes the cell as the load would have.
  CSXStateUndoManager* undo = store_.GetContext() ? store_.GetContext()->GetUndoManager() : nullptr;
  if (undo && !undo->IsNewInStep(row)) undo->SettleMadeObject(cell);
  row->AdoptMadeCell(*cell);
  return cell;
}
