// Sequences of map edits as the commands make them (adding, deleting, moving, indenting and
// outdenting topics), each one undo step: every undo, redo, a new step cutting the undone ones
// off and a cleared history leave the page showing, placing and saving what it did at that
// point of the sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

// An edit names its topics by text and not by pointer, so it can be written down before the map
// exists and can name a topic that an earlier edit adds: in "adds", N2 is made under B1 and then
// takes N3.
struct SHistoryEdit {
  enum EKind { kAdd, kDelete, kNext, kPrevious, kMoveUnder, kIndent, kOutdent } kind;
  const char* topic;       // "" for the central topic
  const char* other = "";  // the new topic's name (add) or the new parent (move under)
};

struct SHistorySequence {
  const char* name;
  std::vector<SHistoryEdit> edits;
};

// What the page shows and places, and the file it saves.
struct SHistoryPoint {
  std::string shape;
  std::string page;
  std::vector<uint8_t> bytes;
  bool operator==(const SHistoryPoint&) const = default;
};

// The two dumps are compared as strings so that a failure prints both sides. The file's bytes go
// through EXPECT_TRUE, which reports only that they differ and keeps binary data out of the log.
void ExpectHistoryPoint(const SHistoryPoint& actual, const SHistoryPoint& expected,
                        const std::string& where) {
  EXPECT_EQ(actual.shape, expected.shape) << where;
  EXPECT_EQ(actual.page, expected.page) << where;
  EXPECT_TRUE(actual.bytes == expected.bytes) << where << ": the saved file differs";
}

// Holds one document with one page. Topics are looked up by name from the central topic, whose
// pointer is taken once in the constructor and used after every undo and redo. Ready() has to be
// asked first, since Capture() and Run() use the controller and the central topic unchecked.
class EditHistory {
 public:
  EditHistory() {
    page_ = dynamic_cast<CLPProject*>(m_.doc->AddPage());
    c_ = m_.Controller(page_);
    central_ = m_.Central(page_);
    // M: A (A1, A2 (A2a)), B (B1), C
    ILMBranchPos* a = m_.AddFinishedTopic(central_, u"A");
    m_.AddFinishedTopic(a, u"A1");
    // AddFinishedTopic returns the topic it made, so the inner call's A2 becomes the parent of
    // A2a.
    m_.AddFinishedTopic(m_.AddFinishedTopic(a, u"A2"), u"A2a");
    m_.AddFinishedTopic(m_.AddFinishedTopic(central_, u"B"), u"B1");
    m_.AddFinishedTopic(central_, u"C");
    // The steps that built the map are dropped, so the undo list holds only the sequence's edits
    // and CanUndo() is false once they are all undone.
    m_.Undo().ClearHistory();
  }
  // ASSERT macros cannot be used in a constructor, so the test checks here that the set-up worked.
  bool Ready() const { return c_ && central_; }
  CSXStateUndoManager& Undo() { return m_.Undo(); }

  // Every capture writes over the same file and reads it back at once, so a point keeps its own
  // copy of the bytes. Saving is part of each point: two states that look alike on the page but
  // save differently do not compare equal.
  SHistoryPoint Capture() {
    const std::filesystem::path path = dir_.file("history.qvid");
    EXPECT_TRUE(m_.doc->SaveToFile(SXFromUtf8(path.string())));
    return {TopicShape(central_), DumpPage(*c_), ReadWholeFile(path)};
  }

