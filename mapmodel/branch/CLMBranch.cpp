#include "mapmodel/branch/CLMBranch.h"

#include <cmath>
#include <algorithm>
#include <string>
#include <utility>

#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

constexpr double kProgressValues[9] = {0, 0.1, 0.25, 0.35, 0.5, 0.65, 0.75, 0.9, 1.0};

}  // namespace

double LMProgressSymbolCompletion(int32_t symbol) {
  return (symbol >= 81 && symbol <= 89) ? kProgressValues[symbol - 81] : -1;
}

int32_t LMProgressSymbolFor(double completion) {
  if (!(completion >= 0 && completion <= 1)) return 0;
  if (completion == 1.0) return 89;
  for (int32_t i = 8; i >= 1; --i) {
    if (completion >= kProgressValues[i - 1] && completion < kProgressValues[i]) return 80 + i;
  }
  return 81;
}

bool SLMBranchFields::Equals(const SLMBranchFields& o) const {
  return task.GetID() == o.task.GetID() && flags == o.flags && flagged == o.flagged &&
         width == o.width && height == o.height && symbols == o.symbols &&
         pictureId == o.pictureId && second1 == o.second1 && second2 == o.second2 &&
         extraReal == o.extraReal && extraInteger == o.extraInteger &&
         distanceFromParent == o.distanceFromParent &&
         distanceBetweenSiblings == o.distanceBetweenSiblings && side == o.side &&
         ordering == o.ordering && unnumbered == o.unnumbered && number == o.number;
}

SLMBranchFields* CLMBranch::Fields() {
  return LPFieldsOf<CLMBranchProp>(*this);
}

const SLMBranchFields* CLMBranch::Fields() const {
  // Reads leave the snapshot shared with the base and the object out of the step.
  return LPReadFieldsOf<CLMBranchProp>(*this);
}

CLMBranchManager* CLMBranch::Manager() const {
  return GetLMBranchManager(*this);
}

void CLMBranch::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  if (ar.IsStoring()) {
    // Storing only reads: the snapshot stays shared and the object stays out of the step.
    const SLMBranchFields* f = std::as_const(*this).Fields();
    if (!f || !om) return;
    ar.WriteDouble(f->width);
    ar.WriteDouble(f->height);
    ar.WriteDouble(f->second1);
    ar.WriteDouble(f->second2);
    om->WriteObjectRef(ar, f->task);
    ar.WriteLong(f->flags);
    ar.WriteLong(static_cast<int32_t>(f->flagged.size()));
    for (int32_t id : f->flagged) ar.WriteLong(id);
    ar.WriteLong(static_cast<int32_t>(f->symbols.size()));
    for (int32_t s : f->symbols) ar.WriteLong(s);
    ar.WriteLong(f->pictureId);
    ar.WriteDouble(f->extraReal);
    ar.WriteLong(f->extraInteger);
    ar.WriteDouble(f->distanceFromParent);
    ar.WriteDouble(f->distanceBetweenSiblings);
    ar.WriteLong(f->side);
    ar.WriteLong(f->ordering);
    ar.WriteBool(f->unnumbered);
    ar.WriteWString(f->number);
    return;
  }
  SLMBranchFields* f = Fields();
  if (!f || !om) return;
  ar.ReadDouble(f->width);
  ar.ReadDouble(f->height);
  ar.ReadDouble(f->second1);
  ar.ReadDouble(f->second2);
  om->ReadObjectRef(ar, f->task);
  ar.ReadLong(f->flags);
  f->flagged.clear();
  f->symbols.clear();
  int32_t count = 0;
  ar.ReadLong(count);
  if (count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return;
  }
  for (int32_t i = 0; i < count && !ar.HasError(); ++i) {
    int32_t id = 0;
    ar.ReadLong(id);
    f->flagged.insert(id);
  }
  ar.ReadLong(count);
  if (count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return;
  }
  for (int32_t i = 0; i < count && !ar.HasError(); ++i) {
    int32_t s = 0;
    ar.ReadLong(s);
    f->symbols.push_back(s);
  }
  ar.ReadLong(f->pictureId);
  ar.ReadDouble(f->extraReal);
  ar.ReadLong(f->extraInteger);
  ar.ReadDouble(f->distanceFromParent);
  ar.ReadDouble(f->distanceBetweenSiblings);
  ar.ReadLong(f->side);
  ar.ReadLong(f->ordering);
  ar.ReadBool(f->unnumbered);
  SXString number;
  ar.ReadWString(number);
  f->number = number;
  for (double v : {f->width, f->height, f->second1, f->second2, f->extraReal, f->distanceFromParent,
                   f->distanceBetweenSiblings}) {
    if (!std::isfinite(v)) ar.SetError();
  }
}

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
      return on ? f.flagged.insert(id).second : f.flagged.erase(id) > 0;
    });
  }
}

