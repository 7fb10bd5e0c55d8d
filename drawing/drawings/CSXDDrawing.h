#pragma once
// Drawings: the unit of everything visible in the drawing kernel. A drawing is an active zone
// that holds ordered child drawings and its own zones (resize handles and buttons), takes a
// style, belongs to a layer, is shown, hidden, moved, resized, painted and hit-tested.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "drawing/drawings/CSXDDrawingStorage.h"
#include "drawing/zones/CSXDActiveZone.h"

class CSXDDrawManager;
class CSXDLayer;
class CSXDStyle;
class CSXDDrawing;
class CSXCustomInplaceEdit;
class CSXInplaceEditBaseData;
class CSXDRestingZones;
class CSXDRestingZoneReader;
class CSXDRestingTable;
struct SXDRestingRecord;
struct SXDRestingKept;
class ITKGraphics;

class CSXDDrawingProp : public CSXDZoneProp {
 public:
  // The small fields first: they fill the room the zone fields leave before the next 8 bytes.
  bool visible = true;
  int32_t followParent = 0;
  int32_t baseStyleId = 0;
  SXDStorageFields storage;
  SXDRef<CSXDStyle> ownStyle;
  SXDRef<CSXDLayer> layer;
  SXDRefList<CSXDActiveZone> zones;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

// What the rest of the system sees of a drawing.
class ISXDDrawing {
 public:
  virtual ~ISXDDrawing() = default;
  virtual const ClassID* GetClassId() const = 0;
  virtual bool IsKindOf(const ClassID* record) const = 0;
  virtual int32_t GetObjectId() const = 0;
  virtual int32_t GetTag() const = 0;
  virtual CSXDDrawing* Clone() = 0;
  virtual void Delete() = 0;
  virtual bool IsSelected() const = 0;
  virtual void Select() = 0;
  virtual void Deselect() = 0;
  virtual bool IsVisible() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsActive() const = 0;
  virtual void SetActive(bool active) = 0;
  virtual void ShowHandles(int32_t mask) = 0;
  virtual void HideHandles() = 0;
  virtual void SetSize(const SXPointD& size) = 0;
  virtual void SetOriginXY(double x, double y) = 0;
  virtual void Offset(const SXPointD& delta) = 0;
  virtual void SetAngle(double angle) = 0;
  virtual SXPointD GetOrigin() const = 0;
  virtual SXPointD GetSize() const = 0;
  virtual double GetAngle() const = 0;
  virtual SXPointD GetPosition() const = 0;
  virtual CSXDStyle* GetStyle(bool ownOnly) = 0;
  virtual CSXDStyle* MakeOwnStyle() = 0;
  virtual void ReleaseOwnStyle() = 0;
  virtual void BringToFront() = 0;
  virtual void SendToBack() = 0;
  virtual void InvalidateAll() = 0;
  virtual int32_t GetChildCount() const = 0;
  virtual bool HasChildren() const = 0;
  virtual void RemoveAllChildren() = 0;
  virtual CSXDDrawing* GetChild(int32_t index) const = 0;
  virtual CSXDDrawing* FindChild(const ClassID* record) const = 0;
  virtual int32_t GetChildIndex(const CSXDDrawing* drawing) const = 0;
  virtual void AddChild(CSXDObject* object) = 0;
  virtual void ReleaseChild(CSXDDrawing* drawing) = 0;
  virtual bool DeleteChild(CSXDDrawing* drawing) = 0;
};

class CSXDDrawing : public CSXDActiveZone, public CSXDDrawingStorage, public ISXDDrawing {
  SX_DECLARE_RTTI(CSXDDrawing)

 public:
  explicit CSXDDrawing(CSXDContextBase* context);
  ~CSXDDrawing() override;

