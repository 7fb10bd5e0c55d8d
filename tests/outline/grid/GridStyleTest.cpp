/*
 * Tests how grid styles look up attributes through a chain of base styles, and how changes to them
 * are compared, announced, undone, copied and merged. A style answers with its own attribute if it
 * has one and otherwise asks its base, down to the default style that the manager supplies. The
 * fixture's kernel owns the objects behind the raw pointers, and a listener counts change
 * notifications. The last tests cover the repair of base links after reading, the collection of
 * dependent objects, and pens and fonts built from attributes.
 */
#include <gtest/gtest.h>

#include "tests/outline/grid/GridTestSupport.h"
#include "view/graphics/CTKFont.h"
#include "view/graphics/TKPen.h"

using namespace ideora::test;

namespace {

// Counts the style notifications a listener hears.
class StyleEar : public CSXListener {
 public:
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (SXIsKindOf<CSXGridControlStyleNotification>(n)) ++heard;
    return false;
  }
  int heard = 0;
};

class GridStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel = MakeKernel();
    manager = kernel->GetStyleManager();
    base = manager->GetDefaultStyle();
  }
  // Works on the style's own attribute, creating it when missing, so an inherited value is not
  // changed through it. The cast gives null if the id already holds another kind, and callers use
  // the result unchecked.
  CSXGridControlStyleAttribVariant* Variant(CSXGridControlStyle* s, int32_t id) {
    return dynamic_cast<CSXGridControlStyleAttribVariant*>(
        s->GetAttribOrCreate(id, &CSXGridControlStyleAttribVariant::classID));
  }
  std::unique_ptr<TestGridKernel> kernel;
  CSXGridControlStyleManager* manager = nullptr;
  CSXGridControlDefaultStyle* base = nullptr;
};

TEST_F(GridStyle, DerivedStylesFallBackAndHearChangesAtAnyDepth) {
  CSXGridControlStyle* a = manager->CreateStyleFrom(base, true);
  CSXGridControlStyle* b = manager->CreateStyleFrom(a, true);
  CSXGridControlStyle* c = manager->CreateStyleFrom(b, true);
  for (int32_t id = 1; id <= 20; ++id) {
    EXPECT_EQ(c->GetAttrib(id), base->GetAttrib(id, true)) << id;
    // With true as second argument the lookup stays in the style itself, so null here proves that
    // the value above came from the base.
    EXPECT_EQ(c->GetAttrib(id, true), nullptr) << id;
  }
  StyleEar ear;
  c->AddListener(&ear);
  auto* line = dynamic_cast<CSXGridControlStyleAttribColor*>(base->GetAttrib(1));
  line->SetValue(TK_COLOR::FromARGB(0, 1, 2, 3, TKColorRGB));
  // The change is made three levels up, in the default style, and reaches c through b and a as a
  // single notification.
  EXPECT_EQ(ear.heard, 1);
  // The same value again is no change and tells nobody.
  line->SetValue(TK_COLOR::FromARGB(0, 1, 2, 3, TKColorRGB));
  EXPECT_EQ(ear.heard, 1);
  // Nearest definition wins.
  Variant(b, 14)->SetLong(12);
  EXPECT_EQ(dynamic_cast<CSXGridControlStyleAttribVariant*>(c->GetAttrib(14))->GetValue().GetLong(),
            12);
  // The listener lives on the stack while the style lives on in the fixture's kernel, so it must
  // be taken off before the test returns.
  c->RemoveListener(&ear);
}

