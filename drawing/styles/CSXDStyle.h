#pragma once
// Styles: named, undoable maps from attribute ids to style attributes, inheriting every
// attribute they lack from a base style; drawings take their pens, brushes and fonts here.

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "drawing/kernel/CSXDObject.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "framework/notify/CSXNotification.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKFont.h"
#include "view/graphics/TKPen.h"

class CSXDStyle;

// Something about the style changed; it does not say what.
class CSXDStyleNotification : public CSXNotification {
  SX_DECLARE_RTTI(CSXDStyleNotification)

 public:
  explicit CSXDStyleNotification(CSXDStyle* style) : style_(style) {}
  CSXDStyle* GetStyle() const { return style_; }

 private:
  CSXDStyle* style_;
};

class CSXDStyleProp : public CSXDObjectProp {
 public:
  SXString name;
  std::map<int32_t, SXDRef<CSXDStyleAttrib>> attributes;
  SXDRef<CSXDStyle> base;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class ISXStyle {
 public:
  virtual ~ISXStyle() = default;
  virtual void SetName(const SXString& name) = 0;
  virtual SXString GetName() const = 0;
  virtual CSXDStyle* GetBaseStyle() const = 0;
  virtual bool SetBaseStyle(CSXDStyle* base) = 0;
  virtual CSXDStyleAttrib* AddAttrib(int32_t id, const ClassID* record) = 0;
  virtual void RemoveAttrib(int32_t id) = 0;
  virtual void RemoveAllAttribs() = 0;
  virtual CSXDStyleAttrib* GetAttrib(int32_t id, bool noInherit, bool create) = 0;
  virtual void CopyFrom(CSXDStyle& other) = 0;
  virtual void ApplyFrom(CSXDStyle& source, bool firstOnly, bool overwrite) = 0;
  virtual TK_PEN& MakePen(TK_PEN& pen, int32_t colorId, int32_t styleId, int32_t widthId,
                          bool ghost) = 0;
  virtual CTKBrush& MakeBrush(CTKBrush& brush, int32_t foregroundId, int32_t backgroundId,
                              int32_t fillStyleId, bool ghost, const TSXRect<double>& bounds) = 0;
  virtual CTKFont& MakeFont(CTKFont& font, int32_t nameId, int32_t sizeId, int32_t styleId,
                            int32_t unitId) = 0;
};

class CSXDStyle : public CSXDObject, public CSXBroadcaster, public ISXStyle {
  SX_DECLARE_RTTI(CSXDStyle)

 public:
  // Longest base chain walked; chains are kept free of cycles, this only bounds a damaged one.
  static constexpr int kMaxChain = 4096;
  using Collector = std::function<bool(CSXDObject*)>;

  explicit CSXDStyle(CSXDContextBase* context) : CSXDObject(context) {}
  ~CSXDStyle() override;

  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDStyleProp>();
  }
  void OnDelete() override;
  void OnStateChanged(int kind) override;
  // Passes every notification on to this style's own listeners.
  bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

  void SetName(const SXString& name) override;
  SXString GetName() const override;
  CSXDStyle* GetBaseStyle() const override;
  int32_t GetBaseStyleId() const;
  // Refuses (false) a base whose chain holds this style.
  bool SetBaseStyle(CSXDStyle* base) override;
  CSXDStyleAttrib* AddAttrib(int32_t id, const ClassID* record) override;
  void RemoveAttrib(int32_t id) override;
  void RemoveAllAttribs() override;
  CSXDStyleAttrib* GetAttrib(int32_t id, bool noInherit, bool create) override;
  CSXDStyleAttrib* GetOwnAttrib(int32_t id) const;
  // The attribute the chain from this style gives for the id, walked afresh (GetAttrib answers
  // from a cache of these).
  CSXDStyleAttrib* ResolveAttrib(int32_t id) const;
  // Every cached look-up of every style is dropped; any change of a style's attributes or base,
  // undo or redo of a style, and the end of an attribute or style call it.
  static void DropCachedLookups();
  void CopyFrom(CSXDStyle& other) override;
  void ApplyFrom(CSXDStyle& source, bool firstOnly, bool overwrite) override;
  TK_PEN& MakePen(TK_PEN& pen, int32_t colorId, int32_t styleId, int32_t widthId,
                  bool ghost) override;
  CTKBrush& MakeBrush(CTKBrush& brush, int32_t foregroundId, int32_t backgroundId,
                      int32_t fillStyleId, bool ghost, const TSXRect<double>& bounds) override;
  CTKFont& MakeFont(CTKFont& font, int32_t nameId, int32_t sizeId, int32_t styleId,
                    int32_t unitId) override;

