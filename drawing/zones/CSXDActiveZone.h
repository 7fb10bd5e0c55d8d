#pragma once
// Active zones: rectangles that turn about their top-left corner, are hit-tested, activated and
// deactivated, and tell their listeners (always their parent) when they move. Every drawing is a
// zone; a drawing also owns small zones of its own, such as the eight resize handles.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/kernel/CSXDObject.h"
#include "framework/core/CSXSmallPool.h"
#include "framework/core/TSXRect.h"
#include "framework/notify/CSXNotification.h"

class CSXDActiveZone;
class CSXDDrawing;

using SXPointD = TSXPoint<double>;
using SXRectD = TSXRect<double>;

// Packs four characters into an int32, the first in the high byte.
constexpr int32_t SXDFourCC(char a, char b, char c, char d) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// The application's tags of new zones; the map registers its own service at start-up.
class ISXDActiveZoneService {
 public:
  virtual ~ISXDActiveZoneService() = default;
  // 'rhor' for bits 1 and 2, 'rver' for 4 and 8, 'dgrg' for 16 and 64, 'dglf' for 32 and 128,
  // 1 for anything else.
  virtual int32_t GetHandleTag(int32_t handleBit);
  // 'main'.
  virtual int32_t GetDrawingTag();
  static ISXDActiveZoneService& Instance();
  // Null restores the built-in service.
  static void SetInstance(ISXDActiveZoneService* service);
};

// ---- inner messages a zone sends to its listeners

class CSXDInnerMessage : public CSXNotification {
  SX_DECLARE_RTTI(CSXDInnerMessage)

 public:
  CSXDInnerMessage() = default;
};

class CSXDInnerMessageAZ : public CSXDInnerMessage {
  SX_DECLARE_RTTI(CSXDInnerMessageAZ)

 public:
  CSXDInnerMessageAZ(CSXDActiveZone* zone, double x, double y) : zone_(zone), x_(x), y_(y) {}
  CSXDActiveZone* GetZone() const { return zone_; }
  double GetX() const { return x_; }
  double GetY() const { return y_; }

 private:
  CSXDActiveZone* zone_;
  double x_;
  double y_;
};

// The move: new origin minus old.
class CSXDInnerMessageAZChangeOrigin : public CSXDInnerMessageAZ {
  SX_DECLARE_RTTI(CSXDInnerMessageAZChangeOrigin)

 public:
  using CSXDInnerMessageAZ::CSXDInnerMessageAZ;
};

// The change of width and height.
class CSXDInnerMessageAZChangeSize : public CSXDInnerMessageAZ {
  SX_DECLARE_RTTI(CSXDInnerMessageAZChangeSize)

 public:
  using CSXDInnerMessageAZ::CSXDInnerMessageAZ;
};

class CSXDInnerMessageAZChangeAngle : public CSXDInnerMessageAZ {
  SX_DECLARE_RTTI(CSXDInnerMessageAZChangeAngle)

 public:
  CSXDInnerMessageAZChangeAngle(CSXDActiveZone* zone, double change)
      : CSXDInnerMessageAZ(zone, 0.0, 0.0), change_(change) {}
  double GetAngleChange() const { return change_; }

 private:
  double change_;
};

class CSXDInnerMessageChangeVisible : public CSXDInnerMessage {
  SX_DECLARE_RTTI(CSXDInnerMessageChangeVisible)

 public:
  explicit CSXDInnerMessageChangeVisible(CSXDDrawing* drawing) : drawing_(drawing) {}
  CSXDDrawing* GetDrawing() const { return drawing_; }

 private:
  CSXDDrawing* drawing_;
};

class CSXDInnerMessageDeleteDrawing : public CSXDInnerMessage {
  SX_DECLARE_RTTI(CSXDInnerMessageDeleteDrawing)

 public:
  explicit CSXDInnerMessageDeleteDrawing(CSXDDrawing* drawing) : drawing_(drawing) {}
  CSXDDrawing* GetDrawing() const { return drawing_; }

 private:
  CSXDDrawing* drawing_;
};

