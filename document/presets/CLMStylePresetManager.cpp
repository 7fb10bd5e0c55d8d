/*
 * Keeps the numbered style presets of a map, each a table from style key to a style object in the
 * drawing kernel. A preset comes from the built-in look, a theme file or the saved document. A
 * theme is read into a scratch kernel and its styles are flattened into new styles of this kernel.
 * A document load runs Prepare, Serialize and Finish in that order, because stored style ids can
 * be turned into pointers only once the style objects exist. Presets hold plain pointers, and
 * RemovePreset deletes the styles behind them.
 */
#include "document/presets/CLMStylePresetManager.h"

#include <algorithm>
#include <utility>

#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/CSXArch.h"
#include "framework/serialize/SXPictureArchive.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"

namespace {

// "PSIX" in file order.
constexpr int32_t kThemeTag = 0x58495350;
// A preset's id, name count, kind, picture flag and style count.
constexpr uint64_t kMinPresetSize = 17;

// One path shared by all managers. While it is empty, BuildDefaultPreset goes straight to the
// built-in look.
SXString& DefaultThemePath() {
  static SXString path;
  return path;
}

// Sets the style's own attribute of that id (made like the one it inherits) to a value.
void SetLong(CSXDStyle& style, int32_t id, int32_t value) {
  // A missing attribute or one of another kind fails the cast, and the style is left as it is.
  auto* a = dynamic_cast<ISXStyleAttribVariant*>(style.GetAttrib(id, true, true));
  if (!a) return;
  // An attribute that holds a double keeps that type: a font size of 14 is then stored as 14.0.
  if (a->GetValue().GetType() == kSXVariantDouble) {
    a->SetDouble(value);
  } else {
    a->SetLong(value);
  }
}

void SetText(CSXDStyle& style, int32_t id, const char16_t* text) {
  if (auto* a = dynamic_cast<ISXStyleAttribVariant*>(style.GetAttrib(id, true, true))) {
    a->SetString(text);
  }
}

void SetColour(CSXDStyle& style, int32_t id, uint32_t abgr) {
  if (auto* a = dynamic_cast<ISXStyleAttribColor*>(style.GetAttrib(id, true, true))) {
    a->SetColor(MakeColorFromRGB(abgr));
  }
}

void SetMargins(CSXDStyle& style, double margin) {
  if (auto* a = dynamic_cast<ISXStyleAttribRect*>(style.GetAttrib(kLMTopicMargins, true, true))) {
    a->SetRect(TSXRect<double>(margin, margin, margin, margin));
  }
}

// The look of each style key in the built-in preset.
void FillDefaultStyle(CSXDStyle& style, int32_t key) {
  // Set for every key before the cases below; key 10 later changes both caps to 5.
  SetLong(style, SXDLineStartCap, 0);
  SetLong(style, SXDLineEndCap, 0);
  SetColour(style, SXDTextBackColor, 0xFFFFFFFF);
  // The rows below are filled by position, so moving or adding a field means changing all four of
  // them in the same way.
  struct Topic {
    const char16_t* font;
    int32_t effects, size;
    uint32_t text;
    double margins;
    int32_t shape, anchor;
    uint32_t fill2, fill1;
    int32_t fillKind, lineWidth;
    uint32_t line;
  };
  // Keys 0, 1, 6 and 8; the other topic keys take only what is common to them.
  static constexpr Topic kCentral{u"Arial", 1,          14,         0xFF414141, 12, 3,
                                  1,        0xFFDDFAE9, 0xFFB4F3CE, 42,         2,  0xFF7CCF9C};
  static constexpr Topic kMain{u"Tahoma", 1,          12,         0xFF414141, 10, 3,
                               0,         0xFFFFFFFF, 0xFFDDDDDD, 42,         1,  0xFFC0C0C0};
  static constexpr Topic kCallout{u"Tahoma", 0,          12,         0xFF000000, 17, 13,
                                  0,         0xFF65CBFC, 0xFF83E9FF, 42,         1,  0xFF0088E3};
  static constexpr Topic kFloating{u"Tahoma", 0,          10,         0xFF000000, 8, 1,
                                   0,         0xFFFFFFFF, 0xFFFFFFFF, 0,          1, 0xFFC0C0C0};
  // Null means the key has no full row, and it then takes one of the two shorter branches.
  const Topic* full = key == 0   ? &kCentral
                      : key == 1 ? &kMain
                      : key == 6 ? &kCallout
                      : key == 8 ? &kFloating
                                 : nullptr;
  if (full) {
    SetText(style, SXDFontName, full->font);
    SetLong(style, SXDFontStyle, full->effects);
    SetLong(style, SXDFontSize, full->size);
    SetColour(style, SXDTextColor, full->text);
    SetMargins(style, full->margins);
    SetLong(style, kLMTopicShape, full->shape);
    SetLong(style, kLMSubtopicAnchor, full->anchor);
    SetColour(style, SXDFillBackColor, full->fill2);
    SetColour(style, SXDFillColor, full->fill1);
    SetLong(style, SXDFillStyle, full->fillKind);
    SetLong(style, SXDLineWidth, full->lineWidth);
    SetColour(style, SXDLineColor, full->line);
  } else if (key == 10) {
    // Key 10 gets only fill and line attributes here: no font, margins or topic shape.
    SetColour(style, SXDFillBackColor, 0xFF700000);
    SetColour(style, SXDFillColor, 0xFF700000);
    SetLong(style, SXDFillStyle, 0);
    SetLong(style, SXDLineWidth, 3);
    SetColour(style, SXDLineColor, 0xFF700000);
    SetLong(style, SXDLineStyle, 5);
    SetLong(style, SXDLineStartCap, 5);
    SetLong(style, SXDLineEndCap, 5);
  } else {
    // Keys 2 to 5, 7 and 9.
    SetLong(style, SXDFontStyle, 0);
    // These keys get no font name, text colour, fill or line colour of their own here.
    SetLong(style, SXDFontSize, 10);
    SetMargins(style, 8);
    SetLong(style, kLMTopicShape, 1);
    SetLong(style, kLMSubtopicAnchor, 0);
    SetLong(style, SXDLineWidth, 1);
  }
}

// The style's own attributes and those of its base chain up to the default style, nearer ones
// first, copied into the target style.
void CopyFlattened(CSXDStyle& source, CSXDStyle& target) {
  target.SetName(source.GetName());
  int hops = 0;
  // The walk ends at the end of the chain, at the default style, whose attributes are not copied,
  // or after kMaxChain steps, which also bounds a chain that loops.
  for (CSXDStyle* s = &source; s && !SXDCast<CSXDDefaultStyle>(s) && hops < CSXDStyle::kMaxChain;
       s = s->GetBaseStyle(), ++hops) {
    std::vector<int32_t> ids;
    s->GetAttribIds(ids);
    for (int32_t id : ids) {
      CSXDStyleAttrib* from = s->GetOwnAttrib(id);
      // An id the target already owns is kept, so the nearer style wins: with size 14 on the
      // source and size 12 plus a colour on its base, the target gets 14 and the base's colour.
      if (!from || target.GetOwnAttrib(id)) continue;
      // The new attribute is made with the source's class id, so the value is copied between
      // attributes of the same class.
      if (CSXDStyleAttrib* to = target.AddAttrib(id, from->GetClassID())) to->CopyValueFrom(*from);
    }
  }
}

// A null object or one without a class record counts as no style object. LoadThemeFile refuses a
// theme in which this fails for any object.
bool IsStyleObject(const CSXObjectT<SXDClassID>* object) {
  const ClassID* record = object ? object->GetClassID() : nullptr;
  return record && (record->IsDerivedFrom(&CSXDStyle::classID) ||
                    record->IsDerivedFrom(&CSXDStyleAttrib::classID));
}

}  // namespace

