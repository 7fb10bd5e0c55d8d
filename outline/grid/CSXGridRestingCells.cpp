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

// Only the cells of plain rows: a header row's cells show their columns' captions.
CSXGridControlRow* PlainRow(CSXGridObjectBase* object) {
  if (!object || object->GetClassID() != &CSXGridControlRow::classID) return nullptr;
  return static_cast<CSXGridControlRow*>(object);
}
}  // namespace

CSXGridRestingCells::SAt CSXGridRestingCells::Find(int32_t id) const {
  if (runs_.empty() || id < runs_.front().firstId) return {};
  auto found = [&](size_t at) -> SAt {
    lastFound_ = at;
    const SRun& run = runs_[at];
    const int64_t cell = int64_t{id} - run.firstId;
    if (cell >= run.count || (run.gone >> cell & 1) != 0) return {};
    return {const_cast<SRun*>(&run), static_cast<uint32_t>(cell)};
  };
  const size_t last = runs_.size() - 1;
  for (size_t at = lastFound_; at <= last && at <= lastFound_ + 1; ++at) {
    if (runs_[at].firstId <= id && (at == last || runs_[at + 1].firstId > id)) return found(at);
  }
  // A load reserves the ids of a row's cells together, row after row, so the ids rise at a
  // nearly even step: the place the step gives is at or beside the run, and the search only
  // has to cover the gap between them.
  const auto span = static_cast<uint64_t>(runs_.back().firstId - runs_.front().firstId);
  const auto offset =
      static_cast<uint64_t>(std::min(id, runs_.back().firstId) - runs_.front().firstId);
  size_t low = span == 0 ? 0 : static_cast<size_t>(offset * last / span);
  size_t high = low;
  size_t step = 1;
  while (low > 0 && runs_[low].firstId > id) {
    high = low;
    low = low > step ? low - step : 0;
    step *= 2;
  }
  step = 1;
  while (high < last && runs_[high + 1].firstId <= id) {
    low = high + 1;
    high = std::min(last, high + step);
    step *= 2;
  }
  // runs_[low] starts at or below the id; the run after high above it.
  const auto begin = runs_.begin();
  auto it = std::upper_bound(begin + static_cast<std::ptrdiff_t>(low),
                             begin + static_cast<std::ptrdiff_t>(high) + 1, id,
                             [](int32_t key, const SRun& r) { return key < r.firstId; });
  return found(static_cast<size_t>(it - begin) - 1);
}

uint32_t CSXGridRestingCells::ValueOf(const SRun& run, uint32_t cell) const {
  if (cell == 0) return run.first;
  if (runOpen_ && &run == &runs_.back()) return openValues_[cell];
  return shapes_[run.rest + cell - 1];
}

void CSXGridRestingCells::AddCell(int32_t id, int32_t owner, uint32_t value) {
  if (runOpen_) {
    SRun& run = runs_.back();
    if (run.owner == owner && run.count < kRunMax &&
        int64_t{id} == int64_t{run.firstId} + run.count) {
      openValues_[run.count++] = value;
      return;
    }
    CloseRun();
  }
  SRun run;
  run.firstId = id;
  run.owner = owner;
  run.first = value;
  run.count = 1;
  runs_.push_back(run);
  runOpen_ = true;
}

void CSXGridRestingCells::CloseRun() {
  if (!runOpen_) return;
  runOpen_ = false;
  SRun& run = runs_.back();
  const uint32_t others = run.count - 1u;
  if (others == 0) return;
  const uint32_t* values = openValues_ + 1;
  for (const SShape& shape : recentShapes_) {
    if (shape.count == others && std::equal(values, values + others, shapes_.begin() + shape.at)) {
      run.rest = shape.at;
      return;
    }
  }
  run.rest = static_cast<uint32_t>(shapes_.size());
  shapes_.insert(shapes_.end(), values, values + others);
  recentShapes_[nextShape_] = {run.rest, others};
  nextShape_ = (nextShape_ + 1) % kRecentShapes;
}

