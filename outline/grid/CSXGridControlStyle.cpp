/*
 * Implements grid styles: a name, a link to a base style and a map of own attributes by id, kept
 * in a state record that is read and written through Read and Write. A lookup takes the own
 * attribute first and can then walk the base links, where the nearest style wins. A style listens
 * to its base and passes change notifications on, so a change travels down to all levels of
 * derived styles. Attributes are separate objects of the store, so removing one means marking it
 * deleted as well as dropping the reference. Pens, brushes and fonts are built from looked-up
 * attributes.
 */
#include "outline/grid/CSXGridControlStyle.h"

#include <set>

#include "framework/io/CSXArch.h"
#include "outline/grid/CSXGridControlStyleManager.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKFont.h"
#include "view/graphics/TKPen.h"

SX_IMPLEMENT_RTTI(CSXGridControlStyleNotification, CSXNotification)
SX_IMPLEMENT_RTTI(CSXGridControlStyle, CSXGridControlLinked)
SX_IMPLEMENT_RTTI(CSXGridControlDefaultStyle, CSXGridControlStyle)
SX_IMPLEMENT_RTTI(CSXGridControlCurrentStyle, CSXGridControlStyle)

namespace {
// A walk along base links stops after this many steps whatever the links say.
size_t ChainLimit(const CSXGridControlObject& o) {
  const CSXGridObjectManager* store = o.GetStore();
  // A chain without a loop cannot hold more styles than the store has objects: with 5 objects the
  // limit is 6, so only a looping chain is cut. Without a store just the starting style is
  // visited.
  return store ? store->GetObjectCount() + 1 : 1;
}
}  // namespace

bool SXGridCollector::Add(CSXGridControlObject* object) {
  // Compares the pointer and not just the id, because an object of another store can carry an id
  // that is also in use here. Null is refused too. Adding the same object twice lists its id
  // twice.
  if (!object || store.FindObject(object->GetID()) != object) return false;
  ids.push_back(object->GetID());
  return true;
}

bool SXGridStyleFields::Equals(const SXGridStyleFields& o) const {
  if (!EqualsBase(o) || name != o.name || !SXSameRef(base, o.base)) return false;
  if (attribs.size() != o.attribs.size()) return false;
  // Walks both maps side by side, which relies on equal maps giving their ids in the same order.
  // The size check above keeps b from running past its end.
  for (auto a = attribs.begin(), b = o.attribs.begin(); a != attribs.end(); ++a, ++b) {
    if (a->first != b->first || !SXSameRef(a->second, b->second)) return false;
  }
  return true;
}

CSXGridControlStyle::CSXGridControlStyle(CSXGridContextBase* context)
    : CSXGridControlLinked(context) {}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlStyle::CreateStateData() const {
  // The record type must be the one that Read and Write are asked for throughout this class.
  return std::make_unique<TSXGridProp<SXGridStyleFields>>();
}

CSXGridControlStyle* CSXGridControlStyle::GetBase() const {
  return Read<SXGridStyleFields>().base.Get();
}

const SXGridAttribMap& CSXGridControlStyle::GetOwnAttribs() const {
  return Read<SXGridStyleFields>().attribs;
}

CSXGridControlStyleAttrib* CSXGridControlStyle::GetOwnAttrib(int32_t id) const {
  const SXGridAttribMap& map = GetOwnAttribs();
  auto it = map.find(id);
  // Null can also mean that the id is in the map but its reference leads to no object.
  return it == map.end() ? nullptr : it->second.Get();
}

// A style counts as inheriting from itself, which the loop checks in SetBaseStyle and CopyFrom
// depend on. For a null argument the answer is false.
bool CSXGridControlStyle::InheritsFrom(const CSXGridControlStyle* other) const {
  size_t steps = ChainLimit(*this);
  for (const CSXGridControlStyle* s = this; s && steps > 0; s = s->GetBase(), --steps) {
    if (s == other) return true;
  }
  return false;
}

void CSXGridControlStyle::Notify() {
  // Lives on the stack for the length of the broadcast, so a listener must not keep the pointer.
  CSXGridControlStyleNotification notification(this);
  BroadcastNotification(&notification);
}

void CSXGridControlStyle::SetName(const SXString& name) {
  // An unchanged name returns before any write. A changed one sends no notification, unlike a
  // change of base or attributes.
  if (Read<SXGridStyleFields>().name == name) return;
  SXGridUpdateScope scope(*this);
  if (auto* f = Write<SXGridStyleFields>()) f->name = name;
}

SXString CSXGridControlStyle::GetName() const {
  return Read<SXGridStyleFields>().name;
}

ISXGridStyle* CSXGridControlStyle::GetBaseStyle() const {
  return GetBase();
}

