/*
 * Keeps the styles of a drawing kernel as references in a property object, and creates, removes,
 * stores and repairs them. A new style either copies a source or derives from it through a base
 * reference, and the manager listens to each style it creates. Loading has two stages: Serialize
 * reads the references, then OnEndLoad replaces an outdated current style, cuts cycles in the base
 * chains and lets derived styles hear their bases. After a style is deleted, the property pointer
 * is fetched again before it is used.
 */
#include "drawing/styles/CSXDStyleManager.h"

#include <cstddef>
#include <set>
#include <utility>

#include "drawing/kernel/CSXDrawKernel.h"
#include "framework/io/CSXArch.h"

SX_IMPLEMENT_RTTI(CSXDStyleManager, CSXDManager)

bool CSXDStyleManagerProp::EqualValues(const CSXDObjectProp& other) const {
  // The cast is unchecked, here and in CopyValues: other must be a CSXDStyleManagerProp.
  const auto& o = static_cast<const CSXDStyleManagerProp&>(other);
  return CSXDObjectProp::EqualValues(other) && SXDSameIds(styles, o.styles) &&
         SXDSameIds(second, o.second) && SXDSameRef(defaultStyle, o.defaultStyle) &&
         SXDSameRef(currentStyle, o.currentStyle);
}

void CSXDStyleManagerProp::CopyValues(const CSXDObjectProp& other) {
  CSXDObjectProp::CopyValues(other);
  const auto& o = static_cast<const CSXDStyleManagerProp&>(other);
  styles = o.styles;
  second = o.second;
  defaultStyle = o.defaultStyle;
  currentStyle = o.currentStyle;
}

void CSXDStyleManager::RegisterCreators(SXCreatorMapT<SXDClassID>& creators) {
  creators[&CSXDStyle::classID] = &SXDCreate<CSXDStyle>;
  creators[&CSXDDefaultStyle::classID] = &SXDCreate<CSXDDefaultStyle>;
  creators[&CSXDCurrentStyle::classID] = &SXDCreate<CSXDCurrentStyle>;
  creators[&CSXDStyleAttribColor::classID] = &SXDCreate<CSXDStyleAttribColor>;
  creators[&CSXDStyleAttribVariant::classID] = &SXDCreate<CSXDStyleAttribVariant>;
  creators[&CSXDStyleAttribPoint::classID] = &SXDCreate<CSXDStyleAttribPoint>;
  creators[&CSXDStyleAttribSize::classID] = &SXDCreate<CSXDStyleAttribSize>;
  creators[&CSXDStyleAttribRect::classID] = &SXDCreate<CSXDStyleAttribRect>;
  // The map is filled even without an object manager; only the marking of reused classes needs
  // one.
  if (CSXObjectManager_RTTIObject* om = GetObjects()) {
    om->AddReusedInstanceClass(&CSXDDefaultStyle::classID);
    om->AddReusedInstanceClass(&CSXDCurrentStyle::classID);
  }
}

// Makes a default and a current style through the object manager. The style list is left as it is,
// and without a manager or property nothing happens.
void CSXDStyleManager::Reset() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  CSXDStyleManagerProp* f = Fields();
  if (!om || !f) return;
  f->defaultStyle.Set(SXDCast<CSXDDefaultStyle>(om->CreateObject(&CSXDDefaultStyle::classID)));
  f->currentStyle.Set(SXDCast<CSXDStyle>(om->CreateObject(&CSXDCurrentStyle::classID)));
}

CSXDDefaultStyle* CSXDStyleManager::GetDefaultStyle() const {
  const CSXDStyleManagerProp* f = std::as_const(*this).Fields();
  return f ? f->defaultStyle.Get() : nullptr;
}

CSXDStyle* CSXDStyleManager::GetCurrentStyle() const {
  const CSXDStyleManagerProp* f = std::as_const(*this).Fields();
  return f ? f->currentStyle.Get() : nullptr;
}

