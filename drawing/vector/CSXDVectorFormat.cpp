/*
 * Holds a display list as a flat sequence of owned records, in which begin and end marks group
 * geometry into shapes. The recorder appends records and tracks the open shape and geometry by
 * index, the walkers find spans between the marks, and the storing code writes each record behind
 * its type code. Pictures move into a shared raster store when there is one, and the record then
 * keeps only an id. Indices and spans hold only as long as no earlier record is removed.
 */
#include "drawing/vector/CSXDVectorFormat.h"

#include "drawing/vector/ISXDVFRasterImagesManager.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "view/graphics/TKBMContext.h"

namespace {

// Records whose coordinates follow a new size.
bool IsScaledRecord(int32_t type) {
  // The range test relies on the numeric order of the type codes: a new type placed between text
  // and polyline is scaled as well.
  return type == VF_TYPE_LINE || type == VF_TYPE_ARC || type == VF_TYPE_GSTART ||
         (type >= VF_TYPE_TEXT && type <= VF_TYPE_POLYLINE) || type == VF_TYPE_FONT;
}

void Fail(std::string* why, std::string text) {
  // The first message wins, so the cause nearest the damage is kept. A caller that wants no text
  // passes null.
  if (why && why->empty()) *why = std::move(text);
}

}  // namespace

CSXDVectorFormat::CSXDVectorFormat(double scale, bool recording)
    : recording_(recording ? 1 : 0), scale_(scale) {}

CSXDVectorFormat::~CSXDVectorFormat() {
  records_.clear();
  recorder_.reset();
}

TKBMContext* CSXDVectorFormat::GetRasterImage(int32_t id) {
  return rasterImages_ ? rasterImages_->GetImage(id) : nullptr;
}

void CSXDVectorFormat::AppendRecord(std::unique_ptr<VF_RECORD> record) {
  // A null is dropped, because the walkers use each entry without testing it.
  if (record) records_.push_back(std::move(record));
}

int32_t CSXDVectorFormat::GetRecordType(size_t index) const {
  // The -1 for an index past the end lets callers compare types without a range check.
  return index < records_.size() ? records_[index]->GetType() : -1;
}

void CSXDVectorFormat::ClearRecords() {
  records_.clear();
}

// ---- storing and loading

bool CSXDVectorFormat::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    ar.WriteDouble(origin_.x);
    ar.WriteDouble(origin_.y);
    ar.WriteDouble(size_.x);
    ar.WriteDouble(size_.y);
    extent_.Serialize(ar);
    ar.WriteDouble(scale_);
    ar.WriteLong(static_cast<int32_t>(records_.size()));
    for (const auto& record : records_) {
      ar.WriteShort(static_cast<int16_t>(record->GetType()));
      record->Serialize(ar);
      if (record->GetType() != VF_TYPE_RASTER) continue;
      const auto& raster = static_cast<const VF_RASTER&>(*record);
      // Storing also tells the raster store which picture ids this list refers to.
      if (raster.imageId >= 0 && rasterImages_) rasterImages_->MarkImageUsed(raster.imageId);
    }
    return !ar.HasError();
  }
  return LoadRecords(ar, nullptr);
}