void LMSetDefaultThemePath(const SXString& path) {
  DefaultThemePath() = path;
}

const SXString& LMGetDefaultThemePath() {
  return DefaultThemePath();
}

// The kernel may be null; the methods that use it test for that first.
CLMStylePresetManager::CLMStylePresetManager(CLMIdeoraDrawKernel* kernel) : kernel_(kernel) {}

CLMStylePresetManager::~CLMStylePresetManager() = default;

// The preset stays owned by the map, so the pointer holds only until the preset is removed or a
// document load replaces it.
CLMStylePreset* CLMStylePresetManager::FindPreset(int32_t id) const {
  auto it = presets_.find(id);
  return it == presets_.end() ? nullptr : it->second.get();
}

// An unknown id leaves the present selection unchanged.
void CLMStylePresetManager::SelectPreset(int32_t id) {
  if (FindPreset(id)) currentId_ = id;
}

int32_t CLMStylePresetManager::AddPreset(const SXString& name, int32_t kind,
                                         const std::map<int32_t, CSXDStyle*>& styles) {
  // An empty name or table is refused with -1, and the selection does not change.
  if (name.empty() || styles.empty()) return -1;
  auto preset = std::make_unique<CLMStylePreset>();
  preset->styles = styles;
  preset->name = name;
  preset->kind = kind;
  // The counter only moves forward here, so a removed preset's id is not handed out again: after
  // removing preset 4 as the latest, the next one is 5.
  const int32_t id = ++lastId_;
  presets_[id] = std::move(preset);
  currentId_ = id;
  return id;
}