int32_t CSXDStyleManager::GetStyleCount() const {
  const CSXDStyleManagerProp* f = std::as_const(*this).Fields();
  return f ? static_cast<int32_t>(f->styles.size()) : 0;
}

// An index outside the list gives null: with three styles, 0, 1 and 2 are answered, -1 and 3 are
// not.
CSXDStyle* CSXDStyleManager::GetStyleAt(int32_t index) const {
  const CSXDStyleManagerProp* f = std::as_const(*this).Fields();
  if (!f || index < 0 || static_cast<size_t>(index) >= f->styles.size()) return nullptr;
  return f->styles[static_cast<size_t>(index)].Get();
}

const SXDRefList<CSXDStyle>& CSXDStyleManager::GetSecondList() const {
  // The method returns a reference, so the empty list must outlive the call.
  static const SXDRefList<CSXDStyle> kEmpty;
  const CSXDStyleManagerProp* f = std::as_const(*this).Fields();
  return f ? f->second : kEmpty;
}

// Lists the new style and listens to it before the source is applied. Without a source the style
// is returned as created; otherwise it takes the source as its base or receives a copy of it.
CSXDStyle* CSXDStyleManager::CreateStyle(CSXDStyle* source, bool derive) {
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om || !Fields()) return nullptr;
  auto* style = SXDCast<CSXDStyle>(om->CreateObject(&CSXDStyle::classID));
  if (!style) return nullptr;
  Fields()->styles.emplace_back(style);
  style->AddListener(AsListener());
  if (!source) return style;
  if (derive) {
    // Attributes are dropped first, so that a derived style starts with nothing but its base.
    style->RemoveAllAttribs();
    style->SetBaseStyle(source);
  } else {
    style->CopyFrom(*source);
  }
  return style;
}

CSXDStyle* CSXDStyleManager::CreateStyleFrom(bool fromDefault, bool derive) {
  return CreateStyle(fromDefault ? GetDefaultStyle() : GetCurrentStyle(), derive);
}

namespace {

// Styles are listed as they are made, by rising id, and every topic has one of its own: a binary
// search finds one where a walk from the front made deleting a large subtree cost its size times
// the list. A list out of that order is walked.
ptrdiff_t FindStyle(const SXDRefList<CSXDStyle>& styles, int32_t id) {
  // Finds the first id not below the wanted one. For ids 3, 7, 9 and id 7, middle 1 sets high to
  // 1, middle 0 sets low to 1, and position 1 matches.
  size_t low = 0;
  size_t high = styles.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (styles[middle].GetID() < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < styles.size() && styles[low].GetID() == id) return static_cast<ptrdiff_t>(low);
  // An id that is not listed at all also ends up here and costs a full walk.
  return styles.FindIndexIf([&](const SXDRef<CSXDStyle>& r) { return r.GetID() == id; });
}

}  // namespace

// A style missing from the list is left untouched, neither deleted nor disconnected.
void CSXDStyleManager::RemoveStyle(CSXDStyle* style) {
  CSXDStyleManagerProp* f = Fields();
  if (!f || !style) return;
  const auto at = FindStyle(f->styles, style->GetId());
  if (at < 0) return;
  style->RemoveListener(AsListener());
  style->Delete();
  // The position was found before Delete, so it holds only while Delete leaves the order of the
  // list alone.
  if ((f = Fields())) f->styles.erase(static_cast<size_t>(at));
}

// Follows the base chain from each living style and remembers the styles passed. With A based on
// B, B on C and C on A, the walk from A meets A again with previous at C, so C gets the new base.
// The caller has to make sure that an object manager exists.
void CSXDStyleManager::BreakBaseCycles() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  CSXDStyle* fallback = GetDefaultStyle();
  std::vector<CSXDStyle*> styles;
  om->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (!o->IsAlive()) return;
    if (auto* s = SXDCast<CSXDStyle>(o)) styles.push_back(s);
  });
  for (CSXDStyle* start : styles) {
    std::set<CSXDStyle*> path;
    CSXDStyle* previous = nullptr;
    for (CSXDStyle* s = start; s; s = s->GetBaseStyle()) {
      // The first insert into the empty set succeeds, so previous is set by the time a style
      // repeats.
      if (!path.insert(s).second) {
        CSXDStyle* target = fallback;
        // Where the default style cannot serve as base without closing a chain again, the
        // reference becomes null and the chain ends here.
        if (target && (target == previous || previous->ChainHolds(target))) target = nullptr;
        previous->StoreBaseReference(target);
        break;
      }
      previous = s;
    }
  }
}

