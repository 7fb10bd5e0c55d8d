/*
 * Defines the event objects that tell listeners what changed in the mind map. A family template
 * stores the changed object, TLMEvent adds an id to it, and the hand-written classes add the data
 * that the object can no longer give, such as a previous size or position. A listener matches an
 * event with IsKindOf, which tests the class's own id and then asks the base, so one test can
 * catch a single change, all updates of a family or the whole family. Events only point to model
 * objects and never own them, and a clone points to the same object as its source.
 */
#pragma once
// Events of the mind-map kernel: one class per change of a branch, branch position, relation,
// relation position, attached object or attached-object position. Ids are 0x2FFNN: FF the
// family (01 to 06), NN the change (00 the abstract family base, 01 add, 02 delete, 03 update,
// above that particular updates, which are also kinds of the family's update).

#include <cstdint>

#include "framework/kernel/CSXKernelEvent.h"

// Declared but not defined, since the events only store and return pointers; this keeps the
// model's headers out of every listener that includes the events.
class ILMBranch;
class ILMBranchPos;
class ILMRelation;
class ILMRelationPos;
class ILMAttachedObject;
class ILMAttachedObjectPos;

// For example 0x20204 is family 02, change 04: a moved branch position, which also answers to
// 0x20203 and 0x20200. What an event answers to is decided by the IsKindOf methods and not by the
// digits, so a new id needs a class that chains to the right base. kEvRelationPosUpdate and
// kEvAttachedObjectUpdate have no class of their own here and are matched only through the
// particular updates that answer to them.
enum ELMEventId : CSXEventEnum {
  kEvBranch = 0x20100,
  kEvBranchAdd = 0x20101,
  kEvBranchDel = 0x20102,
  kEvBranchUpdate = 0x20103,
  kEvBranchUpdateSize = 0x20104,
  kEvBranchPos = 0x20200,
  kEvBranchPosAdd = 0x20201,
  kEvBranchPosDel = 0x20202,
  kEvBranchPosUpdate = 0x20203,
  kEvBranchPosUpdatePos = 0x20204,
  kEvBranchPosUpdateVisible = 0x20205,
  kEvBranchPosUpdateVisibleSubBranches = 0x20206,
  kEvBranchPosMirrorAttachedShapes = 0x20207,
  kEvRelation = 0x20300,
  kEvRelationAdd = 0x20301,
  kEvRelationDel = 0x20302,
  kEvRelationUpdate = 0x20303,
  kEvRelationUpdateBranch = 0x20304,
  kEvRelationPos = 0x20400,
  kEvRelationPosAdd = 0x20401,
  kEvRelationPosDel = 0x20402,
  kEvRelationPosUpdate = 0x20403,
  kEvRelationPosUpdatePos = 0x20404,
  kEvRelationPosUpdateVector = 0x20405,
  kEvAttachedObject = 0x20500,
  kEvAttachedObjectAdd = 0x20501,
  kEvAttachedObjectDel = 0x20502,
  kEvAttachedObjectUpdate = 0x20503,
  kEvAttachedObjectUpdateSize = 0x20504,
  kEvAttachedObjectPos = 0x20600,
  kEvAttachedObjectPosAdd = 0x20601,
  kEvAttachedObjectPosDel = 0x20602,
};

// The abstract base of a family: the changed object (null when none was given).
template <class TObject, CSXEventEnum Family>
class TLMEventFamily : public CSXKernelEventBase {
 public:
  using Object = TObject;
  // The pointer is kept as given, without taking ownership; a listener that keeps an event or its
  // clone must not use the object after it is destroyed.
  explicit TLMEventFamily(TObject* object) : object_(object) {}
  TObject* GetObject() const { return object_; }
  // The end of the chain: only the family id is left to match, and any other id gets false.
  bool IsKindOf(CSXEventEnum id) const override { return id == Family; }

 private:
  TObject* object_;
};