  // ---- object and zone part
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDDrawingProp>();
  }
  bool KeepsGeometryInBox() const final { return true; }
  void InitDefaults() override;
  bool IsKindOf(const ClassID* record) const override { return CSXDObject::IsKindOf(record); }
  const ClassID* GetClassId() const override { return GetClassID(); }
  int32_t GetObjectId() const override { return GetId(); }
  void Delete() override { CSXDObject::Delete(); }
  // The delete procedure.
  void OnDelete() override;
  void OnStateChanged(int kind) override;
  bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  SXDStorageFields* GetStorageState() const override;
  const SXDStorageFields* ReadStorageState() const override;

  void CopyZoneFrom(CSXDActiveZone& zone) { CSXDActiveZone::CopyFrom(zone); }
  void Move(const SXPointD& delta) override;
  CSXDDrawing* GetDrawing() override { return this; }
  CSXDDrawing* AsDrawing() override { return this; }
  int32_t GetTag() const override { return CSXDActiveZone::GetTag(); }
  bool IsActive() const override { return CSXDActiveZone::IsActive(); }
  void SetActive(bool active) override { CSXDActiveZone::SetActive(active); }
  SXPointD GetOrigin() const override { return CSXDActiveZone::GetOrigin(); }
  SXPointD GetSize() const override { return CSXDActiveZone::GetSize(); }
  double GetAngle() const override { return CSXDActiveZone::GetAngle(); }
  SXPointD GetPosition() const override { return CSXDActiveZone::GetPosition(); }
  void SetOrigin(const SXPointD& origin) override;
  void SetOriginXY(double x, double y) override { SetOrigin({x, y}); }
  void SetSize(const SXPointD& size) override;
  void SetAngle(double angle) override;
  void Offset(const SXPointD& delta) override { CSXDActiveZone::Offset(delta); }
  void BringToFront() override;
  void SendToBack() override;
  using CSXDDrawingStorage::BringToFront;
  using CSXDDrawingStorage::SendToBack;
  void CollectInRect(SXDZoneList& out, const SXRectD& rect) override;
  CSXDActiveZone* HitTest(const SXPointD& point) override;
  void ReconnectListeners(CSXListener* listener) override;
  using CSXDActiveZone::CopyFrom;
  virtual void CopyFrom(CSXDDrawing& other);
  // Extra reach of the hit box of this drawing's zones; shape drawings are hit further out.
  virtual double GetHitGrowth() const { return 0.0; }

  void SetSizeBatched(const SXPointD& size);
  CSXDDrawManager* GetDrawManager() const;
  CSXDDrawingStorage* GetParentStorage() const;
  CSXDLayer* GetLayer() const;
  // -1 when the layer manager does not know the layer.
  int32_t SetLayer(CSXDLayer* layer);
  CSXDDrawing* Clone() override;

  bool IsSelected() const override { return selected_; }
  void SetSelectedFlag(bool selected) { selected_ = selected; }
  void Select() override;
  void Deselect() override;
  bool IsVisible() const override;
  void Show() override;
  void Hide() override;
  bool IsDragging() const { return dragging_; }
  void SetDragging(bool dragging) { dragging_ = dragging; }
  bool IsHover() const { return hover_; }
  void SetHover(bool hover) { hover_ = hover; }
  void SetVisibilityOverride(bool on, bool value) {
    overrideOn_ = on;
    overrideValue_ = value;
  }
  bool HasVisibilityOverride() const { return overrideOn_; }
  double GetInvalidationMargin() const { return margin_; }
  void SetInvalidationMargin(double margin) { margin_ = margin; }
  SXPointD GetDragRemainder() const {
    const SDrag* drag = PeekDrag();
    return drag ? drag->dragRemainder : SXPointD();
  }

  void DrawMarkAt(ITKGraphics& g, const SXPointD& point, double zoom, double size);
  void DrawMark(ITKGraphics& g, const SXPointD& point, double zoom, double size);
  void DrawGuideLine(ITKGraphics& g, const SXPointD& from, const SXPointD& to, double zoom);

