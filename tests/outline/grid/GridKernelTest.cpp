/*
 * Checks what a grid kernel holds as soon as MakeKernel returns: the attributes of its default
 * style, its root objects, an undo history with nothing to undo, and the class records behind kind
 * tests and casts. The tests build a kernel of their own, so their order does not matter. One
 * passes in an undo manager from outside to see that the kernel uses it without owning it.
 */
#include <gtest/gtest.h>

#include "tests/outline/grid/GridTestSupport.h"

using namespace ideora::test;

namespace {

TK_COLOR Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return TK_COLOR::FromARGB(0, r, g, b, TKColorRGB);
}

// One expected attribute. The color field chooses what is compared: rgb when it is true, otherwise
// tag and number; the other half is filler.
struct DefaultRow {
  int32_t id;
  bool color;
  TK_COLOR rgb;
  SXVariantType tag;
  double number;
};

TEST(GridKernel, FreshDefaultStyleHoldsTheTwentyAttributes) {
  auto kernel = MakeKernel();
  CSXGridControlDefaultStyle* style = kernel->GetStyleManager()->GetDefaultStyle();
  ASSERT_NE(style, nullptr);
  // Nineteen rows, for ids 1 to 20 without 13. That one holds a string and is checked on its own
  // below, so 19 + 1 gives the 20 that the count asks for.
  const DefaultRow table[] = {
      {1, true, Rgb(222, 222, 222), kSXVariantEmpty, 0},
      {2, true, Rgb(0, 0, 0), kSXVariantEmpty, 0},
      {3, false, {}, kSXVariantDouble, 1.0},
      {4, false, {}, kSXVariantLong, 1},
      {5, true, Rgb(255, 255, 255), kSXVariantEmpty, 0},
      {6, true, Rgb(0, 0, 0), kSXVariantEmpty, 0},
      {7, false, {}, kSXVariantLong, 1},
      {8, true, Rgb(0, 0, 0), kSXVariantEmpty, 0},
      {9, true, Rgb(0, 0, 0), kSXVariantEmpty, 0},
      {10, false, {}, kSXVariantLong, 1},
      {11, false, {}, kSXVariantDouble, 0.0},
      {12, false, {}, kSXVariantDouble, 1.57},
      {14, false, {}, kSXVariantLong, 8},
      {15, false, {}, kSXVariantLong, 0},
      {16, false, {}, kSXVariantLong, 3},
      {17, false, {}, kSXVariantLong, 0},
      {18, true, Rgb(0, 0, 0), kSXVariantEmpty, 0},
      {19, true, Rgb(255, 255, 255), kSXVariantEmpty, 0},
      {20, false, {}, kSXVariantLong, 0},
  };
  EXPECT_EQ(style->GetOwnAttribs().size(), 20u);
  for (const DefaultRow& row : table) {
    SCOPED_TRACE(row.id);
    ISXGridStyleAttrib* a = style->GetAttrib(row.id, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetAttribId(), row.id);
    if (row.color) {
      auto* c = dynamic_cast<CSXGridControlStyleAttribColor*>(a);
      ASSERT_NE(c, nullptr);
      EXPECT_TRUE(c->GetValue() == row.rgb);
    } else {
      auto* v = dynamic_cast<CSXGridControlStyleAttribVariant*>(a);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->GetValue().GetType(), row.tag);
      // Long values are read as doubles too: id 14 holds the long 8 and must give 8.0. The type
      // check above keeps a double from passing for a long.
      EXPECT_EQ(v->GetValue().GetDouble(), row.number);
    }
  }
  auto* face = dynamic_cast<CSXGridControlStyleAttribVariant*>(style->GetAttrib(13, true));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetValue().GetType(), kSXVariantString);
  EXPECT_EQ(face->GetValue().GetString(), u"Arial");
}

TEST(GridKernel, SetUpHoldsGridRootObjectsAndCannotBeUndone) {
  auto kernel = MakeKernel();
  ASSERT_NE(kernel->Grid(), nullptr);
  EXPECT_NE(kernel->Grid()->GetHeaderRow(), nullptr);
  EXPECT_NE(kernel->GetStyleManager()->GetCurrentStyle(), nullptr);
  EXPECT_FALSE(kernel->GetUndoManager()->CanUndo());
  EXPECT_FALSE(kernel->IsUndoManagerShared());
  // A second registration changes nothing.
  EXPECT_FALSE(kernel->RegisterGridControl());
}

TEST(GridKernel, SharedUndoManagerOutlivesTheKernel) {
  // Declared outside the block so that it is destroyed after the kernel that uses it.
  CSXStateUndoManager shared;
  {
    auto kernel = MakeKernel(&shared);
    EXPECT_TRUE(kernel->IsUndoManagerShared());
    EXPECT_EQ(kernel->GetUndoManager(), &shared);
    kernel->Grid()->AddColumn(50, u"A");
  }
  // Still usable: the kernel did not delete it.
  shared.ClearHistory();
  EXPECT_EQ(shared.GetRegisteredCount(), 0u);
}

TEST(GridKernel, ClassRecordsAnswerKindTestsAndCasts) {
  auto kernel = MakeKernel();
  auto* store = kernel->GetObjectManager();
  auto* point = SXGridCreate<CSXGridControlStyleAttribPoint>(store);
  ASSERT_NE(point, nullptr);
  // Kind tests must hold along the base chain up to the root record, and fail for a class outside
  // that chain.
  EXPECT_TRUE(point->IsKindOf(&CSXGridControlStyleAttribPoint::classID));
  EXPECT_TRUE(point->IsKindOf(&CSXGridControlStyleAttrib::classID));
  EXPECT_TRUE(point->IsKindOf(&CSXGridControlObject::classID));
  EXPECT_TRUE(point->IsKindOf(&SXObjectRTTIObjectRecord()));
  EXPECT_FALSE(point->IsKindOf(&CSXGridControlStyle::classID));
  EXPECT_STREQ(CSXGridControlStyleAttribPoint::classID.GetName(), "CSXGridControlStyleAttribPoint");
  // Compared by address: a lookup by name must find the class's own record, not an equal one.
  EXPECT_EQ(FindClassID("CSXGridControlHeaderRow"), &CSXGridControlHeaderRow::classID);

  CSXGridControlHeaderManager* header = kernel->Grid();
  auto* container = SXCastTo<CSXGridControlRowContainer>(header);
  // The static_cast supplies the expected address, which may differ from the object's start if the
  // base lies further in. A cast to an unrelated class must give null.
  EXPECT_EQ(container, static_cast<CSXGridControlRowContainer*>(header));
  EXPECT_EQ(SXCastTo<CSXGridControlStyle>(header), nullptr);
}

TEST(GridKernel, DefaultStyleIsCreatedOncePerKernel) {
  auto kernel = MakeKernel();
  auto* store = kernel->GetObjectManager();
  // A creation call for this class must hand back the style made at set-up, however often it is
  // repeated.
  auto* first = SXGridCreate<CSXGridControlDefaultStyle>(store);
  EXPECT_EQ(first, kernel->GetStyleManager()->GetDefaultStyle());
  EXPECT_EQ(SXGridCreate<CSXGridControlDefaultStyle>(store), first);
}

}  // namespace