bool CSXGridRestingCells::ListsRunsOnce(const CSXGridCellList& ids, size_t begin,
                                        size_t end) const {
  size_t at = 0;
  const size_t n = ids.size();
  for (size_t r = begin; r < end; ++r) {
    const SRun& run = runs_[r];
    // Rising ids are distinct: each is then listed exactly once. A run's ids rise.
    if (r > begin && run.firstId <= runs_[r - 1].firstId + runs_[r - 1].count - 1) return false;
    for (uint32_t cell = 0; cell < run.count; ++cell, ++at) {
      if (at >= n || ids[at] != run.firstId + static_cast<int32_t>(cell)) return false;
    }
  }
  return at == n;
}

CSXGridControlRow* CSXGridRestingCells::RowOf(const SRun& run) const {
  return IsPending(run) ? nullptr : PlainRow(store_.FindObject(run.owner));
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
  const SAt at = Find(id);
  return at.run ? Text(values_[ValueOf(*at.run, at.cell)]) : SXString();
}

bool CSXGridRestingCells::HoldsText(int32_t id, SXStringView text, bool& same) const {
  const SAt at = Find(id);
  same = at.run && SameText(values_[ValueOf(*at.run, at.cell)], text);
  return at.run != nullptr;
}

SXString CSXGridRestingCells::Text(const SValues& values) const {
  const size_t length = values.textLength & ~kWide;
  if (length == 0) return {};
  const uint8_t* at = textPages_[values.textAt >> kPageBits].get() + (values.textAt & (kPage - 1));
  SXString text(length, u'\0');
  if ((values.textLength & kWide) != 0) {
    std::memcpy(text.data(), at, length * sizeof(char16_t));
  } else {
    std::copy(at, at + length, text.begin());
  }
  return text;
}

bool CSXGridRestingCells::SameText(const SValues& kept, SXStringView text) const {
  const size_t length = kept.textLength & ~kWide;
  if (length != text.size()) return false;
  if (length == 0) return true;
  const uint8_t* at = textPages_[kept.textAt >> kPageBits].get() + (kept.textAt & (kPage - 1));
  if ((kept.textLength & kWide) != 0)
    return std::memcmp(at, text.data(), length * sizeof(char16_t)) == 0;
  // Texts met lately mostly differ at their ends (numbered topics): the last first.
  if (at[length - 1] != text.back()) return false;
  for (size_t i = 0; i < length; ++i) {
    if (at[i] != text[i]) return false;
  }
  return true;
}

bool CSXGridRestingCells::SameAttributes(const SAttributes& kept,
                                         const SXGridRestingValues& values) {
  return SXSameBits(kept.extentWidth, values.extentWidth) &&
         SXSameBits(kept.extentHeight, values.extentHeight) && kept.flags == values.flags &&
         kept.contentKind == values.contentKind && kept.styleId == values.styleId;
}

bool CSXGridRestingCells::Same(const SValues& kept, const SXGridRestingValues& values) const {
  return SameAttributes(attributes_[kept.attributes], values) && SameText(kept, values.text);
}

SXGridRestingValues CSXGridRestingCells::Unpacked(uint32_t index) const {
  const SValues& kept = values_[index];
  const SAttributes& a = attributes_[kept.attributes];
  SXGridRestingValues values;
  values.text = Text(kept);
  values.extentWidth = a.extentWidth;
  values.extentHeight = a.extentHeight;
  values.flags = a.flags;
  values.contentKind = a.contentKind;
  values.styleId = a.styleId;
  return values;
}

bool CSXGridRestingCells::AttributesIndex(const SXGridRestingValues& values, uint32_t& index) {
  if (!attributes_.empty() && SameAttributes(attributes_[lastAttributes_], values)) {
    index = lastAttributes_;
    return true;
  }
  // The values met lately name theirs.
  for (size_t i = 0; i < recentCount_; ++i) {
    const uint32_t at = recent_[i].values.attributes;
    if (SameAttributes(attributes_[at], values)) {
      index = lastAttributes_ = at;
      return true;
    }
  }
  if (attributes_.size() >= UINT32_MAX) return false;
  SAttributes& kept = attributes_.emplace_back();
  kept.extentWidth = values.extentWidth;
  kept.extentHeight = values.extentHeight;
  kept.flags = values.flags;
  kept.contentKind = values.contentKind;
  kept.styleId = values.styleId;
  index = lastAttributes_ = static_cast<uint32_t>(attributes_.size() - 1);
  return true;
}

