/*
 * Creates, lists, removes and stores the styles of a grid, and mends their links after loads and
 * copies. Registration makes the default and current styles; later styles come from CreateStyle,
 * which lists them and listens to them. The lists and references live in fields changed through
 * Write and so follow undo, but listener links do not, which is why OnRestored and OnEndLoad lay
 * them again. Objects read into an existing store pass through OnObjectsRead, which gives a base
 * to styles that arrived without theirs.
 */
#include "outline/grid/CSXGridControlStyleManager.h"

#include <algorithm>
#include <unordered_set>

#include "framework/io/CSXArch.h"
#include "framework/rtti/SXCachedCast.h"
#include "outline/grid/CSXGridControlRow.h"

SX_IMPLEMENT_RTTI(CSXGridControlStyleManager, CSXGridControlManager)

bool SXGridStyleManagerFields::Equals(const SXGridStyleManagerFields& o) const {
  return EqualsBase(o) && SXSameRefs(styles, o.styles) && SXSameRefs(second, o.second) &&
         SXSameRef(defaultStyle, o.defaultStyle) && SXSameRef(currentStyle, o.currentStyle);
}

CSXGridControlStyleManager::CSXGridControlStyleManager(CSXGridContextBase* context)
    : CSXGridControlManager(context) {}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlStyleManager::CreateStateData() const {
  return std::make_unique<TSXGridProp<SXGridStyleManagerFields>>();
}

void CSXGridControlStyleManager::GetCreators(SXGridCreatorMap& creators) {
  creators[&CSXGridControlStyle::classID] = &CSXGridControlStyle::Create;
  creators[&CSXGridControlDefaultStyle::classID] = &CSXGridControlDefaultStyle::Create;
  creators[&CSXGridControlCurrentStyle::classID] = &CSXGridControlCurrentStyle::Create;
  creators[&CSXGridControlStyleAttribColor::classID] = &CSXGridControlStyleAttribColor::Create;
  creators[&CSXGridControlStyleAttribVariant::classID] = &CSXGridControlStyleAttribVariant::Create;
  creators[&CSXGridControlStyleAttribPoint::classID] = &CSXGridControlStyleAttribPoint::Create;
  creators[&CSXGridControlStyleAttribSize::classID] = &CSXGridControlStyleAttribSize::Create;
  creators[&CSXGridControlStyleAttribRect::classID] = &CSXGridControlStyleAttribRect::Create;
  // Objects of a single-instance class are left out of what a load replaces, so the default and
  // current styles are read over in place.
  if (CSXGridObjectManager* store = GetStore()) {
    store->AddSingleInstanceClass(&CSXGridControlDefaultStyle::classID);
    store->AddSingleInstanceClass(&CSXGridControlCurrentStyle::classID);
  }
}

// Neither style joins the styles list, so RemoveStyle does not find them and the manager does not
// listen to them.
void CSXGridControlStyleManager::OnRegistered() {
  auto* defaultStyle = SXGridCreate<CSXGridControlDefaultStyle>(GetStore());
  auto* currentStyle = SXGridCreate<CSXGridControlCurrentStyle>(GetStore());
  if (auto* f = Write<SXGridStyleManagerFields>()) {
    f->defaultStyle.Set(defaultStyle);
    f->currentStyle.Set(currentStyle);
  }
}

CSXGridControlDefaultStyle* CSXGridControlStyleManager::GetDefaultStyle() const {
  return Read<SXGridStyleManagerFields>().defaultStyle.Get();
}

CSXGridControlStyle* CSXGridControlStyleManager::GetCurrentStyle() const {
  return Read<SXGridStyleManagerFields>().currentStyle.Get();
}

const SXGridRefList<CSXGridControlStyle>& CSXGridControlStyleManager::GetStyles() const {
  return Read<SXGridStyleManagerFields>().styles;
}

CSXGridControlStyle* CSXGridControlStyleManager::CreateStyle() {
  SXGridUpdateScope scope(*this);
  auto* style = SXGridCreate<CSXGridControlStyle>(GetStore());
  if (!style) return nullptr;
  if (auto* f = Write<SXGridStyleManagerFields>()) f->styles.emplace_back(style);
  style->AddListener(this);
  return style;
}

CSXGridControlStyle* CSXGridControlStyleManager::CreateStyleFrom(CSXGridControlStyle* style,
                                                                 bool derive) {
  // This scope encloses the one in CreateStyle, so making the style and filling it count as one
  // update.
  SXGridUpdateScope scope(*this);
  CSXGridControlStyle* made = CreateStyle();
  // Without a source the new style is returned just as CreateStyle made it.
  if (!made || !style) return made;
  if (derive) {
    // An own attribute would hide the base's attribute of the same id, so the own ones go before
    // the base is set.
    made->RemoveAllAttribs();
    made->SetBaseStyle(style);
  } else {
    made->CopyFrom(style);
  }
  return made;
}

void CSXGridControlStyleManager::RemoveStyle(CSXGridControlStyle* style) {
  if (!style) return;
  const auto& styles = GetStyles();
  auto it = std::find_if(styles.begin(), styles.end(),
                         [&](const auto& r) { return r.GetID() == style->GetID(); });
  if (it == styles.end()) return;
  // An index stays usable even if Write hands out another copy of the fields, where the iterator
  // would not. With ids 5, 7 and 9 listed, removing 7 gives index 1.
  const auto index = it - styles.begin();
  SXGridUpdateScope scope(*this);
  // The manager stops listening first, so it hears nothing of the deletion that follows.
  style->RemoveListener(this);
  style->MarkDeleted();
  if (auto* f = Write<SXGridStyleManagerFields>()) f->styles.erase(static_cast<size_t>(index));
}

