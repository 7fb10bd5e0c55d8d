#pragma once
// Style attributes of the grid: one undoable object per attribute id of a style, holding a
// variant, a colour, a point, a size or a rectangle. A change tells the owning style, which
// tells its listeners (derived styles, rows and cells).

#include <cstdint>
#include <memory>

#include "outline/grid/CSXGridControlObject.h"
#include "outline/grid/ISXGridStyle.h"

class CSXGridControlStyleAttrib : public CSXGridControlObject, public virtual ISXGridStyleAttrib {
  SX_DECLARE_RTTI(CSXGridControlStyleAttrib)

 public:
  using CSXGridControlObject::CSXGridControlObject;

  // Written once, by the style that adds the attribute.
  virtual void SetAttribIdState(int32_t id) = 0;
  // Takes over the value and the id of an attribute of the same class, keeping the owner;
  // no bracket, no notification. False for an attribute of another class.
  virtual bool CopyStateFrom(const CSXGridControlStyleAttrib& source) = 0;

 protected:
  // Tells the owning style's listeners that the style's content changed.
  void NotifyOwnerStyle();
};

// The fields of a typed attribute's snapshot.
template <class T>
struct SXGridAttribFields : SXGridObjectFields {
  int32_t attribId = 0;
  T value{};
  bool Equals(const SXGridAttribFields& o) const;
};

// How each kind compares and travels.
bool SXAttribValueEqual(const CSXVariant& a, const CSXVariant& b);
bool SXAttribValueEqual(const TK_COLOR& a, const TK_COLOR& b);
bool SXAttribValueEqual(const SXPointD& a, const SXPointD& b);
bool SXAttribValueEqual(const SXRectD& a, const SXRectD& b);
void SXAttribValueSerialize(CSXArch& ar, CSXVariant& v);
void SXAttribValueSerialize(CSXArch& ar, TK_COLOR& v);
void SXAttribValueSerialize(CSXArch& ar, SXPointD& v);
void SXAttribValueSerialize(CSXArch& ar, SXRectD& v);

template <class T>
bool SXGridAttribFields<T>::Equals(const SXGridAttribFields& o) const {
  return EqualsBase(o) && attribId == o.attribId && SXAttribValueEqual(value, o.value);
}

template <class T>
class TSXGridControlStyleAttrib : public CSXGridControlStyleAttrib {
 public:
  using Fields = SXGridAttribFields<T>;
  using CSXGridControlStyleAttrib::CSXGridControlStyleAttrib;

  int32_t GetAttribId() const override { return Read<Fields>().attribId; }
  void SetAttribIdState(int32_t id) override {
    if (Read<Fields>().attribId == id) return;
    if (Fields* f = Write<Fields>()) f->attribId = id;
  }
  bool CopyStateFrom(const CSXGridControlStyleAttrib& source) override {
    auto* typed = dynamic_cast<const TSXGridControlStyleAttrib*>(&source);
    if (!typed || typed->GetClassID() != GetClassID()) return false;
    const Fields& from = typed->template Read<Fields>();
    if (Fields* f = Write<Fields>()) {
      f->attribId = from.attribId;
      f->value = from.value;
    }
    return true;
  }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<TSXGridProp<Fields>>();
  }
  // Owner id, attribute id, then the value by kind.
  void Serialize(CSXArch& ar) override {
    CSXGridControlObject::Serialize(ar);
    if (ar.IsStoring()) {
      const Fields& f = Read<Fields>();
      ar.WriteLong(f.attribId);
      T copy = f.value;
      SXAttribValueSerialize(ar, copy);
      return;
    }
    Fields* f = Write<Fields>();
    if (!f) return;
    ar.ReadLong(f->attribId);
    SXAttribValueSerialize(ar, f->value);
  }

  const T& Value() const { return Read<Fields>().value; }

 protected:
  // The common steps of every setter once the no-change test has failed.
  template <class Assign>
  void Change(Assign assign) {
    SXGridUpdateScope scope(*this);
    if (Fields* f = Write<Fields>()) assign(f->value);
    NotifyOwnerStyle();
  }
  void SetTyped(const T& value) {
    if (SXAttribValueEqual(Value(), value)) return;
    Change([&](T& v) { v = value; });
  }
};

class CSXGridControlStyleAttribVariant : public TSXGridControlStyleAttrib<CSXVariant>,
                                         public ISXGridStyleAttribVariant {
  SX_DECLARE_RTTI(CSXGridControlStyleAttribVariant)

 public:
  using TSXGridControlStyleAttrib::TSXGridControlStyleAttrib;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) {
    return new CSXGridControlStyleAttribVariant(c);
  }
  int32_t GetAttribId() const override { return TSXGridControlStyleAttrib::GetAttribId(); }

  // Each compares through the converting getter of its kind; an equal value changes nothing,
  // not even the stored tag.
  void SetValue(CSXVariant value) override;
  void SetFloat(float value) override;
  void SetInteger(int32_t value) override;
  void SetFlag(uint8_t value) override;
  void SetBool(uint8_t value) override;
  void SetLong(int32_t value) override;
  void SetDouble(double value) override;
  void SetString(const char16_t* text) override;
  const CSXVariant& GetValue() const override { return Value(); }
};

template <class T, class TIface>
class TSXGridControlStyleAttribOf : public TSXGridControlStyleAttrib<T>, public TIface {
 public:
  using TSXGridControlStyleAttrib<T>::TSXGridControlStyleAttrib;
  int32_t GetAttribId() const override { return TSXGridControlStyleAttrib<T>::GetAttribId(); }
  void SetValue(T value) override { this->SetTyped(value); }
  T GetValue() const override { return this->Value(); }
};

class CSXGridControlStyleAttribColor
    : public TSXGridControlStyleAttribOf<TK_COLOR, ISXGridStyleAttribColor> {
  SX_DECLARE_RTTI(CSXGridControlStyleAttribColor)

 public:
  using TSXGridControlStyleAttribOf::TSXGridControlStyleAttribOf;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) {
    return new CSXGridControlStyleAttribColor(c);
  }
};

class CSXGridControlStyleAttribPoint
    : public TSXGridControlStyleAttribOf<SXPointD, ISXGridStyleAttribPoint> {
  SX_DECLARE_RTTI(CSXGridControlStyleAttribPoint)

 public:
  using TSXGridControlStyleAttribOf::TSXGridControlStyleAttribOf;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) {
    return new CSXGridControlStyleAttribPoint(c);
  }
};

class CSXGridControlStyleAttribSize
    : public TSXGridControlStyleAttribOf<SXPointD, ISXGridStyleAttribSize> {
  SX_DECLARE_RTTI(CSXGridControlStyleAttribSize)

 public:
  using TSXGridControlStyleAttribOf::TSXGridControlStyleAttribOf;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) {
    return new CSXGridControlStyleAttribSize(c);
  }
};

class CSXGridControlStyleAttribRect
    : public TSXGridControlStyleAttribOf<SXRectD, ISXGridStyleAttribRect> {
  SX_DECLARE_RTTI(CSXGridControlStyleAttribRect)

 public:
  using TSXGridControlStyleAttribOf::TSXGridControlStyleAttribOf;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) {
    return new CSXGridControlStyleAttribRect(c);
  }
};
