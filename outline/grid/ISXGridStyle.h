#pragma once
// The outline grid's style interfaces: a style is a named set of attributes keyed by integer
// id that may inherit from a base style; each attribute holds one value of its kind. Code that
// only needs attribute values works through these on any kernel's styles.

#include <cstdint>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"
#include "framework/values/CSXVariant.h"
#include "view/graphics/TKColor.h"

class ClassID;
class CTKBrush;
class CTKFont;
struct TK_PEN;

class ISXGridStyleAttrib {
 public:
  virtual ~ISXGridStyleAttrib() = default;
  virtual int32_t GetAttribId() const = 0;
};

class ISXGridStyleAttribVariant : public virtual ISXGridStyleAttrib {
 public:
  virtual void SetValue(CSXVariant value) = 0;
  virtual void SetFloat(float value) = 0;
  virtual void SetInteger(int32_t value) = 0;
  virtual void SetFlag(uint8_t value) = 0;
  virtual void SetBool(uint8_t value) = 0;
  virtual void SetLong(int32_t value) = 0;
  virtual void SetDouble(double value) = 0;
  virtual void SetString(const char16_t* text) = 0;
  virtual const CSXVariant& GetValue() const = 0;
};

template <class T>
class ISXGridStyleAttribValue : public virtual ISXGridStyleAttrib {
 public:
  virtual void SetValue(T value) = 0;
  virtual T GetValue() const = 0;
};
using ISXGridStyleAttribColor = ISXGridStyleAttribValue<TK_COLOR>;
using ISXGridStyleAttribPoint = ISXGridStyleAttribValue<SXPointD>;
// Sizes travel as points: width in x, height in y.
class ISXGridStyleAttribSize : public ISXGridStyleAttribValue<SXPointD> {};
using ISXGridStyleAttribRect = ISXGridStyleAttribValue<SXRectD>;

class ISXGridStyle {
 public:
  virtual ~ISXGridStyle() = default;
  virtual void SetName(const SXString& name) = 0;
  virtual SXString GetName() const = 0;
  virtual ISXGridStyle* GetBaseStyle() const = 0;
  virtual void SetBaseStyle(ISXGridStyle* base) = 0;
  virtual ISXGridStyleAttrib* GetAttribOrCreate(int32_t id, const ClassID* attribClass) = 0;
  virtual void RemoveAttrib(int32_t id) = 0;
  virtual void RemoveAllAttribs() = 0;
  virtual ISXGridStyleAttrib* GetAttrib(int32_t id, bool noInherit = false,
                                        bool create = false) = 0;
  virtual void CopyFrom(ISXGridStyle* other) = 0;
  virtual void MergeFrom(ISXGridStyle* source, bool sourceOnly, bool overwrite) = 0;
  virtual TK_PEN& GetPen(TK_PEN& out, int32_t colorId, int32_t styleId, int32_t widthId,
                         bool halfTransparent) = 0;
  virtual CTKBrush& GetBrush(CTKBrush& out, int32_t firstColorId, int32_t secondColorId,
                             int32_t fillStyleId, bool halfTransparent, const SXRectD* rect) = 0;
  virtual CTKFont& GetFont(CTKFont& out, int32_t nameId, int32_t sizeId, int32_t styleId,
                           int32_t unitId) = 0;
};

// Objects that draw with a style (rows and cells).
class ISXStyleContainer {
 public:
  virtual ~ISXStyleContainer() = default;
  virtual ISXGridStyle* GetContainerStyle() = 0;
  // Only a style of the container's own kernel kind is taken; anything else is ignored.
  virtual void SetContainerStyle(ISXGridStyle* style) = 0;
  virtual ISXGridStyle* MakeContainerOwnStyle() = 0;
};