// A change of a family that adds nothing to its base; Extra is a further kind it answers to
// (the family's update for the particular updates that have no update class of their own).
template <class TBase, CSXEventEnum Id, CSXEventEnum Extra = 0>
class TLMEvent : public TBase {
 public:
  // Hides the kID of the base, so that on an update of an update the name gives the most derived
  // id.
  static constexpr CSXEventEnum kID = Id;
  using TBase::TBase;
  CSXEventEnum GetID() const override { return Id; }
  // The test of Extra against 0 keeps an event without a further kind from answering to id 0. With
  // the default Extra, CLMEventBranchAdd answers to 0x20101 itself and to 0x20100 through its
  // family.
  bool IsKindOf(CSXEventEnum id) const override {
    return id == Id || (Extra != 0 && id == Extra) || TBase::IsKindOf(id);
  }
  // Copies the whole event, including the object pointer. A class that derives from this one and
  // adds fields has to override Clone, or its clones would be plain TLMEvent objects without those
  // fields.
  TLMEvent* Clone() const override { return new TLMEvent(*this); }
};

using CLMEventBranch = TLMEventFamily<ILMBranch, kEvBranch>;
using CLMEventBranchAdd = TLMEvent<CLMEventBranch, kEvBranchAdd>;
using CLMEventBranchDel = TLMEvent<CLMEventBranch, kEvBranchDel>;
using CLMEventBranchUpdate = TLMEvent<CLMEventBranch, kEvBranchUpdate>;

// Carries the size before the change; the current size is read from the branch itself. Being
// derived from the update class, it also reaches listeners that only ask for kEvBranchUpdate.
class CLMEventBranchUpdateSize : public CLMEventBranchUpdate {
 public:
  static constexpr CSXEventEnum kID = kEvBranchUpdateSize;
  CLMEventBranchUpdateSize(ILMBranch* branch, double prevWidth, double prevHeight)
      : CLMEventBranchUpdate(branch), prevWidth_(prevWidth), prevHeight_(prevHeight) {}
  CSXEventEnum GetID() const override { return kID; }
  // True for 0x20104, then for 0x20103 and 0x20100 through the bases; false for 0x20101, so a new
  // size is not taken for a new branch.
  bool IsKindOf(CSXEventEnum id) const override {
    return id == kID || CLMEventBranchUpdate::IsKindOf(id);
  }
  CLMEventBranchUpdateSize* Clone() const override { return new CLMEventBranchUpdateSize(*this); }
  double GetPrevWidth() const { return prevWidth_; }
  double GetPrevHeight() const { return prevHeight_; }

 private:
  double prevWidth_;
  double prevHeight_;
};

using CLMEventBranchPos = TLMEventFamily<ILMBranchPos, kEvBranchPos>;
using CLMEventBranchPosAdd = TLMEvent<CLMEventBranchPos, kEvBranchPosAdd>;
using CLMEventBranchPosDel = TLMEvent<CLMEventBranchPos, kEvBranchPosDel>;
using CLMEventBranchPosUpdate = TLMEvent<CLMEventBranchPos, kEvBranchPosUpdate>;
using CLMEventBranchPosUpdateVisibleSubBranches =
    TLMEvent<CLMEventBranchPosUpdate, kEvBranchPosUpdateVisibleSubBranches>;

// Carries the position before the move; the position now is read from the placement itself, and
// the two together give the distance moved.
class CLMEventBranchPosUpdatePos : public CLMEventBranchPosUpdate {
 public:
  static constexpr CSXEventEnum kID = kEvBranchPosUpdatePos;
  CLMEventBranchPosUpdatePos(ILMBranchPos* pos, double prevX, double prevY)
      : CLMEventBranchPosUpdate(pos), prevX_(prevX), prevY_(prevY) {}
  CSXEventEnum GetID() const override { return kID; }
  bool IsKindOf(CSXEventEnum id) const override {
    return id == kID || CLMEventBranchPosUpdate::IsKindOf(id);
  }
  CLMEventBranchPosUpdatePos* Clone() const override {
    return new CLMEventBranchPosUpdatePos(*this);
  }
  double GetPrevX() const { return prevX_; }
  double GetPrevY() const { return prevY_; }