ILMBranchPos* CLMBranch::GetBranchPos(ILPProject* page) const {
  CLPTask* task = GetTaskObject();
  CLMBranchManager* m = Manager();
  ILPTreeItem* item = (task && page) ? task->GetTreeItemInProject(page) : nullptr;
  return (item && m) ? m->FindBranchPosByTreeItem(item) : nullptr;
}

bool CLMBranch::IsFlagged(int32_t id) const {
  const SLMBranchFields* f = Fields();
  return f && f->flagged.count(id) != 0;
}

bool CLMBranch::IsUnnumbered() const {
  const SLMBranchFields* f = Fields();
  return f && f->unnumbered;
}

void CLMBranch::SetUnnumbered(bool unnumbered) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      if (f.unnumbered == unnumbered) return false;
      f.unnumbered = unnumbered;
      return true;
    });
  }
}

void CLMBranch::SetSize(double width, double height) {
  if (CLMBranchManager* m = Manager()) m->SetSize(this, width, height);
}

SLMSize CLMBranch::GetSize() const {
  const SLMBranchFields* f = Fields();
  return f ? SLMSize{f->width, f->height} : SLMSize{};
}

namespace {

// One setter of a plain field: stores and reports whether the value changed.
template <class T>
bool Assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

void CLMBranch::SetExtraReal(double value) {
  if (!std::isfinite(value)) return;
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) { return Assign(f.extraReal, value); });
  }
}

double CLMBranch::GetExtraReal() const {
  const SLMBranchFields* f = Fields();
  return f ? f->extraReal : 0;
}

void CLMBranch::SetExtraInteger(int32_t value) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) { return Assign(f.extraInteger, value); });
  }
}

int32_t CLMBranch::GetExtraInteger() const {
  const SLMBranchFields* f = Fields();
  return f ? f->extraInteger : 0;
}

void CLMBranch::SetDistanceFromParent(double value) {
  if (!std::isfinite(value)) return;
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) { return Assign(f.distanceFromParent, value); });
  }
}

double CLMBranch::GetDistanceFromParent() const {
  const SLMBranchFields* f = Fields();
  return f ? f->distanceFromParent : 0;
}

void CLMBranch::SetDistanceBetweenSiblings(double value) {
  if (!std::isfinite(value)) return;
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this,
                    [&](SLMBranchFields& f) { return Assign(f.distanceBetweenSiblings, value); });
  }
}

double CLMBranch::GetDistanceBetweenSiblings() const {
  const SLMBranchFields* f = Fields();
  return f ? f->distanceBetweenSiblings : 0;
}

void CLMBranch::SetSide(int32_t side) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) { return Assign(f.side, side); });
  }
}

int32_t CLMBranch::GetSide() const {
  const SLMBranchFields* f = Fields();
  return f ? f->side : 0;
}

void CLMBranch::SetTopicOrdering(int32_t ordering) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) { return Assign(f.ordering, ordering); });
  }
}

int32_t CLMBranch::GetTopicOrdering() const {
  const SLMBranchFields* f = Fields();
  return f ? f->ordering : 0;
}

