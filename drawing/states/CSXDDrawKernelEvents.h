#pragma once
// What the user did on a drawing view, as numbered events queued by the draw manager's event
// manager and delivered later to its listeners (the map view's controller), plus the helper that
// hands a point copy to whichever listener answers a release on empty space.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/core/TSXRect.h"

class ISXDDrawing;
class CSXDDrawManager;

enum CSXDDrawKernelEventEnum : int32_t {
  kSXDEventResizeDrawing = 0,
  kSXDEventMoveDrawing = 1,
  kSXDEventBeforeEndMoving = 2,
  kSXDEventMovingDrawing = 3,
  kSXDEventClickOnFreeSpace = 4,
  kSXDEventTopicIconClick = 6,
  kSXDEventTopicTaskInfoButtonClick = 7,
  kSXDEventTopicTaskNoteButtonClick = 8,
  kSXDEventTopicHyperlinkButtonClick = 9,
  kSXDEventTopicShowHideButtonClick = 10,
  kSXDEventTopicUpdateImage = 11,
  kSXDEventChangeSelection = 12,
  kSXDEventEndUserDrag = 13,
  kSXDEventMouseRightUp = 14,
  kSXDEventAddRelation = 15,
  kSXDEventDelRelation = 16,
  kSXDEventUpdateRelationSource = 17,
  kSXDEventUpdateRelationDestination = 18,
};

using CSXDDrawKernelEvent = CSXEventT<CSXDDrawKernelEventEnum>;
using CSXDDrawKernelEventListener = CSXEventListenerT<CSXDDrawKernelEventEnum>;

// The common part of every event class: its code, and a copy made by the copy constructor.
template <class Self, CSXDDrawKernelEventEnum Code>
class CSXDDrawKernelEventT : public CSXDDrawKernelEvent {
 public:
  static constexpr CSXDDrawKernelEventEnum kType = Code;
  CSXDDrawKernelEventEnum GetID() const override { return Code; }
  CSXDDrawKernelEventEnum GetType() const { return Code; }
  bool IsKindOf(CSXDDrawKernelEventEnum id) const override { return id == Code; }
  bool IsType(CSXDDrawKernelEventEnum id) const { return id == Code; }
  CSXDDrawKernelEvent* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
};

// The drawings of a move, each with a position. Drawings are not kept alive by an event.
struct SXDDrawingPosition {
  ISXDDrawing* drawing = nullptr;
  double x = 0.0;
  double y = 0.0;
};

class CDrawKernelDataEventArray {
 public:
  void AddEntry(ISXDDrawing* drawing, double x, double y) { entries_.push_back({drawing, x, y}); }
  const std::vector<SXDDrawingPosition>& GetEntries() const { return entries_; }
  int32_t GetEntryCount() const { return static_cast<int32_t>(entries_.size()); }

 private:
  std::vector<SXDDrawingPosition> entries_;
};

class CSXDDrawKernelEventResizeDrawing
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventResizeDrawing, kSXDEventResizeDrawing> {
 public:
  CSXDDrawKernelEventResizeDrawing(ISXDDrawing* drawing, double width, double height)
      : drawing(drawing), width(width), height(height) {}
  ISXDDrawing* drawing;
  double width;
  double height;
};

class CSXDDrawKernelEventMoveDrawing
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventMoveDrawing, kSXDEventMoveDrawing>,
      public CDrawKernelDataEventArray {};

class CSXDDrawKernelEventBeforeEndMoving
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventBeforeEndMoving, kSXDEventBeforeEndMoving>,
      public CDrawKernelDataEventArray {
 public:
  CSXDDrawKernelEventBeforeEndMoving(double dx, double dy, int32_t modifiers, uint8_t* veto)
      : dx(dx), dy(dy), modifiers(modifiers), veto(veto) {}
  double dx;
  double dy;
  int32_t modifiers;
  // The poster's byte: a listener sets it to refuse the move. Only valid while the poster waits
  // for the delivery it asked for.
  uint8_t* veto;
};

class CSXDDrawKernelEventMovingDrawing
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventMovingDrawing, kSXDEventMovingDrawing>,
      public CDrawKernelDataEventArray {
 public:
  CSXDDrawKernelEventMovingDrawing(double x, double y) : x(x), y(y) {}
  double x;
  double y;
};

class CSXDDrawKernelEventClickOnFreeSpace
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventClickOnFreeSpace, kSXDEventClickOnFreeSpace> {
 public:
  CSXDDrawKernelEventClickOnFreeSpace(double x, double y, int32_t modifiers)
      : x(x), y(y), modifiers(modifiers) {}
  double x;
  double y;
  int32_t modifiers;
};

// The topic button events of the map drawings share the topic drawing.
class CSXDDrawKernelEventTopicBase {
 public:
  explicit CSXDDrawKernelEventTopicBase(ISXDDrawing* topic) : topic(topic) {}
  ISXDDrawing* topic;
};

class CSXDTopicIconClickEvent
    : public CSXDDrawKernelEventT<CSXDTopicIconClickEvent, kSXDEventTopicIconClick>,
      public CSXDDrawKernelEventTopicBase {
 public:
  CSXDTopicIconClickEvent(ISXDDrawing* topic, int32_t icon)
      : CSXDDrawKernelEventTopicBase(topic), icon(icon) {}
  int32_t icon;
};

#define SXD_TOPIC_EVENT(Name, Code)                                                           \
  class Name : public CSXDDrawKernelEventT<Name, Code>, public CSXDDrawKernelEventTopicBase { \
   public:                                                                                    \
    explicit Name(ISXDDrawing* topic) : CSXDDrawKernelEventTopicBase(topic) {}                \
  };
