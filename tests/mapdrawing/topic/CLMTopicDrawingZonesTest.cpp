/*
 * Checks the zones that hang on a topic drawing: the buttons above its box, the expand button, the
 * symbols, the drop areas and the side handles that set the wrap width. The tests build topics in
 * a TopicKernel, change them inside Step and compare zone origins, sizes and tags with worked
 * numbers. Click tests attach a listener to the page's event manager and compare what it recorded.
 * That listener is a local passed by pointer, so it is detached before the test ends, and only
 * EXPECT is used while it is attached: a failing ASSERT would return early and skip the detach.
 */
#include <gtest/gtest.h>

#include "drawing/states/CSXDDrawKernelEvents.h"
#include "drawing/zones/CSXDClickZones.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"

namespace {

using ideora::test::TopicKernel;

// An empty reference gives (-999, -999), an origin no test here expects, so a zone that was not
// made fails the comparison instead of being dereferenced.
SXPointD Origin(const SXDRef<CSXDActiveZone>& ref) {
  return ref.Get() ? ref->GetOrigin() : SXPointD{-999, -999};
}

// Keeps events in the order they arrive. A symbol click adds to all three lists, a button click to
// codes and topics, and other events to codes alone, so the same index need not mean the same
// event in two lists.
struct Clicks : CSXEventListenerT<CSXDDrawKernelEventEnum> {
  int OnEvent(Event& e) override {
    codes.push_back(e.GetID());
    if (e.GetID() == kSXDEventTopicIconClick) {
      auto& icon = static_cast<CSXDTopicIconClickEvent&>(e);
      icons.push_back(icon.icon);
      topics.push_back(icon.topic);
    } else if (e.GetID() >= kSXDEventTopicTaskInfoButtonClick &&
               e.GetID() <= kSXDEventTopicShowHideButtonClick) {
      // The id range is compared by value, so it relies on the four button ids being adjacent (7
      // to 10 in ButtonClicksPostTheirEvents). The reference cast throws std::bad_cast if an event
      // in the range is not a topic event.
      topics.push_back(dynamic_cast<CSXDDrawKernelEventTopicBase&>(e).topic);
    }
    return 0;
  }
  std::vector<int32_t> codes;
  std::vector<int32_t> icons;
  std::vector<ISXDDrawing*> topics;
};

TEST(CLMTopicDrawingZones, ButtonsSitInARowAboveTheBox) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 100, 30);
  k.Step([&] {
    t->ShowTaskNoteButton(true);
    t->ShowHyperlinkButton(true);
    t->ShowTaskInfoButton(true);
    t->ShowExpandButton(true);
  });
  const CLMTopicDrawingProp* f = t->TopicFields();
  // The row runs leftwards from 5 inside the right edge: 100 - 5 - 16 = 79, then 15 less for each
  // further button, so neighbours 16 wide overlap by 1. At y -16 their lower edges touch the top
  // of the box.
  EXPECT_EQ(Origin(f->extras->taskNoteButton), (SXPointD{79, -16}));
  EXPECT_EQ(Origin(f->extras->hyperlinkButton), (SXPointD{64, -16}));
  EXPECT_EQ(Origin(f->extras->taskInfoButton), (SXPointD{49, -16}));
  EXPECT_EQ(f->extras->taskNoteButton->GetSize(), (SXPointD{16, 16}));
  for (const auto* ref :
       {&f->extras->taskNoteButton, &f->extras->hyperlinkButton, &f->extras->taskInfoButton}) {
    EXPECT_EQ((*ref)->GetTag(), CLMTopicDrawing::kLinkTag);
  }
  // Without a parent the expand button sits on the right, half way down.
  EXPECT_EQ(Origin(f->branch->expandButton), (SXPointD{100, 7}));

  // Resizing the box moves them along.
  k.Step([&] { t->CSXDDrawing::SetSize({200, 30}); });
  // The distance to the right edge is kept: 200 - 5 - 16 = 179.
  EXPECT_EQ(Origin(f->extras->taskNoteButton), (SXPointD{179, -16}));
}