void CSXGridControlStyle::SetBaseStyle(ISXGridStyle* base) {
  auto* style = dynamic_cast<CSXGridControlStyle*>(base);
  // Null is a valid argument and clears the base; an object of another class is ignored.
  if (base && !style) return;
  if (style == GetBase()) return;
  // Refuses a loop. With B based on A, making B the base of A fails because B inherits from A; a
  // style as its own base fails the same way.
  if (style && style->InheritsFrom(this)) return;
  SXGridUpdateScope scope(*this);
  // Has to come before the write, after which GetBase no longer gives the old base.
  if (CSXGridControlStyle* old = GetBase()) old->RemoveListener(this);
  if (auto* f = Write<SXGridStyleFields>()) f->base.Set(style);
  if (style) style->AddListener(this);
  Notify();
}

// Brings the listening in line with the stored base when the link was written without
// SetBaseStyle, as CopyFrom does. Only styles are dropped from the broadcasters; others stay.
void CSXGridControlStyle::RelistenToBase() {
  // A copy, so that RemoveListener cannot disturb the set being walked.
  const BroadcasterSet heard = GetBroadcasters();
  for (CSXBroadcaster* b : heard) {
    if (dynamic_cast<CSXGridControlStyle*>(b)) b->RemoveListener(this);
  }
  if (CSXGridControlStyle* base = GetBase()) {
    if (base->IsAlive()) base->AddListener(this);
  }
}

bool CSXGridControlStyle::HandleNotification(CSXBroadcaster* sender,
                                             CSXNotification* notification) {
  if (SXIsKindOf<CSXGridControlStyleNotification>(notification) &&
      dynamic_cast<CSXGridControlStyle*>(sender) != nullptr) {
    // Passes on the same object, which still names the style that changed first. With C based on B
    // and B on A, a change in A reaches the listeners of C through B.
    BroadcastNotification(notification);
  }
  return false;
}

// Starts at the base, so an own attribute is never the answer.
CSXGridControlStyleAttrib* CSXGridControlStyle::FindInherited(int32_t id) const {
  size_t steps = ChainLimit(*this);
  for (const CSXGridControlStyle* s = GetBase(); s && steps > 0; s = s->GetBase(), --steps) {
    if (CSXGridControlStyleAttrib* a = s->GetOwnAttrib(id)) return a;
  }
  return nullptr;
}

ISXGridStyleAttrib* CSXGridControlStyle::GetAttrib(int32_t id, bool noInherit, bool create) {
  if (CSXGridControlStyleAttrib* own = GetOwnAttrib(id)) return own;
  if (!noInherit) {
    if (CSXGridControlStyleAttrib* inherited = FindInherited(id)) return inherited;
  }
  // Takes effect only together with noInherit: otherwise an inherited attribute has already been
  // returned above, or there is none and the result is null. Creating needs an inherited
  // attribute, since its class is the only one known here.
  if (create) {
    // A new own attribute of the inherited one's class, holding its kind's initial value.
    if (CSXGridControlStyleAttrib* inherited = FindInherited(id)) {
      return GetAttribOrCreate(id, inherited->GetClassID());
    }
  }
  return nullptr;
}

ISXGridStyleAttrib* CSXGridControlStyle::GetAttribOrCreate(int32_t id, const ClassID* attribClass) {
  // An existing attribute is returned whatever its class, so attribClass counts only for a new
  // one.
  if (CSXGridControlStyleAttrib* own = GetOwnAttrib(id)) return own;
  CSXGridObjectManager* store = GetStore();
  if (!store || IsDeleted()) return nullptr;
  SXGridUpdateScope scope(*this);
  CSXGridObjectBase* made = store->CreateObject(attribClass);
  auto* attrib = dynamic_cast<CSXGridControlStyleAttrib*>(made);
  if (!attrib) {
    // Not an attribute class: whatever was made is taken back.
    if (auto* other = dynamic_cast<CSXGridControlObject*>(made)) other->MarkDeleted();
    return nullptr;
  }
  // The attribute is put in the map and given its id and owner before Notify, so listeners find it
  // complete.
  if (auto* f = Write<SXGridStyleFields>()) f->attribs[id].Set(attrib);
  attrib->SetAttribIdState(id);
  attrib->SetOwner(this);
  Notify();
  return attrib;
}

void CSXGridControlStyle::RemoveAttrib(int32_t id) {
  // Asks the map and not GetOwnAttrib, so an entry whose reference leads to no object can be
  // removed as well.
  if (GetOwnAttribs().count(id) == 0) return;
  SXGridUpdateScope scope(*this);
  auto* f = Write<SXGridStyleFields>();
  if (!f) return;
  auto it = f->attribs.find(id);
  if (CSXGridControlStyleAttrib* a = it->second.Get()) a->MarkDeleted();
  f->attribs.erase(it);
  Notify();
}