// ---- zones

// The fields of every zone, drawings included.
class CSXDZoneProp : public CSXDObjectProp {
 public:
  int32_t tag = 1;
  bool active = true;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

// A plain zone's fields with its geometry; a drawing keeps its geometry in the snapshot box
// instead (see Geometry).
class CSXDActiveZoneProp : public CSXDZoneProp {
 public:
  SXDGeometry geometry;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

using SXDZoneList = std::vector<CSXDActiveZone*>;

// A zone of a loaded drawing kept as its record until first used (a drawing's resize handles,
// at rest in nearly every drawing of a large page): the store reserves its id, and the zone made
// from it equals the one a load would have made.
struct SXDRestingZone {
  SXDGeometry geometry;
  const ClassID* record = nullptr;
  int32_t id = -1;
  int32_t tag = 1;
  bool active = true;
  bool heard = false;        // the parent hears it
  bool heardLoaded = false;  // read with the parent as its one listener, not yet heard
};

class CSXDActiveZone : public CSXDObject, public CSXBroadcaster {
  SX_DECLARE_RTTI(CSXDActiveZone)

 public:
  static constexpr double kAngleEpsilon = 1e-6;

  explicit CSXDActiveZone(CSXDContextBase* context) : CSXDObject(context) {}

  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDActiveZoneProp>();
  }
  CSXDActiveZone* AsActiveZone() override { return this; }
  void InitDefaults() override;
  // The parent always listens to its zone.
  void SetParent(CSXDObject* parent) override;
  virtual void CopyFrom(CSXDActiveZone& other);
  virtual void Move(const SXPointD& delta);
  virtual void OnClick(const SXPointD& point) { (void)point; }
  virtual int32_t GetTag() const;
  virtual void SetTag(int32_t tag);
  virtual CSXDDrawing* GetDrawing();
  virtual bool IsActive() const;
  virtual void SetActive(bool active);
  void Activate() { SetActive(true); }
  void Deactivate() { SetActive(false); }
  virtual SXRectD GetBounds() const;
  virtual SXPointD GetOrigin() const;
  virtual SXPointD GetPosition() const;
  virtual SXPointD GetSize() const;
  virtual double GetAngle() const;
  virtual void SetOrigin(const SXPointD& origin);
  virtual void SetSize(const SXPointD& size);
  virtual void SetAngle(double angle);
  virtual void Grow(const SXPointD& delta);
  virtual void Offset(const SXPointD& delta);
  virtual void BringToFront();
  virtual void SendToBack();
  virtual void CollectInRect(SXDZoneList& out, const SXRectD& rect);
  virtual CSXDActiveZone* HitTest(const SXPointD& point);
  virtual bool BoundsContain(const SXPointD& point) const;
  virtual bool BoundsIntersect(const SXRectD& rect) const;
  virtual bool IsOn() const { return false; }
  virtual int32_t GetTriggerState() const { return 0; }
  virtual void ReconnectListeners(CSXListener* listener);
  // The position is derived on read (GetPosition): nothing is stored, so nothing to refresh.
  void UpdatePosition();

  // ---- records kept at rest (SXDRestingZone)
  // Reads the record after the base record's parent reference, as Serialize would; false when
  // the record is not one kept at rest or the data is malformed (the archive's error is set).
  static bool ReadRestingRecord(CSXArch& ar, SXDRestingZone& zone, int32_t& storedParent);
  // Stores the record, parent reference included, exactly as the made zone would.
  static void StoreRestingRecord(CSXArch& ar, CSXObjectManager_RTTIObject& om,
                                 const SXDRestingZone& zone, CSXDObject* parent);
  // Gives a zone just made for a record the record's values, as a load would have.
  void TakeRestingRecord(const SXDRestingZone& zone, CSXDObject* parent);

