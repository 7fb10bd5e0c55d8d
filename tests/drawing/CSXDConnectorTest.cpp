// Connectors and text drawings.
#include "drawing/drawings/CSXDConnector.h"

#include <gtest/gtest.h>

#include "drawing/drawings/CSXDTextDrawing.h"
#include "tests/drawing/DrawingTestSupport.h"

using namespace ideora::test;

namespace {

struct ConnectorFixture : DrawKernelFixture {
  // Asks the end itself whether the connector is among its listeners, so a subscription can be
  // checked apart from the stored reference.
  bool Hears(CSXDDrawing* end, CSXDObject* who) { return end->HasListener(who->AsListener()); }
};

TEST(ConnectorTest, EndsAreFollowedByTheSubscriptions) {
  ConnectorFixture f;
  // The ends are connectors too: NewDrawing hands out connectors, which serve as plain drawings in
  // these tests.
  CSXDConnector* a = f.NewDrawing(0, 0, 10, 10);
  CSXDConnector* b = f.NewDrawing(50, 0, 10, 10);
  CSXDConnector* c = f.NewDrawing(0, 0, 1, 1);
  f.Step([&] { c->SetEnds(a, b); });
  EXPECT_EQ(c->GetSource(), a);
  EXPECT_EQ(c->GetDestination(), b);
  EXPECT_TRUE(f.Hears(a, c));
  // Setting the same source again must not lose the subscription, as letting go of the old end
  // after joining the new one would.
  f.Step([&] { c->SetSource(a); });
  EXPECT_TRUE(f.Hears(a, c));
  f.Step([&] { c->SetSource(nullptr); });
  EXPECT_FALSE(f.Hears(a, c));
  // Reads the stored state itself: a cleared end is kept as id -1.
  auto* state = static_cast<CSXDConnectorProp*>(c->GetCurrentState());
  EXPECT_EQ(state->source.GetID(), -1);

  // Undo puts the end back; a restored connector hears its ends again.
  f.undo().Undo();
  EXPECT_EQ(c->GetSource(), a);
  // Deleting the connector ends its subscription, but the object stays reachable through c, and
  // undo brings the same one back to life.
  f.Step([&] { c->Delete(); });
  EXPECT_FALSE(f.Hears(a, c));
  f.undo().Undo();
  EXPECT_TRUE(c->IsAlive());
  EXPECT_TRUE(f.Hears(a, c));
  EXPECT_TRUE(f.Hears(b, c));
}

// Undo and redo give the ends back exactly the listeners they had: an end the step took away
// hears the connector no more, one made in the step and undone leaves no listener behind, and
// the page stores the same bytes as before the step.
TEST(ConnectorTest, UndoAndRedoGiveTheEndsBackExactlyTheirListeners) {
  ConnectorFixture f;
  CSXDConnector* a = f.NewDrawing(0, 0, 10, 10);
  CSXDConnector* b = f.NewDrawing(50, 0, 10, 10);
  CSXDConnector* c = f.NewDrawing(90, 0, 10, 10);
  CSXDConnector* line = f.NewDrawing(0, 0, 1, 1);
  f.Step([&] { line->SetEnds(a, b); });
  // The stored bytes cover what the listener checks don't name: a leftover entry anywhere in the
  // stored page would make the comparison fail.
  const auto before = StoreKernel(*f.kernel);
  f.Step([&] { line->SetDestination(c); });
  const auto after = StoreKernel(*f.kernel);
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_TRUE(f.Hears(b, line));
  EXPECT_FALSE(f.Hears(c, line));
  EXPECT_EQ(StoreKernel(*f.kernel), before);
  ASSERT_TRUE(f.undo().Redo());
  EXPECT_FALSE(f.Hears(b, line));
  EXPECT_TRUE(f.Hears(c, line));
  EXPECT_EQ(StoreKernel(*f.kernel), after);
  // Back to the state of the first snapshot, so the next part can compare with it again.
  ASSERT_TRUE(f.undo().Undo());

  // A connector made in a step between two drawings: undone, neither end hears it.
  CSXDConnector* made = nullptr;
  f.Step([&] {
    made = SXDCast<CSXDConnector>(f.dm->CreateDrawing(&CSXDConnector::classID));
    made->SetEnds(a, c);
  });
  const auto withMade = StoreKernel(*f.kernel);
  ASSERT_TRUE(f.undo().Undo());
  // The pointer is still used after the undo of the step that made the connector; the redo below
  // must revive that same object for the checks to hold.
  EXPECT_FALSE(f.Hears(a, made));
  EXPECT_FALSE(f.Hears(c, made));
  EXPECT_EQ(StoreKernel(*f.kernel), before);
  ASSERT_TRUE(f.undo().Redo());
  EXPECT_TRUE(f.Hears(a, made));
  EXPECT_TRUE(f.Hears(c, made));
  EXPECT_EQ(StoreKernel(*f.kernel), withMade);
}

TEST(ConnectorTest, AssignFromKeepsIdentityAndSharesTheEnds) {
  ConnectorFixture f;
  CSXDConnector* a = f.NewDrawing(0, 0, 10, 10);
  CSXDConnector* b = f.NewDrawing(50, 0, 10, 10);
  CSXDConnector* other = f.NewDrawing(0, 0, 1, 1);
  CSXDConnector* c = f.NewDrawing(0, 0, 1, 1);
  f.Step([&] { other->SetEnds(a, b); });
  const int32_t id = c->GetId();
  // Takes over the ends of the other connector and subscribes to them itself, while its own id
  // stays and the other one keeps its subscription.
  f.Step([&] { c->AssignFrom(*other); });
  EXPECT_EQ(c->GetId(), id);
  EXPECT_EQ(c->GetSource(), a);
  EXPECT_TRUE(f.Hears(a, c));
  EXPECT_TRUE(f.Hears(a, other));
  EXPECT_TRUE(f.undo().CanUndo());
}

TEST(ConnectorTest, DeletingAnEndTellsTheConnector) {
  ConnectorFixture f;
  CSXDConnector* a = f.NewDrawing(0, 0, 10, 10);
  CSXDConnector* c = f.NewDrawing(0, 0, 1, 1);
  class Spy : public CSXListener {
   public:
    int deletes = 0;
    bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
      deletes += SXCastTo<CSXDInnerMessageDeleteDrawing>(n) ? 1 : 0;
      return false;
    }
  } spy;
  // One end may be null; the last argument comes back as the tag.
  f.Step([&] { c->Init(a, nullptr, 42); });
  a->AddListener(&spy);
  f.Step([&] { a->Delete(); });
  // The deletion is announced exactly once, and the connector outlives its end.
  EXPECT_EQ(spy.deletes, 1);
  EXPECT_TRUE(c->IsAlive());
  EXPECT_EQ(c->GetTag(), 42);
  // The deleted drawing can still be reached here, and the spy must leave it before going out of
  // scope.
  a->RemoveListener(&spy);
}