void CSXGridControlStyle::RemoveAllAttribs() {
  if (GetOwnAttribs().empty()) return;
  SXGridUpdateScope scope(*this);
  auto* f = Write<SXGridStyleFields>();
  if (!f) return;
  for (auto& [id, ref] : f->attribs) {
    if (CSXGridControlStyleAttrib* a = ref.Get()) a->MarkDeleted();
  }
  // Cleared after the loop, which needs the references to reach the objects. Listeners get one
  // notification for the whole set, not one per attribute.
  f->attribs.clear();
  Notify();
}

// The attributes go with their style. Those already deleted are skipped, and the map keeps its
// references.
void CSXGridControlStyle::OnDelete() {
  for (const auto& [id, ref] : GetOwnAttribs()) {
    if (CSXGridControlStyleAttrib* a = ref.Get(); a && !a->IsDeleted()) a->MarkDeleted();
  }
}

void CSXGridControlStyle::CopyFrom(ISXGridStyle* other) {
  CopyFrom(dynamic_cast<CSXGridControlStyle*>(other));
}

void CSXGridControlStyle::CopyFrom(CSXGridControlStyle* other) {
  if (!other || other == this) return;
  SXGridUpdateScope scope(*this);
  CSXGridControlStyle* base = other->GetBase();
  // Taking over this base would close a loop. Copying B, based on A, into A would make A its own
  // base, so A ends up without one.
  if (base && base->InheritsFrom(this)) base = nullptr;
  if (auto* f = Write<SXGridStyleFields>()) {
    f->name = other->GetName();
    f->base.Set(base);
  }
  // A copy that inherits hears its base like any derived style.
  RelistenToBase();
  // Removes ids the other style lacks, and makes GetAttribOrCreate build each attribute in the
  // source's class instead of returning an old one of another class.
  RemoveAllAttribs();
  for (const auto& [id, ref] : other->GetOwnAttribs()) {
    CSXGridControlStyleAttrib* source = ref.Get();
    if (!source) continue;
    auto* mine =
        dynamic_cast<CSXGridControlStyleAttrib*>(GetAttribOrCreate(id, source->GetClassID()));
    // Copies the contents into an attribute of this style, so the two styles do not share
    // attribute objects.
    if (mine) mine->CopyStateFrom(*source);
  }
}

// Flattens the source and its bases into own attributes of this style. sourceOnly stops after the
// source itself; overwrite lets it replace attributes this style already owns.
void CSXGridControlStyle::MergeFrom(ISXGridStyle* sourceStyle, bool sourceOnly, bool overwrite) {
  auto* source = dynamic_cast<CSXGridControlStyle*>(sourceStyle);
  if (!source) return;
  SXGridUpdateScope scope(*this);
  std::set<int32_t> handled;
  size_t steps = ChainLimit(*this);
  for (CSXGridControlStyle* s = source; s && steps > 0; s = s->GetBase(), --steps) {
    // Default values are not copied. If the source is itself a default style, nothing is merged.
    if (SXIsKindOf<CSXGridControlDefaultStyle>(s)) break;
    // A copy of the map: creating own attributes may touch the source when it is this style.
    const SXGridAttribMap attribs = s->GetOwnAttribs();
    for (const auto& [id, ref] : attribs) {
      // The nearest style wins. If the source and its base both hold id 7, the source's is used
      // and the base's skipped; without this, overwrite would let the base's value replace it.
      if (!handled.insert(id).second) continue;
      CSXGridControlStyleAttrib* from = ref.Get();
      if (!from) continue;
      if (GetOwnAttrib(id) && !overwrite) continue;
      // Asks for an own attribute: an inherited one would belong to a base, and writing to it
      // would change other styles too.
      auto* mine = dynamic_cast<CSXGridControlStyleAttrib*>(GetAttrib(id, true, true));
      // Without an inherited attribute of the id there is no class to look up: the source's.
      if (!mine) {
        mine = dynamic_cast<CSXGridControlStyleAttrib*>(GetAttribOrCreate(id, from->GetClassID()));
      }
      // The two are the same object when a style is merged into itself.
      if (mine && mine != from) mine->CopyStateFrom(*from);
    }
    if (sourceOnly) break;
  }
  for (const auto& [id, ref] : GetOwnAttribs()) {
    if (CSXGridControlStyleAttrib* a = ref.Get()) a->SetOwner(this);
  }
}

namespace {
TK_COLOR ColorOf(ISXGridStyleAttrib* attrib, bool halfTransparent) {
  TK_COLOR stored;
  // A missing attribute, or one that is not a colour, leaves the default colour's channels in use.
  if (auto* c = dynamic_cast<CSXGridControlStyleAttribColor*>(attrib)) stored = c->GetValue();
  // The stored alpha is not used: opaque, or half transparent when asked.
  return TK_COLOR::FromARGB(halfTransparent ? 128 : 255, stored.Red(), stored.Green(),
                            stored.Blue());
}
CSXVariant VariantOf(ISXGridStyleAttrib* attrib) {
  // Null and attributes of another kind both give an empty variant.
  if (auto* v = dynamic_cast<CSXGridControlStyleAttribVariant*>(attrib)) return v->GetValue();
  return CSXVariant();
}
}  // namespace

