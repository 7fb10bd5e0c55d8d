#include "drawing/drawings/CSXDDrawingStorage.h"

#include "drawing/drawings/CSXDDrawing.h"
#include "framework/io/CSXArch.h"

SX_IMPLEMENT_RTTI(CSXDDrawingStorage, RTTIObject)

const SXDRefList<CSXDDrawing>& CSXDDrawingStorage::Children() const {
  static const SXDRefList<CSXDDrawing> kEmpty;
  const SXDStorageFields* s = GetStorageState();
  return s ? s->children : kEmpty;
}

CSXDDrawing* CSXDDrawingStorage::GetAt(int32_t index) const {
  const auto& list = Children();
  const auto i = static_cast<uint32_t>(index);
  return i < list.size() ? list[i].Get() : nullptr;
}

int32_t CSXDDrawingStorage::IndexOf(const CSXDDrawing* drawing) const {
  if (!drawing) return -1;
  const auto& list = Children();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].Get() == drawing) return static_cast<int32_t>(i);
  }
  return -1;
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
  return true;
}

bool CSXDDrawingStorage::ListErase(const CSXDDrawing* drawing) {
  SXDStorageFields* s = GetStorageState();
  const int32_t i = IndexOf(drawing);
  if (!s || i < 0) return false;
  s->children.erase(static_cast<size_t>(i));
  return true;
}

void CSXDDrawingStorage::ListMove(int32_t from, int32_t to) {
  SXDStorageFields* s = GetStorageState();
  if (!s || from == to) return;
  const SXDRef<CSXDDrawing> ref = s->children[static_cast<size_t>(from)];
  s->children.erase(static_cast<size_t>(from));
  s->children.insert(static_cast<size_t>(to), ref);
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
  }
}

void CSXDDrawingStorage::RemoveAll() {
  if (SXDStorageFields* s = GetStorageState()) s->children.clear();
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
