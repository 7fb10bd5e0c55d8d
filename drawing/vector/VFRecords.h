#pragma once
// The records of a vector display list: one small record per drawing instruction, stored in
// documents by type code, copied, scaled and played back. The field orders in files are the
// records' own and differ from the memory orders in places; both are file bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"
#include "view/graphics/TKColor.h"

class CSXArch;
class TKBMContext;

enum VFRecordType : int32_t {
  VF_TYPE_LINE = 0,
  VF_TYPE_ARC = 1,
  VF_TYPE_GBEGIN = 2,
  VF_TYPE_GSTART = 3,
  VF_TYPE_GEND = 4,
  VF_TYPE_SBEGIN = 5,
  VF_TYPE_SEND = 6,
  VF_TYPE_TEXT = 7,
  VF_TYPE_RASTER = 8,
  VF_TYPE_SPLINE = 9,
  VF_TYPE_ELLIPSE = 10,
  VF_TYPE_RECT = 11,
  VF_TYPE_POLYLINE = 12,
  VF_TYPE_PEN = 13,
  VF_TYPE_BRUSH = 14,
  VF_TYPE_SHADOW = 15,
  VF_TYPE_FONT = 16,
  VF_TYPE_TEXTCOLORS = 17,
  VF_TYPE_PATH_BEGIN = 18,
  VF_TYPE_PATH_END = 19,
  VF_TYPE_CLIP = 20,
  VF_TYPE_ASSERT = 21,
};
inline constexpr int32_t kVFRecordTypeCount = 22;

class VF_RECORD {
 public:
  virtual ~VF_RECORD() = default;
  virtual int32_t GetType() const = 0;
  // The record's own fields; the type code is written by the list. Loading leaves the archive's
  // error set when the data is malformed.
  virtual void Serialize(CSXArch& ar) { (void)ar; }
  virtual void Scale(double sx, double sy) {
    (void)sx;
    (void)sy;
  }
  VF_RECORD& Assign(const VF_RECORD& other) {
    if (&other != this) CopyFrom(other);
    return *this;
  }
  // Copies the fields of a record of the same type; does nothing for another type.
  virtual void CopyFrom(const VF_RECORD& other) { (void)other; }

 protected:
  VF_RECORD() = default;
  VF_RECORD(const VF_RECORD&) = default;
  VF_RECORD& operator=(const VF_RECORD&) = default;
};

// Records that carry nothing but their type.
template <int32_t Code>
class VF_EMPTY_RECORD : public VF_RECORD {
 public:
  int32_t GetType() const override { return Code; }
};

class VF_LINE : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_LINE; }
  void Serialize(CSXArch& ar) override;
  void Scale(double sx, double sy) override;
  void CopyFrom(const VF_RECORD& other) override;
  SXPointD point;
};

class VF_ARC : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_ARC; }
  void Serialize(CSXArch& ar) override;
  void Scale(double sx, double sy) override;
  void CopyFrom(const VF_RECORD& other) override;
  SXRectD box;
  double startAngle = 0.0;
  // Stored and copied, never played.
  double unused = 0.0;
  double sweepAngle = 0.0;
};

class VF_GBEGIN : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_GBEGIN; }
  void Serialize(CSXArch& ar) override;
  void CopyFrom(const VF_RECORD& other) override;
  bool fill = false;
  bool stroke = false;
};

class VF_GSTART : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_GSTART; }
  void Serialize(CSXArch& ar) override;
  void Scale(double sx, double sy) override;
  void CopyFrom(const VF_RECORD& other) override;
  SXPointD point;
};

using VF_GEND = VF_EMPTY_RECORD<VF_TYPE_GEND>;
using VF_SBEGIN = VF_EMPTY_RECORD<VF_TYPE_SBEGIN>;
using VF_SEND = VF_EMPTY_RECORD<VF_TYPE_SEND>;
using VF_PATH_BEGIN = VF_EMPTY_RECORD<VF_TYPE_PATH_BEGIN>;
using VF_PATH_END = VF_EMPTY_RECORD<VF_TYPE_PATH_END>;

class VF_TEXT : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_TEXT; }
  void Serialize(CSXArch& ar) override;
  void Scale(double sx, double sy) override;
  void CopyFrom(const VF_RECORD& other) override;
  SXRectD box;
  SXString text;
  // False: the box has no height limit.
  bool bounded = true;
};

