// Clickable, trigger and text zones: counting clicks, telling the drawing, the zone records, and
// a text zone's click opening the drawing's in-place editor over the zone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/zones/CSXDClickZones.h"
#include "tests/drawing/MouseTestSupport.h"
#include "view/views/CSXSubstrateInplaceEdit.h"

namespace {

using ideora::test::DrawKernelFixture;
using ideora::test::GestureFixture;
using ideora::test::LoadBytes;
using ideora::test::StoreBytes;

// Every override adds its name to one log, so a test can check the order of the calls as well as
// their number. The arguments go into fields that hold the latest call: OpenAt sets the rectangle
// and point, Open the rectangle and caret, and each leaves the other's field alone.
class FakeEditor : public CSXCustomInplaceEdit {
 public:
  std::vector<std::string> log;
  SXRectD rect;
  SXPointD at;
  // Starts at -2 because -1 is a real argument, the one BeginEditAll passes. A check for -1
  // therefore fails if Open was not called.
  int32_t caret = -2;
  void* OpenAt(const SXRectD& r, double x, double y) override {
    log.push_back("openAt");
    rect = r;
    at = {x, y};
    return this;
  }
  void* Open(const SXRectD& r, int32_t c) override {
    log.push_back("open");
    rect = r;
    caret = c;
    return this;
  }
  void* Close() override {
    log.push_back("close");
    return this;
  }
  void Start() override { log.push_back("start"); }
  void Commit() override { log.push_back("commit"); }
};

// A drawing that is told about its zone clicks and edits its text with the given editor.
class EditableDrawing : public CSXDConnector {
 public:
  using CSXDConnector::CSXDConnector;
  // Not owned: the tests point it at an editor on their stack. Null means that this drawing offers
  // no editor, whichever zone asks.
  CSXCustomInplaceEdit* editor = nullptr;
  // One entry for each click the drawing is told about, in order and with repeats, so two clicks
  // on the same zone give two entries.
  std::vector<CSXDActiveZone*> clicked;
  CSXCustomInplaceEdit* GetInplaceEditor(CSXDActiveZone*) override { return editor; }
  void OnZoneClick(CSXDActiveZone* zone) override { clicked.push_back(zone); }
};

// Works with either fixture. The drawing is built inside a step and comes back as a raw pointer
// that the callers do not delete. Its size is fixed at 60 by 40, so one placed at (200, 100)
// reaches to (260, 140); the pointer positions in the tests below rely on that.
template <class Fixture>
EditableDrawing* NewEditable(Fixture& f, double x, double y) {
  EditableDrawing* d = nullptr;
  f.Step([&] {
    d = new EditableDrawing(&f.context());
    d->Attach();
    f.dm->AddDrawing(d);
    d->SetOrigin({x, y});
    d->SetSize({60, 40});
  });
  return d;
}

// The class ID handed to CreateZone must belong to Zone, as the result is cast without a check.
// The origin counts from the drawing's corner: a zone at (5, 5) in a drawing at (10, 10) starts at
// (15, 15) on the page.
template <class Zone, class Fixture>
Zone* NewZone(Fixture& f, CSXDDrawing* d, SXPointD origin, SXPointD size) {
  Zone* z = nullptr;
  f.Step([&] {
    z = static_cast<Zone*>(d->CreateZone(SXDFourCC('b', 't', 'n', ' '), &Zone::classID));
    z->SetOrigin(origin);
    z->SetSize(size);
  });
  return z;
}

TEST(ClickZones, ATriggerCountsClicksAndTellsItsDrawingOnce) {
  DrawKernelFixture f;
  EditableDrawing* d = NewEditable(f, 10, 10);
  auto* t = NewZone<CSXDTriggerActiveZone>(f, d, {2, 2}, {8, 8});
  EXPECT_EQ(t->GetTriggerState(), 0);
  // Each click gets a step of its own, so that the single Undo below takes back the second click
  // and leaves the first. The point (0, 0) lies outside the zone and still counts: OnClick does no
  // hit test.
  f.Step([&] { t->OnClick({0, 0}); });
  EXPECT_TRUE(t->IsOn());
  f.Step([&] { t->OnClick({0, 0}); });
  EXPECT_EQ(t->GetTriggerState(), 2);
  // The state is a running count read as a switch: 1 is on, 2 is off again.
  EXPECT_FALSE(t->IsOn());
  EXPECT_EQ(d->clicked, (std::vector<CSXDActiveZone*>{t, t}));
  // Undo takes a click back.
  f.undo().Undo();
  EXPECT_EQ(t->GetTriggerState(), 1);
  // An inactive trigger neither counts nor tells.
  f.Step([&] { t->SetActive(false); });
  f.Step([&] { t->OnClick({0, 0}); });
  EXPECT_EQ(t->GetTriggerState(), 1);
  // Still two entries, so neither the undo nor the click on the inactive trigger reached the
  // drawing.
  EXPECT_EQ(d->clicked.size(), 2u);
  f.Step([&] { t->SetTriggerState(3); });
  f.Step([&] { t->SetOn(true); });
  // SetOn(true) writes 1 even when the count stood at 3; it does not keep the old count.
  EXPECT_EQ(t->GetTriggerState(), 1);
}

TEST(ClickZones, AClickWhileTheZoneIsStillTellingIsCountedButNotSentAgain) {
  DrawKernelFixture f;
  EditableDrawing* d = NewEditable(f, 10, 10);
  auto* t = NewZone<CSXDTriggerActiveZone>(f, d, {2, 2}, {8, 8});
  // Clicks the zone again from inside the notification of the first click, which is the one moment
  // when the zone is still telling its listeners.
  struct Reclicker : CSXListener {
    CSXDTriggerActiveZone* zone = nullptr;
    int heard = 0;
    bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
      if (!SXCastTo<CSXDInnerMessageClickZone>(n)) return false;
      // Reacting to the first message alone keeps the test finite: were the nested click sent as
      // well, heard would become 2 and the check below would fail instead of the calls recursing
      // without end.
      if (++heard == 1) zone->OnClick({0, 0});
      return false;
    }
  } reclicker;
  reclicker.zone = t;
  t->AddListener(&reclicker);
  f.Step([&] { t->OnClick({0, 0}); });
  // Both clicks are in the count, 0 to 1 to 2, while the listener and the drawing each heard of
  // one.
  EXPECT_EQ(t->GetTriggerState(), 2);
  EXPECT_EQ(reclicker.heard, 1);
  EXPECT_EQ(d->clicked.size(), 1u);
  // The listener is declared after the fixture and so is destroyed first. It has to come off the
  // zone before that, or the zone would keep a pointer to a dead object.
  t->RemoveListener(&reclicker);
}