  // Runs one edit as its command does; false when a topic it names is not there.
  bool Run(const SHistoryEdit& e) {
    // An empty name stands for the central topic, so the search is skipped.
    ILMBranchPos* topic = *e.topic ? Find(central_, e.topic) : central_;
    if (!topic) return false;
    if (e.kind == SHistoryEdit::kAdd) {
      return m_.AddFinishedTopic(topic, SXFromUtf8(e.other)) != nullptr;
    }
    // This move names its new parent, so it is made on the tree items of the two tasks and needs
    // no selection. Command wraps it because the test expects each edit to add one undo step.
    if (e.kind == SHistoryEdit::kMoveUnder) {
      ILMBranchPos* parent = Find(central_, e.other);
      auto* item = dynamic_cast<CLPTask*>(topic->GetBranch()->GetTask());
      auto* to = parent ? dynamic_cast<CLPTask*>(parent->GetBranch()->GetTask()) : nullptr;
      if (!item || !to) return false;
      m_.Command([&] { item->GetTreeItemOf()->ChangeParent(to->GetTreeItemOf(), 0); });
      return true;
    }
    // The remaining kinds act on the selection. Whatever an earlier edit left selected is cleared
    // first, or it would be moved or deleted along with this topic.
    c_->GetDrawManager()->DeselectAll();
    ILMTopicDrawing* d = c_->FindTopicDrawing(topic);
    if (!d) return false;
    c_->GetDrawManager()->Select(d->AsDrawing());
    switch (e.kind) {
      case SHistoryEdit::kDelete:
        c_->DeleteSelection();
        break;
      case SHistoryEdit::kNext:
        c_->MoveTopicsToNext();
        break;
      case SHistoryEdit::kPrevious:
        c_->MoveTopicsToPrevious();
        break;
      case SHistoryEdit::kIndent:
        c_->IndentTopics();
        break;
      case SHistoryEdit::kOutdent:
        c_->OutdentTopics();
        break;
      // Adding and moving under a parent have returned above. A kind added to the enum without a
      // case here ends in false, which stops the test at its ASSERT.
      default:
        return false;
    }
    return true;
  }
  ILMBranchPos* Central() const { return central_; }

 private:
  // Searches depth first, the topic itself before its children, and returns the first exact match.
  // Names in a sequence must therefore be unique, or an edit could reach the wrong topic.
  static ILMBranchPos* Find(ILMBranchPos* p, const std::string& name) {
    if (TopicName(p) == name) return p;
    for (int32_t i = 0; i < p->GetChildCount(); ++i) {
      if (ILMBranchPos* found = Find(p->GetChildBranchPos(i), name)) return found;
    }
    return nullptr;
  }

  TempDir dir_;
  MapEditDoc m_;
  CLPProject* page_ = nullptr;
  CLMIdeoraViewController* c_ = nullptr;
  ILMBranchPos* central_ = nullptr;
};

// Edits run in order on the map the earlier ones left, so a topic must still exist when it is
// named. In "mixed", N is made under A1, moved under B, and is still there to take N4 after A2 is
// deleted. An edit that changes nothing fails the test, so each must have an effect where it
// stands.
const SHistorySequence kHistorySequences[] = {
    {"adds",
     {{SHistoryEdit::kAdd, "A", "N1"},
      {SHistoryEdit::kAdd, "B1", "N2"},
      {SHistoryEdit::kAdd, "N2", "N3"}}},
    {"deletes",
     {{SHistoryEdit::kDelete, "A1"}, {SHistoryEdit::kDelete, "B"}, {SHistoryEdit::kDelete, "A2a"}}},
    {"moves",
     {{SHistoryEdit::kNext, "A"},
      {SHistoryEdit::kPrevious, "C"},
      {SHistoryEdit::kMoveUnder, "A2", "B"},
      {SHistoryEdit::kMoveUnder, "B1", "C"}}},
    {"indents and outdents",
     {{SHistoryEdit::kIndent, "B"},
      {SHistoryEdit::kOutdent, "A2"},
      {SHistoryEdit::kIndent, "C"},
      {SHistoryEdit::kOutdent, "A2a"}}},
    {"mixed",
     {{SHistoryEdit::kAdd, "A1", "N"},
      {SHistoryEdit::kIndent, "C"},
      {SHistoryEdit::kMoveUnder, "N", "B"},
      {SHistoryEdit::kDelete, "A2"},
      {SHistoryEdit::kOutdent, "B1"},
      {SHistoryEdit::kAdd, "N", "N4"}}},
};

