/*
 * Keeps pictures under ids and deletes those it has to free. A picture is held under one id at
 * most: GetOrAddId and AddWithId look the pointer up first, so Clear cannot free one twice.
 * Release decides about deletion for Remove, Clear and the destructor. The picture file loader is
 * one per process and has to be set before AddFromFile can succeed.
 */
#include "framework/values/CSXImageStore.h"

#include <limits>
#include <utility>

namespace {

SXPictureFileLoader& PictureFileLoader() {
  // Built on the first call, so it can be set even from another static initializer.
  static SXPictureFileLoader loader;
  return loader;
}

}  // namespace

SXPictureFileLoader SXSetPictureFileLoader(SXPictureFileLoader loader) {
  return std::exchange(PictureFileLoader(), std::move(loader));
}

std::unique_ptr<ISXPicture> SXLoadPictureFile(const SXString& path) {
  const SXPictureFileLoader& loader = PictureFileLoader();
  if (!loader) return nullptr;
  return loader(path);
}

CSXImageStore::CSXImageStore(bool ownsPictures, int32_t firstId)
    : m_bOwnsPictures(ownsPictures), m_nFirstId(firstId) {}

CSXImageStore::~CSXImageStore() {
  Clear();
}

// Walks the ids in rising order to the first gap: with first id 0 and ids 0, 1 and 3 stored, last
// stops at 1 and the answer is 2.
int32_t CSXImageStore::NextFreeId() const {
  if (m_pictures.empty()) return m_nFirstId;
  // Counted wide so that the walk cannot wrap at the ends of the id range.
  int64_t last = int64_t{m_nFirstId} - 1;
  for (const auto& entry : m_pictures) {
    if (entry.first - last > 1) break;
    last = entry.first;
  }
  const int64_t next = last + 1;
  return next > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(next);
}

int32_t CSXImageStore::GetOrAddId(ISXPicture* picture) {
  if (picture == nullptr) return -1;
  const int32_t existing = FindId(picture);
  if (existing != -1) return existing;
  const int32_t id = NextFreeId();
  if (id == -1) return -1;
  m_pictures.emplace(id, picture);
  return id;
}

int32_t CSXImageStore::AddWithId(int32_t id, ISXPicture* picture) {
  if (picture == nullptr) return -1;
  const int32_t existing = FindId(picture);
  if (existing != -1) return existing;
  // A taken id makes emplace insert nothing, so the picture already there stays.
  return m_pictures.emplace(id, picture).second ? id : -1;
}

int32_t CSXImageStore::AddFromFile(const SXString& path) {
  // Chosen before loading, so a store without a free id does not read the file.
  const int32_t id = NextFreeId();
  if (id == -1) return -1;
  std::unique_ptr<ISXPicture> picture = SXLoadPictureFile(path);
  if (!picture) return -1;
  // A store that does not own its pictures still frees the ones it loaded itself: nobody else
  // holds them.
  if (!m_bOwnsPictures) m_selfLoaded.insert(picture.get());
  m_pictures.emplace(id, picture.release());
  return id;
}

ISXPicture* CSXImageStore::GetPicture(int32_t id) const {
  auto it = m_pictures.find(id);
  return it == m_pictures.end() ? nullptr : it->second;
}

void CSXImageStore::Remove(int32_t id) {
  auto it = m_pictures.find(id);
  if (it == m_pictures.end()) return;
  Release(it->second);
  m_pictures.erase(it);
}

void CSXImageStore::Clear() {
  for (auto& entry : m_pictures) Release(entry.second);
  m_pictures.clear();
}

int32_t CSXImageStore::FindId(const ISXPicture* picture) const {
  for (const auto& entry : m_pictures) {
    if (entry.second == picture) return entry.first;
  }
  return -1;
}

void CSXImageStore::Release(ISXPicture* picture) {
  // Erasing the pointer also keeps m_selfLoaded from matching a later picture at the same address.
  if (m_bOwnsPictures || m_selfLoaded.erase(picture) != 0) delete picture;
}