TEST(TextDrawingTest, TextLivesInTheChildAndIsUndone) {
  DrawKernelFixture f;
  CSXDConnector* d = f.NewDrawing(0, 0, 10, 10);
  EXPECT_EQ(d->GetText(), nullptr);
  EXPECT_EQ(d->SetText(nullptr), nullptr);
  f.Step([&] { d->SetText(u"Topic"); });
  // Setting a text on a drawing without one makes a text child, and the drawing's own text calls
  // read from that child.
  auto* text = SXDCast<CSXDTextDrawing>(d->FindChildByClass(&CSXDTextDrawing::classID));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(d->GetTextLength(), 5);
  // On the text drawing itself null means an empty text: length 0 and an empty string, unlike the
  // null of a drawing that never had a text.
  f.Step([&] { text->SetText(nullptr); });
  EXPECT_EQ(text->GetTextLength(), 0);
  EXPECT_EQ(SXString(text->GetText()), u"");
  // Takes back only the clearing, so the child remains and the drawing reads its text again.
  f.undo().Undo();
  EXPECT_EQ(SXString(d->GetText()), u"Topic");
  EXPECT_EQ(text->Clone(), nullptr);
}

TEST(TextDrawingTest, AnEmptyBoxIsPaintedOnlyWhenItsStyleAsks) {
  DrawKernelFixture f;
  CSXDConnector* owner = f.NewDrawing(10, 10, 50, 20);
  f.Step([&] { owner->SetText(u"x"); });
  auto* text = SXDCast<CSXDTextDrawing>(owner->FindChildByClass(&CSXDTextDrawing::classID));
  // With no area of its own the box has nothing to paint by default; the flag set below decides
  // whether it is painted all the same.
  f.Step([&] { text->SetSize({0, 0}); });
  CSXDStyle* style = nullptr;
  f.Step([&] { style = text->MakeOwnStyle(); });
  auto* flags = dynamic_cast<CSXDStyleAttribVariant*>(style->GetAttrib(SXDTextFlags, true, true));
  ASSERT_NE(flags, nullptr);
  const SXRectD region(0, 0, 100, 100);
  const SXRectD elsewhere(200, 200, 300, 300);
  f.Step([&] { flags->SetLong(0x10000); });
  EXPECT_TRUE(text->NeedsPaint(&region));
  // The flag doesn't override the region: an area away from the owner at (10, 10) still needs no
  // painting.
  EXPECT_FALSE(text->NeedsPaint(&elsewhere));
  f.Step([&] { flags->SetLong(0); });
  EXPECT_FALSE(text->NeedsPaint(&region));
  // The flag was cleared a step earlier and is set again here, so that only the missing text can
  // be the reason for not painting.
  f.Step([&] {
    flags->SetLong(0x10000);
    text->SetText(nullptr);
  });
  EXPECT_FALSE(text->NeedsPaint(&region));
}

}  // namespace