  // ---- handles and resizing
  bool ShowHandle(const ClassID* handleClass, int32_t mask);
  void ShowHandles(int32_t mask) override;
  void HideHandles() override { ShowHandles(0); }
  virtual void LayoutHandles();
  virtual void LayoutClickZone(CSXDActiveZone* zone) { (void)zone; }
  // The same for a click zone kept at rest, named by its id: one that already stands where it
  // is laid out stays at rest.
  virtual void LayoutRestingClickZone(int32_t id) { (void)id; }
  virtual void OnZoneClick(CSXDActiveZone* zone) { (void)zone; }
  // Whether a drag of one of this drawing's zones (a handle) previews that drawing alone.
  virtual bool HandlesZoneAlone(CSXDActiveZone* zone) {
    (void)zone;
    return true;
  }
  // The in-place editor for a text zone; a plain drawing has none.
  virtual CSXCustomInplaceEdit* GetInplaceEditor(CSXDActiveZone* zone) {
    (void)zone;
    return nullptr;
  }
  // The scale the in-place editor shows the text at; 0 in a plain drawing.
  virtual double GetTextScale() const { return 0.0; }
  virtual SXPointD GetMinSize() const { return {2.0, 2.0}; }
  // Whether moving the left or top edge also moves the origin; a drawing placed by its owner
  // may keep the opposite edge where it is instead.
  virtual bool EdgeResizeMovesOrigin() const { return true; }
  virtual void ResizeLeft(double d, bool keepAspect);
  virtual void ResizeRight(double d, bool keepAspect);
  virtual void ResizeTop(double d, bool keepAspect);
  virtual void ResizeBottom(double d, bool keepAspect);
  virtual void ResizeLeftTop(double dx, double dy, bool keepAspect);
  virtual void ResizeRightTop(double dx, double dy, bool keepAspect);
  virtual void ResizeLeftBottom(double dx, double dy, bool keepAspect);
  virtual void ResizeRightBottom(double dx, double dy, bool keepAspect);

  // ---- text through the text child
  virtual int32_t GetTextLength();
  virtual const char16_t* GetText();
  virtual CSXDDrawing* SetText(const char16_t* text);

  // ---- styles
  CSXDStyle* GetStyle(bool ownOnly) override;
  void SetOwnStyle(CSXDStyle* style);
  int32_t GetBaseStyleId() const;
  void SetBaseStyleId(int32_t id);
  CSXDStyle* MakeOwnStyle() override;
  void ReleaseOwnStyle() override;
  // Bit n - 1 of attribute 20 for n = 1..4.
  bool TestStyleFlag(int32_t n);

  // ---- painting
  virtual void Paint(ITKGraphics& g, const SXRectD* clip);
  virtual bool NeedsPaint(const SXRectD* clip);
  virtual void DrawContent(ITKGraphics& g) = 0;
  void InvalidateAll() override;
  void Invalidate();
  // Drawings placed against this one (see SXDAnchor) move with it unheard. Whether it has any,
  // and their repaint for a move of this one (before and after it); the base has none.
  virtual bool HasPlacedDrawings() const { return false; }
  virtual void InvalidatePlacedDrawings() {}
  void OnPlacementChanged() override;
  virtual void AdjustBounds(SXRectD& bounds) { (void)bounds; }

  // ---- z-order in the layer and subscriptions
  void MoveUp(int32_t n);
  void MoveDown(int32_t n);
  void PlaceBehind(CSXDDrawing* other);
  void Subscribe(CSXDDrawing* other);
  void Unsubscribe(CSXDDrawing* other);
  int32_t GetFollowParent() const;
  void SetFollowParent(int32_t value);
  void SetLayerReference(CSXDLayer* layer);
  // The object whose text the in-place editor edits; a plain drawing edits none.
  virtual CSXInplaceEditBaseData* GetEditData() const { return nullptr; }
  virtual void SetEditData(CSXInplaceEditBaseData* data) { (void)data; }