  // ---- placement against another zone (drawings only; see SXDAnchor)
  // The origin without a transient one: the stored origin carried by the anchor's moves since.
  SXPointD GetPlacedOrigin() const;
  // A zone's stored origin and the anchor it is placed against.
  struct SXDPlace {
    SXPointD origin;
    SXDAnchor anchor;
  };
  // The place of a zone at rest from what it keeps (ReadRestingPlace); false for one awake or
  // one that keeps none.
  bool ReadPlaceAtRest(SXDPlace& place) const;
  bool ReadGeometryAtRest(SXDGeometry& geometry) const;
  // Where a zone placed as `place` (read at rest) stands, its anchors followed; `depth` anchors
  // led to it. Each level sums as the walk over snapshots does.
  static SXPointD PlacedOriginAtRest(const SXDPlace& place, int depth);
  // How far the anchor carried this zone since its origin was written.
  SXPointD GetPlacementShift() const;
  CSXDActiveZone* GetPlacementAnchor() const;
  // The origin as the snapshot holds it, before the anchor's moves.
  SXPointD GetStoredOrigin() const;
  // Follows the anchor (null: none) from where this zone stands now; false when nothing was
  // written (the same anchor, or a zone that keeps its geometry in its fields).
  bool PlaceAgainst(CSXDActiveZone* anchor);
  // Writes the origin where the anchor carried it, so that the shift is zero again; false
  // when it was.
  bool SettlePlacement();

  // While set, origin (or size) changes go to a transient copy that makes no undo state.
  void SetTransientOrigin(bool on);
  void SetTransientSize(bool on);
  bool HasTransientOrigin() const { return transientOriginOn_; }
  bool HasTransientSize() const { return transientSizeOn_; }

  // (x, y) turned by the angle.
  static SXPointD Turn(const SXPointD& v, double angle);

 protected:
  CSXDZoneProp* ZoneFields() { return Prop<CSXDZoneProp>(); }
  const CSXDZoneProp* ZoneFields() const { return Prop<CSXDZoneProp>(); }
  // The stored geometry, from the box or the fields; null while deleted.
  const SXDGeometry* Geometry() const;
  SXDGeometry* MutableGeometry();
  // The zone's own setters, without what a drawing adds around them.
  void WriteOrigin(const SXPointD& origin);
  void WriteSize(const SXPointD& size);
  void WriteAngle(double angle);
  static SXPointD ShiftOf(const SXDAnchor& anchor);
  // Where a zone at `origin` stands under `parent` and the zones above it.
  static SXPointD PositionUnder(SXPointD origin, CSXDObject* parent);
  // The record after the base record, from the values given.
  static void StoreFields(CSXArch& ar, CSXObjectManager_RTTIObject& om, int32_t tag, bool active,
                          const SXDGeometry& geometry, const SXPointD& position,
                          std::vector<SXDRef<CSXDObject>>& listeners);
  // After PlaceAgainst wrote a new anchor: a drawing tells its draw manager, whose content
  // bounds keep each tree of placement together.
  virtual void OnPlacementChanged() {}
  SXPointD PlacedOriginIn(const CSXDPropBox* box) const;
  // The geometry and anchor of a zone at rest (see CSXStateUndoObject::EnterRest), from what it
  // keeps, so that asking where it is placed does not make its snapshot again; false where it
  // keeps none. (Its origin, size and angle it answers itself.)
  virtual bool ReadRestingPlace(SXDGeometry& geometry, SXDAnchor& anchor) const {
    (void)geometry;
    (void)anchor;
    return false;
  }
  // Box growth of the hit test (a shape drawing's zones are hit further out).
  double HitGrowth();
  // Copies the members that live outside the snapshot.
  void CopyTransientFrom(const CSXDActiveZone& other);
  // The loaded listener references of `other`, for a copy that will be attached the same way.
  void CopyListenerRefsFrom(const CSXDActiveZone& other);
  // Forgets the loaded listener references whose object did not resolve.
  void DropUnresolvedListenerRefs();

