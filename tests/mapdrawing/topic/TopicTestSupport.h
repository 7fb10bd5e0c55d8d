#pragma once
// A map drawing kernel with topics in it: topics made through the draw manager, branch lines
// between them, and style values set on a topic's own style.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/drawings/CSXDConnector.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/zones/CSXDActiveZone.h"
#include "framework/io/SXArchBytes.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace ideora::test {

// The page's bytes as a document stores them, with ids compacted.
inline std::vector<uint8_t> StoreCompactKernel(CLMIdeoraDrawKernel& k) {
  k.GetObjectManager()->SetCompactIdsOnStore(true);
  return SXStoreToBytes([&](CSXArch& ar) { k.GetObjectManager()->Serialize(ar); });
}

struct TopicKernel {
  TopicKernel() {
    GraphicsStartup();
    kernel = std::make_unique<CLMIdeoraDrawKernel>(&undo);
    kernel->InitializeKernel();
    dm = kernel->GetMapDrawManager();
    undo.ClearHistory();
  }
  template <class F>
  void Step(F f) {
    kernel->GetContext()->BeginChange();
    f();
    kernel->GetContext()->EndChange();
  }
  CLMTopicDrawing* NewTopic(double x, double y, double w, double h) {
    CLMTopicDrawing* t = nullptr;
    Step([&] {
      t = SXDCast<CLMTopicDrawing>(dm->CreateDrawing(&CLMTopicDrawing::classID));
      t->SetOriginXY(x, y);
      t->CSXDDrawing::SetSize({w, h});
    });
    return t;
  }
  // The branch line from the child to the parent, as the map view sets it up.
  CSXDConnector* Link(CLMTopicDrawing* parent, CLMTopicDrawing* child) {
    CSXDConnector* line = child->GetOwnTail();
    Step([&] {
      if (!line) {
        line = SXDCast<CSXDConnector>(dm->CreateDrawing(&CSXDConnector::classID));
        line->SetSource(child);
        child->MutableTopicFields()->branchLine.Set(line);
      }
      child->SetParentDrawing(parent);
      parent->AddChildTail(line);
    });
    return line;
  }
  // A root with three sub-topics and a sub-topic of the first, linked as the map view links them.
  struct SSmallTree {
    CLMTopicDrawing *root, *a, *b, *c, *d;
  };
  SSmallTree SmallTree() {
    const SSmallTree t{NewTopic(0, 0, 140, 60), NewTopic(300, -80, 120, 50),
                       NewTopic(300, 120, 100, 40), NewTopic(-260, 30, 90, 30),
                       NewTopic(520, -140, 80, 30)};
    Link(t.root, t.a);
    Link(t.root, t.b);
    Link(t.root, t.c);
    Link(t.a, t.d);
    return t;
  }
  void SetLong(CSXDDrawing* d, int32_t id, int32_t value) {
    Step([&] {
      CSXDStyle* own = d->MakeOwnStyle();
      auto* a = dynamic_cast<ISXStyleAttribVariant*>(own->GetAttrib(id, true, true));
      if (!a)
        a = dynamic_cast<ISXStyleAttribVariant*>(
            own->AddAttrib(id, &CSXDStyleAttribVariant::classID));
      a->SetLong(value);
    });
  }

  CSXStateUndoManager undo;
  std::unique_ptr<CLMIdeoraDrawKernel> kernel;
  CLMIdeoraDrawManager* dm = nullptr;
};

// The bytes a kernel stores once read back into a new page (the kernel that made them stores
// more); empty when they do not read.
inline std::vector<uint8_t> StoreReadBack(CLMIdeoraDrawKernel& k) {
  TopicKernel read;
  const std::vector<uint8_t> made = StoreCompactKernel(k);
  bool ok = false;
  read.Step([&] {
    ok = SXLoadFromBytes(
        made, [&](CSXArch& ar) { return read.kernel->GetObjectManager()->Serialize(ar); });
  });
  return ok ? StoreCompactKernel(*read.kernel) : std::vector<uint8_t>();
}

// Empty when both stores are the same, else where they part: a store is thousands of bytes.
inline std::string BytesDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a == b) return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at " + std::to_string(at);
}

// A zone as two pages can compare it: its class and id (both pages number alike).
inline std::string DescribeZone(const CSXDActiveZone* zone) {
  if (!zone) return "none";
  return std::string(zone->GetClassID()->GetName()) + "#" + std::to_string(zone->GetID());
}

// Opens every `stride`-th start of `bytes` into a new page (made as Page is), in a step that
// starts the history: each fails and leaves the page as it was, with `none` holding; the whole
// file then opens into that page as `expected`.
template <class Page>
void ExpectCutShortOpensNothing(const std::vector<uint8_t>& bytes, size_t stride,
                                const std::vector<uint8_t>& expected,
                                const std::function<bool(Page&)>& none) {
  for (size_t cut = 0; cut < bytes.size(); cut += stride) {
    SCOPED_TRACE(cut);
    Page page;
    const std::vector<uint8_t> before = StoreCompactKernel(*page.kernel);
    const size_t objects = page.kernel->GetObjectManager()->GetAliveCount();
    const std::vector<uint8_t> cutShort(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    bool loaded = true;
    page.Step([&] {
      page.undo.MakeStepBaseline();
      loaded = SXLoadFromBytes(
          cutShort, [&](CSXArch& ar) { return page.kernel->GetObjectManager()->Serialize(ar); });
    });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(page.kernel->GetObjectManager()->GetAliveCount(), objects);
    EXPECT_TRUE(none(page));
    EXPECT_EQ(BytesDifference(StoreCompactKernel(*page.kernel), before), "");
    page.Step([&] {
      page.undo.MakeStepBaseline();
      loaded = SXLoadFromBytes(
          bytes, [&](CSXArch& ar) { return page.kernel->GetObjectManager()->Serialize(ar); });
    });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(BytesDifference(StoreCompactKernel(*page.kernel), expected), "");
  }
}

// Runs a user step on a map opened and on the same bytes loaded plainly (whose load was a step of
// its own, so only the user's step is undone and redone on both), then undoes and redoes it,
// checking at each point that both store alike and that `alike` holds. `mustChange`: the step
// changes what is stored.
template <class Map>
void StepUndoRedoAlike(Map& opened, Map& plain, const std::function<void(Map&)>& step,
                       bool mustChange, const std::function<void()>& alike) {
  const std::vector<uint8_t> before = plain.Bytes();
  const int32_t loadSteps = plain.undo.GetUndoCount();
  opened.Step([&] { step(opened); });
  plain.Step([&] { step(plain); });
  if (mustChange) {
    EXPECT_NE(plain.Bytes(), before);
  }
  EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
  alike();
  if (plain.undo.GetUndoCount() != loadSteps + 1 || opened.undo.GetUndoCount() != 1) {
    ADD_FAILURE() << "the step is not one undo step on each map";
    return;
  }
  opened.undo.Undo();
  plain.undo.Undo();
  EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
  alike();
  opened.undo.Redo();
  plain.undo.Redo();
  EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
  alike();
}

}  // namespace ideora::test