// Reads everything into locals and takes it over only at the end, so a failed load leaves the
// present list and sizes unchanged. The reason goes to why if it is given.
bool CSXDVectorFormat::LoadRecords(CSXArch& ar, std::string* why) {
  SXPointD origin;
  SXPointD size;
  SXRectD extent;
  double scale = 0.0;
  int32_t count = 0;
  ar.ReadDouble(origin.x);
  ar.ReadDouble(origin.y);
  ar.ReadDouble(size.x);
  ar.ReadDouble(size.y);
  extent.Serialize(ar);
  ar.ReadDouble(scale);
  ar.ReadLong(count);
  if (ar.HasError()) {
    Fail(why, "display list: the header is cut short");
    return false;
  }
  // Every record is at least its two-byte type code.
  if (count < 0 || count > kMaxRecords || !ar.CheckCount(static_cast<uint64_t>(count), 2)) {
    ar.SetError();
    Fail(why, "display list: record count " + std::to_string(count) + " does not fit the data");
    return false;
  }
  std::vector<std::unique_ptr<VF_RECORD>> loaded;
  loaded.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    int16_t type = -1;
    ar.ReadShort(type);
    if (ar.HasError()) {
      Fail(why, "display list: record " + std::to_string(i) + " is cut short");
      return false;
    }
    // Record lengths are not stored: past an unknown type nothing can be read reliably.
    std::unique_ptr<VF_RECORD> record = VFRecordFactory(type);
    if (!record) {
      // The archive is marked as failed too, so that callers looking only at HasError stop
      // reading.
      ar.SetError();
      Fail(why, "display list: record " + std::to_string(i) + " has the unknown type " +
                    std::to_string(type));
      return false;
    }
    record->Serialize(ar);
    if (ar.HasError()) {
      Fail(why, "display list: record " + std::to_string(i) + " of type " + std::to_string(type) +
                    " is damaged");
      return false;
    }
    loaded.push_back(std::move(record));
  }
  origin_ = origin;
  size_ = size;
  extent_ = extent;
  scale_ = scale;
  records_ = std::move(loaded);
  return true;
}

bool CSXDVectorFormat::LoadFromBytes(std::span<const uint8_t> bytes, std::string* why) {
  // Old text has to go, since Fail writes only into an empty string.
  if (why) why->clear();
  return SXLoadFromBytes(bytes, [&](CSXArch& ar) { return LoadRecords(ar, why); });
}

std::vector<uint8_t> CSXDVectorFormat::SaveToBytes() {
  return SXStoreToBytes([&](CSXArch& ar) { Serialize(ar); });
}

// ---- copying and scaling

void CSXDVectorFormat::CopyFrom(const CSXDVectorFormat& other) {
  if (&other == this) return;
  scale_ = other.scale_;
  origin_ = other.origin_;
  size_ = other.size_;
  extent_ = other.extent_;
  for (const auto& source : other.records_) {
    std::unique_ptr<VF_RECORD> record = VFRecordFactory(source->GetType());
    if (!record) continue;
    record->Assign(*source);
    if (auto* raster = dynamic_cast<VF_RASTER*>(record.get());
        raster && rasterImages_ && raster->GetImage()) {
      // The picture goes into this list's store before the record lets go of it. Without a store
      // the record keeps the picture itself.
      raster->imageId = rasterImages_->AddImage(*raster->GetImage());
      raster->SetImage(nullptr, true);
    }
    records_.push_back(std::move(record));
  }
}

// Changes the records only; the list size is set separately by the caller.
void CSXDVectorFormat::ScaleRecords(double sx, double sy) {
  if (sx == 1.0 && sy == 1.0) return;
  for (const auto& record : records_) {
    if (IsScaledRecord(record->GetType())) record->Scale(sx, sy);
  }
}

// Replaces the id of the first raster record in each shape, looking it up once: with 1 to 2 and 2
// to 3 in the map, id 1 becomes 2 and not 3. Ids not in the map stay. A list must not be named
// twice, or its ids would be replaced twice.
void CSXDVectorFormat::RemapRasterImageIds(const std::map<int32_t, int32_t>& ids,
                                           const std::vector<CSXDVectorFormat*>& lists) {
  for (CSXDVectorFormat* list : lists) {
    if (!list) continue;
    SXDVectorSpan shape;
    for (bool more = list->FirstShape(shape); more; more = list->NextShape(shape)) {
      auto* raster = static_cast<VF_RASTER*>(list->FindInShape(shape, VF_TYPE_RASTER));
      if (!raster || raster->imageId < 0) continue;
      if (auto it = ids.find(raster->imageId); it != ids.end()) raster->imageId = it->second;
    }
  }
}

// ---- shape walking

size_t CSXDVectorFormat::FindNext(size_t from, size_t limit, int32_t type) const {
  for (size_t i = from; i < limit && i < records_.size(); ++i) {
    if (records_[i]->GetType() == type) return i;
  }
  return records_.size();
}

