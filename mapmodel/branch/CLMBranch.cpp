/*
 * Implements a branch's stored look: loading and saving it, its getters and setters, and the
 * resting form that keeps the fields alone. Getters read the const snapshot and return a default
 * when there is none. Setters usually hand the manager's UpdateBranch a lambda that returns true
 * only when it changed something, and without a manager they do nothing. Values sit in layers: the
 * branch's fields, a look that several branches may share, and a block for rarely set values. A
 * write must therefore go through WriteLook, WriteRare or AssignLook, never into a look that was
 * only read.
 */
#include "mapmodel/branch/CLMBranch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/LMBranchWrites.h"
#include "mapmodel/branch/LMFloatFit.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

// Completion for symbols 81 to 89, in that order. The values must keep rising, because
// LMProgressSymbolFor takes each neighbouring pair as an interval.
constexpr double kProgressValues[9] = {0, 0.1, 0.25, 0.35, 0.5, 0.65, 0.75, 0.9, 1.0};

}  // namespace

// Gives -1 for a symbol outside 81 to 89. Symbol 85 reads entry 4, which is 0.5.
double LMProgressSymbolCompletion(int32_t symbol) {
  return (symbol >= 81 && symbol <= 89) ? kProgressValues[symbol - 81] : -1;
}

// Rounds down to the nearest step: 0.3 lies between 0.25 and 0.35, so i is 3 and the result is 83,
// whose own completion is 0.25.
int32_t LMProgressSymbolFor(double completion) {
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
  if (!(completion >= 0 && completion <= 1)) return 0;
  // The intervals below leave out their upper end, so a full 1.0 needs its own case.
  if (completion == 1.0) return 89;
  for (int32_t i = 8; i >= 1; --i) {
    if (completion >= kProgressValues[i - 1] && completion < kProgressValues[i]) return 80 + i;
  }
  return 81;
}

// Compares doubles by value, so 0.0 and -0.0 are equal here, though IsDefault tells them apart.
bool SLMBranchRareFields::Equals(const SLMBranchRareFields& o) const {
  return flagged == o.flagged && symbols == o.symbols && pictureId == o.pictureId &&
         second1 == o.second1 && second2 == o.second2 && extraReal == o.extraReal &&
         extraInteger == o.extraInteger && ordering == o.ordering && unnumbered == o.unnumbered &&
         std::equal(std::begin(measures), std::end(measures), std::begin(o.measures));
}

bool SLMBranchRareFields::IsDefault() const {
  // By the bits: a stored -0.0 must come back as it was.
  static const SLMBranchRareFields defaults;
  auto same = [](double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
  };
  // Must name every field of the struct: one left out could hold a value while the whole block
  // still counts as default.
  return flagged.empty() && symbols.empty() && pictureId == defaults.pictureId &&
         same(second1, defaults.second1) && same(second2, defaults.second2) &&
         same(extraReal, defaults.extraReal) && extraInteger == defaults.extraInteger &&
         ordering == defaults.ordering && unnumbered == defaults.unnumbered &&
         std::equal(std::begin(measures), std::end(measures), std::begin(defaults.measures), same);
}

// Splits a value between the float and the rare block. A width of 120 fits, so the float holds it
// and the block's entry goes back to the default 0. A sibling gap of 1.4 doesn't fit, so the float
// becomes NaN and the block's entry is 1.4, which is its default and needs no block.
void SLMBranchLook::SetMeasure(ELMBranchMeasure which, double value) {
  const auto i = static_cast<size_t>(which);
  const bool fits = LMFitsFloat(value);
  measures_[i] = fits ? static_cast<float>(value) : std::numeric_limits<float>::quiet_NaN();
  // The rare block holds the default where the float holds the value, so that it goes once no
  // value needs it.
  const double wide = fits ? SLMBranchRareFields::kDefaultMeasures[i] : value;
  // Leaves early when the block already reads right, so that a value that fits a float doesn't
  // touch the block.
  if (LMSameBits(rare.Get().measures[i], wide)) return;
  SLMBranchRareFields r = rare.Get();
  r.measures[i] = wide;
  rare.Assign(std::move(r));
}

// Goes through Measure and not the raw floats: a float that is NaN only points to the rare block,
// and NaN never equals itself, so two new branches would seem to differ.
bool SLMBranchLook::Equals(const SLMBranchLook& o) const {
  for (int i = 0; i < kLMBranchMeasures; ++i) {
    const auto which = static_cast<ELMBranchMeasure>(i);
    if (Measure(which) != o.Measure(which)) return false;
  }
  return flags == o.flags && side == o.side && number == o.number && rare.Equals(o.rare);
}

