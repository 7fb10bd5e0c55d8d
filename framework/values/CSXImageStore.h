#pragma once
// Pictures kept under integer ids. Documents, style presets, the clipart and quick-symbol
// libraries and the icon lists use one each; a store may start its ids at a first id of its own
// so that the ids of two stores do not overlap.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "framework/core/SXString.h"

// A picture as the framework sees it; the graphics layer's bitmap context derives from it.
class ISXPicture {
 public:
  virtual ~ISXPicture() = default;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
};

// Loads a picture file; null when the file cannot be read as a picture. The graphics layer
// registers one at start-up; without it no picture file can be loaded.
using SXPictureFileLoader = std::function<std::unique_ptr<ISXPicture>(const SXString& path)>;

// Registers the process's picture file loader (an empty one removes it); answers the previous.
SXPictureFileLoader SXSetPictureFileLoader(SXPictureFileLoader loader);
// Loads through the registered loader; null without one or on failure.
std::unique_ptr<ISXPicture> SXLoadPictureFile(const SXString& path);

class CSXImageStore {
 public:
  using PictureMap = std::map<int32_t, ISXPicture*>;

  explicit CSXImageStore(bool ownsPictures = true, int32_t firstId = 0);
  ~CSXImageStore();
  CSXImageStore(const CSXImageStore&) = delete;
  CSXImageStore& operator=(const CSXImageStore&) = delete;

  // The first gap in the run of ids that starts at the first id; -1 when no id is left.
  int32_t NextFreeId() const;
  // The id under which the picture is stored, else stores it under NextFreeId. -1 for null.
  int32_t GetOrAddId(ISXPicture* picture);
  // The picture's id when it is already stored; else stores it under the given id and answers
  // that id. -1 (nothing stored, ownership stays with the caller) for null or a taken id.
  int32_t AddWithId(int32_t id, ISXPicture* picture);
  // Loads the picture file under NextFreeId; -1 when it cannot be loaded.
  int32_t AddFromFile(const SXString& path);
  ISXPicture* GetPicture(int32_t id) const;
  void Remove(int32_t id);
  void Clear();

  bool OwnsPictures() const { return m_bOwnsPictures; }
  int32_t GetFirstId() const { return m_nFirstId; }
  const PictureMap& GetPictures() const { return m_pictures; }

 private:
  int32_t FindId(const ISXPicture* picture) const;
  void Release(ISXPicture* picture);

  PictureMap m_pictures;
  std::set<ISXPicture*> m_selfLoaded;
  bool m_bOwnsPictures;
  int32_t m_nFirstId;
};