TEST(ClickZones, RecordsHoldTheTriggerStateAfterTheZoneFields) {
  DrawKernelFixture f;
  EditableDrawing* d = NewEditable(f, 10, 10);
  auto* t = NewZone<CSXDTriggerActiveZone>(f, d, {2, 2}, {8, 8});
  auto* plain = NewZone<CSXDClicableActiveZone>(f, d, {2, 2}, {8, 8});
  f.Step([&] { t->SetTriggerState(5); });
  // The qualified call runs the base class's serializer on its own and gives the record length
  // that the two derived records are measured against. Both zones have the same origin and size,
  // so geometry makes no difference between them.
  const auto zoneBytes = StoreBytes([&](CSXArch& ar) { plain->CSXDActiveZone::Serialize(ar); });
  const auto plainBytes = StoreBytes([&](CSXArch& ar) { plain->Serialize(ar); });
  const auto triggerBytes = StoreBytes([&](CSXArch& ar) { t->Serialize(ar); });
  EXPECT_EQ(plainBytes, zoneBytes);
  // The trigger adds exactly four bytes, its state. Adding or widening a field changes the stored
  // format and shows up here.
  ASSERT_EQ(triggerBytes.size(), zoneBytes.size() + 4);
  // Created with another origin and size than the stored zone, so the 8 by 8 checked at the end
  // can have come from the record alone.
  auto* loaded = NewZone<CSXDTriggerActiveZone>(f, d, {0, 0}, {1, 1});
  f.Step([&] {
    EXPECT_TRUE(LoadBytes(triggerBytes, [&](CSXArch& ar) {
      loaded->Serialize(ar);
      return true;
    }));
  });
  EXPECT_EQ(loaded->GetTriggerState(), 5);
  EXPECT_EQ(loaded->GetSize(), SXPointD(8, 8));
}