void SLMBranchFields::SetMeasure(ELMBranchMeasure which, double value) {
  // Compares by bits, so replacing 0.0 with -0.0 is still a write.
  if (LMSameBits(Measure(which), value)) return;
  WriteLook().SetMeasure(which, value);
}

bool SLMBranchFields::Equals(const SLMBranchFields& o) const {
  return task.GetID() == o.task.GetID() && look.Equals(o.look);
}

// Counts as a write on each call, whether or not the caller then changes anything. Inside a
// non-const method a bare Fields() picks this overload, which is why reads there go through
// std::as_const.
SLMBranchFields* CLMBranch::Fields() {
  ++LMBranchWrites();
  return LPFieldsOf<CLMBranchProp>(*this);
}

const SLMBranchFields* CLMBranch::Fields() const {
  // Reads leave the snapshot shared with the base and the object out of the step.
  if (const auto* kept = KeptRecord<SLMBranchFields>()) return kept;
  return LPReadFieldsOf<CLMBranchProp>(*this);
}

// Moves the fields out of the current snapshot into the kept record; MakeRestingState is the way
// back.
void CLMBranch::RestKeepingOwnFields() {
  // The record lies in the snapshot list's own room, so a field that makes it too large must stop
  // the build here.
  static_assert(sizeof(SLMBranchFields) <= CSXStateUndoStateList::kRoomBytes);
  if (!MayEnterRest()) return;
  auto* state = static_cast<CLMBranchProp*>(PeekCurrentState());
  // The fields move out of a block this snapshot holds alone.
  state->MakeWritable();
  SLMBranchFields kept = std::move(state->v);
  // If the rest is refused, the fields go back into the snapshot that the move above emptied.
  if (!RestKeepingRecord(std::move(kept))) state->v = std::move(kept);
}

// Builds a snapshot again from the kept record, taking the fields over instead of copying them.
std::unique_ptr<CSXStateUndoObjectData> CLMBranch::MakeRestingState() {
  auto state = std::make_unique<CLMBranchProp>();
  state->v = TakeKeptRecord<SLMBranchFields>();
  return state;
}

CLMBranchManager* CLMBranch::Manager() const {
  return GetLMBranchManager(*this);
}

