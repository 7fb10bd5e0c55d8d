#pragma once
// The document's store of free pictures on the map: raster records of the vector drawings hold
// only an id, the pixels live here once per document. File item 430 writes exactly the pictures
// that the display lists written before it marked as used.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "drawing/vector/ISXDVFRasterImagesManager.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "framework/values/CSXImageStore.h"

class CLMVFRasterImageManager : public ISXSerializationItem, public ISXDVFRasterImagesManager {
 public:
  static constexpr int32_t kItemId = 430;

  CLMVFRasterImageManager();
  ~CLMVFRasterImageManager() override;

  // Storing writes the used ids that have a picture, in ascending order; loading reads into a
  // staging table that joins the store only in Finish, so a failed load leaves it as it was.
  bool Serialize(CSXArch& ar) override;
  void Prepare(CSXArch& ar) override;
  void Finish(CSXArch& ar) override;
  int32_t GetId() const override { return kItemId; }

  // The picture's id when that object is stored already, else the smallest free id from 0 on.
  // The caller keeps ownership.
  int32_t AddImage(ISXPicture* picture);
  ISXPicture* GetImage(int32_t id) const;
  void MarkUsed(int32_t id);
  // The vector drawings' side: a picture equal to a stored one (the same object or the same
  // pixels) gets that one's id; any other is copied into the store under the next free id.
  int32_t AddImage(const TKBMContext& image) override;
  TKBMContext* GetImage(int32_t id) override;
  void MarkImageUsed(int32_t id) override { MarkUsed(id); }
  void CopyUsedIds(std::set<int32_t>& ids) const { ids = used_; }
  const CSXImageStore& GetPictures() const { return pictures_; }

 private:
  std::set<int32_t> used_;
  CSXImageStore pictures_{false, 0};
  CSXImageStore loaded_{true, 0};
  // Read by the last load and not yet taken over (id, picture; null when it did not decode).
  std::vector<std::pair<int32_t, std::unique_ptr<ISXPicture>>> staged_;
};