TEST(ClickZones, ATextZoneOpensTheEditorAtThePointOrOverTheWholeText) {
  DrawKernelFixture f;
  FakeEditor editor;
  f.dm->RegisterInplaceEdit(0, &editor);
  EditableDrawing* d = NewEditable(f, 10, 10);
  d->editor = &editor;
  auto* text = NewZone<CSXDEditTextActiveZone>(f, d, {5, 5}, {50, 20});
  // Two different scales, one above and one below 1, so that a mix-up of the axes or a missing
  // lower limit changes the expected rectangle.
  f.dm->GetZoomRecord()->scaleX = 2.0;
  f.dm->GetZoomRecord()->scaleY = 0.5;
  f.host.scroll = {4, 6};
  text->OnClick({15, 15});  // the zone's top-left corner
  EXPECT_EQ(editor.log, (std::vector<std::string>{"start", "openAt"}));
  // The editor gets the point relative to the zone: (15, 15) on the page less the zone's corner at
  // (15, 15).
  EXPECT_EQ(editor.at, SXPointD(0, 0));
  EXPECT_EQ(f.dm->GetEditedZone(), text);
  // Zoomed bounds, never smaller than at 100 %, in window coordinates.
  EXPECT_EQ(editor.rect, SXRectD(30 - 4, 7.5 - 6, 130 - 4, 27.5 - 6));
  text->BeginEditAll({20, 20});
  // Editing the whole text goes through Open, with -1 in place of a typed character.
  EXPECT_EQ(editor.caret, -1);
  // Opening an undo step commits the edit; an inactive zone then asks for nothing.
  f.Step([&] { text->SetActive(false); });
  EXPECT_EQ(editor.log.back(), "close");
  EXPECT_EQ(f.dm->GetEditedZone(), nullptr);
  // Emptied so that the next check sees just what the click on the inactive zone causes.
  editor.log.clear();
  text->OnClick({15, 15});
  EXPECT_EQ(editor.log, std::vector<std::string>{});
  // Without an editor of its drawing nothing opens.
  d->editor = nullptr;
  // Active again, so the missing editor is the one reason left for BeginTextEditAt to return null.
  // Calling EndEdit with no edit open is allowed.
  f.Step([&] { text->SetActive(true); });
  f.dm->EndEdit();
  EXPECT_EQ(f.dm->GetEditedZone(), nullptr);
  EXPECT_EQ(f.dm->BeginTextEditAt(text, {0, 0}), nullptr);
}

TEST(ClickZones, TypingALetterEditsTheFirstSelectedDrawingsText) {
  DrawKernelFixture f;
  FakeEditor editor;
  EditableDrawing* d = NewEditable(f, 10, 10);
  EditableDrawing* e = NewEditable(f, 100, 10);
  d->editor = e->editor = &editor;
  NewZone<CSXDEditTextActiveZone>(f, d, {5, 5}, {50, 20});
  NewZone<CSXDEditTextActiveZone>(f, e, {5, 5}, {50, 20});
  // Selected against the order of creation: e was made second but is selected first. The edit
  // landing in e shows that the order of selection decides.
  f.dm->Select(e);
  f.dm->Select(d);
  f.dm->OnChar('!', 0);
  EXPECT_TRUE(editor.log.empty());
  f.dm->OnChar('q', 0);
  // The typed character travels to the editor as the caret argument of Open.
  EXPECT_EQ(editor.caret, 'q');
  EXPECT_EQ(f.dm->GetEditedZone()->GetDrawing(), e);
  // Characters beyond the first 256 always start an edit.
  f.dm->OnChar(0x44F, 0);
  EXPECT_EQ(editor.caret, 0x44F);
  // Every letter and digit of the first 256 does, and nothing else there.
  struct Typed {
    int32_t character;
    bool edits;
  };
  // The multiplication sign sits among the accented letters of Latin-1, so a plain range test
  // would let it through. The -1 must not pass for a character beyond 255, as it would after a
  // conversion to unsigned.
  const Typed typed[] = {{u'é', true},  {u'ü', true},  {u'ñ', true},  {u'ß', true},  {u'Å', true},
                         {u'7', true},  {u'Z', true},  {0xAA, true},  {u'×', false}, {u'§', false},
                         {0xA0, false}, {u' ', false}, {u'-', false}, {0x7F, false}, {-1, false}};
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.character);
    f.dm->EndEdit();
    // Zero is no character in the table, so a caret still at 0 means Open was not called. Ending
    // the previous edit first makes GetEditedZone speak for this character alone.
    editor.caret = 0;
    editor.log.clear();
    f.dm->OnChar(t.character, 0);
    EXPECT_EQ(editor.caret, t.edits ? t.character : 0);
    EXPECT_EQ(f.dm->GetEditedZone() != nullptr, t.edits);
  }
}

