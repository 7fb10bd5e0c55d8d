#pragma once
// Style attributes: small undoable objects holding one typed value under an attribute id, owned
// by a style. A change opens the context's change bracket and tells the owning style.

#include <cstdint>
#include <memory>

#include "drawing/kernel/CSXDObject.h"
#include "framework/core/TSXRect.h"
#include "framework/io/CSXArch.h"
#include "framework/values/CSXVariant.h"
#include "view/graphics/TKColor.h"

// Attribute ids of the drawing kernel.
enum SXDStyleAttribId : int32_t {
  SXDLineColor = 1,
  SXDColor2 = 2,
  SXDLineWidth = 3,
  SXDLineStyle = 4,
  SXDFillColor = 5,
  SXDFillBackColor = 6,
  SXDFillStyle = 7,
  SXDShadowColor = 8,
  SXDShadowBackColor = 9,
  SXDShadowFillStyle = 10,
  SXDShadowOffset = 11,
  SXDShadowAngle = 12,
  SXDFontName = 13,
  SXDFontSize = 14,
  SXDFontStyle = 15,
  SXDFontUnit = 16,
  SXDTextFlags = 17,
  SXDTextColor = 18,
  SXDTextBackColor = 19,
  SXDDrawingFlags = 20,
  SXDLineStartCap = 21,
  SXDLineEndCap = 22,
};
inline constexpr int32_t kSXDFirstAttribId = 1;
inline constexpr int32_t kSXDLastAttribId = 22;

class ISXStyleAttrib {
 public:
  virtual ~ISXStyleAttrib() = default;
  // The attribute id (not the object id).
  virtual int32_t GetAttribId() const = 0;
};

class ISXStyleAttribVariant : public virtual ISXStyleAttrib {
 public:
  virtual void SetValue(const CSXVariant& value) = 0;
  virtual void SetFloat(float value) = 0;
  virtual void SetInteger(int32_t value) = 0;
  virtual void SetFlag(bool value) = 0;
  virtual void SetBool(bool value) = 0;
  virtual void SetLong(int32_t value) = 0;
  virtual void SetDouble(double value) = 0;
  // Stored again unless the pointer is the very buffer the attribute holds.
  virtual void SetString(const char16_t* text) = 0;
  virtual const CSXVariant& GetValue() const = 0;
};

class ISXStyleAttribColor : public virtual ISXStyleAttrib {
 public:
  virtual void SetColor(TK_COLOR color) = 0;
  virtual const TK_COLOR& GetColor() const = 0;
};

class ISXStyleAttribPoint : public virtual ISXStyleAttrib {
 public:
  virtual void SetPoint(double x, double y) = 0;
  virtual const TSXPoint<double>& GetPoint() const = 0;
};

class ISXStyleAttribSize : public virtual ISXStyleAttrib {
 public:
  virtual void SetSize(double width, double height) = 0;
  virtual const TSXPoint<double>& GetSize() const = 0;
};

class ISXStyleAttribRect : public virtual ISXStyleAttrib {
 public:
  virtual void SetRect(TSXRect<double> rect) = 0;
  virtual const TSXRect<double>& GetRect() const = 0;
};

class CSXDStyleAttribProp : public CSXDObjectProp {
 public:
  int32_t attribId = 0;
  bool EqualValues(const CSXDObjectProp& other) const override {
    return CSXDObjectProp::EqualValues(other) &&
           attribId == static_cast<const CSXDStyleAttribProp&>(other).attribId;
  }
  void CopyValues(const CSXDObjectProp& other) override {
    CSXDObjectProp::CopyValues(other);
    attribId = static_cast<const CSXDStyleAttribProp&>(other).attribId;
  }
};

// How each value kind compares, reads and writes its record.
template <class T>
struct SXDAttribValueTraits;
template <>
struct SXDAttribValueTraits<CSXVariant> {
  static bool Equal(const CSXVariant& a, const CSXVariant& b) { return a.IsEqual(b); }
  static void Write(CSXArch& ar, CSXVariant& v) { v.Serialize(ar); }
  static void Read(CSXArch& ar, CSXVariant& v) {
    v.Clear();
    if (!v.Serialize(ar)) ar.SetError();
  }
};
template <>
struct SXDAttribValueTraits<TK_COLOR> {
  static bool Equal(const TK_COLOR& a, const TK_COLOR& b) { return a == b; }
  static void Write(CSXArch& ar, TK_COLOR& v) { v.Serialize(ar); }
  static void Read(CSXArch& ar, TK_COLOR& v) { v.Serialize(ar); }
};
template <>
struct SXDAttribValueTraits<TSXPoint<double>> {
  static bool Equal(const TSXPoint<double>& a, const TSXPoint<double>& b) { return a == b; }
  static void Write(CSXArch& ar, TSXPoint<double>& v) {
    ar.WriteDouble(v.x);
    ar.WriteDouble(v.y);
  }
  static void Read(CSXArch& ar, TSXPoint<double>& v) {
    ar.ReadDouble(v.x);
    ar.ReadDouble(v.y);
  }
};
template <>
struct SXDAttribValueTraits<TSXRect<double>> {
  static bool Equal(const TSXRect<double>& a, const TSXRect<double>& b) { return a == b; }
  static void Write(CSXArch& ar, TSXRect<double>& v) { v.Serialize(ar); }
  static void Read(CSXArch& ar, TSXRect<double>& v) { v.Serialize(ar); }
};