  // ---- own zones
  CSXDActiveZone* FindZoneByClass(const ClassID* record) const;
  CSXDActiveZone* CreateZone(int32_t tag, const ClassID* record);
  bool HasNoZones() const { return Zones().empty(); }
  int32_t GetZoneCount() const { return static_cast<int32_t>(Zones().size()); }
  CSXDActiveZone* GetZone(int32_t index) const;
  int32_t GetZoneIndex(const CSXDActiveZone* zone) const;
  void SendZoneToBack(CSXDActiveZone* zone);
  void BringZoneToFront(CSXDActiveZone* zone);
  void MoveZoneTo(CSXDActiveZone* zone, int32_t index);
  void AttachZone(CSXDActiveZone* zone);
  void DetachZone(CSXDActiveZone* zone);
  // The zones, every one made (zones kept at rest are made first).
  const SXDRefList<CSXDActiveZone>& Zones() const;
  void CollectZoneIds(std::vector<int32_t>& ids, CSXObjectManager_RTTIObject& om) const;
  // The zone list as it is: the entry of a zone kept at rest holds its id and no object.
  const SXDRefList<CSXDActiveZone>& ZoneRefs() const;
  bool HasRestingZones() const;
  // Keeps zones of this drawing's list at rest under the ids the store reserved for them, their
  // records in the table given (which outlives the drawing); the drawing becomes the source of
  // the ids (`from` gives them up).
  void AdoptRestingZones(const std::vector<SXDRestingRecord>& records, CSXDRestingTable& table,
                         CSXObjectManager_RTTIObject& store, ISXRestingSourceT<SXDClassID>* from);
  // The same for every record of the list (held once more for the drawing), when the drawing
  // keeps none yet and `from` gives up every id; false, and nothing changed, otherwise.
  bool AdoptRestingZones(const SXDRestingKept& kept, CSXObjectManager_RTTIObject& store,
                         ISXRestingSourceT<SXDClassID>* from);
  // Makes the zone kept at rest under the id, bound in every snapshot's list; null for none.
  CSXDActiveZone* MakeRestingZone(int32_t id);
  // Whether the list names the zones kept at rest, in their order, and nothing else.
  bool ZonesAreResting(const SXDRefList<CSXDActiveZone>& zones) const;
  // The list that names the zones kept at rest by their ids alone.
  void ListRestingZones(SXDRefList<CSXDActiveZone>& zones) const;
  // The whole record of the zone kept at rest under the id; none when it is not.
  std::optional<SXDRestingZone> PeekRestingZone(int32_t id) const;
  // References of the fields beside the zone list to this drawing's own zones (a topic names its
  // text zone): how many name the id, asked as a load keeps the zone at rest, and their binding
  // in each snapshot's fields once the zone is made.
  virtual int32_t CountZoneFieldRefs(int32_t id) const {
    (void)id;
    return 0;
  }
  virtual void BindZoneFieldRefs(const CSXDDrawingProp& fields, CSXDActiveZone* zone) const {
    (void)fields;
    (void)zone;
  }

  // ---- children (the storage of a drawing)
  void Add(CSXDDrawing* drawing) override;
  bool Remove(CSXDDrawing* drawing) override;
  bool DeleteChild(CSXDDrawing* drawing) override;
  void RemoveAll() override;
  int32_t GetChildCount() const override { return GetCount(); }
  bool HasChildren() const override { return !IsEmpty(); }
  void RemoveAllChildren() override { RemoveAll(); }
  CSXDDrawing* GetChild(int32_t index) const override { return GetAt(index); }
  CSXDDrawing* FindChild(const ClassID* record) const override { return FindChildByClass(record); }
  int32_t GetChildIndex(const CSXDDrawing* drawing) const override { return IndexOf(drawing); }
  void AddChild(CSXDObject* object) override;
  void ReleaseChild(CSXDDrawing* drawing) override;

  // After a load: the base style id is translated through the load-id map of the store.
  void ResolveLoadedBaseStyle();
  // The same while the load still reads, into the fields read: false (nothing changed) when
  // the stored id names no record read so far.
  bool ResolveBaseStyleWhileReading(CSXDDrawingProp& fields);
  // Drops references that did not resolve, so that no walk meets a null entry.
  virtual void DropUnresolved();