// Storing and loading must handle the same values in the same order, since nothing in the stream
// names them. The order isn't that of the structs: width and height come early, the two gaps only
// after the extra values. A change on one side needs its match on the other.
void CLMBranch::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  if (ar.IsStoring()) {
    // Storing only reads: the snapshot stays shared and the object stays out of the step.
    const SLMBranchFields* f = std::as_const(*this).Fields();
    if (!f || !om) return;
    const SLMBranchRareFields& r = f->Rare();
    ar.WriteDouble(f->Width());
    ar.WriteDouble(f->Height());
    ar.WriteDouble(r.second1);
    ar.WriteDouble(r.second2);
    om->WriteObjectRef(ar, f->task);
    ar.WriteLong(f->Flags());
    // The count goes ahead of the ids, so that loading knows how many to read; the symbols below
    // do the same.
    ar.WriteLong(static_cast<int32_t>(r.flagged.size()));
    for (int32_t id : r.flagged) ar.WriteLong(id);
    ar.WriteLong(static_cast<int32_t>(r.symbols.size()));
    for (int32_t s : r.symbols) ar.WriteLong(s);
    ar.WriteLong(r.pictureId);
    ar.WriteDouble(r.extraReal);
    ar.WriteLong(r.extraInteger);
    ar.WriteDouble(f->DistanceFromParent());
    ar.WriteDouble(f->DistanceBetweenSiblings());
    ar.WriteLong(f->Side());
    ar.WriteLong(r.ordering);
    ar.WriteBool(r.unnumbered);
    ar.WriteWString(f->Number());
    return;
  }
  SLMBranchFields* f = Fields();
  if (!f || !om) return;
  // The look is read apart and shared with a branch read before it that looks the same; the
  // rarely set fields keep their block only when one is not a default.
  SLMBranchLook look;
  SLMBranchRareFields r;
  // The measures wait here until the rare block is in place; see the loop that sets them.
  double measures[kLMBranchMeasures] = {};
  ar.ReadDouble(measures[0]);
  ar.ReadDouble(measures[1]);
  ar.ReadDouble(r.second1);
  ar.ReadDouble(r.second2);
  om->ReadObjectRef(ar, f->task);
  ar.ReadLong(look.flags);
  int32_t count = 0;
  ar.ReadLong(count);
  // A negative count is refused before the cast would turn it into a huge unsigned one. The 4 is
  // the size in bytes of one id.
  if (count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return;
  }
  for (int32_t i = 0; i < count && !ar.HasError(); ++i) {
    int32_t id = 0;
    ar.ReadLong(id);
    r.flagged.insert(id);
  }
  ar.ReadLong(count);
  if (count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return;
  }
  for (int32_t i = 0; i < count && !ar.HasError(); ++i) {
    int32_t s = 0;
    ar.ReadLong(s);
    r.symbols.push_back(s);
  }
  ar.ReadLong(r.pictureId);
  ar.ReadDouble(r.extraReal);
  ar.ReadLong(r.extraInteger);
  ar.ReadDouble(measures[2]);
  ar.ReadDouble(measures[3]);
  ar.ReadLong(look.side);
  ar.ReadLong(r.ordering);
  ar.ReadBool(r.unnumbered);
  SXString number;
  ar.ReadWString(number);
  look.number = number;
  // NaN can't be let in as a value, because in a look's floats it marks a measure held in the rare
  // block. Infinity is refused as well.
  for (double v :
       {measures[0], measures[1], measures[2], measures[3], r.second1, r.second2, r.extraReal}) {
    if (!std::isfinite(v)) ar.SetError();
  }
  // Must come before the measures are set: this replaces the whole rare block, and SetMeasure puts
  // there what a float can't hold. The other way round, a width of 0.1 would be lost.
  look.rare.Assign(std::move(r));
  for (int i = 0; i < kLMBranchMeasures; ++i) {
    look.SetMeasure(static_cast<ELMBranchMeasure>(i), measures[i]);
  }
  // The manager can give the branch a look that others already use; without one the branch gets
  // its own.
  if (CLMBranchManager* m = Manager()) {
    m->AssignLook(f->look, std::move(look));
  } else {
    f->look.Write() = std::move(look);
  }
}

// Null when the branch has no fields to read; callers check the result before they use it.
CLPTask* CLMBranch::GetTaskObject() const {
  const SLMBranchFields* f = Fields();
  return f ? f->task.Get() : nullptr;
}

ILPTask* CLMBranch::GetTask() const {
  return GetTaskObject();
}

void CLMBranch::SetFlagged(int32_t id, bool on) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      // The set holds an id at most once, so its count is 0 or 1. Switching on an id that is there
      // compares 1 with 1 and reports no change.
      if (f.Rare().flagged.count(id) == (on ? 1u : 0u)) return false;
      if (on) {
        f.WriteRare().flagged.insert(id);
      } else {
        f.WriteRare().flagged.erase(id);
      }
      return true;
    });
  }
}

// Goes from the task to its tree item on the page and from there to the position. Null when any of
// these links is missing.
ILMBranchPos* CLMBranch::GetBranchPos(ILPProject* page) const {
  CLPTask* task = GetTaskObject();
  CLMBranchManager* m = Manager();
  ILPTreeItem* item = (task && page) ? task->GetTreeItemInProject(page) : nullptr;
  return (item && m) ? m->FindBranchPosByTreeItem(item) : nullptr;
}

bool CLMBranch::IsFlagged(int32_t id) const {
  const SLMBranchFields* f = Fields();
  return f && f->Rare().flagged.count(id) != 0;
}

bool CLMBranch::IsUnnumbered() const {
  const SLMBranchFields* f = Fields();
  return f && f->Rare().unnumbered;
}

void CLMBranch::SetUnnumbered(bool unnumbered) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      if (f.Rare().unnumbered == unnumbered) return false;
      f.WriteRare().unnumbered = unnumbered;
      return true;
    });
  }
}

void CLMBranch::SetSize(double width, double height) {
  if (CLMBranchManager* m = Manager()) m->SetSize(this, width, height);
}

SLMSize CLMBranch::GetSize() const {
  const SLMBranchFields* f = Fields();
  return f ? SLMSize{f->Width(), f->Height()} : SLMSize{};
}

namespace {

// One setter of a rarely set field: stores and reports whether the value changed; an unchanged
// value makes no block.
template <class T>
bool Assign(SLMBranchFields& f, T SLMBranchRareFields::*field, const T& value) {
  if (f.Rare().*field == value) return false;
  f.WriteRare().*field = value;
  return true;
}

}  // namespace

