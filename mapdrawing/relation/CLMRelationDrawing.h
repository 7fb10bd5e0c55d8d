#pragma once
// A relation on the map: a cubic curve from an edge point of one topic to an edge point of
// another, shaped by two control vectors, with line-end shapes at both ends. A selected relation
// shows four handles: the two control points reshape the curve, the two ends re-attach it.

#include <cstdint>
#include <memory>

#include "drawing/drawings/CSXDConnector.h"
#include "view/graphics/CSXDPath.h"
#include "view/graphics/TKColor.h"

class CLMRelationDrawing;
class CLMRelationActiveZoneOne;
class CLMRelationActiveZoneTwo;
class CLMRelationActiveZoneBegin;
class CLMRelationActiveZoneEnd;

// What a relation needs of the topic drawings at its ends; the topic drawing implements it.
class ILMRelationEnd {
 public:
  virtual ~ILMRelationEnd() = default;
  virtual void AddRelation(CLMRelationDrawing* relation) = 0;
  virtual void RemoveRelation(CLMRelationDrawing* relation) = 0;
  // The relation attached last; null when the topic has none.
  virtual CLMRelationDrawing* GetLastRelation() const = 0;
  // The marked look of a topic under a dragged relation end.
  virtual void SetHighlighted(bool on) = 0;
};

// Where a topic lies relative to its parent, as the branch manager reports it.
struct LMRelationSides {
  int32_t horizontal = 0;  // 1: right of its parent
  int32_t vertical = 0;    // 3: below its parent, else 2
  bool operator==(const LMRelationSides&) const = default;
};

class CLMRelationDrawingProp : public CSXDConnectorProp {
 public:
  SXPointD start;
  SXPointD end;
  SXPointD draggedEnd;
  SXPointD draggedStart;
  SXPointD destinationEdge;
  SXPointD sourceEdge;
  SXPointD sourceCentre;
  SXPointD destinationCentre;
  SXPointD firstVector;
  SXPointD secondVector;
  SXRectD reserved;
  SXDRef<CLMRelationActiveZoneOne> firstZone;
  SXDRef<CLMRelationActiveZoneTwo> secondZone;
  SXDRef<CLMRelationActiveZoneBegin> startZone;
  SXDRef<CLMRelationActiveZoneEnd> endZone;
  TK_COLOR colour;
  LMRelationSides sourceSides;
  LMRelationSides destinationSides;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CLMRelationDrawing : public CSXDConnector {
  SX_DECLARE_RTTI(CLMRelationDrawing)

 public:
  static constexpr double kHandleSize = 10.0;
  static constexpr double kHitWidening = 15.0;
  static constexpr double kEndOffset = 10.0;
  static constexpr double kDefaultVector = 50.0;
  static constexpr int32_t kZoneTag = SXDFourCC('r', 'e', 'l', 'n');

  explicit CLMRelationDrawing(CSXDContextBase* context) : CSXDConnector(context) {}
  ~CLMRelationDrawing() override;

  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CLMRelationDrawingProp>();
  }
  void Serialize(CSXArch& ar) override;
  // The four handles (not while a file is read: they come from it) and the default vectors.
  void Attach() override;
  void OnStateChanged(int kind) override;
  bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  void CollectInRect(SXDZoneList& out, const SXRectD& rect) override;
  // The handles of a selected relation first, then the curve; never the bounding box.
  CSXDActiveZone* HitTest(const SXPointD& point) override;
  bool BoundsContain(const SXPointD&) const override { return false; }
  void ReconnectListeners(CSXListener* listener) override;
  using CSXDConnector::CopyFrom;
  void CopyFrom(CSXDDrawing& other) override;
  void DrawContent(ITKGraphics& g) override;
  void AdjustBounds(SXRectD& bounds) override;
  void SetSource(CSXDDrawing* source) override;
  void SetDestination(CSXDDrawing* destination) override;

  // Both ends and the geometry, as one change.
  void Connect(CSXDDrawing* source, CSXDDrawing* destination);
  // Ends, default vectors when due, curve, bounds and handles from the two topics.
  void UpdateGeometry();
  void CopyFrom(CLMRelationDrawing& other);

  void SetSourceSides(int32_t horizontal, int32_t vertical);
  void SetDestinationSides(int32_t horizontal, int32_t vertical);
  void GetSourceSides(int32_t& horizontal, int32_t& vertical) const;
  void GetDestinationSides(int32_t& horizontal, int32_t& vertical) const;

  // The moves of the four handles: a control point follows the pointer, an end re-attaches the
  // relation to the topic under it.
  void DragControl(bool first, const SXPointD& delta);
  void DragEnd(bool start, const SXPointD& delta);

  SXPointD GetStartPoint() const;
  SXPointD GetEndPoint() const;
  SXPointD GetFirstVector() const;
  SXPointD GetSecondVector() const;
  void SetVectors(const SXPointD& first, const SXPointD& second);
  const CLMRelationDrawingProp* GetFields() const { return RelationFields(); }
  bool IsPathValid() const { return pathValid_ != 0; }
  bool WillRecomputeVectors() const { return recompute_ != 0; }
  CSXDDrawing* GetHoverTarget() const { return hover_; }
  CSXDActiveZone* GetHandle(int index) const;

  // Where the ray from the centre of `bounds` at `angle` (radians, counter-clockwise) leaves the
  // box (`edge`), and the point 10 beyond it that the curve starts or ends at (the answer).
  static SXPointD EdgePoint(const SXRectD& bounds, double angle, SXPointD& edge);
  // The control vectors a relation gets between two boxes; false (vectors untouched) when the
  // boxes overlap so that no direction follows.
  static bool DefaultVectors(const SXRectD& source, const SXRectD& destination,
                             const LMRelationSides& sourceSides, SXPointD& first, SXPointD& second);

  // The topic under a dragged relation end, shared by every relation of the process.
  static CSXDDrawing* GetDropTarget();

 private:
  CLMRelationDrawingProp* RelationFields() { return Prop<CLMRelationDrawingProp>(); }
  const CLMRelationDrawingProp* RelationFields() const { return Prop<CLMRelationDrawingProp>(); }
  void SetStartPoint(const SXPointD& p);
  void SetEndPoint(const SXPointD& p);
  // Curve, bounds and handle positions from the stored points.
  void LayoutFromPoints();
  // The hit path alone: it is in no snapshot and follows the stored points.
  void RebuildHitPath();
  void EnsureHitPath();
  double HitWidth() const;
  CSXDDrawing* TopicAt(const SXPointD& point) const;

  uint8_t recompute_ = 0;
  std::unique_ptr<ISXDPath> hitPath_;
  CSXDDrawing* hover_ = nullptr;
  uint8_t pathValid_ = 0;
  bool updating_ = false;
};

// The four handles of a relation; each only replaces the move of a zone.
#define LM_DECLARE_RELATION_ZONE(Name)                                   \
  class Name : public CSXDActiveZone {                                   \
    SX_DECLARE_RTTI(Name)                                                \
                                                                         \
   public:                                                               \
    explicit Name(CSXDContextBase* context) : CSXDActiveZone(context) {} \
    void Move(const SXPointD& delta) override;                           \
  };
LM_DECLARE_RELATION_ZONE(CLMRelationActiveZoneOne)
LM_DECLARE_RELATION_ZONE(CLMRelationActiveZoneTwo)
LM_DECLARE_RELATION_ZONE(CLMRelationActiveZoneBegin)
LM_DECLARE_RELATION_ZONE(CLMRelationActiveZoneEnd)
#undef LM_DECLARE_RELATION_ZONE
