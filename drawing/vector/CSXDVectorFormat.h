#pragma once
// A vector display list: an ordered run of shapes (VF_SBEGIN ... VF_SEND), each with its
// attribute records and then geometries, one text or one picture. It is stored in documents,
// copied, scaled to a new size and recorded into by the map view; the player paints it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drawing/vector/VFRecords.h"
#include "framework/core/TSXRect.h"

class CSXArch;
class ISXDVFRasterImagesManager;

// Where a shape or a geometry lies in the list: the indexes of its first and last record.
struct SXDVectorSpan {
  size_t begin = 0;
  size_t end = 0;
};

class CSXDVectorFormat {
 public:
  // A stored list longer than this is refused as damaged.
  static constexpr int32_t kMaxRecords = 1 << 22;
  // What the recorder knows of the open shape's content.
  enum ContentKind : int32_t {
    kContentNone = 0,
    kContentGeometry = 1,
    kContentText = 2,
    kContentPicture = 4,
  };

  CSXDVectorFormat(double scale, bool recording);
  virtual ~CSXDVectorFormat();
  CSXDVectorFormat(const CSXDVectorFormat&) = delete;
  CSXDVectorFormat& operator=(const CSXDVectorFormat&) = delete;

  // The store's picture for an id; null without a store or for an id it does not know.
  virtual TKBMContext* GetRasterImage(int32_t id);

  // ---- the list
  void AppendRecord(std::unique_ptr<VF_RECORD> record);
  size_t GetRecordCount() const { return records_.size(); }
  VF_RECORD* GetRecord(size_t index) const {
    return index < records_.size() ? records_[index].get() : nullptr;
  }
  int32_t GetRecordType(size_t index) const;
  // Destroys every record; the header fields stay.
  void ClearRecords();
  void SetRasterImages(ISXDVFRasterImagesManager* store) { rasterImages_ = store; }
  ISXDVFRasterImagesManager* GetRasterImages() const { return rasterImages_; }
  double GetScale() const { return scale_; }
  void SetScale(double scale) { scale_ = scale; }
  const SXPointD& GetListOrigin() const { return origin_; }
  void SetListOrigin(const SXPointD& origin) { origin_ = origin; }
  const SXPointD& GetListSize() const { return size_; }
  void SetListSize(const SXPointD& size) { size_ = size; }
  const SXRectD& GetExtent() const { return extent_; }
  void SetExtent(const SXRectD& extent) { extent_ = extent; }

  // The display-list record. Loading a damaged list (a count the data cannot hold, an unknown
  // record type, a short read) sets the archive's error and answers false; the list is then
  // left as it was.
  bool Serialize(CSXArch& ar);
  // The same over bytes, with a reason for the refusal.
  bool LoadFromBytes(std::span<const uint8_t> bytes, std::string* why = nullptr);
  std::vector<uint8_t> SaveToBytes();
  // Takes the header and appends a copy of every record of the other list; pictures the other
  // list holds itself move into this list's store when it has one.
  void CopyFrom(const CSXDVectorFormat& other);
  void ScaleRecords(double sx, double sy);
  // Replaces store ids (old -> new) in the first picture of every shape of every list.
  static void RemapRasterImageIds(const std::map<int32_t, int32_t>& ids,
                                  const std::vector<CSXDVectorFormat*>& lists);

  // ---- shape walking
  bool FirstShape(SXDVectorSpan& shape) const;
  bool NextShape(SXDVectorSpan& shape) const;
  bool FirstGeometry(const SXDVectorSpan& shape, SXDVectorSpan& geometry) const;
  bool NextGeometry(const SXDVectorSpan& shape, SXDVectorSpan& geometry) const;
  bool IsGeometryShape(const SXDVectorSpan& shape) const;
  bool HasText(const SXDVectorSpan& shape) const;
  bool HasRaster(const SXDVectorSpan& shape) const;
  // The first record of the type in the shape, or null.
  VF_RECORD* FindInShape(const SXDVectorSpan& shape, int32_t type) const;

  // ---- recorder
  void StartRecording();
  bool IsRecordingOpen() const { return recorder_ != nullptr; }
  void BeginShape();
  void NewShape();
  // Appends a copy of the picture record, scaled and moved by the list's scale and origin; a
  // picture it holds goes into the store when there is one.
  void DrawRaster(const VF_RASTER& raster);
  void EndShape();
  void EndGeometry(bool fill, bool stroke, bool endShape);
  void CloseShape();
  void FinishRecording();
  // Opens a geometry in the open shape (a shape is opened first when none is).
  void BeginGeometry();
  bool IsGeometryOpen() const { return recorder_ && recorder_->geometryOpen; }
  bool IsShapeOpen() const { return recorder_ && recorder_->shapeOpen; }
  // Appends a text record to the open shape.
  void DrawTextRecord(std::unique_ptr<VF_TEXT> text);

 protected:
  std::vector<std::unique_ptr<VF_RECORD>> records_;

 private:
  struct RecorderState {
    bool shapeOpen = false;
    bool geometryOpen = false;
    int32_t shapeIndex = -1;
    int32_t geometryIndex = -1;
    int32_t contentKind = kContentNone;
  };
  bool LoadRecords(CSXArch& ar, std::string* why);
  size_t FindNext(size_t from, size_t limit, int32_t type) const;
  void CloseOpen();

  ISXDVFRasterImagesManager* rasterImages_ = nullptr;
  int32_t recording_ = 0;
  double scale_ = 1.0;
  SXPointD origin_;
  SXPointD size_;
  SXRectD extent_;
  std::unique_ptr<RecorderState> recorder_;
};