void CLMBranch::SetExtraReal(double value) {
  // Loading reports a value that isn't finite as an error, so one let in here would spoil the
  // saved map. The setters of the gaps and of the second pair refuse it for the same reason.
  if (!std::isfinite(value)) return;
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      return Assign(f, &SLMBranchRareFields::extraReal, value);
    });
  }
}

double CLMBranch::GetExtraReal() const {
  const SLMBranchFields* f = Fields();
  return f ? f->Rare().extraReal : 0;
}

void CLMBranch::SetExtraInteger(int32_t value) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      return Assign(f, &SLMBranchRareFields::extraInteger, value);
    });
  }
}

int32_t CLMBranch::GetExtraInteger() const {
  const SLMBranchFields* f = Fields();
  return f ? f->Rare().extraInteger : 0;
}

void CLMBranch::SetDistanceFromParent(double value) {
  if (!std::isfinite(value)) return;
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      if (f.DistanceFromParent() == value) return false;
      // The gaps are measures and not plain rare fields, so they go through SetMeasure, which
      // chooses between the float and the rare block.
      f.SetMeasure(ELMBranchMeasure::kDistanceFromParent, value);
      return true;
    });
  }
}

double CLMBranch::GetDistanceFromParent() const {
  const SLMBranchFields* f = Fields();
  return f ? f->DistanceFromParent() : 0;
}

void CLMBranch::SetDistanceBetweenSiblings(double value) {
  if (!std::isfinite(value)) return;
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      if (f.DistanceBetweenSiblings() == value) return false;
      f.SetMeasure(ELMBranchMeasure::kBetweenSiblings, value);
      return true;
    });
  }
}

double CLMBranch::GetDistanceBetweenSiblings() const {
  const SLMBranchFields* f = Fields();
  return f ? f->DistanceBetweenSiblings() : 0;
}

void CLMBranch::SetSide(int32_t side) {
  WriteSide(side, true);
}

void CLMBranch::TakeSide(int32_t side) {
  WriteSide(side, false);
}

// SetSide and TakeSide differ only in tell, which goes on to UpdateBranch. The lambda edits a copy
// of the look and hands it to AssignLook, because WriteLook would leave every turned topic with a
// look of its own.
void CLMBranch::WriteSide(int32_t side, bool tell) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(
        this,
        [&](SLMBranchFields& f) {
          if (f.Side() == side) return false;
          // An arrangement turns whole branches: their topics keep sharing their look.
          SLMBranchLook look = f.Look();
          look.side = side;
          m->AssignLook(f.look, std::move(look));
          return true;
        },
        tell);
  }
}

int32_t CLMBranch::GetSide() const {
  const SLMBranchFields* f = Fields();
  return f ? f->Side() : 0;
}

void CLMBranch::SetTopicOrdering(int32_t ordering) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      return Assign(f, &SLMBranchRareFields::ordering, ordering);
    });
  }
}

int32_t CLMBranch::GetTopicOrdering() const {
  const SLMBranchFields* f = Fields();
  return f ? f->Rare().ordering : 0;
}

void CLMBranch::AddQuickSymbol(int32_t symbol, int32_t index) {
  CLMBranchManager* m = Manager();
  if (!m) return;
  m->ApplyProgressSymbol(this, symbol);
  m->InsertQuickSymbol(this, symbol, index);
}

// Takes out the first match only: removing 5 from 81, 5, 5 leaves 81, 5. The lambda doesn't touch
// kFlagProgress; RemoveProgressSymbol clears that too.
void CLMBranch::RemoveQuickSymbol(int32_t symbol) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      const auto& symbols = f.Rare().symbols;
      auto it = std::find(symbols.begin(), symbols.end(), symbol);
      if (it == symbols.end()) return false;
      // WriteRare may give the branch a new block, and the iterator found above belongs to the old
      // one. So the match is carried over as an offset and counted from the start of the list as
      // it reads after that call.
      f.WriteRare().symbols.erase(f.Rare().symbols.begin() + (it - symbols.begin()));
      return true;
    });
  }
}

void CLMBranch::RemoveQuickSymbolAt(int32_t index) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      // An index outside the list reports no change, so nothing is written.
      if (index < 0 || index >= static_cast<int32_t>(f.Rare().symbols.size())) return false;
      f.WriteRare().symbols.erase(f.Rare().symbols.begin() + index);
      return true;
    });
  }
}