TK_PEN& CSXGridControlStyle::GetPen(TK_PEN& out, int32_t colorId, int32_t styleId, int32_t widthId,
                                    bool halfTransparent) {
  const TK_COLOR color = ColorOf(GetAttrib(colorId), halfTransparent);
  const int32_t lineStyle = VariantOf(GetAttrib(styleId)).GetLong();
  const double width = VariantOf(GetAttrib(widthId)).GetDouble();
  MakeDashedPen(out, lineStyle, color, width);
  return out;
}

CTKBrush& CSXGridControlStyle::GetBrush(CTKBrush& out, int32_t firstColorId, int32_t secondColorId,
                                        int32_t fillStyleId, bool halfTransparent,
                                        const SXRectD* rect) {
  const TK_COLOR first = ColorOf(GetAttrib(firstColorId), halfTransparent);
  const TK_COLOR second = ColorOf(GetAttrib(secondColorId), halfTransparent);
  // Both colours are looked up whatever the fill style; MakeHatchOrGradientBrush decides how to
  // use them.
  const int32_t fillStyle = VariantOf(GetAttrib(fillStyleId)).GetLong();
  MakeHatchOrGradientBrush(out, fillStyle, first, second, rect);
  return out;
}

CTKFont& CSXGridControlStyle::GetFont(CTKFont& out, int32_t nameId, int32_t sizeId, int32_t styleId,
                                      int32_t unitId) {
  const SXString face = VariantOf(GetAttrib(nameId)).GetString();
  const double size = VariantOf(GetAttrib(sizeId)).GetDouble();
  const int32_t style = VariantOf(GetAttrib(styleId)).GetLong();
  const int32_t unit = VariantOf(GetAttrib(unitId)).GetLong();
  out = CTKFont(face, size, style, unit);
  return out;
}

void CSXGridControlStyle::CollectDependencies(SXGridCollector& collector) {
  auto* manager = SXGridManager<CSXGridControlStyleManager>(&collector.store);
  const CSXGridControlStyle* defaultStyle = manager ? manager->GetDefaultStyle() : nullptr;
  size_t steps = ChainLimit(*this);
  for (CSXGridControlStyle* s = this; s && steps > 0; --steps) {
    // A style outside the collector's store ends the walk, and its bases are not collected either.
    if (!collector.Add(s)) return;
    for (const auto& [id, ref] : s->GetOwnAttribs()) collector.Add(ref.Get());
    CSXGridControlStyle* base = s->GetBase();
    // The default style is left out when reached as a base, but is collected when the walk starts
    // at it, since Add runs first. Without a manager the walk goes on to the root.
    if (!base || base == defaultStyle) return;
    s = base;
  }
}

void CSXGridControlStyle::Serialize(CSXArch& ar) {
  CSXGridControlObject::Serialize(ar);
  CSXGridObjectManager* store = GetStore();
  if (ar.IsStoring()) {
    const SXGridStyleFields& f = Read<SXGridStyleFields>();
    // The reading part below must take the fields in this order: name, base, count, then an id and
    // a reference for each attribute.
    ar.WriteWString(f.name);
    store->WriteObjectRef(ar, f.base);
    ar.WriteLong(static_cast<int32_t>(f.attribs.size()));
    for (const auto& [id, ref] : f.attribs) {
      ar.WriteLong(id);
      store->WriteObjectRef(ar, ref);
    }
    return;
  }
  auto* f = Write<SXGridStyleFields>();
  if (!f) return;
  // The attributes held before loading are marked deleted while the map still leads to them.
  for (auto& [id, ref] : f->attribs) {
    if (CSXGridControlStyleAttrib* a = ref.Get(); a && !a->IsDeleted()) a->MarkDeleted();
  }
  f->attribs.clear();
  f->name.clear();
  ar.ReadWString(f->name);
  store->ReadObjectRef(ar, f->base);
  int32_t count = 0;
  ar.ReadLong(count);
  // The count comes from the archive, so it is checked before the loop runs on it. A refused count
  // sets the error and leaves the map empty, with name and base already read.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
    ar.SetError();
    return;
  }
  for (int32_t i = 0; i < count && !ar.HasError(); ++i) {
    int32_t id = 0;
    ar.ReadLong(id);
    // Indexing makes the entry. An id that occurs twice is read into the same entry, so the map
    // can end up smaller than count.
    store->ReadObjectRef(ar, f->attribs[id]);
  }
}
