#include "drawing/styles/CSXDStyle.h"

#include <set>
#include <utility>

#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/CSXArch.h"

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

void CSXDStyle::Announce() {
  CSXDStyleNotification notification(this);
  BroadcastNotification(&notification);
}

void CSXDStyle::OnDelete() {
  CSXDObject::OnDelete();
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

CSXDStyleAttrib* CSXDStyle::GetAttrib(int32_t id, bool noInherit, bool create) {
  if (CSXDStyleAttrib* own = GetOwnAttrib(id)) return own;
  CSXDStyle* base = GetBaseStyle();
  if (base && !noInherit) {
    int hops = 0;
    for (CSXDStyle* s = base; s && hops < kMaxChain; s = s->GetBaseStyle(), ++hops) {
      if (CSXDStyleAttrib* found = s->GetOwnAttrib(id)) return found;
    }
  }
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
  if (auto* a = dynamic_cast<CSXDStyleAttribVariant*>(GetAttrib(id, false, false))) {
    return a->GetValue().GetLong();
  }
  const SXDDefaultAttrib* d = SXDFindDefaultAttrib(id);
  return d ? SXDDefaultVariant(*d).GetLong() : 0;
}

double CSXDStyle::ReadDouble(int32_t id) {
  if (auto* a = dynamic_cast<CSXDStyleAttribVariant*>(GetAttrib(id, false, false))) {
    return a->GetValue().GetDouble();
  }
  const SXDDefaultAttrib* d = SXDFindDefaultAttrib(id);
  return d ? SXDDefaultVariant(*d).GetDouble() : 0.0;
}

SXString CSXDStyle::ReadString(int32_t id) {
  if (auto* a = dynamic_cast<CSXDStyleAttribVariant*>(GetAttrib(id, false, false))) {
    return a->GetValue().GetString();
  }
  const SXDDefaultAttrib* d = SXDFindDefaultAttrib(id);
  return d ? SXDDefaultVariant(*d).GetString() : SXString();
}

TK_COLOR CSXDStyle::ReadColor(int32_t id) {
  if (auto* a = dynamic_cast<CSXDStyleAttribColor*>(GetAttrib(id, false, false))) {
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
  CSXDStyleProp* f = Fields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || ar.HasError()) return;
  if (ar.IsStoring()) {
    ar.WriteWString(f->name);
    om->WriteObjectRef(ar, f->base);
    ar.WriteLong(static_cast<int32_t>(f->attributes.size()));
    for (const auto& [id, ref] : f->attributes) {
      ar.WriteLong(id);
      om->WriteObjectRef(ar, ref);
    }
    return;
  }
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
