#include "framework/rtti/RTTIObject.h"

#include <gtest/gtest.h>

#include <new>

#include "framework/rtti/ClassID.h"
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

TEST(ClassID, RecordsNameTheirBasesInOrder) {
  EXPECT_STREQ(CJoined::classID.GetName(), "CJoined");
  EXPECT_EQ(CJoined::classID.GetKind(), 0);
  ASSERT_EQ(CJoined::classID.GetBases().size(), 2u);
  EXPECT_EQ(CJoined::classID.GetBases()[0], &CFirst::classID);
  EXPECT_EQ(CJoined::classID.GetBases()[1], &CSecond::classID);
  EXPECT_TRUE(RTTIObject::classID.GetBases().empty());
}

TEST(ClassID, IsDerivedFromWalksBasesDepthFirst) {
  struct Case {
    const ClassID* record;
    const ClassID* other;
    bool expected;
  };
  const Case cases[] = {
      {&CJoined::classID, &CJoined::classID, true},      // itself
      {&CJoined::classID, nullptr, false},               // null
      {&CJoined::classID, &CBase::classID, true},        // two levels through the first base
      {&CJoined::classID, &CSecond::classID, true},      // second base
      {&CJoined::classID, &RTTIObject::classID, true},   // three levels
      {&CJoined::classID, &CUnrelated::classID, false},  // unrelated
      {&CBase::classID, &CFirst::classID, false},        // not upwards
      {&RTTIObject::classID, &CBase::classID, false},    // root has no bases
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
  EXPECT_EQ(FindClassID("CJoined"), &CJoined::classID);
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

// Answers are kept per pair of records: one made later at a dropped record's address must be
// answered for its own bases, asked twice (the second answer is the kept one).
TEST(ClassID, ARecordMadeWhereAnotherWasAnswersForItsOwnBases) {
  ClassID root(0, 0, nullptr);
  ClassID middle(0, 0, nullptr, &root);
  alignas(ClassID) unsigned char place[sizeof(ClassID)];
  for (const bool withBase : {true, false, true}) {
    auto* record =
        withBase ? new (place) ClassID(0, 0, nullptr, &middle) : new (place) ClassID(0, 0, nullptr);
    for (int ask = 0; ask < 2; ++ask) {
      EXPECT_EQ(record->IsDerivedFrom(&root), withBase);
      EXPECT_EQ(record->IsDerivedFrom(&middle), withBase);
      EXPECT_TRUE(record->IsDerivedFrom(record));
      EXPECT_FALSE(root.IsDerivedFrom(record));
    }
    record->~ClassID();
  }
  EXPECT_TRUE(middle.IsDerivedFrom(&root));
  EXPECT_FALSE(root.IsDerivedFrom(&middle));
  EXPECT_FALSE(root.IsDerivedFrom(nullptr));
}

TEST(ClassID, NumericIdTakesPrecedenceOverTheName) {
  ClassID numbered(0, 0x7F001234u, "TNumbered");
  EXPECT_EQ(GetClassRegistry().at(0x7F001234u), &numbered);
  EXPECT_EQ(FindClassID("TNumbered"), nullptr);
}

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