// Deletes the preset's styles along with its entry. Without a style manager only the entry goes.
bool CLMStylePresetManager::RemovePreset(int32_t id) {
  auto it = presets_.find(id);
  if (it == presets_.end()) return false;
  CSXDStyleManager* styles = kernel_ ? kernel_->GetStyleManager() : nullptr;
  if (styles) {
    CSXDContext* context = kernel_->GetContext();
    context->BeginChange();
    for (auto& [key, style] : it->second->styles) {
      // A style may already have been deleted by other means, and such a one must not be removed
      // twice.
      if (!style || style->IsDeleted()) continue;
      styles->RemoveStyle(style);
      // A style the manager no longer lists (one a file load replaced) still goes.
      if (!style->IsDeleted()) style->Delete();
    }
    context->EndChange();
  }
  presets_.erase(it);
  // No other preset is chosen in its place; -1 stands for no selection.
  if (currentId_ == id) currentId_ = -1;
  return true;
}

void CLMStylePresetManager::BuildDefaultPreset() {
  const SXString& theme = LMGetDefaultThemePath();
  if (!theme.empty()) {
    // A theme that cannot be loaded gives -1, and the built-in preset is then made instead.
    const int32_t id = LoadThemeFile(theme);
    if (id >= 0) {
      SelectPreset(id);
      return;
    }
  }
  CSXDStyleManager* manager = kernel_ ? kernel_->GetStyleManager() : nullptr;
  if (!manager) return;
  std::map<int32_t, CSXDStyle*> styles;
  CSXDContext* context = kernel_->GetContext();
  context->BeginChange();
  for (int32_t key = 0; key < kStyleKeyCount; ++key) {
    CSXDStyle* style = manager->CreateStyleFrom(true, true);
    // A style that cannot be made leaves its key out of the table, so no null pointer is stored.
    if (!style) continue;
    FillDefaultStyle(*style, key);
    styles[key] = style;
  }
  context->EndChange();
  // If no style could be made the table is empty, and AddPreset then adds nothing.
  AddPreset(u"DefaultPreset", kDefaultPresetKind, styles);
}

// The folder is cut off before the extension, so a dot in a folder name does no harm:
// "my.themes/Blue.v2.thm" gives "Blue.v2".
SXString CLMStylePresetManager::ThemeNameFromPath(const SXString& path) {
  const size_t slash = path.find_last_of(u"/\\");
  SXString name = slash == SXString::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != SXString::npos) name.resize(dot);
  return name;
}

