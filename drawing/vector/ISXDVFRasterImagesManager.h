#pragma once
// The document's store of the pictures that vector drawings show by id, so that a picture used
// by many drawings is kept and written once.

#include <cstdint>

class TKBMContext;

class ISXDVFRasterImagesManager {
 public:
  virtual ~ISXDVFRasterImagesManager() = default;
  // The id under which the store keeps the picture; the store keeps a picture of its own, so the
  // caller's may go away afterwards.
  virtual int32_t AddImage(const TKBMContext& image) = 0;
  // Null for an id the store does not know.
  virtual TKBMContext* GetImage(int32_t id) = 0;
  // While a document is being stored: the id is referenced and its picture must be written.
  virtual void MarkImageUsed(int32_t id) = 0;
};