  void GetAttribIds(std::vector<int32_t>& ids) const;
  void ReownAttributes();
  void CollectDependencies(const Collector& collect);
  // True when the style is on the base chain that starts at `from` (from included).
  bool ChainHolds(const CSXDStyle* from) const;
  // Writes the base reference without subscribing (loading, copying, mending).
  void StoreBaseReference(CSXDStyle* base);

  // Typed reads through the inherited lookup; an id no style of the chain holds reads as the
  // kernel's built-in default (a damaged file may lack what painting needs).
  int32_t ReadLong(int32_t id);
  double ReadDouble(int32_t id);
  SXString ReadString(int32_t id);
  TK_COLOR ReadColor(int32_t id);
  // Tells the listeners (the drawings that use the style) that its values changed; nothing
  // while a CQuiet is open on the style.
  void Announce();

  // For writes that leave every value the style gives as it was (an attribute made anew with
  // the value it held, so that it stands after objects made since): while one is open, the
  // style's listeners hear nothing of its changes.
  class CQuiet {
   public:
    explicit CQuiet(CSXDStyle& style) : style_(style), was_(style.quiet_) { style.quiet_ = true; }
    ~CQuiet() { style_.quiet_ = was_; }
    CQuiet(const CQuiet&) = delete;
    CQuiet& operator=(const CQuiet&) = delete;

   private:
    CSXDStyle& style_;
    bool was_;
  };

 protected:
  // Any write may change what the chain resolves to.
  CSXDStyleProp* Fields() {
    DropCachedLookups();
    return Prop<CSXDStyleProp>();
  }
  const CSXDStyleProp* Fields() const { return Prop<CSXDStyleProp>(); }

 private:
  // Resolved look-ups (id -> attribute, null for none), valid for one generation of all styles:
  // a flat open-addressed table, made on the first read.
  struct SLookup {
    struct Slot {
      int32_t id;
      CSXDStyleAttrib* attrib;
    };
    static constexpr int32_t kEmpty = INT32_MIN;
    uint64_t generation = 0;
    uint64_t rewinds = 0;  // a reverted step restores snapshots and tells no object
    uint32_t used = 0;
    std::vector<Slot> table;
    // The slot of the id, or the empty slot where it goes.
    Slot& Find(int32_t id);
    void Reset(uint64_t now, uint64_t rewound);
  };
  CSXDStyleAttrib* CachedAttrib(int32_t id);

  std::unique_ptr<SLookup> lookup_;
  bool quiet_ = false;
};

class CSXDDefaultStyle : public CSXDStyle {
  SX_DECLARE_RTTI(CSXDDefaultStyle)

 public:
  using CSXDStyle::CSXDStyle;
  // A loaded default style holds exactly the attributes of the file.
  void Serialize(CSXArch& ar) override;
};

class CSXDCurrentStyle : public CSXDStyle {
  SX_DECLARE_RTTI(CSXDCurrentStyle)

 public:
  using CSXDStyle::CSXDStyle;
  void Serialize(CSXArch& ar) override;
};

// The colour as opaque (255) or ghost (128) ARGB, whatever alpha it held.
TK_COLOR SXDColorWithAlpha(const TK_COLOR& color, uint8_t alpha);
