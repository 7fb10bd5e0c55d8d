#pragma once
// The branch line that joins a topic to its parent topic: a connector from the child topic
// (source) to the parent topic (destination), drawn in one of eight line kinds between the
// anchor the parent computes for the child and the anchor the child computes for itself.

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

  explicit CLMTopicTail(CSXDContextBase* context) : CSXDConnector(context) {}

  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CLMTopicTailProp>();
  }
  void Serialize(CSXArch& ar) override;
  // A branch line is never found by a click inside its bounding box.
  bool BoundsContain(const SXPointD&) const override { return false; }
  void DrawContent(ITKGraphics& g) override;
  void SetSource(CSXDDrawing* source) override;
  void SetDestination(CSXDDrawing* destination) override;
  bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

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

   private:
    bool open_ = true;
  };
  // How the marked lines' ends moved while the scopes were open, by line.
  class CEnds;

  bool AreAnchorsValid() const { return anchorsValid_ != 0; }
  int32_t GetKind() const;
  void SetKind(int32_t kind);
  const CLMTopicTailProp* GetFields() const { return TailFields(); }

  // The corners of kinds 5 to 7 between the parent anchor p and the child anchor c: a on the
  // vertical leg, b on the horizontal leg; legs is false when both distances are at most 20.
  static void CornerPoints(const SXPointD& p, const SXPointD& c, SXPointD& a, SXPointD& b,
                           bool& legs);
  // Adds the path of a line kind to the graphics' current path; false for a kind without one.
  static bool AddKindPath(ITKGraphics& g, int32_t kind, const SXPointD& p, const SXPointD& c);

 private:
  CLMTopicTailProp* TailFields() { return Prop<CLMTopicTailProp>(); }
  const CLMTopicTailProp* TailFields() const { return Prop<CLMTopicTailProp>(); }
  // spread: whether the parent's spread is refreshed after the anchors (a flush refreshed it).
  void Lay(bool quick, bool spread);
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
};
