#include "framework/rtti/RTTIObject.h"

#include <gtest/gtest.h>

#include "framework/rtti/RTTITyped.h"

namespace {

// Diamond over the virtual base, plus a secondary base at a non-zero offset, so that casts must
// adjust the pointer.
class CBase : public virtual RTTIObject {
  SX_DECLARE_RTTI(CBase)
 public:
  int base = 11;
};
class CFirst : public CBase {
  SX_DECLARE_RTTI(CFirst)
 public:
  int first = 22;
};
class CSecond : public virtual RTTIObject {
  SX_DECLARE_RTTI(CSecond)
 public:
  virtual int Second() const { return second; }
  double second = 33;
};
class CUnrelated : public virtual RTTIObject {
  SX_DECLARE_RTTI(CUnrelated)
};
class CJoined : public CFirst, public CSecond {
  SX_DECLARE_RTTI(CJoined)
 public:
  int joined = 44;
};
// A class without a record of its own answers with its nearest recorded class.
class CPlain : public CJoined {};

}  // namespace

SX_IMPLEMENT_RTTI(CBase, RTTIObject)
SX_IMPLEMENT_RTTI(CFirst, CBase)
SX_IMPLEMENT_RTTI(CSecond, RTTIObject)
SX_IMPLEMENT_RTTI(CUnrelated, RTTIObject)
SX_IMPLEMENT_RTTI(CJoined, CFirst, CSecond)

TEST(RTTIObject, CastsAcrossMultipleInheritanceAdjustThePointer) {
  CJoined joined;
  RTTIObject* object = &joined;

  EXPECT_EQ(object->CastTo(&CJoined::classID), static_cast<void*>(&joined));
  EXPECT_EQ(object->CastTo(&CFirst::classID), static_cast<void*>(static_cast<CFirst*>(&joined)));
  EXPECT_EQ(object->CastTo(&CBase::classID), static_cast<void*>(static_cast<CBase*>(&joined)));
  CSecond* second = SXCastTo<CSecond>(object);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, static_cast<CSecond*>(&joined));
  EXPECT_NE(static_cast<void*>(second), static_cast<void*>(&joined));  // really adjusted
  EXPECT_EQ(second->Second(), 33);
  EXPECT_EQ(object->CastTo(&RTTIObject::classID), static_cast<void*>(object));
  EXPECT_EQ(object->CastTo(&CUnrelated::classID), nullptr);
  EXPECT_EQ(object->CastTo(nullptr), nullptr);

  // From the secondary part back to the whole object and across to the first branch.
  RTTIObject* fromSecond = static_cast<CSecond*>(&joined);
  EXPECT_EQ(SXCastTo<CJoined>(fromSecond), &joined);
  EXPECT_EQ(SXCastTo<CBase>(fromSecond)->base, 11);
  EXPECT_EQ(SXCastTo<CFirst>(fromSecond)->first, 22);
}

TEST(RTTIObject, KindTestsFollowTheRecords) {
  CJoined joined;
  CPlain plain;
  CSecond second;
  EXPECT_EQ(joined.GetClassID(), &CJoined::classID);
  EXPECT_EQ(plain.GetClassID(), &CJoined::classID);
  EXPECT_TRUE(SXIsKindOf<CBase>(&joined));
  EXPECT_TRUE(SXIsKindOf<CSecond>(&plain));
  EXPECT_TRUE(SXIsKindOf<RTTIObject>(&second));
  EXPECT_FALSE(SXIsKindOf<CJoined>(&second));
  EXPECT_FALSE(SXIsKindOf<CUnrelated>(&joined));
  EXPECT_FALSE(SXIsKindOf<CBase>(nullptr));
  EXPECT_EQ(SXCastTo<CFirst>(&second), nullptr);
  EXPECT_EQ(SXCastTo<CFirst>(static_cast<RTTIObject*>(nullptr)), nullptr);
  const RTTIObject& constant = joined;
  EXPECT_EQ(SXCastTo<CSecond>(&constant), static_cast<const CSecond*>(&joined));
}

namespace {
enum class TKind { kPlain = 1, kSpecial = 2 };
class CTyped : public RTTITyped<TKind> {
 public:
  TKind GetClassID() const override { return TKind::kSpecial; }
  bool IsKindOf(TKind kind) const override { return kind == TKind::kSpecial; }
};
class CTypedDefault : public RTTITyped<TKind> {
 public:
  TKind GetClassID() const override { return TKind::kPlain; }
};
}  // namespace

TEST(RTTIObject, NumericTypingFacet) {
  CTyped typed;
  CTypedDefault plain;
  const RTTITyped<TKind>* facets[] = {&typed, &plain};
  EXPECT_EQ(facets[0]->GetClassID(), TKind::kSpecial);
  EXPECT_TRUE(facets[0]->IsKindOf(TKind::kSpecial));
  EXPECT_EQ(facets[1]->GetClassID(), TKind::kPlain);
  EXPECT_FALSE(facets[1]->IsKindOf(TKind::kPlain));  // false unless the class overrides it
}
