// The drawing kernel, its context and the class records of its objects.
#include "drawing/kernel/CSXDrawKernel.h"

#include <gtest/gtest.h>

#include "tests/drawing/DrawingTestSupport.h"

using namespace ideora::test;

namespace {

// Adds nothing to its base except a class record of its own, so a test can tell from GetClassID
// which of the two classes the kernel built.
class CTestDrawManager : public CSXDDrawManager {
  SX_DECLARE_RTTI(CTestDrawManager)

 public:
  using CSXDDrawManager::CSXDDrawManager;
};
SX_IMPLEMENT_RTTI(CTestDrawManager, CSXDDrawManager)

class CTestKernel : public CSXDrawKernel {
 public:
  // Puts the derived class in the place of the stock draw manager. The record and the creating
  // function must name the same class, since the object is later asked for its record. The test
  // calls InitializeKernel on the finished object, where virtual calls reach this override.
  bool RegisterDrawManagerFactory() override {
    return GetObjectManager()->RegisterManager(&CTestDrawManager::classID,
                                               &SXDCreate<CTestDrawManager>);
  }
};

TEST(DrawKernelTest, InitialisationGivesOneCurrentLayerAndTheDefaultStyle) {
  CSXDrawKernel kernel;
  kernel.InitializeKernel();
  CSXDDrawManager* dm = kernel.GetDrawManager();
  ASSERT_NE(dm, nullptr);
  ASSERT_EQ(dm->GetLayerCount(), 1);
  EXPECT_EQ(dm->GetCurrentLayer(), dm->GetLayerAt(0));
  EXPECT_EQ(kernel.GetObjectManager()->GetWriteVersion(), 2);
  // Initialisation closes whatever command it opened, so a caller's first edit starts a command of
  // its own.
  EXPECT_FALSE(kernel.GetUndoManager()->IsInCommand());

  CSXDStyle* style = kernel.GetStyleManager()->GetDefaultStyle();
  ASSERT_NE(style, nullptr);
  std::vector<int32_t> ids;
  style->GetAttribIds(ids);
  std::vector<int32_t> expected;
  // The vectors are compared element by element, so this asks for the ids 1 to 22 without gaps,
  // without extras and in ascending order.
  for (int32_t id = 1; id <= 22; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);

  // One expected attribute of the default style. Which fields count depends on the record: colour
  // rows use only argb, their tag and number being fillers, while variant rows use only tag and
  // number.
  struct Row {
    int32_t id;
    const ClassID* record;
    SXVariantType tag;
    double number;
    uint32_t argb;
  };
  const Row rows[] = {
      {1, &CSXDStyleAttribColor::classID, kSXVariantEmpty, 0, 0xFF000000u},
      {2, &CSXDStyleAttribColor::classID, kSXVariantEmpty, 0, 0xFF000000u},
      {3, &CSXDStyleAttribVariant::classID, kSXVariantDouble, 1.0, 0},
      {4, &CSXDStyleAttribVariant::classID, kSXVariantLong, 1, 0},
      {5, &CSXDStyleAttribColor::classID, kSXVariantEmpty, 0, 0xFF000000u},
      {6, &CSXDStyleAttribColor::classID, kSXVariantEmpty, 0, 0xFFFFFFFFu},
      {7, &CSXDStyleAttribVariant::classID, kSXVariantLong, 1, 0},
      {8, &CSXDStyleAttribColor::classID, kSXVariantEmpty, 0, 0xFF000000u},
      {9, &CSXDStyleAttribColor::classID, kSXVariantEmpty, 0, 0xFF000000u},
      {10, &CSXDStyleAttribVariant::classID, kSXVariantLong, 1, 0},
      {11, &CSXDStyleAttribVariant::classID, kSXVariantEmpty, 0, 0},
      {12, &CSXDStyleAttribVariant::classID, kSXVariantDouble, 1.57, 0},
      {13, &CSXDStyleAttribVariant::classID, kSXVariantString, 0, 0},
      {14, &CSXDStyleAttribVariant::classID, kSXVariantLong, 8, 0},
      {15, &CSXDStyleAttribVariant::classID, kSXVariantEmpty, 0, 0},
      {16, &CSXDStyleAttribVariant::classID, kSXVariantLong, 3, 0},
      {17, &CSXDStyleAttribVariant::classID, kSXVariantEmpty, 0, 0},
      {18, &CSXDStyleAttribColor::classID, kSXVariantEmpty, 0, 0xFF000000u},
      {19, &CSXDStyleAttribColor::classID, kSXVariantEmpty, 0, 0xFFFFFFFFu},
      {20, &CSXDStyleAttribVariant::classID, kSXVariantEmpty, 0, 0},
      {21, &CSXDStyleAttribVariant::classID, kSXVariantEmpty, 0, 0},
      {22, &CSXDStyleAttribVariant::classID, kSXVariantEmpty, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    CSXDStyleAttrib* a = style->GetOwnAttrib(row.id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetClassID(), row.record);
    EXPECT_EQ(a->GetAttribId(), row.id);
    EXPECT_EQ(a->GetParent(), style);
    if (auto* c = dynamic_cast<CSXDStyleAttribColor*>(a)) {
      // The packed value is taken apart byte by byte, alpha on top: 0xFF000000 gives alpha 255
      // with red, green and blue 0, which is opaque black, and 0xFFFFFFFF gives opaque white.
      EXPECT_EQ(c->GetColor(), TK_COLOR::FromARGB(row.argb >> 24, (row.argb >> 16) & 0xFF,
                                                  (row.argb >> 8) & 0xFF, row.argb & 0xFF));
      EXPECT_EQ(c->GetColor().kind, TKColorARGB);
    } else {
      const CSXVariant& v = dynamic_cast<CSXDStyleAttribVariant*>(a)->GetValue();
      EXPECT_EQ(v.GetType(), row.tag);
      // This runs for the empty and string variants too, whose rows hold 0: a variant without a
      // number has to read as 0.0 here, "Arial" in row 13 included.
      EXPECT_EQ(v.GetDouble(), row.number);
    }
  }
  // A row has no field for text, so the one string value is checked apart from the table.
  EXPECT_EQ(dynamic_cast<CSXDStyleAttribVariant*>(style->GetOwnAttrib(13))->GetValue().GetString(),
            u"Arial");
}

TEST(DrawKernelTest, AGivenUndoManagerIsSharedAndOutlivesTheKernel) {
  // Declared outside the inner block so that it is destroyed after the kernel, which only borrows
  // it. The history then still holds the kernel's steps when the kernel is gone.
  CSXStateUndoManager undo;
  {
    CSXDrawKernel kernel(&undo);
    kernel.InitializeKernel();
    EXPECT_TRUE(kernel.HasExternalUndo());
    EXPECT_EQ(kernel.GetUndoManager(), &undo);
    // No edit has been made yet: the steps of the initialisation itself are what the given manager
    // can undo.
    EXPECT_TRUE(undo.CanUndo());
  }
  // The kernel's objects are gone, the undo manager is not: its history can still be cleared.
  undo.ClearHistory();
  EXPECT_FALSE(undo.CanUndo());
  CSXDrawKernel own;
  EXPECT_FALSE(own.HasExternalUndo());
  EXPECT_NE(own.GetUndoManager(), nullptr);
}

TEST(DrawKernelTest, ADerivedDrawManagerIsFoundAsTheDrawManager) {
  CTestKernel kernel;
  kernel.InitializeKernel();
  CSXDDrawManager* dm = kernel.GetDrawManager();
  ASSERT_NE(dm, nullptr);
  // The lookup is asked for the draw manager in general, yet the object answers with the record of
  // its exact class, which proves that the registered factory was used.
  EXPECT_EQ(dm->GetClassID(), &CTestDrawManager::classID);
  EXPECT_EQ(dm->GetLayerCount(), 1);
}

TEST(DrawKernelTest, CreationByClassRecord) {
  DrawKernelFixture f;
  CSXObjectManager_RTTIObject& om = f.objects();
  f.Step([&] {
    CSXObjectT<SXDClassID>* connector = om.CreateObject(&CSXDConnector::classID);
    EXPECT_NE(SXDCast<CSXDConnector>(connector), nullptr);
    // The record of the general drawing class creates nothing, while the connector derived from it
    // can be made.
    EXPECT_EQ(om.CreateObject(&CSXDDrawing::classID), nullptr);
    // The default and current styles are single instances.
    EXPECT_EQ(om.CreateObject(&CSXDDefaultStyle::classID), f.styles().GetDefaultStyle());
    EXPECT_EQ(om.CreateObject(&CSXDCurrentStyle::classID), f.styles().GetCurrentStyle());
    EXPECT_EQ(f.dm->CreateDrawing(&CSXDLayer::classID), nullptr);
  });
  // The layer made by the failed CreateDrawing does not stay with the page.
  EXPECT_EQ(f.dm->GetLayerCount(), 1);
}

TEST(DrawKernelTest, CastsAnswerTheLineOfEachClass) {
  DrawKernelFixture f;
  CSXDConnector* d = f.NewDrawing(0, 0, 10, 10);
  // The casts below start from this part of the object. The expected pointers come from
  // static_cast, which the compiler adjusts for each base, so equality means that the run-time
  // cast finds the right address and not merely the right class.
  auto* rtti = static_cast<RTTIObject*>(static_cast<CSXDObject*>(d));
  EXPECT_EQ(SXCastTo<CSXDConnector>(rtti), d);
  EXPECT_EQ(SXCastTo<CSXDDrawing>(rtti), static_cast<CSXDDrawing*>(d));
  EXPECT_EQ(SXCastTo<CSXDActiveZone>(rtti), static_cast<CSXDActiveZone*>(d));
  EXPECT_EQ(SXCastTo<CSXDObject>(rtti), static_cast<CSXDObject*>(d));
  // The storage record answers the storage part, not the object.
  EXPECT_EQ(SXCastTo<CSXDDrawingStorage>(rtti), static_cast<CSXDDrawingStorage*>(d));
  // Both sides go through void* on purpose. Compared as typed pointers, d would be converted to
  // its storage base first and the two would be equal, as in the check above.
  EXPECT_NE(static_cast<void*>(SXCastTo<CSXDDrawingStorage>(rtti)), static_cast<void*>(d));
  EXPECT_EQ(SXCastTo<CSXDLayer>(rtti), nullptr);
  EXPECT_TRUE(d->IsKindOf(&kSXObjectRTTIObjectRecord));

  auto* dmRtti = static_cast<RTTIObject*>(static_cast<CSXView*>(f.dm));
  EXPECT_EQ(SXCastTo<CSXDDrawManager>(dmRtti), f.dm);
  EXPECT_EQ(SXCastTo<CSXView>(dmRtti), static_cast<CSXView*>(f.dm));
  EXPECT_EQ(SXCastTo<CSXDManager>(dmRtti), static_cast<CSXDManager*>(f.dm));
  EXPECT_EQ(SXCastTo<CSXDDrawingStorage>(dmRtti), static_cast<CSXDDrawingStorage*>(f.dm));
  // File-format names, misspellings included, are the class names.
  EXPECT_STREQ(CSXDHLActiveZone::classID.GetName(), "CSXDHLActiveZone");
  EXPECT_EQ(FindClassID("CSXDStyleAttribVariant"), &CSXDStyleAttribVariant::classID);
}

// The kernel's typed cast answers what the class records answer, for every pair of object and
// class: the classes under the object store's base, the mix-in parts beside it, and none.
template <class... Targets>
void ExpectKernelCastsAsRecords(CSXObjectT<SXDClassID>* object) {
  // A cross cast from the store's base to the RTTIObject part. It gives null for a null object,
  // and the expected result of each cast is then null as well.
  auto* rtti = dynamic_cast<RTTIObject*>(object);
  (
      [&] {
        // The fold over the comma operator calls this lambda once for each class in Targets, in
        // order. The trace lasts for one call and names the class that disagrees.
        SCOPED_TRACE(Targets::classID.GetName());
        void* expected = rtti ? static_cast<void*>(SXCastTo<Targets>(rtti)) : nullptr;
        // Raw addresses are compared, so a cast that finds the class but returns the wrong base
        // part fails too.
        EXPECT_EQ(static_cast<void*>(SXDCast<Targets>(object)), expected);
      }(),
      ...);
}

TEST(DrawKernelTest, TheKernelCastAgreesWithTheClassRecords) {
  DrawKernelFixture f;
  CSXObjectManager_RTTIObject& om = f.objects();
  // The list opens with null, so the cast of no object is checked against every class as well.
  std::vector<CSXObjectT<SXDClassID>*> objects{nullptr, f.NewDrawing(0, 0, 10, 10), f.dm,
                                               f.dm->GetCurrentLayer(),
                                               f.styles().GetDefaultStyle()};
  f.Step([&] {
    for (SXDClassID record : {&CSXDTextDrawing::classID, &CSXDActiveZone::classID,
                              &CSXDRBActiveZone::classID, &CSXDHLActiveZone::classID})
      objects.push_back(om.CreateObject(record));
  });
  for (CSXObjectT<SXDClassID>* object : objects) {
    SCOPED_TRACE(object ? object->GetClassID()->GetName() : "none");
    ExpectKernelCastsAsRecords<CSXDObject, CSXDActiveZone, CSXDRBActiveZone, CSXDHLActiveZone,
                               CSXDDrawing, CSXDConnector, CSXDTextDrawing, CSXDLayer, CSXDManager,
                               CSXDDrawManager, CSXDStyle, CSXDDefaultStyle, CSXDDrawingStorage,
                               CSXListener, CSXView, RTTIObject>(object);
  }
}

TEST(DrawKernelTest, ReferencesAndTheParentOfDeletedObjects) {
  DrawKernelFixture f;
  CSXDConnector* parent = f.NewDrawing(0, 0, 10, 10);
  CSXDConnector* child = f.NewDrawing(0, 0, 5, 5);
  f.Step([&] { parent->Add(child); });
  EXPECT_EQ(child->GetParent(), parent);
  f.Step([&] { child->Delete(); });
  EXPECT_FALSE(child->IsAlive());
  // The child's pointer can still be used, as the undo history keeps the deleted object, but the
  // link to its parent is no longer reported.
  EXPECT_EQ(child->GetParent(), nullptr);
  EXPECT_EQ(child->GetParentId(), -1);
  // A reference to a dead object is stored as -1.
  SXDRef<CSXDDrawing> ref(child);
  const auto bytes = StoreBytes([&](CSXArch& ar) { f.objects().WriteObjectRef(ar, ref); });
  // As a 32-bit integer, -1 has all bits set, so the four bytes are 0xFF whatever the byte order.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  SXDRef<CSXDDrawing> none;
  EXPECT_EQ(none.GetID(), -1);
  EXPECT_EQ(none.Get(), nullptr);
}

// A drawing is a store object and an RTTIObject at once; both parts answer with one liveness
// record, whichever is watched first, so that references to it find it and end with it through
// delete, undo, redo and the end of the history.
TEST(DrawKernelTest, TheObjectAndItsRTTIObjectPartShareOneLife) {
  for (const bool rttiFirst : {true, false}) {
    SCOPED_TRACE(rttiFirst ? "watched as an RTTIObject first" : "referenced first");
    DrawKernelFixture f;
    CSXDConnector* d = f.NewDrawing(0, 0, 10, 10);
    // Saved now because the drawing itself is destroyed at the end of the test, where the id is
    // still needed.
    const int32_t id = d->GetId();
    CSXAliveWatch rtti;
    SXDRef<CSXDConnector> ref;
    if (rttiFirst) rtti = d->RTTIObject::WatchAlive();
    ref.Set(d);
    if (!rttiFirst) rtti = d->RTTIObject::WatchAlive();
    const CSXAliveWatch named = d->CSXObjectT<SXDClassID>::WatchAlive();
    EXPECT_TRUE(rtti.SameLife(named));
    // The watch was taken through one part or the other, but its owner is the store object in both
    // rounds.
    EXPECT_EQ(named.GetOwner(), static_cast<CSXObjectT<SXDClassID>*>(d));
    EXPECT_EQ(ref.Get(), d);
    EXPECT_EQ(ref.GetID(), id);

    f.Step([&] { d->Delete(); });
    EXPECT_FALSE(d->IsAlive());
    EXPECT_TRUE(rtti.IsAlive());  // kept for undo
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_TRUE(d->IsAlive());
    // Undo revives the same object at the same address instead of building a new one, which is why
    // plain pointers and references to it hold again.
    EXPECT_EQ(f.objects().FindObject(id), d);
    EXPECT_EQ(ref.Get(), d);
    // The drawing must be deleted again before the history is cleared. Were it alive, the purge
    // would have no deleted object to let go and the watches would not end.
    ASSERT_TRUE(f.undo().Redo());
    EXPECT_FALSE(d->IsAlive());

    // The history lets the deleted drawing go: every watch ends, the reference keeps its id.
    f.undo().ClearHistory();
    EXPECT_FALSE(rtti.IsAlive());
    EXPECT_FALSE(named.IsAlive());
    // From here on d points to a destroyed object, so only the watches, the reference and the
    // saved id are used.
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(ref.GetID(), id);
    EXPECT_EQ(f.objects().FindObject(id), nullptr);
  }
}

}  // namespace
