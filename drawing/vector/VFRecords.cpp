/*
 * Stores, loads, scales and copies the records of a display list, and creates them by type number.
 * One Serialize serves both directions, so the order of its calls is the stored layout: a change
 * in it makes existing data unreadable. CopyFrom takes fields only from a record of the same type
 * and otherwise leaves the target alone. Pictures are shared between records instead of
 * duplicated; a count for each address, raised and lowered by VF_RASTER, decides when the last
 * holder frees one.
 */
#include "drawing/vector/VFRecords.h"

#include <algorithm>
#include <map>

#include "framework/io/CSXArch.h"
#include "framework/serialize/SXPictureArchive.h"
#include "view/graphics/TKBMContext.h"

namespace {

// Every owned picture with the number of records that hold it; user-interface thread only.
std::map<const TKBMContext*, int32_t>& RasterImageRefCounts() {
  static std::map<const TKBMContext*, int32_t> counts;
  return counts;
}

// A picture not seen before starts at zero and becomes 1 here. It must have been created with new,
// because the last Release deletes it.
void Retain(TKBMContext* image) {
  ++RasterImageRefCounts()[image];
}

// With two holders the first call lowers the count to 1 and the second deletes the picture. An
// address that is not counted is left alone.
void Release(TKBMContext* image) {
  auto& counts = RasterImageRefCounts();
  auto it = counts.find(image);
  if (it == counts.end()) return;
  if (--it->second > 0) return;
  // The entry goes before the picture does, so a later picture at the same address starts counting
  // afresh.
  counts.erase(it);
  delete image;
}

void SerializePoint(CSXArch& ar, SXPointD& p) {
  if (ar.IsStoring()) {
    ar.WriteDouble(p.x);
    ar.WriteDouble(p.y);
  } else {
    ar.ReadDouble(p.x);
    ar.ReadDouble(p.y);
  }
}

void SerializeDouble(CSXArch& ar, double& v) {
  if (ar.IsStoring()) {
    ar.WriteDouble(v);
  } else {
    ar.ReadDouble(v);
  }
}

void SerializeLong(CSXArch& ar, int32_t& v) {
  if (ar.IsStoring()) {
    ar.WriteLong(v);
  } else {
    ar.ReadLong(v);
  }
}

void SerializeBool(CSXArch& ar, bool& v) {
  if (ar.IsStoring()) {
    ar.WriteBool(v);
  } else {
    ar.ReadBool(v);
  }
}

void SerializeWString(CSXArch& ar, SXString& s) {
  if (ar.IsStoring()) {
    ar.WriteWString(s);
  } else {
    // Reading into a fresh string means the old text never survives a load.
    SXString read;
    ar.ReadWString(read);
    s = std::move(read);
  }
}

// A stored count of points: never negative and never more than the data still holds.
bool ReadPointCount(CSXArch& ar, int32_t& count) {
  ar.ReadLong(count);
  if (ar.HasError()) return false;
  // The sign is tested first, as -1 cast to unsigned would be a huge count. A point takes 16
  // bytes, so a count of 10 asks for 160. A bad count also marks the archive as failed, which
  // stops the callers.
  if (count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 2 * sizeof(double))) {
    ar.SetError();
    return false;
  }
  return true;
}

// The count matters only for loading, where it must have passed ReadPointCount because it sizes
// the vector. Storing goes by the vector itself.
void SerializePoints(CSXArch& ar, std::vector<SXPointD>& points, int32_t count) {
  if (ar.IsLoading()) points.assign(static_cast<size_t>(count), SXPointD{});
  for (SXPointD& p : points) SerializePoint(ar, p);
}

void ScalePoint(SXPointD& p, double sx, double sy) {
  p.x *= sx;
  p.y *= sy;
}

// Scales about the origin, so the position moves with the size: sides at 10 and 30 scaled by 2
// land at 20 and 60.
void ScaleBox(SXRectD& r, double sx, double sy) {
  r.left *= sx;
  r.right *= sx;
  r.top *= sy;
  r.bottom *= sy;
}

// The type numbers must be equal; a related class is not enough. That check is what makes the
// static_cast valid, provided T is the class of self or a base of it.
template <class T>
const T* Same(const VF_RECORD& self, const VF_RECORD& other) {
  return other.GetType() == self.GetType() ? static_cast<const T*>(&other) : nullptr;
}

}  // namespace