bool CSXGridRestingCells::ValueIndex(const SXGridRestingValues& values, size_t column,
                                     uint32_t& index) {
  // Equal texts have equal prints: only a value of the same print can be the same.
  const SXStringView text = values.text;
  const uint32_t print = text.empty()
                             ? 0
                             : static_cast<uint32_t>(text.size()) ^ (uint32_t{text.back()} << 16) ^
                                   (uint32_t{text.front()} << 8);
  SMet* above = column < kColumns ? &byColumn_[column] : nullptr;
  if (above && columnMet_[column] && above->print == print && Same(above->values, values)) {
    index = above->index;
    return true;
  }
  const SMet* met = nullptr;
  // The cells of one row are read one after the other, one per column.
  for (size_t i = 0; i < recentCount_ && !met; ++i) {
    if (recent_[i].print == print && Same(recent_[i].values, values)) met = &recent_[i];
  }
  SMet added;
  added.print = print;
  if (!met) {
    const size_t length = values.text.size();
    const bool wide =
        std::any_of(values.text.begin(), values.text.end(), [](char16_t c) { return c > 0xFF; });
    const size_t bytes = wide ? length * sizeof(char16_t) : length;
    // A text needs a page of its own (not one more than the table can name), and the table a
    // place for another entry.
    const bool newPage = bytes > 0 && (textPages_.empty() || pageSize_ - pageUsed_ < bytes);
    if ((newPage && textPages_.size() >= kMaxPages) || length >= kWide ||
        values_.size() >= UINT32_MAX)
      return false;
    SValues& kept = added.values;
    if (!AttributesIndex(values, kept.attributes)) return false;
    if (bytes > 0) {
      // Pages of 32 KB; a longer text takes a page of its own size.
      if (newPage) {
        pageSize_ = std::max(kPage, bytes);
        textPages_.push_back(std::make_unique_for_overwrite<uint8_t[]>(pageSize_));
        pageUsed_ = 0;
      }
      uint8_t* to = textPages_.back().get() + pageUsed_;
      if (wide) {
        std::memcpy(to, values.text.data(), bytes);
      } else {
        std::transform(values.text.begin(), values.text.end(), to,
                       [](char16_t c) { return static_cast<uint8_t>(c); });
      }
      kept.textAt = static_cast<uint32_t>((textPages_.size() - 1) << kPageBits | pageUsed_);
      kept.textLength = static_cast<uint32_t>(length) | (wide ? kWide : 0);
      pageUsed_ += bytes;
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
  index = met->index;
  return true;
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
  uint32_t value = 0;
  if (!ValueIndex(fields, readColumn_, value)) return false;
  AddCell(id, owner, value);
  return true;
}

void CSXGridRestingCells::ExpectResting(size_t objects) {
  (void)objects;
  readOwner_ = -1;
  CloseRun();
}

void CSXGridRestingCells::EndRestingLoad(CSXGridObjectManager& store, bool ok) {
  CloseRun();
  // The load's runs stay pending (none is made) until each is placed.
  const size_t start = loadStart_;
  if (!ok) {
    for (size_t r = start; r < runs_.size(); ++r) {
      for (uint32_t cell = 0; cell < runs_[r].count; ++cell)
        store.ForgetResting(runs_[r].firstId + static_cast<int32_t>(cell), this);
    }
    runs_.resize(start);
    runs_.shrink_to_fit();
    return;
  }
  const bool atRest = KeepsAtRest(&CSXGridControlCell::classID);
  struct SMade {
    int32_t id;
    int32_t owner;
    uint32_t value;
  };
  std::vector<SMade> made;
  size_t kept = start;
  // A row's runs come one after the other: its row is looked up once for them.
  for (size_t begin = start; begin < runs_.size();) {
    const int32_t stored = runs_[begin].owner;
    size_t end = begin + 1;
    while (end < runs_.size() && runs_[end].owner == stored) ++end;
    // The owner as the load binds references: an object read in this load.
    const int32_t owner = stored == -1 ? -1 : store.FindLoadedId(stored);
    CSXGridControlRow* row = atRest && owner >= 0 ? PlainRow(store.FindObject(owner)) : nullptr;
    const CSXGridCellList* ids = row && row->IsAlive() ? &row->GetCells() : nullptr;
    const bool listedInOrder = ids && ListsRunsOnce(*ids, begin, end);
    for (size_t r = begin; r < end; ++r) {
      SRun run = runs_[r];
      run.owner = owner;
      for (uint32_t cell = 0; cell < run.count; ++cell) {
        const int32_t id = run.firstId + static_cast<int32_t>(cell);
        // Kept when the row's list is all that names the cell, once: a made cell is bound in
        // every reference, a cell at rest only there.
        int32_t listed = 0;
        if (listedInOrder) {
          listed = 1;
        } else if (ids) {
          listed = static_cast<int32_t>(std::count(ids->begin(), ids->end(), id));
        }
        if (listed != 1 || store.CountRestingRefs(id) != 1) {
          made.push_back({id, owner, ValueOf(runs_[r], cell)});
          run.gone = static_cast<uint16_t>(run.gone | 1u << cell);
        }
      }
      if (run.gone != (1u << run.count) - 1u) runs_[kept++] = run;
    }
    begin = end;
  }
  runs_.resize(kept);
  if (runs_.capacity() - runs_.size() > runs_.size() / 8) runs_.shrink_to_fit();
  loadStart_ = kept;
  // Made as the load would have made them, in its step; owners once all are made, since a
  // cell's owner may be another cell of the load.
  std::vector<std::pair<CSXGridControlCell*, const SMade*>> cells;
  cells.reserve(made.size());
  for (const SMade& record : made) {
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
  CloseRun();
  const size_t from = std::min(lastLoad_, runs_.size());
  for (size_t r = from; r < runs_.size(); ++r) {
    for (uint32_t cell = 0; cell < runs_[r].count; ++cell) {
      if ((runs_[r].gone >> cell & 1) == 0)
        store_.ForgetResting(runs_[r].firstId + static_cast<int32_t>(cell), this);
    }
  }
  runs_.resize(from);
  loadStart_ = std::min(loadStart_, runs_.size());
  lastFound_ = 0;
}

int32_t CSXGridRestingCells::KeepNewCell(const CSXGridControlRow& row, size_t column) {
  if (row.GetClassID() != &CSXGridControlRow::classID || store_.IsLoading() ||
      !KeepsAtRest(&CSXGridControlCell::classID))
    return -1;
  CSXStateUndoManager* undo = store_.GetContext()->GetUndoManager();
  if (!undo->IsInStep() || !undo->IsNewInStep(&row)) return -1;
  // Runs rise by their ids: a store that went back below them keeps no more.
  if (!runs_.empty() &&
      int64_t{store_.GetNextObjectID()} <= int64_t{runs_.back().firstId} + runs_.back().count - 1)
    return -1;
  // A made cell's values until written.
  const SXGridCellFields made;
  SXGridRestingValues values;
  values.flags = made.flags;
  values.extentWidth = made.extentWidth;
  values.extentHeight = made.extentHeight;
  values.contentKind = made.contentKind;
  values.styleId = made.styleId;
  uint32_t value = 0;
  if (!ValueIndex(values, column, value)) return -1;
  const int32_t id = store_.ReserveResting(this);
  if (id < 0) return -1;
  AddCell(id, row.GetID(), value);
  // Outside a load: no run is pending.
  loadStart_ = runs_.size();
  return id;
}

bool CSXGridRestingCells::MayChange(int32_t id) const {
  const SAt at = Find(id);
  if (!at.run || IsPending(*at.run)) return false;
  CSXGridControlRow* row = RowOf(*at.run);
  CSXGridContextBase* context = store_.GetContext();
  CSXStateUndoManager* undo = context ? context->GetUndoManager() : nullptr;
  return row && undo && undo->IsStepBaseline() && undo->IsNewInStep(row);
}

SXGridRestingValues CSXGridRestingCells::ValuesOf(int32_t id) const {
  const SAt at = Find(id);
  return at.run ? Unpacked(ValueOf(*at.run, at.cell)) : SXGridRestingValues();
}

bool CSXGridRestingCells::Change(int32_t id, const SXGridRestingValues& values) {
  if (!MayChange(id)) return false;
  const SAt at = Find(id);
  uint32_t value = 0;
  if (!ValueIndex(values, at.cell, value)) return false;
  SRun& run = *at.run;
  if (at.cell == 0) {
    run.first = value;
  } else if (runOpen_ && &run == &runs_.back()) {
    openValues_[at.cell] = value;
  } else {
    // Runs of equal values share them: the run takes values of its own.
    std::vector<uint32_t> own(shapes_.begin() + run.rest,
                              shapes_.begin() + run.rest + run.count - 1);
    own[at.cell - 1] = value;
    run.rest = static_cast<uint32_t>(shapes_.size());
    shapes_.insert(shapes_.end(), own.begin(), own.end());
  }
  return true;
}

const ClassID* CSXGridRestingCells::GetRestingClass(int32_t id) const {
  return Find(id).run ? &CSXGridControlCell::classID : nullptr;
}

bool CSXGridRestingCells::IsRestingAlive(int32_t id) const {
  const SAt at = Find(id);
  if (!at.run) return false;
  if (IsPending(*at.run)) return true;
  CSXGridControlRow* row = RowOf(*at.run);
  return row && row->IsAlive();
}

void CSXGridRestingCells::MarkAlive(CSXGridIdMarks& alive) const {
  // A row's runs lie together: its row is looked up once for them.
  bool haveOwner = false;
  int32_t owner = -1;
  bool ownerAlive = false;
  for (const SRun& run : runs_) {
    const bool pending = IsPending(run);
    if (!pending && (!haveOwner || run.owner != owner)) {
      haveOwner = true;
      owner = run.owner;
      CSXGridControlRow* row = RowOf(run);
      ownerAlive = row && row->IsAlive();
    }
    if (!pending && !ownerAlive) continue;
    for (uint32_t cell = 0; cell < run.count; ++cell) {
      if ((run.gone >> cell & 1) == 0) alive.Mark(run.firstId + static_cast<int32_t>(cell));
    }
  }
}

CSXGridObjectBase* CSXGridRestingCells::GetRestingExemplar(int32_t id) const {
  return Find(id).run ? CellExemplar() : nullptr;
}

void CSXGridRestingCells::StoreResting(int32_t id, CSXArch& ar) const {
  const SAt at = Find(id);
  CSXGridControlRow* row = at.run ? RowOf(*at.run) : nullptr;
  if (!row) {
    ar.SetError();
    return;
  }
  // The bytes the made cell writes (CSXGridControlCell::Serialize), with no style of its own.
  const SValues& f = values_[ValueOf(*at.run, at.cell)];
  const SAttributes& a = attributes_[f.attributes];
  ar.WriteLong(store_.GetStoredId(row, row->GetID()));
  ar.WriteUInt32(a.flags);
  ar.WriteWString(Text(f));
  ar.WriteDouble(a.extentWidth);
  ar.WriteDouble(a.extentHeight);
  ar.WriteLong(a.contentKind);
  ar.WriteLong(a.styleId);
  ar.WriteLong(-1);
}

CSXGridObjectBase* CSXGridRestingCells::MakeResting(int32_t id) {
  const SAt at = Find(id);
  // A run of the load under way is made only when the load has ended.
  if (!at.run || IsPending(*at.run)) return nullptr;
  CSXGridControlRow* row = RowOf(*at.run);
  if (!row || row->IsDeleted()) return nullptr;
  const uint32_t value = ValueOf(*at.run, at.cell);
  at.run->gone = static_cast<uint16_t>(at.run->gone | 1u << at.cell);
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