// The parent stands at x 300. The topic at 500 has its button on its right edge, x 100; the one at
// 0 has it just outside its left edge, x -16. At the bottom the 16 high button is centred on the
// edge, 30 - 8 = 22; half way down is (30 - 16) / 2 = 7.
TEST(CLMTopicDrawingZones, ExpandButtonFacesAwayFromTheParent) {
  TopicKernel k;
  CLMTopicDrawing* parent = k.NewTopic(300, 0, 100, 30);
  CLMTopicDrawing* right = k.NewTopic(500, 100, 100, 30);
  CLMTopicDrawing* left = k.NewTopic(0, 100, 100, 30);
  k.Link(parent, right);
  k.Link(parent, left);
  k.SetLong(left, kLMTopicShape, 2);
  k.Step([&] {
    right->ShowExpandButton(true);
    left->ShowExpandButton(true);
  });
  // Shape 1 (the default style) puts it at the bottom, other shapes half way down.
  EXPECT_EQ(Origin(right->TopicFields()->branch->expandButton), (SXPointD{100, 22}));
  EXPECT_EQ(Origin(left->TopicFields()->branch->expandButton), (SXPointD{-16, 7}));
}

// A page brought up to date shows a topic's expand button as it learns the topic has sub-topics,
// before the topic hangs on its own parent and before their lines hang: laid then, it stands as
// for a topic without a parent. The first line hung on it lays the button where it faces.
TEST(CLMTopicDrawingZones, ExpandButtonShownBeforeTheLinesHangFacesAwayFromTheParent) {
  const struct {
    const char* name;
    double x;  // of the topic with the button, its parent at 300
    // No shape is set in either case, so the default one puts y at 22 and only the side differs.
    SXPointD expected;
  } cases[] = {
      {"left of its parent", 0, {-16, 22}},
      {"right of its parent", 500, {100, 22}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TopicKernel k;
    CLMTopicDrawing* parent = k.NewTopic(300, 0, 100, 30);
    CLMTopicDrawing* topic = k.NewTopic(c.x, 100, 100, 30);
    // Lies beyond the topic as seen from the parent, so facing the sub-topic and facing away from
    // the parent are the same side.
    CLMTopicDrawing* sub = k.NewTopic(c.x < 300 ? -200 : 700, 200, 100, 30);
    k.Step([&] { topic->ShowExpandButton(true); });
    k.Link(parent, topic);
    k.Link(topic, sub);
    EXPECT_EQ(Origin(topic->TopicFields()->branch->expandButton), c.expected);
  }
}

TEST(CLMTopicDrawingZones, SymbolZonesFollowTheSymbolList) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 200, 60);
  k.Step([&] {
    CLMTopicDrawingProp* f = t->MutableTopicFields();
    // The zones are placed from these two fields: the symbol at index i stands 22 * i right of the
    // strip, 20 for a symbol and 2 for the gap, which gives x 20, 42 and 64.
    f->box = SXRectD(20, 20, 180, 40);
    f->symbolStripOffset = {0, 0};
    t->SetSymbolIds({4, 9, 12, 9});
    t->UpdateSymbolZones();
  });
  // A copy, so the ids walked here do not depend on later changes to the topic's own map.
  const auto zones = t->TopicFields()->extras->symbolZones;
  ASSERT_EQ(zones.size(), 3u);  // the repeated 9 gets one zone
  std::map<int32_t, CSXDActiveZone*> bySymbol;
  for (const auto& [zoneId, symbol] : zones) {
    bySymbol[symbol] = SXDCast<CSXDActiveZone>(k.kernel->GetObjectManager()->FindObject(zoneId));
    EXPECT_EQ(bySymbol[symbol]->GetTag(), CLMTopicDrawing::kSymbolTag);
    EXPECT_TRUE(t->IsShownSymbolZone(bySymbol[symbol]));
  }
  // The third symbol (index 2) lies 44 right of the strip; the repeated one at its first place.
  EXPECT_EQ(bySymbol[12]->GetOrigin(), (SXPointD{64, 20}));
  EXPECT_EQ(bySymbol[9]->GetOrigin(), (SXPointD{42, 20}));
  EXPECT_EQ(bySymbol[4]->GetSize(), (SXPointD{20, 20}));

  Clicks clicks;
  k.dm->GetEventManager().AttachListener(&clicks);
  t->OnZoneClick(bySymbol[9]);
  t->OnZoneClick(bySymbol[12]);
  // The event carries the place in the symbol list, not the symbol: 9 is first found at index 1,
  // 12 at index 2.
  EXPECT_EQ(clicks.icons, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(clicks.topics[0], static_cast<ISXDDrawing*>(t));

  // A removed symbol's zone stays, hidden, and comes back for the same symbol.
  CSXDActiveZone* nine = bySymbol[9];
  k.Step([&] {
    t->SetSymbolIds({4, 12});
    t->UpdateSymbolZones();
  });
  EXPECT_FALSE(nine->IsActive());
  EXPECT_FALSE(t->IsShownSymbolZone(nine));
  // With 9 gone, 12 moves up to index 1: 20 + 22 = 42.
  EXPECT_EQ(bySymbol[12]->GetOrigin(), (SXPointD{42, 20}));
  t->OnZoneClick(nine);  // its symbol is gone: nothing is reported
  EXPECT_EQ(clicks.icons.size(), 2u);
  k.Step([&] {
    t->SetSymbolIds({9});
    t->UpdateSymbolZones();
  });
  EXPECT_TRUE(nine->IsActive());
  // The zones of 4 and 12 are kept as well, though neither symbol is in the list now.
  EXPECT_EQ(t->TopicFields()->extras->symbolZones.size(), 3u);
  k.dm->GetEventManager().DetachListener(&clicks);
}