// Only the address is looked up, so asking about a picture already freed is fine and gives 0. find
// is used because operator[] would add an entry.
int32_t RasterImageRefCount(const TKBMContext* image) {
  auto it = RasterImageRefCounts().find(image);
  return it == RasterImageRefCounts().end() ? 0 : it->second;
}

// ---- geometry records

void VF_LINE::Serialize(CSXArch& ar) {
  SerializePoint(ar, point);
}

void VF_LINE::Scale(double sx, double sy) {
  ScalePoint(point, sx, sy);
}

void VF_LINE::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_LINE>(*this, other)) point = o->point;
}

void VF_ARC::Serialize(CSXArch& ar) {
  box.Serialize(ar);
  SerializeDouble(ar, startAngle);
  // Has no use in drawing but keeps its place between the two angles, so that the sweep is read
  // from the right position.
  SerializeDouble(ar, unused);
  SerializeDouble(ar, sweepAngle);
}

// The angles can stay: they run on the ellipse inscribed in the box, so with positive factors the
// ends of the arc move along with it.
void VF_ARC::Scale(double sx, double sy) {
  ScaleBox(box, sx, sy);
}

void VF_ARC::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_ARC>(*this, other)) {
    box = o->box;
    startAngle = o->startAngle;
    unused = o->unused;
    sweepAngle = o->sweepAngle;
  }
}

void VF_GBEGIN::Serialize(CSXArch& ar) {
  SerializeBool(ar, fill);
  SerializeBool(ar, stroke);
}

void VF_GBEGIN::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_GBEGIN>(*this, other)) {
    fill = o->fill;
    stroke = o->stroke;
  }
}

void VF_GSTART::Serialize(CSXArch& ar) {
  SerializePoint(ar, point);
}

void VF_GSTART::Scale(double sx, double sy) {
  ScalePoint(point, sx, sy);
}

void VF_GSTART::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_GSTART>(*this, other)) point = o->point;
}

void VF_TEXT::Serialize(CSXArch& ar) {
  box.Serialize(ar);
  SerializeBool(ar, bounded);
  SerializeWString(ar, text);
}

// Only the box changes here; the size of the letters is in the font record, which scales itself.
void VF_TEXT::Scale(double sx, double sy) {
  ScaleBox(box, sx, sy);
}

void VF_TEXT::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_TEXT>(*this, other)) {
    box = o->box;
    text = o->text;
    bounded = o->bounded;
  }
}

// Always four points, so no count is stored, unlike for a polyline.
void VF_SPLINE::Serialize(CSXArch& ar) {
  for (SXPointD& p : points) SerializePoint(ar, p);
}

void VF_SPLINE::Scale(double sx, double sy) {
  for (SXPointD& p : points) ScalePoint(p, sx, sy);
}

void VF_SPLINE::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_SPLINE>(*this, other)) std::copy_n(o->points, 4, points);
}

void VF_RECT::Serialize(CSXArch& ar) {
  box.Serialize(ar);
}

void VF_RECT::Scale(double sx, double sy) {
  ScaleBox(box, sx, sy);
}

void VF_RECT::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_RECT>(*this, other)) box = o->box;
}

void VF_POLYLINE::Serialize(CSXArch& ar) {
  int32_t count = static_cast<int32_t>(points.size());
  if (ar.IsStoring()) {
    ar.WriteLong(count);
  } else if (!ReadPointCount(ar, count)) {
    return;
  }
  SerializePoints(ar, points, count);
}

void VF_POLYLINE::Scale(double sx, double sy) {
  for (SXPointD& p : points) ScalePoint(p, sx, sy);
}

void VF_POLYLINE::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_POLYLINE>(*this, other)) points = o->points;
}

void VF_CLIP::Serialize(CSXArch& ar) {
  SerializeLong(ar, mode);
  int32_t count = static_cast<int32_t>(points.size());
  if (ar.IsStoring()) {
    ar.WriteLong(count);
  } else if (ar.HasError() || !ReadPointCount(ar, count)) {
    return;
  }
  SerializePoints(ar, points, count);
}

