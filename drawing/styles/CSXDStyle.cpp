#include "drawing/styles/CSXDStyle.h"

#include <atomic>
#include <set>
#include <utility>

#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/CSXArch.h"
#include "framework/undo/CSXStateUndoManager.h"

SX_IMPLEMENT_RTTI(CSXDStyleNotification, CSXNotification)
SX_IMPLEMENT_RTTI(CSXDStyle, CSXDObject, CSXBroadcaster)
SX_IMPLEMENT_RTTI(CSXDDefaultStyle, CSXDStyle)
SX_IMPLEMENT_RTTI(CSXDCurrentStyle, CSXDStyle)

bool CSXDStyleProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CSXDStyleProp&>(other);
  if (!CSXDObjectProp::EqualValues(other) || name != o.name || !SXDSameRef(base, o.base) ||
      attributes.size() != o.attributes.size()) {
    return false;
  }
  for (auto a = attributes.begin(), b = o.attributes.begin(); a != attributes.end(); ++a, ++b) {
    if (a->first != b->first || !SXDSameRef(a->second, b->second)) return false;
  }
  return true;
}

void CSXDStyleProp::CopyValues(const CSXDObjectProp& other) {
  CSXDObjectProp::CopyValues(other);
  const auto& o = static_cast<const CSXDStyleProp&>(other);
  name = o.name;
  attributes = o.attributes;
  base = o.base;
}

TK_COLOR SXDColorWithAlpha(const TK_COLOR& color, uint8_t alpha) {
  switch (color.kind) {
    case TKColorRGB:
    case TKColorARGB:
      return TK_COLOR::FromARGB(alpha, color.Red(), color.Green(), color.Blue());
    case TKColorCMYK: {
      const TKRgb rgb = CmykToRgb(color.value[0], color.value[1], color.value[2], color.value[3]);
      return TK_COLOR::FromARGB(alpha, rgb.red, rgb.green, rgb.blue);
    }
    default:
      return TK_COLOR::FromARGB(alpha, 0, 0, 0);
  }
}

// ---- cached look-ups

namespace {
// Starts at 1, so that a fresh table (generation 0) is never taken as current.
std::atomic<uint64_t> g_styleGeneration{1};
}  // namespace

void CSXDStyle::DropCachedLookups() {
  g_styleGeneration.fetch_add(1, std::memory_order_relaxed);
}

CSXDStyle::~CSXDStyle() {
  DropCachedLookups();
}

CSXDStyleAttrib::~CSXDStyleAttrib() {
  CSXDStyle::DropCachedLookups();
}

void CSXDStyle::OnStateChanged(int kind) {
  CSXDObject::OnStateChanged(kind);
  DropCachedLookups();
}

CSXDStyle::SLookup::Slot& CSXDStyle::SLookup::Find(int32_t id) {
  const size_t mask = table.size() - 1;
  size_t i = (static_cast<uint32_t>(id) * 2654435761u) & mask;
  while (table[i].id != id && table[i].id != kEmpty) i = (i + 1) & mask;
  return table[i];
}

void CSXDStyle::SLookup::Reset(uint64_t now, uint64_t rewound) {
  generation = now;
  rewinds = rewound;
  used = 0;
  if (table.empty()) table.resize(16);
  for (Slot& slot : table) slot = {kEmpty, nullptr};
}

CSXDStyleAttrib* CSXDStyle::CachedAttrib(int32_t id) {
  // A load binds references after reading the records: nothing is cached until it is done.
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (id == SLookup::kEmpty || IsDeleted() || !om || om->IsLoading()) return ResolveAttrib(id);
  if (!lookup_) lookup_ = std::make_unique<SLookup>();
  const uint64_t now = g_styleGeneration.load(std::memory_order_relaxed);
  const uint64_t rewound = GetOwner() ? GetOwner()->GetRewindCount() : 0;
  if (lookup_->generation != now || lookup_->rewinds != rewound) lookup_->Reset(now, rewound);
  SLookup::Slot* slot = &lookup_->Find(id);
  if (slot->id == id) return slot->attrib;
  CSXDStyleAttrib* attrib = ResolveAttrib(id);
  // A read changes no style, but keep the table at most half full.
  if (2 * (lookup_->used + 1) > lookup_->table.size()) {
    std::vector<SLookup::Slot> old(lookup_->table.size() * 2, {SLookup::kEmpty, nullptr});
    old.swap(lookup_->table);
    for (const SLookup::Slot& s : old) {
      if (s.id != SLookup::kEmpty) lookup_->Find(s.id) = s;
    }
    slot = &lookup_->Find(id);
  }
  *slot = {id, attrib};
  ++lookup_->used;
  return attrib;
}