TEST(CLMTopicDrawingZones, ButtonClicksPostTheirEvents) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 100, 30);
  k.Step([&] {
    t->ShowTaskNoteButton(true);
    t->ShowHyperlinkButton(true);
    t->ShowTaskInfoButton(true);
    t->ShowExpandButton(true);
  });
  Clicks clicks;
  k.dm->GetEventManager().AttachListener(&clicks);
  const CLMTopicDrawingProp* f = t->TopicFields();
  t->OnZoneClick(f->extras->hyperlinkButton.Get());
  t->OnZoneClick(f->extras->taskNoteButton.Get());
  t->OnZoneClick(f->extras->taskInfoButton.Get());
  t->OnZoneClick(f->branch->expandButton.Get());
  t->OnZoneClick(nullptr);
  // Ids in the order of the clicks: hyperlink 9, task note 8, task info 7, expand 10. The null
  // zone adds none.
  EXPECT_EQ(clicks.codes, (std::vector<int32_t>{9, 8, 7, 10}));
  for (ISXDDrawing* d : clicks.topics) EXPECT_EQ(d, static_cast<ISXDDrawing*>(t));
  k.dm->GetEventManager().DetachListener(&clicks);
}

TEST(CLMTopicDrawingZones, DropAreasOfTheBox) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(10, 10, 100, 50);
  const struct {
    // In the topic's own coordinates: (0, 0) hits the box although the topic stands at (10, 10).
    SXPointD point;
    // 0 is outside. The cases fit a border, area 1, of a tenth of each side (10 wide, 5 high)
    // around an inner part split in thirds: 2 left, 3 right, and the middle halved into 4 above
    // and 5 below. The left third ends at 10 + 80 / 3 = 36.67, so x 36.7 is already in the middle.
    int32_t area;
  } cases[] = {{{5, 25}, 1},  {{15, 25}, 2},  {{85, 25}, 3},  {{50, 10}, 4},
               {{50, 40}, 5}, {{150, 25}, 0}, {{-1, 25}, 0},  {{0, 0}, 1},
               {{10, 5}, 2},  {{100, 50}, 1}, {{50, 4.9}, 1}, {{36.7, 25}, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(t->HitTestDropArea(c.point), c.area) << c.point.x << ", " << c.point.y;
  }
}

TEST(CLMTopicDrawingZones, SideHandlesChangeTheWrapWidth) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 100, 50);
  // Without a text zone the handles do nothing.
  k.Step([&] { t->ResizeRight(50, false); });
  EXPECT_EQ(t->GetTextWidth(), 227.0);
  k.Step([&] {
    t->MutableTopicFields()->textSize = {120, 20};
    t->ShowZone(CLMTopicDrawing::kZoneText, true, true);
  });
  ASSERT_EQ(t->TopicFields()->textZone->GetSize().x, 120);
  // The drag is added to the zone's width, not to the wrap width of 227 held until now: 120 + 30 =
  // 150.
  k.Step([&] { t->ResizeRight(30, false); });
  EXPECT_EQ(t->GetTextWidth(), 150);
  k.Step([&] {
    // Brings the zone back to 120 so the left handle starts from a known width. A positive drag
    // there narrows the text: 120 - 30 = 90.
    t->MutableTopicFields()->textSize = {120, 20};
    t->LayoutZone(t->TopicFields()->textZone.Get());
    t->ResizeLeft(30, false);
  });
  EXPECT_EQ(t->GetTextWidth(), 90);
  // A drag past zero stops at the least width, 30.
  k.Step([&] { t->ResizeRight(-500, false); });
  EXPECT_EQ(t->GetTextWidth(), 30);
  // The fraction is cut off, not rounded, and the least width of 30 holds here too.
  k.Step([&] { t->SetTextWidthWhole(141.7); });
  EXPECT_EQ(t->GetTextWidth(), 141);
  k.Step([&] { t->SetTextWidthWhole(12); });
  EXPECT_EQ(t->GetTextWidth(), 30);
}

}  // namespace