TEST_F(GridStyle, GetAttribWithCreateMakesAnOwnAttributeOfTheInheritedKind) {
  CSXGridControlStyle* s = manager->CreateStyleFrom(base, true);
  auto* made = dynamic_cast<CSXGridControlStyleAttribColor*>(s->GetAttrib(5, false, true));
  // The inherited one is found first; with noInherit the own one is made.
  EXPECT_EQ(made, base->GetAttrib(5, true));
  auto* own = dynamic_cast<CSXGridControlStyleAttribColor*>(s->GetAttrib(5, true, true));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, made);
  EXPECT_EQ(own->GetOwner(), s);
  // Just the kind is inherited: the new attribute starts with a default colour, not with the value
  // of the base.
  EXPECT_TRUE(own->GetValue() == TK_COLOR());
  EXPECT_EQ(s->GetAttrib(5, true), own);
}

TEST_F(GridStyle, VariantSettersCompareThroughTheirKind) {
  CSXGridControlStyle* s = manager->CreateStyle();
  CSXGridControlStyleAttribVariant* v = Variant(s, 3);
  EXPECT_EQ(v->GetValue().GetType(), kSXVariantEmpty);
  EXPECT_EQ(v->GetValue().GetDouble(), 0.0);
  EXPECT_EQ(v->GetValue().GetString(), u"");
  v->SetDouble(1.0);
  StyleEar ear;
  s->AddListener(&ear);
  // The long 1 is compared as a number with the stored double 1.0 and found equal, so the type
  // stays double and nobody is told.
  v->SetLong(1);
  EXPECT_EQ(v->GetValue().GetType(), kSXVariantDouble);
  CSXVariant close;
  close.SetDouble(1.0000001);
  // SetValue compares doubles with a tolerance that swallows a difference of 0.0000001, while
  // SetDouble below stores the same number and notifies.
  v->SetValue(close);
  EXPECT_EQ(v->GetValue().GetDouble(), 1.0);
  EXPECT_EQ(ear.heard, 0);
  v->SetDouble(1.0000001);
  EXPECT_EQ(v->GetValue().GetDouble(), 1.0000001);
  EXPECT_EQ(ear.heard, 1);
  v->SetString(u"Arial");
  v->SetString(u"Arial");
  // One notification came from SetDouble and one from the first SetString; the repeated string
  // adds none.
  EXPECT_EQ(ear.heard, 2);
  s->RemoveListener(&ear);
}

TEST_F(GridStyle, UndoAndRedoRestoreAttributeValues) {
  CSXStateUndoManager* undo = kernel->GetUndoManager();
  auto* size = dynamic_cast<CSXGridControlStyleAttribVariant*>(base->GetAttrib(14));
  size->SetLong(11);
  size->SetLong(13);
  // Each setter called outside an update scope makes an undo step of its own, so the values go
  // back 13, 11, 8.
  EXPECT_EQ(undo->GetUndoCount(), 2);
  undo->Undo();
  EXPECT_EQ(size->GetValue().GetLong(), 11);
  undo->Undo();
  EXPECT_EQ(size->GetValue().GetLong(), 8);
  undo->Redo();
  EXPECT_EQ(size->GetValue().GetLong(), 11);
  // A new own attribute goes away with the undo of its step.
  CSXGridControlStyle* s = manager->CreateStyleFrom(base, true);
  // Counted after the style exists, so the one extra object below is the attribute alone.
  const size_t before = kernel->GetObjectManager()->GetAliveCount();
  {
    SXGridUpdateScope step(*s);
    s->GetAttrib(7, true, true);
  }
  EXPECT_EQ(kernel->GetObjectManager()->GetAliveCount(), before + 1);
  undo->Undo();
  EXPECT_EQ(s->GetAttrib(7, true), nullptr);
  EXPECT_EQ(kernel->GetObjectManager()->GetAliveCount(), before);
}