SXD_TOPIC_EVENT(CSXDTopicTaskInfoButtonClick, kSXDEventTopicTaskInfoButtonClick)
SXD_TOPIC_EVENT(CSXDTopicTaskNoteButtonClick, kSXDEventTopicTaskNoteButtonClick)
SXD_TOPIC_EVENT(CSXDTopicHyperlinkButtonClick, kSXDEventTopicHyperlinkButtonClick)
SXD_TOPIC_EVENT(CSXDTopicShowHideButtonClick, kSXDEventTopicShowHideButtonClick)
#undef SXD_TOPIC_EVENT

class CSXDDrawKernelEventTopicUdpateImage
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventTopicUdpateImage, kSXDEventTopicUpdateImage> {
 public:
  CSXDDrawKernelEventTopicUdpateImage(ISXDDrawing* topic, double x, double y)
      : topic(topic), x(x), y(y) {}
  ISXDDrawing* topic;
  double x;
  double y;
};

class CSXDDrawKernelEventChangeSelection
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventChangeSelection, kSXDEventChangeSelection> {};

class CSXDDrawKernelEventEndUserDrag
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventEndUserDrag, kSXDEventEndUserDrag> {
 public:
  CSXDDrawKernelEventEndUserDrag(ISXDDrawing* first, double x, double y)
      : first(first), x(x), y(y) {}
  int32_t reserved = 0;
  ISXDDrawing* first;
  double x;
  double y;
};

class CSXDDrawKernelEventMouseRightUp
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventMouseRightUp, kSXDEventMouseRightUp> {
 public:
  CSXDDrawKernelEventMouseRightUp(double x, double y, ISXDDrawing* hot) : x(x), y(y), hot(hot) {}
  double x;
  double y;
  ISXDDrawing* hot;
};

class CSXDDrawKernelEventAddRelation
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventAddRelation, kSXDEventAddRelation> {
 public:
  CSXDDrawKernelEventAddRelation(ISXDDrawing* source, ISXDDrawing* destination)
      : source(source), destination(destination) {}
  ISXDDrawing* source;
  ISXDDrawing* destination;
  int32_t one = 1;
  int32_t zero = 0;
};

class CSXDDrawKernelEventDelRelation
    : public CSXDDrawKernelEventT<CSXDDrawKernelEventDelRelation, kSXDEventDelRelation> {
 public:
  CSXDDrawKernelEventDelRelation(ISXDDrawing* source, ISXDDrawing* destination)
      : source(source), destination(destination) {}
  ISXDDrawing* source;
  ISXDDrawing* destination;
};

template <class Self, CSXDDrawKernelEventEnum Code>
class CSXDDrawKernelEventUpdateRelationT : public CSXDDrawKernelEventT<Self, Code> {
 public:
  CSXDDrawKernelEventUpdateRelationT(ISXDDrawing* first, ISXDDrawing* second, ISXDDrawing* relation)
      : first(first), second(second), relation(relation) {}
  ISXDDrawing* first;
  ISXDDrawing* second;
  ISXDDrawing* relation;
};

class CSXDDrawKernelEventUpdateRelationSource
    : public CSXDDrawKernelEventUpdateRelationT<CSXDDrawKernelEventUpdateRelationSource,
                                                kSXDEventUpdateRelationSource> {
 public:
  using CSXDDrawKernelEventUpdateRelationT::CSXDDrawKernelEventUpdateRelationT;
};

class CSXDDrawKernelEventUpdateRelationDestination
    : public CSXDDrawKernelEventUpdateRelationT<CSXDDrawKernelEventUpdateRelationDestination,
                                                kSXDEventUpdateRelationDestination> {
 public:
  using CSXDDrawKernelEventUpdateRelationT::CSXDDrawKernelEventUpdateRelationT;
};

// The draw manager's event manager. Defaults: posts made during a delivery are refused (and
// freed), one delivery hands over one batch. Keep-delivering goes on with the batches posted
// during a pass, up to the pass limit; events left after the last pass are freed undelivered.
class CSXDDrawKernelEventManager : public CSXEventManagerT<CSXDDrawKernelEventEnum> {
 public:
  static constexpr int32_t kPassLimit = 4;

  CSXDDrawKernelEventManager();

  // Takes the event over in every case: an event the manager refuses is freed at once.
  void PostEvent(CSXDDrawKernelEvent* event, bool deliverNow) { AddEvent(event, deliverNow); }
  void SetDropWhileDelivering(bool drop) { SetRefuseWhileDispatching(drop); }
  void SetKeepDelivering(bool keep) { SetRepeat(keep); }
  void SetBudgetMode(bool on) { SetLimited(on); }
  bool IsDelivering() const { return IsDispatching(); }
};

// A copy of a point handed to the listeners of a release on empty space. A listener that keeps
// it takes it with Claim and answers the message; a copy nobody claims is freed by its sender.
class SXDOwnedPoint {
 public:
  explicit SXDOwnedPoint(const SXPointD& point) : point_(std::make_unique<SXPointD>(point)) {}
  std::unique_ptr<SXPointD> Claim() { return std::move(point_); }
  bool IsClaimed() const { return point_ == nullptr; }
  const SXPointD* Peek() const { return point_.get(); }

 private:
  std::unique_ptr<SXPointD> point_;
};

// Broadcasts the release question (code 4) with an owned copy of the point; true when a listener
// answered. The copy is freed here unless a listener claimed it.
bool SXDNotifyReleaseOnFreeSpace(CSXDDrawManager& manager, const SXPointD& point);