class VF_RASTER : public VF_RECORD {
 public:
  VF_RASTER() = default;
  VF_RASTER(const VF_RASTER&) = delete;
  VF_RASTER& operator=(const VF_RASTER&) = delete;
  ~VF_RASTER() override;
  int32_t GetType() const override { return VF_TYPE_RASTER; }
  // A record with neither a store id nor a picture writes an empty picture record, which
  // reads back as "no picture"; the file stays readable past it.
  void Serialize(CSXArch& ar) override;
  void Scale(double sx, double sy) override;
  void CopyFrom(const VF_RECORD& other) override;
  // Lets go of the current picture (when owned) and takes the new one; an owned picture is
  // counted once for every record that holds it. Setting the picture it already holds keeps it.
  void SetImage(TKBMContext* image, bool owned);
  TKBMContext* GetImage() const { return image_; }
  bool IsOwned() const { return owned_; }

  SXPointD naturalSize;
  SXRectD placement;
  SXRectD clipBox;
  // Radians; kept in memory and copied, never stored.
  double rotation = 0.0;
  bool clip = false;
  bool hasSize = false;
  // The picture's id in the document's raster image store; -1 when the record holds it.
  int32_t imageId = -1;

 private:
  TKBMContext* image_ = nullptr;
  bool owned_ = true;
};

class VF_SPLINE : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_SPLINE; }
  void Serialize(CSXArch& ar) override;
  void Scale(double sx, double sy) override;
  void CopyFrom(const VF_RECORD& other) override;
  // Start, first control, second control, end.
  SXPointD points[4];
};

class VF_RECT : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_RECT; }
  void Serialize(CSXArch& ar) override;
  void Scale(double sx, double sy) override;
  void CopyFrom(const VF_RECORD& other) override;
  SXRectD box;
};

class VF_ELLIPSE : public VF_RECT {
 public:
  int32_t GetType() const override { return VF_TYPE_ELLIPSE; }
};

class VF_POLYLINE : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_POLYLINE; }
  void Serialize(CSXArch& ar) override;
  void Scale(double sx, double sy) override;
  void CopyFrom(const VF_RECORD& other) override;
  std::vector<SXPointD> points;
};

class VF_PEN : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_PEN; }
  void Serialize(CSXArch& ar) override;
  void CopyFrom(const VF_RECORD& other) override;
  TK_COLOR color = TK_COLOR::FromARGB(255, 0, 0, 0, TKColorRGB);
  double width = 1.0;
  int32_t lineStyle = 1;
};

class VF_BRUSH : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_BRUSH; }
  void Serialize(CSXArch& ar) override;
  void CopyFrom(const VF_RECORD& other) override;
  int32_t fillStyle = 1;
  TK_COLOR foreground;
  TK_COLOR background;
};

class VF_SHADOW : public VF_BRUSH {
 public:
  int32_t GetType() const override { return VF_TYPE_SHADOW; }
  void Serialize(CSXArch& ar) override;
  void CopyFrom(const VF_RECORD& other) override;
  double angle = 0.0;
  double distance = 0.0;
};

class VF_FONT : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_FONT; }
  void Serialize(CSXArch& ar) override;
  void Scale(double sx, double sy) override;
  void CopyFrom(const VF_RECORD& other) override;
  int32_t styleBits = 0;
  uint8_t unusedByte = 0;
  double size = 0.0;  // points
  SXString faceName;
  double unusedDouble = 0.0;
  TK_COLOR unusedColor;
  // The flags of the text drawing call.
  int32_t textFlags = 0;
};

class VF_TEXTCOLORS : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_TEXTCOLORS; }
  void Serialize(CSXArch& ar) override;
  void CopyFrom(const VF_RECORD& other) override;
  TK_COLOR foreground;
  TK_COLOR background;
};

class VF_CLIP : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_CLIP; }
  void Serialize(CSXArch& ar) override;
  void CopyFrom(const VF_RECORD& other) override;
  int32_t mode = 0;
  std::vector<SXPointD> points;
};

// Marks a geometry closed when none was open; stores nothing.
class VF_ASSERT : public VF_RECORD {
 public:
  int32_t GetType() const override { return VF_TYPE_ASSERT; }
  void CopyFrom(const VF_RECORD& other) override;
  std::string text = "EndGeometry";
};

// The records that set the pen, brushes and font of the shape they open.
inline bool VFIsAttributeRecord(int32_t type) {
  return type == VF_TYPE_PEN || type == VF_TYPE_BRUSH || type == VF_TYPE_SHADOW ||
         type == VF_TYPE_FONT || type == VF_TYPE_TEXTCOLORS;
}

// A new empty record of the type; null outside 0-21.
std::unique_ptr<VF_RECORD> VFRecordFactory(int32_t type);

// How many owning raster records hold the picture (0 when none does).
int32_t RasterImageRefCount(const TKBMContext* image);