void VF_CLIP::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_CLIP>(*this, other)) {
    mode = o->mode;
    points = o->points;
  }
}

void VF_ASSERT::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_ASSERT>(*this, other)) text = o->text;
}

// ---- attribute records

void VF_PEN::Serialize(CSXArch& ar) {
  color.Serialize(ar);
  SerializeDouble(ar, width);
  SerializeLong(ar, lineStyle);
}

void VF_PEN::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_PEN>(*this, other)) {
    color = o->color;
    width = o->width;
    lineStyle = o->lineStyle;
  }
}

void VF_BRUSH::Serialize(CSXArch& ar) {
  foreground.Serialize(ar);
  background.Serialize(ar);
  SerializeLong(ar, fillStyle);
}

void VF_BRUSH::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_BRUSH>(*this, other)) {
    fillStyle = o->fillStyle;
    foreground = o->foreground;
    background = o->background;
  }
}

void VF_SHADOW::Serialize(CSXArch& ar) {
  // The brush fields come first, in the brush's own layout, followed by the two values a shadow
  // adds.
  VF_BRUSH::Serialize(ar);
  SerializeDouble(ar, angle);
  SerializeDouble(ar, distance);
}

void VF_SHADOW::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_SHADOW>(*this, other)) {
    fillStyle = o->fillStyle;
    foreground = o->foreground;
    background = o->background;
    angle = o->angle;
    distance = o->distance;
  }
}

// The unused fields are still written and read, because leaving one out would shift all that
// follow. They are also copied, so a loaded record can be stored again unchanged.
void VF_FONT::Serialize(CSXArch& ar) {
  unusedColor.Serialize(ar);
  SerializeLong(ar, styleBits);
  SerializeDouble(ar, size);
  SerializeDouble(ar, unusedDouble);
  SerializeWString(ar, faceName);
  if (ar.IsStoring()) {
    ar.WriteByte(unusedByte);
  } else {
    ar.ReadByte(unusedByte);
  }
  SerializeLong(ar, textFlags);
}

// Letters have one size for both directions, so the smaller factor is taken to keep the text
// within its scaled box: size 12 scaled by 2 and 0.5 becomes 6.
void VF_FONT::Scale(double sx, double sy) {
  size *= std::min(sx, sy);
}

void VF_FONT::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_FONT>(*this, other)) {
    styleBits = o->styleBits;
    unusedByte = o->unusedByte;
    size = o->size;
    faceName = o->faceName;
    unusedDouble = o->unusedDouble;
    unusedColor = o->unusedColor;
    textFlags = o->textFlags;
  }
}

void VF_TEXTCOLORS::Serialize(CSXArch& ar) {
  foreground.Serialize(ar);
  background.Serialize(ar);
}

void VF_TEXTCOLORS::CopyFrom(const VF_RECORD& other) {
  if (const auto* o = Same<VF_TEXTCOLORS>(*this, other)) {
    foreground = o->foreground;
    background = o->background;
  }
}

// ---- pictures

VF_RASTER::~VF_RASTER() {
  // A picture that was only lent to the record belongs to someone else and is not touched.
  if (owned_ && image_) Release(image_);
}

// With owned set, the record takes a counted share in the picture; without it, the caller must
// keep the picture alive as long as the record uses it. Null empties the record.
void VF_RASTER::SetImage(TKBMContext* image, bool owned) {
  // Counting the new picture first keeps one that is set again from being freed on the way.
  if (image && owned) Retain(image);
  // Has to run while owned_ and image_ still describe the old picture.
  if (owned_ && image_) Release(image_);
  owned_ = owned;
  image_ = image;
}