bool CSXGridControlStyleManager::HandleNotification(CSXBroadcaster*, CSXNotification*) {
  return true;
}

void CSXGridControlStyleManager::OnDelete() {
  auto* f = Write<SXGridStyleManagerFields>();
  if (!f) return;
  if (CSXGridControlDefaultStyle* d = f->defaultStyle.Get(); d && !d->IsDeleted()) {
    d->MarkDeleted();
  }
  for (auto& ref : f->styles) {
    // Styles already deleted are passed over so that their deletion does not run twice. The list
    // is cleared only after the loop, which still needs its references.
    if (CSXGridControlStyle* s = ref.Get(); s && !s->IsDeleted()) s->MarkDeleted();
  }
  f->styles.clear();
}

void CSXGridControlStyleManager::OnRestored() {
  for (const auto& ref : GetStyles()) {
    if (CSXGridControlStyle* s = ref.Get()) s->AddListener(this);
  }
}

void CSXGridControlStyleManager::OnEndLoad() {
  CSXGridObjectManager* store = GetStore();
  if (!store) return;
  if (store->GetStoredKernelVersion() < 2) {
    // Older sets kept a plain style as the current one.
    CSXGridControlStyle* current = GetCurrentStyle();
    // A set stored as version 1 with a plain style here gets a new current style in its place; one
    // that already has the right class is kept.
    if (!SXIsKindOf<CSXGridControlCurrentStyle>(current)) {
      if (current && !current->IsDeleted()) current->MarkDeleted();
      auto* replacement = SXGridCreate<CSXGridControlCurrentStyle>(store);
      if (auto* f = Write<SXGridStyleManagerFields>()) f->currentStyle.Set(replacement);
    }
  }
  // Listener links are not stored: every style hears its base, the manager its own styles.
  store->ForEachObject([](CSXGridObjectBase* o) {
    // Cells can be very numerous and are not styles, so they leave before the cast.
    if (SXGridIsCell(o)) return;
    auto* style = SXCachedCast<CSXGridControlStyle>(o);
    if (style && style->IsAlive()) style->RelistenToBase();
  });
  OnRestored();
}

void CSXGridControlStyleManager::AddDependentObjects(SXDependentObjectsT<const ClassID*>& record) {
  // Gathered apart, because appending to record.ids while the loop walks it would invalidate the
  // loop's iterators.
  std::vector<int32_t> more;
  SXGridCollector collector{more, record.objectManager};
  for (int32_t id : record.ids) {
    auto* style = SXGridFind<CSXGridControlStyle>(&record.objectManager, id, true);
    if (style) style->CollectDependencies(collector);
  }
  // The appended ids are not visited by the loop above, so a style's CollectDependencies has to
  // report whatever the style needs.
  record.ids.insert(record.ids.end(), more.begin(), more.end());
}

void CSXGridControlStyleManager::OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap) {
  CSXGridObjectManager* store = GetStore();
  if (!store) return;
  // Filled completely before any style is changed, so a base is recognised even when it comes
  // later in ids than the style derived from it.
  std::unordered_set<int32_t> listed;
  for (int32_t id : ids) {
    if (CSXGridObjectBase* o = store->FindObject(id, true)) listed.insert(o->GetID());
  }
  for (int32_t id : ids) {
    auto* style = SXGridFind<CSXGridControlStyle>(store, id, true);
    // The default style ends the base chains and must have no base itself; ValidateLoaded refuses
    // a set where it has one.
    if (!style || style == GetDefaultStyle()) continue;
    CSXGridControlStyle* base = style->GetBase();
    // Suppose ids holds 12 with base 15, and 15 with base 3, which is not in ids. Style 12 keeps
    // its base, while 15 is put under the default style, as is a style with no base.
    if (base && listed.count(base->GetID())) continue;
    style->SetBaseStyle(GetDefaultStyle());
  }
}

void CSXGridControlStyleManager::Serialize(CSXArch& ar) {
  CSXGridControlObject::Serialize(ar);
  CSXGridObjectManager* store = GetStore();
  if (ar.IsStoring()) {
    // Storing goes through Read, so saving does not open the fields for a change.
    const SXGridStyleManagerFields& f = Read<SXGridStyleManagerFields>();
    store->WriteObjectRefVector(ar, f.styles);
    store->WriteObjectRefVector(ar, f.second);
    store->WriteObjectRef(ar, f.defaultStyle);
    store->WriteObjectRef(ar, f.currentStyle);
    return;
  }
  auto* f = Write<SXGridStyleManagerFields>();
  if (!f) return;
  // The reads must keep the order of the writes above. A list that fails to read ends the loading
  // here and leaves the later fields as they were.
  if (!store->ReadObjectRefVector(ar, f->styles)) return;
  if (!store->ReadObjectRefVector(ar, f->second)) return;
  store->ReadObjectRef(ar, f->defaultStyle);
  store->ReadObjectRef(ar, f->currentStyle);
}