void CSXDStyle::Announce() {
  if (quiet_) return;
  CSXDStyleNotification notification(this);
  BroadcastNotification(&notification);
}

void CSXDStyle::OnDelete() {
  CSXDObject::OnDelete();
  DropCachedLookups();
  CSXDStyleProp* f = Fields();
  if (!f) return;
  for (auto& [id, ref] : f->attributes) {
    if (ref.Get()) ref->Delete();
  }
}

bool CSXDStyle::OnObjectNotification(CSXBroadcaster*, CSXNotification* notification) {
  BroadcastNotification(notification);
  return true;
}

void CSXDStyle::SetName(const SXString& name) {
  CSXDStyleProp* f = Fields();
  if (!f || f->name == name) return;
  CSXDContext* context = GetDContext();
  context->BeginChange();
  if ((f = Fields())) f->name = name;
  context->EndChange();
}

SXString CSXDStyle::GetName() const {
  const CSXDStyleProp* f = std::as_const(*this).Fields();
  return f ? f->name : SXString();
}

CSXDStyle* CSXDStyle::GetBaseStyle() const {
  const CSXDStyleProp* f = std::as_const(*this).Fields();
  return f ? f->base.Get() : nullptr;
}

int32_t CSXDStyle::GetBaseStyleId() const {
  const CSXDStyleProp* f = std::as_const(*this).Fields();
  return f ? f->base.GetID() : -1;
}

bool CSXDStyle::ChainHolds(const CSXDStyle* from) const {
  int hops = 0;
  for (const CSXDStyle* s = from; s && hops < kMaxChain; s = s->GetBaseStyle(), ++hops) {
    if (s == this) return true;
  }
  return false;
}

void CSXDStyle::StoreBaseReference(CSXDStyle* base) {
  if (CSXDStyleProp* f = Fields()) f->base.Set(base);
}

bool CSXDStyle::SetBaseStyle(CSXDStyle* base) {
  CSXDStyleProp* f = Fields();
  if (!f) return false;
  if (f->base.Get() == base) return true;
  // A cycle would make every lookup and every announcement run forever.
  if (base && ChainHolds(base)) return false;
  CSXDContext* context = GetDContext();
  context->BeginChange();
  if (CSXDStyle* old = GetBaseStyle()) old->RemoveListener(AsListener());
  StoreBaseReference(base);
  if (base) base->AddListener(AsListener());
  Announce();
  context->EndChange();
  return true;
}

CSXDStyleAttrib* CSXDStyle::GetOwnAttrib(int32_t id) const {
  const CSXDStyleProp* f = std::as_const(*this).Fields();
  if (!f) return nullptr;
  auto it = f->attributes.find(id);
  return it != f->attributes.end() ? it->second.Get() : nullptr;
}

CSXDStyleAttrib* CSXDStyle::AddAttrib(int32_t id, const ClassID* record) {
  if (CSXDStyleAttrib* own = GetOwnAttrib(id)) return own;
  if (IsDeleted()) return nullptr;
  CSXDContext* context = GetDContext();
  context->BeginChange();
  CSXDStyleAttrib* attrib = SXDCast<CSXDStyleAttrib>(GetObjects()->CreateObject(record));
  if (attrib) {
    Fields()->attributes[id].Set(attrib);
    attrib->SetAttribId(id);
    attrib->SetParent(this);
    Announce();
  }
  context->EndChange();
  return attrib;
}

void CSXDStyle::RemoveAttrib(int32_t id) {
  CSXDStyleProp* f = Fields();
  if (!f || !f->attributes.count(id)) return;
  CSXDContext* context = GetDContext();
  context->BeginChange();
  if ((f = Fields())) {
    auto it = f->attributes.find(id);
    if (it->second.Get()) it->second->Delete();
    f->attributes.erase(it);
  }
  Announce();
  context->EndChange();
}

void CSXDStyle::RemoveAllAttribs() {
  CSXDStyleProp* f = Fields();
  if (!f || f->attributes.empty()) return;
  CSXDContext* context = GetDContext();
  context->BeginChange();
  if ((f = Fields())) {
    for (auto& [key, ref] : f->attributes) {
      if (ref.Get()) ref->Delete();
    }
    f->attributes.clear();
  }
  Announce();
  context->EndChange();
}