template <class T>
class TSXDStyleAttribProp : public CSXDStyleAttribProp {
 public:
  T value{};
  bool EqualValues(const CSXDObjectProp& other) const override {
    return CSXDStyleAttribProp::EqualValues(other) &&
           SXDAttribValueTraits<T>::Equal(value,
                                          static_cast<const TSXDStyleAttribProp&>(other).value);
  }
  void CopyValues(const CSXDObjectProp& other) override {
    CSXDStyleAttribProp::CopyValues(other);
    value = static_cast<const TSXDStyleAttribProp&>(other).value;
  }
};

class CSXDStyleAttribVariant;
class CSXDStyleAttribColor;

class CSXDStyleAttrib : public CSXDObject, public virtual ISXStyleAttrib {
  SX_DECLARE_RTTI(CSXDStyleAttrib)

 public:
  using CSXDObject::CSXDObject;
  int32_t GetAttribId() const override;
  void SetAttribId(int32_t id);
  // Copies the other attribute's value when it is of the same kind.
  virtual void CopyValueFrom(const CSXDStyleAttrib& other) = 0;
  // The typed parts without a cast through the virtual bases (style reads are frequent).
  virtual CSXDStyleAttribVariant* AsVariant() { return nullptr; }
  virtual CSXDStyleAttribColor* AsColor() { return nullptr; }
  // A style may have cached this attribute's address.
  ~CSXDStyleAttrib() override;

 protected:
  // The change protocol: open the bracket, write, tell the owning style, close.
  template <class F>
  void Change(F write);
  void NotifyStyleChanged();
};

template <class T>
class TSXDStyleAttrib : public CSXDStyleAttrib {
 public:
  using ValueProp = TSXDStyleAttribProp<T>;
  using CSXDStyleAttrib::CSXDStyleAttrib;

  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<ValueProp>();
  }
  // The value of the current snapshot; the empty value while deleted.
  const T& Value() const;
  void CopyValueFrom(const CSXDStyleAttrib& other) override;

 protected:
  void Store(const T& value);
};

class CSXDStyleAttribVariant : public TSXDStyleAttrib<CSXVariant>, public ISXStyleAttribVariant {
  SX_DECLARE_RTTI(CSXDStyleAttribVariant)

 public:
  using TSXDStyleAttrib<CSXVariant>::TSXDStyleAttrib;
  void SetValue(const CSXVariant& value) override;
  void SetFloat(float value) override;
  void SetInteger(int32_t value) override;
  void SetFlag(bool value) override;
  void SetBool(bool value) override;
  void SetLong(int32_t value) override;
  void SetDouble(double value) override;
  void SetString(const char16_t* text) override;
  const CSXVariant& GetValue() const override { return Value(); }
  CSXDStyleAttribVariant* AsVariant() override { return this; }
};

class CSXDStyleAttribColor : public TSXDStyleAttrib<TK_COLOR>, public ISXStyleAttribColor {
  SX_DECLARE_RTTI(CSXDStyleAttribColor)

 public:
  using TSXDStyleAttrib<TK_COLOR>::TSXDStyleAttrib;
  void SetColor(TK_COLOR color) override;
  const TK_COLOR& GetColor() const override { return Value(); }
  CSXDStyleAttribColor* AsColor() override { return this; }
};

class CSXDStyleAttribPoint : public TSXDStyleAttrib<TSXPoint<double>>, public ISXStyleAttribPoint {
  SX_DECLARE_RTTI(CSXDStyleAttribPoint)

 public:
  using TSXDStyleAttrib<TSXPoint<double>>::TSXDStyleAttrib;
  void SetPoint(double x, double y) override;
  const TSXPoint<double>& GetPoint() const override { return Value(); }
};

class CSXDStyleAttribSize : public TSXDStyleAttrib<TSXPoint<double>>, public ISXStyleAttribSize {
  SX_DECLARE_RTTI(CSXDStyleAttribSize)

 public:
  using TSXDStyleAttrib<TSXPoint<double>>::TSXDStyleAttrib;
  void SetSize(double width, double height) override;
  const TSXPoint<double>& GetSize() const override { return Value(); }
};

class CSXDStyleAttribRect : public TSXDStyleAttrib<TSXRect<double>>, public ISXStyleAttribRect {
  SX_DECLARE_RTTI(CSXDStyleAttribRect)

 public:
  using TSXDStyleAttrib<TSXRect<double>>::TSXDStyleAttrib;
  void SetRect(TSXRect<double> rect) override;
  const TSXRect<double>& GetRect() const override { return Value(); }
};

// The built-in default of an attribute id of the table (ids 1 to 22): its class and value.
struct SXDDefaultAttrib {
  int32_t id;
  const ClassID* record;
  // Colours as ARGB; variants by tag (5 long, 6 double, 4 string, 0 empty).
  uint32_t argb;
  SXVariantType tag;
  double number;
  const char16_t* text;
};
const SXDDefaultAttrib* SXDFindDefaultAttrib(int32_t id);
// The built-in default value as an attribute would hold it.
CSXVariant SXDDefaultVariant(const SXDDefaultAttrib& entry);
TK_COLOR SXDDefaultColor(const SXDDefaultAttrib& entry);

class CSXDStyle;
// Gives the style the attributes 1 to 22 with their defaults, creating those it lacks.
void SXDFillDefaultAttributes(CSXDStyle& style);