TEST_F(GridStyle, CopyTakesOwnAttributesOnlyAndMergeTakesTheNearest) {
  CSXGridControlStyle* a = manager->CreateStyleFrom(base, true);
  a->SetName(u"a");
  Variant(a, 14)->SetLong(20);
  // False makes a copy beside the source, with the same name and base and cloned attributes; true
  // would derive a new style from it.
  CSXGridControlStyle* copy = manager->CreateStyleFrom(a, false);
  EXPECT_EQ(copy->GetName(), u"a");
  EXPECT_EQ(copy->GetBase(), base);
  ASSERT_EQ(copy->GetOwnAttribs().size(), 1u);
  EXPECT_NE(copy->GetOwnAttrib(14), a->GetOwnAttrib(14));
  EXPECT_EQ(copy->GetOwnAttrib(14)->GetOwner(), copy);

  CSXGridControlStyle* b = manager->CreateStyleFrom(a, true);
  Variant(b, 14)->SetLong(30);
  CSXGridControlStyle* target = manager->CreateStyle();
  Variant(target, 14)->SetLong(5);
  // The last argument decides conflicts: false keeps the target's 5, true overwrites it with 30
  // from b, which is nearer than the 20 in a.
  target->MergeFrom(b, false, false);
  EXPECT_EQ(Variant(target, 14)->GetValue().GetLong(), 5);
  target->MergeFrom(b, false, true);
  EXPECT_EQ(Variant(target, 14)->GetValue().GetLong(), 30);
}

TEST_F(GridStyle, BaseThatWouldCloseACycleIsRefused) {
  CSXGridControlStyle* a = manager->CreateStyleFrom(base, true);
  CSXGridControlStyle* b = manager->CreateStyleFrom(a, true);
  // Since b already rests on a, this link would make lookups run in a circle; the call leaves the
  // old base in place, as it does for a style set as its own base.
  a->SetBaseStyle(b);
  EXPECT_EQ(a->GetBase(), base);
  a->SetBaseStyle(a);
  EXPECT_EQ(a->GetBase(), base);
}

TEST_F(GridStyle, RelinkKeepsBasesInsideTheListOnly) {
  CSXGridControlStyle* b = manager->CreateStyle();
  CSXGridControlStyle* a = manager->CreateStyleFrom(b, true);
  manager->OnObjectsRead({a->GetID(), b->GetID()}, {});
  EXPECT_EQ(a->GetBase(), b);
  // This time b is not among the ids read, so a is moved to the default style.
  manager->OnObjectsRead({a->GetID()}, {});
  EXPECT_EQ(a->GetBase(), base);
}

TEST_F(GridStyle, DependenciesOfAStyleStopAtTheDefaultStyle) {
  CSXGridControlStyle* a = manager->CreateStyleFrom(base, true);
  CSXGridControlStyle* b = manager->CreateStyleFrom(a, true);
  Variant(b, 3)->SetDouble(2.0);
  std::vector<int32_t> ids{b->GetID()};
  SXDependentObjectsT<const ClassID*> record{ids, *kernel->GetObjectManager()};
  manager->AddDependentObjects(record);
  // Results are appended to the ids passed in without removing duplicates, so b appears twice,
  // then its attribute, then its base a. The default style is left out.
  const std::vector<int32_t> expected{b->GetID(), b->GetID(), b->GetOwnAttrib(3)->GetID(),
                                      a->GetID()};
  EXPECT_EQ(ids, expected);
}

TEST_F(GridStyle, PenAndFontComeFromTheStyle) {
  TK_PEN pen;
  base->GetPen(pen, 1, 4, 3, true);
  EXPECT_EQ(pen.color.Red(), 222);
  EXPECT_EQ(pen.color.Alpha(), 128);
  EXPECT_EQ(pen.width, 1.0);
  // The last argument chooses between the stored alpha of 128 and a fully opaque pen.
  base->GetPen(pen, 1, 4, 3, false);
  EXPECT_EQ(pen.color.Alpha(), 255);
  CTKFont font;
  // Attribute 14 holds the size, 8 in a fresh default style, which makes about 10.67 pixels.
  base->GetFont(font, 13, 14, 15, 16);
  // 8 points at 96 dots per inch.
  EXPECT_NEAR(font.SizeInPixelsAt96(), 8.0 * 96.0 / 72.0, 1e-9);
}

}  // namespace
