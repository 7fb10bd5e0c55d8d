#pragma once
// The branch line that joins a topic to its parent topic: a connector from the child topic
// (source) to the parent topic (destination), drawn in one of eight line kinds between the
// anchor the parent computes for the child and the anchor the child computes for itself.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/drawings/CSXDConnector.h"
#include "view/graphics/TKColor.h"

class CLMTopicDrawing;
template <class K, class V>
class TSXPointerTable;

// How a line's two ends moved while a CLMTopicTail::CLayOnce was open: a line whose ends moved
// by one offset, and nothing else, is translated instead of laid again.
struct SLayOnceEnds {
  SXPointD source;  // sum of the source's moves
  SXPointD destination;
  bool sourceMoved = false;
  bool destinationMoved = false;
  bool relay = false;  // anything but a move: resized, shown, asked to be laid
};

class CLMTopicTailProp : public CSXDConnectorProp {
 public:
  SXPointD parentLocal;
  SXPointD childLocal;
  SXPointD parentAnchor;
  SXPointD childAnchor;
  int32_t kind = 1;
  TK_COLOR colour;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CLMTopicTail : public CSXDConnector {
  SX_DECLARE_RTTI(CLMTopicTail)

 public:
  enum Kind : int32_t {
    kNoLine = 0,
    kStraight = 1,
    kArc = 2,
    kCurve = 3,
    kElbow = 4,
    kShearedElbow = 5,  // the corner cut by a straight segment
    kRoundedElbow = 6,  // the corner rounded by a curve
    kAngle = 7,
  };
  // Length of an elbow's cut corner.
  static constexpr double kCornerCut = 20.0;

  explicit CLMTopicTail(CSXDContextBase* context);
  ~CLMTopicTail() override;

  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CLMTopicTailProp>();
  }
  // Storing leaves a line at rest at rest; an open's read puts a line to rest right after its
  // record (RestAfterRead).
  void Serialize(CSXArch& ar) override;
  // A branch line is never found by a click inside its bounding box.
  bool BoundsContain(const SXPointD&) const override { return false; }
  void DrawContent(ITKGraphics& g) override;
  void SetSource(CSXDDrawing* source) override;
  void SetDestination(CSXDDrawing* destination) override;
  bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  // A load that starts the history ends by reconnecting every drawing: a line rests from there,
  // before the rest of the open lays it again (which changes nothing but where it is placed).
  void ReconnectListeners(CSXListener* listener) override;

  // Read from what a line at rest keeps, without making its snapshot: a page walks its lines
  // whenever it paints, hit-tests, lays or invalidates them.
  CSXDObject* GetParent() const override;
  SXPointD GetOrigin() const override;
  SXPointD GetSize() const override;
  double GetAngle() const override;
  bool IsVisible() const override;
  bool IsActive() const override;
  int32_t GetTag() const override;
  const SXDStorageFields* ReadStorageState() const override;
  // A line at rest has neither an own style nor a base style: the page's default one.
  CSXDStyle* GetStyle(bool ownOnly) override;
  CSXDDrawing* GetSource() const override;
  CSXDDrawing* GetDestination() const override;
  CSXDActiveZone* HitTest(const SXPointD& point) override;
  void CollectInRect(SXDZoneList& out, const SXRectD& rect) override;

  // Both ends, then a full update when asked.
  void Connect(CSXDDrawing* source, CSXDDrawing* destination, bool update);
  // The anchors, kind, colour and bounds from the two topics; quick only refreshes the spread of
  // the parent's child lines.
  void UpdateGeometry(bool quick);
  // UpdateGeometry(false) now, or once when the open CLayOnce closes.
  void RequestGeometry();
  // The same for a line whose topic only moved: when the open CLayOnce closes, a line whose two
  // ends moved by one offset (and nothing else changed) is translated rather than laid.
  void RequestFollow();
  // A line an open put to rest, whose record holds what laying it gives: placed as a lay places
  // it (against its topic when the topic goes along with its parent), without laying it. False
  // when it is not at rest so placed; it is to be laid then.
  bool PlaceAsLaid();
  // While a CLayOnce is open: if this line is laid when it closes, it is laid in full (its
  // parent changed more than its place).
  void ForbidTranslation();

  // Lines laid once for a batch that moves many topics: while one is open, a line whose topic
  // moves, is resized or shown is marked instead of laid again for every end and every request.
  // Closing the outermost lays each marked line once, after the spread of each of their parents
  // is brought up to date once.
  class CLayOnce {
   public:
    CLayOnce();
    ~CLayOnce() { Close(); }
    CLayOnce(const CLayOnce&) = delete;
    CLayOnce& operator=(const CLayOnce&) = delete;
    // Lays the marked lines now (the outermost only), inside the caller's batch.
    void Close();
    // Room for this many lines marked and laid anew: a batch that lays every line of an opened
    // page grew its tables in steps, each a larger block above the ones before.
    void Expect(size_t lines);

   private:
    bool open_ = true;
  };
  // How the marked lines' ends moved while the scopes were open, by line.
  class CEnds;