void CLMBranch::AddQuickSymbol(int32_t symbol, int32_t index) {
  CLMBranchManager* m = Manager();
  if (!m) return;
  m->ApplyProgressSymbol(this, symbol);
  m->InsertQuickSymbol(this, symbol, index);
}

void CLMBranch::RemoveQuickSymbol(int32_t symbol) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      auto it = std::find(f.symbols.begin(), f.symbols.end(), symbol);
      if (it == f.symbols.end()) return false;
      f.symbols.erase(it);
      return true;
    });
  }
}

void CLMBranch::RemoveQuickSymbolAt(int32_t index) {
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      if (index < 0 || index >= static_cast<int32_t>(f.symbols.size())) return false;
      f.symbols.erase(f.symbols.begin() + index);
      return true;
    });
  }
}

int32_t CLMBranch::GetQuickSymbolCount() const {
  const SLMBranchFields* f = Fields();
  return f ? static_cast<int32_t>(f->symbols.size()) : 0;
}

int32_t CLMBranch::GetQuickSymbol(int32_t index) const {
  const SLMBranchFields* f = Fields();
  if (!f || index < 0 || index >= static_cast<int32_t>(f->symbols.size())) return -1;
  return f->symbols[static_cast<size_t>(index)];
}

void CLMBranch::SetPictureId(int32_t id) {
  if (CLMBranchManager* m = Manager()) m->SetPictureId(this, id);
}

void CLMBranch::SetPictureIdEx(int32_t id, bool direct) {
  if (!direct) {
    SetPictureId(id);
  } else if (SLMBranchFields* f = Fields()) {
    f->pictureId = id;
  }
}

int32_t CLMBranch::GetPictureId() const {
  const SLMBranchFields* f = Fields();
  return f ? f->pictureId : -1;
}

void CLMBranch::SetSecondPair(double first, double second) {
  if (!std::isfinite(first) || !std::isfinite(second)) return;
  if (CLMBranchManager* m = Manager()) {
    m->UpdateBranch(this, [&](SLMBranchFields& f) {
      if (f.second1 == first && f.second2 == second) return false;
      f.second1 = first;
      f.second2 = second;
      return true;
    });
  }
}

std::pair<double, double> CLMBranch::GetSecondPair() const {
  const SLMBranchFields* f = Fields();
  return f ? std::pair{f->second1, f->second2} : std::pair{0.0, 0.0};
}

SXString CLMBranch::UpdateNumber() {
  SXString number;
  CLPTask* task = GetTaskObject();
  std::vector<int32_t> parts;
  for (ILPTreeItem* item = task ? task->GetTreeItem() : nullptr; item && item->GetLevel() >= 1;
       item = item->GetParent()) {
    parts.push_back(item->GetIndex() + 1);
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!number.empty()) number += u'.';
    number += SXFromUtf8(std::to_string(*it));
  }
  if (SLMBranchFields* f = Fields()) f->number = number;
  return number;
}

int32_t CLMBranch::GetFlags() const {
  const SLMBranchFields* f = Fields();
  return f ? f->flags : 0;
}

void CLMBranch::SetFlags(int32_t mask, bool on) {
  if (CLMBranchManager* m = Manager()) m->SetFlags(this, mask, on);
}

void CLMBranch::RemoveProgressSymbol() {
  const SLMBranchFields* f = Fields();
  if (!f) return;
  auto it = std::find_if(f->symbols.begin(), f->symbols.end(),
                         [](int32_t s) { return s >= 81 && s <= 89; });
  if (it == f->symbols.end()) return;
  const int32_t symbol = *it;
  LPChange change(*this);
  RemoveQuickSymbol(symbol);
  SetFlags(kFlagProgress, false);
}

void CLMBranch::SetCompleteSymbol(double completion) {
  if (CLMBranchManager* m = Manager()) m->SetCompleteSymbol(this, completion);
}