CSXDStyleAttrib* CSXDStyle::ResolveAttrib(int32_t id) const {
  if (CSXDStyleAttrib* own = GetOwnAttrib(id)) return own;
  int hops = 0;
  for (CSXDStyle* s = GetBaseStyle(); s && hops < kMaxChain; s = s->GetBaseStyle(), ++hops) {
    if (CSXDStyleAttrib* found = s->GetOwnAttrib(id)) return found;
  }
  return nullptr;
}

CSXDStyleAttrib* CSXDStyle::GetAttrib(int32_t id, bool noInherit, bool create) {
  if (!noInherit) {
    if (CSXDStyleAttrib* found = CachedAttrib(id)) return found;
  } else if (CSXDStyleAttrib* own = GetOwnAttrib(id)) {
    return own;
  }
  CSXDStyle* base = GetBaseStyle();
  if (!create || !base) return nullptr;
  CSXDStyleAttrib* inherited = base->GetAttrib(id, false, false);
  return inherited ? AddAttrib(id, inherited->GetClassID()) : nullptr;
}

void CSXDStyle::GetAttribIds(std::vector<int32_t>& ids) const {
  const CSXDStyleProp* f = std::as_const(*this).Fields();
  if (!f) return;
  for (const auto& [id, ref] : f->attributes) ids.push_back(id);
}

void CSXDStyle::ReownAttributes() {
  CSXDStyleProp* f = Fields();
  if (!f) return;
  for (auto& [id, ref] : f->attributes) {
    if (ref.Get()) ref->SetParent(this);
  }
}

void CSXDStyle::CopyFrom(CSXDStyle& other) {
  if (&other == this || !Fields()) return;
  CSXDStyle* base = other.GetBaseStyle();
  {
    CSXDStyleProp* f = Fields();
    f->name = other.GetName();
    // Copying a style that derives from this one must not close a cycle.
    if (!base || !ChainHolds(base)) f->base.Set(base);
  }
  RemoveAllAttribs();
  std::vector<int32_t> ids;
  other.GetAttribIds(ids);
  for (int32_t id : ids) {
    CSXDStyleAttrib* source = other.GetOwnAttrib(id);
    if (!source) continue;
    if (CSXDStyleAttrib* mine = AddAttrib(id, source->GetClassID())) mine->CopyValueFrom(*source);
  }
}

void CSXDStyle::ApplyFrom(CSXDStyle& source, bool firstOnly, bool overwrite) {
  std::set<int32_t> handled;
  int hops = 0;
  for (CSXDStyle* s = &source; s && hops < kMaxChain; s = s->GetBaseStyle(), ++hops) {
    if (SXIsKindOf<CSXDDefaultStyle>(s)) break;
    std::vector<int32_t> ids;
    s->GetAttribIds(ids);
    for (int32_t id : ids) {
      if (!handled.insert(id).second) continue;
      if (GetOwnAttrib(id) && !overwrite) continue;
      CSXDStyleAttrib* from = s->GetOwnAttrib(id);
      CSXDStyleAttrib* to = GetAttrib(id, true, true);
      if (to && from && to != from) to->CopyValueFrom(*from);
    }
    if (firstOnly) break;
  }
  ReownAttributes();
}

void CSXDStyle::CollectDependencies(const Collector& collect) {
  if (!collect(this)) return;
  CSXDStyleProp* f = Fields();
  if (!f) return;
  for (auto& [id, ref] : f->attributes) {
    if (ref.Get()) collect(ref.Get());
  }
  CSXDStyle* base = GetBaseStyle();
  CSXDStyleManager* manager = GetDContext()->GetStyleManager();
  CSXDStyle* defaultStyle = manager ? manager->GetDefaultStyle() : nullptr;
  if (base && base != defaultStyle && !ChainHolds(base)) base->CollectDependencies(collect);
}

// ---- typed reads

int32_t CSXDStyle::ReadLong(int32_t id) {
  CSXDStyleAttrib* found = GetAttrib(id, false, false);
  if (CSXDStyleAttribVariant* a = found ? found->AsVariant() : nullptr) {
    return a->GetValue().GetLong();
  }
  const SXDDefaultAttrib* d = SXDFindDefaultAttrib(id);
  return d ? SXDDefaultVariant(*d).GetLong() : 0;
}