// points[i] is the state after i edits and points[0] the untouched map, so n edits give n + 1
// points. Each later undo or redo is compared with the point it should land on.
TEST(EditHistoryTest, EveryPointOfTheHistoryComesBackWhole) {
  for (const SHistorySequence& sequence : kHistorySequences) {
    SCOPED_TRACE(sequence.name);
    EditHistory h;
    ASSERT_TRUE(h.Ready());
    CSXStateUndoManager& undo = h.Undo();
    std::vector<SHistoryPoint> points{h.Capture()};
    for (const SHistoryEdit& e : sequence.edits) {
      const int32_t steps = undo.GetUndoCount();
      ASSERT_TRUE(h.Run(e)) << e.topic;
      // The loops below call Undo() once per edit, so an edit that made two steps or none would
      // shift every later comparison.
      ASSERT_EQ(undo.GetUndoCount(), steps + 1) << e.topic << ": one edit, one step";
      points.push_back(h.Capture());
      // If an edit left the page and file unchanged, undoing it would compare equal without
      // proving anything.
      ASSERT_FALSE(points.back() == points[points.size() - 2]) << e.topic << " changed nothing";
    }
    const size_t n = sequence.edits.size();

    // The index is unsigned, so it is tested before it is lowered: for n = 3 the body sees 2, 1
    // and 0 and the loop ends without wrapping round.
    for (size_t i = n; i-- > 0;) {
      ASSERT_TRUE(undo.Undo());
      ExpectHistoryPoint(h.Capture(), points[i], "undone to " + std::to_string(i));
    }
    for (size_t i = 1; i <= n; ++i) {
      ASSERT_TRUE(undo.Redo());
      ExpectHistoryPoint(h.Capture(), points[i], "redone to " + std::to_string(i));
    }

    // Half undone, then a new step: the undone steps go, those before still undo.
    const size_t kept = n - n / 2;
    // With n = 3, kept is 3 - 1 = 2 and one step is undone; with n = 6, kept is 3 and three are
    // undone.
    for (size_t i = n; i > kept; --i) ASSERT_TRUE(undo.Undo());
    // The new topic goes under the central topic, which is there whatever the sequence deleted or
    // moved.
    ASSERT_TRUE(h.Run({SHistoryEdit::kAdd, "", "Cut"}));
    EXPECT_FALSE(undo.CanRedo());
    const SHistoryPoint cut = h.Capture();
    ASSERT_TRUE(undo.Undo());
    ExpectHistoryPoint(h.Capture(), points[kept], "the new step undone");
    for (size_t i = kept; i-- > 0;) {
      ASSERT_TRUE(undo.Undo());
      ExpectHistoryPoint(h.Capture(), points[i], "undone after the cut to " + std::to_string(i));
    }
    EXPECT_FALSE(undo.CanUndo());
    for (size_t i = 1; i <= kept; ++i) {
      ASSERT_TRUE(undo.Redo());
      ExpectHistoryPoint(h.Capture(), points[i], "redone after the cut to " + std::to_string(i));
    }
    // The loop above redid the kept steps, so the next one is the new step that took the place of
    // those cut off.
    ASSERT_TRUE(undo.Redo());
    ExpectHistoryPoint(h.Capture(), cut, "the new step redone");

    // Cleared: the map stays, and a later step undoes to it.
    undo.ClearHistory();
    EXPECT_FALSE(undo.CanUndo());
    ExpectHistoryPoint(h.Capture(), cut, "cleared");
    // "After" is placed under "Cut", so this edit also needs the topic from before the clear to be
    // found in the map.
    ASSERT_TRUE(h.Run({SHistoryEdit::kAdd, "Cut", "After"}));
    const SHistoryPoint after = h.Capture();
    ASSERT_TRUE(undo.Undo());
    ExpectHistoryPoint(h.Capture(), cut, "a step after the clear undone");
    // Only the one step made since the clear can be undone; the steps before it must not come
    // back.
    EXPECT_FALSE(undo.CanUndo());
    ASSERT_TRUE(undo.Redo());
    ExpectHistoryPoint(h.Capture(), after, "and redone");
  }
}

}  // namespace
}  // namespace ideora::test
