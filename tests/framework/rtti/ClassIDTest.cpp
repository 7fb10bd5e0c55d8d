#include "framework/rtti/ClassID.h"
#include "framework/rtti/RTTIObject.h"

#include <gtest/gtest.h>

namespace {

class TBase : public virtual RTTIObject {
  SX_DECLARE_RTTI(TBase)
 public:
  int base = 1;
};
class TLeft : public TBase {
  SX_DECLARE_RTTI(TLeft)
 public:
  int left = 2;
};
class TRight : public virtual RTTIObject {
  SX_DECLARE_RTTI(TRight)
 public:
  double right = 3;
};
class TOther : public virtual RTTIObject {
  SX_DECLARE_RTTI(TOther)
};
class TBoth : public TLeft, public TRight {
  SX_DECLARE_RTTI(TBoth)
 public:
  int both = 4;
};
SX_IMPLEMENT_RTTI(TBase, RTTIObject)
SX_IMPLEMENT_RTTI(TLeft, TBase)
SX_IMPLEMENT_RTTI(TRight, RTTIObject)
SX_IMPLEMENT_RTTI(TOther, RTTIObject)
SX_IMPLEMENT_RTTI(TBoth, TLeft, TRight)

}  // namespace

TEST(ClassID, RecordsNameTheirBasesInOrder) {
  EXPECT_STREQ(TBoth::classID.GetName(), "TBoth");
  EXPECT_EQ(TBoth::classID.GetKind(), 0);
  ASSERT_EQ(TBoth::classID.GetBases().size(), 2u);
  EXPECT_EQ(TBoth::classID.GetBases()[0], &TLeft::classID);
  EXPECT_EQ(TBoth::classID.GetBases()[1], &TRight::classID);
  EXPECT_TRUE(RTTIObject::classID.GetBases().empty());
}

TEST(ClassID, IsDerivedFromWalksBasesDepthFirst) {
  struct Case {
    const ClassID* record;
    const ClassID* other;
    bool expected;
  };
  const Case cases[] = {
      {&TBoth::classID, &TBoth::classID, true},        // itself
      {&TBoth::classID, nullptr, false},               // null
      {&TBoth::classID, &TBase::classID, true},        // two levels through the first base
      {&TBoth::classID, &TRight::classID, true},       // second base
      {&TBoth::classID, &RTTIObject::classID, true},   // three levels
      {&TBoth::classID, &TOther::classID, false},      // unrelated
      {&TBase::classID, &TLeft::classID, false},       // not upwards
      {&RTTIObject::classID, &TBase::classID, false},  // root has no bases
      {&RTTIObject::classID, &RTTIObject::classID, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.record->IsDerivedFrom(c.other), c.expected)
        << c.record->GetName() << " / " << (c.other ? c.other->GetName() : "null");
  }
}

TEST(ClassID, NameHashRotatesAndAddsSignedBytes) {
  EXPECT_EQ(SXClassNameHash(""), 0u);
  EXPECT_EQ(SXClassNameHash(nullptr), 0u);
  EXPECT_EQ(SXClassNameHash("A"), 0x41u);
  EXPECT_EQ(SXClassNameHash("AB"), 0x4142u);
  EXPECT_EQ(SXClassNameHash("ABCDE"), 0x42434445u + 0x41u);  // the first byte wraps round
  // A byte above 0x7F is taken as a negative value widened to 32 bits.
  EXPECT_EQ(SXClassNameHash("\x80"), 0xFFFFFF80u);
  EXPECT_EQ(SXClassNameHash("\x01\x80"), 0x100u + 0xFFFFFF80u);
}

TEST(ClassID, RegistryFindsRecordsByName) {
  EXPECT_EQ(FindClassID("TBoth"), &TBoth::classID);
  EXPECT_EQ(FindClassID("RTTIObject"), &RTTIObject::classID);
  EXPECT_EQ(FindClassID("NoSuchClass"), nullptr);
  EXPECT_EQ(FindClassID(nullptr), nullptr);
  EXPECT_EQ(FindClassID(""), nullptr);
}

TEST(ClassID, RegistrationEdgeCases) {
  {
    // A one-character name goes under that character's value.
    ClassID one(0, 0, "\x7E");
    EXPECT_EQ(GetClassRegistry().at(0x7E), &one);
    EXPECT_EQ(FindClassID("\x7E"), &one);

    // An empty name is never registered.
    const size_t before = GetClassRegistry().size();
    ClassID empty(0, 0, "");
    ClassID unnamed(0, 0, nullptr);
    EXPECT_EQ(GetClassRegistry().size(), before);

    // Two names with one hash share one entry; the later registration wins. The fifth byte
    // rotates the first one round to the lowest position.
    ASSERT_EQ(SXClassNameHash("BCDF"), SXClassNameHash("\x01"
                                                       "BCDE"));
    ClassID first(0, 0, "BCDF");
    ClassID second(0, 0,
                   "\x01"
                   "BCDE");
    EXPECT_EQ(FindClassID("BCDF"), &second);
    EXPECT_EQ(FindClassID("\x01"
                          "BCDE"),
              &second);
  }
  // Records that went away are no longer findable.
  EXPECT_EQ(FindClassID("\x7E"), nullptr);
}

TEST(ClassID, NumericIdTakesPrecedenceOverTheName) {
  ClassID numbered(0, 0x7F001234u, "TNumbered");
  EXPECT_EQ(GetClassRegistry().at(0x7F001234u), &numbered);
  EXPECT_EQ(FindClassID("TNumbered"), nullptr);
}