  // A connector's listeners that are its own ends (a branch line heard by its parent topic, at
  // every topic of a large map) are kept as flags, as the parent is: the ends come later in the
  // record, so a zone that may have them (HasLoadedEnds) leaves its listeners to the read of its
  // ends (SettleLoadedEnds), which takes the flags or the references it would have read.
  enum : uint8_t { kSourceHeard = 1, kDestinationHeard = 2 };
  virtual bool HasLoadedEnds() const { return false; }
  // The end of a flag; null for a zone that has none.
  virtual CSXDObject* GetLoadedEnd(uint8_t end) const {
    (void)end;
    return nullptr;
  }
  // The stored ids of the ends just read; false when the listeners left could not be read.
  bool SettleLoadedEnds(CSXArch& ar, int32_t sourceId, int32_t destinationId);

  // What only a drag (the transient geometry, what a resize could not follow) or a load (the
  // listener references read) needs: a big page holds many zones at rest, so it lives apart and
  // only while in use. A load keeps references in many zones at once, so the drag's part is
  // apart again.
  struct SDrag {
    SXPointD transientOrigin;
    SXPointD transientSize;
    SXPointD dragRemainder;  // a drawing's; zero keeps no block
  };
  // The loose part and its references come from the small-block pools: a load gives every
  // zone of a large page both, and frees them once the listeners are connected, which left a
  // hole the size of the two between the blocks that stay.
  template <class T>
  struct SPooled {
    using value_type = T;
    SPooled() = default;
    template <class U>
    SPooled(const SPooled<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(SXSmallAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { SXSmallFree(p, n * sizeof(T)); }
    bool operator==(const SPooled&) const { return true; }
  };
  using ListenerRefs = std::vector<SXDRef<CSXDObject>, SPooled<SXDRef<CSXDObject>>>;
  struct SLoose {
    static void* operator new(size_t size) { return SXSmallAllocate(size); }
    static void operator delete(void* block, size_t size) { SXSmallFree(block, size); }
    ListenerRefs listenerRefs;
    std::unique_ptr<SDrag> drag;
  };
  SLoose& Loose();
  SDrag& Drag();
  // The listener references of a list of `count` ids, the parent's at `parentAt` left out.
  void ReadListenerRefs(CSXArch& ar, CSXObjectManager_RTTIObject& om, int32_t count,
                        int32_t parentAt);
  const SDrag* PeekDrag() const { return loose_ ? loose_->drag.get() : nullptr; }
  void ReleaseLoose();

  // The flags first, so that they fill the bytes the broadcaster part leaves.
  bool transientOriginOn_ = false;
  bool transientSizeOn_ = false;
  // A load read the parent as the one listener (nearly every zone): no references are kept.
  bool parentHeardLoaded_ = false;
  // The ends read as listeners (kSourceHeard, kDestinationHeard), not yet heard.
  uint8_t endsHeardLoaded_ = 0;
  std::unique_ptr<SLoose> loose_;
};

// Resize handles: zones that differ only in class and in their default tag.
#define SXD_DECLARE_HANDLE(Name, Bit)                                    \
  class Name : public CSXDActiveZone {                                   \
    SX_DECLARE_RTTI(Name)                                                \
                                                                         \
   public:                                                               \
    static constexpr int32_t kBit = Bit;                                 \
    explicit Name(CSXDContextBase* context) : CSXDActiveZone(context) {} \
    void InitDefaults() override;                                        \
  };
SXD_DECLARE_HANDLE(CSXDHLActiveZone, 1)
SXD_DECLARE_HANDLE(CSXDHRActiveZone, 2)
SXD_DECLARE_HANDLE(CSXDVTActiveZone, 4)
SXD_DECLARE_HANDLE(CSXDVBActiveZone, 8)
SXD_DECLARE_HANDLE(CSXDRTActiveZone, 16)
SXD_DECLARE_HANDLE(CSXDRBActiveZone, 32)
SXD_DECLARE_HANDLE(CSXDLBActiveZone, 64)
SXD_DECLARE_HANDLE(CSXDLTActiveZone, 128)
#undef SXD_DECLARE_HANDLE

// The handle bit of a handle class record; 0 for any other record.
int32_t SXDHandleBit(const ClassID* record);
// The handle class record of a handle bit; null for any other value.
const ClassID* SXDHandleRecord(int32_t bit);