TEST(ClickZones, PressAndReleaseOnTheTextOfAnUnselectedDrawingSelectsThenEdits) {
  GestureFixture f;
  FakeEditor editor;
  f.dm->RegisterInplaceEdit(0, &editor);
  EditableDrawing* d = NewEditable(f, 200, 100);
  d->editor = &editor;
  NewZone<CSXDEditTextActiveZone>(f, d, {5, 5}, {50, 20});
  f.Click(210, 110);
  EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{d}));
  // The first click selects and leaves the text alone; it takes a second click, on the drawing now
  // selected, to open the editor.
  EXPECT_TRUE(editor.log.empty());
  f.Click(210, 110);
  EXPECT_EQ(editor.log, (std::vector<std::string>{"start", "openAt"}));
  // Relative to the zone again: 210 - 200 - 5 and 110 - 100 - 5.
  EXPECT_EQ(editor.at, SXPointD(5, 5));
  // The next press ends the edit.
  f.Down(210, 110);
  EXPECT_EQ(editor.log.back(), "close");
  f.Up(210, 110);
}

TEST(ClickZones, ATextPressWithoutAMoveEditsAndAMoveDragsTheDrawing) {
  GestureFixture f;
  FakeEditor editor;
  EditableDrawing* d = NewEditable(f, 200, 100);
  d->editor = &editor;
  auto* text = NewZone<CSXDEditTextActiveZone>(f, d, {5, 5}, {50, 20});
  CSXDStateManager& sm = f.dm->GetStateMachine();
  // The press point, the hot zone and the state are set by hand, which puts the machine straight
  // into the text-press state without a button-down event.
  SXDGestureRecord::Get().press = {210, 110};
  sm.SetHotZone(text);
  sm.SetState(kSXDStateTextAZMouseDown);
  EXPECT_EQ(sm.GetState()->GetCursor(), kSXDCursorBeam);
  f.Up(210, 110);
  EXPECT_EQ(editor.log, (std::vector<std::string>{"start", "openAt"}));
  EXPECT_EQ(sm.GetStateId(), kSXDStateNothing);

  f.Click(210, 110);
  SXDGestureRecord::Get().press = {210, 110};
  sm.SetHotZone(text);
  sm.SetState(kSXDStateTextAZMouseDown);
  // A move to the press point itself covers no distance, so the gesture still counts as a press on
  // the text.
  f.Move(210, 110);
  EXPECT_EQ(sm.GetStateId(), kSXDStateTextAZMouseDown);
  f.Move(230, 120);
  EXPECT_EQ(sm.GetStateId(), kSXDStateWYSIWYG);
  // The hot zone changes from the text zone to the drawing, so that the drag moves the whole
  // drawing and not the text inside it.
  EXPECT_EQ(sm.GetHotZone(), d);
  f.Up(230, 120);
  // The drop shifts the drawing by the pointer's way from the press: (230, 120) less (210, 110) is
  // (20, 10), added to (200, 100).
  EXPECT_EQ(d->GetOrigin(), SXPointD(220, 110));
}

TEST(ClickZones, ADoubleClickClicksAClickableZoneOrSelectsTheDrawingAlone) {
  GestureFixture f;
  EditableDrawing* d = NewEditable(f, 200, 100);
  auto* button = NewZone<CSXDTriggerActiveZone>(f, d, {40, 5}, {10, 10});
  f.dm->Select(f.a);
  // The point lies in the button, which covers (240, 105) to (250, 115) on the page. The hover
  // comes first so that the zone under the pointer is known when the double click arrives.
  f.Hover(245, 110);
  f.Mouse(CSXNotificationMouse::kLButtonDblClk, 245, 110, 0);
  EXPECT_EQ(d->clicked, (std::vector<CSXDActiveZone*>{button}));
  EXPECT_TRUE(button->IsOn());
  // A double click that a button takes leaves the selection as it was.
  EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{f.a}));
  // Inside the drawing but clear of the button, so the double click goes to the drawing and
  // replaces the earlier selection.
  f.Hover(210, 130);
  f.Mouse(CSXNotificationMouse::kLButtonDblClk, 210, 130, 0);
  EXPECT_EQ(f.Selected(), (std::vector<CSXDDrawing*>{d}));
  EXPECT_EQ(d->clicked.size(), 1u);
}

}  // namespace
