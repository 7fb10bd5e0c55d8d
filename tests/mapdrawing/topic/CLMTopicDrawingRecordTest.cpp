/*
 * The record tests build topics in one kernel, store it to bytes, load these into a second kernel
 * and compare bytes and fields; one reads a single topic's record value by value, and another
 * feeds in cut and altered data. The data tests work on live topics: child lines and the expand
 * button, copying, relations, zones and the edit object. Changes to topics run inside `Step`, so
 * that `Undo` and `Redo` can take back or repeat them one step at a time. Tests that load keep
 * both kernels alive to the end, because they compare fields across the two.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"

namespace {

using ideora::test::StoreCompactKernel;
using ideora::test::TopicKernel;

// The `true` opens the archive for loading. Success needs both a good return value and an archive
// without an error, so a read that failed on the way counts as a failed load too. The bytes come
// in by value, which gives the archive a writable buffer of its own for the length of the call.
bool LoadKernel(CLMIdeoraDrawKernel& k, std::vector<uint8_t> bytes) {
  CSXArch ar(bytes.data(), bytes.size(), true);
  return k.GetObjectManager()->Serialize(ar) && !ar.HasError();
}

std::vector<CLMTopicDrawing*> Topics(CLMIdeoraDrawKernel& k) {
  std::vector<CLMTopicDrawing*> out;
  k.GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    // The cast gives null for objects of other classes, so lines and zones drop out here, and
    // topics that are no longer alive are skipped as well.
    if (auto* t = SXDCast<CLMTopicDrawing>(o); t && t->IsAlive()) out.push_back(t);
  });
  return out;
}

// A topic with every kind of field filled in.
CLMTopicDrawing* FilledTopic(TopicKernel& k) {
  // The filled topic is the middle one of a chain of three, so its record carries both a parent
  // and a child line. The middle one is returned.
  CLMTopicDrawing* parent = k.NewTopic(0, 0, 120, 60);
  CLMTopicDrawing* t = k.NewTopic(300, 40, 100, 50);
  k.Link(parent, t);
  CLMTopicDrawing* child = k.NewTopic(500, 80, 80, 40);
  k.Link(t, child);
  k.Step([&] {
    CSXDConnector* relation = SXDCast<CSXDConnector>(k.dm->CreateDrawing(&CSXDConnector::classID));
    t->AddRelation(relation);
    t->SetText(SXString(u"{\\rtf1 Topic}"));
    // Symbol 3 appears twice on purpose: the id list must keep all three entries in order, while
    // the zone map is later expected to hold two.
    t->SetSymbolIds({3, 7, 3});
    t->UpdateSymbolZones();
    t->ShowTaskNoteButton(true);
    t->ShowHyperlinkButton(true);
    t->SetShapePictureId(4);
    // The options get 1 and 3, which differ from each other and from the values 2 and 0 that an
    // untouched topic stores. A swapped or dropped option therefore shows up after loading.
    t->SetTopicOptionA(1);
    t->SetTopicOptionB(3);
    CLMTopicDrawingProp* f = t->MutableTopicFields();
    f->extras.Write().numberText = u"1.2";
    f->extras.Write().numberSize = {11, 12};
    f->extras.Write().pictureAreaSize = {54, 204};
    f->numberOffset = {1, 2};
    f->symbolStripOffset = {3, 4};
    f->pictureOffset = {5, 6};
    f->textOffset = {7, 8};
    f->box = SXRectD(20, 20, 80, 40);
    f->extras.Write().textWidth = 150.5;
    f->branch.Write().spreadMax[2] = 14.5;
    f->branch.Write().spreadMin[3] = -1;
  });
  return t;
}

TEST(CLMTopicDrawingRecord, StoredAndLoadedTopicsWriteTheSameBytes) {
  TopicKernel first;
  CLMTopicDrawing* original = FilledTopic(first);
  const std::vector<uint8_t> bytes = StoreCompactKernel(*first.kernel);

  TopicKernel second;
  ASSERT_TRUE(LoadKernel(*second.kernel, bytes));
  const std::vector<uint8_t> again = StoreCompactKernel(*second.kernel);
  EXPECT_EQ(again.size(), bytes.size());
  // The four-iterator form stops at the shorter range, so it stays in bounds even when the size
  // check above has failed. A result that is merely a shorter prefix passes here, and the size
  // check is what catches it.
  auto diff = std::mismatch(again.begin(), again.end(), bytes.begin(), bytes.end());
  EXPECT_TRUE(diff.first == again.end()) << "first difference at " << (diff.first - again.begin());

  // Loading creates new objects, so the original's pointer is no help in the second kernel. The
  // text set in `FilledTopic` is what finds the matching topic.
  CLMTopicDrawing* loaded = nullptr;
  for (CLMTopicDrawing* t : Topics(*second.kernel)) {
    if (t->GetTopicText() == original->GetTopicText()) loaded = t;
  }
  ASSERT_NE(loaded, nullptr);
  const CLMTopicDrawingProp& a = *original->TopicFields();
  const CLMTopicDrawingProp& b = *loaded->TopicFields();
  EXPECT_EQ(b.extras->numberText, u"1.2");
  EXPECT_EQ(b.box, a.box);
  EXPECT_EQ(b.extras->textWidth, 150.5);
  EXPECT_EQ(b.extras->symbolIds, (std::vector<int32_t>{3, 7, 3}));
  EXPECT_EQ(b.extras->optionA, 1);
  EXPECT_EQ(b.extras->optionB, 3);
  EXPECT_EQ(b.extras->shapePictureId, 4);
  EXPECT_EQ(b.branch->spreadMax[2], 14.5);
  EXPECT_EQ(loaded->GetChildTails().size(), 1u);
  EXPECT_EQ(loaded->GetRelationCount(), 1);
  ASSERT_NE(loaded->GetParentTopicDrawing(), nullptr);
  // The zone map is keyed by the zones' ids of this session, and the buttons came along.
  ASSERT_EQ(b.extras->symbolZones.size(), 2u);
  for (const auto& [zoneId, symbol] : b.extras->symbolZones) {
    auto* zone = SXDCast<CSXDActiveZone>(second.kernel->GetObjectManager()->FindObject(zoneId));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetParent(), loaded);
    EXPECT_TRUE(symbol == 3 || symbol == 7);
  }
  EXPECT_TRUE(loaded->IsTaskNoteButton(b.extras->taskNoteButton.Get()));
  EXPECT_TRUE(b.extras->taskNoteButton->IsActive());
  // `FilledTopic` never shows the task info button, so its reference has to come back as null and
  // not as a hidden zone.
  EXPECT_EQ(b.extras->taskInfoButton.Get(), nullptr);
  // Everything is measured again after loading.
  EXPECT_EQ(loaded->GetChangeFlags(), ~0u);
}

// The record after the drawing part: 20 doubles, five zone references and the rest in order.
TEST(CLMTopicDrawingRecord, FieldOrderAfterTheDrawingPart) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 100, 50);
  k.Step([&] {
    CLMTopicDrawingProp* f = t->MutableTopicFields();
    // The numbers 1 to 20 are handed out in the order in which the record stores them, so the i-th
    // double read must equal i. For example, the strip size {3, 4} must come third and fourth, and
    // two swapped fields would fail at their own positions.
    f->extras.Write().numberSize = {1, 2};
    f->extras.Write().symbolStripSize = {3, 4};
    f->extras.Write().pictureAreaSize = {5, 6};
    f->textSize = {7, 8};
    f->numberOffset = {9, 10};
    f->symbolStripOffset = {11, 12};
    f->pictureOffset = {13, 14};
    f->textOffset = {15, 16};
    f->box = SXRectD(17, 18, 19, 20);
    f->text = u"ab";
  });
  // The qualified call bypasses the topic's override and writes the base part alone. Its length
  // tells where the topic's own fields begin.
  const auto base = SXStoreToBytes([&](CSXArch& ar) { t->CSXDDrawing::Serialize(ar); });
  auto whole = SXStoreToBytes([&](CSXArch& ar) { t->Serialize(ar); });
  ASSERT_GT(whole.size(), base.size());
  // The cut below is only meaningful if the full record really starts with the base part, hence
  // the fatal check.
  ASSERT_TRUE(std::equal(base.begin(), base.end(), whole.begin()));
  std::vector<uint8_t> rest(whole.begin() + static_cast<ptrdiff_t>(base.size()), whole.end());
  CSXArch ar(rest.data(), rest.size(), true);
  for (int i = 1; i <= 20; ++i) {
    double v = 0;
    ar.ReadDouble(v);
    EXPECT_EQ(v, i);
  }
  for (int i = 0; i < 5; ++i) {
    int32_t ref = 0;
    ar.ReadLong(ref);
    EXPECT_EQ(ref, -1);  // no buttons and no text zone yet
  }
  int32_t symbolWidth = 0, symbolHeight = 0, pictureId = 0, shapePictureId = 0;
  double textWidth = 0, wrap = 0;
  ar.ReadLong(symbolWidth);
  ar.ReadLong(symbolHeight);
  ar.ReadDouble(textWidth);
  ar.ReadLong(pictureId);
  ar.ReadLong(shapePictureId);
  ar.ReadDouble(wrap);
  // The step above left these fields alone, so the values from here to the wrap are the ones a new
  // topic starts with.
  EXPECT_EQ(symbolWidth, 20);
  EXPECT_EQ(symbolHeight, 20);
  EXPECT_EQ(textWidth, 227.0);
  EXPECT_EQ(pictureId, -1);
  EXPECT_EQ(shapePictureId, -1);
  EXPECT_EQ(wrap, -1.0);
  SXString number, text;
  ar.ReadWString(number);
  ar.ReadWString(text);
  EXPECT_EQ(number, u"");
  EXPECT_EQ(text, u"ab");
  int32_t line = 0, picture = 0, symbols = 0, zones = 0, children = 0;
  // The first two values are read just to move past them and are not checked.
  ar.ReadLong(line);
  ar.ReadLong(picture);
  ar.ReadLong(symbols);
  ar.ReadLong(zones);
  ar.ReadLong(children);
  // With all three counts at zero, the next read goes straight on to the doubles.
  EXPECT_EQ(symbols, 0);
  EXPECT_EQ(zones, 0);
  EXPECT_EQ(children, 0);
  for (int i = 0; i < 8; ++i) {
    // Starting from 1 means the check can pass only if a zero was really read; the -1 start values
    // below serve the same purpose.
    double v = 1;
    ar.ReadDouble(v);
    EXPECT_EQ(v, 0.0);
  }
  int32_t optionB = -1, optionA = -1, relations = -1;
  // Option B is stored before option A, and the different values 0 and 2 would reveal a swap.
  ar.ReadLong(optionB);
  ar.ReadLong(optionA);
  ar.ReadLong(relations);
  EXPECT_EQ(optionB, 0);
  EXPECT_EQ(optionA, 2);
  EXPECT_EQ(relations, 0);
  EXPECT_FALSE(ar.HasError());
  // Nothing may be left over: a field added at the end of the record makes this fail, even if all
  // the reads above still match.
  EXPECT_EQ(ar.GetRemaining(), 0);
}

// A plain topic loads without the blocks of its rarely set values; a value that equals its
// default only as a number (-0.0) keeps its block, so that it is stored as it was read. A step
// on the loaded topic writes a block of its own, which undo takes back.
TEST(CLMTopicDrawingRecord, RarelySetValuesStoreAsReadAndUndoAfterLoading) {
  // `set` changes the fields before storing, and the two flags tell which blocks must exist after
  // loading.
  struct Case {
    const char* name;
    std::function<void(CLMTopicDrawingProp&)> set;
    bool extras;
    bool branch;
  };
  const Case cases[] = {
      {"plain", [](CLMTopicDrawingProp&) {}, false, false},
      {"negative zero number size",
       [](CLMTopicDrawingProp& f) {
         // -0.0 == 0.0 is true, yet the sign bit differs. A loader that compared with == would
         // drop the block and later store +0.0, and the byte comparison would fail.
         f.extras.Write().numberSize = {-0.0, 0.0};
       },
       true, false},
      {"negative zero picture area",
       [](CLMTopicDrawingProp& f) {
         f.extras.Write().pictureAreaSize = {0.0, -0.0};
       },
       true, false},
      {"negative zero spread", [](CLMTopicDrawingProp& f) { f.branch.Write().spreadMin[3] = -0.0; },
       false, true},
      {"pending wrap", [](CLMTopicDrawingProp& f) { f.extras.Write().requestedWrap = 88.5; }, true,
       false},
  };
  for (const Case& c : cases) {
    TopicKernel first;
    CLMTopicDrawing* t = first.NewTopic(10, 20, 100, 50);
    first.Step([&] { c.set(*t->MutableTopicFields()); });
    const std::vector<uint8_t> bytes = StoreCompactKernel(*first.kernel);

    TopicKernel second;
    ASSERT_TRUE(LoadKernel(*second.kernel, bytes)) << c.name;
    EXPECT_EQ(StoreCompactKernel(*second.kernel), bytes) << c.name;
    const std::vector<CLMTopicDrawing*> topics = Topics(*second.kernel);
    ASSERT_EQ(topics.size(), 1u) << c.name;
    CLMTopicDrawing* loaded = topics.front();
    // This has to be checked before the next step, which writes to both blocks and would hide
    // whether loading had made them.
    EXPECT_EQ(loaded->TopicFields()->extras.HasBlock(), c.extras) << c.name;
    EXPECT_EQ(loaded->TopicFields()->branch.HasBlock(), c.branch) << c.name;

    // In the plain case neither block exists yet, so undo has to get back to a topic without them.
    // In the other cases it must also preserve the value that was loaded, such as the negative
    // zero.
    second.Step([&] {
      loaded->SetTopicOptionA(5);
      loaded->MutableTopicFields()->branch.Write().spreadMax[0] = 12;
    });
    EXPECT_EQ(loaded->GetTopicOptionA(), 5) << c.name;
    second.undo.Undo();
    EXPECT_EQ(StoreCompactKernel(*second.kernel), bytes) << c.name;
    second.undo.Redo();
    EXPECT_EQ(loaded->GetTopicOptionA(), 5) << c.name;
    EXPECT_EQ(loaded->TopicFields()->branch->spreadMax[0], 12) << c.name;
  }
}

// Damaged counts never read past the data; a load that fails leaves the kernel as it was.
TEST(CLMTopicDrawingRecord, TruncatedAndInflatedRecordsFailCleanly) {
  TopicKernel first;
  FilledTopic(first);
  const std::vector<uint8_t> bytes = StoreCompactKernel(*first.kernel);
  // The first cut lacks just the last byte, so even a load that has read nearly everything must be
  // undone.
  for (size_t cut : {bytes.size() - 1, bytes.size() / 2, bytes.size() * 3 / 4}) {
    TopicKernel k;
    const std::vector<uint8_t> before = StoreCompactKernel(*k.kernel);
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_FALSE(LoadKernel(*k.kernel, part)) << cut;
    EXPECT_EQ(StoreCompactKernel(*k.kernel), before) << cut;
  }
  // Every 4-byte window set to a huge count: the load may fail, but must stay in bounds.
  for (size_t at = bytes.size() / 2; at + 4 <= bytes.size(); at += 37) {
    // Each round starts from intact data, so one window is damaged at a time. The windows start in
    // the middle of the data and move on by 37 bytes.
    std::vector<uint8_t> bad = bytes;
    bad[at] = 0xFF;
    bad[at + 1] = 0xFF;
    bad[at + 2] = 0xFF;
    // Read low byte first, the four bytes give 0x7FFFFFFF, the largest positive 32-bit integer, so
    // a check for negative counts alone would not stop it.
    bad[at + 3] = 0x7F;
    TopicKernel k;
    // The result is ignored because some windows may hit plain values that load well; what matters
    // is that the call returns.
    LoadKernel(*k.kernel, bad);
  }
}

TEST(CLMTopicDrawingData, ChildLinesDriveTheExpandButton) {
  TopicKernel k;
  CLMTopicDrawing* parent = k.NewTopic(0, 0, 100, 40);
  CLMTopicDrawing* a = k.NewTopic(200, 0, 100, 40);
  CLMTopicDrawing* b = k.NewTopic(200, 100, 100, 40);
  EXPECT_FALSE(parent->IsExpanded());
  CSXDConnector* la = k.Link(parent, a);
  CSXDConnector* lb = k.Link(parent, b);
  // The pointer is kept for the whole test, which relies on the same zone being shown and hidden
  // rather than replaced.
  const CSXDActiveZone* button = parent->TopicFields()->branch->expandButton.Get();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetTag(), CLMTopicDrawing::kExpandedTag);
  EXPECT_TRUE(parent->IsExpanded());
  EXPECT_EQ(parent->GetChildTails().size(), 2u);
  // The child lines are held in ascending order of id.
  EXPECT_LT(parent->GetChildTails()[0]->GetId(), parent->GetChildTails()[1]->GetId());

  k.Step([&] { parent->SetExpanded(false); });
  EXPECT_EQ(button->GetTag(), CLMTopicDrawing::kCollapsedTag);
  // One line is still left after this, so the button must stay.
  k.Step([&] { parent->RemoveChildTail(la); });
  EXPECT_TRUE(button->IsActive());
  // The deletion of the last child's line hides the button.
  k.Step([&] { lb->Delete(); });
  EXPECT_TRUE(parent->GetChildTails().empty());
  EXPECT_FALSE(button->IsActive());
  k.Step([&] { parent->AddChildTail(la); });
  EXPECT_TRUE(button->IsActive());
  // The topic was collapsed when its last line went, but a button that comes back starts out
  // expanded.
  EXPECT_EQ(button->GetTag(), CLMTopicDrawing::kExpandedTag);
  // Undo brings the deleted line back into the set.
  k.undo.Undo();
  k.undo.Undo();
  // The two undos take back the re-adding of `la` and then the deletion of `lb`. The removal of
  // `la` is an older step and stays in force, which leaves `lb` alone.
  EXPECT_EQ(parent->GetChildTails().size(), 1u);
  EXPECT_EQ(parent->GetChildTails()[0], lb);
}

TEST(CLMTopicDrawingData, CopyTakesTheLookButNotTheLinks) {
  TopicKernel k;
  CLMTopicDrawing* parent = k.NewTopic(0, 0, 100, 40);
  CLMTopicDrawing* source = k.NewTopic(200, 0, 100, 40);
  // The source gets a parent, a child and a relation, so that the copy has links to leave out.
  k.Link(parent, source);
  k.Link(source, k.NewTopic(400, 0, 100, 40));
  k.Step([&] {
    source->AddRelation(SXDCast<CSXDConnector>(k.dm->CreateDrawing(&CSXDConnector::classID)));
    source->SetText(SXString(u"copied"));
    source->SetSymbolIds({5});
    source->UpdateSymbolZones();
    source->ShowTaskInfoButton(true);
  });
  CLMTopicDrawing* copy = nullptr;
  k.Step([&] { copy = SXDCast<CLMTopicDrawing>(source->Clone()); });
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTopicText(), u"copied");
  EXPECT_TRUE(copy->GetChildTails().empty());
  EXPECT_EQ(copy->GetRelationCount(), 0);
  EXPECT_TRUE(copy->IsLayoutNeeded());
  EXPECT_TRUE(copy->TopicFields()->extras->taskInfoButton->IsActive());
  // The copy needs a button zone of its own; with a shared one, hiding it on one topic would hide
  // it on the other.
  EXPECT_NE(copy->TopicFields()->extras->taskInfoButton.Get(),
            source->TopicFields()->extras->taskInfoButton.Get());
  // The copy's expand button is shown because the source's is.
  EXPECT_TRUE(copy->IsExpanded());
  ASSERT_EQ(copy->TopicFields()->extras->symbolZones.size(), 1u);
  EXPECT_EQ(copy->TopicFields()->extras->symbolZones.begin()->second, 5);

  // Copying a topic without buttons hides the buttons the copy had.
  CLMTopicDrawing* plain = k.NewTopic(0, 300, 100, 40);
  k.Step([&] { copy->CopyFrom(*plain); });
  // The button is still there to be dereferenced, merely inactive, whereas the symbol zones leave
  // the map altogether.
  EXPECT_FALSE(copy->TopicFields()->extras->taskInfoButton->IsActive());
  EXPECT_FALSE(copy->TopicFields()->branch->expandButton->IsActive());
  EXPECT_TRUE(copy->TopicFields()->extras->symbolZones.empty());
}

TEST(CLMTopicDrawingData, TextRelationsAndZoneQueries) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 100, 40);
  // Null text counts as empty text and still asks for a new layout.
  k.Step([&] { t->SetText(static_cast<const char16_t*>(nullptr)); });
  EXPECT_EQ(t->GetTopicText(), u"");
  EXPECT_EQ(t->GetText(), SXString());
  EXPECT_TRUE(t->IsLayoutNeeded());

  CSXDConnector* r1 = nullptr;
  CSXDConnector* r2 = nullptr;
  k.Step([&] {
    r1 = SXDCast<CSXDConnector>(k.dm->CreateDrawing(&CSXDConnector::classID));
    r2 = SXDCast<CSXDConnector>(k.dm->CreateDrawing(&CSXDConnector::classID));
    t->AddRelation(r1);
    t->AddRelation(r2);
    t->AddRelation(r1);
  });
  // The same relation may be added twice, and both entries count.
  EXPECT_EQ(t->GetRelationCount(), 3);
  EXPECT_EQ(t->GetRelationAt(-1), nullptr);
  EXPECT_EQ(t->GetRelationAt(3), nullptr);
  k.Step([&] { t->RemoveRelation(r1); });
  // Removal takes out the first match only: r1, r2, r1 becomes r2, r1.
  EXPECT_EQ(t->GetRelationAt(0), r2);
  EXPECT_EQ(t->GetRelationAt(1), r1);
  k.Step([&] { t->ShowRelations(false); });
  EXPECT_FALSE(r1->IsVisible());
  EXPECT_FALSE(r2->IsVisible());

  // No note button has been made yet, so its reference is null too. A bare pointer comparison
  // would match null with null and answer true.
  EXPECT_FALSE(t->IsTaskNoteButton(nullptr));
  k.Step([&] { t->ShowTaskNoteButton(true); });
  CSXDActiveZone* note = t->TopicFields()->extras->taskNoteButton.Get();
  EXPECT_TRUE(t->IsTaskNoteButton(note));
  EXPECT_FALSE(t->IsHyperlinkButton(note));
  EXPECT_FALSE(t->FilterZone(note));
  EXPECT_FALSE(t->FilterZone(t));
  // The side handles are the only other zones, and they pass the filter.
  int handles = 0;
  for (const auto& ref : t->Zones()) {
    // Empty references are skipped, and handles are told from other zones by their class.
    if (ref.Get() && SXDHandleBit(ref->GetClassID()) != 0) {
      ++handles;
      EXPECT_TRUE(t->FilterZone(ref.Get()));
    }
  }
  EXPECT_EQ(handles, 2);
  // The note button stands for no symbol, and -1 says so.
  EXPECT_EQ(t->SymbolIdOfZone(note->GetId()), -1);
  // Hiding a button that was never made makes none.
  k.Step([&] { t->ShowHyperlinkButton(false); });
  EXPECT_EQ(t->TopicFields()->extras->hyperlinkButton.Get(), nullptr);
  EXPECT_EQ(t->ShowZone(-1, true, true), nullptr);
}

// The object a topic's text is edited for belongs to the topic's steps; a plain drawing, which
// the in-place editor never edits, keeps none.
TEST(CLMTopicDrawingData, EditDataFollowsUndoAndRedo) {
  TopicKernel k;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 100, 40);
  CLMTopicDrawing* other = k.NewTopic(200, 0, 100, 40);
  k.Step([&] { t->SetEditData(other); });
  EXPECT_EQ(t->GetEditData(), other);
  // The link goes one way: the topic used as edit object gets nothing set in return.
  EXPECT_EQ(other->GetEditData(), nullptr);
  k.undo.Undo();
  EXPECT_EQ(t->GetEditData(), nullptr);
  k.undo.Redo();
  EXPECT_EQ(t->GetEditData(), other);

  CSXDDrawing* line = nullptr;
  k.Step([&] {
    line = k.dm->CreateDrawing(&CSXDConnector::classID);
    line->SetEditData(t);
  });
  EXPECT_EQ(line->GetEditData(), nullptr);
}

}  // namespace