void VF_RASTER::Serialize(CSXArch& ar) {
  clipBox.Serialize(ar);
  placement.Serialize(ar);
  SerializeDouble(ar, naturalSize.x);
  SerializeDouble(ar, naturalSize.y);
  SerializeBool(ar, clip);
  SerializeBool(ar, hasSize);
  if (ar.IsStoring()) {
    // Zero is a valid id; a negative one means the picture travels with the record. With an id
    // only the number is written, and the pixels are left to the store of pictures.
    const bool hasId = imageId >= 0;
    ar.WriteBool(hasId);
    if (hasId) {
      ar.WriteLong(imageId);
    } else if (!image_) {
      // Loading without an id always goes on to read a picture, so these zeros fill its place when
      // there is none.
      ar.WriteInt(0);
      ar.WriteInt(0);
      ar.WriteUInt32(0);
    } else {
      WriteImageToArchive(image_, ar);
    }
    return;
  }
  bool hasId = false;
  ar.ReadBool(hasId);
  if (ar.HasError()) return;
  if (hasId) {
    ar.ReadLong(imageId);
    // Storing never writes a negative id, so one found here means damaged data.
    if (imageId < 0) ar.SetError();
    return;
  }
  // Forgets an id from before the load; otherwise the next store would write that id instead of
  // the picture just read.
  imageId = -1;
  std::unique_ptr<ISXPicture> picture = ReadImageFromArchive(ar);
  auto* image = dynamic_cast<TKBMContext*>(picture.get());
  if (image && !ar.HasError()) {
    // The pointer must let go before the count takes over, or the picture would be deleted twice.
    // In the other branch it keeps its hold and frees whatever was read.
    picture.release();
    SetImage(image, true);
  } else {
    SetImage(nullptr, true);
  }
}

void VF_RASTER::Scale(double sx, double sy) {
  ScalePoint(naturalSize, sx, sy);
  ScaleBox(placement, sx, sy);
  ScaleBox(clipBox, sx, sy);
}

void VF_RASTER::CopyFrom(const VF_RECORD& other) {
  const auto* o = Same<VF_RASTER>(*this, other);
  if (!o) return;
  naturalSize = o->naturalSize;
  placement = o->placement;
  clipBox = o->clipBox;
  rotation = o->rotation;
  clip = o->clip;
  hasSize = o->hasSize;
  imageId = o->imageId;
  // The copy shares the picture: an owned one gains a holder, a lent one stays lent. Copying a
  // record onto itself also works, since SetImage counts up before it counts down.
  SetImage(o->image_, o->owned_);
}

// ---- factory

std::unique_ptr<VF_RECORD> VFRecordFactory(int32_t type) {
  switch (type) {
    case VF_TYPE_LINE:
      return std::make_unique<VF_LINE>();
    case VF_TYPE_ARC:
      return std::make_unique<VF_ARC>();
    case VF_TYPE_GBEGIN:
      return std::make_unique<VF_GBEGIN>();
    case VF_TYPE_GSTART:
      return std::make_unique<VF_GSTART>();
    case VF_TYPE_GEND:
      return std::make_unique<VF_GEND>();
    case VF_TYPE_SBEGIN:
      return std::make_unique<VF_SBEGIN>();
    case VF_TYPE_SEND:
      return std::make_unique<VF_SEND>();
    case VF_TYPE_TEXT:
      return std::make_unique<VF_TEXT>();
    case VF_TYPE_RASTER:
      return std::make_unique<VF_RASTER>();
    case VF_TYPE_SPLINE:
      return std::make_unique<VF_SPLINE>();
    case VF_TYPE_ELLIPSE:
      return std::make_unique<VF_ELLIPSE>();
    case VF_TYPE_RECT:
      return std::make_unique<VF_RECT>();
    case VF_TYPE_POLYLINE:
      return std::make_unique<VF_POLYLINE>();
    case VF_TYPE_PEN:
      return std::make_unique<VF_PEN>();
    case VF_TYPE_BRUSH:
      return std::make_unique<VF_BRUSH>();
    case VF_TYPE_SHADOW:
      return std::make_unique<VF_SHADOW>();
    case VF_TYPE_FONT:
      return std::make_unique<VF_FONT>();
    case VF_TYPE_TEXTCOLORS:
      return std::make_unique<VF_TEXTCOLORS>();
    case VF_TYPE_PATH_BEGIN:
      return std::make_unique<VF_PATH_BEGIN>();
    case VF_TYPE_PATH_END:
      return std::make_unique<VF_PATH_END>();
    case VF_TYPE_CLIP:
      return std::make_unique<VF_CLIP>();
    case VF_TYPE_ASSERT:
      return std::make_unique<VF_ASSERT>();
    default:
      return nullptr;
  }
}