double CSXDStyle::ReadDouble(int32_t id) {
  CSXDStyleAttrib* found = GetAttrib(id, false, false);
  if (CSXDStyleAttribVariant* a = found ? found->AsVariant() : nullptr) {
    return a->GetValue().GetDouble();
  }
  const SXDDefaultAttrib* d = SXDFindDefaultAttrib(id);
  return d ? SXDDefaultVariant(*d).GetDouble() : 0.0;
}

SXString CSXDStyle::ReadString(int32_t id) {
  CSXDStyleAttrib* found = GetAttrib(id, false, false);
  if (CSXDStyleAttribVariant* a = found ? found->AsVariant() : nullptr) {
    return a->GetValue().GetString();
  }
  const SXDDefaultAttrib* d = SXDFindDefaultAttrib(id);
  return d ? SXDDefaultVariant(*d).GetString() : SXString();
}

TK_COLOR CSXDStyle::ReadColor(int32_t id) {
  CSXDStyleAttrib* found = GetAttrib(id, false, false);
  if (CSXDStyleAttribColor* a = found ? found->AsColor() : nullptr) {
    return a->GetColor();
  }
  const SXDDefaultAttrib* d = SXDFindDefaultAttrib(id);
  return d ? SXDDefaultColor(*d) : TK_COLOR::FromARGB(255, 0, 0, 0);
}

TK_PEN& CSXDStyle::MakePen(TK_PEN& pen, int32_t colorId, int32_t styleId, int32_t widthId,
                           bool ghost) {
  const TK_COLOR color = SXDColorWithAlpha(ReadColor(colorId), ghost ? 128 : 255);
  MakeDashedPen(pen, ReadLong(styleId), color, ReadDouble(widthId));
  return pen;
}

CTKBrush& CSXDStyle::MakeBrush(CTKBrush& brush, int32_t foregroundId, int32_t backgroundId,
                               int32_t fillStyleId, bool ghost, const TSXRect<double>& bounds) {
  const uint8_t alpha = ghost ? 128 : 255;
  const TK_COLOR fg = SXDColorWithAlpha(ReadColor(foregroundId), alpha);
  const TK_COLOR bg = SXDColorWithAlpha(ReadColor(backgroundId), alpha);
  MakeHatchOrGradientBrush(brush, ReadLong(fillStyleId), fg, bg, &bounds);
  return brush;
}

CTKFont& CSXDStyle::MakeFont(CTKFont& font, int32_t nameId, int32_t sizeId, int32_t styleId,
                             int32_t unitId) {
  font.SetFont(ReadString(nameId), ReadDouble(sizeId), ReadLong(styleId), ReadLong(unitId));
  return font;
}

// ---- record

void CSXDStyle::Serialize(CSXArch& ar) {
  CSXDObject::Serialize(ar);
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (ar.IsStoring()) {
    // Storing only reads: a save takes no snapshot of the style.
    const CSXDStyleProp* f = std::as_const(*this).Fields();
    if (!f || ar.HasError()) return;
    ar.WriteWString(f->name);
    om->WriteObjectRef(ar, f->base);
    ar.WriteLong(static_cast<int32_t>(f->attributes.size()));
    for (const auto& [id, ref] : f->attributes) {
      ar.WriteLong(id);
      om->WriteObjectRef(ar, ref);
    }
    return;
  }
  CSXDStyleProp* f = Fields();
  if (!f || ar.HasError()) return;
  f->name.clear();
  ar.ReadWString(f->name);
  om->ReadObjectRef(ar, f->base);
  int32_t count = 0;
  ar.ReadLong(count);
  f->attributes.clear();
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
    ar.SetError();
    return;
  }
  for (int32_t i = 0; i < count && !ar.HasError(); ++i) {
    int32_t id = 0;
    ar.ReadLong(id);
    if (ar.HasError()) break;
    // Map nodes stay put, so the queued references stay valid until they are resolved.
    om->ReadObjectRef(ar, f->attributes[id]);
  }
}

void CSXDDefaultStyle::Serialize(CSXArch& ar) {
  if (ar.IsLoading()) RemoveAllAttribs();
  CSXDStyle::Serialize(ar);
}

void CSXDCurrentStyle::Serialize(CSXArch& ar) {
  if (ar.IsLoading()) RemoveAllAttribs();
  CSXDStyle::Serialize(ar);
}