 private:
  double prevX_;
  double prevY_;
};

// Holds the flag as it was passed when the event was raised, so a later change of the placement
// does not alter what the event reports.
class CLMEventBranchPosUpdateVisible : public CLMEventBranchPosUpdate {
 public:
  static constexpr CSXEventEnum kID = kEvBranchPosUpdateVisible;
  CLMEventBranchPosUpdateVisible(ILMBranchPos* pos, bool visible)
      : CLMEventBranchPosUpdate(pos), visible_(visible) {}
  CSXEventEnum GetID() const override { return kID; }
  bool IsKindOf(CSXEventEnum id) const override {
    return id == kID || CLMEventBranchPosUpdate::IsKindOf(id);
  }
  CLMEventBranchPosUpdateVisible* Clone() const override {
    return new CLMEventBranchPosUpdateVisible(*this);
  }
  bool IsVisible() const { return visible_; }

 private:
  bool visible_;
};

// Derives from the family and not from its update, so a listener that asks for kEvBranchPosUpdate
// does not get it; it has to ask for this id or for the whole family. The coordinates and the
// value are carried as given.
class CLMEventBranchPosMirrorAttachedShapes : public CLMEventBranchPos {
 public:
  static constexpr CSXEventEnum kID = kEvBranchPosMirrorAttachedShapes;
  CLMEventBranchPosMirrorAttachedShapes(ILMBranchPos* pos, double x, double y, int32_t value)
      : CLMEventBranchPos(pos), x_(x), y_(y), value_(value) {}
  CSXEventEnum GetID() const override { return kID; }
  bool IsKindOf(CSXEventEnum id) const override {
    return id == kID || CLMEventBranchPos::IsKindOf(id);
  }
  CLMEventBranchPosMirrorAttachedShapes* Clone() const override {
    return new CLMEventBranchPosMirrorAttachedShapes(*this);
  }
  double GetX() const { return x_; }
  double GetY() const { return y_; }
  int32_t GetValue() const { return value_; }

 private:
  double x_;
  double y_;
  int32_t value_;
};

using CLMEventRelation = TLMEventFamily<ILMRelation, kEvRelation>;
using CLMEventRelationAdd = TLMEvent<CLMEventRelation, kEvRelationAdd>;
using CLMEventRelationDel = TLMEvent<CLMEventRelation, kEvRelationDel>;
using CLMEventRelationUpdate = TLMEvent<CLMEventRelation, kEvRelationUpdate>;

// Names the branch that was replaced, which the relation no longer holds. That pointer is borrowed
// like the relation's own, and it can be null if the raiser passed null.
class CLMEventRelationUpdateBranch : public CLMEventRelationUpdate {
 public:
  static constexpr CSXEventEnum kID = kEvRelationUpdateBranch;
  // end: 1 the first branch changed, 0 the second.
  CLMEventRelationUpdateBranch(ILMRelation* relation, ILMBranch* prevBranch, int32_t end)
      : CLMEventRelationUpdate(relation), prevBranch_(prevBranch), end_(end) {}
  CSXEventEnum GetID() const override { return kID; }
  bool IsKindOf(CSXEventEnum id) const override {
    return id == kID || CLMEventRelationUpdate::IsKindOf(id);
  }
  CLMEventRelationUpdateBranch* Clone() const override {
    return new CLMEventRelationUpdateBranch(*this);
  }
  ILMBranch* GetPrevBranch() const { return prevBranch_; }
  int32_t GetEnd() const { return end_; }

 private:
  ILMBranch* prevBranch_;
  int32_t end_;
};

