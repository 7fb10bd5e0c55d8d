/*
 * Keeps the document's numbered settings as variants by id inside an undoable snapshot, together
 * with the table of known ids and their defaults. A setter first compares with the stored value
 * where that is cheap to tell, then hands over to Store, which writes inside a change bracket and
 * posts the change event. Reads go to the snapshot, where a small map of recent writes hides the
 * entries of a table shared with other snapshots. Serialize bypasses Store: it fills the snapshot
 * directly.
 */
#include "framework/kernel/CSXKernelProperty.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/SXDouble.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/rtti/SXCachedCast.h"

namespace {

using T = SXKernelPropertyType;
using S = SXKernelPropertyInfo;

// Every kernel property the program uses, defined once.
constexpr std::array<SXKernelPropertyInfo, 30> kTable = {{
    {257, T::kBool, S::kKernelSetup, 0, 0, nullptr, nullptr, false},
    {258, T::kInt, S::kKernelSetup, 8, 8, nullptr, nullptr, false},
    {259, T::kInt, S::kKernelSetup, 40, 40, nullptr, nullptr, false},
    {260, T::kInt, S::kKernelSetup, 20, 20, nullptr, nullptr, false},
    {272, T::kText, S::kKernelSetup, 0, 0, "Topic", "Task", false},
    {273, T::kInt, S::kNobody, 1, 1, nullptr, nullptr, false},
    {274, T::kText, S::kKernelSetup, 0, 0, "Page", "Project", false},
    {275, T::kInt, S::kNobody, 1, 1, nullptr, nullptr, false},
    {276, T::kText, S::kKernelSetup, 0, 0, "Resource", "Resource", false},
    {277, T::kInt, S::kNobody, 1, 1, nullptr, nullptr, false},
    {278, T::kDouble, S::kKernelSetup, 0, 100.0, nullptr, nullptr, true},
    {288, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {289, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {290, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {291, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {292, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {293, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {294, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {296, T::kInt, S::kMapDocument, 0, 0, nullptr, nullptr, false},
    {297, T::kInt, S::kMapDocument, 1, 1, nullptr, nullptr, false},
    {298, T::kInt, S::kMapDocument, -1, -1, nullptr, nullptr, false},
    {300, T::kInt, S::kMapDocument, 2, 2, nullptr, nullptr, false},
    {301, T::kInt, S::kMapDocument, 0, 0, nullptr, nullptr, false},
    {302, T::kDouble, S::kMapDocument, 0.0, 0.0, nullptr, nullptr, false},
    {303, T::kBool, S::kMapDocument, 0, 0, nullptr, nullptr, false},
    {304, T::kBool, S::kMapDocument, 0, 0, nullptr, nullptr, false},
    {305, T::kInt, S::kMapDocument, 0x00FEF6F4, 0x00FEF6F4, nullptr, nullptr, false},
    {306, T::kInt, S::kMapDocument, -1, -1, nullptr, nullptr, false},
    {307, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {308, T::kBool, S::kMapDocument, 1, 1, nullptr, nullptr, false},
}};

// A file may store a value under another numeric tag than the setter writes (a long, a
// double); the setters compare such a value as their own type, as the getters read it.
bool HoldsNumber(const CSXVariant* v) {
  // Null means the id was never set; like a text it answers false, so the setters store the first
  // value even when it equals what a getter would give as fallback.
  if (!v) return false;
  switch (v->GetType()) {
    case kSXVariantInteger:
    case kSXVariantLong:
    case kSXVariantFloat:
    case kSXVariantDouble:
    case kSXVariantBool:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::span<const SXKernelPropertyInfo> GetKernelPropertyTable() {
  return kTable;
}

// The row belongs to a constant table, so the pointer stays valid for the whole run; an unknown id
// gives null.
const SXKernelPropertyInfo* FindKernelPropertyInfo(int32_t id) {
  auto it = std::find_if(kTable.begin(), kTable.end(), [id](const auto& p) { return p.id == id; });
  return it == kTable.end() ? nullptr : &*it;
}

namespace {

// Doubles by their bits, not within the variants' 1e-6: the end of a step records only the
// snapshots that changed, and a value it took for unchanged would stay with no undo to take it
// back.
bool SameStoredValue(const CSXVariant& a, const CSXVariant& b) {
  // For example 1.0 and 1.0000001 lie within the tolerance but differ in their bits, so the step
  // records the change.
  if (a.GetType() == kSXVariantDouble && b.GetType() == kSXVariantDouble) {
    return SXSameBits(a.GetDouble(), b.GetDouble());
  }
  return a.IsEqual(b);
}

}  // namespace

// Two snapshots are equal when their merged contents are, however the values are split between
// shared table and recent writes. The first pass is a shortcut for snapshots with the same table
// and the same recent ids; when it fails, nothing is decided yet, since one side may have folded
// its writes, or rewritten a value with the one already in the table.
bool CSXKernelPropertyProp::IsEqual(const ISXStateUndoObjectData& other) const {
  const auto& o = static_cast<const CSXKernelPropertyProp&>(other);
  if (shared_ == o.shared_ && recent_.size() == o.recent_.size()) {
    bool same = true;
    auto a = recent_.begin();
    for (auto b = o.recent_.begin(); same && b != o.recent_.end(); ++a, ++b) {
      same = a->first == b->first && SameStoredValue(a->second, b->second);
    }
    if (same) return true;
  }
  // The pointers lead into this snapshot's maps and hold because nothing is written during the
  // comparison.
  std::vector<std::pair<int32_t, const CSXVariant*>> mine;
  ForEach([&](int32_t id, const CSXVariant& value) { mine.emplace_back(id, &value); });
  size_t at = 0;
  bool same = true;
  o.ForEach([&](int32_t id, const CSXVariant& value) {
    same = same && at < mine.size() && mine[at].first == id &&
           SameStoredValue(*mine[at].second, value);
    ++at;
  });
  // The walk above counted the other side's values; without this test a snapshot with extra ids at
  // its end would pass as equal.
  return same && at == mine.size();
}

// Only the recent writes are copied, eight at most; the table is shared by pointer. That works
// because a table is never changed once made: Set replaces it with a new one.
void CSXKernelPropertyProp::CopyFrom(const ISXStateUndoObjectData& other) {
  if (&other == this) return;
  const auto& o = static_cast<const CSXKernelPropertyProp&>(other);
  shared_ = o.shared_;
  recent_ = o.recent_;
}

const CSXVariant* CSXKernelPropertyProp::Find(int32_t id) const {
  if (auto it = recent_.find(id); it != recent_.end()) return &it->second;
  if (!shared_) return nullptr;
  auto it = shared_->find(id);
  return it == shared_->end() ? nullptr : &it->second;
}

// Overwriting a recent id does not grow the map, so only the ninth distinct id triggers the fold.
// The merged walk then builds a new table and the recent map is emptied; other snapshots keep the
// old table alive through their own pointers. Pointers obtained from Find may dangle after this
// call.
void CSXKernelPropertyProp::Set(int32_t id, CSXVariant value) {
  recent_[id] = std::move(value);
  if (recent_.size() <= kMaxRecent) return;
  auto table = std::make_shared<std::map<int32_t, CSXVariant>>();
  // The walk runs in id order with recent values winning, so each key belongs at the end and the
  // hint saves the search.
  ForEach([&](int32_t key, const CSXVariant& v) { table->emplace_hint(table->end(), key, v); });
  shared_ = std::move(table);
  recent_.clear();
}

// Walks the merged view because adding both map sizes would count an overwritten id twice: 273 in
// the table and again among the recent writes is one value.
size_t CSXKernelPropertyProp::Size() const {
  size_t count = 0;
  ForEach([&](int32_t, const CSXVariant&) { ++count; });
  return count;
}

// The pointer leads into the snapshot, so use or copy the value before the next write.
const CSXVariant* CSXKernelProperty::GetProperty(int32_t id) {
  const CSXKernelPropertyProp* state = ReadState();
  return state ? state->Find(id) : nullptr;
}

// Needs an object with a context. The event is posted before the write but delivered when the
// outermost bracket ends, so listeners find the new value. The value is taken by copy, which lets
// a caller pass one that lives in this very store.
void CSXKernelProperty::Store(int32_t id, CSXVariant value) {
  CSXContext* context = GetContext();
  context->BeginChange();
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->PostKernelPropertyEvent(id);
  if (CSXKernelPropertyProp* state = State()) state->Set(id, std::move(value));
  context->EndChange();
}

void CSXKernelProperty::SetValue(int32_t id, const CSXVariant& value) {
  const CSXVariant* old = GetProperty(id);
  // The type must match too: an integer written over an equal long is stored, and the tag changes.
  if (old && old->GetType() == value.GetType() && old->IsEqual(value)) return;
  Store(id, value);
}

void CSXKernelProperty::SetBool(int32_t id, bool value) {
  const CSXVariant* old = GetProperty(id);
  // A number loaded under another tag that reads as the same bool is left as it is, tag included.
  if (HoldsNumber(old) && old->GetBool() == value) return;
  CSXVariant v;
  v.SetBool(value);
  Store(id, std::move(v));
}

void CSXKernelProperty::SetString(int32_t id, const SXString& value) {
  // Texts are not compared: the step records nothing when the text did not change.
  CSXVariant v;
  v.SetString(value);
  Store(id, std::move(v));
}

// Serialize refuses such values when loading, so one stored here would make the saved data
// unreadable.
void CSXKernelProperty::SetDouble(int32_t id, double value) {
  // Dates and counts of the model: a value that is not a real number never enters.
  if (!std::isfinite(value)) return;
  const CSXVariant* old = GetProperty(id);
  if (HoldsNumber(old) && old->GetDouble() == value) return;
  CSXVariant v;
  v.SetDouble(value);
  Store(id, std::move(v));
}

void CSXKernelProperty::SetInt(int32_t id, int32_t value) {
  const CSXVariant* old = GetProperty(id);
  if (HoldsNumber(old) && old->GetLong() == value) return;
  CSXVariant v;
  v.SetInteger(value);
  Store(id, std::move(v));
}

bool CSXKernelProperty::GetBool(int32_t id, bool fallback) {
  const CSXVariant* v = GetProperty(id);
  // The fallback serves only an absent id; a value stored under another type goes through the
  // variant's own conversion.
  return v ? v->GetBool() : fallback;
}

int32_t CSXKernelProperty::GetInt(int32_t id, int32_t fallback) {
  const CSXVariant* v = GetProperty(id);
  return v ? v->GetLong() : fallback;
}

double CSXKernelProperty::GetDouble(int32_t id, double fallback) {
  const CSXVariant* v = GetProperty(id);
  return v ? v->GetDouble() : fallback;
}

SXString CSXKernelProperty::GetString(int32_t id, const SXString& fallback) {
  const CSXVariant* v = GetProperty(id);
  return v ? v->GetString() : fallback;
}

void CSXKernelProperty::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    const CSXKernelPropertyProp* state = ReadState();
    if (!state) {
      // Writes an empty list, so that loading still finds its count.
      ar.WriteLong(0);
      return;
    }
    // The count must match the entries the walk below writes, which holds because Size uses the
    // same walk.
    ar.WriteLong(static_cast<int32_t>(state->Size()));
    state->ForEach([&](int32_t id, const CSXVariant& value) {
      ar.WriteLong(id);
      // The cast is needed because one non-const Serialize serves both reading and writing.
      const_cast<CSXVariant&>(value).Serialize(ar);
    });
    return;
  }
  int32_t count = 0;
  ar.ReadLong(count);
  // Each entry holds at least its id and the variant's tag.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
    ar.SetError();
    return;
  }
  // Entries go straight into the snapshot, without events or comparison, over whatever it already
  // holds; of a repeated id the last value wins. After a failure the entries read so far remain,
  // and the archive carries the error.
  CSXKernelPropertyProp* state = State();
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    ar.ReadLong(id);
    CSXVariant value;
    if (!value.Serialize(ar) || ar.HasError()) {
      ar.SetError();
      return;
    }
    const SXVariantType type = value.GetType();
    if ((type == kSXVariantDouble || type == kSXVariantFloat) &&
        !std::isfinite(value.GetDouble())) {
      ar.SetError();
      return;
    }
    // Without a state the entries are still read, which keeps the archive at the right position
    // for what follows.
    if (state) state->Set(id, std::move(value));
  }
}

CSXKernelProperty* GetKernelProperties(CSXObjectManager& objectManager) {
  // Every task made reads and counts its default name and dates here.
  return SXCachedCast<CSXKernelProperty>(objectManager.GetManager(ll_KernelProperty));
}

// Each setter opens its own bracket, so a caller who wants a single step opens one around this
// call.
void SetDocumentPropertyDefaults(CSXKernelProperty& properties) {
  for (const SXKernelPropertyInfo& p : kTable) {
    if (p.setBy != SXKernelPropertyInfo::kMapDocument) continue;
    switch (p.type) {
      case SXKernelPropertyType::kBool:
        properties.SetBool(p.id, p.number != 0);
        break;
      case SXKernelPropertyType::kInt:
        // Integers pass through the table's double without loss: 0x00FEF6F4 is held as 16709364.0
        // and comes back unchanged.
        properties.SetInt(p.id, static_cast<int32_t>(p.number));
        break;
      case SXKernelPropertyType::kDouble:
        properties.SetDouble(p.id, p.number);
        break;
      case SXKernelPropertyType::kText:
        properties.SetString(p.id, SXFromUtf8(p.text));
        break;
    }
  }
}