namespace {

// A click on the button itself reaches the topic through the zone.
TEST(CLMTopicDrawingZones, ZonesAreTriggersAndAnEditTextZone) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 100, 30);
  k.Step([&] {
    t->ShowExpandButton(true);
    t->SetExpanded(true);
    t->ShowZone(CLMTopicDrawing::kZoneText, true, true);
  });
  const CLMTopicDrawingProp* f = t->TopicFields();
  auto* expand = SXDCast<CSXDTriggerActiveZone>(f->branch->expandButton.Get());
  ASSERT_NE(expand, nullptr);
  EXPECT_TRUE(expand->IsOn());
  ASSERT_NE(SXDCast<CSXDEditTextActiveZone>(f->textZone.Get()), nullptr);
  k.Step([&] { t->SetExpanded(false); });
  EXPECT_FALSE(expand->IsOn());
  EXPECT_EQ(expand->GetTag(), CLMTopicDrawing::kCollapsedTag);

  Clicks clicks;
  k.dm->GetEventManager().AttachListener(&clicks);
  // Goes in through the zone rather than through OnZoneClick on the topic, and must still post the
  // event exactly once.
  k.Step([&] { expand->OnClick(expand->GetPosition()); });
  EXPECT_EQ(clicks.codes, (std::vector<int32_t>{10}));
  k.dm->GetEventManager().DetachListener(&clicks);

  // Only the text zone has an editor; dragging a side handle previews the topic alone.
  EXPECT_EQ(t->GetInplaceEditor(expand), nullptr);
  EXPECT_FALSE(t->HandlesZoneAlone(expand));
  EXPECT_TRUE(t->HandlesZoneAlone(t->FindZoneByClass(&CSXDHRActiveZone::classID)));
}

TEST(CLMTopicDrawingZones, AClickOnTheExpandButtonFlipsTheStateTheMapIsTold) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 100, 30);
  k.Step([&] {
    t->ShowExpandButton(true);
    t->SetExpanded(true);
  });
  auto* expand = SXDCast<CSXDTriggerActiveZone>(t->TopicFields()->branch->expandButton.Get());
  ASSERT_NE(expand, nullptr);
  // What the map reads when the click reaches it.
  struct Seen : CSXEventListenerT<CSXDDrawKernelEventEnum> {
    // Reads the state while the event is being delivered, since a check after the click could not
    // tell whether the flip came before or after it.
    int OnEvent(Event& e) override {
      if (e.GetID() == kSXDEventTopicShowHideButtonClick) states.push_back(topic->IsExpanded());
      return 0;
    }
    // Must be set before the listener is attached, because OnEvent dereferences it.
    CLMTopicDrawing* topic = nullptr;
    std::vector<bool> states;
  } seen;
  seen.topic = t;
  k.dm->GetEventManager().AttachListener(&seen);
  k.Step([&] { expand->OnClick(expand->GetPosition()); });
  EXPECT_FALSE(t->IsExpanded());
  EXPECT_EQ(expand->GetTag(), CLMTopicDrawing::kCollapsedTag);
  k.Step([&] { expand->OnClick(expand->GetPosition()); });
  EXPECT_TRUE(t->IsExpanded());
  EXPECT_EQ(expand->GetTag(), CLMTopicDrawing::kExpandedTag);
  // The first click finds the topic expanded, so false shows that the flip precedes the event; the
  // other order would give true, false.
  EXPECT_EQ(seen.states, (std::vector<bool>{false, true}));
  k.dm->GetEventManager().DetachListener(&seen);
}

}  // namespace
