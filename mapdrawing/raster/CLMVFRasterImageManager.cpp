/*
 * Keeps the document's free pictures under integer ids and carries them through saving and
 * loading. Both run Prepare, Serialize and Finish in that order: a save gathers ids through
 * MarkUsed after Prepare has emptied the set, while a load collects pictures in staged_ and files
 * them only in Finish. Lookups go through pictures_; loaded_ is handed the pictures that were read
 * or copied here.
 */
#include "mapdrawing/raster/CLMVFRasterImageManager.h"

#include <utility>

#include "framework/serialize/SXPictureArchive.h"
#include "view/graphics/TKBMContext.h"

namespace {

// An id and the three int32 fields of an empty picture record.
constexpr uint64_t kMinEntrySize = 16;

}  // namespace

CLMVFRasterImageManager::CLMVFRasterImageManager() = default;
CLMVFRasterImageManager::~CLMVFRasterImageManager() = default;

void CLMVFRasterImageManager::Prepare(CSXArch& ar) {
  if (ar.IsStoring()) used_.clear();
  staged_.clear();
}

void CLMVFRasterImageManager::Finish(CSXArch& ar) {
  if (ar.IsStoring()) {
    used_.clear();
    return;
  }
  // Both tables get the same pointer: loaded_ takes what staged_ released, pictures_ files it
  // under the id from the file, which the raster records refer to. A picture that did not decode
  // is skipped.
  for (auto& [id, picture] : staged_) {
    if (!picture) continue;
    ISXPicture* p = picture.release();
    loaded_.GetOrAddId(p);
    pictures_.AddWithId(id, p);
  }
  staged_.clear();
}

bool CLMVFRasterImageManager::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    // A used id without a picture has no record to write: counting it would put the count out
    // of step with the records that follow.
    std::vector<std::pair<int32_t, ISXPicture*>> written;
    for (int32_t id : used_) {
      if (ISXPicture* p = pictures_.GetPicture(id)) written.emplace_back(id, p);
    }
    ar.WriteLong(static_cast<int32_t>(written.size()));
    for (const auto& [id, picture] : written) {
      ar.WriteLong(id);
      WriteImageToArchive(picture, ar);
    }
    return !ar.HasError();
  }
  staged_.clear();
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError()) return false;
  if (count <= 0) return true;
  // Asked before the loop, so that a damaged count is refused early: 1000 entries would need at
  // least 16000 bytes.
  if (!ar.CheckCount(static_cast<uint64_t>(count), kMinEntrySize)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = -1;
    ar.ReadLong(id);
    std::unique_ptr<ISXPicture> picture = ReadImageFromArchive(ar);
    if (ar.HasError()) {
      staged_.clear();
      return false;
    }
    staged_.emplace_back(id, std::move(picture));
  }
  return true;
}

int32_t CLMVFRasterImageManager::AddImage(ISXPicture* picture) {
  return pictures_.GetOrAddId(picture);
}

ISXPicture* CLMVFRasterImageManager::GetImage(int32_t id) const {
  return pictures_.GetPicture(id);
}

int32_t CLMVFRasterImageManager::AddImage(const TKBMContext& image) {
  for (const auto& [id, stored] : pictures_.GetPictures()) {
    if (stored == &image) return id;
    auto* bitmap = dynamic_cast<const TKBMContext*>(stored);
    if (bitmap && BitmapContextsEqual(bitmap, &image)) return id;
  }
  auto copy = std::make_unique<TKBMContext>();
  copy->SetFromImage(image.Image());
  // The id comes first, while the local pointer still owns the bitmap: without an id the copy is
  // freed on return.
  const int32_t id = pictures_.GetOrAddId(copy.get());
  if (id < 0) return -1;
  loaded_.GetOrAddId(copy.release());
  return id;
}

TKBMContext* CLMVFRasterImageManager::GetImage(int32_t id) {
  return dynamic_cast<TKBMContext*>(pictures_.GetPicture(id));
}

void CLMVFRasterImageManager::MarkUsed(int32_t id) {
  if (id >= 0) used_.insert(id);
}