// The first shape starts at record 0 whatever its type and runs to the first end mark. A shape
// without an end mark is not reported.
bool CSXDVectorFormat::FirstShape(SXDVectorSpan& shape) const {
  if (records_.empty()) return false;
  const size_t end = FindNext(0, records_.size(), VF_TYPE_SEND);
  if (end >= records_.size()) return false;
  shape = {0, end};
  return true;
}

// The next shape must start directly behind the last one, so the walk ends at anything but a begin
// mark. With end marks at 5 and 9 and a begin mark at 6, the spans are 0 to 5 and 6 to 9.
bool CSXDVectorFormat::NextShape(SXDVectorSpan& shape) const {
  const size_t begin = shape.end + 1;
  if (begin >= records_.size() || records_[begin]->GetType() != VF_TYPE_SBEGIN) return false;
  const size_t end = FindNext(begin, records_.size(), VF_TYPE_SEND);
  if (end >= records_.size()) return false;
  shape = {begin, end};
  return true;
}

bool CSXDVectorFormat::FirstGeometry(const SXDVectorSpan& shape, SXDVectorSpan& geometry) const {
  const size_t begin = FindNext(shape.begin, shape.end + 1, VF_TYPE_GBEGIN);
  if (begin >= records_.size()) return false;
  const size_t end = FindNext(begin, shape.end + 1, VF_TYPE_GEND);
  if (end >= records_.size()) return false;
  geometry = {begin, end};
  return true;
}

bool CSXDVectorFormat::NextGeometry(const SXDVectorSpan& shape, SXDVectorSpan& geometry) const {
  // The search goes on in the rest of the shape. On failure the caller's geometry span keeps its
  // old value.
  SXDVectorSpan after{geometry.end + 1, shape.end};
  if (after.begin > shape.end) return false;
  return FirstGeometry(after, geometry);
}

// The first deciding record settles it: text, a picture or a clip ahead of any geometry gives
// false, as does a shape with none of them.
bool CSXDVectorFormat::IsGeometryShape(const SXDVectorSpan& shape) const {
  for (size_t i = shape.begin + 1; i <= shape.end && i < records_.size(); ++i) {
    const int32_t type = records_[i]->GetType();
    if (type == VF_TYPE_GBEGIN) return true;
    if (type == VF_TYPE_TEXT || type == VF_TYPE_RASTER || type == VF_TYPE_CLIP) return false;
  }
  return false;
}

// The pointer stays owned by the list and is valid only while the record is in it.
VF_RECORD* CSXDVectorFormat::FindInShape(const SXDVectorSpan& shape, int32_t type) const {
  const size_t i = FindNext(shape.begin, shape.end + 1, type);
  return i < records_.size() ? records_[i].get() : nullptr;
}

bool CSXDVectorFormat::HasText(const SXDVectorSpan& shape) const {
  return FindInShape(shape, VF_TYPE_TEXT) != nullptr;
}

bool CSXDVectorFormat::HasRaster(const SXDVectorSpan& shape) const {
  return FindInShape(shape, VF_TYPE_RASTER) != nullptr;
}

// ---- recorder

void CSXDVectorFormat::StartRecording() {
  if (!recorder_) recorder_ = std::make_unique<RecorderState>();
}

void CSXDVectorFormat::BeginShape() {
  StartRecording();
  records_.push_back(std::make_unique<VF_SBEGIN>());
  recorder_->shapeOpen = true;
  // The position of the begin mark is kept so that EndShape can cut an empty shape away from
  // there.
  recorder_->shapeIndex = static_cast<int32_t>(records_.size()) - 1;
  recorder_->contentKind = kContentNone;
}

void CSXDVectorFormat::CloseOpen() {
  if (!recorder_ || !recording_) return;
  // Geometry closes before the shape, so that its end mark lies inside the shape. It is closed as
  // stroked and unfilled.
  if (recorder_->geometryOpen) EndGeometry(false, true, false);
  if (recorder_->shapeOpen) EndShape();
}

void CSXDVectorFormat::NewShape() {
  CloseOpen();
  BeginShape();
}

