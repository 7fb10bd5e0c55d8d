#pragma once
// Grid styles: a named set of own attributes keyed by id, inheriting from a base style. A style
// hears its base and passes the base's change notifications on to its own listeners, so a
// change reaches every style derived from it, and the rows and cells that draw with them.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "outline/grid/CSXGridControlStyleAttrib.h"

class CSXGridControlStyle;

// Sent by a style whose content changed (an attribute value, the attribute set or the base).
class CSXGridControlStyleNotification : public CSXNotification {
  SX_DECLARE_RTTI(CSXGridControlStyleNotification)

 public:
  explicit CSXGridControlStyleNotification(CSXGridControlStyle* style) : style_(style) {}
  CSXGridControlStyle* GetStyle() const { return style_; }

 private:
  CSXGridControlStyle* style_;
};

// The ids of objects that a set of copied objects needs, gathered for the store.
struct SXGridCollector {
  std::vector<int32_t>& ids;
  CSXGridObjectManager& store;
  // Appends the object's id when the store holds that very object under it.
  bool Add(CSXGridControlObject* object);
};

using SXGridAttribMap = std::map<int32_t, CSXGridRef<CSXGridControlStyleAttrib>>;

struct SXGridStyleFields : SXGridObjectFields {
  SXString name;
  SXGridAttribMap attribs;
  CSXGridRef<CSXGridControlStyle> base;
  bool Equals(const SXGridStyleFields& o) const;
};

class CSXGridControlStyle : public CSXGridControlLinked, public ISXGridStyle {
  SX_DECLARE_RTTI(CSXGridControlStyle)

 public:
  explicit CSXGridControlStyle(CSXGridContextBase* context);
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CSXGridControlStyle(c); }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override;
  // Owner id, name, base id, attribute count, then id and attribute id per entry. Loading first
  // deletes the own attributes the style holds (the default and current styles hold those made
  // at start-up), so that the stored ones replace them.
  void Serialize(CSXArch& ar) override;

  void SetName(const SXString& name) override;
  SXString GetName() const override;
  ISXGridStyle* GetBaseStyle() const override;
  // A base that is this style or derives from it would close a cycle: refused.
  void SetBaseStyle(ISXGridStyle* base) override;
  ISXGridStyleAttrib* GetAttribOrCreate(int32_t id, const ClassID* attribClass) override;
  void RemoveAttrib(int32_t id) override;
  void RemoveAllAttribs() override;
  ISXGridStyleAttrib* GetAttrib(int32_t id, bool noInherit = false, bool create = false) override;
  void CopyFrom(ISXGridStyle* other) override;
  virtual void CopyFrom(CSXGridControlStyle* other);
  void MergeFrom(ISXGridStyle* source, bool sourceOnly, bool overwrite) override;
  TK_PEN& GetPen(TK_PEN& out, int32_t colorId, int32_t styleId, int32_t widthId,
                 bool halfTransparent) override;
  CTKBrush& GetBrush(CTKBrush& out, int32_t firstColorId, int32_t secondColorId,
                     int32_t fillStyleId, bool halfTransparent, const SXRectD* rect) override;
  CTKFont& GetFont(CTKFont& out, int32_t nameId, int32_t sizeId, int32_t styleId,
                   int32_t unitId) override;
  virtual void CollectDependencies(SXGridCollector& collector);

  CSXGridControlStyle* GetBase() const;
  const SXGridAttribMap& GetOwnAttribs() const;
  CSXGridControlStyleAttrib* GetOwnAttrib(int32_t id) const;
  // Whether `other` is this style or lies on this style's base chain.
  bool InheritsFrom(const CSXGridControlStyle* other) const;

  // Hears its base and nothing else.
  void RelistenToBase();
  // A base style's change goes on to this style's listeners.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  // The style's own attributes go with it (and come back with it).
  void OnDelete() override;

 protected:
  void OnRestored() override { RelistenToBase(); }
  void Notify();
  // The nearest attribute of the id on the base chain, not looking at the own map.
  CSXGridControlStyleAttrib* FindInherited(int32_t id) const;
};

class CSXGridControlDefaultStyle : public CSXGridControlStyle {
  SX_DECLARE_RTTI(CSXGridControlDefaultStyle)

 public:
  using CSXGridControlStyle::CSXGridControlStyle;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) {
    return new CSXGridControlDefaultStyle(c);
  }
};

class CSXGridControlCurrentStyle : public CSXGridControlStyle {
  SX_DECLARE_RTTI(CSXGridControlCurrentStyle)

 public:
  using CSXGridControlStyle::CSXGridControlStyle;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) {
    return new CSXGridControlCurrentStyle(c);
  }
};

// The attribute ids the grid reads, with the kinds of their defaults.
enum SXGridStyleAttribId : int32_t {
  kGridLineColor = 1,
  kGridColor2 = 2,
  kGridLineWidth = 3,
  kGridLineStyle = 4,
  kGridFillColor = 5,
  kGridFillColor2 = 6,
  kGridFillStyle = 7,
  kGridColor8 = 8,
  kGridColor9 = 9,
  kGridValue10 = 10,
  kGridValue11 = 11,
  kGridValue12 = 12,
  kGridFontName = 13,
  kGridFontSize = 14,
  kGridFontStyle = 15,
  kGridFontUnit = 16,
  kGridValue17 = 17,
  kGridTextColor = 18,
  kGridColor19 = 19,
  kGridValue20 = 20,
};