bool CLMStylePresetManager::SaveThemeFile(int32_t presetId, const SXString& path) {
  CLMStylePreset* preset = FindPreset(presetId);
  if (path.empty() || !preset || !kernel_) return false;
  CSXArch ar(path, false);
  if (!ar.IsOpen()) return false;
  // LoadThemeFile reads in this same order: tag, version, style count, name, kind, the key and id
  // pairs, then the objects.
  ar.WriteInt(kThemeTag);
  ar.WriteLong(kThemeVersion);
  ar.WriteLong(static_cast<int32_t>(preset->styles.size()));
  ar.WriteWString(ThemeNameFromPath(path));
  ar.WriteLong(preset->kind);
  std::vector<int32_t> ids;
  for (const auto& [key, style] : preset->styles) {
    ar.WriteLong(key);
    // A key without a style is still written, with id -1, because the count above includes it.
    ar.WriteLong(style ? style->GetId() : -1);
    if (style && style->IsAlive()) ids.push_back(style->GetId());
  }
  kernel_->GetObjectManager()->WriteObjectSet(ar, ids);
  // Flushed before the error check, so that a failure while writing out the buffer counts too.
  ar.Flush();
  const bool ok = !ar.HasError();
  ar.Close();
  return ok;
}

int32_t CLMStylePresetManager::LoadThemeFile(const SXString& path) {
  CSXDStyleManager* manager = kernel_ ? kernel_->GetStyleManager() : nullptr;
  if (!manager) return -1;
  CSXArch ar(path, true);
  if (!ar.IsOpen()) return -1;
  int32_t tag = 0;
  int32_t version = 0;
  int32_t count = 0;
  ar.ReadInt(tag);  // not checked: older tools wrote other tags
  ar.ReadLong(version);
  if (ar.HasError() || version > themeVersion_) return -1;
  ar.ReadLong(count);
  // A pair takes 8 bytes, two 4-byte numbers, so 1000 styles need 8000 bytes. Checking this before
  // the vector is sized keeps a damaged count from asking for a huge allocation.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) return -1;
  SXString name;
  int32_t kind = 0;
  ar.ReadWString(name);
  ar.ReadLong(kind);
  std::vector<std::pair<int32_t, int32_t>> pairs(static_cast<size_t>(count));
  for (auto& [key, id] : pairs) {
    ar.ReadLong(key);
    ar.ReadLong(id);
  }
  if (ar.HasError()) return -1;
  // The styles are read into a kernel of their own first: only style objects are taken, and
  // nothing reaches the document's kernel unless the whole file reads.
  CLMIdeoraDrawKernel scratch;
  // Maps the ids stored in the file to those the objects received in the scratch kernel.
  SXParameterMap idMap;
  if (!scratch.GetObjectManager()->ReadObjectSet(ar, {}, idMap)) return -1;
  for (const auto& [stored, now] : idMap) {
    if (!IsStyleObject(scratch.GetObjectManager()->FindObject(now))) return -1;
  }
  std::map<int32_t, CSXDStyle*> found;
  for (const auto& [key, stored] : pairs) {
    auto mapped = idMap.find(stored);
    // Pairs whose id was not read, such as -1, are skipped, and the first usable pair for a key
    // wins.
    if (mapped == idMap.end() || found.count(key)) continue;
    if (auto* style = SXDCast<CSXDStyle>(scratch.GetObjectManager()->FindObject(mapped->second))) {
      found[key] = style;
    }
  }
  // The last check before this kernel is changed: a theme needs a name and at least one style.
  if (name.empty() || found.empty()) return -1;
  std::map<int32_t, CSXDStyle*> styles;
  CSXDContext* context = kernel_->GetContext();
  context->BeginChange();
  for (const auto& [key, source] : found) {
    CSXDStyle* style = manager->CreateStyleFrom(true, true);
    if (!style) continue;
    // The base styles stay behind in the scratch kernel, which ends with this call, so their
    // attributes have to be copied in now.
    CopyFlattened(*source, *style);
    styles[key] = style;
  }
  context->EndChange();
  return AddPreset(name, kind, styles);
}

void CLMStylePresetManager::Prepare(CSXArch& ar) {
  if (ar.IsStoring()) return;
  // Drops what an earlier load left staged. With read_ false, Finish does nothing unless Serialize
  // has run for this load.
  staged_.clear();
  read_ = false;
}