  bool AreAnchorsValid() const { return anchorsValid_ != 0; }
  int32_t GetKind() const;
  void SetKind(int32_t kind);
  const CLMTopicTailProp* GetFields() const { return TailFields(); }
  // Where the ends stand on the page now: as the line was laid, carried along by the topic it is
  // placed against since (the fields keep them as laid; a subtree's move writes no line).
  SXPointD GetParentAnchor() const;
  SXPointD GetChildAnchor() const;
  // Whether the line keeps its record at rest instead of its snapshot (see Rest).
  bool IsAtRest() const { return aside_ != nullptr; }
  // Whether the open's read put the line to rest as it read its record and nothing woke it
  // since; known until the load ends.
  bool RestedAsRead() const { return aside_ && restedInRead_; }

  // The corners of kinds 5 to 7 between the parent anchor p and the child anchor c: a on the
  // vertical leg, b on the horizontal leg; legs is false when both distances are at most 20.
  static void CornerPoints(const SXPointD& p, const SXPointD& c, SXPointD& a, SXPointD& b,
                           bool& legs);
  // Adds the path of a line kind to the graphics' current path; false for a kind without one.
  static bool AddKindPath(ITKGraphics& g, int32_t kind, const SXPointD& p, const SXPointD& c);

 protected:
  // Every topic of a page has a line: after an open it keeps its ends, anchors, kind and colour
  // and where it is placed, and makes its snapshot again when first written.
  void OnBaselineSettled() override;
  // The lines the read could not put to rest rest here, where everything the load binds is bound.
  void OnLoadRead() override;
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override;
  // A line at rest has no zones: the end of the load asks for them without waking it.
  const SXDRefList<CSXDActiveZone>* RestingZoneRefs() const override;
  bool ReadRestingPlace(SXDGeometry& geometry, SXDAnchor& anchor) const override;

 private:
  // The values a line is laid to and painted from.
  struct SEnds {
    SXPointD parentLocal;
    SXPointD childLocal;
    SXPointD parentAnchor;
    SXPointD childAnchor;
    int32_t kind = kStraight;
    TK_COLOR colour;
  };
  // What a line at rest keeps of its snapshot. Every other value is the default one, and the
  // geometry and both ends relative to it follow from the anchors as a lay makes them (Span).
  struct SAside;

  CLMTopicTailProp* TailFields() { return Prop<CLMTopicTailProp>(); }
  const CLMTopicTailProp* TailFields() const { return Prop<CLMTopicTailProp>(); }
  // spread: whether the parent's spread is refreshed after the anchors (a flush refreshed it).
  void Lay(bool quick, bool spread);
  // PlaceAgainst(anchor) where the anchor's placed origin is known (anchorAt): a new line's topic
  // as its parent's spread found it in the same lay.
  void PlaceAgainstAt(CSXDActiveZone* anchor, const SXPointD& anchorAt);
  // SetOrigin then SetSize, as Lay moves and sizes the line; repaint false: the whole view waits
  // for its repaint, and nothing of the line is invalidated.
  void SetBounds(const SXPointD& origin, const SXPointD& size, bool repaint);
  // The values as they stand, at rest too; the write takes the snapshot only for a change from
  // the values read (now).
  SEnds ReadEnds() const;
  void WriteEnds(const SEnds& now, const SEnds& ends);
  // PlaceAgainst, which a line at rest in the open takes without its snapshot.
  void Place(CSXDActiveZone* anchor);
  // The bounds a line laid between the two anchors takes (origin and size), as Lay sets them.
  static void Span(const SXPointD& p, const SXPointD& c, SXPointD& topLeft, SXPointD& size);
  // What the line keeps at rest, when its one snapshot holds that and defaults; null otherwise.
  std::unique_ptr<SAside> MakeAside() const;
  // Puts the line to rest when its one snapshot holds what SAside keeps and defaults.
  void Rest();
  // After the line's record was read by a load that starts the history: to rest at once, its
  // ends bound where the record keeps them. It stays awake, to rest at the end of the load, when
  // its parent or layer was not read before it, or anything else stands in the way.
  void RestAfterRead(CSXObjectManager_RTTIObject& om, size_t mark);
  const SAside* Resting() const { return aside_.get(); }
  // Where a line at rest stands (its placed origin).
  SXPointD RestingOrigin() const;
  // Marked while a CLayOnce is open; false when none is.
  bool MarkForLaying();
  static void LayMarked();
  // True (with the offset) when both ends moved by one offset and nothing else changed that
  // the line's anchors depend on: its parent's spread and the side the parent stands on.
  bool MovedWithItsEnds(
      const CEnds& ends,
      const TSXPointerTable<const CLMTopicDrawing*, const CLMTopicDrawing*>& spreadChanged,
      SXPointD& by) const;
  void Translate(const SXPointD& by);
  // Writes the anchors and origin where the line's topic carried them (see SXDAnchor).
  void Settle();
  // True when the parent and the sub-topics of all its lines moved by one offset.
  static bool MovedWithAllItsLines(const CLMTopicDrawing* parent, const CEnds& ends);

  uint8_t anchorsValid_ = 0;
  // Put to rest by RestAfterRead, in a load that may not have bound its ends yet.
  uint8_t restedInRead_ = 0;
  std::unique_ptr<SAside> aside_;
};