  // Where the line from the rectangle's centre toward the point leaves the rectangle.
  static SXPointD RectEdgePointToward(const SXRectD& rect, const SXPointD& point);
  static SXPointD RectEdgePointTowardInset(const SXRectD& rect, double insetX, double insetY,
                                           const SXPointD& point);

 protected:
  CSXDDrawingProp* Fields() { return Prop<CSXDDrawingProp>(); }
  const CSXDDrawingProp* Fields() const { return Prop<CSXDDrawingProp>(); }
  // The zone list of a drawing at rest from what it keeps, so that laying out its zones does
  // not make its snapshot again; null where it keeps none.
  virtual const SXDRefList<CSXDActiveZone>* ReadRestingZoneRefs() const { return nullptr; }
  // ZoneRefs read at rest as awake: valid only until the drawing next wakes.
  const SXDRefList<CSXDActiveZone>& ReadZoneRefs() const;
  // The zone list a drawing at rest keeps, read without making its snapshot; null when it
  // keeps none (the snapshot is made to read it).
  virtual const SXDRefList<CSXDActiveZone>* RestingZoneRefs() const { return nullptr; }
  // Copies the members that live outside the snapshot (transient zone values included).
  void CopyDrawingMembersFrom(const CSXDDrawing& other);
  // A zone of the class (a handle or a text zone) listed after the others and kept at rest from
  // its making, active and heard by this drawing, when the drawing may keep its new zones so
  // (ZonesMadeAtRest): its id; -1 when it may not.
  int32_t AddRestingZone(const ClassID* record, int32_t tag, const SXDGeometry& geometry);
  // Gives a zone this drawing keeps at rest another place and active flag, when it may keep
  // its new zones so; false when it may not.
  bool PlaceRestingZone(int32_t id, const SXDGeometry& geometry, bool active);
  // A handle being dragged: the move becomes an edge or corner resize.
  void OnHandleMoved(CSXDActiveZone* handle, double dx, double dy);
  // Stops or starts listening to the current style.
  void ListenToStyle(bool listen);
  void UpdateMarginFromStyle(CSXDStyle* style);
  void BeginBatch() const;
  void EndBatch() const;
  // Broadcasts the message; false when a listener destroyed this drawing, after closing the
  // batch the caller opened (when asked to).
  bool BroadcastSurvived(CSXNotification& message, bool closeBatch);

 private:
  // What a zone's own message asks of this drawing (the zone, child or parent sent it).
  bool OnZoneNotification(CSXDActiveZone* zone, CSXNotification* notification);
  void SetDragRemainder(const SXPointD& remainder);
  // Positions of the children and own zones after this drawing's origin changed.
  void RefreshDescendantPositions();
  void MakeRestingZones();
  // The handle of each bit found first in the list, made or kept at rest.
  struct SHandles {
    CSXDActiveZone* made[8] = {};
    int32_t resting[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool Has(int i) const { return made[i] || resting[i] >= 0; }
  };
  SHandles FindHandles() const;
  // Whether every zone is a handle kept at rest where LayoutHandles would lay it, so that a
  // move may leave them as they are.
  bool OnlyRestingHandlesWhereLaid() const;
  // The reader whose table keeps the records of the zones this drawing makes at rest, when it
  // may: the open step starts the history and made the drawing, so no step reaches a zone list
  // of it without them.
  CSXDRestingZoneReader* ZonesMadeAtRest() const;
  // Lists a zone as the record at rest given (its id reserved here), added to `records` for the
  // caller to keep; false when no id could be reserved.
  bool AddRestingRecord(SXDRestingRecord record, std::vector<SXDRestingRecord>& records);

  bool hover_ = false;
  bool dragging_ = false;
  bool overrideOn_ = false;
  bool overrideValue_ = true;
  bool selected_ = false;
  bool pendingBaseStyle_ = false;
  double margin_ = 1.0;
  std::unique_ptr<CSXDRestingZones> resting_;
};