bool CLMStylePresetManager::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    ar.WriteLong(static_cast<int32_t>(presets_.size()));
    for (const auto& [id, preset] : presets_) {
      ar.WriteLong(id);
      ar.WriteWString(preset->name);
      ar.WriteLong(preset->kind);
      // The flag is written from what is really there, because the reading side expects picture
      // data whenever it is set.
      const bool withPicture = preset->hasPicture && preset->picture;
      ar.WriteBool(withPicture);
      if (withPicture) WriteImageToArchive(preset->picture.get(), ar);
      ar.WriteLong(static_cast<int32_t>(preset->styles.size()));
      CSXObjectManager_RTTIObject* objects = kernel_ ? kernel_->GetObjectManager() : nullptr;
      for (const auto& [key, style] : preset->styles) {
        ar.WriteLong(key);
        const int32_t id = style ? style->GetId() : -1;
        // The conversion to the object base comes before the void pointer, since the base may lie
        // at another address and a void pointer can no longer be adjusted.
        const void* base = static_cast<const CSXObjectManager_RTTIObject::Object*>(style);
        // The id written is the one the object manager gives for the stored object, which can
        // differ from the live id. Without a manager the live id is written, or -1 for no style.
        ar.WriteLong(objects && style ? objects->GetStoredId(base, id) : id);
      }
    }
    return !ar.HasError();
  }
  // Reading only fills staged_; presets_ is not touched until Finish.
  staged_.clear();
  read_ = true;
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError()) return false;
  // No presets is a valid result: read_ is already set, so Finish then replaces the present ones
  // with none.
  if (count <= 0) return true;
  // With at least 17 bytes for each preset, a count of 3 needs 51 bytes still to come.
  if (!ar.CheckCount(static_cast<uint64_t>(count), kMinPresetSize)) return false;
  for (int32_t i = 0; i < count; ++i) {
    StagedPreset staged;
    staged.preset = std::make_unique<CLMStylePreset>();
    ar.ReadLong(staged.id);
    ar.ReadWString(staged.preset->name);
    ar.ReadLong(staged.preset->kind);
    ar.ReadBool(staged.preset->hasPicture);
    if (staged.preset->hasPicture) staged.preset->picture = ReadImageFromArchive(ar);
    int32_t styles = 0;
    ar.ReadLong(styles);
    if (ar.HasError() || styles < 0 || !ar.CheckCount(static_cast<uint64_t>(styles), 8)) {
      staged_.clear();
      // A bad style count may have been read without an archive error, so the archive is marked as
      // failed here.
      ar.SetError();
      return false;
    }
    for (int32_t s = 0; s < styles; ++s) {
      int32_t key = 0;
      int32_t id = -1;
      ar.ReadLong(key);
      ar.ReadLong(id);
      // Kept as raw ids; Finish looks the objects up.
      staged.styleIds.emplace_back(key, id);
    }
    if (ar.HasError()) {
      staged_.clear();
      return false;
    }
    staged_.push_back(std::move(staged));
  }
  return true;
}

void CLMStylePresetManager::Finish(CSXArch& ar) {
  // The exchange resets read_, so a second call does nothing until another Serialize has read.
  if (ar.IsStoring() || !std::exchange(read_, false)) return;
  // The preset a new document was given goes with its styles; the file's presets replace all.
  if (FindPreset(0)) RemovePreset(0);
  presets_.clear();
  CSXObjectManager_RTTIObject* objects = kernel_ ? kernel_->GetObjectManager() : nullptr;
  for (StagedPreset& staged : staged_) {
    for (const auto& [key, storedId] : staged.styleIds) {
      // Each stored pair is noted here, whether or not its style is found below.
      pending_[staged.id][key] = storedId;
      auto* style = objects ? SXDCast<CSXDStyle>(objects->FindObject(storedId, true)) : nullptr;
      // A style that cannot be found leaves its key out of the preset, and the preset itself is
      // still kept.
      if (style) staged.preset->styles[key] = style;
    }
    // Later presets take ids past the stored ones, so none replaces a stored preset.
    lastId_ = std::max(lastId_, staged.id);
    // If two staged presets share an id, the later one replaces the earlier.
    presets_[staged.id] = std::move(staged.preset);
  }
  staged_.clear();
}
