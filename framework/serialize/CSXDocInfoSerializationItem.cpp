/*
 * Stores and loads the document information entries through one Serialize per class, with the
 * archive's direction choosing between writing and reading. On disk come the tag, the entry count,
 * then for each entry its kind, its name and its value or picture. The container item handles the
 * kind, so a loader can build the right class before that object reads the rest. The other methods
 * find, add and remove entries by name in the same list.
 */
#include "framework/serialize/CSXDocInfoSerializationItem.h"

#include <algorithm>

#include "framework/serialize/SXPictureArchive.h"

bool CSXDocInfoCustomItem::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    ar.WriteWString(name_);
  } else {
    ar.ReadWString(name_);
  }
  return !ar.HasError();
}

// The base call comes first in both directions because the name precedes the value in the file.
bool CSXDocInfoStringItem::Serialize(CSXArch& ar) {
  if (!CSXDocInfoCustomItem::Serialize(ar)) return false;
  if (ar.IsStoring()) {
    ar.WriteWString(value_);
  } else {
    ar.ReadWString(value_);
  }
  return !ar.HasError();
}

bool CSXDocInfoPictureItem::Serialize(CSXArch& ar) {
  if (!CSXDocInfoCustomItem::Serialize(ar)) return false;
  if (ar.IsStoring()) {
    if (picture_) {
      // The result is ignored on purpose: it is also false when no codec exists or encoding fails,
      // yet a complete record was written. Only the archive's error decides success.
      WriteImageToArchive(picture_.get(), ar);
    } else {
      // An entry without a picture still writes an (empty) record so the file stays readable.
      ar.WriteInt(0);
      // With the zero above, these make width, height and byte count, the layout
      // ReadImageFromArchive expects. A byte count of 0 loads as no picture.
      ar.WriteInt(0);
      ar.WriteUInt32(0);
    }
  } else {
    // Null is no failure here: an empty or undecodable record gives an entry without a picture.
    picture_ = ReadImageFromArchive(ar);
  }
  return !ar.HasError();
}

void CSXDocInfoPictureItem::SetPicture(const ISXPicture* picture) {
  ISXPictureCodec* codec = SXGetPictureCodec();
  picture_ = (picture && codec) ? codec->Copy(*picture) : nullptr;
}

bool CSXDocInfoSerializationItem::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt(kTag);
    ar.WriteLong(static_cast<int32_t>(entries_.size()));
    for (const auto& entry : entries_) {
      ar.WriteLong(entry->GetKind());
      if (!entry->Serialize(ar)) return false;
    }
    return !ar.HasError();
  }
  int32_t tag = 0;
  int32_t count = 0;
  ar.ReadInt(tag);  // not checked: files carry other values here
  ar.ReadLong(count);
  // Each entry holds at least its kind and its name's count.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
    ar.SetError();
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    // -1 matches neither kind, so a value left unread is refused below.
    int32_t kind = -1;
    ar.ReadLong(kind);
    std::unique_ptr<CSXDocInfoCustomItem> entry;
    if (kind == CSXDocInfoCustomItem::kString) {
      entry = std::make_unique<CSXDocInfoStringItem>();
    } else if (kind == CSXDocInfoCustomItem::kPicture) {
      entry = std::make_unique<CSXDocInfoPictureItem>();
    } else {
      // An entry of unknown kind has a payload of unknown length.
      ar.SetError();
      return false;
    }
    if (!entry->Serialize(ar)) return false;
    entries_.push_back(std::move(entry));
  }
  return true;
}

// The first match in list order wins. The pointer stays owned by the list and ends with its entry.
CSXDocInfoCustomItem* CSXDocInfoSerializationItem::FindDocInfoItem(const SXString& name) const {
  for (const auto& entry : entries_) {
    if (entry->GetName() == name) return entry.get();
  }
  return nullptr;
}

// Names are not checked for duplicates: a second entry of the same name is appended, and
// FindDocInfoItem goes on answering the earlier one.
CSXDocInfoStringItem* CSXDocInfoSerializationItem::AddDocInfoString(const SXString& name,
                                                                    const SXString& value) {
  entries_.push_back(std::make_unique<CSXDocInfoStringItem>(name, value));
  return static_cast<CSXDocInfoStringItem*>(entries_.back().get());
}

CSXDocInfoPictureItem* CSXDocInfoSerializationItem::AddDocInfoPicture(const SXString& name,
                                                                      const ISXPicture* picture) {
  auto entry = std::make_unique<CSXDocInfoPictureItem>(name);
  entry->SetPicture(picture);
  entries_.push_back(std::move(entry));
  return static_cast<CSXDocInfoPictureItem*>(entries_.back().get());
}

// Removes the first match only, so a later entry of the same name then becomes the one found.
bool CSXDocInfoSerializationItem::RemoveDocInfoItem(const SXString& name) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const auto& e) { return e->GetName() == name; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}