using CLMEventRelationPos = TLMEventFamily<ILMRelationPos, kEvRelationPos>;
using CLMEventRelationPosAdd = TLMEvent<CLMEventRelationPos, kEvRelationPosAdd>;
using CLMEventRelationPosDel = TLMEvent<CLMEventRelationPos, kEvRelationPosDel>;

// A moved point (kEvRelationPosUpdatePos) or vector (kEvRelationPosUpdateVector) of a relation
// position, with the previous pair; end 1 the begin point or vector, 0 the end one.
template <CSXEventEnum Id>
class TLMEventRelationPosPair : public CLMEventRelationPos {
 public:
  // The template parameter is the only difference between the two kinds, so the point event and
  // the vector event are separate types with the same data and cannot be taken for each other.
  static constexpr CSXEventEnum kID = Id;
  TLMEventRelationPosPair(ILMRelationPos* pos, double prevX, double prevY, int32_t end)
      : CLMEventRelationPos(pos), prevX_(prevX), prevY_(prevY), end_(end) {}
  CSXEventEnum GetID() const override { return kID; }
  // The update id is tested by hand because this family has no update class to inherit it from.
  // The point event thus answers to 0x20404, 0x20403 and 0x20400, but not to 0x20405.
  bool IsKindOf(CSXEventEnum id) const override {
    return id == kID || id == kEvRelationPosUpdate || CLMEventRelationPos::IsKindOf(id);
  }
  TLMEventRelationPosPair* Clone() const override { return new TLMEventRelationPosPair(*this); }
  double GetPrevX() const { return prevX_; }
  double GetPrevY() const { return prevY_; }
  int32_t GetEnd() const { return end_; }

 private:
  double prevX_;
  double prevY_;
  int32_t end_;
};
using CLMEventRelationPosUpdatePos = TLMEventRelationPosPair<kEvRelationPosUpdatePos>;
using CLMEventRelationPosUpdateVector = TLMEventRelationPosPair<kEvRelationPosUpdateVector>;

using CLMEventAttachedObject = TLMEventFamily<ILMAttachedObject, kEvAttachedObject>;
using CLMEventAttachedObjectAdd = TLMEvent<CLMEventAttachedObject, kEvAttachedObjectAdd>;
using CLMEventAttachedObjectDel = TLMEvent<CLMEventAttachedObject, kEvAttachedObjectDel>;

// Carries the size before the change, as the branch's size event does, but derives directly from
// the family.
class CLMEventAttachedObjectUpdateSize : public CLMEventAttachedObject {
 public:
  static constexpr CSXEventEnum kID = kEvAttachedObjectUpdateSize;
  CLMEventAttachedObjectUpdateSize(ILMAttachedObject* object, double prevWidth, double prevHeight)
      : CLMEventAttachedObject(object), prevWidth_(prevWidth), prevHeight_(prevHeight) {}
  CSXEventEnum GetID() const override { return kID; }
  bool IsKindOf(CSXEventEnum id) const override {
    // Without the middle test a listener for updates of attached objects would miss this event,
    // since no base class answers to that id.
    return id == kID || id == kEvAttachedObjectUpdate || CLMEventAttachedObject::IsKindOf(id);
  }
  CLMEventAttachedObjectUpdateSize* Clone() const override {
    return new CLMEventAttachedObjectUpdateSize(*this);
  }
  double GetPrevWidth() const { return prevWidth_; }
  double GetPrevHeight() const { return prevHeight_; }

 private:
  double prevWidth_;
  double prevHeight_;
};

using CLMEventAttachedObjectPos = TLMEventFamily<ILMAttachedObjectPos, kEvAttachedObjectPos>;
using CLMEventAttachedObjectPosAdd = TLMEvent<CLMEventAttachedObjectPos, kEvAttachedObjectPosAdd>;
using CLMEventAttachedObjectPosDel = TLMEvent<CLMEventAttachedObjectPos, kEvAttachedObjectPosDel>;