int32_t CLMBranch::GetQuickSymbolCount() const {
  const SLMBranchFields* f = Fields();
  return f ? static_cast<int32_t>(f->Rare().symbols.size()) : 0;
}

int32_t CLMBranch::GetQuickSymbol(int32_t index) const {
  const SLMBranchFields* f = Fields();
  // A bad index and a branch without fields both give -1.
  if (!f || index < 0 || index >= static_cast<int32_t>(f->Rare().symbols.size())) return -1;
  return f->Rare().symbols[static_cast<size_t>(index)];
}

void CLMBranch::SetPictureId(int32_t id) {
  if (CLMBranchManager* m = Manager()) m->SetPictureId(this, id);
}

// The direct way skips the manager and writes the fields itself. It asks for the writable fields
// first, so the branch counts as written even when the id is the same.
void CLMBranch::SetPictureIdEx(int32_t id, bool direct) {
  if (!direct) {
    SetPictureId(id);
  } else if (SLMBranchFields* f = Fields()) {
    if (f->Rare().pictureId != id) f->WriteRare().pictureId = id;
  }
}

int32_t CLMBranch::GetPictureId() const {
  const SLMBranchFields* f = Fields();
  return f ? f->Rare().pictureId : -1;
}

void CLMBranch::SetSecondPair(double first, double second) {
  // Both values are checked before either is stored, so the pair is never half replaced.
  if (!std::isfinite(first) || !std::isfinite(second)) return;
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      if (f.Rare().second1 == first && f.Rare().second2 == second) return false;
      SLMBranchRareFields& r = f.WriteRare();
      r.second1 = first;
      r.second2 = second;
      return true;
    });
  }
}

std::pair<double, double> CLMBranch::GetSecondPair() const {
  const SLMBranchFields* f = Fields();
  return f ? std::pair{f->Rare().second1, f->Rare().second2} : std::pair{0.0, 0.0};
}

// Builds the outline number from the task's tree item and caches it in the look. The third child
// of the second main topic collects 3, then 2, and reads "2.3". The climb stops below level 1, so
// a topic at level 0 has an empty number, as has a branch without a task.
SXString CLMBranch::UpdateNumber() {
  SXString number;
  CLPTask* task = GetTaskObject();
  std::vector<int32_t> parts;
  for (ILPTreeItem* item = task ? task->GetTreeItem() : nullptr; item && item->GetLevel() >= 1;
       item = item->GetParent()) {
    // Indexes count from 0, shown numbers from 1. The climb gives the deepest part first, so the
    // loop below walks the parts backwards.
    parts.push_back(item->GetIndex() + 1);
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!number.empty()) number += u'.';
    number += SXFromUtf8(std::to_string(*it));
  }
  // Written only when it changed: a number shown again leaves the branch at rest.
  const SLMBranchFields* now = std::as_const(*this).Fields();
  if (now && now->Number() != number) {
    // Stored straight into the look, not through UpdateBranch. The number is returned even when
    // there are no fields to keep it in.
    if (SLMBranchFields* f = Fields()) f->WriteLook().number = number;
  }
  return number;
}

int32_t CLMBranch::GetFlags() const {
  const SLMBranchFields* f = Fields();
  return f ? f->Flags() : 0;
}

void CLMBranch::SetFlags(int32_t mask, bool on) {
  if (CLMBranchManager* m = Manager()) m->SetFlags(this, mask, on);
}

// Removes the first symbol between 81 and 89 and clears kFlagProgress. Without such a symbol it
// returns early and leaves the flag as it is.
void CLMBranch::RemoveProgressSymbol() {
  const SLMBranchFields* f = Fields();
  if (!f) return;
  const auto& symbols = f->Rare().symbols;
  auto it =
      std::find_if(symbols.begin(), symbols.end(), [](int32_t s) { return s >= 81 && s <= 89; });
  if (it == symbols.end()) return;
  // Copied out before the removal, because the iterator points into the list that
  // RemoveQuickSymbol changes.
  const int32_t symbol = *it;
  // Holds the removal and the flag change in one bracket, so that they belong to the same change.
  LPChange change(*this);
  RemoveQuickSymbol(symbol);
  SetFlags(kFlagProgress, false);
}

void CLMBranch::SetCompleteSymbol(double completion) {
  if (CLMBranchManager* m = Manager()) m->SetCompleteSymbol(this, completion);
}