void CSXDStyleManager::OnEndLoad() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  CSXDStyleManagerProp* f = Fields();
  if (!om || !f) return;
  if (om->GetStoredKernelVersion() < CSXDrawKernel::kRecordVersion &&
      !SXIsKindOf<CSXDCurrentStyle>(f->currentStyle.Get())) {
    if (CSXDStyle* old = f->currentStyle.Get()) old->Delete();
    if ((f = Fields())) {
      f->currentStyle.Set(SXDCast<CSXDStyle>(om->CreateObject(&CSXDCurrentStyle::classID)));
    }
  }
  // Cycles go before the connecting below, so that no style starts to hear a base that is then cut
  // off.
  BreakBaseCycles();
  // A record holds the base references but not the hearing: each derived style hears its base
  // again, so that a change of the base reaches the drawings drawn with it.
  om->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (!o->IsAlive()) return;
    if (auto* style = SXDCast<CSXDStyle>(o))
      if (CSXDStyle* base = style->GetBaseStyle()) base->AddListener(style->AsListener());
  });
}

void CSXDStyleManager::AddDependentObjects(SXDependentObjectsT<SXDClassID>& record) {
  // The loop runs over a copy because the callback appends to record.ids, which could invalidate
  // iterators into it.
  const std::vector<int32_t> listed = record.ids;
  for (int32_t id : listed) {
    auto* style = SXDCast<CSXDStyle>(record.objectManager.FindObject(id));
    if (!style) continue;
    style->CollectDependencies([&](CSXDObject* o) {
      // Only objects that this record's object manager finds under their own id are added; null
      // and objects from elsewhere are refused.
      if (!o || record.objectManager.FindObject(o->GetId()) != o) return false;
      record.ids.push_back(o->GetId());
      return true;
    });
  }
}

void CSXDStyleManager::OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap) {
  CSXObjectManager_RTTIObject* om = GetObjects();
  for (int32_t id : ids) {
    auto* style = SXDCast<CSXDStyle>(om->FindObject(id));
    // The default style ends the chains, so it must not be given itself as base.
    if (!style || SXIsKindOf<CSXDDefaultStyle>(style)) continue;
    style->ReownAttributes();
    if (!style->GetBaseStyle()) style->SetBaseStyle(GetDefaultStyle());
  }
}

void CSXDStyleManager::Serialize(CSXArch& ar) {
  CSXDObject::Serialize(ar);
  CSXDStyleManagerProp* f = Fields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || ar.HasError()) return;
  if (ar.IsStoring()) {
    om->WriteObjectRefVector(ar, f->styles);
    om->WriteObjectRefVector(ar, f->second);
    om->WriteObjectRef(ar, f->defaultStyle);
    om->WriteObjectRef(ar, f->currentStyle);
    return;
  }
  // Deleting works from a copy of the list, so changes to the property meanwhile cannot disturb
  // the loop.
  const SXDRefList<CSXDStyle> old = f->styles;
  for (const auto& ref : old) {
    if (ref.Get()) ref->Delete();
  }
  if (!(f = Fields())) return;
  // The reads must keep the order of the writes above, as nothing in the calls names the field.
  if (!om->ReadObjectRefVector(ar, f->styles)) return;
  if (!om->ReadObjectRefVector(ar, f->second)) return;
  om->ReadObjectRef(ar, f->defaultStyle);
  om->ReadObjectRef(ar, f->currentStyle);
}