void CSXDVectorFormat::DrawRaster(const VF_RASTER& source) {
  StartRecording();
  auto raster = std::make_unique<VF_RASTER>();
  raster->Assign(source);
  if (raster->GetImage() && rasterImages_) {
    raster->imageId = rasterImages_->AddImage(*raster->GetImage());
    raster->SetImage(nullptr, true);
  }
  // Scaling comes before the shift by the origin: with scale 2 and origin 10, a left edge of 5
  // lands at 20, where the other order would give 30.
  raster->Scale(scale_, scale_);
  const auto move = [&](double& x, double& y) {
    x += origin_.x;
    y += origin_.y;
  };
  move(raster->naturalSize.x, raster->naturalSize.y);
  move(raster->placement.left, raster->placement.top);
  move(raster->placement.right, raster->placement.bottom);
  move(raster->clipBox.left, raster->clipBox.top);
  move(raster->clipBox.right, raster->clipBox.bottom);
  recorder_->contentKind = kContentPicture;
  recorder_->shapeOpen = true;
  records_.push_back(std::move(raster));
}

void CSXDVectorFormat::EndShape() {
  StartRecording();
  const auto index = static_cast<size_t>(recorder_->shapeIndex);
  if (recorder_->contentKind == kContentNone) {
    // Nothing was drawn: the shape leaves no trace.
    if (recorder_->shapeIndex >= 0 && index < records_.size()) {
      records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index), records_.end());
    }
  } else {
    records_.push_back(std::make_unique<VF_SEND>());
  }
  recorder_->shapeOpen = false;
  recorder_->shapeIndex = -1;
}

// Ends the open geometry and writes fill and stroke back into its begin record, as they are known
// only now. A call with no geometry open leaves an assert record in the list instead.
void CSXDVectorFormat::EndGeometry(bool fill, bool stroke, bool endShape) {
  StartRecording();
  if (!recorder_->geometryOpen) {
    records_.push_back(std::make_unique<VF_ASSERT>());
    return;
  }
  const auto index = static_cast<size_t>(recorder_->geometryIndex);
  // Counts the begin mark too. With the mark at 4 and one point at 5 the list has 6 records, held
  // is 2 and both go; one line more makes it 3 and the geometry stays.
  const size_t held = records_.size() - index;
  if (held <= 2) {
    // A geometry with no more than a start point draws nothing.
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index), records_.end());
    recorder_->geometryOpen = false;
    recorder_->geometryIndex = -1;
    return;
  }
  auto& begin = static_cast<VF_GBEGIN&>(*records_[index]);
  begin.fill = fill;
  begin.stroke = stroke;
  records_.push_back(std::make_unique<VF_GEND>());
  recorder_->geometryOpen = false;
  recorder_->geometryIndex = -1;
  if (endShape) EndShape();
}

void CSXDVectorFormat::CloseShape() {
  StartRecording();
  // The recording switch governs only the closing of geometry; the shape is ended either way.
  if (recording_ && recorder_->geometryOpen) EndGeometry(false, true, false);
  EndShape();
}

void CSXDVectorFormat::FinishRecording() {
  CloseOpen();
  // Dropping the state last makes the next recording start with nothing open.
  recorder_.reset();
}

void CSXDVectorFormat::BeginGeometry() {
  StartRecording();
  // BeginShape resets the content kind, so it has to run before the kind is set below; otherwise
  // EndShape would take the shape for empty and erase it.
  if (!recorder_->shapeOpen) BeginShape();
  // Only one geometry index is kept, so an open geometry must be closed before the next begin mark
  // is added.
  if (recorder_->geometryOpen) EndGeometry(false, true, false);
  records_.push_back(std::make_unique<VF_GBEGIN>());
  recorder_->geometryOpen = true;
  recorder_->geometryIndex = static_cast<int32_t>(records_.size()) - 1;
  recorder_->contentKind = kContentGeometry;
}

// Takes over the text record and opens a shape for it if none is open. The content kind is set
// after that, as in BeginGeometry.
void CSXDVectorFormat::DrawTextRecord(std::unique_ptr<VF_TEXT> text) {
  StartRecording();
  if (!recorder_->shapeOpen) BeginShape();
  recorder_->contentKind = kContentText;
  records_.push_back(std::move(text));
}
