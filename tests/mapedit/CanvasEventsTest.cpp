/*
 * Plays user gestures on a map page and checks the topics, relations, selection, menus, pixels and
 * undo steps they leave. Some tests send mouse notifications at page coordinates through the whole
 * input path. Others skip the mouse and post the kernel event that a gesture ends in, wrapped in
 * one undo command. The page starts with an empty undo history, so tests that first build topics
 * clear it again before they count steps. Positions come from the current drawings and content
 * bounds, so they are only good until the layout changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drawing/states/CSXDDrawKernelEvents.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "mapedit/canvas/CLMDStateStrategies.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/CanvasTestSupport.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"

namespace ideora::test {
namespace {

class CanvasEventsTest : public CanvasTest {
 protected:
  // One command around a posted event, as the drawing kernel's gestures post them.
  void Post(CSXDDrawKernelEvent* event) {
    // Everything the event's handler changes falls between begin and end and so becomes one undo
    // step. A command in which nothing changed adds no step, which the relation and quick symbol
    // tests depend on.
    m.Undo().BeginCommand(0);
    dm->PostEvent(event, true);
    m.Undo().EndCommand();
  }
  // Floating topics are siblings of the central topic under its parent, not its children. Returns
  // the first one, or null when the central topic is alone there.
  ILMBranchPos* Floating() {
    ILMBranchPos* root = central->GetParentBranchPos();
    for (ILMBranchPos* p : Children(root))
      if (!p->IsCentralTopic()) return p;
    return nullptr;
  }
  // In page coordinates, the kind Mouse and Hover take. The bounds are read at each call, so ask
  // again after anything that moves topics.
  SXPointD CentreOf(ILMBranchPos* p) {
    const SXRectD box = DrawingOf(p)->GetBounds();
    return box.CenterPoint();
  }
};

// The map grows by two main topics under a resting pointer, then the pointer jumps onto a topic
// (one move, as a window system reports a jump) and clicks: the topic under it is selected, the
// first click as much as the next, and nothing is left selected elsewhere.
TEST_F(CanvasEventsTest, AClickRightAfterThePointerJumpedSelectsTheTopicUnderIt) {
  // Taken before the topics exist, so the pointer's last known place belongs to the smaller map
  // when the map grows.
  const SXPointD rest = FreePoint();
  Hover(rest.x, rest.y);
  ILMBranchPos* left = m.AddFinishedTopic(central, u"Left");
  ILMBranchPos* right = m.AddFinishedTopic(central, u"Right");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  // The new topics changed the content bounds. Scrolling again changes how page points map to
  // window points, which is why the clicks are computed after it.
  ShowAll();
  // Each target differs from the one before it, so every pass is a real jump. The right topic
  // comes first and last, to cover both a first and a later click.
  for (ILMBranchPos* target : {right, central, left, right}) {
    const SXPointD at = CentreOf(target);
    // A single move on purpose: Hover would send two, and the second could hide a stale idea of
    // what lies under the pointer.
    Mouse(CSXNotificationMouse::kMove, at.x, at.y);
    Mouse(CSXNotificationMouse::kLButtonDown, at.x, at.y);
    Mouse(CSXNotificationMouse::kLButtonUp, at.x, at.y);
    const std::vector<CSXDDrawing*> selected = dm->GetSelection()->GetSelected();
    // Must stop here on failure, because front() on an empty selection is undefined.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front(), static_cast<CSXDDrawing*>(DrawingOf(target)));
  }
}

TEST_F(CanvasEventsTest, DoubleClickOnFreeSpaceAddsOneMainTopicThere) {
  const SXPointD p = FreePoint();
  const size_t before = Children(central).size();
  DoubleClick(p.x, p.y);
  ASSERT_EQ(Children(central).size(), before + 1);
  // A new child is appended, so the last one is the topic just made.
  ILMBranchPos* made = Children(central).back();
  EXPECT_EQ(made->GetPosition().x, p.x);
  EXPECT_EQ(made->GetPosition().y, p.y);
  // The topic must hang on the central topic; a floating one would be a sibling of it.
  EXPECT_EQ(Floating(), nullptr);
  ASSERT_NE(DrawingOf(made), nullptr);
  EXPECT_TRUE(DrawingOf(made)->IsSelected());
  // The double click also contains an ordinary press and release, which must not add a step of its
  // own.
  EXPECT_EQ(UndoSteps(), 1);
  m.Undo().Undo();
  EXPECT_EQ(Children(central).size(), before);
}

TEST_F(CanvasEventsTest, WhileBrainstormingADoubleClickOnFreeSpaceAddsTheTypedIdea) {
  c->PrepareBrainstorm();
  const SXPointD p = FreePoint();
  const size_t before = Children(central).size();
  // Nothing typed yet: nothing is added.
  DoubleClick(p.x, p.y);
  EXPECT_EQ(Children(central).size(), before);
  EXPECT_EQ(Floating(), nullptr);
  c->SetBrainstormIdea(u"Hotel");
  // Read after the first double click, so the comparison below covers only the one that carries an
  // idea.
  const int32_t steps = UndoSteps();
  DoubleClick(p.x, p.y);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // The idea becomes a floating topic, so the central topic's child count stays the same.
  EXPECT_EQ(Children(central).size(), before);
  ILMBranchPos* idea = Floating();
  ASSERT_NE(idea, nullptr);
  // Searched rather than compared, so that anything stored around the typed text does not matter.
  EXPECT_NE(SXToUtf8(idea->GetBranch()->GetTask()->GetName()).find("Hotel"), std::string::npos);
  c->EndBrainstorm();
  // Afterwards a double click adds a main topic again.
  DoubleClick(p.x, p.y);
  EXPECT_EQ(Children(central).size(), before + 1);
}

TEST_F(CanvasEventsTest, CtrlDoubleClickAddsAFloatingTopic) {
  const SXPointD p = FreePoint();
  const size_t before = Children(central).size();
  // The flags value 2 goes with all five notifications of the gesture, including the move.
  DoubleClick(p.x, p.y, 2);
  EXPECT_EQ(Children(central).size(), before);
  ILMBranchPos* floating = Floating();
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->GetPosition().x, p.x);
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(CanvasEventsTest, InFloatingModeTheClickPlacesTheTopicAndItsDoubleClickNothing) {
  const SXPointD p = FreePoint();
  const size_t before = Children(central).size();
  // The mode lasts for one placement. The first press and release place the topic and end the
  // mode, so the double press that follows meets a normal canvas and still must not add a second
  // topic.
  dm->SetFloatingTopicMode(true);
  DoubleClick(p.x, p.y);
  EXPECT_FALSE(dm->IsFloatingTopicMode());
  EXPECT_EQ(Children(central).size(), before);
  ILMBranchPos* root = central->GetParentBranchPos();
  ASSERT_EQ(Children(root).size(), 2u);  // the central topic and the one floating topic
  // One step for the whole gesture shows that its second half did nothing.
  EXPECT_EQ(UndoSteps(), 1);
  // The next double click is an ordinary one again.
  DoubleClick(p.x + 300, p.y);
  EXPECT_EQ(Children(central).size(), before + 1);
  EXPECT_EQ(Children(root).size(), 2u);
}

TEST_F(CanvasEventsTest, DragOutOfATopicAddsASubTopicWhereItEnds) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  m.Undo().ClearHistory();
  dm->DeselectAll();
  dm->Select(DrawingOf(a));
  // EndUserDrag is called without any mouse input, so the state a drag would have needed is set by
  // hand: the source topic selected and the freehand mode on.
  dm->SetFreehandTopicMode(true);
  const SXPointD p = FreePoint();
  dm->EndUserDrag(p);
  ASSERT_EQ(Children(a).size(), 1u);
  ILMBranchPos* made = Children(a).front();
  EXPECT_EQ(made->GetPosition().x, p.x);
  EXPECT_EQ(made->GetPosition().y, p.y);
  EXPECT_TRUE(DrawingOf(made)->IsSelected());
  // The selection moves from the source topic to the new one instead of growing.
  EXPECT_FALSE(DrawingOf(a)->IsSelected());
  EXPECT_EQ(UndoSteps(), 1);
  m.Undo().Undo();
  EXPECT_TRUE(Children(a).empty());
}

TEST_F(CanvasEventsTest, ResizingATopicStoresItsSizeAndUndoRestoresIt) {
  CLMTopicDrawing* d = DrawingOf(central);
  const SLMSize before = central->GetBranch()->GetSize();
  // The event carries the new absolute size, not the difference.
  Post(new CSXDDrawKernelEventResizeDrawing(d, before.width + 80, before.height + 20));
  EXPECT_EQ(central->GetBranch()->GetSize().width, before.width + 80);
  EXPECT_EQ(central->GetBranch()->GetSize().height, before.height + 20);
  EXPECT_EQ(d->GetTag(), lmcursor::kMain);
  EXPECT_EQ(UndoSteps(), 1);
  m.Undo().Undo();
  EXPECT_EQ(central->GetBranch()->GetSize().width, before.width);
  EXPECT_EQ(central->GetBranch()->GetSize().height, before.height);
}

// A topic that grows by a command (a long text, a larger font, a picture) pushes its siblings
// apart as a resize by hand does: no two boxes of the group overlap, in the kernel and on the
// map, and undo puts every topic back.
TEST_F(CanvasEventsTest, ATopicThatGrowsMakesItsSiblingsMakeRoom) {
  // Each grow function must leave exactly one undo step, because the loop below takes it back with
  // a single undo. The label only names the case in failure messages.
  struct Growth {
    const char* what;
    std::function<void(ILMBranchPos*)> grow;
  };
  const std::vector<Growth> growths{
      {"long text",
       [&](ILMBranchPos* t) {
         m.RenameFinished(t,
                          u"A text long enough to be wrapped over several lines of the box, "
                          u"and then some more words so that it takes four or five lines");
       }},
      {"larger font",
       [&](ILMBranchPos* t) {
         dm->DeselectAll();
         // The font command works on the selection, so the topic has to be selected first.
         dm->Select(DrawingOf(t));
         m.Undo().BeginCommand(0);
         // Sizes are in twips, 20 to a point: 72 * 20 = 1440 twips is 72 points.
         ASSERT_TRUE(c->SetSelectionFontSize(72 * 20));
         m.Undo().EndCommand();
       }},
      {"picture",
       [&](ILMBranchPos* t) {
         TKBMContext picture;
         picture.Create(120, 160);
         picture.Image().fill(0xff3366aa);
         c->InsertPicture(&picture, nullptr, DrawingOf(t), true, false);
         ASSERT_GE(t->GetBranch()->GetPictureId(), 0);
       }},
  };
  ILMBranchPos* a = m.AddFinishedTopic(central, u"A");
  std::vector<ILMBranchPos*> group;
  for (const char16_t* name : {u"A1", u"A2", u"A3", u"A4"})
    group.push_back(m.AddFinishedTopic(a, name));
  m.Undo().ClearHistory();
  // The box as the kernel stores it: the position is the top left corner and the size comes from
  // the branch. It is compared separately from the drawing's bounds, since the two could disagree.
  auto box = [](ILMBranchPos* p) {
    const SLMPoint at = p->GetPosition();
    const SLMSize size = p->GetBranch()->GetSize();
    return SXRectD{at.x, at.y, at.x + size.width, at.y + size.height};
  };
  // Checks each pair once, six pairs for four topics. Only vertical extents count: boxes may
  // touch, but two that lie side by side at the same height would fail.
  auto expectApart = [&](const std::string& what) {
    for (size_t i = 0; i < group.size(); ++i)
      for (size_t j = i + 1; j < group.size(); ++j) {
        const SXRectD p = box(group[i]), q = box(group[j]);
        EXPECT_TRUE(p.bottom <= q.top || q.bottom <= p.top)
            << what << ": " << TopicName(group[i]) << " and " << TopicName(group[j]);
        const SXRectD dp = DrawingOf(group[i])->GetBounds(), dq = DrawingOf(group[j])->GetBounds();
        EXPECT_TRUE(dp.bottom <= dq.top || dq.bottom <= dp.top)
            << what << " (map): " << TopicName(group[i]) << " and " << TopicName(group[j]);
      }
  };
  // Without this, an overlap already present in the starting layout would be blamed on the first
  // growth.
  expectApart("before");
  // Recorded once for all three cases, which works only because each pass undoes its growth
  // completely.
  std::vector<SLMPoint> placed;
  for (ILMBranchPos* p : group) placed.push_back(p->GetPosition());
  for (const Growth& growth : growths) {
    const double height = group[1]->GetBranch()->GetSize().height;
    growth.grow(group[1]);
    // Guards the test itself: a topic that hardly grew would not force its siblings to move, and
    // the checks after it would prove nothing.
    ASSERT_GT(group[1]->GetBranch()->GetSize().height, height + 20) << growth.what;
    expectApart(growth.what);
    // The topics below moved down, the one above up; none changed sides.
    EXPECT_GT(group[2]->GetPosition().y, placed[2].y) << growth.what;
    EXPECT_EQ(group[2]->GetPosition().x, placed[2].x) << growth.what;
    m.Undo().Undo();
    for (size_t i = 0; i < group.size(); ++i) {
      EXPECT_EQ(group[i]->GetPosition().x, placed[i].x) << growth.what << " undone";
      EXPECT_EQ(group[i]->GetPosition().y, placed[i].y) << growth.what << " undone";
    }
    EXPECT_EQ(group[1]->GetBranch()->GetSize().height, height) << growth.what << " undone";
  }
}

TEST_F(CanvasEventsTest, RelationEventsEditTheRelationBetweenTopics) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  ILMBranchPos* b = m.AddTopic(central, u"B");
  m.Undo().ClearHistory();
  CLMRelationManager& relations = m.Relations();
  Post(new CSXDDrawKernelEventAddRelation(DrawingOf(a), DrawingOf(b)));
  // The lookup goes by the two branches. The pointer is kept to the end of the test, so updates
  // must change the relation in place and undoing the delete must bring the same object back.
  ILMRelation* r = relations.FindRelation(a->GetBranch(), b->GetBranch());
  ASSERT_NE(r, nullptr);
  CLMRelationDrawing* rd = c->FindRelationDrawing(r->GetRelationPos(page));
  ASSERT_NE(rd, nullptr);
  // The source end dragged onto the central topic.
  Post(new CSXDDrawKernelEventUpdateRelationSource(DrawingOf(a), DrawingOf(central), rd));
  // The source event names the old end first and the new one second: A, then the central topic.
  // The other end stays on B.
  EXPECT_EQ(r->GetBranch1(), central->GetBranch());
  EXPECT_EQ(r->GetBranch2(), b->GetBranch());
  // The destination end dragged onto A.
  Post(new CSXDDrawKernelEventUpdateRelationDestination(DrawingOf(a), DrawingOf(b), rd));
  // The destination event has the opposite order, new end first: A replaces B.
  EXPECT_EQ(r->GetBranch1(), central->GetBranch());
  EXPECT_EQ(r->GetBranch2(), a->GetBranch());
  Post(new CSXDDrawKernelEventDelRelation(DrawingOf(central), DrawingOf(a)));
  EXPECT_EQ(relations.FindRelation(central->GetBranch(), a->GetBranch()), nullptr);
  // Add, source moved, destination moved, delete: four posted events, four steps.
  EXPECT_EQ(UndoSteps(), 4);
  m.Undo().Undo();
  EXPECT_NE(relations.FindRelation(central->GetBranch(), a->GetBranch()), nullptr);
  // A drawing that is no topic changes nothing.
  Post(new CSXDDrawKernelEventAddRelation(rd, DrawingOf(b)));
  EXPECT_EQ(relations.FindRelation(central->GetBranch(), b->GetBranch()), nullptr);
  // An end dropped on the topic at the other end would join the topic to itself: nothing changes
  // and no step is made, for either end.
  const int32_t steps = UndoSteps();
  // The relation now runs from the central topic to A. This event would move its source to A, and
  // the next one its destination to the central topic.
  Post(new CSXDDrawKernelEventUpdateRelationSource(DrawingOf(central), DrawingOf(a), rd));
  Post(new CSXDDrawKernelEventUpdateRelationDestination(DrawingOf(central), DrawingOf(a), rd));
  EXPECT_EQ(r->GetBranch1(), central->GetBranch());
  EXPECT_EQ(r->GetBranch2(), a->GetBranch());
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(CanvasEventsTest, TheContextMenuKindFollowsWhatWasClicked) {
  ILMBranchPos* plain = m.AddTopic(central, u"Plain");
  ILMBranchPos* noted = m.AddTopic(central, u"Noted");
  ILMBranchPos* info = m.AddTopic(central, u"Info");
  ILMBranchPos* both = m.AddTopic(central, u"Both");
  ILMBranchPos* callout = m.AddTopic(central, u"Callout");
  m.Command([&] {
    noted->GetBranch()->GetTask()->SetNote(u"note");
    both->GetBranch()->GetTask()->SetNote(u"note");
    m.Relations().AddRelation(plain->GetBranch(), noted->GetBranch());
  });
  SetTaskInfo(info, 0x01);
  SetTaskInfo(both, 0x10);
  SetTaskInfo(callout, 0x02);
  MakeCallout(callout);
  ILMRelation* r = m.Relations().FindRelation(plain->GetBranch(), noted->GetBranch());
  struct Case {
    CSXDDrawing* drawing;
    int32_t kind;
  };
  // Note and task information do not simply add up: a note alone gives 2, information alone 3,
  // both together 0. A null drawing stands for free space.
  const Case cases[] = {
      {nullptr, 20},
      {DrawingOf(plain), 1},
      {DrawingOf(noted), 2},
      {DrawingOf(info), 3},
      {DrawingOf(both), 0},
      {DrawingOf(callout), 8},  // a callout with task information and no note
      {DrawingOf(central), 17},
      {c->FindRelationDrawing(r->GetRelationPos(page)), 9},
  };
  for (const Case& k : cases) EXPECT_EQ(c->ContextMenuKind(k.drawing), k.kind) << k.kind;

  // Through the mouse: the release opens the menu with the point, which is dropped after.
  const SXPointD at = CentreOf(central);
  Hover(at.x, at.y);
  Mouse(CSXNotificationMouse::kRButtonDown, at.x, at.y);
  Mouse(CSXNotificationMouse::kRButtonUp, at.x, at.y);
  ASSERT_FALSE(menus.kinds.empty());
  EXPECT_EQ(menus.kinds.back(), 17);
  EXPECT_EQ(c->GetLastRightClickPoint().x, at.x);
  // The point exists only while the menu is open, whereas the last right click point above is
  // kept.
  EXPECT_EQ(c->GetContextMenuPoint(), nullptr);
  const SXPointD free = FreePoint();
  Hover(free.x, free.y);
  Mouse(CSXNotificationMouse::kRButtonDown, free.x, free.y);
  Mouse(CSXNotificationMouse::kRButtonUp, free.x, free.y);
  EXPECT_EQ(menus.kinds.back(), 20);
}

TEST_F(CanvasEventsTest, PasteFromTheContextMenuGoesToTheClickedPointAndOnlyFromThere) {
  ISXClipboardController* clipboard = GetClipboardController();
  ASSERT_NE(clipboard, nullptr);
  ASSERT_TRUE(clipboard->OpenClip(false));
  clipboard->SetClipText(u"From the menu");
  clipboard->CloseClip();
  const SXPointD at = FreePoint();
  // With nothing selected, the pasted topic goes under the central topic, where the test looks for
  // it.
  dm->DeselectAll();
  // Runs inside ShowContextMenu, while the clicked point is still set. Pasting after the release
  // would already be too late.
  menus.choose = [&] { c->PasteClipboard(); };
  Hover(at.x, at.y);
  Mouse(CSXNotificationMouse::kRButtonDown, at.x, at.y);
  Mouse(CSXNotificationMouse::kRButtonUp, at.x, at.y);
  menus.choose = nullptr;
  ASSERT_FALSE(Children(central).empty());
  ILMBranchPos* pasted = Children(central).back();
  EXPECT_NE(SXToUtf8(pasted->GetBranch()->GetTask()->GetName()).find("From the menu"),
            std::string::npos);
  EXPECT_EQ(pasted->GetPosition().x, at.x);
  EXPECT_EQ(pasted->GetPosition().y, at.y);
  // Once the menu is closed, Paste (the keys, the Edit menu) has no point: the layout places it.
  dm->DeselectAll();
  c->PasteClipboard();
  ILMBranchPos* placed = Children(central).back();
  // Makes sure the second paste added a topic, so that the position check does not look at the
  // first one again.
  ASSERT_NE(placed, pasted);
  EXPECT_FALSE(placed->GetPosition().x == at.x && placed->GetPosition().y == at.y);
}

TEST_F(CanvasEventsTest, DraggingATopicShowsItsDropTarget) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  ILMBranchPos* b = m.AddTopic(central, u"B");
  ILMBranchPos* a1 = m.AddTopic(a, u"A1");
  // Returns the target after one move of the drag. No drop follows, so the topics keep their
  // places and the calls can be chained. A null after an earlier hit also shows that the old
  // target was cleared.
  auto moving = [&](ILMBranchPos* dragged, const SXPointD& at) {
    auto* e = new CSXDDrawKernelEventMovingDrawing(at.x, at.y);
    e->AddEntry(DrawingOf(dragged), at.x, at.y);
    dm->PostEvent(e, true);
    return c->GetDropTarget();
  };
  dm->DeselectAll();
  EXPECT_EQ(moving(a1, CentreOf(b)), DrawingOf(b));
  EXPECT_EQ(moving(a1, CentreOf(a)), nullptr);       // over its own direct parent
  EXPECT_EQ(moving(a, CentreOf(a1)), nullptr);       // over its own sub-topic
  EXPECT_EQ(moving(central, CentreOf(b)), nullptr);  // the central topic only moves
  EXPECT_EQ(moving(a1, FreePoint()), nullptr);
}

TEST_F(CanvasEventsTest, ClickingAQuickSymbolTakesTheNextOfItsGroup) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  ILMBranch* branch = a->GetBranch();
  m.Command([&] {
    // An index of -1 appends, so the symbols sit at 0, 1 and 2 in this order. The click events
    // address them by that index.
    branch->AddQuickSymbol(9, -1);   // the last of its group
    branch->AddQuickSymbol(15, -1);  // the first of another
    branch->AddQuickSymbol(50, -1);  // in no group
  });
  m.Undo().ClearHistory();
  auto symbols = [&] {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < branch->GetQuickSymbolCount(); ++i)
      out.push_back(branch->GetQuickSymbol(i));
    return out;
  };
  Post(new CSXDTopicIconClickEvent(DrawingOf(a), 0));
  // 9 ends its group, so the click wraps round to 5, the group's first symbol. The click on 15
  // below simply goes on to 16.
  EXPECT_EQ(symbols(), (std::vector<int32_t>{5, 15, 50}));
  Post(new CSXDTopicIconClickEvent(DrawingOf(a), 1));
  EXPECT_EQ(symbols(), (std::vector<int32_t>{5, 16, 50}));
  // Index 2 holds a symbol without a group and index 7 lies past the three symbols. Both clicks
  // change nothing and add no step, so the undo below reverts 16 to 15.
  Post(new CSXDTopicIconClickEvent(DrawingOf(a), 2));
  Post(new CSXDTopicIconClickEvent(DrawingOf(a), 7));
  EXPECT_EQ(symbols(), (std::vector<int32_t>{5, 16, 50}));
  EXPECT_EQ(UndoSteps(), 2);
  m.Undo().Undo();
  EXPECT_EQ(symbols(), (std::vector<int32_t>{5, 15, 50}));
}

TEST_F(CanvasEventsTest, TheShowHideButtonFoldsTheTopic) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  m.AddTopic(a, u"A1");
  m.Undo().ClearHistory();
  CLMTopicDrawing* d = DrawingOf(a);
  ASSERT_TRUE(a->AreSubBranchesVisible());
  // The event does not toggle by itself: the drawing's expanded state is set first, and the
  // handler brings the page's sub-branches in line with it.
  d->SetExpanded(false);
  Post(new CSXDTopicShowHideButtonClick(d));
  EXPECT_FALSE(a->AreSubBranchesVisible());
  d->SetExpanded(true);
  Post(new CSXDTopicShowHideButtonClick(d));
  EXPECT_TRUE(a->AreSubBranchesVisible());
}

TEST_F(CanvasEventsTest, TheBackgroundIsThePagesColourOrNothingForAMissingPicture) {
  CSXKernelProperty* properties = m.doc->GetProperties();
  m.Command([&] {
    properties->SetInt(kPropBackgroundPicture, -1);
    properties->SetInt(kPropBackgroundColour, 0x00336699);  // red 0x99, green 0x66, blue 0x33
  });
  TKBMContext bitmap;
  bitmap.Create(40, 30);
  {
    // The inner block ends the drawing object's life before the bitmap's pixels are read.
    CTKGdiPlusDraw g(bitmap);
    c->DrawBackground(&g, {0, 0, 40, 30});
  }
  const QColor pixel = bitmap.Image().pixelColor(20, 15);
  EXPECT_EQ(pixel.red(), 0x99);
  EXPECT_EQ(pixel.green(), 0x66);
  EXPECT_EQ(pixel.blue(), 0x33);
  EXPECT_EQ(pixel.alpha(), 255);
  // A picture file that is not a regular file is never read: the page stays unpainted.
  m.Command([&] {
    properties->SetInt(kPropBackgroundPicture, 1);
    properties->SetString(kPropBackgroundFile, u"/dev/zero");
  });
  // A fresh bitmap, since the first one is already painted and would hide a page left unpainted.
  TKBMContext other;
  other.Create(40, 30);
  {
    CTKGdiPlusDraw g(other);
    c->DrawBackground(&g, {0, 0, 40, 30});
  }
  // The background colour is still set in the properties, so an alpha of 0 also shows that it does
  // not step in for the picture.
  EXPECT_EQ(other.Image().pixelColor(20, 15).alpha(), 0);
}

}  // namespace
}  // namespace ideora::test
